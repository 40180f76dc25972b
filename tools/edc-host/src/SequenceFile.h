#pragma once
// The sequence file: the steps to run in order, each a command by meta-class name with its properties, a
// wait, a check, or a clearing of results; then the teardown steps, which run whatever became of the steps.
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "ProjectFile.h"

namespace edc_host {

// What a step does: run a command, wait, check a condition once, or clear results as a result view's
// clear button does.
enum class StepKind { Command, Wait, Check, ClearResults };

// A condition on a property of an object, or of the results of a class at or below it (a device's: its
// session's and its ports'), which every such result must meet.
struct Condition {
  enum class Test { Is, AtMost, AtLeast, Between, Matches };
  SourceValue object;       // one object name
  std::string resultClass;  // empty: the object's own property
  std::string property;
  Test test = Test::Is;
  std::string text;                           // Is: the value's text equals this; Matches: the pattern
  double low = 0;                             // AtLeast, Between
  double high = 0;                            // AtMost, Between
  std::shared_ptr<const std::regex> pattern;  // Matches (ECMAScript, searched in the value)
  int line = 0;
  int column = 0;
};

struct StepInput {
  StepKind kind = StepKind::Command;
  std::string command;  // meta-class name; for other kinds the step's key ("wait", "check", "clearResults")
  std::string name;     // optional; becomes the command object's name
  std::vector<PropertySetting> properties;
  double waitSeconds = 0;          // wait: the pause, or the bound of the condition
  std::optional<Condition> until;  // wait
  std::optional<Condition> check;  // check
  SourceValue clearObjects;        // clearResults: object names; none for the whole project
  bool expectPassed = true;
  int line = 0;
  int column = 0;
};

struct SequenceInput {
  std::string path;
  std::vector<StepInput> steps;
  std::vector<StepInput> teardown;  // run after the steps, also when they failed or were stopped
  bool stopOnFailure = false;       // skip the steps after the first one not as expected
  std::vector<ResultViewInput> views;
};

// Throws InputError. With `variables`, those of the sequence's `variables:` map are added to them (a name
// already there keeps its value: the command line wins) and every "${NAME}" in the values is replaced; the
// map's own values may use the variables given before it.
SequenceInput ReadSequenceFile(const std::string& path, Variables* variables = nullptr);

}  // namespace edc_host
