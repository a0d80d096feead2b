# The version that the packages carry, ZETNUM_PACKAGE_VERSION, and
# ZETNUM_RELEASE, whether they are the release packages.  Only the release
# tree (ZETNUM_REQUIRE_CLEAN) makes the release packages, of this project's
# version; every other tree marks its packages as not a release, in their
# versions and so in their file names:
#   <version>~dev     the programs without the C library, as released
#   <version>~hosted  the hosted tree's zetnum, on the C library
# (Debian sorts ~ before the release, which so replaces either.)  A tree
# that another builds inside it is given the version of that one, and so
# is a release's when that one is: the release is told by the version
# alone.

if(NOT DEFINED ZETNUM_PACKAGE_VERSION)
	if(ZETNUM_REQUIRE_CLEAN)
		if(ZETNUM_HOSTED OR ZETNUM_SANITIZE OR NOT CMAKE_BUILD_TYPE STREQUAL Release)
			message(FATAL_ERROR " ZETNUM_REQUIRE_CLEAN makes the release packages, which hold "
				"the Release build without the C library: configure without ZETNUM_HOSTED and "
				"ZETNUM_SANITIZE, with CMAKE_BUILD_TYPE=Release (the release preset)")
		endif()
		set(ZETNUM_PACKAGE_VERSION ${PROJECT_VERSION})
	elseif(ZETNUM_HOSTED)
		set(ZETNUM_PACKAGE_VERSION ${PROJECT_VERSION}~hosted)
	else()
		set(ZETNUM_PACKAGE_VERSION ${PROJECT_VERSION}~dev)
	endif()
endif()
if(ZETNUM_PACKAGE_VERSION STREQUAL PROJECT_VERSION)
	set(ZETNUM_RELEASE ON)
else()
	set(ZETNUM_RELEASE OFF)
endif()
