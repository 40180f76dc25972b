#pragma once
// The sequence file: the steps to run in order, each a command by meta-class name with its properties, a
// wait, or a clearing of results; then the teardown steps, which run whatever became of the steps.
#include <optional>
#include <string>
#include <vector>

#include "ProjectFile.h"

namespace edc_host {

// What a step does: run a command, wait, or clear results as a result view's clear button does.
enum class StepKind { Command, Wait, ClearResults };

// A wait's condition: a property of an object (or of its result child of a class) reaching a value.
struct WaitCondition {
  SourceValue object;       // one object name
  std::string resultClass;  // empty: the object's own property
  std::string property;
  std::string is;                 // the value's text equals this, or
  std::optional<double> atLeast;  // the value is a number at least this
  int line = 0;
  int column = 0;
};

struct StepInput {
  StepKind kind = StepKind::Command;
  std::string command;  // meta-class name; for other kinds the step's key ("wait", "clearResults")
  std::string name;     // optional; becomes the command object's name
  std::vector<PropertySetting> properties;
  double waitSeconds = 0;              // wait: the pause, or the bound of the condition
  std::optional<WaitCondition> until;  // wait
  SourceValue clearObjects;            // clearResults: object names; none for the whole project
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

// Throws InputError.
SequenceInput ReadSequenceFile(const std::string& path);

}  // namespace edc_host
