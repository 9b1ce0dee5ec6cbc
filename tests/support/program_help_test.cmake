# Runs PROGRAM --help (or HELP_ARG) without a display and with private XDG folders under HOME
# (emptied first), and checks that it ends with status 0 at once, prints each of the texts EXPECT
# names (a list) on standard output and nothing on standard error, and made nothing in its runtime
# folder (no running instance was looked for or started).
file(REMOVE_RECURSE ${HOME})
file(MAKE_DIRECTORY ${HOME}/runtime)
file(CHMOD ${HOME}/runtime DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
if(NOT HELP_ARG)
  set(HELP_ARG --help)
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=QT_QPA_PLATFORM
          XDG_DATA_HOME=${HOME}/data XDG_CONFIG_HOME=${HOME}/config XDG_CACHE_HOME=${HOME}/cache
          XDG_RUNTIME_DIR=${HOME}/runtime LV_MACHINE_CONFIG_DIR=${HOME}/machine
          LV_COMMON_DATA_DIR=${HOME}/common
          ${PROGRAM} ${HELP_ARG}
  RESULT_VARIABLE status
  OUTPUT_VARIABLE output
  ERROR_VARIABLE errors
  TIMEOUT 30)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} ${HELP_ARG} ended with ${status}:\n${output}\n${errors}")
endif()
foreach(text IN LISTS EXPECT)
  string(FIND "${output}" "${text}" found)
  if(found EQUAL -1)
    message(FATAL_ERROR "no '${text}' on standard output:\n${output}")
  endif()
endforeach()
if(NOT errors STREQUAL "")
  message(FATAL_ERROR "standard error is not empty:\n${errors}")
endif()
file(GLOB made "${HOME}/runtime/*")
if(made)
  message(FATAL_ERROR "the runtime folder holds ${made}")
endif()
