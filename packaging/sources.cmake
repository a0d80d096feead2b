# The source archive of the release packages: what git tracks at the commit
# that is checked out, and a note saying which commit that is.
#
# cmake -DSOURCE=<git checkout> -DZIP=<zip to write> -DNOTE=<note to write>
#       [-DREQUIRE_CLEAN=ON] -P sources.cmake
# cmake -DSOURCE=<git checkout> -DREQUIRE_CLEAN=ON -P sources.cmake
#       only refuses, as below: for the packages that hold no sources.
#
# Untracked and ignored files are never in the archive.  When tracked files
# have uncommitted changes, REQUIRE_CLEAN (the release path) refuses; else
# the note says that the programs beside the archive were built from them.

set(needed SOURCE ZIP NOTE)
if(REQUIRE_CLEAN AND NOT DEFINED ZIP AND NOT DEFINED NOTE)
	set(needed SOURCE)
endif()
foreach(var IN LISTS needed)
	if(NOT DEFINED ${var})
		message(FATAL_ERROR "sources.cmake needs -D${var}=...")
	endif()
endforeach()

find_program(GIT git)
if(NOT GIT)
	message(FATAL_ERROR "the source archive is made with git, and there is no git")
endif()

function(git out)
	execute_process(COMMAND ${GIT} -C ${SOURCE} ${ARGN} OUTPUT_VARIABLE output
		RESULT_VARIABLE failed ERROR_VARIABLE error OUTPUT_STRIP_TRAILING_WHITESPACE)
	if(failed)
		string(REPLACE ";" " " command "${ARGN}")
		message(FATAL_ERROR "git ${command} failed in ${SOURCE}: ${error}")
	endif()
	set(${out} "${output}" PARENT_SCOPE)
endfunction()

# The source tree must be the top of a checkout, not a folder inside another.
execute_process(COMMAND ${GIT} -C ${SOURCE} rev-parse --show-toplevel
	OUTPUT_VARIABLE top RESULT_VARIABLE failed OUTPUT_STRIP_TRAILING_WHITESPACE
	ERROR_VARIABLE error)
file(REAL_PATH ${SOURCE} source)
if(NOT failed)
	file(REAL_PATH ${top} top)
endif()
if(failed OR NOT top STREQUAL source)
	message(FATAL_ERROR "${SOURCE} is not a git checkout: the source archive holds what "
		"git tracks at a commit, so make the packages in a clone of the repository. ${error}")
endif()

git(commit rev-parse --verify HEAD^{commit})
git(changed status --porcelain --untracked-files=no)
if(changed AND REQUIRE_CLEAN)
	message(FATAL_ERROR "tracked files have uncommitted changes:\n${changed}\n"
		"The release packages are made from a commit: commit or stash these first.")
endif()
if(NOT DEFINED ZIP)
	return()
endif()

file(REMOVE ${ZIP})
# git dates every entry with the commit's time, in DOS times, which are
# local: in UTC they are the same everywhere.  What a user's settings would
# change in the files git writes is set back to git's defaults.
set(ENV{TZ} UTC)
git(ignored -c core.autocrlf=false -c core.eol=lf -c core.attributesFile=/dev/null
	-c core.bigFileThreshold=512m archive --format=zip -9 -o ${ZIP} ${commit})

# Text enough around the commit id that zip deflates the note, as it does
# every other entry of the FreeDOS package.
string(CONCAT note "SOURCES.ZIP holds the files of ZETNUM's git repository at commit\n${commit},\n"
	"the commit that the programs in this package were built from. Its\n"
	"README.md says how to build them and run their tests; the package tests\n"
	"need a git checkout: git init -q && git add -A && git commit -qm import\n")
if(changed)
	string(APPEND note "\nNOT A RELEASE: the programs in this package were built with uncommitted\n"
		"changes to these files:\n${changed}\n")
endif()
file(WRITE ${NOTE} "${note}")
