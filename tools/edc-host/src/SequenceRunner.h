#pragma once
// Runs a sequence against a built project. Prepare creates every step's command and sets its plain
// properties, so that a bad class, property or value stops the run before anything is sent; handle
// properties are set just before their step runs, since objects such as ports come and go with earlier
// steps. Run executes the steps in order, each to its end. Under the task hold (commands release it while
// they wait).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "FileChanges.h"
#include "SequenceFile.h"

namespace edc_host {

class Console;
class ModelBuilder;
class SecretMask;

struct StepOutcome {
  int index = 0;  // 1-based
  std::string command;
  std::string name;  // masked
  bool passed = false;
  bool expectPassed = true;
  int passFailState = -1;  // -1 for commands that are not pass/fail commands
  std::string status;      // masked
  std::string errorText;   // masked
  int64_t durationMs = 0;
  uint32_t handle = 0;            // the command object
  std::vector<FileChange> files;  // what the step did in the data folder
  bool AsExpected() const { return passed == expectPassed; }
};

// What the steps that are no commands run with.
struct StepContext {
  const std::string& file;  // the sequence file, for input errors
  const ModelBuilder& model;
  const SecretMask& mask;
  Console& console;
};

class SequenceRunner {
 public:
  SequenceRunner(const SequenceInput& input, ModelBuilder& model, SecretMask& mask, Console& console);

  // Throws InputError naming the sequence file's line.
  void Prepare();
  // `stepEnded` hears of each step once it is printed.
  std::vector<StepOutcome> Run(const std::function<void(const StepOutcome&)>& stepEnded = {});

  // The command objects, in step order (0 for a command gone meanwhile).
  const std::vector<uint32_t>& Commands() const { return m_commands; }

 private:
  StepOutcome RunStep(std::size_t i);
  StepContext Context() const;

  const SequenceInput& m_input;
  ModelBuilder& m_model;
  SecretMask& m_mask;
  Console& m_console;
  std::vector<uint32_t> m_commands;
};

// "step 2: ExternalDeviceSessionConnectCommand "connect" passed; status "..."; error """
std::string FormatStepLine(const StepOutcome& o);

}  // namespace edc_host
