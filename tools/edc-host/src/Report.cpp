#include "Report.h"

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>

#include "PropertyAccess.h"
#include "ResultValues.h"
#include "SecretMask.h"
#include "kelhost/HandleRegistry.h"
#include "kelhost/MetaClass.h"
#include "kelhost/Result.h"
#include "kelhost/ScriptableLocator.h"

namespace edc_host {

using kel::framework::CHandleRegistry;
using kel::framework::CMetaClass;
using kel::framework::CMetaProperty;
using kel::framework::CResult;
using kel::framework::CScriptable;
using kel::framework::ParentChild;
using kel::framework::ResultChild;

namespace {

uint32_t ParentHandle(const CScriptable& obj) {
  const CScriptable* parent = obj.GetParent();
  return parent ? parent->GetObjectHandle() : 0;
}

// Pads each column to its longest cell, counted in bytes. With the header Name and one cell ab the
// column is 4 wide, so the lines are "| Name |", "|------|" and "| ab   |".
std::string Table(const std::vector<std::string>& header, const std::vector<std::vector<std::string>>& rows) {
  std::vector<std::size_t> width(header.size());
  for (std::size_t c = 0; c < header.size(); ++c) width[c] = header[c].size();
  // Cells beyond the header's columns are ignored here and by line. Since the widths cover every
  // printed cell, the padding length below cannot go negative.
  for (const auto& row : rows)
    for (std::size_t c = 0; c < row.size() && c < width.size(); ++c)
      width[c] = std::max(width[c], row[c].size());
  auto line = [&](const std::vector<std::string>& cells) {
    std::string s;
    for (std::size_t c = 0; c < width.size(); ++c) {
      std::string cell = c < cells.size() ? cells[c] : std::string();
      s += (c ? " | " : "| ") + cell + std::string(width[c] - cell.size(), ' ');
    }
    return s + " |";
  };
  std::string rule = "|";
  for (std::size_t w : width) rule += std::string(w + 2, '-') + "|";
  std::string out = line(header) + "\n" + rule;
  for (const auto& row : rows) out += "\n" + line(row);
  return out;
}

}  // namespace

// Filters by property id and keeps the class's own order, which ResultTables uses for both its
// header and its rows.
std::vector<const CMetaProperty*> ResultProperties(const CMetaClass& mc) {
  std::vector<const CMetaProperty*> out;
  for (const CMetaProperty* p : mc.GetAllProperties())
    if (p->GetId() != CScriptable::PROP_NAME && p->GetId() != CScriptable::PROP_ACTIVE) out.push_back(p);
  return out;
}

std::vector<CScriptable*> ReportObjects(const std::vector<CScriptable*>& projectTree,
                                        const std::vector<uint32_t>& commands) {
  // The project tree goes in first and unchanged, so its order leads the report; seen is filled
  // from it to keep a command's walk from listing such an object twice.
  std::vector<CScriptable*> out = projectTree;
  std::set<CScriptable*> seen(out.begin(), out.end());
  std::function<void(CScriptable*)> walk = [&](CScriptable* obj) {
    // An object met before ends the walk on that branch, which also stops a cycle from recursing
    // forever.
    if (!seen.insert(obj).second) return;
    out.push_back(obj);
    for (CScriptable* child : obj->GetObjects(kel::framework::NULL_CLASS_ID, ParentChild))
      if (!child->IsDeleted()) walk(child);
  };
  // Handles that no longer resolve, or whose object is marked deleted, are skipped without an
  // error.
  for (uint32_t h : commands)
    if (CScriptable* cmd = CHandleRegistry::Instance().Find(h); cmd && !cmd->IsDeleted()) walk(cmd);
  return out;
}

ReportResults::ReportResults(const std::vector<uint32_t>& commands) {
  for (std::size_t i = 0; i < commands.size(); ++i)
    if (commands[i]) m_position.emplace(commands[i], i);
}

std::vector<CScriptable*> ReportResults::Find(CScriptable* project) const {
  kel::framework::ScriptableVec results;
  CHandleRegistry::Instance().ObjectsOfClass(CResult::CLASS_ID, results);
  // The trees that hold a result: the project's, and those of commands, in step order.
  bool inProject = false;
  std::map<std::size_t, CScriptable*> commands;
  for (CScriptable* r : results) {
    CScriptable* root = r;
    while (CScriptable* parent = root->GetParent()) root = parent;
    if (project && root == project) {
      inProject = true;
    } else if (auto it = m_position.find(root->GetObjectHandle()); it != m_position.end()) {
      commands.emplace(it->second, root);
    }
  }
  std::vector<CScriptable*> out;
  const auto add = [&](CScriptable* root) {
    if (root->IsTypeOf(CResult::CLASS_ID) && !root->IsDeleted()) out.push_back(root);
    kel::framework::ScriptableVec found;
    kel::framework::CScriptableLocator::GetObjects(found, CResult::CLASS_ID, root);
    out.insert(out.end(), found.begin(), found.end());
  };
  if (inProject) add(project);
  for (const auto& [step, cmd] : commands)
    if (!cmd->IsDeleted()) add(cmd);
  return out;
}

nlohmann::ordered_json ObjectToJson(const CScriptable& obj, const SecretMask& mask) {
  nlohmann::ordered_json props = nlohmann::ordered_json::object();
  for (const CMetaProperty* p : obj.GetMetaClass().GetAllProperties())
    props[p->GetName()] = PropertyToJson(obj, *p, mask);
  nlohmann::ordered_json results = nlohmann::ordered_json::array();
  for (CScriptable* r : obj.GetObjects(kel::framework::NULL_CLASS_ID, ResultChild))
    results.push_back(r->GetObjectHandle());
  return {{"handle", obj.GetObjectHandle()},
          {"class", obj.GetMetaClass().GetName()},
          {"name", mask.Apply(obj.GetName())},
          {"parent", ParentHandle(obj)},
          {"properties", props},
          {"resultChildren", results}};
}

namespace {

nlohmann::ordered_json StepToJson(const StepOutcome& s, const SecretMask& mask) {
  nlohmann::ordered_json files = nlohmann::ordered_json::array();
  for (const FileChange& f : s.files) files.push_back({{"path", mask.Apply(f.path)}, {"change", f.change}});
  return {{"index", s.index},
          {"command", s.command},
          {"name", s.name},
          {"outcome", OutcomeText(s)},
          {"expect", s.expectPassed ? "passed" : "failed"},
          {"asExpected", s.AsExpected()},
          {"passFailState",
           s.passFailState < 0 ? nlohmann::ordered_json() : nlohmann::ordered_json(s.passFailState)},
          {"status", s.status},
          {"errorText", s.errorText},
          {"durationMs", s.durationMs},
          {"handle", s.handle},
          {"files", files},
          {"teardown", s.teardown},
          {"interrupted", s.interrupted}};
}

std::string Dump(const nlohmann::ordered_json& value) {
  return value.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// `value` as the dump of a whole report shows it `depth` levels down: a dump of its own starts its lines
// at column 0. Strings are escaped in a dump, so every line break in it is the layout's.
void AppendDump(std::string& out, const nlohmann::ordered_json& value, std::size_t depth) {
  const std::string text = Dump(value);
  const std::string indent(2 * depth, ' ');
  std::size_t from = 0;
  for (std::size_t nl = text.find('\n'); nl != std::string::npos; nl = text.find('\n', from)) {
    out.append(text, from, nl + 1 - from).append(indent);
    from = nl + 1;
  }
  out.append(text, from, std::string::npos);
}

// An array of `count` items one level down, one item at a time, laid out as a dump of the whole array
// lays it out; the text goes out whenever a chunk of it is ready.
void AppendArray(std::string& piece, std::size_t count,
                 const std::function<nlohmann::ordered_json(std::size_t)>& item,
                 const std::function<void()>& flush) {
  if (count == 0) {
    piece += "[]";
    return;
  }
  for (std::size_t i = 0; i < count; ++i) {
    piece += i ? ",\n    " : "[\n    ";
    AppendDump(piece, item(i), 2);
    if (piece.size() >= 64 * 1024) flush();
  }
  piece += "\n  ]";
}

}  // namespace

void WriteReport(const std::vector<StepOutcome>& steps, const std::vector<CScriptable*>& objects,
                 const std::vector<CollectedLine>& log, const SecretMask& mask,
                 const nlohmann::ordered_json& tail, const std::map<std::string, ReportArray>& arrays,
                 const std::function<void(const std::string&)>& out) {
  std::string piece = "{";
  bool first = true;
  auto member = [&](const std::string& key) {
    piece += first ? "\n  " : ",\n  ";
    first = false;
    piece += Dump(key) + ": ";
  };
  auto flush = [&] {
    out(piece);
    piece.clear();
  };
  member("steps");
  AppendArray(
      piece, steps.size(), [&](std::size_t i) { return StepToJson(steps[i], mask); }, flush);

  member("objects");
  nlohmann::ordered_json jresults = nlohmann::ordered_json::array();
  AppendArray(
      piece, objects.size(),
      [&](std::size_t i) {
        if (objects[i]->IsTypeOf(CResult::CLASS_ID)) jresults.push_back(objects[i]->GetObjectHandle());
        return ObjectToJson(*objects[i], mask);
      },
      flush);

  member("results");
  AppendDump(piece, jresults, 1);
  member("log");
  AppendArray(
      piece, log.size(),
      [&](std::size_t i) {
        const CollectedLine& l = log[i];
        return nlohmann::ordered_json{
            {"logger", l.logger}, {"level", kel::framework::ToString(l.level)}, {"text", l.text}};
      },
      flush);
  for (const auto& item : tail.items()) {
    member(item.key());
    if (auto a = arrays.find(item.key()); a != arrays.end())
      AppendArray(piece, a->second.size, a->second.item, flush);
    else
      AppendDump(piece, item.value(), 1);
  }
  piece += "\n}\n";
  flush();
}

std::vector<std::string> ResultTables(const std::vector<CScriptable*>& objects, const SecretMask& mask) {
  std::vector<const CMetaClass*> order;
  std::map<const CMetaClass*, std::vector<const CScriptable*>> byClass;
  for (const CScriptable* obj : objects) {
    if (!obj->IsTypeOf(CResult::CLASS_ID)) continue;
    const CMetaClass* mc = &obj->GetMetaClass();
    if (!byClass.count(mc)) order.push_back(mc);
    byClass[mc].push_back(obj);
  }
  std::vector<std::string> out;
  for (const CMetaClass* mc : order) {
    const auto props = ResultProperties(*mc);
    std::vector<std::string> header = {"Handle", "Owner", "Name"};
    for (const CMetaProperty* p : props) header.push_back(p->GetName());
    std::vector<std::vector<std::string>> rows;
    for (const CScriptable* obj : byClass[mc]) {
      std::vector<std::string> row = {std::to_string(obj->GetObjectHandle()),
                                      mask.Apply(OwnerLabel(obj->GetParent())),
                                      mask.Apply(obj->GetName())};
      for (const CMetaProperty* p : props) row.push_back(PropertyToText(*obj, *p, mask));
      rows.push_back(std::move(row));
    }
    out.push_back(mc->GetName() + "\n" + Table(header, rows));
  }
  return out;
}

}  // namespace edc_host
