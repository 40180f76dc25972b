#pragma once
// A fixture with a real shell on a pseudo-terminal as the device, a terminal over it and a runner, so
// that test cases run on real output: echo, prompts, escape sequences, whatever bytes a command writes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/PtyShellChannel.h"
#include "testcase/Runner.h"

class ShellDevice : public testing::Test {
 protected:
  static constexpr const char* kPrompt = "pty$ ";

  void SetUp() override { Start(); }

  // A new shell (or `script`, see PtyShellChannel); without a script, waits for its first prompt.
  void Start(const std::string& script = std::string()) {
    m_terminal.reset();
    m_channel = std::make_unique<edc_test_support::PtyShellChannel>(kPrompt, script);
    m_terminal = std::make_unique<vantor_agent::Terminal>(*m_channel);
    if (script.empty()) {
      const vantor_agent::RunResult first =
          RunCase("<testCase><steps><step><expect/></step></steps></testCase>");
      ASSERT_TRUE(first.ok) << first.error;
    }
  }

  // Runs `steps` as the <steps> of a test case "t.vxtc"; the first step is on line 3.
  vantor_agent::RunResult Run(const std::string& steps, const vantor_agent::Values& values = {},
                              const vantor_agent::Bounds& bounds = {}) {
    return RunCase("<testCase name=\"t\">\n<steps>\n" + steps + "\n</steps>\n</testCase>\n", values, bounds);
  }

  vantor_agent::RunResult RunCase(const std::string& xml, const vantor_agent::Values& values = {},
                                  const vantor_agent::Bounds& bounds = {}) {
    const vantor_agent::TestCase tc = vantor_agent::TestCase::parse(xml, "t.vxtc");
    vantor_agent::Runner runner(*m_terminal, m_prompts,
                                [this](const std::string& line) { m_log.push_back(line); });
    return runner.run(tc, values, bounds);
  }

  // Every log line, joined, to look for what must not be there.
  std::string Log() const {
    std::string all;
    for (const std::string& line : m_log) all += line + "\n";
    return all;
  }

  std::unique_ptr<edc_test_support::PtyShellChannel> m_channel;
  std::unique_ptr<vantor_agent::Terminal> m_terminal;
  vantor_agent::PromptSet m_prompts{{kPrompt}};
  std::vector<std::string> m_log;
};
