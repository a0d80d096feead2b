# Makes the three release packages in OUT:
#   ZETNUM.ZIP                  FreeDOS package
#   DEB                         Debian package, through CPack:
#                               zetnum_<version>_<amd64 or arm64>.deb
#   zetnum-<version>-win64.zip  Windows zip, all in zetnum-<version>-win64/
# and nothing else: their staging folders are in STAGE.
#
# cmake -DSOURCE=<source tree> -DBUILD=<build tree> -DCOM=<ZETNUM.COM>
#       -DEXE=<zetnum.exe> -DVERSION=<version> -DOUT=<folder> -DSTAGE=<folder>
#       -DDEB=<file name CPack gives the .deb> [-DREQUIRE_CLEAN=ON] -P make_packages.cmake

foreach(var SOURCE BUILD COM EXE VERSION OUT STAGE DEB)
	if(NOT DEFINED ${var})
		message(FATAL_ERROR "make_packages.cmake needs -D${var}=...")
	endif()
endforeach()

find_program(ZIP zip REQUIRED)

function(run)
	execute_process(COMMAND ${ARGN} RESULT_VARIABLE failed)
	if(failed)
		string(REPLACE ";" " " command "${ARGN}")
		message(FATAL_ERROR "failed: ${command}")
	endif()
endfunction()

# A text file for DOS and Windows: CR LF line ends.
function(dos_text from to)
	file(READ ${from} text)
	string(REPLACE "\r\n" "\n" text "${text}")
	string(REPLACE "\n" "\r\n" text "${text}")
	file(WRITE ${to} "${text}")
endfunction()

set(deb ${DEB})
set(windows zetnum-${VERSION}-win64)
file(REMOVE_RECURSE ${OUT} ${STAGE})
file(MAKE_DIRECTORY ${OUT})

# FreeDOS: the layout its package tools install, 8.3 upper-case names, the
# sources as a zip of their own with a note of their commit.
set(stage ${STAGE}/freedos)
file(MAKE_DIRECTORY ${stage}/APPINFO ${stage}/BIN ${stage}/DOC/ZETNUM ${stage}/SOURCE/ZETNUM)
dos_text(${BUILD}/packaging/ZETNUM.LSM ${stage}/APPINFO/ZETNUM.LSM)
file(COPY_FILE ${COM} ${stage}/BIN/ZETNUM.COM)
dos_text(${BUILD}/packaging/dos/ZETNUM.TXT ${stage}/DOC/ZETNUM/ZETNUM.TXT)
dos_text(${SOURCE}/LICENSE ${stage}/DOC/ZETNUM/LICENSE.TXT)
run(${CMAKE_COMMAND} -DSOURCE=${SOURCE} -DZIP=${stage}/SOURCE/ZETNUM/SOURCES.ZIP
	-DNOTE=${STAGE}/COMMIT.TXT -DREQUIRE_CLEAN=${REQUIRE_CLEAN}
	-P ${CMAKE_CURRENT_LIST_DIR}/sources.cmake)
dos_text(${STAGE}/COMMIT.TXT ${stage}/SOURCE/ZETNUM/COMMIT.TXT)
run(${ZIP} -q -X -9 -r -D ${OUT}/ZETNUM.ZIP APPINFO BIN DOC SOURCE WORKING_DIRECTORY ${stage})

# Windows: the program and its documentation, in one folder.  zetnum.exe
# comes from a tree of its own: it is brought up to date with the sources
# being packaged.
get_filename_component(windows_tree ${EXE} DIRECTORY)
if(EXISTS ${windows_tree}/CMakeCache.txt)
	run(${CMAKE_COMMAND} --build ${windows_tree})
endif()
if(NOT EXISTS ${EXE})
	message(FATAL_ERROR "${EXE} is missing: build it first (cmake --workflow --preset windows)")
endif()
set(stage ${STAGE}/windows)
file(MAKE_DIRECTORY ${stage}/${windows})
file(COPY_FILE ${EXE} ${stage}/${windows}/zetnum.exe)
dos_text(${BUILD}/packaging/windows/ZETNUM.TXT ${stage}/${windows}/ZETNUM.TXT)
dos_text(${SOURCE}/LICENSE ${stage}/${windows}/LICENSE.TXT)
run(${ZIP} -q -X -9 -r -D ${OUT}/${windows}.zip ${windows} WORKING_DIRECTORY ${stage})

# Debian, through CPack, from the build tree's install rules.
run(${CMAKE_CPACK_COMMAND} -G DEB --config ${BUILD}/CPackConfig.cmake -B ${STAGE}/debian
	WORKING_DIRECTORY ${BUILD})
file(COPY_FILE ${STAGE}/debian/${deb} ${OUT}/${deb})

message(STATUS "packages in ${OUT}:")
foreach(file ZETNUM.ZIP ${deb} ${windows}.zip)
	file(SIZE ${OUT}/${file} size)
	message(STATUS "  ${file}: ${size} bytes")
endforeach()
