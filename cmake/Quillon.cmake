# Project helpers: one static library per folder, tests registered with CTest.
#
# Precompiled headers are shared: a header compiled once serves every target
# that links the same Qt modules, instead of each target compiling its own
# (see cmake/PrecompiledHeaders.cmake). The helpers only register their targets.
include(${CMAKE_CURRENT_LIST_DIR}/PrecompiledHeaders.cmake)

# Every target's moc runs without the include path (see moc.sh.in).
get_target_property(QN_REAL_MOC Qt6::moc IMPORTED_LOCATION)
configure_file(${CMAKE_CURRENT_LIST_DIR}/moc.sh.in ${CMAKE_BINARY_DIR}/qn_moc.sh @ONLY
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
function(qn_use_quick_moc dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t ${targets})
    get_target_property(type ${t} TYPE)
    if(NOT type STREQUAL "INTERFACE_LIBRARY" AND NOT type STREQUAL "UTILITY")
      set_target_properties(${t} PROPERTIES AUTOMOC_EXECUTABLE ${CMAKE_BINARY_DIR}/qn_moc.sh)
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(d ${subdirs})
    qn_use_quick_moc(${d})
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL qn_use_quick_moc ${CMAKE_SOURCE_DIR})

# qn_library(name SOURCES ... LIBS ...)
function(qn_library name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${A_LIBS})
  qn_share_pch(${name})
endfunction()

# qn_side_program(target NAME name SOURCES ... LIBS ...): a small program that
# does a reader's risky work in a process of its own (XlsRead, DbCheck). It lands
# in the program folder, and beside the tests and benchmarks, as every program
# that starts it looks for it beside itself.
function(qn_side_program target)
  cmake_parse_arguments(A "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${target} ${A_SOURCES})
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${target} PRIVATE ${A_LIBS})
  set_target_properties(${target} PROPERTIES OUTPUT_NAME ${A_NAME} RUNTIME_OUTPUT_DIRECTORY ${QN_PROGRAM_DIR})
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/tests ${CMAKE_BINARY_DIR}/bench
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:${target}> ${CMAKE_BINARY_DIR}/tests/
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:${target}> ${CMAKE_BINARY_DIR}/bench/)
endfunction()

# Environment every test runs with: no display, no sandbox, no stray network.
set(QN_TEST_ENV
  "QT_QPA_PLATFORM=offscreen"
  "QTWEBENGINE_DISABLE_SANDBOX=1"
  "QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu --disable-background-networking --disable-component-update --disable-sync --no-first-run"
  "QN_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
  "QN_PROGRAM_DIR=${QN_PROGRAM_DIR}"
  "QN_SHIPPED_DIR=${QN_SHIPPED_DIR}"
  "LC_ALL=C.UTF-8"
  # A test function's watchdog is a backstop for a hang, as ctest's time-out is:
  # on a crowded machine a slow function is no hang.
  "QTEST_FUNCTION_TIMEOUT=1200000")

# qn_test(name SOURCES ... LIBS ... [TIMEOUT s])
function(qn_test name)
  cmake_parse_arguments(A "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE Qt6::Test qn_testsupport ${A_LIBS})
  qn_share_pch(${name})
  # A test includes its own moc output, so the target's moc file is empty: the
  # precompiled header would only cost its loading there.
  set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/mocs_compilation.cpp
    PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_test(NAME ${name} COMMAND ${name})
  # The clock is only the distant backstop: a crowded machine (two cores shared
  # with eight busy neighbours) stretches a three-minute test past fifteen.
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 1800)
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
