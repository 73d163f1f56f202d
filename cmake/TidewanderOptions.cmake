# Shared compile options: one interface target that every library links, so
# warnings and sanitizers are set in one place.
add_library(tw_options INTERFACE)
target_compile_options(tw_options INTERFACE -Wall -Wextra)
target_include_directories(tw_options INTERFACE ${PROJECT_SOURCE_DIR})
if(TW_SANITIZE)
    target_compile_options(tw_options INTERFACE
        -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(tw_options INTERFACE -fsanitize=address,undefined)
endif()

# The test build is optimised but must not compile out its own checks: asserts
# stay (no NDEBUG) and the GL backend turns on debug output (TW_GL_DEBUG).
if(TW_CHECKS)
    foreach(config RELWITHDEBINFO RELEASE MINSIZEREL)
        foreach(lang C CXX)
            string(REGEX REPLACE "(^| )-DNDEBUG( |$)" " " CMAKE_${lang}_FLAGS_${config} "${CMAKE_${lang}_FLAGS_${config}}")
        endforeach()
    endforeach()
    target_compile_definitions(tw_options INTERFACE TW_GL_DEBUG=1)
endif()

# Leaks that sanitized builds report inside system libraries: the suppression
# list is compiled into every test suite and the saver.
if(TW_SANITIZE)
    add_library(tw_sanitizer_options OBJECT ${PROJECT_SOURCE_DIR}/tests/support/sanitizer_options.cpp)
    target_compile_definitions(tw_sanitizer_options PRIVATE
        TW_LSAN_SUPPRESSIONS="${PROJECT_SOURCE_DIR}/tests/lsan.supp")
endif()

# Code whose numbers are fixed (wave field, camera) must not fuse multiply-adds.
add_library(tw_exact_fp INTERFACE)
target_compile_options(tw_exact_fp INTERFACE -ffp-contract=off)

# The shared third-party test data. Tests read it through the TW_TESTDATA
# variable only; without it they skip, and fail where CI=true.
set(tw_testdata_default "$ENV{TW_TESTDATA}")
if(NOT tw_testdata_default AND EXISTS ${PROJECT_SOURCE_DIR}/../shared/testdata)
    get_filename_component(tw_testdata_default ${PROJECT_SOURCE_DIR}/../shared/testdata ABSOLUTE)
endif()
set(TW_TESTDATA "${tw_testdata_default}" CACHE PATH "The shared third-party test data folder")

# Runs a test program on an X server of its own; the COMMAND prefix for a
# plain add_test that shows windows.
set(TW_OWN_X_SERVER ${PROJECT_SOURCE_DIR}/tests/support/own-x-server.sh)

# tw_add_gtest(NAME <exe> SOURCES ... LIBS ... [X11] [SERIAL])
# One GoogleTest executable, each test a process of its own. X11: the tests
# need an X server and OpenGL; each runs on its own Xvfb, so windows, focus
# and input of tests running in parallel never meet. SERIAL runs its tests
# alone, for those that need the whole machine's time (none should).
function(tw_add_gtest)
    cmake_parse_arguments(T "X11;SERIAL" "NAME" "SOURCES;LIBS" ${ARGN})
    add_executable(${T_NAME} ${T_SOURCES})
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock tw_options)
    # Only the first variable of a discovered test's ENVIRONMENT list survives,
    # so the leak suppressions are compiled into every suite instead.
    if(TARGET tw_sanitizer_options)
        target_link_libraries(${T_NAME} PRIVATE tw_sanitizer_options)
    endif()
    set(labels unit)
    if(T_X11)
        set(labels x11)
        # Discovery and every run go through the wrapper.
        set_target_properties(${T_NAME} PROPERTIES CROSSCOMPILING_EMULATOR ${TW_OWN_X_SERVER})
    endif()
    # The source folder is compiled in; the test data folder comes through the
    # environment, so a program run by hand can be pointed elsewhere.
    target_compile_definitions(${T_NAME} PRIVATE TW_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
    gtest_discover_tests(${T_NAME}
        DISCOVERY_MODE PRE_TEST
        PROPERTIES
            LABELS "${labels}"
            ENVIRONMENT "TW_TESTDATA=${TW_TESTDATA}"
            RUN_SERIAL "${T_SERIAL}")
endfunction()
