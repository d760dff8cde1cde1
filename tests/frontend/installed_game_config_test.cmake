# An install puts the game's configuration beside the program: the game_config component
# installed into an empty prefix holds the file unchanged, in the folder the program's own
# install rule names. Run with -DBINARY_DIR=... (the build), -DCONFIG=... (the source file),
# -DPROGRAM=... (the built program), -DINSTALL_SCRIPT=... (the install script of the folder
# that builds it) and -DWORK=... (a scratch folder).
file(REMOVE_RECURSE "${WORK}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BINARY_DIR}" --component game_config --prefix "${WORK}"
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "install of game_config failed (${status}): ${out}")
endif()

file(GLOB_RECURSE installed RELATIVE "${WORK}" "${WORK}/*")
if(NOT installed MATCHES "^[^;]*/game\\.toml$")
  message(FATAL_ERROR "expected one game.toml in the prefix, found: ${installed}")
endif()
file(SHA256 "${WORK}/${installed}" got)
file(SHA256 "${CONFIG}" want)
if(NOT got STREQUAL want)
  message(FATAL_ERROR "${installed} differs from ${CONFIG}")
endif()
get_filename_component(config_folder "${installed}" DIRECTORY)

# The folder the program goes to, from the install script of the folder that builds it.
set(program_folder "")
file(STRINGS "${INSTALL_SCRIPT}" lines REGEX "TYPE EXECUTABLE FILES \"${PROGRAM}\"")
foreach(line IN LISTS lines)
  if(line MATCHES "DESTINATION \"\\\${CMAKE_INSTALL_PREFIX}/([^\"]*)\"")
    set(program_folder "${CMAKE_MATCH_1}")
  endif()
endforeach()
if(program_folder STREQUAL "")
  message(FATAL_ERROR "no install rule names ${PROGRAM}")
endif()
if(NOT program_folder STREQUAL config_folder)
  message(FATAL_ERROR "the program installs to ${program_folder}, its configuration to ${config_folder}")
endif()
file(REMOVE_RECURSE "${WORK}")
message(STATUS "game.toml installs beside the program, in ${config_folder}")
