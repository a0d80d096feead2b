# A package's zip, the same bytes from the same files whatever the clone,
# the time, the umask, the time zone or the order the file system lists
# them in: every file under FOLDER, by name in byte order, 0644 or 0755 for
# the PROGRAMS, dated EPOCH.  No folder entries; no extra fields (-X: no
# Unix owner or times of zip's own); the DOS times, which zip writes in
# local time, in UTC.  MSDOS makes it as FreeDOS's package guidelines ask
# (zip -9 -r -k): MS-DOS names and attributes, no Unix permissions.
#
# package_zip(<zip> <folder> <epoch> [MSDOS] [PROGRAMS <name>...])
#   names relative to <folder>

find_program(ZIP zip REQUIRED)

function(package_zip zip folder epoch)
	cmake_parse_arguments(PARSE_ARGV 3 arg MSDOS "" PROGRAMS)
	# In byte order, as file(GLOB) gives them.
	file(GLOB_RECURSE names RELATIVE ${folder} LIST_DIRECTORIES false ${folder}/*)
	foreach(name IN LISTS names)
		set(permissions OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
		if(name IN_LIST arg_PROGRAMS)
			list(APPEND permissions OWNER_EXECUTE GROUP_EXECUTE WORLD_EXECUTE)
		endif()
		file(CHMOD ${folder}/${name} PERMISSIONS ${permissions})
	endforeach()
	set(options -q -X -D -9)
	if(arg_MSDOS)
		list(APPEND options -r -k)
	endif()
	file(REMOVE ${zip})
	execute_process(COMMAND touch -d @${epoch} ${names} WORKING_DIRECTORY ${folder}
		COMMAND_ERROR_IS_FATAL ANY)
	execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC ${ZIP} ${options} ${zip} ${names}
		WORKING_DIRECTORY ${folder} COMMAND_ERROR_IS_FATAL ANY)
endfunction()
