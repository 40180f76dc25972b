/*
 * Expands the data folder placeholder in one left-to-right pass per text, and applies that pass to
 * the project's settings and options, the device sessions and the step properties.
 */
#include "DataDirText.h"

namespace edc_host {

namespace {

constexpr const char kDataDir[] = "${dataDir}";

void ExpandAll(std::vector<PropertySetting>& settings, const std::string& dataDir) {
  for (PropertySetting& s : settings)
    for (std::string& item : s.value.items) item = ExpandDataDir(item, dataDir);
}

}  // namespace

std::string ExpandDataDir(const std::string& text, const std::string& dataDir) {
  const std::string key(kDataDir);
  std::string out;
  std::string::size_type from = 0;
  // The search resumes behind the placeholder just replaced, not in the inserted folder, so a
  // folder whose own path contains the placeholder cannot cause an endless loop.
  for (std::string::size_type at = text.find(key); at != std::string::npos; at = text.find(key, from)) {
    out += text.substr(from, at - from) + dataDir;
    from = at + key.size();
  }
  return out + text.substr(from);
}

void ExpandDataDir(ProjectInput& project, SequenceInput& sequence, const std::string& dataDir) {
  for (auto& setting : project.settings) setting.second = ExpandDataDir(setting.second, dataDir);
  ExpandAll(project.options, dataDir);
  for (DeviceInput& d : project.devices) ExpandAll(d.session, dataDir);
  for (StepInput& step : sequence.steps) ExpandAll(step.properties, dataDir);
}

}  // namespace edc_host
