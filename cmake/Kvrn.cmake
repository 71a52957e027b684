# Helpers shared by every folder of the tree.

include(${CMAKE_CURRENT_LIST_DIR}/KvrnRunpath.cmake)

# The system's areas in building order, each a source folder. The top level
# configures them in this order; tests/, bench/ and fuzz/ hold one folder per
# area, under the area's path or its name (see kvrn_area_subdirs), configured
# in the same order. A new area is one more entry here. The order is also the
# order of use: an area includes only its own headers and those of the areas
# before it (build.area_order, tests/build). base is the ground floor that
# uses nothing; include is the libraries' public headers, over the platform
# they name and under the stand-ins and libraries that use them (a folder
# without CMakeLists.txt is only read by the check).
set(KVRN_AREAS
  base
  platform/os platform/tlg platform/kql platform/kdv include platform/sim platform/qn5
  platform/ccgen platform/hostreg platform/tagissuer platform/slotplan
  common
  voice trunk isdn store uses/firmpush/src boardplan ucis tones echo
  linecheck framelens tools demo)

# The name of an area: the last component of its folder, or the one before
# when that is "src" (uses/firmpush/src is area firmpush).
function(kvrn_area_name dir out)
  get_filename_component(name ${dir} NAME)
  if(name STREQUAL "src")
    get_filename_component(parent ${dir} DIRECTORY)
    get_filename_component(name ${parent} NAME)
  endif()
  set(${out} ${name} PARENT_SCOPE)
endfunction()

# Configures a folder when it exists. KVRN_AREA (the area's name) is set for
# the folder, so kvrn_gtest and kvrn_fuzz_target can name and label what they
# add.
function(kvrn_subdir dir)
  if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
    return()
  endif()
  if(ARGC GREATER 1)
    set(KVRN_AREA ${ARGV1})
  endif()
  add_subdirectory(${dir})
endfunction()

# Configures, from tests/, bench/ or fuzz/, the folder of every area: the
# area's own path when that folder exists (tests/platform/kql mirrors
# platform/kql), otherwise the folders named after the area.
function(kvrn_area_subdirs)
  foreach(dir ${KVRN_AREAS})
    kvrn_area_name(${dir} area)
    set(folders ${area})
    if(NOT dir STREQUAL area AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      set(folders ${dir})
    endif()
    foreach(folder ${folders})
      kvrn_subdir(${folder} ${area})
    endforeach()
  endforeach()
endfunction()

# Hidden visibility, inline functions included: only what a public header
# marks (KVRN_API_BEGIN, base/include/kvrn_api.h) stays visible.
function(kvrn_hide_symbols target)
  set_target_properties(${target} PROPERTIES
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    POSITION_INDEPENDENT_CODE ON)
endfunction()

# A shared library of the system: soname, public headers from include/ and
# the INCLUDES folders, installed with a pkg-config file <name>.pc.
#   MAP      its version script: the library is then built with hidden
#            visibility and exports only what its public headers mark and
#            the script lists.
#   CORE     builds the sources once as objects and links them twice: into
#            the shared library and into the static library CORE, which also
#            sees the folder src/ (the library's own tests, fuzz target and
#            benchmark reach the internals through it).
#   INCLUDES public header folders besides include/; their *.h are installed
#            except the names in NOINSTALL.
#   DESCRIPTION  the line of the pkg-config file.
function(kvrn_shared_library name)
  cmake_parse_arguments(A "" "MAP;CORE;DESCRIPTION" "SOURCES;LIBS;PRIVATE_LIBS;INCLUDES;NOINSTALL" ${ARGN})
  set(build_incs ${PROJECT_SOURCE_DIR}/include)
  foreach(dir ${A_INCLUDES})
    get_filename_component(dir ${dir} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND build_incs ${dir})
    set(excludes)
    foreach(h ${A_NOINSTALL})
      list(APPEND excludes PATTERN ${h} EXCLUDE)
    endforeach()
    install(DIRECTORY ${dir}/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
            FILES_MATCHING PATTERN "*.h" ${excludes})
  endforeach()

  if(A_CORE)
    add_library(${name}_objs OBJECT ${A_SOURCES})
    target_include_directories(${name}_objs PUBLIC ${build_incs} ${CMAKE_CURRENT_SOURCE_DIR}/src)
    target_link_libraries(${name}_objs PUBLIC ${A_LIBS} ${A_PRIVATE_LIBS})
    if(A_MAP)
      kvrn_hide_symbols(${name}_objs)
    endif()
    add_library(${name} SHARED $<TARGET_OBJECTS:${name}_objs>)
    add_library(${A_CORE} STATIC $<TARGET_OBJECTS:${name}_objs>)
    target_include_directories(${A_CORE} PUBLIC ${build_incs} ${CMAKE_CURRENT_SOURCE_DIR}/src)
    target_link_libraries(${A_CORE} PUBLIC ${A_LIBS} ${A_PRIVATE_LIBS})
  else()
    add_library(${name} SHARED ${A_SOURCES})
  endif()
  set_target_properties(${name} PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION 1)
  if(A_MAP)
    get_filename_component(map ${A_MAP} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    kvrn_hide_symbols(${name})
    set_target_properties(${name} PROPERTIES LINK_DEPENDS ${map})
    target_link_options(${name} PRIVATE "LINKER:--version-script=${map}")
  endif()
  foreach(dir ${build_incs})
    target_include_directories(${name} PUBLIC $<BUILD_INTERFACE:${dir}>)
  endforeach()
  target_include_directories(${name} PUBLIC $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  target_link_libraries(${name} PUBLIC ${A_LIBS} PRIVATE ${A_PRIVATE_LIBS})
  install(TARGETS ${name} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
  kvrn_final_runpath(${name} DESTINATION ${CMAKE_INSTALL_LIBDIR})
  kvrn_pkg_config(${name} "${A_DESCRIPTION}" "${A_LIBS}")
endfunction()

# Writes and installs <name>.pc (pkg-config --libs <name> gives -l<name>). The prefix is found from the file's own
# place, so the installed tree can be moved (cmake --install --prefix ...).
# Requires names the system's libraries the library's interface uses.
function(kvrn_pkg_config name description libs)
  if(NOT description)
    set(description "lib${name} of the system")
  endif()
  set(requires)
  foreach(l ${libs})
    if(TARGET ${l} AND NOT l MATCHES "::")
      get_target_property(type ${l} TYPE)
      if(type STREQUAL "SHARED_LIBRARY")
        list(APPEND requires ${l})
      endif()
    endif()
  endforeach()
  string(REPLACE ";" " " requires "${requires}")
  # From <prefix>/<libdir>/pkgconfig back up to <prefix>.
  file(TO_CMAKE_PATH "${CMAKE_INSTALL_LIBDIR}/pkgconfig" pcdir)
  string(REGEX REPLACE "[^/]+" ".." up "${pcdir}")
  set(pc "${PROJECT_BINARY_DIR}/pkgconfig/${name}.pc")
  file(WRITE ${pc}
"prefix=\${pcfiledir}/${up}
libdir=\${prefix}/${CMAKE_INSTALL_LIBDIR}
includedir=\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}

Name: lib${name}
Description: ${description}
Version: ${PROJECT_VERSION}
Requires: ${requires}
Libs: -L\${libdir} -l${name}
Cflags: -I\${includedir}
")
  install(FILES ${pc} DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endfunction()

# A GoogleTest program registered with CTest, case by case. Each case is
# named "<area>.<Suite>.<Case>" and labelled with its area (ctest -L voice);
# LABELS adds groups (for example "slow"); ENV sets variables for every case.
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
  set(labels ${KVRN_AREA} ${A_LABELS})
  if(labels)
    list(APPEND props LABELS "${labels}")
  endif()
  if(A_ENV)
    list(APPEND props ENVIRONMENT "${A_ENV}")
  endif()
  set(prefix)
  if(KVRN_AREA)
    set(prefix TEST_PREFIX "${KVRN_AREA}.")
  endif()
  gtest_discover_tests(${name} ${prefix} DISCOVERY_TIMEOUT 60 PROPERTIES ${props})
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
      set_tests_properties(fuzz_replay_${name} PROPERTIES TIMEOUT 300 LABELS "fuzz;${KVRN_AREA}")
    endif()
  endif()
  target_include_directories(fuzz_${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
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
