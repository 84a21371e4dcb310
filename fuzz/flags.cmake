# Compiler flags of the fuzz build (VELMAR_FUZZ): clang with libFuzzer's coverage, AddressSanitizer
# and UBSan on every library, set before the libraries are added.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "VELMAR_FUZZ needs clang (libFuzzer): configure with -DCMAKE_CXX_COMPILER=clang++-16")
endif()
# GCC-only warnings (-Wno-restrict) stay out, and so does -Werror: this build looks for faults at
# run time, and clang warns of the branch-free `&` on booleans that the kernels use on purpose.
set(VELMAR_WARNINGS -Wall -Wextra -Wno-bitwise-instead-of-logical)
set(VELMAR_OPT_FLAGS
    -O1 -g -fno-omit-frame-pointer
    -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
    # Named on their own so that they stay: pointer arithmetic that wraps (an unsigned index taken
    # below zero) stops the run like every other undefined behaviour.
    -fsanitize=pointer-overflow -fno-sanitize-recover=pointer-overflow
    # The AVX2 vectors that series_kernels.cpp returns from its AVX2 functions.
    -mavx2
    # libstdc++ 12 declares std::expected only for this value; clang 16 has what it needs.
    -U__cpp_concepts -D__cpp_concepts=202002L -Wno-builtin-macro-redefined)
add_link_options(-fsanitize=address,undefined)
