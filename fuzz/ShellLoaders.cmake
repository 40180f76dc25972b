# libFuzzer targets of the host shell's project and sequence loaders and the simulator's scenario loader.
# The scenario loader needs yaml-cpp alone; the shell's loaders read result views and step kinds from the
# host framework, so they link the shell's objects when the build has them.
if(NOT TARGET yaml-cpp)
  find_package(yaml-cpp CONFIG REQUIRED)
endif()

function(edc_loader_fuzz name)
  set(shell ${PROJECT_SOURCE_DIR}/tools/edc-host/src)
  if(ARGN STREQUAL "Scenario.cpp")
    set(sources ${PROJECT_SOURCE_DIR}/tools/vantor-sim/src/Scenario.cpp)
    set(libs yaml-cpp)
  elseif(TARGET edc_host_objects)
    # The shell's own objects (all but main.cpp): every object of a fuzz or sanitizer tree carries the
    # sanitizers and libFuzzer's coverage already.
    set(sources "")
    set(libs edc_host_objects)
  else()
    message(STATUS "${name}: not built, the fuzz build has no host shell objects")
    return()
  endif()
  add_executable(${name} ${name}.cpp ${sources})
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${shell}
                                             ${PROJECT_SOURCE_DIR}/tools/vantor-sim/include)
  target_link_libraries(${name} PRIVATE ${libs})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  add_dependencies(fuzz_targets ${name})
endfunction()
