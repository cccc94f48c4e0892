# What `cmake --install` puts where, and how CPack packs it: a Debian package on Linux
# (scripts/package.sh), a zip on Windows (scripts/windows-test.sh).

set(LOOPGRAPH_CONTACT "The loopgraph developers <loopgraph@users.noreply.example>")

if(WIN32)
    # Unpacked anywhere and run from there: the documents sit beside the executable.
    install(TARGETS loopgraph RUNTIME DESTINATION .)
    install(FILES README.md LICENSE DESTINATION .)
    # The libraries linked into the executable, and their licences (scripts/windows-deps.sh).
    install(DIRECTORY ${WINDOWS_DEPS_PREFIX}/share/licenses/ DESTINATION licenses)
else()
    include(GNUInstallDirs)
    install(TARGETS loopgraph RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

    # Compressed as Debian ships them: gzip -9n keeps no name or time stamp, so the same page gives
    # the same bytes in every build.
    find_program(GZIP gzip REQUIRED)
    set(compressed ${CMAKE_CURRENT_BINARY_DIR}/compressed)
    foreach(document docs/loopgraph.1 packaging/debian/changelog)
        get_filename_component(name ${document} NAME)
        add_custom_command(OUTPUT ${compressed}/${name}.gz
            COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/${document} ${compressed}/${name}
            COMMAND ${GZIP} -9nf ${compressed}/${name}
            DEPENDS ${PROJECT_SOURCE_DIR}/${document} VERBATIM)
        list(APPEND compressed_documents ${compressed}/${name}.gz)
    endforeach()
    add_custom_target(compressed_documents ALL DEPENDS ${compressed_documents})

    install(FILES ${compressed}/loopgraph.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    # copyright and changelog.gz are where Debian looks for them; they do no harm elsewhere.
    install(FILES README.md LICENSE packaging/debian/copyright ${compressed}/changelog.gz
            DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VENDOR "The loopgraph developers")
set(CPACK_PACKAGE_CONTACT ${LOOPGRAPH_CONTACT})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY ${PROJECT_DESCRIPTION})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_GENERATOR "")
if(WIN32)
    set(CPACK_GENERATOR ZIP)
    set(CPACK_SYSTEM_NAME win64)
else()
    set(CPACK_GENERATOR DEB)
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    set(CPACK_DEBIAN_PACKAGE_SECTION science)
    set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
    # dpkg-shlibdeps names the libraries; the font is looked up by name at run time, so no tool sees
    # that "sans-serif" needs one installed.
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    set(CPACK_DEBIAN_PACKAGE_DEPENDS fonts-dejavu-core)
    set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
    # No line may start with a dot: Debian reads " ." as an empty line and any other as an error.
    set(CPACK_PACKAGE_DESCRIPTION [=[
loopgraph reads a small directed graph and one path through it from the
file Data.txt in the folder it runs in. It tests every stretch of three
or more ids of the path, closed by its first id, as a candidate loop,
prints each candidate with its verdict and the list of the good loops,
and draws the graph, its loops and that list into graph.png.]=])
endif()
include(CPack)
