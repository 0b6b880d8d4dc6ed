# Helpers shared by every module's CMakeLists.

set_property(GLOBAL PROPERTY CTI_COM_MODULES "")

# An in-process server: a shared library with hidden visibility that exports the
# four server entry points and whatever EXPORTS adds.
#   cti_add_com_module(name SOURCES ... [LIBS ...] [EXPORTS sym ...])
function(cti_add_com_module name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;EXPORTS" ${ARGN})
  add_library(${name} SHARED ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    PREFIX "lib")
  target_link_libraries(${name} PRIVATE platform ${ARG_LIBS})
  set(exports DllGetClassObject DllCanUnloadNow DllRegisterServer DllUnregisterServer ${ARG_EXPORTS})
  set(script "${CMAKE_CURRENT_BINARY_DIR}/${name}.exports.map")
  set(body "{\n  global:\n")
  foreach(sym ${exports})
    string(APPEND body "    ${sym};\n")
  endforeach()
  string(APPEND body "  local: *;\n};\n")
  file(WRITE ${script} "${body}")
  target_link_options(${name} PRIVATE "-Wl,--version-script=${script}")
  # clang leaves the sanitizer runtime to the executable, so its sanitized
  # shared objects have undefined runtime symbols by design.
  if(NOT (CMAKE_CXX_COMPILER_ID MATCHES "Clang" AND NOT CTI_SANITIZE STREQUAL "none"))
    target_link_options(${name} PRIVATE "-Wl,--no-undefined")
  endif()
  set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${script})
  set_property(GLOBAL APPEND PROPERTY CTI_COM_MODULES ${name})
  if(CTI_BUILD_TESTS)
    add_test(NAME ${name}.exports
      COMMAND ${CMAKE_SOURCE_DIR}/scripts/check-exports.sh $<TARGET_FILE:${name}> ${exports})
  endif()
endfunction()

# A GoogleTest executable with the sandboxing test main.
#   cti_add_test(name SOURCES ... [LIBS ...] [THREADED])
# THREADED marks tests that also run under ThreadSanitizer.
function(cti_add_test name)
  if(NOT CTI_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "THREADED" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE platform platform_testmain ${ARG_LIBS} GTest::gtest GTest::gmock)
  # One label: lists do not survive gtest_discover_tests' PROPERTIES.
  set(labels unit)
  if(ARG_THREADED)
    set(labels threaded)
  endif()
  include(GoogleTest)
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS "${labels}")
endfunction()

# A Google Benchmark executable; `scripts/bench.sh` runs every one of them.
function(cti_add_benchmark name)
  if(NOT CTI_BUILD_BENCHMARKS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE platform platform_sandbox ${ARG_LIBS} benchmark::benchmark)
  set_property(GLOBAL APPEND PROPERTY CTI_BENCHMARKS ${name})
endfunction()

# A libFuzzer target (clang builds only).
function(cti_add_fuzzer name)
  if(NOT CTI_BUILD_FUZZERS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE platform platform_sandbox ${ARG_LIBS})
endfunction()

# Writes the list of in-process servers of this build tree, which the test main
# and the run scripts register.
function(cti_write_module_list)
  get_property(modules GLOBAL PROPERTY CTI_COM_MODULES)
  set(content "")
  foreach(m ${modules})
    string(APPEND content "$<TARGET_FILE:${m}>\n")
  endforeach()
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/com_modules.txt CONTENT "${content}")
  get_property(benches GLOBAL PROPERTY CTI_BENCHMARKS)
  set(content "")
  foreach(b ${benches})
    string(APPEND content "$<TARGET_FILE:${b}>\n")
  endforeach()
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/benchmarks.txt CONTENT "${content}")
endfunction()
