// Reading the mapping files into device types, command mappings and aliases, the lookups over them, and
// writing them back with the save-mapping command.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <utility>
#include <vector>

#include "../options/OptionsFixture.h"
#include "kelhost/HandleRegistry.h"
#include "library/ExternalDeviceCommandAliasConfig.h"
#include "library/ExternalDeviceCommandConfig.h"
#include "library/ExternalDeviceSaveCommandMappingCommand.h"
#include "library/ExternalDeviceTypeConfig.h"

using namespace kel::configurator;
using edc_test::ReadFile;
using kel::framework::CScriptable;
using kel::framework::CScriptableCreator;
using kel::framework::LogLevel;
using Opt = CExternalDeviceOption;

namespace {

// Puts mapping files into a library on disk, lets CreateProject read them into objects, and checks
// those objects or the files a save writes from them. Files must be in place before CreateProject;
// a test that changes them later calls ReadCmdMapFromFile or makes a second project to have them
// read. Objects are reached through the static lookups of Opt, which answer from the current
// project.
class MappingFilesTest : public edc_test::OptionsFixture {
 protected:
  void WriteAliasFile(const std::string& body) {
    data.Write("Templates/ExternalDevice/Quorvel/test_cases/CommandAliasConfig.xml",
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Configuration>\n" + body + "</Configuration>\n");
  }
  void WriteCommandMap(const std::string& type, const std::string& body) {
    data.Write("Templates/ExternalDevice/Quorvel/test_cases/" + type + "/CommandMap.xml",
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Configuration>\n" + body + "</Configuration>\n");
  }
  // The tests use only the path and the presence of the file, not its text. Writing it also makes
  // the type's folder, and a folder below test_cases is what makes a type.
  std::string AddTestCase(const std::string& rel) {
    return data.Write("Templates/ExternalDevice/Quorvel/test_cases/" + rel, "recorded\n");
  }
  // These belong to the commands with a fixed test case. They lie in the script folder shared by
  // the types, not in a type's own folder.
  void AddFixedTestCases() {
    for (const char* name : {"telnetconnection.vxtc", "sshconnection.vxtc", "stopconnection.vxtc"}) {
      data.Write(std::string("Templates/ExternalDevice/EDCScript/Vexor/") + name, "fixed\n");
    }
  }
  // Keeps the order of GetObjects, which TypeWithoutCommandMap relies on when it compares
  // positions with command numbers.
  std::vector<CExternalDeviceCommandConfig*> Commands(CExternalDeviceTypeConfig* type) const {
    std::vector<CExternalDeviceCommandConfig*> commands;
    for (CScriptable* obj : type->GetObjects(CExternalDeviceCommandConfig::CLASS_ID)) {
      commands.push_back(dynamic_cast<CExternalDeviceCommandConfig*>(obj));
    }
    return commands;
  }
  // Runs the save as a command object. Result and status are taken before MarkDelete, after which
  // the object must not be used. The result is false as soon as one file was refused, even when
  // others were written.
  bool RunSave(std::string* status = nullptr) {
    auto* command = dynamic_cast<CExternalDeviceSaveCommandMappingCommand*>(
        CScriptableCreator::Create(CExternalDeviceSaveCommandMappingCommand::CLASS_ID));
    EXPECT_NE(command, nullptr);
    command->Execute();
    const bool passed = command->IsPassed();
    if (status != nullptr) *status = command->GetStatus();
    command->MarkDelete();
    return passed;
  }
  std::string MapFile(const std::string& type) const {
    return ReadFile(TypeFolder(type) + "/CommandMap.xml");
  }
  std::string AliasFile() const { return ReadFile(TestCaseRoot() + "/CommandAliasConfig.xml"); }
  // Types Lab1 and Lab2, read and saved once: their files in the layout the save writes.
  void SaveTwoTypes() {
    // An empty folder is enough for a type; the first save then gives it a mapping file.
    std::filesystem::create_directories(TypeFolder("Lab1"));
    std::filesystem::create_directories(TypeFolder("Lab2"));
    CreateProject();
    // A failed ASSERT leaves only this helper, so callers wrap the call in ASSERT_NO_FATAL_FAILURE
    // to stop as well.
    ASSERT_TRUE(RunSave());
  }
  // What a write changes: a file replaced has another inode, one written in place another time.
  static std::pair<uintmax_t, int64_t> Stamp(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    // Seconds and nanoseconds in one 64-bit number: 1700000000 s becomes 1.7e18, below the limit
    // of about 9.2e18. Whole seconds would miss a second write made soon after the first.
    return {st.st_ino, st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec};
  }
};

// The declaration the save writes. It differs from the one the helpers above write, by standalone
// and the space before the end, so a file from a helper never equals a saved one.
const char kHeader[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\" ?>\n";

}  // namespace

// A type without a mapping file still gets a config for every command, numbered 0 to 19 in order.
// The first three have a fixed test case; the other 17 start unmapped.
TEST_F(MappingFilesTest, TypeWithoutCommandMap) {
  AddFixedTestCases();
  std::filesystem::create_directories(TypeFolder("Lab1"));
  CreateProject();
  CExternalDeviceTypeConfig* type = Opt::GetDutTypeConfig("Lab1");
  ASSERT_NE(type, nullptr);
  const auto commands = Commands(type);
  ASSERT_EQ(commands.size(), 20u);
  for (uint8_t t = 0; t < 20; ++t) {
    EXPECT_EQ(commands[t]->GetCommand(), t);
    EXPECT_EQ(commands[t]->GetHasFixedTestCase(), t < 3);
    if (t >= 3) {
      EXPECT_EQ(commands[t]->GetTestCaseFileName(), "");
    }
  }
  EXPECT_EQ(Opt::GetTemplateFileName("Lab1", Opt::TELNET_SESSION_CONNECT),
            ScriptLibrary() + "/telnetconnection.vxtc");
  EXPECT_EQ(Opt::GetTemplateFileName("Lab1", Opt::SESSION_DISCONNECT),
            ScriptLibrary() + "/stopconnection.vxtc");
  // A command without a test case and a type that does not exist both give an empty name, so a
  // caller cannot tell them apart by the result.
  EXPECT_EQ(Opt::GetTemplateFileName("Lab1", Opt::GET_ALLPORTS), "");
  EXPECT_EQ(Opt::GetTemplateFileName("NoSuchType", Opt::GET_ALLPORTS), "");
  auto warn =
      log.Find("command mapping configuration file: " + TypeFolder("Lab1") + "/CommandMap.xml doesn't exist");
  ASSERT_TRUE(warn.has_value());
  EXPECT_EQ(warn->logger, "user.Device.configurator");
}

// Two lookups are compared: the path a command config holds, and the one GetTemplateFileName
// builds from the type's folder.
TEST_F(MappingFilesTest, TemplateFileNameCases) {
  AddTestCase("Lab1/ping.vxtc");
  AddTestCase("Lab1/sub/deep.vxtc");
  WriteCommandMap(
      "Lab1",
      "  <Command type=\"CUSTOM3\" template=\"./ping.vxtc\" sessionType=\"1\" lastWriteTime=\"77\"/>\n"
      "  <Command type=\"CUSTOM4\" template=\"./sub/deep.vxtc\"/>\n");
  CreateProject();
  // Mapped: looked for by file name in the type's own folder.
  EXPECT_EQ(Opt::GetTemplateFileName("Lab1", Opt::CUSTOM3), TypeFolder("Lab1") + "/ping.vxtc");
  // The "./" of the file stands for the type's folder and is resolved on reading.
  EXPECT_EQ(Opt::GetCommandConfig("Lab1", Opt::CUSTOM3)->GetTestCaseFileName(),
            TypeFolder("Lab1") + "/ping.vxtc");
  EXPECT_EQ(Opt::GetCommandConfig("Lab1", Opt::CUSTOM3)->GetSessionType(), 1);
  EXPECT_EQ(Opt::GetCommandConfig("Lab1", Opt::CUSTOM3)->GetLastWriteTime(), 77u);
  EXPECT_EQ(Opt::GetCommandConfig("Lab1", Opt::CUSTOM4)->GetTestCaseFileName(),
            TypeFolder("Lab1") + "/sub/deep.vxtc");
  // Only the last part of the path is joined to the type's folder: sub/deep.vxtc in the config
  // gives deep.vxtc here.
  EXPECT_EQ(Opt::GetTemplateFileName("Lab1", Opt::CUSTOM4), TypeFolder("Lab1") + "/deep.vxtc");
  // Fixed without the EDCScript files: nothing to run.
  EXPECT_EQ(Opt::GetTemplateFileName("Lab1", Opt::SSH_SESSION_CONNECT), "");
  // VMachine answers by name, whether or not such an object exists.
  EXPECT_EQ(Opt::GetTemplateFileName("VMachine", Opt::GET_ALLPORTS), "vmachine.vxtc");
  // With the object gone, the next answer can come from the name alone.
  Opt::GetDutTypeConfig("VMachine")->MarkDelete();
  EXPECT_EQ(Opt::GetTemplateFileName("VMachine", Opt::CUSTOM10), "vmachine.vxtc");
}

// Each element below is off in one way, and the checks show how much of it is kept. The general
// rule is that a bad value costs at most its own element, while broken XML ends the reading at
// that point and keeps what came before.
TEST_F(MappingFilesTest, ReadersOnImperfectFiles) {
  AddTestCase("Lab1/ping.vxtc");
  // Here the order of attributes counts: an alias that comes before its type has no command to go
  // to and is dropped. Depth does not count, so an element nested in another is read.
  WriteAliasFile(
      "  <CustomizedCommand type=\"CUSTOM1\" alias=\"first\"/>\n"
      "  <CustomizedCommand alias=\"ignored\" type=\"CUSTOM2\"/>\n"
      "  <CustomizedCommand type=\"NOT_A_TYPE\" alias=\"x\"/>\n"
      "  <Other><CustomizedCommand type=\"CUSTOM3\" alias=\"nested\"/></Other>\n");
  // In this file a session type may come before the command type and still be kept, as the CUSTOM1
  // element shows. The last element is left open, so the end tag of the root does not match it and
  // the parser reports a fatal error there.
  WriteCommandMap(
      "Lab1",
      "  <Command type=\"NOT_A_TYPE\" template=\"./ping.vxtc\"/>\n"
      "  <Command template=\"./ping.vxtc\"/>\n"
      "  <Command sessionType=\"1\" type=\"CUSTOM1\" template=\"./ping.vxtc\"/>\n"
      "  <Command type=\"CUSTOM2\" template=\"./missing.vxtc\" sessionType=\"1\" lastWriteTime=\"9\"/>\n"
      "  <Command type=\"CUSTOM5\" template=\"./ping.vxtc\" sessionType=\"x1\" lastWriteTime=\"-3\"/>\n"
      "  <SessionProfilerRef filePath=\"common_ssh_Lab1.vxsp\" lastWriteTime=\"11\"/>\n"
      "  <SessionProfilerRef filePath=\"/abs/common_telnet_.vxsp\"/>\n"
      "  <Command type=\"CUSTOM6\" template=\"./ping.vxtc\">\n");  // left open
  CreateProject();

  EXPECT_EQ(Opt::GetCommandAlias(Opt::CUSTOM1), "first");
  EXPECT_EQ(Opt::GetCommandAlias(Opt::CUSTOM2), "");  // "type" not first
  EXPECT_EQ(Opt::GetCommandAlias(Opt::CUSTOM3), "nested");
  EXPECT_TRUE(log.Contains("unknown command type(NOT_A_TYPE) in CommandAliasConfig.xml"));
  // The command map's unknown type is ignored without a line.
  EXPECT_FALSE(log.Contains("unknown command type(NOT_A_TYPE) in CommandMap.xml"));

  CExternalDeviceTypeConfig* type = Opt::GetDutTypeConfig("Lab1");
  ASSERT_NE(type, nullptr);
  // Elements with an unknown or missing type neither add a config nor cost one.
  EXPECT_EQ(Commands(type).size(), 20u);
  const std::string ping = TypeFolder("Lab1") + "/ping.vxtc";
  EXPECT_EQ(type->GetCommandConfig(Opt::CUSTOM1)->GetTestCaseFileName(), ping);
  EXPECT_EQ(type->GetCommandConfig(Opt::CUSTOM1)->GetSessionType(), 1);
  // A missing test case ends the element: the attributes after it are not read.
  EXPECT_EQ(type->GetCommandConfig(Opt::CUSTOM2)->GetTestCaseFileName(), "");
  EXPECT_EQ(type->GetCommandConfig(Opt::CUSTOM2)->GetSessionType(), 0);
  EXPECT_EQ(type->GetCommandConfig(Opt::CUSTOM2)->GetLastWriteTime(), 0u);
  // Values that are not numbers are skipped.
  EXPECT_EQ(type->GetCommandConfig(Opt::CUSTOM5)->GetTestCaseFileName(), ping);
  EXPECT_EQ(type->GetCommandConfig(Opt::CUSTOM5)->GetSessionType(), 0);
  EXPECT_EQ(type->GetCommandConfig(Opt::CUSTOM5)->GetLastWriteTime(), 0u);
  // Both references in document order, each with its time.
  std::vector<std::string> refs;
  type->GetConstSessionProfileRef().Get(refs);
  // Profile references are kept as written. Unlike a test case, neither file exists here and
  // neither path is resolved.
  EXPECT_EQ(refs, (std::vector<std::string>{"common_ssh_Lab1.vxsp", "/abs/common_telnet_.vxsp"}));
  std::vector<uint64_t> times;
  type->GetConstSessionProfileRefLastWriteTime().Get(times);
  // A reference without a time gets 0, which keeps the two lists the same length: entry 0 belongs
  // to entry 0, entry 1 to entry 1.
  EXPECT_EQ(times, (std::vector<uint64_t>{11, 0}));
  // The element before the break was still read.
  EXPECT_EQ(type->GetCommandConfig(Opt::CUSTOM6)->GetTestCaseFileName(), ping);
  // Broken XML is logged as a warning, and the type stays usable with what was read.
  auto fatal = log.FindContaining("Fatal Error: ");
  ASSERT_TRUE(fatal.has_value());
  EXPECT_EQ(fatal->level, LogLevel::Warn);
}

// A profile time that is not a number ends the whole file, while a command's unreadable time is
// merely skipped (see CUSTOM5 in ReadersOnImperfectFiles). What comes before the element stays,
// what follows is lost.
TEST_F(MappingFilesTest, UnreadableProfileTimeEndsTheFile) {
  AddTestCase("Lab1/ping.vxtc");
  WriteCommandMap("Lab1",
                  "  <Command type=\"CUSTOM1\" template=\"./ping.vxtc\"/>\n"
                  "  <SessionProfilerRef filePath=\"a.vxsp\" lastWriteTime=\"soon\"/>\n"
                  "  <Command type=\"CUSTOM2\" template=\"./ping.vxtc\"/>\n");
  CreateProject();
  CExternalDeviceTypeConfig* type = Opt::GetDutTypeConfig("Lab1");
  ASSERT_NE(type, nullptr);
  EXPECT_NE(type->GetCommandConfig(Opt::CUSTOM1)->GetTestCaseFileName(), "");
  // The path itself was readable, but the reference is not added without its time, so the two
  // lists cannot drift apart.
  EXPECT_EQ(type->GetConstSessionProfileRef().Count(), 0u);
  EXPECT_EQ(type->GetCommandConfig(Opt::CUSTOM2)->GetTestCaseFileName(), "");
  auto error = log.Find("Unexpected Exception in SaxParser");
  ASSERT_TRUE(error.has_value());
  // An error, where broken XML gives a warning.
  EXPECT_EQ(error->level, LogLevel::Error);
  // The join went on.
  EXPECT_NE(Opt::GetDutTypeConfig("VMachine"), nullptr);
}

// Calls the reader's entry point for one element without a file, to show which config objects live
// on after it.
TEST_F(MappingFilesTest, AddAttrsDirectly) {
  std::filesystem::create_directories(TypeFolder("Lab1"));
  CreateProject();
  CExternalDeviceTypeConfig* type = Opt::GetDutTypeConfig("Lab1");
  // An unknown type deletes the command config.
  auto* stray = dynamic_cast<CExternalDeviceCommandConfig*>(
      CScriptableCreator::Create(CExternalDeviceCommandConfig::CLASS_ID, type));
  // The handle is taken first, because AddAttrs deletes the object and the pointer must not be
  // followed afterwards. The registry can still be asked for the handle.
  const auto handle = stray->GetObjectHandle();
  stray->AddAttrs({{"type", "BOGUS"}, {"lastWriteTime", "5"}});
  EXPECT_EQ(kel::framework::CHandleRegistry::Instance().Find(handle), nullptr);
  auto warn = log.Find("unknown command type(BOGUS) in CommandMap.xml");
  ASSERT_TRUE(warn.has_value());
  EXPECT_EQ(warn->level, LogLevel::Warn);

  // A config that takes a command type replaces the one that had it.
  CExternalDeviceCommandConfig* old = type->GetCommandConfig(Opt::RESET);
  // Also taken before the object goes: the next AddAttrs deletes the config that old points to.
  const auto oldHandle = old->GetObjectHandle();
  auto* fresh = dynamic_cast<CExternalDeviceCommandConfig*>(
      CScriptableCreator::Create(CExternalDeviceCommandConfig::CLASS_ID, type));
  fresh->AddAttrs({{"type", "RESET"}, {"lastWriteTime", "5"}});
  EXPECT_EQ(kel::framework::CHandleRegistry::Instance().Find(oldHandle), nullptr);
  // A type holds one config for a command, so the new one takes the place of the old and the count
  // below stays at 20.
  EXPECT_EQ(type->GetCommandConfig(Opt::RESET), fresh);
  EXPECT_EQ(fresh->GetLastWriteTime(), 5u);
  EXPECT_EQ(Commands(type).size(), 20u);

  // An empty template clears the mapping and ends the element.
  fresh->AddAttrs({{"template", ""}, {"lastWriteTime", "6"}});
  EXPECT_EQ(fresh->GetLastWriteTime(), 5u);
}

// Reading the files again builds new type objects instead of updating the old ones. Pointers to a
// type or its commands from before the read are no longer valid.
TEST_F(MappingFilesTest, SecondReadReplacesAType) {
  AddTestCase("Lab1/ping.vxtc");
  WriteCommandMap("Lab1", "  <Command type=\"CUSTOM1\" template=\"./ping.vxtc\"/>\n");
  CreateProject();
  CExternalDeviceTypeConfig* first = Opt::GetDutTypeConfig("Lab1");
  const auto firstHandle = first->GetObjectHandle();
  WriteCommandMap("Lab1", "  <Command type=\"CUSTOM2\" template=\"./ping.vxtc\"/>\n");
  CExternalDeviceSaveCommandMappingCommand::ReadCmdMapFromFile();
  EXPECT_EQ(kel::framework::CHandleRegistry::Instance().Find(firstHandle), nullptr);
  CExternalDeviceTypeConfig* second = Opt::GetDutTypeConfig("Lab1");
  ASSERT_NE(second, nullptr);
  // Nothing carries over from the first read: CUSTOM1 is no longer in the file and so is unmapped
  // again.
  EXPECT_EQ(second->GetCommandConfig(Opt::CUSTOM1)->GetTestCaseFileName(), "");
  EXPECT_EQ(second->GetCommandConfig(Opt::CUSTOM2)->GetTestCaseFileName(), TypeFolder("Lab1") + "/ping.vxtc");
  // Counts the types of this name, since the lookup would also succeed with a leftover second one.
  // Each comparison adds 0 or 1.
  int lab1 = 0;
  for (CScriptable* obj : options->GetObjects(CExternalDeviceTypeConfig::CLASS_ID)) {
    lab1 += dynamic_cast<CExternalDeviceTypeConfig*>(obj)->GetExternalDeviceType() == "Lab1";
  }
  EXPECT_EQ(lab1, 1);
}

// Saves what was read, compares the file byte for byte, then reads that file in a second project
// and saves once more. The second save must give the same bytes, which shows that the written form
// loses nothing the reader would take.
TEST_F(MappingFilesTest, ReadSaveReadGivesTheSameObjectsAndFiles) {
  AddFixedTestCases();
  AddTestCase("Lab1/ping.vxtc");
  AddTestCase("Lab1/sub/ping.vxtc");
  AddTestCase("Lab10/other.vxtc");
  // A test case outside the library is written with its full path, as there is no "./" form for
  // it.
  const std::string outside = data.Write("elsewhere/far.vxtc", "recorded\n");
  // The alias is escaped in the file and plain in the object: "&amp;" is read as "&" and written
  // as "&amp;" again.
  WriteAliasFile("  <CustomizedCommand type=\"CUSTOM1\" alias=\"Ping &amp; trace\"/>\n");
  // Lab10 is there because its path starts with that of Lab1. A plain comparison of the beginnings
  // would take its file for one of Lab1's and shorten it; it must keep its full path. CUSTOM4 has
  // a session type and a time after a template that names nothing.
  WriteCommandMap(
      "Lab1",
      "  <Command type=\"GET_ALLPORTS\" template=\"./ping.vxtc\" sessionType=\"1\" lastWriteTime=\"100\"/>\n"
      "  <Command type=\"CUSTOM1\" template=\"./sub/ping.vxtc\" sessionType=\"0\" lastWriteTime=\"200\"/>\n"
      "  <Command type=\"CUSTOM2\" template=\"" +
          outside +
          "\" sessionType=\"1\" lastWriteTime=\"300\"/>\n"
          "  <Command type=\"CUSTOM3\" template=\"" +
          TypeFolder("Lab10") +
          "/other.vxtc\"/>\n"
          "  <Command type=\"CUSTOM4\" template=\"./\" sessionType=\"1\" lastWriteTime=\"400\"/>\n"
          "  <SessionProfilerRef filePath=\"common_ssh_Lab1.vxsp\" lastWriteTime=\"500\"/>\n");
  std::filesystem::create_directories(TypeFolder("Lab10"));
  CreateProject();
  ASSERT_TRUE(RunSave());

  std::string commands;
  // The 17 commands without a fixed test case, in the order the save writes them. The three fixed
  // ones are left out of the mapping file.
  const char* names[] = {"GET_ALLPORTS",    "GET_PORTSTATUS", "LOAD_CONFIG", "WRITE_CONFIG", "RESET",
                         "START_PORTSTATS", "CUSTOM_POLLING", "CUSTOM1",     "CUSTOM2",      "CUSTOM3",
                         "CUSTOM4",         "CUSTOM5",        "CUSTOM6",     "CUSTOM7",      "CUSTOM8",
                         "CUSTOM9",         "CUSTOM10"};
  for (const char* name : names) {
    const std::string n = name;
    // The values written for an unmapped command. CUSTOM4 falls under them too: its session type 1
    // and time 400 were not read, so the save writes zeros.
    std::string tmpl = "./", session = "0", time = "0";
    if (n == "GET_ALLPORTS") tmpl = "./ping.vxtc", session = "1", time = "100";
    // The path below the type's folder is kept, so this is not confused with the ping.vxtc
    // directly in it.
    if (n == "CUSTOM1") tmpl = "./sub/ping.vxtc", time = "200";
    if (n == "CUSTOM2") tmpl = outside, session = "1", time = "300";
    if (n == "CUSTOM3") tmpl = TypeFolder("Lab10") + "/other.vxtc";
    commands += "  <Command type=\"" + n + "\" template=\"" + tmpl + "\" sessionType=\"" + session +
                "\" lastWriteTime=\"" + time + "\"/>\n\n";
  }
  const std::string expectedMap =
      std::string(kHeader) + "<Configuration>\n\n" + commands +
      "  <SessionProfilerRef filePath=\"common_ssh_Lab1.vxsp\" lastWriteTime=\"500\"/>\n\n"
      "</Configuration>\n";
  EXPECT_EQ(MapFile("Lab1"), expectedMap);
  const std::string alias = AliasFile();
  EXPECT_NE(alias.find("  <CustomizedCommand type=\"CUSTOM1\" alias=\"Ping &amp; trace\"/>\n"),
            std::string::npos);
  // The alias file, unlike the mapping file, also lists the commands with a fixed test case, with
  // an empty alias if none was set.
  EXPECT_NE(alias.find("  <CustomizedCommand type=\"TELNET_SESSION_CONNECT\" alias=\"\"/>\n"),
            std::string::npos);
  // VMachine is a type without a folder, and the save must not make one for it.
  EXPECT_FALSE(std::filesystem::exists(TypeFolder("VMachine")));

  // Read again (a second project) and save again: the same objects and byte-identical files.
  project->MarkDelete();
  // The fixture's pointer is cleared because its object has just been given up and CreateProject
  // is to set a new one.
  project = nullptr;
  CreateProject();
  CExternalDeviceTypeConfig* type = Opt::GetDutTypeConfig("Lab1");
  ASSERT_NE(type, nullptr);
  EXPECT_EQ(type->GetCommandConfig(Opt::CUSTOM1)->GetTestCaseFileName(),
            TypeFolder("Lab1") + "/sub/ping.vxtc");
  EXPECT_EQ(type->GetCommandConfig(Opt::CUSTOM2)->GetTestCaseFileName(), outside);
  EXPECT_EQ(type->GetCommandConfig(Opt::CUSTOM2)->GetLastWriteTime(), 300u);
  // "./" names no test case, so the element ends there and what follows it is not read.
  EXPECT_EQ(type->GetCommandConfig(Opt::CUSTOM4)->GetTestCaseFileName(), "");
  EXPECT_EQ(type->GetCommandConfig(Opt::CUSTOM4)->GetSessionType(), 0);
  EXPECT_EQ(Opt::GetCommandAlias(Opt::CUSTOM1), "Ping & trace");
  const std::string firstAlias = alias;
  ASSERT_TRUE(RunSave());
  EXPECT_EQ(MapFile("Lab1"), expectedMap);
  EXPECT_EQ(AliasFile(), firstAlias);
}

// Follows inode and time of the files through several saves. A save compares what it would write
// with what is on disk and leaves an equal file alone, so a change in one type touches no other
// file.
TEST_F(MappingFilesTest, SaveWritesOnlyTheFilesWhoseBytesChange) {
  namespace fs = std::filesystem;
  ASSERT_NO_FATAL_FAILURE(SaveTwoTypes());
  const std::string aliasPath = TestCaseRoot() + "/CommandAliasConfig.xml";
  const std::string map1 = TypeFolder("Lab1") + "/CommandMap.xml",
                    map2 = TypeFolder("Lab2") + "/CommandMap.xml";
  // Taken after the first save, when the files already have the saved layout. Before it, a rewrite
  // would be due in any case.
  const auto alias = Stamp(aliasPath), lab1 = Stamp(map1), lab2 = Stamp(map2);
  const std::string lab2Bytes = MapFile("Lab2");

  ASSERT_TRUE(RunSave());
  EXPECT_EQ(Stamp(aliasPath), alias);
  EXPECT_EQ(Stamp(map1), lab1);
  EXPECT_EQ(Stamp(map2), lab2);

  // A change writes its type's file alone.
  Opt::GetCommandConfig("Lab1", Opt::RESET)->SetSessionType(1);
  ASSERT_TRUE(RunSave());
  EXPECT_NE(Stamp(map1), lab1);
  EXPECT_NE(MapFile("Lab1").find("<Command type=\"RESET\" template=\"./\" sessionType=\"1\""),
            std::string::npos);
  EXPECT_EQ(Stamp(map2), lab2);
  EXPECT_EQ(Stamp(aliasPath), alias);
  // No temporary file stays beside the one written.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(TypeFolder("Lab1")))
    names.push_back(entry.path().filename());
  // A name left over from a write would show up here, as the folder holds nothing but its mapping
  // file.
  EXPECT_EQ(names, std::vector<std::string>{"CommandMap.xml"});

  // Every kind of change to what a type's file is made of is saved.
  struct Change {
    const char* what;
    std::function<void()> make;
    std::string type;
    std::string text;
    bool present;
  };
  // The order matters: the third change makes the CUSTOM1 config that the second one deleted, so
  // its text is known to be absent before.
  const Change changes[] = {
      {"a profile reference", [] { Opt::GetDutTypeConfig("Lab2")->GetSessionProfileRef().Add("p.vxsp"); },
       "Lab2", "filePath=\"p.vxsp\"", true},
      {"a command config deleted", [] { Opt::GetCommandConfig("Lab2", Opt::CUSTOM1)->MarkDelete(); }, "Lab2",
       "type=\"CUSTOM1\"", false},
      {"a command config made",
       [] {
         auto* command = dynamic_cast<CExternalDeviceCommandConfig*>(CScriptableCreator::Create(
             CExternalDeviceCommandConfig::CLASS_ID, Opt::GetDutTypeConfig("Lab2")));
         // The new config has no place among the type's commands by number until it is told its
         // command.
         command->SetCommand(Opt::CUSTOM1);
       },
       "Lab2", "type=\"CUSTOM1\"", true},
      {"a test case", [] { Opt::GetCommandConfig("Lab1", Opt::CUSTOM2)->SetTestCaseFileName("/far/x.vxtc"); },
       "Lab1", "template=\"/far/x.vxtc\"", true},
  };
  for (const Change& change : changes) {
    change.make();
    ASSERT_TRUE(RunSave()) << change.what;
    EXPECT_EQ(MapFile(change.type).find(change.text) != std::string::npos, change.present) << change.what;
  }
  // An empty mapping file and a new project take Lab2 back to its first state, without the profile
  // reference added above. The save then writes the file out in full.
  WriteCommandMap("Lab2", "");
  project->MarkDelete();
  project = nullptr;
  CreateProject();
  ASSERT_TRUE(RunSave());
  const std::string rewritten = MapFile("Lab2");

  // A file someone else changed is written back to what the objects hold, as every save did.
  WriteCommandMap("Lab2", "  <Command type=\"RESET\"/>\n");
  ASSERT_TRUE(RunSave());
  EXPECT_EQ(MapFile("Lab2"), rewritten);
  // The same bytes as after the very first save, so the changes in between left nothing behind.
  EXPECT_EQ(rewritten, lab2Bytes);

  // Files read again by another project hold what it would write: compared, not written.
  project->MarkDelete();
  project = nullptr;
  CreateProject();
  // Taken after the load and before the save, so a difference could only come from the save.
  const auto before = Stamp(map2);
  ASSERT_TRUE(RunSave());
  EXPECT_EQ(Stamp(map2), before);
}

// Two ways of writing are told apart. A file with one name may be replaced by a new one, which
// then has to take over the old permissions. A file with a second hard link has to be written in
// place, or the other name would keep the old text.
TEST_F(MappingFilesTest, ARewrittenFileKeepsItsModeAndOneWithTwoNamesIsWrittenInPlace) {
  namespace fs = std::filesystem;
  ASSERT_NO_FATAL_FAILURE(SaveTwoTypes());
  const std::string map1 = TypeFolder("Lab1") + "/CommandMap.xml",
                    map2 = TypeFolder("Lab2") + "/CommandMap.xml";
  // Mode 0640. A newly made file would get its mode from the process's defaults, which need not be
  // this one.
  fs::permissions(map1, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  const std::string secondName = data.Path("second-name.xml");
  // Both names now lead to one inode, whose link count is 2. A hard link cannot cross file
  // systems, so the second name stays within the test's data folder.
  fs::create_hard_link(map2, secondName);
  const auto lab2 = Stamp(map2);
  // Both files need a change, otherwise the save would leave them alone and the checks would show
  // nothing.
  Opt::GetCommandConfig("Lab1", Opt::RESET)->SetSessionType(1);
  Opt::GetCommandConfig("Lab2", Opt::RESET)->SetSessionType(1);
  ASSERT_TRUE(RunSave());
  EXPECT_EQ(fs::status(map1).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_NE(MapFile("Lab2").find("sessionType=\"1\""), std::string::npos);
  // Only the inode is compared, as the time must change with the write.
  EXPECT_EQ(Stamp(map2).first, lab2.first);
  // Read through the second name, the new text is there as well.
  EXPECT_EQ(ReadFile(secondName), MapFile("Lab2"));
}

// Covers lists of unequal length, an empty reference, an unmapped command with recorded values,
// and an alias file with nothing to list.
TEST_F(MappingFilesTest, SaveEdgeCases) {
  std::filesystem::create_directories(TypeFolder("Lab1"));
  CreateProject();
  CExternalDeviceTypeConfig* type = Opt::GetDutTypeConfig("Lab1");
  type->GetSessionProfileRef().Add("a.vxsp");
  type->GetSessionProfileRef().Add("");
  type->GetSessionProfileRef().Add("c.vxsp");
  // One time for three references. Times go by position: a.vxsp at 0 gets 7, the empty one at 1 is
  // not written, and c.vxsp at 2 has no time and is written with 0.
  type->GetSessionProfileRefLastWriteTime().Add(7);
  // Unmapped, but with what was recorded for it.
  type->GetCommandConfig(Opt::RESET)->SetSessionType(1);
  type->GetCommandConfig(Opt::RESET)->SetLastWriteTime(9);
  // Without alias configs the alias file is an empty root.
  for (CScriptable* obj : options->GetObjects(CExternalDeviceCommandAliasConfig::CLASS_ID)) obj->MarkDelete();
  ASSERT_TRUE(RunSave());
  // With no child elements the root is written in its short form, not as a start and an end tag.
  EXPECT_EQ(AliasFile(), std::string(kHeader) + "<Configuration/>\n");
  const std::string map = MapFile("Lab1");
  EXPECT_NE(map.find("  <SessionProfilerRef filePath=\"a.vxsp\" lastWriteTime=\"7\"/>\n\n"
                     "  <SessionProfilerRef filePath=\"c.vxsp\" lastWriteTime=\"0\"/>\n"),
            std::string::npos)
      << map;
  EXPECT_NE(map.find("  <Command type=\"RESET\" template=\"./\" sessionType=\"1\" lastWriteTime=\"9\"/>\n"),
            std::string::npos);
  // No fixed test case files were added here, and these commands are still left out of the mapping
  // file.
  EXPECT_EQ(map.find("TELNET_SESSION_CONNECT"), std::string::npos);
  EXPECT_EQ(map.find("SESSION_DISCONNECT"), std::string::npos);
}

// A save does not make a folder that has gone since the load. It fails with the path it could not
// open.
TEST_F(MappingFilesTest, SaveFailsOnAMissingTypeFolder) {
  std::filesystem::create_directories(TypeFolder("Lab1"));
  std::filesystem::create_directories(TypeFolder("Lab2"));
  CreateProject();
  // Removed after the load, so the type object is still there and the save tries to write its
  // file.
  std::filesystem::remove_all(TypeFolder("Lab2"));
  std::string status;
  EXPECT_FALSE(RunSave(&status));
  EXPECT_EQ(status, "An error occurred during creation of output transcoder. Msg is:unable to open file '" +
                        TypeFolder("Lab2") + "/CommandMap.xml'");
  // What was written before the failure stays.
  EXPECT_TRUE(std::filesystem::exists(TestCaseRoot() + "/CommandAliasConfig.xml"));
}

// The text is checked before the old file is touched, so a refused save leaves the last good file
// in place.
TEST_F(MappingFilesTest, SaveRefusesTextThatCouldNotBeReadBack) {
  WriteAliasFile("  <Alias type=\"CUSTOM1\" alias=\"show\"/>\n");
  const std::string before = AliasFile();
  CreateProject();
  auto* alias = dynamic_cast<CExternalDeviceCommandAliasConfig*>(Opt::GetCommandAliasObject(Opt::CUSTOM1));
  ASSERT_NE(alias, nullptr);
  // The literal is split because a hex escape takes as many hex digits as follow: "\x01b" would be
  // a single character. XML 1.0 has no way to write the character U+0001, not even as a reference.
  alias->SetAlias(
      "a\x01"
      "b");
  std::string status;
  EXPECT_FALSE(RunSave(&status));
  EXPECT_EQ(status, "An error occurred creating the document");
  EXPECT_EQ(AliasFile(), before);
}

// Saving objects built from half a file would delete the other half on disk. The save therefore
// skips a file that did not read to its end, reports that as its failure, and goes on with the
// others.
TEST_F(MappingFilesTest, SaveLeavesAPartlyReadFileAsItIs) {
  AddFixedTestCases();
  AddTestCase("Lab1/ping.vxtc");
  AddTestCase("Lab2/ping.vxtc");
  WriteAliasFile("  <CustomizedCommand type=\"CUSTOM1\" alias=\"first\"/>\n");
  // Line 4 has an attribute without quotes: CUSTOM1 is read, CUSTOM2 and CUSTOM3 are not.
  WriteCommandMap("Lab1",
                  "  <Command type=\"CUSTOM1\" template=\"./ping.vxtc\"/>\n"
                  "  <Command type=\"CUSTOM2\" template=./ping.vxtc/>\n"
                  "  <Command type=\"CUSTOM3\" template=\"./ping.vxtc\"/>\n");
  WriteCommandMap("Lab2", "  <Command type=\"CUSTOM1\" template=\"./ping.vxtc\"/>\n");
  const std::string lab1Before = MapFile("Lab1");
  const std::string lab2Before = MapFile("Lab2");
  CreateProject();
  // The objects lack CUSTOM3 although the file names it; this is what a save would have lost.
  EXPECT_EQ(Opt::GetCommandConfig("Lab1", Opt::CUSTOM3)->GetTestCaseFileName(), "");
  // The alias and Lab2 are changed so that their files are due for writing and show that the save
  // went on past Lab1.
  dynamic_cast<CExternalDeviceCommandAliasConfig*>(Opt::GetCommandAliasObject(Opt::CUSTOM1))
      ->SetAlias("renamed");
  Opt::GetCommandConfig("Lab2", Opt::CUSTOM2)->SetLastWriteTime(42);

  std::string status;
  EXPECT_FALSE(RunSave(&status));
  const std::string text = TypeFolder("Lab1") +
                           "/CommandMap.xml was read only up to line 4 (attribute value expected); the save "
                           "leaves it as it is";
  // The refusal is the whole status: the files that were written add nothing to it.
  EXPECT_EQ(status, text);
  auto warn = log.Find(text);
  ASSERT_TRUE(warn.has_value());
  EXPECT_EQ(warn->level, LogLevel::Warn);
  EXPECT_EQ(MapFile("Lab1"), lab1Before);
  // The other files are written.
  EXPECT_NE(MapFile("Lab2"), lab2Before);
  EXPECT_NE(MapFile("Lab2").find("type=\"CUSTOM2\" template=\"./\" sessionType=\"0\" lastWriteTime=\"42\""),
            std::string::npos);
  EXPECT_NE(AliasFile().find("alias=\"renamed\""), std::string::npos);

  // Once the file reads whole again, it is saved again.
  WriteCommandMap("Lab1", "  <Command type=\"CUSTOM1\" template=\"./ping.vxtc\"/>\n");
  // Reading the file again lifts the refusal. Mending it on disk alone is not what the test relies
  // on.
  CExternalDeviceSaveCommandMappingCommand::ReadCmdMapFromFile();
  EXPECT_TRUE(RunSave());
  // The file put there by hand has no such attribute, so finding one proves that the save wrote
  // it.
  EXPECT_NE(MapFile("Lab1").find("lastWriteTime"), std::string::npos);
}

// The alias refers to an entity that an outside DTD would define with the text of another file. If
// the DTD were read, the alias would hold that text and the next save would write it into the
// library.
TEST_F(MappingFilesTest, AnOutsideDtdCannotPutAFileIntoTheLibrary) {
  const std::string secret = data.Write("secret.txt", "TOPSECRET");
  // The first entity stands for the text of secret.txt, the second declares leak with that text as
  // its value, and the last line puts that declaration into effect. XML allows such a reference
  // inside a declaration only in an outside DTD, so this needs a file of its own.
  const std::string dtd = data.Write("outside.dtd", "<!ENTITY % file SYSTEM \"file://" + secret +
                                                        "\">\n<!ENTITY % wrap \"<!ENTITY leak '%file;'>\">\n"
                                                        "%wrap;\n");
  data.Write("Templates/ExternalDevice/Quorvel/test_cases/CommandAliasConfig.xml",
             "<?xml version=\"1.0\"?>\n<!DOCTYPE Configuration SYSTEM \"file://" + dtd +
                 "\">\n<Configuration>\n  <CustomizedCommand type=\"CUSTOM1\" alias=\"&leak;\"/>\n"
                 "  <CustomizedCommand type=\"CUSTOM2\" alias=\"second\"/>\n</Configuration>\n");
  const std::string before = AliasFile();
  CreateProject();
  EXPECT_EQ(Opt::GetCommandAlias(Opt::CUSTOM1), "");
  // CUSTOM2 does not use the entity and is still not read: reading ends at the DOCTYPE line,
  // before the first element.
  EXPECT_EQ(Opt::GetCommandAlias(Opt::CUSTOM2), "");
  const std::string aliasFile = TestCaseRoot() + "/CommandAliasConfig.xml";
  EXPECT_TRUE(log.Contains(aliasFile + ": the outside DTD or entity 'file://" + dtd + "' is not read"));
  // Not read, so not written over either.
  std::string status;
  EXPECT_FALSE(RunSave(&status));
  // No line is named here, in contrast to the message for a file that breaks off in the middle.
  EXPECT_EQ(status, aliasFile + " was read only (unable to open DTD document 'file://" + dtd +
                        "'); the save leaves it as it is");
  EXPECT_EQ(AliasFile(), before);
  EXPECT_EQ(AliasFile().find("TOPSECRET"), std::string::npos);
}

// Maps one command to each odd kind of name and checks whether the reader finds a test case there.
// What counts is a regular file at the end of the path, reached directly or through a link.
TEST_F(MappingFilesTest, TestCasesAreFoundAsTheyAreOnDisk) {
  // The reader answers from listings of the library's folders; it must find what a look at each file
  // finds, links and odd names included.
  namespace fs = std::filesystem;
  AddTestCase("Lab1/ping.vxtc");
  AddTestCase("Lab1/.hidden.vxtc");
  AddTestCase("Lab1/sub/deep.vxtc");
  // A folder whose name looks like a test case; a listing that kept names without their kind would
  // accept it.
  fs::create_directories(TypeFolder("Lab1") + "/folder.vxtc");
  // These three links lead to a file, to nothing and to a folder. Only the first may count as a
  // test case.
  fs::create_symlink("ping.vxtc", TypeFolder("Lab1") + "/link.vxtc");
  fs::create_symlink("nowhere.vxtc", TypeFolder("Lab1") + "/dangling.vxtc");
  fs::create_directory_symlink("sub", TypeFolder("Lab1") + "/dirlink.vxtc");
  // The third fixed test case is left out, so that SESSION_DISCONNECT below has nothing to find.
  for (const char* name : {"telnetconnection.vxtc", "sshconnection.vxtc"}) {
    data.Write(std::string("Templates/ExternalDevice/EDCScript/Vexor/") + name, "fixed\n");
  }
  struct Case {
    const char* type;
    const char* value;
    bool found;
  };
  // Each value has a command of its own, because a type keeps one config per command and a later
  // element would replace the earlier one. The spellings with repeated slashes, dots or ".." have
  // to lead to the same file as the plain one.
  const Case cases[] = {
      {"GET_ALLPORTS", "./ping.vxtc", true},
      {"GET_PORTSTATUS", "ping.vxtc", true},
      {"LOAD_CONFIG", ".hidden.vxtc", true},
      {"WRITE_CONFIG", "./sub/deep.vxtc", true},
      {"RESET", "./folder.vxtc", false},
      {"START_PORTSTATS", "./link.vxtc", true},
      {"CUSTOM_POLLING", "./dangling.vxtc", false},
      {"CUSTOM1", "./dirlink.vxtc", false},
      {"CUSTOM2", "./missing.vxtc", false},
      {"CUSTOM3", ".//ping.vxtc", true},
      {"CUSTOM4", "././ping.vxtc", true},
      {"CUSTOM5", "./sub/../ping.vxtc", true},
      {"CUSTOM6", "./", false},
      {"CUSTOM7", "./sub", false},
  };
  std::string body;
  for (const Case& c : cases) {
    // The time comes after the template on purpose: it is read only if the template was accepted,
    // and so reports the outcome a second time.
    body += std::string("  <Command type=\"") + c.type + "\" template=\"" + c.value +
            "\" lastWriteTime=\"5\"/>\n";
  }
  WriteCommandMap("Lab1", body);
  CreateProject();
  CExternalDeviceTypeConfig* type = Opt::GetDutTypeConfig("Lab1");
  ASSERT_NE(type, nullptr);
  for (const Case& c : cases) {
    CExternalDeviceCommandConfig* command =
        type->GetCommandConfig(static_cast<uint8_t>(Opt::GetCmdType(c.type)));
    ASSERT_NE(command, nullptr) << c.type;
    EXPECT_EQ(!command->GetTestCaseFileName().empty(), c.found) << c.value;
    // What follows the template is read only when the test case was found.
    EXPECT_EQ(command->GetLastWriteTime(), c.found ? 5u : 0u) << c.value;
  }
  // The path is stored in its short form: "./sub/../ping.vxtc" becomes ping.vxtc in the type's
  // folder.
  EXPECT_EQ(type->GetCommandConfig(Opt::CUSTOM5)->GetTestCaseFileName(), TypeFolder("Lab1") + "/ping.vxtc");
  // A link keeps its own name and is not replaced by the file it leads to, so a save writes back
  // what was mapped.
  EXPECT_EQ(type->GetCommandConfig(Opt::START_PORTSTATS)->GetTestCaseFileName(),
            TypeFolder("Lab1") + "/link.vxtc");
  EXPECT_EQ(Opt::GetTemplateFileName("Lab1", Opt::SSH_SESSION_CONNECT),
            ScriptLibrary() + "/sshconnection.vxtc");
  // The config exists, but its fixed file does not, and the answer is empty rather than a path to
  // nothing.
  EXPECT_EQ(Opt::GetTemplateFileName("Lab1", Opt::SESSION_DISCONNECT), "");

  // Past the load, files are looked at again: one recorded since is found.
  AddTestCase("Lab1/later.vxtc");
  // The config already has its command from the load, so the template alone is enough. CUSTOM2 was
  // unmapped until now, as missing.vxtc was not found.
  type->GetCommandConfig(Opt::CUSTOM2)->AddAttrs({{"template", "./later.vxtc"}});
  EXPECT_EQ(type->GetCommandConfig(Opt::CUSTOM2)->GetTestCaseFileName(), TypeFolder("Lab1") + "/later.vxtc");
}
