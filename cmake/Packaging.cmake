# What a desktop user finds beside the programs (manual pages, completion, AppStream metainfo, the licence)
# and the Debian package that carries it all: `make deb`, or `cpack -G DEB` in the build folder.

set(FARBMESSER_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/farbmesser)

# Manual pages carry the version and date; installed compressed without name or time stamp, so that two
# builds give the same bytes.
set(FARBMESSER_MAN_PAGES)
foreach(page farbmesser.1 farbmesser-cli.1)
  configure_file(${PROJECT_SOURCE_DIR}/data/man/${page} ${CMAKE_BINARY_DIR}/man/${page} @ONLY)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/man/${page}.gz
                     COMMAND gzip -9n -c ${CMAKE_BINARY_DIR}/man/${page} > ${CMAKE_BINARY_DIR}/man/${page}.gz
                     DEPENDS ${CMAKE_BINARY_DIR}/man/${page} VERBATIM)
  list(APPEND FARBMESSER_MAN_PAGES ${CMAKE_BINARY_DIR}/man/${page}.gz)
endforeach()
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz
                   COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
                   COMMAND gzip -9n -c ${PROJECT_SOURCE_DIR}/packaging/changelog
                           > ${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz
                   DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog VERBATIM)
add_custom_target(farbmesser_documents ALL DEPENDS ${FARBMESSER_MAN_PAGES}
                                                   ${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz)

configure_file(${PROJECT_SOURCE_DIR}/data/farbmesser.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/metainfo/${FARBMESSER_APPSTREAM_ID}.metainfo.xml @ONLY)

install(FILES ${FARBMESSER_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/data/completion/farbmesser-cli
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
install(FILES ${CMAKE_BINARY_DIR}/metainfo/${FARBMESSER_APPSTREAM_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright DESTINATION ${FARBMESSER_DOC_DIR})
# The Debian changelog and lintian's overrides belong to the package only, not to an install into a prefix.
install(FILES ${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz DESTINATION ${FARBMESSER_DOC_DIR}
        COMPONENT debian EXCLUDE_FROM_ALL)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME farbmesser COMPONENT debian EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME farbmesser)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Die Farbmesser-Entwickler <farbmesser@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "reads a light spectrum off a photograph")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
    WORLD_READ WORLD_EXECUTE)
# Everything in one package: the files of every install rule and the Debian changelog.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENTS_ALL Unspecified debian)

set(CPACK_DEBIAN_PACKAGE_NAME farbmesser)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so dpkg-shlibdeps cannot see them: the display plugins, the decoders of TIFF, WebP and
# TGA, and Qt's German texts.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, qt6-image-formats-plugins, qt6-translations-l10n")
# The synopsis comes from CPACK_PACKAGE_DESCRIPTION_SUMMARY; CPack indents these lines and turns the empty
# one into " .".
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Farbmesser takes a picture of a spectrum (the coloured band that a prism or a
diffraction grating throws onto a screen or a camera sensor), walks along a
measurement line laid over it and charts red, green, blue and their weighted
sum against wavelength, optionally relative to a captured reference.

The package holds the window (German user interface), the command line tool
farbmesser-cli that measures series of pictures on every processor core and
writes CSV, their manual pages and bash completion.")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

include(CPack)
