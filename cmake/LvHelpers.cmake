# lv_add_existing_subdirs(dir...): adds each listed folder that has a CMakeLists.txt.
# Without arguments: every direct child folder of the current source folder that has one.
function(lv_add_existing_subdirs)
  set(dirs ${ARGN})
  if(NOT dirs)
    file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
    list(SORT children)
    set(dirs ${children})
  endif()
  foreach(dir IN LISTS dirs)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()

# lv_add_gtest(NAME SOURCES src... [LIBS lib...] [ENV VAR=value...] [LABELS label...])
# One GoogleTest binary; every suite in it is registered with CTest as one test, a process of its
# own (cmake/LvGtestSuites.cmake): a suite starts its servers once for all its tests (a
# SetUpTestSuite), and a process start per test (the test framework, Qt) is not paid 1,500 times.
# Its main (tests/support/gtest_main.cpp) tells CTest when a suite skipped a test.
# Qt tests run off screen; every test gets a private XDG tree under the build folder
# so nothing touches the developer's own settings.
function(lv_add_gtest name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;ENV;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock lv_gtest_main)
  # A test binary compiles its files in batches of eight: the test framework's and Qt's templates
  # are then instantiated once a batch instead of once a file, which halves the tests' build
  # time. A file's helpers therefore live in a namespace named for the file, not in an anonymous
  # one that another file of the batch could also define.
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  # The tests' own code is compiled at -O1: it spends its time in the libraries it links, which
  # keep their optimisation, while the test framework's macros and templates compile in little
  # more than half the time at -O2.
  target_compile_options(${name} PRIVATE $<$<CONFIG:RelWithDebInfo>:-O1>)
  set(home ${CMAKE_BINARY_DIR}/test-home/${name})
  file(MAKE_DIRECTORY ${home}/runtime)
  file(CHMOD ${home}/runtime DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  set(env
    QT_QPA_PLATFORM=offscreen
    XDG_RUNTIME_DIR=${home}/runtime
    XDG_CONFIG_HOME=${home}/config
    XDG_DATA_HOME=${home}/data
    XDG_CACHE_HOME=${home}/cache
    LV_MACHINE_CONFIG_DIR=${home}/machine
    LV_COMMON_DATA_DIR=${home}/common
    LV_TEST_DATA_DIR=${CMAKE_SOURCE_DIR}/tests/data
    ${T_ENV})
  # The environment goes in front of the test command through env(1): a list passed as the
  # ENVIRONMENT property of discovered tests loses all but its first entry.
  set_property(TARGET ${name} PROPERTY CROSSCOMPILING_EMULATOR /usr/bin/env ${env})
  set(suites ${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake)
  list(JOIN env "\" \"" quoted_env)
  file(GENERATE OUTPUT ${suites} CONTENT "set(LV_SUITES_BINARY \"$<TARGET_FILE:${name}>\")
set(LV_SUITES_TARGET \"${name}\")
set(LV_SUITES_EMULATOR /usr/bin/env \"${quoted_env}\")
set(LV_SUITES_LABELS \"${T_LABELS}\")
set(LV_SUITES_WORKDIR \"${CMAKE_CURRENT_BINARY_DIR}\")
include(\"${PROJECT_SOURCE_DIR}/cmake/LvGtestSuites.cmake\")
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${suites})
endfunction()

# lv_add_benchmark(NAME SOURCES src... [LIBS lib...])
function(lv_add_benchmark name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

# lv_forbid_undefined_symbols(target): a shared library that leaves a symbol unresolved fails to
# link rather than to load. Not in a fuzzing build, whose libraries take the sanitizer runtime
# from the program that loads them.
function(lv_forbid_undefined_symbols target)
  if(NOT LV_FUZZ)
    target_link_options(${target} PRIVATE -Wl,--no-undefined)
  endif()
endfunction()

# lv_strict_warnings(target...): the stricter warnings of the libraries that cross a C boundary
# (the engine, the template library and the platform code linked into them): shadowed names and
# conversions that change a value's sign.
function(lv_strict_warnings)
  foreach(target IN LISTS ARGN)
    target_compile_options(${target} PRIVATE -Wshadow -Wsign-conversion)
  endforeach()
endfunction()

# lv_collect_executables(OUT dir): the executables defined in a source folder and every folder
# below it.
function(lv_collect_executables out dir)
  lv_collect_targets(targets ${dir})
  set(found)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      list(APPEND found ${target})
    endif()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# lv_unity_build(dir...): the libraries and programs defined in the folders and below them compile
# their files in batches of eight, as the test binaries do (lv_add_gtest): the standard library's,
# Qt's and fmt's headers and templates are then compiled once a batch instead of once a file. A
# file's helpers therefore live in a namespace named for the file, not in an anonymous one that
# another file of the batch could also define. Off with LV_UNITY=OFF, a build that shows a file
# that does not include what it uses.
function(lv_unity_build)
  if(NOT LV_UNITY)
    return()
  endif()
  foreach(dir IN LISTS ARGN)
    lv_collect_targets(targets ${dir})
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
        set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
      endif()
    endforeach()
  endforeach()
endfunction()

# lv_collect_targets(OUT dir): the targets defined in a source folder and every folder below it.
function(lv_collect_targets out dir)
  get_property(found DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(children DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(child IN LISTS children)
    lv_collect_targets(below ${child})
    list(APPEND found ${below})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# lv_tsan_leave_out(TARGET files...): a ThreadSanitizer build compiles the test binary TARGET
# without these files (paths relative to the calling folder). They test code that runs on the
# calling thread alone (parsers, records, names, settings), where the sanitizer has nothing to
# find; the other builds keep them.
function(lv_tsan_leave_out target)
  if(LV_TSAN)
    set_source_files_properties(${ARGN} TARGET_DIRECTORY ${target} PROPERTIES HEADER_FILE_ONLY ON)
  endif()
endfunction()
