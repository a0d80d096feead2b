# The tools each part of the build needs beyond cmake, g++ and make.
#
#   zetnum_tools(<variable> <what> <Debian packages> [PROGRAMS <program>...]
#                [MODULES <pkg-config module>...] [MAJOR <version>])
#
# sets <variable> ON when the programs and the libraries are found; a
# library's target is then PkgConfig::<its module name in upper case>.
# With MAJOR, the one program must be of that major version, as its
# --version prints it: it is looked for as <program>-<version>, then as
# <program>, and one of another version counts as missing, named with its
# version.
# When they are not, it fails at once with ZETNUM_REQUIRE_ALL, in one line
# naming the Debian packages to install; without, it sets <variable> OFF
# and says at configure time which part is left out.  (A message that
# starts with a space stays on one line.)
option(ZETNUM_REQUIRE_ALL
	"Fail when the tools of a part of the build are missing, rather than leave the part out" OFF)

function(zetnum_tools variable what packages)
	cmake_parse_arguments(PARSE_ARGV 3 arg "" "MAJOR" "PROGRAMS;MODULES")
	set(missing "")
	set(misnamed "")
	foreach(program IN LISTS arg_PROGRAMS)
		string(MAKE_C_IDENTIFIER "ZETNUM_PROGRAM_${program}" cached)
		set(names ${program})
		if(arg_MAJOR)
			set(names ${program}-${arg_MAJOR} ${program})
		endif()
		# Debian's wine64 is in /usr/lib/wine.
		find_program(${cached} NAMES ${names} PATHS /usr/lib/wine)
		if(NOT ${cached})
			list(APPEND missing ${program})
		elseif(arg_MAJOR)
			execute_process(COMMAND ${${cached}} --version OUTPUT_VARIABLE version
				ERROR_QUIET)
			string(REGEX MATCH "version ([0-9]+)[.0-9]*" version "${version}")
			if(NOT CMAKE_MATCH_1 STREQUAL arg_MAJOR)
				if(NOT version)
					set(version "no version")
				endif()
				list(APPEND missing
					"${program} ${arg_MAJOR} (${${cached}} is ${version})")
				get_filename_component(found_name ${${cached}} NAME)
				if(found_name STREQUAL "${program}-${arg_MAJOR}")
					list(APPEND misnamed ${${cached}})
				endif()
				# Looked for again next time, when the right one may be there.
				unset(${cached} CACHE)
			endif()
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
	# A program named for the version that is of another (a link to
	# another clang-format, say) is not mended by installing the package.
	set(advice "install Debian's ${packages}")
	if(misnamed)
		list(JOIN misnamed ", " misnamed)
		set(advice "${misnamed} shadows Debian's: remove it, or put /usr/bin first in PATH, and ${advice}")
	endif()
	if(ZETNUM_REQUIRE_ALL)
		message(FATAL_ERROR " No ${missing} for ${what}: ${advice}")
	endif()
	message(NOTICE "-- Left out ${what}, for want of ${missing}: ${advice}")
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
