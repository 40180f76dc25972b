# libFuzzer targets of the host shell's project and sequence loaders and the simulator's scenario loader,
# built from their sources with yaml-cpp alone.
if(NOT TARGET yaml-cpp)
  find_package(yaml-cpp CONFIG REQUIRED)
endif()

function(edc_loader_fuzz name)
  set(shell ${PROJECT_SOURCE_DIR}/tools/edc-host/src)
  set(sources)
  foreach(src ${ARGN})
    if(src STREQUAL "Scenario.cpp")
      list(APPEND sources ${PROJECT_SOURCE_DIR}/tools/vantor-sim/src/Scenario.cpp)
    else()
      list(APPEND sources ${shell}/${src})
    endif()
  endforeach()
  add_executable(${name} ${name}.cpp ${sources})
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${shell}
                                             ${PROJECT_SOURCE_DIR}/tools/vantor-sim/include)
  target_link_libraries(${name} PRIVATE yaml-cpp)
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
endfunction()
