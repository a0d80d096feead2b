# The tools each part of the build needs beyond cmake, g++ and make.
#
#   zetnum_tools(<variable> <what> <Debian packages> [PROGRAMS <program>...]
#                [MODULES <pkg-config module>...])
#
# sets <variable> ON when the programs and the libraries are found; a
# library's target is then PkgConfig::<its module name in upper case>.
# When they are not, it fails at once with ZETNUM_REQUIRE_ALL, in one line
# naming the Debian packages to install; without, it sets <variable> OFF
# and says at configure time which part is left out.  (A message that
# starts with a space stays on one line.)
option(ZETNUM_REQUIRE_ALL
	"Fail when the tools of a part of the build are missing, rather than leave the part out" OFF)

function(zetnum_tools variable what packages)
	cmake_parse_arguments(PARSE_ARGV 3 arg "" "" "PROGRAMS;MODULES")
	set(missing "")
	foreach(program IN LISTS arg_PROGRAMS)
		string(MAKE_C_IDENTIFIER "ZETNUM_PROGRAM_${program}" cached)
		# Debian's wine64 is in /usr/lib/wine.
		find_program(${cached} ${program} PATHS /usr/lib/wine)
		if(NOT ${cached})
			list(APPEND missing ${program})
		endif()
	endforeach()
	if(arg_MODULES)
		find_package(PkgConfig QUIET)
		if(NOT PKG_CONFIG_FOUND)
			list(APPEND missing pkg-config)
		endif()
	endif()
	foreach(module IN LISTS arg_MODULES)
		string(TOUPPER ${module} prefix)
		if(PKG_CONFIG_FOUND)
			pkg_check_modules(${prefix} QUIET IMPORTED_TARGET GLOBAL ${module})
		endif()
		if(NOT ${prefix}_FOUND)
			list(APPEND missing ${module})
		endif()
	endforeach()
	if(NOT missing)
		set(${variable} ON PARENT_SCOPE)
		return()
	endif()
	list(JOIN missing ", " missing)
	if(ZETNUM_REQUIRE_ALL)
		message(FATAL_ERROR " No ${missing} for ${what}: install Debian's ${packages}")
	endif()
	message(NOTICE "-- Left out ${what}, for want of ${missing}: install Debian's ${packages}")
	set(${variable} OFF PARENT_SCOPE)
endfunction()

# zetnum_fixture(<variable> <what> <where they come from> <file>...)
#
# The same for test fixtures that the sources may lack (an unpacked
# SOURCES.ZIP leaves out those of third parties): <variable> ON when every
# <file> is there; else, with ZETNUM_REQUIRE_ALL, a failure in one line
# naming those missing, and without, OFF and a line saying what is left out.
function(zetnum_fixture variable what source)
	set(missing "")
	foreach(file IN LISTS ARGN)
		if(NOT EXISTS ${file})
			file(RELATIVE_PATH name ${PROJECT_SOURCE_DIR} ${file})
			list(APPEND missing ${name})
		endif()
	endforeach()
	if(NOT missing)
		set(${variable} ON PARENT_SCOPE)
		return()
	endif()
	list(JOIN missing " and " missing)
	if(ZETNUM_REQUIRE_ALL)
		message(FATAL_ERROR " No ${missing} for ${what}: ${source}")
	endif()
	message(NOTICE "-- Left out ${what}, for want of ${missing}: ${source}")
	set(${variable} OFF PARENT_SCOPE)
endfunction()
