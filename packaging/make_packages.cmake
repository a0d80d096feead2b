# Makes the three release packages in OUT:
#   ZETNUM.ZIP                  FreeDOS package
#   zetnum_<version>_amd64.deb  Debian package, through CPack
#   zetnum-<version>-win64.zip  Windows zip
#
# cmake -DSOURCE=<source tree> -DBUILD=<build tree> -DCOM=<ZETNUM.COM>
#       -DEXE=<zetnum.exe> -DVERSION=<version> -DOUT=<folder> -P make_packages.cmake

foreach(var SOURCE BUILD COM EXE VERSION OUT)
	if(NOT DEFINED ${var})
		message(FATAL_ERROR "make_packages.cmake needs -D${var}=...")
	endif()
endforeach()
foreach(file ${COM} ${EXE})
	if(NOT EXISTS ${file})
		message(FATAL_ERROR "${file} is missing: build it first")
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

file(REMOVE_RECURSE ${OUT}/freedos ${OUT}/windows)
file(REMOVE ${OUT}/ZETNUM.ZIP ${OUT}/zetnum-${VERSION}-win64.zip)

# FreeDOS: the layout its package tools install, 8.3 upper-case names, the
# sources as a zip of their own.
set(stage ${OUT}/freedos)
file(MAKE_DIRECTORY ${stage}/APPINFO ${stage}/BIN ${stage}/DOC/ZETNUM ${stage}/SOURCE/ZETNUM)
dos_text(${BUILD}/packaging/ZETNUM.LSM ${stage}/APPINFO/ZETNUM.LSM)
file(COPY_FILE ${COM} ${stage}/BIN/ZETNUM.COM)
dos_text(${BUILD}/packaging/ZETNUM.TXT ${stage}/DOC/ZETNUM/ZETNUM.TXT)
dos_text(${SOURCE}/LICENSE ${stage}/DOC/ZETNUM/LICENSE.TXT)
set(sources CMakeLists.txt CMakePresets.json LICENSE README.md .clang-format
	bench cmake doc man packaging platform src tests tools)
run(${ZIP} -q -X -9 -r ${stage}/SOURCE/ZETNUM/SOURCES.ZIP ${sources} WORKING_DIRECTORY ${SOURCE})
run(${ZIP} -q -X -9 -r -D ${OUT}/ZETNUM.ZIP APPINFO BIN DOC SOURCE WORKING_DIRECTORY ${stage})

# Windows: the program and its documentation.
set(stage ${OUT}/windows)
file(MAKE_DIRECTORY ${stage})
file(COPY_FILE ${EXE} ${stage}/zetnum.exe)
dos_text(${BUILD}/packaging/ZETNUM.TXT ${stage}/ZETNUM.TXT)
dos_text(${SOURCE}/LICENSE ${stage}/LICENSE.TXT)
run(${ZIP} -q -X -9 -D ${OUT}/zetnum-${VERSION}-win64.zip zetnum.exe ZETNUM.TXT LICENSE.TXT
	WORKING_DIRECTORY ${stage})

# Debian, through CPack, from the build tree's install rules.
run(${CMAKE_CPACK_COMMAND} -G DEB --config ${BUILD}/CPackConfig.cmake -B ${OUT}
	WORKING_DIRECTORY ${BUILD})

message(STATUS "packages in ${OUT}:")
foreach(file ZETNUM.ZIP zetnum_${VERSION}_amd64.deb zetnum-${VERSION}-win64.zip)
	file(SIZE ${OUT}/${file} size)
	message(STATUS "  ${file}: ${size} bytes")
endforeach()
