# The time of the sources, in seconds since 1970 UTC, read when the tree is
# configured: it dates the manual page and the packages, and every file in
# the packages carries it, so that one commit makes the same packages at any
# time.  It is
#   - ZETNUM_SOURCE_DATE_EPOCH, in a tree that another builds inside it;
#   - the SOURCE_DATE_EPOCH that the COMMIT.TXT named by ZETNUM_REBUILD
#     states, on the one line that states it (packaging/commit_txt.cmake):
#     the release packages made again from their SOURCES.ZIP, in a
#     repository of its own whose commit is not the release's;
#   - SOURCE_DATE_EPOCH, when the environment sets it (the reproducible-builds
#     convention);
#   - else the time of the commit checked out, in a git checkout;
#   - else the time of this CMakeLists.txt (sources without git, such as an
#     unpacked SOURCES.ZIP, whose files all carry their commit's time).
# Sets ZETNUM_SOURCE_DATE_EPOCH, ZETNUM_RELEASE_DATE (YYYY-MM-DD) and
# ZETNUM_RELEASE_DATE_RFC2822, all in UTC.

# The time of the commit checked out, or nothing when this project is not
# the top of a git checkout; the tree configures again when HEAD moves.
function(zetnum_commit_time out)
	set(${out} "" PARENT_SCOPE)
	find_program(ZETNUM_GIT git)
	mark_as_advanced(ZETNUM_GIT)
	if(NOT ZETNUM_GIT)
		return()
	endif()
	execute_process(COMMAND ${ZETNUM_GIT} rev-parse --show-toplevel --absolute-git-dir
		WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE dirs
		RESULT_VARIABLE failed ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
	if(failed)
		return()
	endif()
	string(REPLACE "\n" ";" dirs "${dirs}")
	list(GET dirs 0 top)
	list(GET dirs 1 git_dir)
	file(REAL_PATH ${top} top)
	file(REAL_PATH ${PROJECT_SOURCE_DIR} source)
	if(NOT top STREQUAL source)
		return()
	endif()
	execute_process(COMMAND ${ZETNUM_GIT} log -1 --no-show-signature --format=%ct
		WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE time
		RESULT_VARIABLE failed ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
	if(failed OR NOT time MATCHES "^[0-9]+$")
		return()
	endif()
	if(EXISTS ${git_dir}/logs/HEAD)
		set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${git_dir}/logs/HEAD)
	endif()
	set(${out} ${time} PARENT_SCOPE)
endfunction()

set(ZETNUM_REBUILD "" CACHE FILEPATH
	"The COMMIT.TXT of release packages to make again from their SOURCES.ZIP (tools/package COMMIT.TXT)")

function(zetnum_source_date)
	if(DEFINED ZETNUM_SOURCE_DATE_EPOCH)
		set(epoch ${ZETNUM_SOURCE_DATE_EPOCH})
		set(from "the tree this one is inside")
	elseif(ZETNUM_REBUILD)
		if(NOT EXISTS ${ZETNUM_REBUILD})
			message(FATAL_ERROR " ZETNUM_REBUILD names no file: ${ZETNUM_REBUILD}")
		endif()
		set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ZETNUM_REBUILD})
		include(${PROJECT_SOURCE_DIR}/packaging/commit_txt.cmake)
		commit_txt_read(${ZETNUM_REBUILD})
		set(epoch ${commit_txt_epoch})
		set(from ${ZETNUM_REBUILD})
		if(DEFINED ENV{SOURCE_DATE_EPOCH} AND NOT "$ENV{SOURCE_DATE_EPOCH}" STREQUAL epoch)
			message(FATAL_ERROR " SOURCE_DATE_EPOCH is $ENV{SOURCE_DATE_EPOCH}, but "
				"${ZETNUM_REBUILD} records ${epoch}: unset it")
		endif()
	elseif(DEFINED ENV{SOURCE_DATE_EPOCH})
		set(epoch "$ENV{SOURCE_DATE_EPOCH}")
		set(from SOURCE_DATE_EPOCH)
	else()
		zetnum_commit_time(epoch)
		set(from "the commit checked out")
		if(NOT epoch)
			file(TIMESTAMP ${PROJECT_SOURCE_DIR}/CMakeLists.txt epoch "%s" UTC)
			set(from "the time of CMakeLists.txt")
		endif()
	endif()
	if(NOT epoch MATCHES "^[0-9]+$")
		message(FATAL_ERROR "The time of the sources from ${from} is not a number of seconds: "
			"${epoch}")
	endif()
	# The zips hold it as a DOS date and time (zip rounds an odd second up):
	# a time before 1980 or past 2107 would be another in them.
	if(epoch LESS 315532800 OR epoch GREATER 4354819198)
		message(FATAL_ERROR "The time of the sources from ${from}, ${epoch} seconds since 1970, is "
			"not one a zip can hold, from 1980-01-01 to 2107-12-31 UTC")
	endif()
	# string(TIMESTAMP) gives the time SOURCE_DATE_EPOCH holds, with
	# English names of days and months whatever the locale, on any system.
	unset(environment_epoch)
	if(DEFINED ENV{SOURCE_DATE_EPOCH})
		set(environment_epoch "$ENV{SOURCE_DATE_EPOCH}")
	endif()
	set(ENV{SOURCE_DATE_EPOCH} ${epoch})
	string(TIMESTAMP day "%Y-%m-%d" UTC)
	string(TIMESTAMP rfc2822 "%a, %d %b %Y %H:%M:%S +0000" UTC)
	if(DEFINED environment_epoch)
		set(ENV{SOURCE_DATE_EPOCH} "${environment_epoch}")
	else()
		unset(ENV{SOURCE_DATE_EPOCH})
	endif()
	message(STATUS "Time of the sources: ${rfc2822}, from ${from}")
	set(ZETNUM_SOURCE_DATE_EPOCH ${epoch} PARENT_SCOPE)
	set(ZETNUM_RELEASE_DATE ${day} PARENT_SCOPE)
	set(ZETNUM_RELEASE_DATE_RFC2822 "${rfc2822}" PARENT_SCOPE)
endfunction()

zetnum_source_date()
