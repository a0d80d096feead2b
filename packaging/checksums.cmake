# Writes FOLDER/SHA256SUMS: a line for every other file in FOLDER, by name
# (file(GLOB) orders them), in the form that sha256sum -c reads.
#
# cmake -DFOLDER=<packages folder> -P checksums.cmake

if(NOT DEFINED FOLDER)
	message(FATAL_ERROR "checksums.cmake needs -DFOLDER=...")
endif()
file(REAL_PATH ${FOLDER} FOLDER)
file(GLOB names RELATIVE ${FOLDER} LIST_DIRECTORIES false ${FOLDER}/*)
list(REMOVE_ITEM names SHA256SUMS)
set(sums "")
foreach(name IN LISTS names)
	file(SHA256 ${FOLDER}/${name} sum)
	string(APPEND sums "${sum}  ${name}\n")
endforeach()
file(WRITE ${FOLDER}/SHA256SUMS "${sums}")
