# The usage text and its status, read from src/usage.h for what the build
# writes with them: ZETNUM_USAGE_LINE_1 and ZETNUM_USAGE_LINE_2 for the
# packages' ZETNUM.TXT (packaging/), ZETNUM_USAGE_STATUS for the manual page,
# ZETNUM.TXT and the Debian package's description, and <tree>/usage.txt, the
# text with LF line ends, for the tests of the command's output.  A change
# to usage.h configures the tree again.  (tests/docs/usage_test.sh reads
# usage.h by the same rules.)
#
# Each line is one plain string literal, with no backslash or double quote:
# the same bytes for C++, for GNU as and for the documents.  The status is
# one decimal number, 0 to 255.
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
file(STRINGS ${zetnum_usage_header} zetnum_usage_status REGEX "^#define ZETNUM_USAGE_STATUS ")
if(NOT zetnum_usage_status MATCHES "^#define ZETNUM_USAGE_STATUS ([0-9]|[1-9][0-9]|1[0-9][0-9]|2[0-4][0-9]|25[0-5])$")
	message(FATAL_ERROR " src/usage.h: \"${zetnum_usage_status}\" is not a usage status that the "
		"build can read: #define ZETNUM_USAGE_STATUS <a decimal number, 0 to 255>")
endif()
set(ZETNUM_USAGE_STATUS ${CMAKE_MATCH_1})
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/usage.txt
	CONTENT "@ZETNUM_USAGE_LINE_1@\n@ZETNUM_USAGE_LINE_2@\n" @ONLY)
