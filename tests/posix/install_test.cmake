# cmake --install into a fresh folder: the command and its manual page land
# where users look for them, and the installed command works (in EMULATOR,
# for a cross-built one).
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX}
	RESULT_VARIABLE failed OUTPUT_QUIET)
if(failed)
	message(FATAL_ERROR "cmake --install failed")
endif()
foreach(file bin/zetnum share/man/man1/zetnum.1.gz share/doc/zetnum/copyright)
	if(NOT EXISTS ${PREFIX}/${file})
		message(FATAL_ERROR "cmake --install did not install ${file}")
	endif()
endforeach()
execute_process(COMMAND ${EMULATOR} ${PREFIX}/bin/zetnum 300 RESULT_VARIABLE status)
if(NOT status EQUAL 44)
	message(FATAL_ERROR "the installed zetnum 300 exits with ${status}, not 44")
endif()
