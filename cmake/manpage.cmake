# Manual pages, gzipped in the build folder and installed under share/man/man1.
#
#   pluvo_add_man_page(<program target> "<one-line summary>")
#       generates the page of a command-line program at build time with help2man, from the
#       program's --help and --version (the conventions of common/commandline.h);
#   pluvo_add_written_man_page(<source file>)
#       installs a page written by hand.
#
# Without help2man (package help2man) the generated pages are left out, with a warning. The
# sanitized builds run no built program during the build and make no page. A generated page is
# dated by PLUVO_SOURCE_DATE_EPOCH (seconds since 1970) when it is set, by the build otherwise.

include(GNUInstallDirs)

find_program(PLUVO_HELP2MAN help2man)
find_program(PLUVO_GZIP gzip)
set(PLUVO_MAN_DIR ${PROJECT_BINARY_DIR}/man)
file(MAKE_DIRECTORY ${PLUVO_MAN_DIR})

function(pluvo_add_man_page target summary)
    if(PLUVO_SANITIZE)
        return()
    endif()
    if(NOT PLUVO_HELP2MAN OR NOT PLUVO_GZIP)
        message(WARNING "help2man or gzip missing: no manual page for ${target}")
        return()
    endif()
    set(page ${PLUVO_MAN_DIR}/${target}.1)
    set(date)
    if(PLUVO_SOURCE_DATE_EPOCH)
        set(date SOURCE_DATE_EPOCH=${PLUVO_SOURCE_DATE_EPOCH})
    endif()
    # The summary goes in through an include file: help2man would garble the accents of an
    # argument. configure_file rewrites it only when it changes.
    set(include ${PLUVO_MAN_DIR}/${target}.h2m)
    file(WRITE ${include}.new "[NAME]\n${target} \\- ${summary}\n")
    configure_file(${include}.new ${include} COPYONLY)
    # The program runs in the locale help2man gives it, C.UTF-8 here, so that its texts keep their
    # accents whatever the build's locale; gzip -n keeps no time stamp. help2man runs the program
    # through the shell without quoting its path: it is named from its own folder, so that a build
    # folder whose path holds a space works.
    add_custom_command(OUTPUT ${page}.gz
        COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8 QT_QPA_PLATFORM=offscreen ${date}
                ${PLUVO_HELP2MAN} --no-info --locale=C.UTF-8 --include=${include} --output=${page}
                ./$<TARGET_FILE_NAME:${target}>
        COMMAND ${PLUVO_GZIP} -9nf ${page}
        WORKING_DIRECTORY $<TARGET_FILE_DIR:${target}>
        DEPENDS ${target} ${include}
        COMMENT "Manual page of ${target}"
        VERBATIM)
    add_custom_target(${target}-manpage ALL DEPENDS ${page}.gz)
    install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()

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
