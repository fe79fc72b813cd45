# Manual pages, written by hand in roff, gzipped in the build folder and installed under
# share/man/man1.
#
#   pluvo_add_written_man_page(<source file>)

include(GNUInstallDirs)

find_program(PLUVO_GZIP gzip REQUIRED)
set(PLUVO_MAN_DIR ${PROJECT_BINARY_DIR}/man)
file(MAKE_DIRECTORY ${PLUVO_MAN_DIR})

# gzip -n keeps no time stamp, so that the package's bytes do not depend on the day.
function(pluvo_add_written_man_page source)
    get_filename_component(name ${source} NAME)
    set(page ${PLUVO_MAN_DIR}/${name}.gz)
    add_custom_command(OUTPUT ${page}
        COMMAND ${PLUVO_GZIP} -9n -c ${source} > ${page}
        DEPENDS ${source}
        COMMENT "Manual page ${name}"
        VERBATIM)
    add_custom_target(${name}-manpage ALL DEPENDS ${page})
    install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()
