include(GoogleTest)

# The suites share one precompiled header of GoogleTest and the standard headers most tests use, built in
# a small program of its own so that its flags (position-independent executable code) are the suites'.
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/edc_test_pch.cpp CONTENT "int main() { return 0; }\n")
add_executable(edc_test_pch ${PROJECT_BINARY_DIR}/edc_test_pch.cpp)
target_link_libraries(edc_test_pch PRIVATE GTest::gtest GTest::gmock Threads::Threads)
target_precompile_headers(edc_test_pch PRIVATE
  <gtest/gtest.h> <gmock/gmock.h>
  <algorithm> <atomic> <chrono> <condition_variable> <filesystem> <fstream> <functional> <map> <memory>
  <mutex> <set> <sstream> <string> <thread> <vector>)

# edc_test_suite(<name> LIBS <libs...> [FILE_SERVERS]): one GoogleTest binary from every *.cpp in the
# calling folder, with the shared test support (tests/support). Suites that run the plug-in against the
# simulator also get the simulator fixture; the others stay free of the plug-in. FILE_SERVERS: some tests
# start the file servers, which the build copies into bin. Each test's servers use its own workspace, ports
# and stop blocks, so these tests run in parallel like any other. CTest names each test after its folder,
# "<folder>.<Suite>.<Case>" (lynrpc.Wire.EveryTypeAndNestingSurvivesARoundTrip), so a folder's tests are
# picked by name: `ctest -R lynrpc`, or `ctest -R '^commands\.'` where one folder's name is in another's.
# [PROPERTIES <test properties...>] are set on every test of the suite (the CTest fixture they need, say).
# [PREFIX <name>] names the tests after <name> instead of the folder.
function(edc_test_suite name)
  cmake_parse_arguments(ARG "FILE_SERVERS" "PREFIX" "LIBS;PROPERTIES" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${name} ${sources})
  set(support edc_test_support)
  if("device_configurator_objects" IN_LIST ARG_LIBS AND "vantor_sim" IN_LIST ARG_LIBS)
    set(support edc_test_support_simulator)
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} ${support} GTest::gtest_main GTest::gmock Threads::Threads)
  target_precompile_headers(${name} REUSE_FROM edc_test_pch)
  target_compile_definitions(${name} PRIVATE EDC_SOURCE_DIR="${PROJECT_SOURCE_DIR}" EDC_BINARY_DIR="${PROJECT_BINARY_DIR}")
  if(ARG_FILE_SERVERS)
    add_dependencies(${name} file_servers)
  endif()
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  if(ARG_PREFIX)
    set(folder ${ARG_PREFIX})
  endif()
  gtest_discover_tests(${name} TEST_PREFIX "${folder}." DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120
                       ${ARG_PROPERTIES})
endfunction()
