include(GoogleTest)

# edc_test_suite(<name> LIBS <libs...> [FILE_SERVER_TESTS <gtest filter>]): one GoogleTest binary from every
# *.cpp in the calling folder, with the shared test support (tests/support). Suites that run the plug-in
# against the simulator also get the simulator fixture; the others stay free of the plug-in. Tests matching
# FILE_SERVER_TESTS start the file servers, whose stop blocks have fixed names on the machine, so they run one
# at a time across all suites.
function(edc_test_suite name)
  cmake_parse_arguments(ARG "" "FILE_SERVER_TESTS" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${name} ${sources})
  set(support edc_test_support)
  if("device_configurator_objects" IN_LIST ARG_LIBS AND "vantor_sim" IN_LIST ARG_LIBS)
    set(support edc_test_support_simulator)
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} ${support} GTest::gtest_main GTest::gmock Threads::Threads)
  target_compile_definitions(${name} PRIVATE EDC_SOURCE_DIR="${PROJECT_SOURCE_DIR}" EDC_BINARY_DIR="${PROJECT_BINARY_DIR}")
  if(ARG_FILE_SERVER_TESTS)
    add_dependencies(${name} file_servers)
    gtest_discover_tests(${name} TEST_FILTER "${ARG_FILE_SERVER_TESTS}" DISCOVERY_TIMEOUT 60
                         PROPERTIES TIMEOUT 120 RESOURCE_LOCK edc_file_servers)
    gtest_discover_tests(${name} TEST_FILTER "-${ARG_FILE_SERVER_TESTS}" DISCOVERY_TIMEOUT 60
                         PROPERTIES TIMEOUT 120)
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
  endif()
endfunction()
