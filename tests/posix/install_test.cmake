# cmake --install into a fresh folder: the command, its manual page and its
# documentation land where users look for them, and the installed command
# works (in EMULATOR, for a cross-built one).
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX}
	RESULT_VARIABLE failed OUTPUT_QUIET)
if(failed)
	message(FATAL_ERROR "cmake --install failed")
endif()
# These and nothing else: what only the Debian package needs (lintian's
# overrides) does nothing under a prefix.
file(GLOB_RECURSE installed RELATIVE ${PREFIX} ${PREFIX}/*)
list(SORT installed)
set(expected bin/zetnum share/doc/zetnum/changelog.gz share/doc/zetnum/copyright
	share/man/man1/zetnum.1.gz)
if(NOT installed STREQUAL expected)
	message(FATAL_ERROR "cmake --install installed ${installed}, not ${expected}")
endif()
execute_process(COMMAND ${EMULATOR} ${PREFIX}/bin/zetnum 300 RESULT_VARIABLE status)
if(NOT status EQUAL 44)
	message(FATAL_ERROR "the installed zetnum 300 exits with ${status}, not 44")
endif()
