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

# tw_add_gtest(NAME <exe> SOURCES ... LIBS ... [X11] [SERIAL])
# One GoogleTest executable; X11 labels it as needing an X server and OpenGL.
# SERIAL runs its tests alone: they drive the shared X server's pointer and
# keyboard, which no other test's windows may take meanwhile.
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
    endif()
    # The source folder is compiled in; the test data folder comes through the
    # environment so a run can point it elsewhere.
    target_compile_definitions(${T_NAME} PRIVATE TW_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
    gtest_discover_tests(${T_NAME}
        DISCOVERY_MODE PRE_TEST
        PROPERTIES
            LABELS "${labels}"
            ENVIRONMENT "TW_TESTDATA=${PROJECT_SOURCE_DIR}/../shared/testdata"
            RUN_SERIAL "${T_SERIAL}")
endfunction()
