# The usage text, read from src/usage.h for what the build writes with it:
# ZETNUM_USAGE_LINE_1 and ZETNUM_USAGE_LINE_2 for the packages' ZETNUM.TXT
# (packaging/), and <tree>/usage.txt, the text with LF line ends, for the
# tests of the command's output.  A change to usage.h configures the tree
# again.  (tests/docs/usage_test.sh reads usage.h by the same rule.)
#
# Each line is one plain string literal, with no backslash or double quote:
# the same bytes for C++, for GNU as and for the documents.
set(zetnum_usage_header ${PROJECT_SOURCE_DIR}/src/usage.h)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${zetnum_usage_header})
file(STRINGS ${zetnum_usage_header} zetnum_usage_lines REGEX "^#define ZETNUM_USAGE_LINE_")
foreach(line 1 2)
	unset(ZETNUM_USAGE_LINE_${line})
endforeach()
foreach(define IN LISTS zetnum_usage_lines)
	if(define MATCHES "^#define ZETNUM_USAGE_LINE_([12]) \"([^\"\\\\]*)\"$")
		set(ZETNUM_USAGE_LINE_${CMAKE_MATCH_1} "${CMAKE_MATCH_2}")
	else()
		message(FATAL_ERROR " src/usage.h: \"${define}\" is not a usage line that the build "
			"can read: #define ZETNUM_USAGE_LINE_<1 or 2> \"<text with no \\ or \">\"")
	endif()
endforeach()
foreach(line 1 2)
	if(NOT DEFINED ZETNUM_USAGE_LINE_${line})
		message(FATAL_ERROR " src/usage.h defines no ZETNUM_USAGE_LINE_${line}")
	endif()
endforeach()
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/usage.txt
	CONTENT "@ZETNUM_USAGE_LINE_1@\n@ZETNUM_USAGE_LINE_2@\n" @ONLY)
