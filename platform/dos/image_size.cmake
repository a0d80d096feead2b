# Reports the size of the DOS image; the linker script holds the limit.
file(SIZE ${IMAGE} size)
get_filename_component(name ${IMAGE} NAME)
message(STATUS "${name}: ${size} bytes (limit ${LIMIT})")
