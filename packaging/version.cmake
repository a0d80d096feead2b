# The version that the packages carry, ZETNUM_PACKAGE_VERSION, and
# ZETNUM_RELEASE, whether they are the release packages.  Only the release
# tree (ZETNUM_RELEASE_TREE) makes the release packages, of this project's
# version; every other tree marks its packages as not a release, in their
# versions and so in their file names:
#   <version>~dev     the programs without the C library, as released
#   <version>~hosted  the hosted tree's zetnum, on the C library
# (Debian sorts ~ before the release, which so replaces either.)  A tree
# that another builds inside it is given the version of that one, and
# ZETNUM_RELEASE_TREE with it.  The release is told by ZETNUM_RELEASE_TREE
# alone, whose package targets refuse a checkout that differs from its
# commit: any other tree refuses a version handed to it without the mark of
# one that is no release, and the release tree any but the release's.

if(ZETNUM_RELEASE_TREE AND (ZETNUM_HOSTED OR ZETNUM_SANITIZE
		OR NOT CMAKE_BUILD_TYPE STREQUAL Release))
	message(FATAL_ERROR " ZETNUM_RELEASE_TREE makes the release packages, which hold "
		"the Release build without the C library: configure without ZETNUM_HOSTED and "
		"ZETNUM_SANITIZE, with CMAKE_BUILD_TYPE=Release (the release preset)")
endif()
if(NOT DEFINED ZETNUM_PACKAGE_VERSION)
	if(ZETNUM_RELEASE_TREE)
		set(ZETNUM_PACKAGE_VERSION ${PROJECT_VERSION})
	elseif(ZETNUM_HOSTED)
		set(ZETNUM_PACKAGE_VERSION ${PROJECT_VERSION}~hosted)
	else()
		set(ZETNUM_PACKAGE_VERSION ${PROJECT_VERSION}~dev)
	endif()
endif()
string(FIND "${ZETNUM_PACKAGE_VERSION}" "${PROJECT_VERSION}~" marked)
if(ZETNUM_RELEASE_TREE)
	if(NOT ZETNUM_PACKAGE_VERSION STREQUAL PROJECT_VERSION)
		message(FATAL_ERROR " ZETNUM_PACKAGE_VERSION is ${ZETNUM_PACKAGE_VERSION}, but the release "
			"tree (ZETNUM_RELEASE_TREE) makes the release packages, of version ${PROJECT_VERSION}: "
			"configure it again with -UZETNUM_PACKAGE_VERSION")
	endif()
	set(ZETNUM_RELEASE ON)
elseif(NOT marked EQUAL 0)
	message(FATAL_ERROR " ZETNUM_PACKAGE_VERSION is ${ZETNUM_PACKAGE_VERSION}, a version without "
		"the mark of a tree that is not the release tree: only the release tree (the release "
		"preset, ZETNUM_RELEASE_TREE) makes packages of a release's version, from a commit. "
		"Configure this tree again with -UZETNUM_PACKAGE_VERSION, and its packages are "
		"marked as no release (${PROJECT_VERSION}~dev); or make the release packages with "
		"tools/package")
else()
	set(ZETNUM_RELEASE OFF)
endif()
