# Read by ctest (a test include file of the folder that defines a test binary): registers one test
# per GoogleTest suite of the binary, run as `binary --gtest_filter=Suite.*`. Suites that start a
# server for all their tests (SetUpTestSuite) then start it once, not once per test.
#
# Set before including: LV_SUITES_BINARY (the test binary), LV_SUITES_TARGET (its target name, for
# the placeholder test when the binary is not built), LV_SUITES_EMULATOR (the command in front of
# it: env(1) with the test environment), LV_SUITES_LABELS, LV_SUITES_WORKDIR.
#
# Suites run side by side, so each gets folders of its own for settings, data, caches and the
# machine-wide store: a suite that resets the settings store never pulls it from under another.
#
# A suite that skipped a test and failed none shows as "Skipped" (the tests' main exits with
# LV_SKIP_EXIT_CODE), so a suite whose server never started cannot pass unseen. A failure still
# shows as a failure: a skip rule on the output would hide it.
set(lv_skip_code 77)
if(NOT EXISTS "${LV_SUITES_BINARY}")
  add_test("${LV_SUITES_TARGET}_NOT_BUILT" "${LV_SUITES_BINARY}")
  return()
endif()
execute_process(
  COMMAND ${LV_SUITES_EMULATOR} "${LV_SUITES_BINARY}" --gtest_list_tests
  WORKING_DIRECTORY "${LV_SUITES_WORKDIR}"
  OUTPUT_VARIABLE listing
  RESULT_VARIABLE status
  TIMEOUT 120)
if(NOT status EQUAL 0)
  # The listing failed: one test that runs the whole binary, so the failure shows in the results.
  add_test("${LV_SUITES_TARGET}" ${LV_SUITES_EMULATOR} "LV_SKIP_EXIT_CODE=${lv_skip_code}"
           "${LV_SUITES_BINARY}")
  set_tests_properties("${LV_SUITES_TARGET}" PROPERTIES LABELS "${LV_SUITES_LABELS}"
                       WORKING_DIRECTORY "${LV_SUITES_WORKDIR}" SKIP_RETURN_CODE ${lv_skip_code})
  return()
endif()
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
  # A suite line starts in the first column and ends its name with "." (a typed or
  # parameterised suite adds a comment after it).
  if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
    set(suite "${CMAKE_MATCH_1}")
    set(emulator)
    foreach(word IN LISTS LV_SUITES_EMULATOR)
      if(word MATCHES "^(XDG_CONFIG_HOME|XDG_DATA_HOME|XDG_CACHE_HOME|LV_MACHINE_CONFIG_DIR|LV_COMMON_DATA_DIR)=(.+)$")
        set(word "${CMAKE_MATCH_1}=${CMAKE_MATCH_2}/${suite}")
      endif()
      list(APPEND emulator "${word}")
    endforeach()
    add_test("${suite}" ${emulator} "LV_SKIP_EXIT_CODE=${lv_skip_code}" "${LV_SUITES_BINARY}"
             "--gtest_filter=${suite}.*")
    set_tests_properties("${suite}" PROPERTIES LABELS "${LV_SUITES_LABELS}"
                         WORKING_DIRECTORY "${LV_SUITES_WORKDIR}" SKIP_RETURN_CODE ${lv_skip_code})
  endif()
endforeach()
