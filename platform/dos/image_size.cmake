# Reports the size of the DOS image, and from the linker's map the bytes of
# each part.  Over the limit (dos_image_limit in platform/dos/CMakeLists.txt)
# it removes the image and fails, naming its size and the limit.
file(SIZE ${IMAGE} size)
get_filename_component(name ${IMAGE} NAME)
message(STATUS "${name}: ${size} bytes (limit ${LIMIT})")

# A section's line in the map: its name, then (on the next line when the
# name is long) its address, size and object file.  A file's section named
# otherwise than the file is shown with its name.
file(READ ${MAP} map)
string(REGEX MATCHALL "\n \\.(text|rodata)\\.[a-z_0-9]+[ \n]+0x[0-9a-f]+ +0x[0-9a-f]+ +[^\n]*/[a-z_0-9]+\\.S\\.o"
	parts "${map}")
foreach(part IN LISTS parts)
	string(REGEX REPLACE
		"^\n \\.([a-z]+)\\.([a-z_0-9]+)[ \n]+0x[0-9a-f]+ +0x([0-9a-f]+) +[^\n]*/([a-z_0-9]+)\\.S\\.o$"
		"\\1;\\2;\\3;\\4" fields "${part}")
	list(GET fields 0 kind)
	list(GET fields 1 section)
	list(GET fields 2 hex)
	list(GET fields 3 file)
	math(EXPR bytes "0x${hex}")
	set(what "code")
	if(kind STREQUAL "rodata")
		set(what "text")
	endif()
	if(NOT section STREQUAL file)
		string(APPEND what " (${section})")
	endif()
	message(STATUS "  ${file}.S ${what}: ${bytes}")
endforeach()
if(size GREATER LIMIT)
	file(REMOVE ${IMAGE})
	message(FATAL_ERROR " ${IMAGE} is ${size} bytes, over its limit of ${LIMIT} bytes, which "
		"dos_image_limit sets in platform/dos/CMakeLists.txt; the parts are above, and in ${MAP}")
endif()
