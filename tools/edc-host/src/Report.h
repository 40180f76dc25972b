#pragma once
// What a run leaves behind: the JSON report (steps, objects, results, log) and the result tables printed
// after the steps. Reads the model under the task hold. Every text taken from the model goes through the
// run's SecretMask, so no password of the input files reaches them.
#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <string>
#include <unordered_map>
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

// The result objects among ReportObjects(the project's tree, commands), in the same order, found from the
// results themselves: neither a library's thousands of objects nor a long run's thousands of commands are
// visited. `commands` as SequenceRunner::Commands() holds them once prepared (an entry may become 0 later).
class ReportResults {
 public:
  explicit ReportResults(const std::vector<uint32_t>& commands);
  std::vector<kel::framework::CScriptable*> Find(kel::framework::CScriptable* project) const;

 private:
  std::unordered_map<uint32_t, std::size_t> m_position;  // command handle -> step
};

// Properties that a result class adds over the scriptable base (name and active are shown apart).
std::vector<const kel::framework::CMetaProperty*> ResultProperties(const kel::framework::CMetaClass& mc);

nlohmann::ordered_json ObjectToJson(const kel::framework::CScriptable& obj, const SecretMask& mask);

// One table per result class: a row per result object with its owner, name and result properties.
std::vector<std::string> ResultTables(const std::vector<kel::framework::CScriptable*>& objects,
                                      const SecretMask& mask);

// An array member of the report's tail made one item at a time (a run's series).
struct ReportArray {
  std::size_t size;
  std::function<nlohmann::ordered_json(std::size_t)> item;
};

// Hands the report's text to `out` piece by piece: an object of "steps", "objects", "results" and "log", then
// the members of `tail` in their order (those named in `arrays` made from there), laid out as the JSON
// library's dump with 2-space indents lays it out. One item at a time: all of them as one JSON tree take
// several times their text.
void WriteReport(const std::vector<StepOutcome>& steps,
                 const std::vector<kel::framework::CScriptable*>& objects,
                 const std::vector<CollectedLine>& log, const SecretMask& mask,
                 const nlohmann::ordered_json& tail, const std::map<std::string, ReportArray>& arrays,
                 const std::function<void(const std::string&)>& out);

}  // namespace edc_host
