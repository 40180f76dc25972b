// The simulator's scenario loader on arbitrary text: it refuses with a ScenarioError or reads a scenario
// whose rules can be matched.
#include <cstddef>
#include <cstdint>
#include <string>

#include "ShellLoaderFuzz.h"
#include "vantor_sim/Scenario.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  edc_fuzz::ExpectOnlyRefusal<vantor_sim::ScenarioError>([&] {
    const vantor_sim::Scenario s = vantor_sim::Scenario::FromText(text, "fuzz.yaml");
    (void)s.match("Dut_1.CustomizedCommand", "lab-1", "/lib/custom1.vxtc");
  });
  return 0;
}
