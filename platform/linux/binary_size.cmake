# Reports the size of the Linux program, and removes it and fails when it is
# over the limit.
file(SIZE ${BINARY} size)
get_filename_component(name ${BINARY} NAME)
message(STATUS "${name}: ${size} bytes (limit ${LIMIT})")
if(size GREATER LIMIT)
	file(REMOVE ${BINARY})
	message(FATAL_ERROR "${name} is over ${LIMIT} bytes")
endif()
