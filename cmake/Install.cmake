# The Linux layout: the program in bin, the models under share/stompdeck, a menu entry with its
# icons and AppStream metainfo, and the licences; then DEB and TGZ packages of that tree.
include(GNUInstallDirs)
# Installing and packaging take the built program as it is: they never start a build of every
# target (tests and benchmarks included) first.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(STOMPDECK_APP_ID com.aldmere.Stompdeck)
set(STOMPDECK_LINUX "${PROJECT_SOURCE_DIR}/Resources/linux")

install(PROGRAMS "$<TARGET_FILE:Stompdeck>" DESTINATION "${CMAKE_INSTALL_BINDIR}" RENAME stompdeck)
install(PROGRAMS "$<TARGET_FILE:stompdeck-cli>" DESTINATION "${CMAKE_INSTALL_BINDIR}")
# The command line's manual page, made from its --help and --version by Debian's help2man.
find_program(HELP2MAN_PROGRAM help2man)
if(HELP2MAN_PROGRAM)
    set(STOMPDECK_CLI_MAN "${PROJECT_BINARY_DIR}/stompdeck-cli.1")
    add_custom_command(OUTPUT "${STOMPDECK_CLI_MAN}"
        COMMAND "${HELP2MAN_PROGRAM}" --no-info --section=1
                "--name=every Stompdeck pedal task from a terminal" --output "${STOMPDECK_CLI_MAN}"
                "$<TARGET_FILE:stompdeck-cli>"
        DEPENDS stompdeck-cli
        VERBATIM)
    add_custom_target(stompdeck-cli-man ALL DEPENDS "${STOMPDECK_CLI_MAN}")
    install(FILES "${STOMPDECK_CLI_MAN}" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
else()
    message(WARNING "help2man not found: stompdeck-cli's manual page is not made (Tools/setup-deps installs it)")
endif()
install(DIRECTORY devices/ DESTINATION "${CMAKE_INSTALL_DATADIR}/stompdeck/devices")
install(FILES "${STOMPDECK_LINUX}/${STOMPDECK_APP_ID}.desktop" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
configure_file("${STOMPDECK_LINUX}/${STOMPDECK_APP_ID}.metainfo.xml.in"
    "${PROJECT_BINARY_DIR}/${STOMPDECK_APP_ID}.metainfo.xml" @ONLY)
install(FILES "${PROJECT_BINARY_DIR}/${STOMPDECK_APP_ID}.metainfo.xml" DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")
install(DIRECTORY Resources/icons/hicolor/ DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor")
install(FILES LICENSE Resources/fonts/LICENSE-OpenSans.txt DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/doc/stompdeck")

set(CPACK_PACKAGE_NAME stompdeck)
set(CPACK_PACKAGE_VENDOR Aldmere)
set(CPACK_PACKAGE_CONTACT "Aldmere <support@aldmere.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Editor and firmware updater for Aldmere's USB-MIDI effect pedals")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://www.aldmere.com")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_GENERATOR "DEB;TGZ")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY "${PROJECT_BINARY_DIR}/packages")
# The archive is what the application update check downloads.
set(CPACK_PACKAGE_FILE_NAME "Stompdeck-${PROJECT_VERSION}-linux")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded by the framework at run time, so the linker's list does not show them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libxext6, libxcursor1, libxinerama1, libxrandr2, libxrender1, ca-certificates")
include(CPack)
