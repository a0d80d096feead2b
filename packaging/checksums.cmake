# Writes FOLDER/SHA256SUMS: a line for each package in FOLDER that RECORD
# says was made of IDENTITY (the sources, their time and the version of the
# packages being made) and that is still the file made, by name (file(GLOB)
# orders them), in the form that sha256sum -c reads.  Every other file in
# FOLDER is left out, and a warning names it.
#
# cmake -DFOLDER=<packages folder> -DRECORD=<file> -DIDENTITY=<what> -P checksums.cmake
#   RECORD's lines: "<SHA-256> <name>|<what it was made of>"

cmake_minimum_required(VERSION 3.25)

foreach(var FOLDER RECORD IDENTITY)
	if(NOT DEFINED ${var})
		message(FATAL_ERROR "checksums.cmake needs -D${var}=...")
	endif()
endforeach()
file(REAL_PATH ${FOLDER} FOLDER)
file(STRINGS ${RECORD} record)
file(GLOB names RELATIVE ${FOLDER} LIST_DIRECTORIES false ${FOLDER}/*)
list(REMOVE_ITEM names SHA256SUMS)
set(sums "")
set(left_out "")
foreach(name IN LISTS names)
	file(SHA256 ${FOLDER}/${name} sum)
	if("${sum} ${name}|${IDENTITY}" IN_LIST record)
		string(APPEND sums "${sum}  ${name}\n")
	else()
		list(APPEND left_out ${name})
	endif()
endforeach()
file(WRITE ${FOLDER}/SHA256SUMS "${sums}")
if(left_out)
	list(JOIN left_out ", " left_out)
	message(WARNING " SHA256SUMS leaves out ${left_out} in ${FOLDER}: not made by this "
		"tree's package targets of ${IDENTITY}")
endif()
