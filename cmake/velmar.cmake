# Helpers shared by every library: warnings, floating-point rules, sanitizers, libraries and tests.

# -Wrestrict gives false positives on std::string in GCC 12 (its bug 105329).
set(VELMAR_WARNINGS -Wall -Wextra -Werror -Wno-restrict)
# Results are compared bit for bit: no contraction into fused multiply-adds, no fast-math.
set(VELMAR_FP_FLAGS -ffp-contract=off -fno-fast-math)

if(VELMAR_SANITIZE)
  set(VELMAR_OPT_FLAGS -O1 -g -fno-omit-frame-pointer -fsanitize=address,undefined -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
else()
  set(VELMAR_OPT_FLAGS -O2)
endif()

function(velmar_compile_options target)
  target_compile_options(${target} PRIVATE ${VELMAR_WARNINGS} ${VELMAR_FP_FLAGS} ${VELMAR_OPT_FLAGS})
endfunction()

# velmar_library(NAME support DEPS velmar::x PUBLIC_DEPS nlohmann_json::nlohmann_json TEST_DEPS ...)
# The library is every .cpp below the calling folder except *_test.cpp; those form its test
# executable (see velmar_test), which also links the library itself.
function(velmar_library)
  cmake_parse_arguments(ARG "" "NAME" "DEPS;PUBLIC_DEPS;TEST_DEPS" ${ARGN})
  file(GLOB_RECURSE all_srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set(srcs ${all_srcs})
  list(FILTER srcs EXCLUDE REGEX "_test\\.cpp$")
  set(tests ${all_srcs})
  list(FILTER tests INCLUDE REGEX "_test\\.cpp$")
  add_library(velmar_${ARG_NAME} STATIC ${srcs})
  add_library(velmar::${ARG_NAME} ALIAS velmar_${ARG_NAME})
  target_include_directories(velmar_${ARG_NAME} PUBLIC ${PROJECT_SOURCE_DIR}/core ${PROJECT_BINARY_DIR}/generated)
  target_link_libraries(velmar_${ARG_NAME} PRIVATE ${ARG_DEPS} PUBLIC ${ARG_PUBLIC_DEPS})
  velmar_compile_options(velmar_${ARG_NAME})
  velmar_check_layers(${ARG_NAME} "${ARG_DEPS};${ARG_PUBLIC_DEPS}" "${all_srcs}")
  if(tests)
    velmar_test(NAME ${ARG_NAME} SRCS ${tests} DEPS velmar::${ARG_NAME} ${ARG_DEPS} ${ARG_TEST_DEPS})
  endif()
endfunction()

# A core library may include only its own headers and those of the core libraries it links,
# directly or through them; an include that reaches up the layers fails the configure step.
function(velmar_check_layers name deps srcs)
  set(reach ${name})
  foreach(dep ${deps})
    if(dep MATCHES "^velmar::")
      get_target_property(dep_reach ${dep} VELMAR_REACH)
      list(APPEND reach ${dep_reach})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES reach)
  set_property(TARGET velmar_${name} PROPERTY VELMAR_REACH ${reach})
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.hpp)
  foreach(file ${srcs} ${headers})
    file(STRINGS ${file} includes REGEX "^#include \"[a-z_0-9]+/")
    foreach(line ${includes})
      string(REGEX REPLACE "^#include \"([a-z_0-9]+)/.*" "\\1" folder "${line}")
      if(EXISTS ${PROJECT_SOURCE_DIR}/core/${folder}/CMakeLists.txt AND NOT folder IN_LIST reach)
        file(RELATIVE_PATH shown ${PROJECT_SOURCE_DIR} ${file})
        message(FATAL_ERROR "${shown} includes ${folder}/, a library that ${name} does not depend on")
      endif()
    endforeach()
  endforeach()
endfunction()

# velmar_test(NAME support SRCS json_test.cpp DEPS velmar::support)
# One executable per library; each GoogleTest case becomes a CTest test.
function(velmar_test)
  cmake_parse_arguments(ARG "" "NAME" "SRCS;DEPS" ${ARGN})
  add_executable(${ARG_NAME}_tests ${ARG_SRCS})
  set_target_properties(${ARG_NAME}_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests)
  target_include_directories(${ARG_NAME}_tests PRIVATE ${PROJECT_SOURCE_DIR}/core ${PROJECT_SOURCE_DIR})
  target_link_libraries(${ARG_NAME}_tests PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  velmar_compile_options(${ARG_NAME}_tests)
  target_compile_definitions(${ARG_NAME}_tests PRIVATE VELMAR_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  gtest_discover_tests(${ARG_NAME}_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES LABELS unit)
endfunction()

# velmar_benchmark(NAME support SRCS json_benchmark.cpp DEPS velmar::support)
function(velmar_benchmark)
  cmake_parse_arguments(ARG "" "NAME" "SRCS;DEPS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${ARG_NAME}_benchmark ${ARG_SRCS} ${PROJECT_SOURCE_DIR}/bench/allocator_setup.cpp)
  set_target_properties(${ARG_NAME}_benchmark PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bench)
  target_include_directories(${ARG_NAME}_benchmark PRIVATE ${PROJECT_SOURCE_DIR}/core ${PROJECT_SOURCE_DIR})
  target_link_libraries(${ARG_NAME}_benchmark PRIVATE ${ARG_DEPS} velmar::support benchmark::benchmark benchmark::benchmark_main Threads::Threads)
  velmar_compile_options(${ARG_NAME}_benchmark)
endfunction()

# The generated build-info header: version, build commit and user agent.
function(velmar_build_info)
  execute_process(COMMAND git rev-parse HEAD WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                  OUTPUT_VARIABLE VELMAR_BUILD_COMMIT OUTPUT_STRIP_TRAILING_WHITESPACE
                  ERROR_QUIET RESULT_VARIABLE commit_result)
  if(NOT commit_result EQUAL 0 OR VELMAR_BUILD_COMMIT STREQUAL "")
    set(VELMAR_BUILD_COMMIT "unknown")
  endif()
  configure_file(${PROJECT_SOURCE_DIR}/cmake/build_info.hpp.in ${PROJECT_BINARY_DIR}/generated/build_info.hpp @ONLY)
endfunction()

include(GoogleTest)
