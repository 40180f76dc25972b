// Reading the mapping files of T device types (the options object joining a project reads the alias file
// and every type's CommandMap.xml) next to a raw SAX parse of the same files that only visits their
// elements. Prints the ratio of the medians per T.
#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>
#include <xercesc/parsers/SAXParser.hpp>
#include <xercesc/sax/HandlerBase.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include "BenchRatio.h"
#include "kelhost/Command.h"
#include "kelhost/KelSystem.h"
#include "kelhost/KelSystemConfiguration.h"
#include "kelhost/Logger.h"
#include "kelhost/Project.h"
#include "kelhost/ScriptableCreator.h"
#include "kelhost/TaskManager.h"
#include "library/ExternalDeviceAddNewTypeCommand.h"
#include "library/ExternalDeviceOption.h"
#include "library/ExternalDeviceSaveCommandMappingCommand.h"
#include "library/ExternalDeviceTypeConfig.h"

namespace {

namespace fs = std::filesystem;

const char* const kCommandTypes[] = {
    "GET_ALLPORTS",   "GET_PORTSTATUS", "LOAD_CONFIG", "WRITE_CONFIG", "RESET",   "START_PORTSTATS",
    "CUSTOM_POLLING", "CUSTOM1",        "CUSTOM2",     "CUSTOM3",      "CUSTOM4", "CUSTOM5",
    "CUSTOM6",        "CUSTOM7",        "CUSTOM8",     "CUSTOM9",      "CUSTOM10"};

fs::path BenchRoot() {
  static const fs::path root = [] {
    fs::path dir = fs::temp_directory_path() / ("edc-bench-mapping-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    return dir;
  }();
  return root;
}

// The libraries of the benchmarks: plain (mappings whose test cases are not there), recorded (the test
// cases are in place, as in a library the plug-in has filled, each mapping with a last-write time), and one
// of the plain kind for the adds, whose saves rewrite its files.
enum class Kind { kPlain, kRecorded, kForAdds };
std::string LibraryName(int types, Kind kind) {
  const char* const suffixes[] = {"", "-recorded", "-adds"};
  return std::to_string(types) + suffixes[static_cast<int>(kind)];
}

// The library of `types` device types, each mapping every command; made once per size. Returns the files.
const std::vector<std::string>& Library(int types, Kind kind = Kind::kPlain) {
  const bool recorded = kind == Kind::kRecorded;
  static std::map<std::string, std::vector<std::string>> made;
  auto& files = made[LibraryName(types, kind)];
  if (!files.empty()) return files;
  const fs::path testCases =
      BenchRoot() / LibraryName(types, kind) / "Templates/ExternalDevice/Quorvel/test_cases";
  fs::create_directories(testCases);
  std::ofstream alias(testCases / "CommandAliasConfig.xml");
  alias << "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\" ?>\n<Configuration>\n";
  for (const char* type : kCommandTypes)
    alias << "  <CustomizedCommand type=\"" << type << "\" alias=\"\"/>\n";
  alias << "</Configuration>\n";
  files.push_back((testCases / "CommandAliasConfig.xml").string());
  for (int t = 0; t < types; ++t) {
    const fs::path folder = testCases / ("Type" + std::to_string(t));
    fs::create_directories(folder);
    std::ofstream map(folder / "CommandMap.xml");
    map << "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\" ?>\n<Configuration>\n";
    for (const char* type : kCommandTypes) {
      map << "  <Command type=\"" << type << "\" template=\"./" << type
          << ".vxtc\" sessionType=\"0\" lastWriteTime=\"" << (recorded ? "1700000000" : "0") << "\"/>\n";
      if (recorded) std::ofstream(folder / (std::string(type) + ".vxtc")) << "recorded\n";
    }
    map << "</Configuration>\n";
    files.push_back((folder / "CommandMap.xml").string());
  }
  return files;
}

// Points the host's folders at the library of `types` device types.
void UseLibrary(int types, Kind kind = Kind::kPlain) {
  using kel::framework::CKelSystem;
  fs::create_directories(BenchRoot() / "root/ExternalDevice");
  CKelSystem::SetTemplateRootPath((BenchRoot() / "root").string());
  CKelSystem::SetApplicationCommonDataPath((BenchRoot() / LibraryName(types, kind)).string());
  CKelSystem::SetApplicationInstallPath((BenchRoot() / "install/bin").string());
}

void RunMappingLoad(benchmark::State& state, Kind kind) {
  const int types = static_cast<int>(state.range(0));
  Library(types, kind);
  UseLibrary(types, kind);
  kel::framework::CTaskHold hold;
  for (auto _ : state) {
    auto* project = kel::framework::CScriptableCreator::Create(kel::framework::CProject::CLASS_ID);
    state.PauseTiming();
    if (project == nullptr || kel::configurator::CExternalDeviceOption::GetCurrentOptionObject() == nullptr) {
      state.SkipWithError("no project or options object");
      break;
    }
    project->MarkDelete();
    kel::framework::CProject::SetCurrentActiveInstance(nullptr);
    kel::framework::KelSystemConfiguration::Clear();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * types);
}

void BM_MappingLoad(benchmark::State& state) { RunMappingLoad(state, Kind::kPlain); }
void BM_MappingLoadRecorded(benchmark::State& state) { RunMappingLoad(state, Kind::kRecorded); }

// Visits every element and attribute, as a reader of these files must, and keeps nothing.
class CCountingHandler : public xercesc::HandlerBase {
 public:
  void startElement(const XMLCh* const, xercesc::AttributeList& attributes) override {
    ++elements;
    for (XMLSize_t i = 0; i < attributes.getLength(); ++i) benchmark::DoNotOptimize(attributes.getValue(i));
  }
  uint64_t elements = 0;
};

void RunRawSax(benchmark::State& state, Kind kind) {
  const auto& files = Library(static_cast<int>(state.range(0)), kind);
  // Started once, outside the loop, as the plug-in keeps the library up from its first use.
  xercesc::XMLPlatformUtils::Initialize();
  for (auto _ : state) {
    xercesc::SAXParser parser;
    CCountingHandler handler;
    parser.setDocumentHandler(&handler);
    parser.setErrorHandler(&handler);
    for (const std::string& file : files) parser.parse(file.c_str());
    benchmark::DoNotOptimize(handler.elements);
  }
  xercesc::XMLPlatformUtils::Terminate();
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_RawSax(benchmark::State& state) { RunRawSax(state, Kind::kPlain); }
void BM_RawSaxRecorded(benchmark::State& state) { RunRawSax(state, Kind::kRecorded); }

// What a command asks for each session: the test case mapped to a command of the session's device type,
// here the last type read and a command whose test case is there. Should not grow with T.
void BM_TemplateLookup(benchmark::State& state) {
  const int types = static_cast<int>(state.range(0));
  Library(types);
  const std::string type = "Type" + std::to_string(types - 1);
  std::ofstream(BenchRoot() / std::to_string(types) / "Templates/ExternalDevice/Quorvel/test_cases" / type /
                "CUSTOM5.vxtc")
      << "recorded\n";
  UseLibrary(types);
  kel::framework::CTaskHold hold;
  auto* project = kel::framework::CScriptableCreator::Create(kel::framework::CProject::CLASS_ID);
  using kel::configurator::CExternalDeviceOption;
  if (project == nullptr ||
      CExternalDeviceOption::GetTemplateFileName(type, CExternalDeviceOption::CUSTOM5).empty()) {
    state.SkipWithError("the test case of the last type was not read");
  } else {
    for (auto _ : state) {
      benchmark::DoNotOptimize(
          CExternalDeviceOption::GetTemplateFileName(type, CExternalDeviceOption::CUSTOM5));
    }
  }
  if (project != nullptr) project->MarkDelete();
  kel::framework::CProject::SetCurrentActiveInstance(nullptr);
  kel::framework::KelSystemConfiguration::Clear();
}

// --- Adding a device type to a library of T types ---

fs::path TestCases(int types) {
  return BenchRoot() / LibraryName(types, Kind::kForAdds) / "Templates/ExternalDevice/Quorvel/test_cases";
}
fs::path Profiles(int types) {
  return BenchRoot() / LibraryName(types, Kind::kForAdds) /
         "Templates/ExternalDevice/Quorvel/session_profiles";
}

// The generic profiles every new type starts from.
void WriteGenericProfiles(int types) {
  fs::create_directories(Profiles(types));
  for (const char* kind : {"telnet", "ssh"}) {
    std::ofstream(Profiles(types) / ("common_" + std::string(kind) + "_.vxsp"))
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<sessionProfile>\n  <sessionProperties type=\""
        << kind
        << "\">\n    <TerminalProperties>\n      <prompts inherit=\"false\">\n        <item name=\"prompt1\">"
           "<Content>#</Content></item>\n      </prompts>\n    </TerminalProperties>\n  "
           "</sessionProperties>\n"
           "</sessionProfile>\n";
  }
}

bool RunCommand(kel::framework::CScriptable* object) {
  auto* command = dynamic_cast<kel::framework::CCommand*>(object);
  const bool passed = command != nullptr && command->Execute(false);
  if (object != nullptr) object->MarkDelete();
  return passed;
}

bool AddType(const std::string& type) {
  using kel::configurator::CExternalDeviceAddNewTypeCommand;
  auto* add = dynamic_cast<CExternalDeviceAddNewTypeCommand*>(
      kel::framework::CScriptableCreator::Create(CExternalDeviceAddNewTypeCommand::CLASS_ID));
  if (add != nullptr) add->SetExternalDeviceType(type);
  return RunCommand(add);
}

// Takes an added type away again: its config, folder and profiles.
void RemoveType(int types, const std::string& type) {
  if (auto* config = kel::configurator::CExternalDeviceOption::GetDutTypeConfig(type)) config->MarkDelete();
  fs::remove_all(TestCases(types) / type);
  for (const char* kind : {"telnet", "ssh"})
    fs::remove(Profiles(types) / ("common_" + std::string(kind) + "_" + type + ".vxsp"));
}

// The files below the test-case root with their inode and modification time.
std::map<std::string, std::pair<uintmax_t, int64_t>> Stamps(int types) {
  std::map<std::string, std::pair<uintmax_t, int64_t>> stamps;
  for (const auto& entry : fs::recursive_directory_iterator(TestCases(types))) {
    struct stat st;
    if (!entry.is_regular_file() || ::stat(entry.path().c_str(), &st) != 0) continue;
    stamps[entry.path().string()] = {st.st_ino, st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec};
  }
  return stamps;
}

std::map<int, std::size_t> g_filesWrittenByAdd;

// One add of a new type to the library of `types` types, read and saved once before.
void BM_AddType(benchmark::State& state) {
  const int types = static_cast<int>(state.range(0));
  Library(types, Kind::kForAdds);
  WriteGenericProfiles(types);
  UseLibrary(types, Kind::kForAdds);
  kel::framework::CTaskHold hold;
  auto* project = kel::framework::CScriptableCreator::Create(kel::framework::CProject::CLASS_ID);
  // The library in the layout the save writes, as a library the plug-in has saved before is.
  if (project == nullptr || !RunCommand(kel::framework::CScriptableCreator::Create(
                                kel::configurator::CExternalDeviceSaveCommandMappingCommand::CLASS_ID))) {
    state.SkipWithError("no project, or the library could not be saved");
  } else {
    // What one add writes: files whose bytes changed only.
    const auto before = Stamps(types);
    if (!AddType("Probe")) state.SkipWithError("the add failed");
    std::size_t written = 0;
    for (const auto& file : Stamps(types)) {
      const auto it = before.find(file.first);
      if (it == before.end() || it->second != file.second) ++written;
    }
    g_filesWrittenByAdd[types] = written;
    RemoveType(types, "Probe");
    int added = 0;
    for (auto _ : state) {
      const std::string type = "Added" + std::to_string(added++);
      if (!AddType(type)) {
        state.SkipWithError("the add failed");
        break;
      }
      state.PauseTiming();
      RemoveType(types, type);
      state.ResumeTiming();
    }
  }
  if (project != nullptr) project->MarkDelete();
  kel::framework::CProject::SetCurrentActiveInstance(nullptr);
  kel::framework::KelSystemConfiguration::Clear();
}

// The same files made raw: the folder, the two profiles copied, the new type's mapping file written beside
// and renamed into place, as the save writes it.
void BM_RawAddType(benchmark::State& state) {
  const int types = static_cast<int>(state.range(0));
  Library(types, Kind::kForAdds);
  WriteGenericProfiles(types);
  std::string map = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\" ?>\n<Configuration>\n\n";
  for (const char* type : kCommandTypes) {
    map += "  <Command type=\"" + std::string(type) +
           "\" template=\"./\" sessionType=\"0\" lastWriteTime=\"0\"/>\n\n";
  }
  map += "</Configuration>\n";
  int added = 0;
  for (auto _ : state) {
    const std::string type = "Raw" + std::to_string(added++);
    const fs::path folder = TestCases(types) / type;
    fs::create_directory(folder);
    for (const char* kind : {"telnet", "ssh"}) {
      fs::copy_file(Profiles(types) / ("common_" + std::string(kind) + "_.vxsp"),
                    Profiles(types) / ("common_" + std::string(kind) + "_" + type + ".vxsp"));
    }
    {
      std::ofstream out(folder / ".CommandMap.xml.tmp", std::ios::binary);
      out << map;
    }
    fs::rename(folder / ".CommandMap.xml.tmp", folder / "CommandMap.xml");
    state.PauseTiming();
    RemoveType(types, type);
    state.ResumeTiming();
  }
}

BENCHMARK(BM_MappingLoad)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawSax)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MappingLoadRecorded)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawSaxRecorded)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();
// After the loads, which it must not change: it adds a test case to the last type.
BENCHMARK(BM_TemplateLookup)->Arg(10)->Arg(100)->Arg(1000)->UseRealTime();
BENCHMARK(BM_AddType)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawAddType)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Adds one size and its ratio to a row's "10 / 100" and "1.20 / 1.31" columns.
void AppendSize(std::string& sizes, std::string& ratios, int size, double ratio) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", ratio);
  sizes += (sizes.empty() ? "" : " / ") + std::to_string(size);
  ratios += (ratios.empty() ? "" : " / ") + std::string(text);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // The joins warn about a missing Vantor application and Tcl library every time; keep the table readable.
  kel::framework::BLLLoggerFactory::GetInstance()->SetConsoleEnabled(false);
  edc_bench::CRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::string sizes, ratios;
  for (int types : {10, 100, 1000}) {
    const double load = reporter.Ns("BM_MappingLoad/" + std::to_string(types) + "/");
    const double raw = reporter.Ns("BM_RawSax/" + std::to_string(types) + "/");
    if (load <= 0 || raw <= 0) continue;
    std::printf("mapping load / raw SAX, %d types: %.2f ms / %.2f ms = %.2f\n", types, load / 1e6, raw / 1e6,
                load / raw);
    AppendSize(sizes, ratios, types, load / raw);
  }
  if (!ratios.empty()) {
    std::printf(
        "row: reading the mapping files of T device types vs raw SAX parsing of the same files | %s | %s | "
        "at most 2.0, linear\n",
        sizes.c_str(), ratios.c_str());
  }
  const double recordedLoad = reporter.Ns("BM_MappingLoadRecorded/1000/");
  const double recordedRaw = reporter.Ns("BM_RawSaxRecorded/1000/");
  if (recordedLoad > 0 && recordedRaw > 0) {
    std::printf("mapping load / raw SAX, 1000 types, test cases in place: %.2f ms / %.2f ms = %.2f\n",
                recordedLoad / 1e6, recordedRaw / 1e6, recordedLoad / recordedRaw);
    std::printf(
        "row: the same with the mapped test cases in place (each found and stored with its time) | 1000 | "
        "%.2f | at most 2.0\n",
        recordedLoad / recordedRaw);
  }
  std::string lookupSizes, lookupRatios;
  const double lookup10 = reporter.Ns("BM_TemplateLookup/10/");
  for (int types : {100, 1000}) {
    const double lookup = reporter.Ns("BM_TemplateLookup/" + std::to_string(types) + "/");
    if (lookup <= 0 || lookup10 <= 0) continue;
    std::printf("template look-up, %d types / 10 types: %.0f ns / %.0f ns = %.2f\n", types, lookup, lookup10,
                lookup / lookup10);
    AppendSize(lookupSizes, lookupRatios, types, lookup / lookup10);
  }
  if (!lookupRatios.empty()) {
    std::printf(
        "row: a session's test-case look-up with T device types vs with 10 | %s | %s | at most 1.5, flat\n",
        lookupSizes.c_str(), lookupRatios.c_str());
  }
  std::string addSizes, addRatios, written;
  for (int types : {1000, 5000}) {
    const double add = reporter.Ns("BM_AddType/" + std::to_string(types) + "/");
    const double raw = reporter.Ns("BM_RawAddType/" + std::to_string(types) + "/");
    if (add <= 0 || raw <= 0) continue;
    std::printf(
        "adding a type to %d types / its files made raw: %.2f ms / %.2f ms = %.2f; files written: %zu\n",
        types, add / 1e6, raw / 1e6, add / raw, g_filesWrittenByAdd[types]);
    AppendSize(addSizes, addRatios, types, add / raw);
    written += (written.empty() ? "" : " / ") + std::to_string(g_filesWrittenByAdd[types]);
  }
  if (!addRatios.empty()) {
    std::printf(
        "row: adding a device type to a library of T types vs making its folder and files raw (files the add "
        "writes: %s) | %s | %s | its own files only; flat\n",
        written.c_str(), addSizes.c_str(), addRatios.c_str());
  }
  fs::remove_all(BenchRoot());
  benchmark::Shutdown();
  return 0;
}
