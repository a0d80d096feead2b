# The time of the sources, in seconds since 1970 UTC, read when the tree is
# configured: it dates the manual page and the packages, and every file in
# the packages carries it, so that one commit makes the same packages at any
# time.  It is
#   - ZETNUM_SOURCE_DATE_EPOCH, in a tree that another builds inside it;
#   - SOURCE_DATE_EPOCH, when the environment sets it (the reproducible-builds
#     convention);
#   - else the time of the commit checked out, in a git checkout;
#   - else the time of this CMakeLists.txt (sources without git, such as an
#     unpacked SOURCES.ZIP, whose files all carry their commit's time).
# Sets ZETNUM_SOURCE_DATE_EPOCH, ZETNUM_RELEASE_DATE (YYYY-MM-DD) and
# ZETNUM_RELEASE_DATE_RFC2822, all in UTC.

set(source_date_from "")
if(DEFINED ZETNUM_SOURCE_DATE_EPOCH)
	set(source_date_from "the tree this one is inside")
elseif(DEFINED ENV{SOURCE_DATE_EPOCH})
	set(ZETNUM_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
	set(source_date_from SOURCE_DATE_EPOCH)
else()
	find_program(ZETNUM_GIT git)
	mark_as_advanced(ZETNUM_GIT)
	if(ZETNUM_GIT)
		# Of this project's own checkout only, not of one it sits inside.
		execute_process(COMMAND ${ZETNUM_GIT} rev-parse --show-toplevel --absolute-git-dir
			WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE git_dirs
			RESULT_VARIABLE failed ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
		if(NOT failed)
			string(REPLACE "\n" ";" git_dirs "${git_dirs}")
			list(GET git_dirs 0 top)
			list(GET git_dirs 1 git_dir)
			file(REAL_PATH ${top} top)
			file(REAL_PATH ${PROJECT_SOURCE_DIR} source)
			if(top STREQUAL source)
				execute_process(COMMAND ${ZETNUM_GIT} log -1 --no-show-signature --format=%ct
					WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE time
					RESULT_VARIABLE failed ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
				if(NOT failed AND time MATCHES "^[0-9]+$")
					set(ZETNUM_SOURCE_DATE_EPOCH ${time})
					set(source_date_from "the commit checked out")
					# A commit or a checkout moves HEAD: the tree configures again.
					if(EXISTS ${git_dir}/logs/HEAD)
						set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
							${git_dir}/logs/HEAD)
					endif()
				endif()
			endif()
		endif()
	endif()
endif()
if(NOT source_date_from)
	file(TIMESTAMP ${PROJECT_SOURCE_DIR}/CMakeLists.txt ZETNUM_SOURCE_DATE_EPOCH "%s" UTC)
	set(source_date_from "the time of CMakeLists.txt")
elseif(NOT ZETNUM_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
	message(FATAL_ERROR "The time of the sources from ${source_date_from} is not a number of "
		"seconds: ${ZETNUM_SOURCE_DATE_EPOCH}")
endif()

foreach(format "+%Y-%m-%d" -R)
	execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C date -u -d @${ZETNUM_SOURCE_DATE_EPOCH} ${format}
		OUTPUT_VARIABLE date OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
	list(APPEND dates "${date}")
endforeach()
list(GET dates 0 ZETNUM_RELEASE_DATE)
list(GET dates 1 ZETNUM_RELEASE_DATE_RFC2822)
message(STATUS "Time of the sources: ${ZETNUM_RELEASE_DATE_RFC2822}, from ${source_date_from}")
