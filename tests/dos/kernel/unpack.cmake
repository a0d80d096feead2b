# Unpacks the boot floppy ARCHIVE into IMAGE, when ARCHIVE's SHA-256 is
# SHA256.
#   cmake -DARCHIVE=<.img.gz> -DSHA256=<hex> -DIMAGE=<.img> -P unpack.cmake
file(SHA256 ${ARCHIVE} sum)
if(NOT sum STREQUAL SHA256)
	message(FATAL_ERROR "${ARCHIVE} has the SHA-256 ${sum}, not ${SHA256}")
endif()
execute_process(COMMAND gzip -dc ${ARCHIVE} OUTPUT_FILE ${IMAGE}.new RESULT_VARIABLE result)
if(NOT result EQUAL 0)
	file(REMOVE ${IMAGE}.new)
	message(FATAL_ERROR "gzip could not unpack ${ARCHIVE}: ${result}")
endif()
file(RENAME ${IMAGE}.new ${IMAGE})
