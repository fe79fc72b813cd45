# Debian's hardening flags, as `dpkg-buildflags` gives them with every hardening feature on
# (DEB_BUILD_MAINT_OPTIONS=hardening=+all): stack protector, format checks, fortified C library
# calls, read-only relocations bound at load time (-z relro -z now). The optimisation and
# debugging flags stay those of the build type, and the paths of the sources stay as they are.
# Left out of Debug builds (fortify needs the optimiser) and of the sanitized and fuzzing builds.

option(PLUVO_HARDENING "Build with Debian's hardening flags (from dpkg-buildflags)" ON)

if(PLUVO_HARDENING AND NOT PLUVO_SANITIZE AND NOT PLUVO_BUILD_FUZZ
   AND NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
    find_program(PLUVO_DPKG_BUILDFLAGS dpkg-buildflags)
    if(NOT PLUVO_DPKG_BUILDFLAGS)
        message(WARNING "dpkg-buildflags missing (package dpkg-dev): built without hardening flags")
        return()
    endif()
    foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
        execute_process(
            COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                    ${PLUVO_DPKG_BUILDFLAGS} --get ${kind}
            OUTPUT_VARIABLE flags
            OUTPUT_STRIP_TRAILING_WHITESPACE
            RESULT_VARIABLE status)
        if(NOT status EQUAL 0)
            message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed")
        endif()
        separate_arguments(flags UNIX_COMMAND "${flags}")
        list(FILTER flags EXCLUDE REGEX "^-(g.*|O.*|f(file|debug|macro)-prefix-map=.*)$")
        if(kind STREQUAL "LDFLAGS")
            add_link_options(${flags})
        else()
            add_compile_options(${flags})
        endif()
        list(APPEND PLUVO_HARDENING_FLAGS ${flags})
    endforeach()
    string(REPLACE ";" " " shown "${PLUVO_HARDENING_FLAGS}")
    message(STATUS "Hardening flags: ${shown}")
endif()
