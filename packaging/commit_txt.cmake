# COMMIT.TXT, the note beside SOURCES.ZIP in the FreeDOS package, read back
# when the release packages are made again from it: by sources.cmake, which
# writes it, and by cmake/source_date.cmake, for the time of the sources.
# Each figure it holds is on a line of its own, once; sources.cmake then
# refuses a note that is not, word for word, the one it writes of them.
#
# commit_txt_read(<file>)
#   sets commit_txt_commit, commit_txt_tree, commit_txt_epoch (seconds since
#   1970) and commit_txt_left_out (the files it names as left out of
#   SOURCES.ZIP); stops, naming the file, when the commit, the tree or the
#   time is missing or stated more than once.

# The line that states the time of the sources, up to the seconds.
set(commit_txt_epoch_line "Every file in the packages carries its time, SOURCE_DATE_EPOCH=")
# The line before the files left out, one a line, indented.
set(commit_txt_left_out_line "commit, and left out of SOURCES.ZIP:")

function(commit_txt_read file)
	file(STRINGS ${file} lines)
	set(hex10 "[0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f]")
	set(hex40 "${hex10}${hex10}${hex10}${hex10}")
	set(figures commit tree epoch)
	foreach(figure IN LISTS figures)
		set(${figure} "")
	endforeach()
	set(left_out "")
	set(in_left_out OFF)
	foreach(line IN LISTS lines)
		string(REGEX REPLACE "\r$" "" line "${line}")
		if(in_left_out AND line MATCHES "^    (.+)$")
			list(APPEND left_out "${CMAKE_MATCH_1}")
			continue()
		endif()
		set(in_left_out OFF)
		set(figure "")
		if(line MATCHES "^    commit (${hex40})$")
			set(figure commit)
		elseif(line MATCHES "^    tree   (${hex40})$")
			set(figure tree)
		elseif(line MATCHES "SOURCE_DATE_EPOCH=")
			if(NOT line MATCHES "^${commit_txt_epoch_line}([0-9]+)$")
				message(FATAL_ERROR " ${file} states a SOURCE_DATE_EPOCH on a line of its own, "
					"once: \"${commit_txt_epoch_line}<seconds>\"; not in \"${line}\"")
			endif()
			set(figure epoch)
		elseif(line STREQUAL commit_txt_left_out_line)
			set(in_left_out ON)
		endif()
		if(NOT figure STREQUAL "")
			if(NOT "${${figure}}" STREQUAL "")
				message(FATAL_ERROR " ${file} states its ${figure} twice: ${${figure}} and "
					"${CMAKE_MATCH_1}")
			endif()
			set(${figure} ${CMAKE_MATCH_1})
		endif()
	endforeach()
	foreach(figure IN LISTS figures)
		if("${${figure}}" STREQUAL "")
			message(FATAL_ERROR " ${file} states no ${figure} of the release: it is no COMMIT.TXT "
				"of the FreeDOS package")
		endif()
		set(commit_txt_${figure} ${${figure}} PARENT_SCOPE)
	endforeach()
	set(commit_txt_left_out "${left_out}" PARENT_SCOPE)
endfunction()
