# Helpers shared by every folder of the tree.

include(${CMAKE_CURRENT_LIST_DIR}/KvrnRunpath.cmake)

# Configure a folder when it exists and is not filtered out by KVRN_SUBDIRS.
# KVRN_SUBDIRS names areas by their last path component ("kql;store" takes
# platform/kql, tests/kql, bench/kql, store, tests/store ...); the containers
# tests, bench and fuzz are always entered.
function(kvrn_subdir dir)
  if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
    return()
  endif()
  get_filename_component(area ${dir} NAME)
  if(KVRN_SUBDIRS AND NOT area IN_LIST KVRN_SUBDIRS
     AND NOT dir MATCHES "^(tests|bench|fuzz|common)$")
    return()
  endif()
  add_subdirectory(${dir})
endfunction()

# A shared library of the system: soname, public headers from include/, installed.
# MAP names its version script: the library is then built with hidden
# visibility and exports only what its public headers mark (KVRN_API_BEGIN,
# include/kvrn_api.h) and the script lists.
function(kvrn_shared_library name)
  cmake_parse_arguments(A "" "MAP" "SOURCES;LIBS;PRIVATE_LIBS" ${ARGN})
  add_library(${name} SHARED ${A_SOURCES})
  set_target_properties(${name} PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION 1)
  if(A_MAP)
    get_filename_component(map ${A_MAP} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    set_target_properties(${name} PROPERTIES
      C_VISIBILITY_PRESET hidden
      CXX_VISIBILITY_PRESET hidden
      VISIBILITY_INLINES_HIDDEN ON
      LINK_DEPENDS ${map})
    target_link_options(${name} PRIVATE "LINKER:--version-script=${map}")
  endif()
  target_include_directories(${name} PUBLIC
    $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  target_link_libraries(${name} PUBLIC ${A_LIBS} PRIVATE ${A_PRIVATE_LIBS})
  install(TARGETS ${name} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
  kvrn_final_runpath(${name} DESTINATION ${CMAKE_INSTALL_LIBDIR})
endfunction()

# A GoogleTest program registered with CTest, case by case.
# LABELS marks groups (for example "slow"); ENV sets variables for every case.
function(kvrn_gtest name)
  cmake_parse_arguments(A "" "TIMEOUT" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  target_link_libraries(${name} PRIVATE ${A_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 120)
  endif()
  # Empty LABELS or ENV would shift the property pairs: add only those given.
  set(props TIMEOUT ${A_TIMEOUT})
  if(A_LABELS)
    list(APPEND props LABELS "${A_LABELS}")
  endif()
  if(A_ENV)
    list(APPEND props ENVIRONMENT "${A_ENV}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${props})
endfunction()

find_package(Threads REQUIRED)
include(GoogleTest OPTIONAL)

# A fuzz target fuzz_<name>. With KVRN_FUZZ it is a libFuzzer program; otherwise
# it is built with a small driver that replays files, and CTest replays the seed
# corpus fuzz/corpus/<name> so every input that once failed keeps being checked.
function(kvrn_fuzz_target name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  if(KVRN_FUZZ)
    add_executable(fuzz_${name} ${A_SOURCES})
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  else()
    add_executable(fuzz_${name} ${A_SOURCES} ${PROJECT_SOURCE_DIR}/fuzz/replay_main.cpp)
    if(KVRN_TESTS AND EXISTS ${PROJECT_SOURCE_DIR}/fuzz/corpus/${name})
      add_test(NAME fuzz_replay_${name}
               COMMAND fuzz_${name} ${PROJECT_SOURCE_DIR}/fuzz/corpus/${name})
      set_tests_properties(fuzz_replay_${name} PROPERTIES TIMEOUT 300 LABELS fuzz)
    endif()
  endif()
  target_link_libraries(fuzz_${name} PRIVATE ${A_LIBS})
  set_target_properties(fuzz_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/fuzz)
endfunction()

# A benchmark program bench_<name> (Google Benchmark or a plain driver).
function(kvrn_bench name)
  cmake_parse_arguments(A "PLAIN" "" "SOURCES;LIBS" ${ARGN})
  add_executable(bench_${name} ${A_SOURCES})
  target_include_directories(bench_${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  if(NOT A_PLAIN)
    find_package(benchmark REQUIRED)
    target_link_libraries(bench_${name} PRIVATE benchmark::benchmark)
  endif()
  target_link_libraries(bench_${name} PRIVATE ${A_LIBS} Threads::Threads)
  set_target_properties(bench_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bench)
endfunction()
