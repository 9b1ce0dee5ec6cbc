# Compiler set-up shared by every target: warnings, sanitizers, ccache.

find_program(LV_CCACHE ccache)
if(LV_CCACHE)
  set(CMAKE_C_COMPILER_LAUNCHER ${LV_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${LV_CCACHE})
endif()

add_compile_options(-Wall -Wextra)
# CI builds with LV_WERROR so that a new warning fails the run instead of scrolling past.
if(LV_WERROR)
  add_compile_options(-Werror)
endif()

if(LV_SANITIZE AND LV_TSAN)
  message(FATAL_ERROR "LV_SANITIZE and LV_TSAN cannot be combined")
endif()
if(LV_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(LV_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
# A fuzzing build instruments every library for coverage and with the sanitizers, so that a fuzz
# target follows the code it drives into any library. clang links the sanitizer runtime into
# executables only: a shared library finds it in the program that loads it (see
# lv_forbid_undefined_symbols).
if(LV_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "LV_FUZZ needs clang (the fuzz preset sets it)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
