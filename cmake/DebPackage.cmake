# Run by cpack before and after each package is made (CPACK_PRE_BUILD_SCRIPTS and
# CPACK_POST_BUILD_SCRIPTS): what the DEB needs and the archive must not lose.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
    return()
endif()

if(NOT CPACK_PACKAGE_FILES)
    # Before: the DEB points to /usr/share/common-licenses (named in its copyright file) instead
    # of carrying the full texts.
    file(GLOB licences "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/share/doc/stompdeck/LICENSE*")
    if(licences)
        file(REMOVE ${licences})
    endif()
    return()
endif()

# After: CPack writes no Built-Using field, so the package gets it added to its control file.
if(NOT CPACK_STOMPDECK_BUILT_USING)
    return()
endif()
foreach(deb IN LISTS CPACK_PACKAGE_FILES)
    if(NOT deb MATCHES "\\.deb$")
        continue()
    endif()
    set(tree "${deb}.tree")
    file(REMOVE_RECURSE "${tree}")
    execute_process(COMMAND dpkg-deb -R "${deb}" "${tree}" RESULT_VARIABLE unpacked)
    if(NOT unpacked EQUAL 0)
        message(FATAL_ERROR "dpkg-deb could not unpack ${deb}")
    endif()
    file(READ "${tree}/DEBIAN/control" control)
    string(REPLACE "\nDescription:" "\nBuilt-Using: ${CPACK_STOMPDECK_BUILT_USING}\nDescription:" control "${control}")
    file(WRITE "${tree}/DEBIAN/control" "${control}")
    execute_process(COMMAND dpkg-deb --root-owner-group -b "${tree}" "${deb}" OUTPUT_QUIET RESULT_VARIABLE packed)
    file(REMOVE_RECURSE "${tree}")
    if(NOT packed EQUAL 0)
        message(FATAL_ERROR "dpkg-deb could not repack ${deb}")
    endif()
endforeach()
