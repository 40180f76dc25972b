#pragma once
// A project over a small template library (device types TypeA and TypeB with their custom test cases and
// the alias file) whose devices talk to the in-process Device Vantor simulator over loopback. The test
// holds the task hold throughout, as every caller of the model does; command runs release it while they
// wait, so replies are delivered meanwhile.
#include <string>
#include <utility>
#include <vector>

#include "support/SimulatorFixture.h"

namespace edc_custom_test {

class CustomCommandsFixture : public edc_test_support::SimulatorFixture {
 protected:
  void SetUp() override {
    MakeRoot();
    std::string aliases = "  <CustomizedCommand type=\"CUSTOM1\" alias=\"Show version\"/>\n";
    // TypeAll maps every custom command, CUSTOMn to alln.vxtc, with the alias "Alias n" from 2 on.
    std::vector<std::pair<std::string, std::string>> all;
    for (int n = 1; n <= 10; ++n) {
      const std::string type = "CUSTOM" + std::to_string(n);
      all.emplace_back(type, "all" + std::to_string(n) + ".vxtc");
      if (n > 1)
        aliases += "  <CustomizedCommand type=\"" + type + "\" alias=\"Alias " + std::to_string(n) + "\"/>\n";
    }
    WriteAliases(aliases);
    WriteType("TypeA", {{"CUSTOM1", "a1.vxtc"}, {"CUSTOM2", "a2.vxtc"}});
    WriteType("TypeB", {{"CUSTOM1", "b1.vxtc"}});
    WriteType("TypeAll", all);
    StartProject();
  }

  template <typename T>
  T* Run(const std::vector<kel::framework::CScriptable*>& targets, uint32_t waitTime = 20) {
    T* command = MakeCommand<T>();
    if (command == nullptr) return nullptr;
    std::vector<uint32_t> handles;
    for (kel::framework::CScriptable* t : targets) handles.push_back(t->GetObjectHandle());
    command->GetHandleList().Set(handles);
    command->SetWaitTime(waitTime);
    command->Execute();
    return command;
  }

  void Scenario(const std::string& yaml) { sim.loadScenarioText(yaml); }

  // Waits, polling the log, until a line containing both parts was written.
  static bool WaitForLogLine(const kel::framework::CLogRecorder& log, const std::string& part1,
                             const std::string& part2) {
    return WaitUntil([&] {
      for (const auto& r : log.Records()) {
        if (r.text.find(part1) != std::string::npos && r.text.find(part2) != std::string::npos) return true;
      }
      return false;
    });
  }
};

}  // namespace edc_custom_test
