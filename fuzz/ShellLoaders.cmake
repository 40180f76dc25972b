# libFuzzer targets of the host shell's project and sequence loaders and the simulator's scenario loader.
# The scenario loader needs yaml-cpp alone; the shell's loaders read result views and step kinds from the
# host framework, so they are built from the shell's sources (all but main.cpp) when the fuzz build has
# kelhost and vantor_sim.
if(NOT TARGET yaml-cpp)
  find_package(yaml-cpp CONFIG REQUIRED)
endif()

function(edc_loader_fuzz name)
  set(shell ${PROJECT_SOURCE_DIR}/tools/edc-host/src)
  if(ARGN STREQUAL "Scenario.cpp")
    set(sources ${PROJECT_SOURCE_DIR}/tools/vantor-sim/src/Scenario.cpp)
    set(libs yaml-cpp)
  elseif(TARGET kelhost AND TARGET vantor_sim)
    # The shell's sources are compiled once for every loader target.
    if(NOT TARGET edc_shell_loader_objects)
      file(GLOB shell_sources ${shell}/*.cpp)
      list(REMOVE_ITEM shell_sources ${shell}/main.cpp)
      add_library(edc_shell_loader_objects OBJECT ${shell_sources})
      target_include_directories(edc_shell_loader_objects PRIVATE ${shell})
      target_link_libraries(edc_shell_loader_objects PRIVATE kelhost vantor_sim yaml-cpp
                            nlohmann_json::nlohmann_json SQLite::SQLite3 PkgConfig::PQ)
      target_compile_options(edc_shell_loader_objects PRIVATE -fsanitize=fuzzer-no-link,address,undefined
                             -fno-sanitize-recover=undefined)
    endif()
    set(sources $<TARGET_OBJECTS:edc_shell_loader_objects>)
    set(libs kelhost vantor_sim yaml-cpp nlohmann_json::nlohmann_json SQLite::SQLite3 PkgConfig::PQ
             ${CMAKE_DL_LIBS})
  else()
    message(STATUS "${name}: not built, the fuzz build has no kelhost and vantor_sim")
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
