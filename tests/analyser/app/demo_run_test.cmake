# Runs PROGRAM --demo-run with private XDG folders under HOME (emptied first) and checks that it
# ends with status 0 and prints the path of an existing index.htm.
file(REMOVE_RECURSE ${HOME})
file(MAKE_DIRECTORY ${HOME}/runtime)
file(CHMOD ${HOME}/runtime DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env
          XDG_DATA_HOME=${HOME}/data XDG_CONFIG_HOME=${HOME}/config XDG_CACHE_HOME=${HOME}/cache
          XDG_RUNTIME_DIR=${HOME}/runtime LV_MACHINE_CONFIG_DIR=${HOME}/machine
          LV_COMMON_DATA_DIR=${HOME}/common
          ${PROGRAM} --demo-run
  RESULT_VARIABLE status
  OUTPUT_VARIABLE output
  ERROR_VARIABLE errors
  TIMEOUT 300)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "logvane2006 --demo-run ended with ${status}:\n${output}\n${errors}")
endif()
string(REGEX MATCH "[^\n]*/Html/index\\.htm" index "${output}")
if(index STREQUAL "" OR NOT EXISTS "${index}")
  message(FATAL_ERROR "no existing index.htm printed:\n${output}")
endif()
message(STATUS "report set: ${index}")
