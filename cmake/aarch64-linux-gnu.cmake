# Cross-building for 64-bit Arm Linux with Debian's g++-aarch64-linux-gnu;
# the tests run in qemu-aarch64-static (Debian's qemu-user-static), with the
# Arm C library for the test programs from the cross compiler's root.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

find_program(zetnum_compiler aarch64-linux-gnu-g++ NO_CACHE)
if(NOT zetnum_compiler)
	message(FATAL_ERROR " No aarch64-linux-gnu-g++ for the 64-bit Arm Linux build: install Debian's g++-aarch64-linux-gnu")
endif()
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/qemu-aarch64-static -L /usr/aarch64-linux-gnu)
