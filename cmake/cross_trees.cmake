# The cross-built programs, each made by this project in a tree of its own
# inside this one, configured once and brought up to date on every build of
# what needs them.  What such a tree makes is at its usual path in it.
#
#   ZETNUM_WINDOWS    the Windows tree, <tree>/windows (cmake/mingw-w64.cmake):
#                     the target zetnum_windows builds zetnum.exe there, and
#                     the programs that the Windows tests run it with
#                     (tests/windows/launcher); zetnum_exe is ON when its tools
#                     are found, and ZETNUM_WINDOWS_EXE, ZETNUM_WINDOWS_LAUNCHER,
#                     ZETNUM_WINDOWS_HANG and ZETNUM_WINDOWS_CRASH name what it
#                     makes (ZETNUM_WINDOWS_EXE empty without it)
#   ZETNUM_DEB_ARM64  the Arm tree, <tree>/aarch64 (cmake/aarch64-linux-gnu.cmake):
#                     the target zetnum_aarch64 builds its Debian package there;
#                     zetnum_deb_arm64 is ON when its tools are found, and
#                     ZETNUM_DEB_ARM64_FILE names the package (empty without it)
#
# Each is a Release build with no tests and nothing cross-built of its own,
# with this tree's warnings, time of the sources, package version and
# ZETNUM_RELEASE_TREE.
include(ExternalProject)
set(zetnum_subtree_args -DCMAKE_BUILD_TYPE=Release -DZETNUM_WERROR=${ZETNUM_WERROR}
	-DZETNUM_TESTS=OFF -DZETNUM_DOS=OFF -DZETNUM_WINDOWS=OFF -DZETNUM_DEB_ARM64=OFF
	-DZETNUM_REQUIRE_ALL=ON -DZETNUM_SOURCE_DATE_EPOCH=${ZETNUM_SOURCE_DATE_EPOCH}
	-DZETNUM_PACKAGE_VERSION=${ZETNUM_PACKAGE_VERSION} -DZETNUM_RELEASE_TREE=${ZETNUM_RELEASE_TREE})

set(ZETNUM_WINDOWS_EXE "")
if(ZETNUM_WINDOWS)
	zetnum_tools(zetnum_exe "zetnum.exe" g++-mingw-w64-x86-64
		PROGRAMS x86_64-w64-mingw32-g++)
endif()
if(zetnum_exe)
	set(ZETNUM_WINDOWS_TREE ${PROJECT_BINARY_DIR}/windows)
	set(ZETNUM_WINDOWS_EXE ${ZETNUM_WINDOWS_TREE}/zetnum.exe)
	set(ZETNUM_WINDOWS_LAUNCHER ${ZETNUM_WINDOWS_TREE}/launch.exe)
	set(ZETNUM_WINDOWS_HANG ${ZETNUM_WINDOWS_TREE}/hang.exe)
	set(ZETNUM_WINDOWS_CRASH ${ZETNUM_WINDOWS_TREE}/crash.exe)
	ExternalProject_Add(zetnum_windows
		SOURCE_DIR ${PROJECT_SOURCE_DIR}
		BINARY_DIR ${ZETNUM_WINDOWS_TREE}
		PREFIX ${PROJECT_BINARY_DIR}/subtrees
		CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/mingw-w64.cmake
			${zetnum_subtree_args}
		INSTALL_COMMAND ""
		BUILD_ALWAYS ON
		BUILD_BYPRODUCTS ${ZETNUM_WINDOWS_EXE} ${ZETNUM_WINDOWS_LAUNCHER}
			${ZETNUM_WINDOWS_HANG} ${ZETNUM_WINDOWS_CRASH}
		EXCLUDE_FROM_ALL ON)
endif()

# The Arm tree makes its Debian package.
set(ZETNUM_DEB_ARM64_FILE "")
if(ZETNUM_DEB_ARM64)
	zetnum_tools(zetnum_deb_arm64 "the arm64 Debian package" g++-aarch64-linux-gnu
		PROGRAMS aarch64-linux-gnu-g++)
endif()
if(zetnum_deb_arm64)
	set(ZETNUM_AARCH64_TREE ${PROJECT_BINARY_DIR}/aarch64)
	set(ZETNUM_DEB_ARM64_FILE ${ZETNUM_AARCH64_TREE}/packages/zetnum_${ZETNUM_PACKAGE_VERSION}_arm64.deb)
	ExternalProject_Add(zetnum_aarch64
		SOURCE_DIR ${PROJECT_SOURCE_DIR}
		BINARY_DIR ${ZETNUM_AARCH64_TREE}
		PREFIX ${PROJECT_BINARY_DIR}/subtrees
		CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/aarch64-linux-gnu.cmake
			${zetnum_subtree_args}
		# Not a make of the parent's jobs: under make -j its jobserver is not
		# handed to this command, and the make inside would say so.
		BUILD_COMMAND ${CMAKE_COMMAND} -E env --unset=MAKEFLAGS
			${CMAKE_COMMAND} --build ${ZETNUM_AARCH64_TREE} --target package_deb
		INSTALL_COMMAND ""
		BUILD_ALWAYS ON
		BUILD_BYPRODUCTS ${ZETNUM_DEB_ARM64_FILE}
		EXCLUDE_FROM_ALL ON)
endif()
