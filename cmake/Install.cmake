# The Linux layout: the program in bin, the models under share/stompdeck, a menu entry with its
# icons and AppStream metainfo, and the licences; then DEB and TGZ packages of that tree.
include(GNUInstallDirs)
# Installing and packaging take the built program as it is: they never start a build of every
# target (tests and benchmarks included) first.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(STOMPDECK_APP_ID com.aldmere.Stompdeck)
set(STOMPDECK_LINUX "${PROJECT_SOURCE_DIR}/Resources/linux")

# Hardened as Debian's own packages are (dpkg-buildflags' defaults); not under the sanitizers, whose
# run-time replaces the fortified functions, nor without optimisation, where fortifying warns.
if(NOT STOMPDECK_ASAN AND NOT STOMPDECK_TSAN AND NOT STOMPDECK_FUZZ)
    foreach(target stompdeck_core stompdeck_ui Stompdeck stompdeck-cli)
        target_compile_options(${target} PRIVATE -fstack-protector-strong
            "$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
        target_link_options(${target} PRIVATE -pie -Wl,-z,relro -Wl,-z,now)
    endforeach()
endif()

install(TARGETS stompdeck-cli RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
# Installed under another name than its target's, so as a program, which install(PROGRAMS) never
# strips. When installing strips (cpack, `cmake --install --strip`), both programs are stripped
# as Debian's dh_strip does, the compiler's notes included.
install(PROGRAMS "$<TARGET_FILE:Stompdeck>" DESTINATION "${CMAKE_INSTALL_BINDIR}" RENAME stompdeck)
install(CODE "if(CMAKE_INSTALL_DO_STRIP)
    foreach(program stompdeck stompdeck-cli)
        execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note --strip-unneeded
                                \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/\${program}\"
                        RESULT_VARIABLE stripped)
        if(NOT stripped EQUAL 0)
            message(FATAL_ERROR \"strip failed on bin/\${program}\")
        endif()
    endforeach()
endif()")
# The command line's manual page, made from its --help and --version by Debian's help2man, so that
# it never drifts from the program; the include adds what --help has no place for.
find_program(HELP2MAN_PROGRAM help2man)
if(HELP2MAN_PROGRAM)
    set(STOMPDECK_CLI_MAN "${PROJECT_BINARY_DIR}/stompdeck-cli.1")
    add_custom_command(OUTPUT "${STOMPDECK_CLI_MAN}"
        COMMAND "${HELP2MAN_PROGRAM}" --no-info --section=1
                "--name=every Stompdeck pedal task from a terminal"
                "--include=${STOMPDECK_LINUX}/stompdeck-cli.h2m" --output "${STOMPDECK_CLI_MAN}"
                "$<TARGET_FILE:stompdeck-cli>"
        DEPENDS stompdeck-cli "${STOMPDECK_LINUX}/stompdeck-cli.h2m"
        VERBATIM)
    add_custom_command(OUTPUT "${STOMPDECK_CLI_MAN}.gz"
        COMMAND gzip -9nkf "${STOMPDECK_CLI_MAN}"
        DEPENDS "${STOMPDECK_CLI_MAN}"
        VERBATIM)
    add_custom_target(stompdeck-cli-man ALL DEPENDS "${STOMPDECK_CLI_MAN}.gz")
    install(FILES "${STOMPDECK_CLI_MAN}.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
else()
    message(WARNING "help2man not found: stompdeck-cli's manual page is not made (Tools/setup-deps installs it)")
endif()
# Where Debian's bash-completion loads a command's completion from when it is first completed.
install(FILES "${STOMPDECK_LINUX}/stompdeck-cli.bash-completion"
    DESTINATION "${CMAKE_INSTALL_DATADIR}/bash-completion/completions" RENAME stompdeck-cli)
install(DIRECTORY devices/ DESTINATION "${CMAKE_INSTALL_DATADIR}/stompdeck/devices")
install(FILES "${STOMPDECK_LINUX}/${STOMPDECK_APP_ID}.desktop" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
# .syx files, which the menu entry opens (shared-mime-info's trigger updates the database).
install(FILES "${STOMPDECK_LINUX}/${STOMPDECK_APP_ID}.mime.xml" DESTINATION "${CMAKE_INSTALL_DATADIR}/mime/packages"
    RENAME "${STOMPDECK_APP_ID}.xml")
# The release date is the build's: SOURCE_DATE_EPOCH when set (reproducible builds), else the
# date of the commit built, else today.
find_program(GIT_PROGRAM git)
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH} AND GIT_PROGRAM)
    execute_process(COMMAND "${GIT_PROGRAM}" -C "${PROJECT_SOURCE_DIR}" log -1 --format=%cs
        OUTPUT_VARIABLE STOMPDECK_RELEASE_DATE OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()
if(NOT STOMPDECK_RELEASE_DATE MATCHES "^[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]$")
    string(TIMESTAMP STOMPDECK_RELEASE_DATE "%Y-%m-%d" UTC)
endif()
configure_file("${STOMPDECK_LINUX}/${STOMPDECK_APP_ID}.metainfo.xml.in"
    "${PROJECT_BINARY_DIR}/${STOMPDECK_APP_ID}.metainfo.xml" @ONLY)
install(FILES "${PROJECT_BINARY_DIR}/${STOMPDECK_APP_ID}.metainfo.xml" DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")
install(DIRECTORY Resources/icons/hicolor/ DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor")
# The program's manual page and the changelog, compressed as Debian's policy wants (-n: the same
# bytes on every build).
set(STOMPDECK_DOCS)
foreach(source stompdeck.1 changelog)
    add_custom_command(OUTPUT "${PROJECT_BINARY_DIR}/${source}.gz"
        COMMAND gzip -9nc "${STOMPDECK_LINUX}/${source}" > "${PROJECT_BINARY_DIR}/${source}.gz"
        DEPENDS "${STOMPDECK_LINUX}/${source}")
    list(APPEND STOMPDECK_DOCS "${PROJECT_BINARY_DIR}/${source}.gz")
endforeach()
add_custom_target(stompdeck-docs ALL DEPENDS ${STOMPDECK_DOCS})
install(FILES "${PROJECT_BINARY_DIR}/stompdeck.1.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
set(STOMPDECK_DOC_DIR "${CMAKE_INSTALL_DATAROOTDIR}/doc/stompdeck")
install(FILES "${PROJECT_BINARY_DIR}/changelog.gz" "${STOMPDECK_LINUX}/copyright" DESTINATION "${STOMPDECK_DOC_DIR}")
# The full texts, for the archive and other systems; the DEB points to Debian's common licences
# instead (cmake/DebPackage.cmake removes them there).
install(FILES LICENSE Resources/fonts/LICENSE-OpenSans.txt DESTINATION "${STOMPDECK_DOC_DIR}")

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
# The long description; CPack puts the summary before it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Stompdeck finds Aldmere's USB-MIDI effect pedals when they are plugged in,
recognises the model by its MIDI port name and opens an editor for it: the
pedal's parameters (control changes, 7- or 14-bit), preset files and
ready-made presets, a step-pattern editor for models that have patterns, and
firmware updates from a .syx file or from Aldmere's cloud service, following
the pedal into its boot loader and back.
.
Every model is described by a JSON file in a folder of its own; a new or
corrected model can be added in the user's data folder. The package also
holds stompdeck-cli, which does the same pedal tasks from a terminal.")
# "Open Folder" opens the file manager through xdg-open; the framework's file choosers use zenity.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, zenity")
# The framework is compiled in from Debian's source package, which Built-Using names.
execute_process(COMMAND dpkg-query -W "-f=\${source:Package} (= \${source:Version})" juce-modules-source
    OUTPUT_VARIABLE STOMPDECK_BUILT_USING RESULT_VARIABLE STOMPDECK_JUCE_QUERY ERROR_QUIET)
if(NOT STOMPDECK_JUCE_QUERY EQUAL 0)
    set(STOMPDECK_BUILT_USING "")
endif()
set(CPACK_PRE_BUILD_SCRIPTS "${PROJECT_SOURCE_DIR}/cmake/DebPackage.cmake")
set(CPACK_POST_BUILD_SCRIPTS "${PROJECT_SOURCE_DIR}/cmake/DebPackage.cmake")
set(CPACK_STOMPDECK_BUILT_USING "${STOMPDECK_BUILT_USING}")
# Loaded by the framework at run time, so the linker's list does not show them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libxext6, libxcursor1, libxinerama1, libxrandr2, libxrender1, ca-certificates")
include(CPack)
