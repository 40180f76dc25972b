#pragma once
// The sequence file: the steps to run in order, each a command by meta-class name with its properties.
#include <string>
#include <vector>

#include "ProjectFile.h"

namespace edc_host {

struct StepInput {
  std::string command;  // meta-class name
  std::string name;     // optional; becomes the command object's name
  std::vector<PropertySetting> properties;
  bool expectPassed = true;
  int line = 0;
  int column = 0;
};

struct SequenceInput {
  std::string path;
  std::vector<StepInput> steps;
  std::vector<ResultViewInput> views;
};

// Throws InputError.
SequenceInput ReadSequenceFile(const std::string& path);

}  // namespace edc_host
