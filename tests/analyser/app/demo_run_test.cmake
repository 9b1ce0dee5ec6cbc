# Runs PROGRAM --demo-run with private XDG folders under HOME (emptied first) and checks that it
# ends with status 0 and prints the path of an existing index.htm, and that standard error holds
# none of Qt's notices of a run without a display. With NO_RUNTIME_DIR, XDG_RUNTIME_DIR is unset.
file(REMOVE_RECURSE ${HOME})
file(MAKE_DIRECTORY ${HOME}/runtime)
file(CHMOD ${HOME}/runtime DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
if(NO_RUNTIME_DIR)
  set(runtime --unset=XDG_RUNTIME_DIR)
else()
  set(runtime XDG_RUNTIME_DIR=${HOME}/runtime)
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY
          XDG_DATA_HOME=${HOME}/data XDG_CONFIG_HOME=${HOME}/config XDG_CACHE_HOME=${HOME}/cache
          ${runtime} LV_MACHINE_CONFIG_DIR=${HOME}/machine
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
foreach(notice "propagateSizeHints" "XDG_RUNTIME_DIR not set")
  string(FIND "${errors}" "${notice}" found)
  if(NOT found EQUAL -1)
    message(FATAL_ERROR "Qt's notice '${notice}' on standard error:\n${errors}")
  endif()
endforeach()
message(STATUS "report set: ${index}")
