# Makes packages in OUT, those named in PACKAGES (separated by commas):
#   freedos    FREEDOS                     FreeDOS package
#   deb        DEB                         Debian package, through CPack:
#                                          zetnum_<version>_<amd64 or arm64>.deb
#   windows    zetnum-<version>-win64.zip  Windows zip, all in zetnum-<version>-win64/
#   deb_arm64  the .deb DEB_ARM64          Arm Debian package, made by a tree of its own
# VERSION is the packages' version (packaging/version.cmake); RELEASE says
# that they are the release packages.  Each is made in STAGE, and they go
# into OUT only when all are made: a run that fails leaves OUT as it was.
# With ALL, OUT then holds these packages and nothing else; without, the
# other files in OUT stay.  OUT/SHA256SUMS lists the packages in OUT that
# were made of the same sources, at the same time of the sources, as these:
# RECORD keeps what each run moved into OUT, with what it was made of, and
# any other file in OUT is left out of SHA256SUMS with a warning that names
# it.  Every file in the packages is dated EPOCH, the time of the sources.
#
# cmake -DSOURCE=<source tree> -DBUILD=<build tree> -DVERSION=<version>
#       -DOUT=<folder> -DSTAGE=<folder> -DRECORD=<file> -DPACKAGES=<package,...> [-DALL=ON]
#       -DEPOCH=<seconds since 1970> [-DRELEASE=ON] [-DREBUILD=<COMMIT.TXT>]
#       [-DCOM=<ZETNUM.COM>] [-DFREEDOS=<zip name>] [-DEXE=<zetnum.exe>]
#       [-DDEB=<file name CPack gives the .deb>] [-DCPACK_CONFIG=<CPackConfig.cmake>]
#       [-DDEB_ARM64=<.deb>] [-DRELEASE_TREE=ON] -P make_packages.cmake

cmake_minimum_required(VERSION 3.25)

foreach(var SOURCE BUILD VERSION OUT STAGE RECORD PACKAGES EPOCH)
	if(NOT DEFINED ${var})
		message(FATAL_ERROR "make_packages.cmake needs -D${var}=...")
	endif()
endforeach()
string(REPLACE "," ";" packages "${PACKAGES}")
# The tree read the time of the sources when it was configured; a
# SOURCE_DATE_EPOCH set since then would be ignored, so it stops instead.
if(DEFINED ENV{SOURCE_DATE_EPOCH} AND NOT "$ENV{SOURCE_DATE_EPOCH}" STREQUAL EPOCH)
	message(FATAL_ERROR " SOURCE_DATE_EPOCH is $ENV{SOURCE_DATE_EPOCH}, but the tree was "
		"configured with the time ${EPOCH}: configure it again with this SOURCE_DATE_EPOCH")
endif()
# The release's names only on the release path, which refuses a checkout
# that differs from its commit.
if(RELEASE AND NOT RELEASE_TREE)
	message(FATAL_ERROR " The release packages are made on the release path alone: "
		"-DRELEASE=ON needs -DRELEASE_TREE=ON (the release tree)")
endif()

# What the packages need, all looked at before any is made: each package's
# input, and what it means when the tree has none.  (A message that starts
# with a space stays on one line.)
set(needs freedos:COM windows:EXE deb:DEB deb_arm64:DEB_ARM64)
if("freedos" IN_LIST packages AND NOT FREEDOS)
	message(FATAL_ERROR "make_packages.cmake needs -DFREEDOS=<the FreeDOS zip's name>")
endif()
set(none_COM "ZETNUM.COM: configure this tree with -DZETNUM_DOS=ON")
set(none_EXE "zetnum.exe, cross-built here with mingw-w64: install Debian's \
g++-mingw-w64-x86-64 and configure this tree again")
set(none_DEB "-DDEB=<the file name CPack gives it>")
set(none_DEB_ARM64 "zetnum for 64-bit Arm Linux, cross-built here: install Debian's \
g++-aarch64-linux-gnu and configure this tree again")
set(name_freedos "FreeDOS package")
set(name_windows "Windows zip")
set(name_deb "Debian package")
set(name_deb_arm64 "arm64 Debian package")
foreach(package IN LISTS packages)
	if(NOT "${needs}" MATCHES "(^|;)${package}:([A-Z0-9_]+)")
		message(FATAL_ERROR "make_packages.cmake makes no package ${package}")
	endif()
	set(input ${CMAKE_MATCH_2})
	if(NOT ${input})
		message(FATAL_ERROR " The ${name_${package}} needs ${none_${input}}")
	elseif(NOT input STREQUAL "DEB" AND NOT EXISTS ${${input}})
		message(FATAL_ERROR " The ${name_${package}} needs ${${input}}, which is missing")
	endif()
endforeach()
if("freedos" IN_LIST packages OR "windows" IN_LIST packages)
	find_program(ZIP zip)
	if(NOT ZIP)
		message(FATAL_ERROR " The FreeDOS and Windows packages are made with zip: install Debian's zip")
	endif()
	include(${CMAKE_CURRENT_LIST_DIR}/zip.cmake)
endif()
if("freedos" IN_LIST packages)
	find_program(GIT git)
	if(NOT GIT)
		message(FATAL_ERROR " The FreeDOS package holds its sources from git: install Debian's git")
	endif()
endif()

function(run)
	execute_process(COMMAND ${ARGN} RESULT_VARIABLE failed)
	if(failed)
		string(REPLACE ";" " " command "${ARGN}")
		message(FATAL_ERROR "failed: ${command}")
	endif()
endfunction()

set(deb ${DEB})
set(windows zetnum-${VERSION}-win64)
# The packages are made in ready, and moved into OUT at the end.
set(ready ${STAGE}/packages)
file(REMOVE_RECURSE ${STAGE})
file(MAKE_DIRECTORY ${ready})

# What these packages are made of, before any is made: the commit and any
# uncommitted changes, the time of the sources and the version.  The release
# path refuses uncommitted changes, and sources that are no checkout, for
# every package, not only for the one that holds the sources.  (The package
# targets' first step has refused them already; this is for the script run
# alone.)
set(sources ${CMAKE_CURRENT_LIST_DIR}/sources.cmake)
run(${CMAKE_COMMAND} -DSOURCE=${SOURCE} -DIDENTITY=${STAGE}/identity -DRELEASE_TREE=${RELEASE_TREE}
	-DREQUIRE_EXPORT=${RELEASE_TREE} -DREBUILD=${REBUILD} -DSTAGE=${STAGE}/identity.files -P ${sources})
file(STRINGS ${STAGE}/identity identity)
string(APPEND identity ", time ${EPOCH}, version ${VERSION}")

# A text file for DOS and Windows: CR LF line ends.
function(dos_text from to)
	file(READ ${from} text)
	string(REPLACE "\r\n" "\n" text "${text}")
	string(REPLACE "\n" "\r\n" text "${text}")
	file(WRITE ${to} "${text}")
endfunction()

# FreeDOS: the layout its package tools install, 8.3 upper-case names, the
# sources as a zip of their own with a note of their commit.
if("freedos" IN_LIST packages)
	set(stage ${STAGE}/freedos)
	file(MAKE_DIRECTORY ${stage}/APPINFO ${stage}/BIN ${stage}/DOC/ZETNUM ${stage}/SOURCE/ZETNUM)
	dos_text(${BUILD}/packaging/ZETNUM.LSM ${stage}/APPINFO/ZETNUM.LSM)
	file(COPY_FILE ${COM} ${stage}/BIN/ZETNUM.COM)
	dos_text(${BUILD}/packaging/dos/ZETNUM.TXT ${stage}/DOC/ZETNUM/ZETNUM.TXT)
	dos_text(${SOURCE}/LICENSE ${stage}/DOC/ZETNUM/LICENSE.TXT)
	run(${CMAKE_COMMAND} -DSOURCE=${SOURCE} -DARCHIVE=${stage}/SOURCE/ZETNUM/SOURCES.ZIP
		-DNOTE=${STAGE}/COMMIT.TXT -DSTAGE=${STAGE}/sources -DEPOCH=${EPOCH} -DVERSION=${VERSION}
		-DRELEASE=${RELEASE} -DRELEASE_TREE=${RELEASE_TREE} -DREBUILD=${REBUILD} -P ${sources})
	dos_text(${STAGE}/COMMIT.TXT ${stage}/SOURCE/ZETNUM/COMMIT.TXT)
	package_zip(${ready}/${FREEDOS} ${stage} ${EPOCH} MSDOS)
endif()

# Windows: the program and its documentation, in one folder.
if("windows" IN_LIST packages)
	set(stage ${STAGE}/windows)
	file(MAKE_DIRECTORY ${stage}/${windows})
	file(COPY_FILE ${EXE} ${stage}/${windows}/zetnum.exe)
	dos_text(${BUILD}/packaging/windows/ZETNUM.TXT ${stage}/${windows}/ZETNUM.TXT)
	dos_text(${SOURCE}/LICENSE ${stage}/${windows}/LICENSE.TXT)
	package_zip(${ready}/${windows}.zip ${stage} ${EPOCH} PROGRAMS ${windows}/zetnum.exe)
endif()

# Debian, through CPack, from the build tree's install rules: CPack dates
# the ar and tar members with SOURCE_DATE_EPOCH, and gives the ar members
# and the folders it installs into the permissions that the umask leaves.
if("deb" IN_LIST packages)
	set(ENV{SOURCE_DATE_EPOCH} ${EPOCH})
	run(/bin/sh -c "umask 022 && exec \"$@\"" sh
		${CMAKE_CPACK_COMMAND} -G DEB --config ${CPACK_CONFIG} -B ${STAGE}/debian
		WORKING_DIRECTORY ${BUILD})
	file(COPY_FILE ${STAGE}/debian/${deb} ${ready}/${deb})
endif()
if("deb_arm64" IN_LIST packages)
	get_filename_component(name ${DEB_ARM64} NAME)
	file(COPY_FILE ${DEB_ARM64} ${ready}/${name})
endif()

# The release packages pass the checks of their form that the tests of a
# tree run on its packages (zip form, control fields, lintian, no links)
# before any is put in OUT or into SHA256SUMS.
if(RELEASE)
	execute_process(COMMAND sh ${SOURCE}/tests/packages/check_form.sh ${ready} ${VERSION}
		RESULT_VARIABLE failed)
	if(failed)
		message(FATAL_ERROR " The release packages fail the checks above: none is put in ${OUT}")
	endif()
endif()

# Into place, now that every package is made: a rename each, within one
# file system.  Package targets built at once (make -j) take turns, so that
# the last SHA256SUMS written lists what every one of them moved in.
file(GLOB made RELATIVE ${ready} ${ready}/*)
# RECORD: a line a package in OUT, "<SHA-256> <name>|<what it was made of>".
set(record "")
foreach(file IN LISTS made)
	file(SHA256 ${ready}/${file} sum)
	list(APPEND record "${sum} ${file}|${identity}")
endforeach()
file(LOCK ${OUT}.lock GUARD PROCESS)
# Without ALL, the record of the packages already there is kept, but for
# those replaced now.
if(NOT ALL AND EXISTS ${RECORD})
	file(STRINGS ${RECORD} kept)
	foreach(line IN LISTS kept)
		if(line MATCHES "^[0-9a-f]+ ([^|]+)\\|" AND NOT CMAKE_MATCH_1 IN_LIST made)
			list(APPEND record "${line}")
		endif()
	endforeach()
endif()
file(WRITE ${STAGE}/record "")
foreach(line IN LISTS record)
	file(APPEND ${STAGE}/record "${line}\n")
endforeach()
set(checksums ${CMAKE_CURRENT_LIST_DIR}/checksums.cmake)
if(ALL)
	run(${CMAKE_COMMAND} -DFOLDER=${ready} -DRECORD=${STAGE}/record -DIDENTITY=${identity}
		-P ${checksums})
	if(EXISTS ${OUT})
		file(RENAME ${OUT} ${STAGE}/replaced)
	endif()
	file(RENAME ${ready} ${OUT})
else()
	file(MAKE_DIRECTORY ${OUT})
	foreach(file IN LISTS made)
		file(RENAME ${ready}/${file} ${OUT}/${file})
	endforeach()
endif()
file(RENAME ${STAGE}/record ${RECORD})
# Without ALL, SHA256SUMS lists the packages in OUT as it is now.
if(NOT ALL)
	run(${CMAKE_COMMAND} -DFOLDER=${OUT} -DRECORD=${RECORD} -DIDENTITY=${identity} -P ${checksums})
endif()

message(STATUS "packages in ${OUT}:")
foreach(file IN LISTS made)
	file(SIZE ${OUT}/${file} size)
	message(STATUS "  ${file}: ${size} bytes")
endforeach()
