#include "SequenceFile.h"

namespace edc_host {

SequenceInput ReadSequenceFile(const std::string& path) {
  YamlFile file = YamlFile::Load(path);
  const YAML::Node& root = file.Root();
  file.CheckKeys(root, {"steps", "views"}, "the sequence");
  const YAML::Node steps = root["steps"];
  if (!steps || steps.IsNull()) file.Fail(root, "the sequence has no \"steps\"");
  file.RequireSequence(steps, "steps");
  SequenceInput input;
  input.path = path;
  input.views = ReadResultViews(file, root["views"]);
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const YAML::Node node = steps[i];
    const std::string where = "steps[" + std::to_string(i) + "]";
    file.RequireMap(node, where);
    file.CheckKeys(node, {"command", "name", "properties", "expect"}, where);
    StepInput step;
    step.line = YamlFile::Line(node);
    step.column = YamlFile::Column(node);
    if (!node["command"]) file.Fail(node, where + ": \"command\" is required");
    step.command = file.Scalar(node["command"], where + ".command");
    if (step.command.empty()) file.Fail(node["command"], where + ".command is empty");
    if (node["name"]) step.name = file.Scalar(node["name"], where + ".name");
    step.properties = ReadProperties(file, node["properties"], where + ".properties");
    if (node["expect"]) {
      const std::string expect = file.Scalar(node["expect"], where + ".expect");
      if (expect == "passed") {
        step.expectPassed = true;
      } else if (expect == "failed") {
        step.expectPassed = false;
      } else {
        file.Fail(node["expect"],
                  where + ".expect: expected \"passed\" or \"failed\", got \"" + expect + "\"");
      }
    }
    input.steps.push_back(std::move(step));
  }
  return input;
}

}  // namespace edc_host
