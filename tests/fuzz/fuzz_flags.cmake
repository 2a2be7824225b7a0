# The fuzz build (MORVELIN_FUZZ=ON, with Clang): every object traced for libFuzzer's coverage and
# checked by AddressSanitizer and UndefinedBehaviorSanitizer; the targets link the fuzzer's main.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "MORVELIN_FUZZ needs Clang (-DCMAKE_CXX_COMPILER=clang++-14)")
endif()
# The mixer sums every sample of every sounding buffer: traced for coverage it would take nearly
# all the time of a music input. It keeps the sanitizers, so every access is still checked.
add_compile_options(-O1 -g -fno-omit-frame-pointer -fsanitize=address,undefined,fuzzer-no-link
  -fno-sanitize-recover=undefined
  -fsanitize-coverage-ignorelist=${CMAKE_CURRENT_LIST_DIR}/untraced.txt)
add_link_options(-fsanitize=address,undefined)
set(MORVELIN_TESTS OFF)
set(MORVELIN_BENCH OFF)
set(MORVELIN_TOOLS OFF)
