# Install rules and the Debian package: the program, the hack where the
# screen-saver hosts look for it, their option file and theme, the settings
# entry, the man page and the package documents. The icon's rule is the
# icon's own.
include(GNUInstallDirs)

# Both hosts compile these folders in, so they stay absolute whatever the prefix.
set(TW_HACK_DIR "/usr/libexec/xscreensaver" CACHE PATH
    "Folder of screen-saver hacks that xscreensaver and mate-screensaver run")
set(TW_XSCREENSAVER_CONFIG_DIR "/usr/share/xscreensaver/config" CACHE PATH
    "Folder of xscreensaver's option files")

set(TW_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)
set(TW_GENERATED_DIR ${PROJECT_BINARY_DIR}/packaging)

configure_file(${TW_PACKAGING_DIR}/tidewander.desktop ${TW_GENERATED_DIR}/tidewander.desktop @ONLY)
configure_file(${TW_PACKAGING_DIR}/tidewander.6x ${TW_GENERATED_DIR}/tidewander.6x @ONLY)

# Debian wants man pages and changelogs compressed, reproducibly (no name or time).
find_program(TW_GZIP gzip REQUIRED)
function(tw_gzip source output)
    add_custom_command(OUTPUT ${output}
        COMMAND ${TW_GZIP} -9nc ${source} > ${output}
        DEPENDS ${source} VERBATIM)
endfunction()
tw_gzip(${TW_GENERATED_DIR}/tidewander.6x ${TW_GENERATED_DIR}/tidewander.6x.gz)
tw_gzip(${TW_PACKAGING_DIR}/changelog ${TW_GENERATED_DIR}/changelog.Debian.gz)
add_custom_target(tidewander_packaging ALL
    DEPENDS ${TW_GENERATED_DIR}/tidewander.6x.gz ${TW_GENERATED_DIR}/changelog.Debian.gz)

install(TARGETS tidewander RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The hack is a relative link to the program, so that one binary serves both
# and the link stays right inside a DESTDIR or a package. It is made at install
# time: `cmake --install --prefix` may move the program.
install(CODE "
    file(RELATIVE_PATH tw_link \"${TW_HACK_DIR}\" \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/tidewander\")
    file(MAKE_DIRECTORY \"\$ENV{DESTDIR}${TW_HACK_DIR}\")
    file(CREATE_LINK \"\${tw_link}\" \"\$ENV{DESTDIR}${TW_HACK_DIR}/tidewander\" SYMBOLIC)
    message(STATUS \"Installing: \$ENV{DESTDIR}${TW_HACK_DIR}/tidewander -> \${tw_link}\")
")

install(FILES ${TW_PACKAGING_DIR}/tidewander.xml DESTINATION ${TW_XSCREENSAVER_CONFIG_DIR})
install(FILES ${TW_GENERATED_DIR}/tidewander.desktop
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications/screensavers)
install(FILES ${TW_PACKAGING_DIR}/tidewander-settings.desktop
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)
install(FILES ${TW_GENERATED_DIR}/tidewander.6x.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${TW_PACKAGING_DIR}/copyright ${TW_GENERATED_DIR}/changelog.Debian.gz
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/tidewander)
# The package is not uploaded to Debian: no bug to close in its first changelog.
install(FILES ${TW_PACKAGING_DIR}/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
        RENAME tidewander)

# cpack -G DEB. Depends come from the libraries the binary links; Mesa's GL
# driver is loaded at run time, so it is only recommended.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tidewander)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Tidewander developers <tidewander@orlumin.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "3D ocean screen saver for xscreensaver and mate-screensaver")
set(CPACK_PACKAGE_DESCRIPTION [[
An open sea under a cloudy sky, rendered in real time with OpenGL: a
procedural wave field drawn as a projected grid that reflects the sky, a
yacht rocking on the waves, a camera on a slowly breathing orbit and the
sound of the surf. It runs under xscreensaver and mate-screensaver, and
needs no GPU: Mesa's software rasterizer draws where there is none.]])
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libgl1-mesa-dri, libglx-mesa0, xscreensaver | mate-screensaver")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
