# Project helpers: one static library per folder, tests registered with CTest.
#
# Precompiled headers are shared: a header compiled once serves every target
# that links the same Qt modules, instead of each target compiling its own
# (see cmake/PrecompiledHeaders.cmake). The helpers only register their targets.
include(${CMAKE_CURRENT_LIST_DIR}/PrecompiledHeaders.cmake)

# qn_library(name SOURCES ... LIBS ...)
function(qn_library name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${A_LIBS})
  qn_share_pch(${name})
endfunction()

# Environment every test runs with: no display, no sandbox, no stray network.
set(QN_TEST_ENV
  "QT_QPA_PLATFORM=offscreen"
  "QTWEBENGINE_DISABLE_SANDBOX=1"
  "QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu --disable-background-networking --disable-component-update --disable-sync --no-first-run"
  "QN_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
  "QN_PROGRAM_DIR=${QN_PROGRAM_DIR}"
  "QN_SHIPPED_DIR=${QN_SHIPPED_DIR}"
  "LC_ALL=C.UTF-8")

# qn_test(name SOURCES ... LIBS ... [TIMEOUT s])
function(qn_test name)
  cmake_parse_arguments(A "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE Qt6::Test qn_testsupport ${A_LIBS})
  qn_share_pch(${name})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_test(NAME ${name} COMMAND ${name})
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${QN_TEST_ENV}" TIMEOUT ${A_TIMEOUT})
endfunction()

# qn_bench(name SOURCES ... LIBS ...): never run by ctest, and built only on
# request (the target "benchmarks", which scripts/bench.sh builds), so that
# ./test does not spend its time on them.
add_custom_target(benchmarks)
function(qn_bench name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} EXCLUDE_FROM_ALL ${A_SOURCES})
  add_dependencies(benchmarks ${name})
  target_link_libraries(${name} PRIVATE ${A_LIBS})
  qn_share_pch(${name})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()
