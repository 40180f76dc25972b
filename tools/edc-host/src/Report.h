#pragma once
// What a run leaves behind: the JSON report (steps, objects, results, log) and the result tables printed
// after the steps. Reads the model under the task hold. Every text taken from the model goes through the
// run's SecretMask, so no password of the input files reaches them.
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "LogCollector.h"
#include "SequenceRunner.h"
#include "kelhost/MetaClass.h"
#include "kelhost/Scriptable.h"

namespace edc_host {

class SecretMask;

// The objects of the report: the project tree, then each step's command with its children.
std::vector<kel::framework::CScriptable*> ReportObjects(
    const std::vector<kel::framework::CScriptable*>& projectTree, const std::vector<uint32_t>& commands);

// Properties that a result class adds over the scriptable base (name and active are shown apart).
std::vector<const kel::framework::CMetaProperty*> ResultProperties(const kel::framework::CMetaClass& mc);

nlohmann::ordered_json ObjectToJson(const kel::framework::CScriptable& obj, const SecretMask& mask);

nlohmann::ordered_json BuildReport(const std::vector<StepOutcome>& steps,
                                   const std::vector<kel::framework::CScriptable*>& objects,
                                   const std::vector<CollectedLine>& log, const SecretMask& mask);

// One table per result class: a row per result object with its owner, name and result properties.
std::vector<std::string> ResultTables(const std::vector<kel::framework::CScriptable*>& objects,
                                      const SecretMask& mask);

// Throws std::runtime_error when the file cannot be written.
void WriteReport(const std::string& path, const nlohmann::ordered_json& report);

}  // namespace edc_host
