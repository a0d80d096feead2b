# cmake --install into a fresh folder: the command, its manual page and its
# documentation land where users look for them, and the installed command
# works (in EMULATOR, for a cross-built one).  The install's manifest in the
# tree lists exactly those files, and removing what it lists, as BUILDING.md
# says to undo an install, leaves no file behind.  A manifest that was there
# before, of an install of the user's own, is put back.
set(manifest ${BUILD}/install_manifest.txt)
set(kept ${PREFIX}-manifest-before.txt)
file(REMOVE_RECURSE ${PREFIX} ${kept})
if(EXISTS ${manifest})
	file(RENAME ${manifest} ${kept})
endif()
macro(fail text)
	if(EXISTS ${kept})
		file(RENAME ${kept} ${manifest})
	endif()
	message(FATAL_ERROR "${text}")
endmacro()

execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX}
	RESULT_VARIABLE failed OUTPUT_QUIET)
if(failed)
	fail("cmake --install failed")
endif()
# These and nothing else: what only the Debian package needs (lintian's
# overrides) does nothing under a prefix.
file(GLOB_RECURSE installed RELATIVE ${PREFIX} ${PREFIX}/*)
list(SORT installed)
set(expected bin/zetnum share/doc/zetnum/changelog.gz share/doc/zetnum/copyright
	share/man/man1/zetnum.1.gz)
if(NOT installed STREQUAL expected)
	fail("cmake --install installed ${installed}, not ${expected}")
endif()
file(STRINGS ${manifest} listed)
list(SORT listed)
list(TRANSFORM expected PREPEND ${PREFIX}/ OUTPUT_VARIABLE expected_paths)
if(NOT listed STREQUAL expected_paths)
	fail("${manifest} lists ${listed}, not ${expected_paths}")
endif()
execute_process(COMMAND ${EMULATOR} ${PREFIX}/bin/zetnum 300 RESULT_VARIABLE status)
if(NOT status EQUAL 44)
	fail("the installed zetnum 300 exits with ${status}, not 44")
endif()

execute_process(COMMAND sh -c "xargs -d '\\n' rm <\"$1\"" sh ${manifest} RESULT_VARIABLE failed)
file(GLOB_RECURSE left RELATIVE ${PREFIX} ${PREFIX}/*)
if(failed OR left)
	fail("removing what ${manifest} lists failed or left ${left}")
endif()
file(REMOVE ${manifest})
if(EXISTS ${kept})
	file(RENAME ${kept} ${manifest})
endif()
