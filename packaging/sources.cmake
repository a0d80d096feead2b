# The sources of the release packages: what git tracks at the commit that is
# checked out, but for what git marks export-ignore (the test fixtures of
# third parties, .gitattributes), as a zip, and a note saying which commit
# that is, at what time, and how to make the packages again from it.
#
# cmake -DSOURCE=<git checkout> [-DRELEASE_TREE=ON [-DOWN_FLAGS=<text>]]
#       [-DREQUIRE_EXPORT=ON] [-DREBUILD=<COMMIT.TXT> -DSTAGE=<folder>] -P sources.cmake
#   with neither IDENTITY nor ARCHIVE, only refuses, as below: the first
#   step of the package targets, which name in OWN_FLAGS the tree's flags
#   that the release refuses.
# cmake -DSOURCE=<git checkout> -DIDENTITY=<file> [-DRELEASE_TREE=ON]
#       [-DREBUILD=<COMMIT.TXT> -DSTAGE=<folder>] -P sources.cmake
#   refuses as below, then writes what the packages are made of, in one
#   line: the commit, and the uncommitted changes, if any; or, but for
#   RELEASE_TREE, that the sources are no checkout.
# cmake -DSOURCE=<git checkout> -DARCHIVE=<zip to write> -DNOTE=<note to write>
#       -DSTAGE=<folder> -DEPOCH=<seconds> -DVERSION=<package version>
#       [-DRELEASE=ON] [-DRELEASE_TREE=ON] [-DREBUILD=<COMMIT.TXT>] -P sources.cmake
# STAGE is a folder of this script's own, emptied first.  With REBUILD,
# EPOCH is the time that COMMIT.TXT states, and may be left out.
#
# The zip is made from the files of the commit's tree that git archive
# writes, not from the commit: by name, dated EPOCH, 0644 or 0755 as git has
# them, no folder entries.  The note records git's tree of those files
# alone (mode, name and content of each), which is the commit's tree when
# nothing is export-ignore.  So the same files make the same zip in any
# repository, and an unpacked SOURCES.ZIP made a repository of its own (git
# init) makes it again: its commit's tree is that tree.  Such a
# repository's commit is not the release's: REBUILD names the COMMIT.TXT of
# the release, and the note then takes the commit, the files left out and
# the time from that one, once the tree of the files is found to be the one
# it records; and that note must be, word for word, the one this script
# writes of them (commit, tree, files left out, time and its date), but for
# what it says of packages that are not a release.
#
# Untracked and ignored files are never in the zip.  When tracked files have
# uncommitted changes, or files that are not ignored are untracked,
# RELEASE_TREE (the release path) refuses; else the note says that the
# programs beside the zip were built from the uncommitted changes.

cmake_minimum_required(VERSION 3.25)

set(needed SOURCE)
if(DEFINED ARCHIVE)
	list(APPEND needed NOTE STAGE VERSION)
	if(NOT REBUILD)
		list(APPEND needed EPOCH)
	endif()
endif()
if(REBUILD)
	list(APPEND needed STAGE)
endif()
foreach(var IN LISTS needed)
	if(NOT DEFINED ${var})
		message(FATAL_ERROR "sources.cmake needs -D${var}=...")
	endif()
endforeach()

# The commands that make a folder of these sources a checkout, and the
# release packages again; COMMIT.TXT and BUILDING.md give the same.
set(import "git init -q && git add -A && git -c user.name=rebuild -c user.email=rebuild@example.org commit -q -m import")
# The note's lines that the rebuild reads.
include(${CMAKE_CURRENT_LIST_DIR}/commit_txt.cmake)
# (Lines that start with a space are printed as they are.)
string(CONCAT advice "make it one first, in the folder of the sources:\n"
	"    ${import}\n"
	"and to make the release packages of a SOURCES.ZIP again, unpacked into a folder beside its "
	"COMMIT.TXT, as COMMIT.TXT says, then:\n"
	"    tools/package ../COMMIT.TXT")

find_program(GIT git)
if(NOT GIT)
	message(FATAL_ERROR " The package of the sources needs git: install Debian's git")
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
	ERROR_QUIET)
file(REAL_PATH ${SOURCE} source)
if(NOT failed)
	file(REAL_PATH ${top} top)
endif()
if(failed OR NOT top STREQUAL source)
	if(DEFINED IDENTITY AND NOT RELEASE_TREE)
		file(WRITE ${IDENTITY} "no git checkout\n")
		return()
	endif()
	message(FATAL_ERROR "${SOURCE} is not a git checkout, and the package of the sources holds "
		"what git tracks at a commit: ${advice}")
endif()

git(commit rev-parse --verify HEAD^{commit})
git(commit_tree rev-parse --verify HEAD^{tree})
git(changed status --porcelain --untracked-files=no)
# The builds read files by name from the source tree (a header found in
# src/ first), so an untracked file there can reach a package as surely as
# a changed one: the release path refuses both, each named (a folder that
# git has no file of, by the folder).  Only what the commit's .gitignore
# ignores (the build trees) is left alone, not what a user's excludes or a
# .gitignore that is not committed do; and a tracked file that git was told
# not to look at (assume-unchanged, skip-worktree), whose changes git
# status does not show, is refused too.
# Nor are the release's programs built with compiler or linker flags of a
# user's own: OWN_FLAGS, those of the tree that a package target checks,
# and those of the environment, which a tree takes when it is first
# configured (the trees inside the release tree, when it is built).
if(RELEASE_TREE AND DEFINED OWN_FLAGS)
	set(own "${OWN_FLAGS}")
	foreach(flags CXXFLAGS ASMFLAGS LDFLAGS)
		if(NOT "$ENV{${flags}}" STREQUAL "")
			list(APPEND own "${flags} is '$ENV{${flags}}' in the environment")
		endif()
	endforeach()
	if(own)
		list(JOIN own ", " own)
		message(FATAL_ERROR " The release packages are built with the release's flags alone: "
			"${own}. Unset them, and configure a new tree")
	endif()
endif()
# REQUIRE_EXPORT (the release tree's package targets): the sources are the
# export that tools/package made of this commit from git's objects and
# checked, file by file, against its tree; never a work tree, whose git
# settings (filters, attributes, replace refs) could hide files that are
# not the commit's.
if(REQUIRE_EXPORT)
	git(git_dir rev-parse --absolute-git-dir)
	set(stated "")
	if(EXISTS ${git_dir}/zetnum-export)
		file(STRINGS ${git_dir}/zetnum-export stated LIMIT_COUNT 1)
	endif()
	if(NOT stated STREQUAL "${commit} ${commit_tree}")
		message(FATAL_ERROR " The release packages are made by tools/package alone, from the "
			"commit's files that it exports from git's objects and checks: run tools/package. "
			"${SOURCE} is not its export of commit ${commit}")
	endif()
endif()
if(RELEASE_TREE)
	execute_process(COMMAND ${GIT} -C ${SOURCE} show HEAD:.gitignore OUTPUT_VARIABLE rules
		ERROR_QUIET)
	string(REPLACE "\n" ";" rules "${rules}")
	set(excludes "")
	foreach(rule IN LISTS rules)
		if(rule AND NOT rule MATCHES "^#")
			list(APPEND excludes "--exclude=${rule}")
		endif()
	endforeach()
	git(untracked -c core.quotePath=false ls-files --others --directory ${excludes})
	git(tags -c core.quotePath=false ls-files -v)
	string(REGEX MATCHALL "\n[a-zS] [^\n]*" unseen "\n${tags}")
	list(JOIN unseen "" unseen)
	string(REGEX REPLACE "\n[a-z] " "\nassume-unchanged " unseen "${unseen}")
	string(REPLACE "\nS " "\nskip-worktree " unseen "${unseen}")
	set(differs "${changed}")
	if(untracked)
		string(REPLACE "\n" "\n?? " untracked "?? ${untracked}")
		string(APPEND differs "\n${untracked}")
	endif()
	string(APPEND differs "${unseen}")
	string(REGEX REPLACE "^\n+" "" differs "${differs}")
	if(differs)
		# Indented, each line is printed as it is.
		string(REPLACE "\n" "\n    " differs "    ${differs}")
		message(FATAL_ERROR "files differ from the commit (uncommitted changes, untracked files, "
			"or files that git is told not to look at):\n${differs}\n"
			"The release packages are made from a commit's files alone: commit these, or stash "
			"them (git stash -u) or move them away first (git update-index "
			"--no-assume-unchanged --no-skip-worktree for those git does not look at).")
	endif()
endif()
# The files that the zip holds, as git archive writes them with its own
# settings, not a user's or the system's (line ends, attributes): those of
# the tree but for what its .gitattributes marks export-ignore (a folder so
# marked with all in it).  Their entries of the tree, which of them are
# programs, and the files left out.
if(DEFINED ARCHIVE OR REBUILD)
	get_filename_component(stage ${STAGE} ABSOLUTE)
	set(files ${stage}/files)
	file(REMOVE_RECURSE ${stage})
	file(MAKE_DIRECTORY ${files} ${stage}/objects)
	set(ENV{GIT_ATTR_NOSYSTEM} 1)
	git(ignored -c core.autocrlf=false -c core.eol=lf -c core.attributesFile=/dev/null
		-c core.bigFileThreshold=512m archive --format=tar -o ${stage}/sources.tar ${commit_tree})
	file(ARCHIVE_EXTRACT INPUT ${stage}/sources.tar DESTINATION ${files})
	file(REMOVE ${stage}/sources.tar)
	git(listing -c core.quotePath=false ls-tree -r --full-tree ${commit_tree})
	string(REPLACE "\n" ";" listing "${listing}")
	set(entries "")
	set(programs "")
	set(left_out "")
	set(kept 0)
	foreach(entry IN LISTS listing)
		if(NOT entry MATCHES "^[0-7]+ [a-z]+ [0-9a-f]+\t(.*)$")
			message(FATAL_ERROR "git ls-tree wrote what this script does not read: ${entry}")
		endif()
		set(path "${CMAKE_MATCH_1}")
		if(NOT EXISTS "${files}/${path}" AND NOT IS_SYMLINK "${files}/${path}")
			list(APPEND left_out "${path}")
			continue()
		endif()
		if(entry MATCHES "^100755 blob ")
			list(APPEND programs "${path}")
		elseif(NOT entry MATCHES "^100644 blob ")
			message(FATAL_ERROR "The sources hold what a zip of files cannot: ${entry}")
		endif()
		string(APPEND entries "${entry}\n")
		math(EXPR kept "${kept} + 1")
	endforeach()
	# A name that git ls-tree quotes would be taken for one left out.
	file(GLOB_RECURSE written RELATIVE ${files} LIST_DIRECTORIES false ${files}/*)
	list(LENGTH written count)
	if(NOT count EQUAL kept)
		message(FATAL_ERROR "The sources hold names that this script cannot read: "
			"git archive wrote ${count} files, of ${kept} entries of the tree")
	endif()

	# Git's tree of those entries, made in an index and an object folder of
	# this script's own, so that the checkout is left as it was.
	file(WRITE ${stage}/entries "${entries}")
	git(objects rev-parse --path-format=absolute --git-path objects)
	set(ENV{GIT_INDEX_FILE} ${stage}/index)
	set(ENV{GIT_OBJECT_DIRECTORY} ${stage}/objects)
	set(ENV{GIT_ALTERNATE_OBJECT_DIRECTORIES} ${objects})
	execute_process(COMMAND ${GIT} -C ${SOURCE} update-index --index-info
		INPUT_FILE ${stage}/entries RESULT_VARIABLE failed ERROR_VARIABLE error)
	if(failed)
		message(FATAL_ERROR "git update-index --index-info failed in ${SOURCE}: ${error}")
	endif()
	git(tree write-tree)
	unset(ENV{GIT_INDEX_FILE})
	unset(ENV{GIT_OBJECT_DIRECTORY})
	unset(ENV{GIT_ALTERNATE_OBJECT_DIRECTORIES})
	file(REMOVE_RECURSE ${stage}/objects ${stage}/index ${stage}/entries)
endif()

# The note: the commit, the tree of the files in SOURCES.ZIP, the files
# left out and the time EPOCH, once each; what is not a release; and the
# commands that make the release packages again.
function(make_note out release)
	set(ENV{SOURCE_DATE_EPOCH} ${EPOCH})
	string(TIMESTAMP time "%Y-%m-%d %H:%M:%S UTC" UTC)
	string(CONCAT note "SOURCES.ZIP holds the files of ZETNUM's git repository at\n"
		"    commit ${commit}\n"
		"the commit that the programs in this package were built from; git's\n"
		"tree of the files in SOURCES.ZIP is\n"
		"    tree   ${tree}\n")
	if(left_out)
		string(APPEND note "The test fixtures of third parties are in the repository at that\n"
			"${commit_txt_left_out_line}\n")
		foreach(path IN LISTS left_out)
			string(APPEND note "    ${path}\n")
		endforeach()
	endif()
	string(APPEND note "${commit_txt_epoch_line}${EPOCH}\n(${time}).\n")
	if(NOT release)
		string(APPEND note "\nNOT A RELEASE: these packages, of version ${VERSION}, were made by a tree\n"
			"other than the release tree. The commands below make the release\n"
			"packages of this commit.\n")
	endif()
	if(changed)
		string(APPEND note "\nNOT A RELEASE: the programs in this package were built with uncommitted\n"
			"changes to these files:\n${changed}\n")
	endif()
	string(APPEND note "\nThe release packages of this commit, the same bytes, on Debian 12 with\n"
		"the package versions of its BUILDING.md: in a clone of the repository\n"
		"made in the folder of this COMMIT.TXT,\n\n"
		"    git checkout ${commit}\n"
		"    tools/package ../COMMIT.TXT\n\n"
		"or from SOURCES.ZIP alone, in the folder of SOURCES.ZIP and COMMIT.TXT:\n\n"
		"    mkdir zetnum && cd zetnum && unzip -q ../SOURCES.ZIP\n"
		"    ${import}\n"
		"    tools/package ../COMMIT.TXT\n\n"
		"Either way they are in build/release/packages, with SHA256SUMS.\n"
		"tools/package takes the commit and its time from COMMIT.TXT, and\n"
		"refuses files whose git tree is not the one above, and a COMMIT.TXT\n"
		"that is not this one.\n")
	set(${out} "${note}" PARENT_SCOPE)
endfunction()

# Made again from the files of a release: of that release's commit, with
# the files it left out, which the files of its SOURCES.ZIP lack, and at
# its time.
if(REBUILD)
	commit_txt_read(${REBUILD})
	if(NOT tree STREQUAL commit_txt_tree)
		message(FATAL_ERROR "The files of ${SOURCE} are not those of the release that ${REBUILD} "
			"names: git's tree of them is ${tree}, not ${commit_txt_tree}")
	endif()
	if(DEFINED EPOCH AND NOT EPOCH STREQUAL commit_txt_epoch)
		message(FATAL_ERROR " ${REBUILD} states the time ${commit_txt_epoch}, but the tree was "
			"configured with ${EPOCH}: configure it again")
	endif()
	set(commit ${commit_txt_commit})
	set(left_out "${commit_txt_left_out}")
	set(EPOCH ${commit_txt_epoch})
	# What the note says of packages that are not a release, a paragraph
	# each, is not the release's note.  (file(READ) drops the CRs of DOS
	# line ends, which the note has in the FreeDOS package.)
	file(READ ${REBUILD} given)
	string(REGEX REPLACE "\nNOT A RELEASE:[^\n]*\n([^\n]+\n)*" "" given "${given}")
	make_note(made ON)
	if(NOT given STREQUAL made)
		file(WRITE ${stage}/given.txt "${given}")
		file(WRITE ${stage}/made.txt "${made}")
		execute_process(COMMAND diff ${stage}/given.txt ${stage}/made.txt OUTPUT_VARIABLE diff)
		string(REPLACE "\n" "\n    " diff "    ${diff}")
		message(FATAL_ERROR " ${REBUILD} is not the COMMIT.TXT that the release of its commit, "
			"tree and time has (< its lines, > the release's):\n${diff}")
	endif()
endif()

if(DEFINED IDENTITY)
	set(identity "commit ${commit}")
	if(changed)
		git(diff diff --binary HEAD)
		string(SHA256 diff "${diff}")
		string(APPEND identity " with changes ${diff}")
	endif()
	file(WRITE ${IDENTITY} "${identity}\n")
endif()
if(NOT DEFINED ARCHIVE)
	return()
endif()

include(${CMAKE_CURRENT_LIST_DIR}/zip.cmake)
package_zip(${ARCHIVE} ${files} ${EPOCH} PROGRAMS ${programs})

make_note(note "${RELEASE}")
file(WRITE ${NOTE} "${note}")
