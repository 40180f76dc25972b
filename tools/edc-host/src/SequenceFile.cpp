/*
 * Reads a sequence file from YAML into a SequenceInput, reporting mistakes through YamlFile with
 * the node they concern. ReadSequenceFile first checks the top-level keys, then takes in the
 * file's variables and expands them, and only then reads views, steps and teardown from the same
 * tree. ReadSteps serves both step lists, and ReadStep checks what is common to the kinds of step
 * before handing wait, check and clearResults steps to their own readers.
 */
#include "SequenceFile.h"

#include "CheckStep.h"
#include "ClearResultsStep.h"
#include "WaitStep.h"

namespace edc_host {

namespace {

// `where` is the step's path in the file, such as "teardown[2]", and is extended for its members,
// so a message can name "teardown[2].expect".
StepInput ReadStep(const YamlFile& file, const YAML::Node& node, const std::string& where) {
  file.RequireMap(node, where);
  file.CheckKeys(node, {"command", "wait", "check", "clearResults", "until", "name", "properties", "expect"},
                 where);
  StepInput step;
  step.line = YamlFile::Line(node);
  step.column = YamlFile::Column(node);
  // Counts the kinds present, so a step with none and a step with two, say wait and check, are
  // refused by the same test.
  const int kinds = (node["command"] ? 1 : 0) + (node["wait"] ? 1 : 0) + (node["check"] ? 1 : 0) +
                    (node["clearResults"] ? 1 : 0);
  if (kinds != 1)
    file.Fail(node, where + ": give exactly one of \"command\", \"wait\", \"check\" or \"clearResults\"");
  if (node["name"]) step.name = file.Scalar(node["name"], where + ".name");
  // Without the key, expectPassed keeps the value StepInput gives it.
  if (node["expect"]) {
    const std::string expect = file.Scalar(node["expect"], where + ".expect");
    if (expect == "passed") {
      step.expectPassed = true;
    } else if (expect == "failed") {
      step.expectPassed = false;
    } else {
      file.Fail(node["expect"], where + ".expect: expected \"passed\" or \"failed\", got \"" + expect + "\"");
    }
  }
  if (node["wait"]) {
    ReadWaitStep(file, node, where, step);
  } else if (node["until"]) {
    file.Fail(node["until"], where + ".until belongs to a wait step");
  }
  if (node["check"]) ReadCheckStep(file, node, where, step);
  if (node["clearResults"]) ReadClearResultsStep(file, node, where, step);
  // The other kinds are complete here. Properties are refused for them, so that a misplaced block
  // is reported and not silently ignored.
  if (!node["command"]) {
    if (node["properties"]) file.Fail(node["properties"], where + ".properties belong to a command step");
    return step;
  }
  step.command = file.Scalar(node["command"], where + ".command");
  if (step.command.empty()) file.Fail(node["command"], where + ".command is empty");
  step.properties = ReadProperties(file, node["properties"], where + ".properties");
  return step;
}

std::vector<StepInput> ReadSteps(const YamlFile& file, const YAML::Node& list, const std::string& key) {
  file.RequireSequence(list, key);
  std::vector<StepInput> steps;
  for (std::size_t i = 0; i < list.size(); ++i)
    steps.push_back(ReadStep(file, list[i], key + "[" + std::to_string(i) + "]"));
  return steps;
}

}  // namespace

// `variables` may be null: names and values are then still checked, but nothing is added or
// expanded. Otherwise the caller's set gains the file's variables.
SequenceInput ReadSequenceFile(const std::string& path, Variables* variables) {
  YamlFile file = YamlFile::Load(path, "sequence");
  const YAML::Node& root = file.Root();
  file.CheckKeys(root, {"variables", "steps", "teardown", "stopOnFailure", "views"}, "the sequence");
  if (const YAML::Node map = root["variables"]; map && !map.IsNull()) {
    file.RequireMap(map, "variables");
    // Values are expanded against this copy, taken before the loop adds anything. An entry can
    // therefore use variables the caller already had, but not another entry of the same map,
    // whatever their order.
    Variables before = variables ? *variables : Variables();
    for (const auto& kv : map) {
      const std::string name = file.Scalar(kv.first, "variables key");
      if (!IsVariableName(name))
        file.Fail(kv.first, "variables: \"" + name + "\" is no variable name (letters, digits and _)");
      // Refused even when `variables` is null, so the file is judged the same either way.
      if (name == Variables::kDataDir)
        file.Fail(kv.first, "variables: dataDir is the run's data folder; give it with --data-dir");
      const std::string value = file.Scalar(kv.second, "variables." + name);
      if (!variables) continue;
      try {
        variables->Add(name, before.Expand(value));
      } catch (const std::runtime_error& e) {
        // Errors from Expand and Add know no place in the file, so they are reported again at the
        // value's node.
        file.Fail(kv.second, e.what());
      }
    }
  }
  // This has to follow the loop, so that the file's own variables count, and precede the reading
  // of views and steps, which take their texts from the tree.
  if (variables) file.ExpandVariables(*variables, {"variables"});
  const YAML::Node steps = root["steps"];
  if (!steps || steps.IsNull()) file.Fail(root, "the sequence has no \"steps\"");
  SequenceInput input;
  input.path = path;
  input.views = ReadResultViews(file, root["views"]);
  input.steps = ReadSteps(file, steps, "steps");
  // A missing or null teardown leaves the list empty, whereas missing or null steps are refused
  // above.
  if (const YAML::Node teardown = root["teardown"]; teardown && !teardown.IsNull())
    input.teardown = ReadSteps(file, teardown, "teardown");
  if (root["stopOnFailure"]) input.stopOnFailure = file.Bool(root["stopOnFailure"], "stopOnFailure");
  return input;
}

}  // namespace edc_host
