# Installation and Debian package.
#
# `cmake --install <build dir>` puts the four programs in bin, the desktop entry, the AppStream
# metainfo, the icons, the example wiki, the changelog and the manual pages under share; `cpack -G DEB` (run in the build folder) makes
# pluvo_<version>_<arch>.deb from the same rules. The helper pluvo-first-run, the tests and
# the benchmarks are never installed.
#
# Included at the end of the root CMakeLists.txt, once every program target exists.

include(GNUInstallDirs)

set(PLUVO_APP_ID org.halvek.Pluvo)

install(TARGETS pluvo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET pluvo-export)
    install(TARGETS pluvo-export RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
else()
    message(WARNING "No pluvo-export target: the command-line exporter is not installed")
endif()
if(TARGET pluvo-search)
    install(TARGETS pluvo-search RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
else()
    message(WARNING "No pluvo-search target: the command-line search is not installed")
endif()
if(TARGET pluvo-rename)
    install(TARGETS pluvo-rename RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
else()
    message(WARNING "No pluvo-rename target: the command-line rename is not installed")
endif()
if(TARGET pluvo-sync)
    install(TARGETS pluvo-sync RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
else()
    message(WARNING "No pluvo-sync target: the command-line sync is not installed")
endif()

install(FILES ${PROJECT_SOURCE_DIR}/resources/${PLUVO_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/resources/${PLUVO_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# The book and pencil drawn by resources/drawicons.cpp, from 16×16 to 256×256 and as SVG.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/resources/hicolor
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
# The example wiki that « Découvrir l'exemple » copies into the user's data folder.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/carnet
        DESTINATION ${CMAKE_INSTALL_DATADIR}/pluvo)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/pluvo
        RENAME copyright)

# The changelog in Debian's format (doc/changelog), gzipped as Debian wants it for a package
# without a Debian revision. Its latest entry must carry the project's version.
file(STRINGS ${PROJECT_SOURCE_DIR}/doc/changelog PLUVO_CHANGELOG_TOP LIMIT_COUNT 1)
if(NOT PLUVO_CHANGELOG_TOP MATCHES "^pluvo \\(${PROJECT_VERSION}\\) ")
    message(FATAL_ERROR "doc/changelog starts with \"${PLUVO_CHANGELOG_TOP}\", not version ${PROJECT_VERSION}")
endif()
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/changelog.gz
    COMMAND gzip -9n -c ${PROJECT_SOURCE_DIR}/doc/changelog > ${PROJECT_BINARY_DIR}/changelog.gz
    DEPENDS ${PROJECT_SOURCE_DIR}/doc/changelog
    VERBATIM)
add_custom_target(pluvo-changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/changelog.gz)
install(FILES ${PROJECT_BINARY_DIR}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/pluvo)

# A manual page for every installed program, written by hand in French in doc/
# (cmake/manpage.cmake); tests/check_manpages.sh checks them against the programs.
include(${PROJECT_SOURCE_DIR}/cmake/manpage.cmake)
pluvo_add_written_man_page(${PROJECT_SOURCE_DIR}/doc/pluvo.1)
set(PLUVO_INSTALLED_TOOLS)
foreach(tool pluvo-export pluvo-search pluvo-rename pluvo-sync)
    if(TARGET ${tool})
        pluvo_add_written_man_page(${PROJECT_SOURCE_DIR}/doc/${tool}.1)
        list(APPEND PLUVO_INSTALLED_TOOLS ${tool}=$<TARGET_FILE:${tool}>)
    endif()
endforeach()

# Checks the two desktop files with their validators and what `cmake --install` lays out.
if(PLUVO_BUILD_TESTS)
    add_test(NAME validate_desktop
             COMMAND sh ${PROJECT_SOURCE_DIR}/tests/validate_desktop.sh
                     ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR} ${PROJECT_VERSION})
    set_tests_properties(validate_desktop PROPERTIES
        SKIP_RETURN_CODE 77
        TIMEOUT 300
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8")
    # Every manual page renders without a warning, holds the French sections and names every
    # option its program's --help prints.
    add_test(NAME manpages
             COMMAND sh ${PROJECT_SOURCE_DIR}/tests/check_manpages.sh ${PROJECT_SOURCE_DIR}/doc
                     ${PLUVO_INSTALLED_TOOLS})
    set_tests_properties(manpages PROPERTIES
        SKIP_RETURN_CODE 77
        TIMEOUT 120
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8")
    # The README's blocks of --help and of printed titles are what the programs print.
    add_test(NAME readme_blocks
             COMMAND sh ${PROJECT_SOURCE_DIR}/tests/check_readme.sh ${PROJECT_SOURCE_DIR}
                     ${PLUVO_INSTALLED_TOOLS})
    set_tests_properties(readme_blocks PROPERTIES
        TIMEOUT 120
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8")
endif()

# Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pluvo)
set(CPACK_PACKAGE_VENDOR Halvek)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Halvek <pluvo@halvek.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop wiki manager with a French interface")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_NAME pluvo)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Halvek <pluvo@halvek.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION editors)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends is computed from the installed binaries by dpkg-shlibdeps (package dpkg-dev).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's own texts (message box buttons...) in the system's language.
# French spelling as you type: Sonnet's hunspell plugin and the French dictionary.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qttranslations5-l10n, sonnet-plugins, hunspell-fr")
# The summary line comes from CPACK_PACKAGE_DESCRIPTION_SUMMARY; CPack indents this body.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"Pluvo keeps a wiki as a plain folder: every file in it is one page and the
file name is the page title. It shows the pages grouped by category in a tree,
opens them in tabs where they are edited as text and viewed rendered, writes
an index page and exports the whole wiki as linked static HTML.

With the history of versions switched on, every save is kept in a git
repository inside the wiki folder (through libgit2; no git program is needed),
and the wiki can be synchronised between machines, page by page, without
losing a word.

This package holds the window program, pluvo, the command-line exporter,
pluvo-export, the command-line full-text search, pluvo-search, the
command-line rename, pluvo-rename, which updates every link to the page,
and the command-line sync and history, pluvo-sync.")

include(CPack)
