# Runs PROGRAM --demo-run with private XDG folders under HOME (emptied first) and checks that it
# ends with status 0 and prints the path of an existing index.htm, and that standard error holds
# none of Qt's notices of a run without a display. With NO_RUNTIME_DIR, XDG_RUNTIME_DIR is unset.
# With LOGS (a list of log files), a first run makes the demo site, its log folder then holds
# those logs in place of the sample, and the checked run is the second one; with HITS, the
# summary's analysis document must count that many hits; with MESSAGE, the program's output must
# hold that text (a message the run showed, which the demo run prints).
file(REMOVE_RECURSE ${HOME})
file(MAKE_DIRECTORY ${HOME}/runtime)
file(CHMOD ${HOME}/runtime DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
if(NO_RUNTIME_DIR)
  set(runtime --unset=XDG_RUNTIME_DIR)
else()
  set(runtime XDG_RUNTIME_DIR=${HOME}/runtime)
endif()
macro(run_demo)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY
            XDG_DATA_HOME=${HOME}/data XDG_CONFIG_HOME=${HOME}/config XDG_CACHE_HOME=${HOME}/cache
            ${runtime} LV_MACHINE_CONFIG_DIR=${HOME}/machine
            LV_COMMON_DATA_DIR=${HOME}/common TZ=UTC
            ${PROGRAM} --demo-run
    RESULT_VARIABLE status
    OUTPUT_VARIABLE output
    ERROR_VARIABLE errors
    TIMEOUT 300)
endmacro()
run_demo()
if(LOGS)
  file(GLOB_RECURSE demo_logs LIST_DIRECTORIES true "${HOME}/data/*/DemoLogs")
  list(FILTER demo_logs INCLUDE REGEX "/DemoLogs$")
  if(NOT demo_logs)
    message(FATAL_ERROR "the first run made no demo site:\n${output}\n${errors}")
  endif()
  get_filename_component(site_data "${demo_logs}" DIRECTORY)
  file(REMOVE_RECURSE "${demo_logs}" "${site_data}/Demo Reports")
  file(MAKE_DIRECTORY "${demo_logs}")
  file(COPY ${LOGS} DESTINATION "${demo_logs}")
  run_demo()
endif()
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
if(DEFINED HITS)
  get_filename_component(run_folder "${index}" DIRECTORY)
  file(READ "${run_folder}/../XML/SummaryData.xml" summary)
  string(REGEX MATCH "<Hits>([0-9]+)</Hits>" found "${summary}")
  if(NOT CMAKE_MATCH_1 STREQUAL HITS)
    message(FATAL_ERROR "the summary counts '${CMAKE_MATCH_1}' hits, not ${HITS}")
  endif()
endif()
if(DEFINED MESSAGE)
  string(FIND "${output}" "${MESSAGE}" found)
  if(found EQUAL -1)
    message(FATAL_ERROR "no message '${MESSAGE}' in the output:\n${output}\n${errors}")
  endif()
endif()
message(STATUS "report set: ${index}")
