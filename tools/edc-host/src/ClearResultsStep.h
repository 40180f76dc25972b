#pragma once
// The clearResults step: what a result view's clear button does. It calls every clear-results handler
// the plug-in registered with the host, once for each object named, or with the project for all results.
#include "SequenceFile.h"
#include "SequenceRunner.h"

namespace edc_host {

// Reads the `clearResults` key of a step node into `step`: "all", or one object name or a list of them.
// Throws InputError.
void ReadClearResultsStep(const YamlFile& file, const YAML::Node& node, const std::string& where,
                          StepInput& step);

// Checks that every name may stand for an object. Throws InputError.
void PrepareClearResultsStep(const StepContext& context, const StepInput& step);

// Runs the step under the task hold: passed when every name stood for an object below which results may
// be held (not a port: the handlers clear below the object) and a handler ran; else nothing is cleared.
void RunClearResultsStep(const StepContext& context, const StepInput& step, StepOutcome& outcome);

}  // namespace edc_host
