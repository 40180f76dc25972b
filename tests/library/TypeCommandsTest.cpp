// Adding and deleting device types: validation, the folder and profiles, inheritance, the sync and the
// mapping files of a new type, and what a deletion removes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <functional>

#include "LibraryFixture.h"
#include "kelhost/ExternalDevice.h"
#include "kelhost/HandleRegistry.h"
#include "library/ExternalDeviceAddNewTypeCommand.h"
#include "library/ExternalDeviceDeleteTypeCommand.h"
#include "library/ExternalDeviceSaveCommandMappingCommand.h"
#include "library/ExternalDeviceSyncMapCommand.h"
#include "sessions/ExternalDummyDevice.h"

using namespace kel::configurator;
using edc_test::ReadFile;
using kel::framework::CHandleRegistry;
using kel::framework::CScriptable;
using kel::framework::CScriptableCreator;
using Opt = CExternalDeviceOption;
using Delete = CExternalDeviceDeleteTypeCommand;
using Save = CExternalDeviceSaveCommandMappingCommand;
using Sync = CExternalDeviceSyncMapCommand;
namespace fs = std::filesystem;

namespace {

class TypeCommandsTest : public edc_test::TypeLibraryFixture {
 protected:
  std::string DeleteType(const std::string& type) {
    return Run<Delete>([&](Delete& c) { c.SetExternalDeviceType(type); });
  }
  static std::vector<std::string> Entries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  std::vector<std::string> FolderFiles(const std::string& type) const { return Entries(TypeFolder(type)); }
  std::size_t TypeConfigs() const { return options->GetObjects(CExternalDeviceTypeConfig::CLASS_ID).size(); }
};

TEST_F(TypeCommandsTest, AddRefusesBadInputInValidation) {
  MakeType("Lab1");
  const std::string profile = WriteProfile("import.vxsp", ProfileText("telnet", {}));
  data.Write("Templates/ExternalDevice/Quorvel/test_cases/stray.txt", "not a type\n");
  CreateProject();
  // A type's name is also part of its profiles' names, common_telnet_ + name + .vxsp.
  const std::size_t longest = static_cast<std::size_t>(pathconf(TestCaseRoot().c_str(), _PC_NAME_MAX)) -
                              std::strlen("common_telnet_.vxsp");
  const std::string tooLong = " is longer than the template library's file system allows (" +
                              std::to_string(longest) + " bytes at most).";
  struct Case {
    std::string type;
    std::string inherit;
    std::vector<std::string> profiles;
    std::string error;
  };
  const std::string outside = " is not a folder name inside the template library.";
  const std::vector<Case> cases = {
      {"", "", {}, "The external device type shouldn't be empty when creating new external device type."},
      {" \t", "", {}, "The external device type shouldn't be empty when creating new external device type."},
      {"Lab1", "", {}, "The external device type is duplicate with the existing one."},
      {"New", "Gone", {}, "The inherit from device type doesn't exist."},
      {"New",
       "",
       {"", data.Path("missing.vxsp")},
       "The import session profile(" + data.Path("missing.vxsp") + ") doesn't exist."},
      {"..", "", {}, "The external device type \"..\"" + outside},
      {".", "", {}, "The external device type \".\"" + outside},
      {"../escape", "", {}, "The external device type \"../escape\"" + outside},
      {"a\\b", "", {}, "The external device type \"a\\b\"" + outside},
      {"line\nbreak", "", {}, "The external device type \"line\\x0Abreak\"" + outside},
      {std::string("nul\0x", 5), "", {}, "The external device type \"nul\\x00x\"" + outside},
      {"New", "..", {}, "The inherit from device type \"..\"" + outside},
      {"New", "Lab1/../..", {profile}, "The inherit from device type \"Lab1/../..\"" + outside},
      // The library's own files, and names its file system cannot hold.
      {"CommandAliasConfig.xml",
       "",
       {},
       "The external device type \"CommandAliasConfig.xml\" is the name of a file the template library keeps "
       "itself."},
      {"CommandMap.xml",
       "",
       {},
       "The external device type \"CommandMap.xml\" is the name of a file the template library keeps "
       "itself."},
      {std::string(300, 'x'), "", {}, "The external device type \"" + std::string(300, 'x') + "\"" + tooLong},
      {std::string(longest + 1, 'y'),
       "",
       {},
       "The external device type \"" + std::string(longest + 1, 'y') + "\"" + tooLong},
      {"stray.txt",
       "",
       {},
       "The external device type \"stray.txt\" is the name of a file in the template library."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AddType(c.type, c.inherit, c.profiles), c.error) << c.type;
    EXPECT_NE(lastValidation.find(" :" + c.error), std::string::npos) << lastValidation;
  }
  // Nothing was made: no type config beyond Lab1 and VMachine, no folder, no profile.
  EXPECT_EQ(TypeConfigs(), 2u);
  EXPECT_EQ(Entries(TestCaseRoot()), (std::vector<std::string>{"Lab1", "stray.txt"}));
  EXPECT_FALSE(fs::exists(Profile("common_telnet_New.vxsp")));
  EXPECT_FALSE(fs::exists(data.Path("Templates/ExternalDevice/Quorvel/escape")));
  // So the mapping files are still saved and synced whole.
  EXPECT_EQ(Run<Save>(), "");
  EXPECT_EQ(Run<Sync>(), "");
  EXPECT_EQ(ReadFile(TestCaseRoot() + "/stray.txt"), "not a type\n");

  // The longest name there is room for is taken.
  const std::string longestName(longest, 'z');
  ASSERT_EQ(AddType(longestName), "");
  EXPECT_TRUE(fs::is_directory(TypeFolder(longestName)));
  EXPECT_TRUE(fs::exists(Profile("common_telnet_" + longestName + ".vxsp")));
}

TEST_F(TypeCommandsTest, AddMakesTheFolderProfilesAndMappingFiles) {
  // An existing profile of the new type is kept when nothing is inherited.
  WriteProfile("common_telnet_Lab2.vxsp", "mine");
  // Both imports name their prompt "p" but give it different values. A merge that matched by name
  // alone would lose one of them.
  const std::string import1 = data.Write("user/a.vxsp", ProfileText("ssh", {Item("p", "user$")}));
  const std::string import2 = data.Write("user/b.vxsp", ProfileText("ssh", {Item("p", "other$")}));
  CreateProject();
  ASSERT_EQ(AddType("Lab2", "", {import1, import2}), "");

  CExternalDeviceTypeConfig* type = Opt::GetDutTypeConfig("Lab2");
  ASSERT_NE(type, nullptr);
  // A new type goes to the end of the options' list.
  EXPECT_EQ(options->GetObjects(CExternalDeviceTypeConfig::CLASS_ID).back(), type);
  // A new type comes with its full set of command configs, even though none of them is mapped yet.
  EXPECT_EQ(type->GetObjects(CExternalDeviceCommandConfig::CLASS_ID).size(), 20u);
  EXPECT_EQ(ReadFile(Profile("common_telnet_Lab2.vxsp")), "mine");
  // Both references were taken with the time 0, so the sync merged both into the SSH profile.
  std::vector<std::string> refs;
  type->GetConstSessionProfileRef().Get(refs);
  EXPECT_EQ(refs, (std::vector<std::string>{import1, import2}));
  // The generic SSH profile supplies prompt1. The two prompts named "p" then follow in the order
  // of the references, renamed to prompt2 and prompt3 so that the names stay unique.
  EXPECT_EQ(Contents(ReadPrompts(Profile("common_ssh_Lab2.vxsp"))),
            (std::vector<std::string>{"prompt1=$", "prompt2=user$", "prompt3=other$"}));
  // The mapping files were written, the new type's with its references and their times.
  EXPECT_EQ(FolderFiles("Lab2"), (std::vector<std::string>{"CommandMap.xml"}));
  // The expected time is taken from the type in memory, so file and object must agree on the value
  // after the sync.
  const std::string map = ReadFile(TypeFolder("Lab2") + "/CommandMap.xml");
  EXPECT_NE(map.find("<SessionProfilerRef filePath=\"" + import1 + "\" lastWriteTime=\"" +
                     std::to_string(type->GetConstSessionProfileRefLastWriteTime().GetAt(0)) + "\"/>"),
            std::string::npos)
      << map;
  EXPECT_NE(map.find(import2), std::string::npos);
  EXPECT_TRUE(fs::exists(TestCaseRoot() + "/CommandAliasConfig.xml"));
  EXPECT_TRUE(log.FindContaining("::DoRun: End.").has_value());

  // The next join builds the same type from the files.
  Restart();
  // The type is looked up again because the pointer taken earlier belongs to the options as they
  // were before the restart.
  ASSERT_NE(Opt::GetDutTypeConfig("Lab2"), nullptr);
  EXPECT_EQ(Opt::GetDutTypeConfig("Lab2")->GetConstSessionProfileRef().Count(), 2u);
}

// Each file in A's folder stands for one rule: a plain file is copied, an unmapped test case is
// left behind, a mapped one arrives through the sync, and a subfolder is not entered.
TEST_F(TypeCommandsTest, InheritanceCopiesFilesProfilesAndTestCaseNamesBeforeTheSync) {
  MakeType("A");
  data.Write("Templates/ExternalDevice/Quorvel/test_cases/A/notes.txt", "notes\n");
  // No command maps this test case, so it must be absent from B's folder.
  data.Write("Templates/ExternalDevice/Quorvel/test_cases/A/x.vxtc", TestCaseText("telnet"));
  data.Write("Templates/ExternalDevice/Quorvel/test_cases/A/ping.vxtc",
             TestCaseText("telnet", "common_telnet_A"));
  data.Write("Templates/ExternalDevice/Quorvel/test_cases/A/sub/deep.txt", "not copied\n");
  // The template path is relative to the folder of the mapping file. "./ping.vxtc" therefore means
  // A's file, and B's command later shows it with the full path.
  data.Write("Templates/ExternalDevice/Quorvel/test_cases/A/CommandMap.xml",
             "<Configuration><Command type=\"CUSTOM1\" template=\"./ping.vxtc\"/></Configuration>\n");
  WriteProfile("common_telnet_A.vxsp", ProfileText("telnet", {Item("prompt1", "A>")}));
  // B's own telnet profile is replaced by A's; A has no SSH profile, so B keeps the generic one.
  WriteProfile("common_telnet_B.vxsp", "old");
  CreateProject();
  ASSERT_EQ(AddType("B", "A"), "");

  // Every file but the recorded test cases; mapped ones arrive through the sync.
  EXPECT_EQ(FolderFiles("B"), (std::vector<std::string>{"CommandMap.xml", "notes.txt", "ping.vxtc"}));
  EXPECT_EQ(ReadFile(TypeFolder("B") + "/notes.txt"), "notes\n");
  // A's prompt replaces the text "old", the opposite of an add without inheritance, where an
  // existing profile of the new type is kept.
  EXPECT_EQ(Contents(ReadPrompts(Profile("common_telnet_B.vxsp"))), (std::vector<std::string>{"prompt1=A>"}));
  EXPECT_EQ(Contents(ReadPrompts(Profile("common_ssh_B.vxsp"))), (std::vector<std::string>{"prompt1=$"}));
  // B maps what A maps, and the sync copied it pointing at B's profile.
  EXPECT_EQ(Command("B", Opt::CUSTOM1)->GetTestCaseFileName(), TypeFolder("A") + "/ping.vxtc");
  // The copy is not byte for byte: the sync changes the profile reference from common_telnet_A to
  // common_telnet_B. This is also why B's profile has to exist by then.
  EXPECT_NE(ReadFile(TypeFolder("B") + "/ping.vxtc")
                .find("<body>project://Quorvel/session_profiles/common_telnet_B.vxsp</body>"),
            std::string::npos);
  // A time other than 0 shows that the sync has dealt with this command.
  EXPECT_NE(Command("B", Opt::CUSTOM1)->GetLastWriteTime(), 0u);
  // B's mapping file is B's own, written after the copy of A's.
  EXPECT_NE(
      ReadFile(TypeFolder("B") + "/CommandMap.xml").find("template=\"" + TypeFolder("A") + "/ping.vxtc\""),
      std::string::npos);
  // A is untouched.
  EXPECT_EQ(ReadFile(TypeFolder("A") + "/ping.vxtc"), TestCaseText("telnet", "common_telnet_A"));
}

TEST_F(TypeCommandsTest, AddRefusesAnImportedProfileOverTheSizeLimitAndMakesTheType) {
  const std::string over =
      data.Write("user/over.vxsp", PaddedTo(ProfileText("ssh", {Item("p", "over$")}), kMaxDomFileBytes + 1));
  const std::string atLimit =
      data.Write("user/at.vxsp", PaddedTo(ProfileText("ssh", {Item("p", "at$")}), kMaxDomFileBytes));
  CreateProject();
  ASSERT_EQ(AddType("Lab2", "", {over, atLimit}), "");
  EXPECT_EQ(Contents(ReadPrompts(Profile("common_ssh_Lab2.vxsp"))),
            (std::vector<std::string>{"prompt1=$", "prompt2=at$"}));
  EXPECT_TRUE(
      log.Contains("Sync from session profile file: " + over + " failed, error: " + TooLargeText(over),
                   "user.Device.configurator"));
  // The rest of the type stands, both references in its mapping file.
  const std::string map = ReadFile(TypeFolder("Lab2") + "/CommandMap.xml");
  EXPECT_NE(map.find(over), std::string::npos) << map;
  EXPECT_NE(map.find(atLimit), std::string::npos) << map;
}

TEST_F(TypeCommandsTest, AddRefusesAMissingGenericProfileBeforeMakingAnything) {
  fs::remove(Profile("common_ssh_.vxsp"));
  CreateProject();
  EXPECT_EQ(AddType("Lab3"),
            "The generic session profile(" + Profile("common_ssh_.vxsp") + ") doesn't exist.");
  EXPECT_EQ(Opt::GetDutTypeConfig("Lab3"), nullptr);
  EXPECT_FALSE(fs::exists(TypeFolder("Lab3")));
  EXPECT_FALSE(fs::exists(Profile("common_telnet_Lab3.vxsp")));
}

TEST_F(TypeCommandsTest, AddTakesBackWhatItMadeWhenALaterStepFails) {
  MakeType("A");
  data.Write("Templates/ExternalDevice/Quorvel/test_cases/A/notes.txt", "notes\n");
  WriteProfile("common_telnet_A.vxsp", ProfileText("telnet", {Item("prompt1", "A>")}));
  const std::string mine = ProfileText("telnet", {Item("prompt1", "mine>")});
  const std::string import = data.Write("user/import.vxsp", ProfileText("telnet", {Item("p", "user>")}));
  MakeType("Lab1");
  const std::string outsideMap = data.Write("outside/CommandMap.xml", "outside\n");
  CreateProject();
  struct Case {
    const char* what;
    std::string type;
    std::string inherit;
    std::function<void()> setUp;
    std::string error;
    std::function<void()> check;
    std::function<void()> cleanUp;
  };
  const std::string sshLink = Profile("common_ssh_New1.vxsp");
  const std::string lab1Map = TypeFolder("Lab1") + "/CommandMap.xml";
  const std::vector<Case> cases = {
      {"the copy of the generic SSH profile fails, the telnet one made", "New1", "",
       // A link to nothing where the new profile goes: the copy does not overwrite.
       [&] { fs::create_symlink("gone.vxsp", sshLink); },
       "boost::filesystem::copy_file: File exists: \"" + Profile("common_ssh_.vxsp") + "\", \"" + sshLink +
           "\"",
       [&] {
         EXPECT_FALSE(fs::exists(Profile("common_telnet_New1.vxsp")));
         EXPECT_EQ(fs::read_symlink(sshLink), "gone.vxsp");
       },
       [&] { fs::remove(sshLink); }},
      {"the save of the mapping files fails, after the inherited files, the profiles and the merge", "New2",
       "A",
       [&] {
         WriteProfile("common_telnet_New2.vxsp", mine);
         fs::remove(lab1Map);
         fs::create_symlink(outsideMap, lab1Map);
       },
       lab1Map + " is a symbolic link leading out of the template library (to " + outsideMap +
           "); the save leaves it as it is",
       [&] {
         // The profile that inheritance replaced and the merge wrote is as it was; the new one is gone.
         EXPECT_EQ(ReadFile(Profile("common_telnet_New2.vxsp")), mine);
         EXPECT_FALSE(fs::exists(Profile("common_ssh_New2.vxsp")));
         EXPECT_EQ(ReadFile(outsideMap), "outside\n");
       },
       [&] { fs::remove(lab1Map); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.setUp();
    EXPECT_EQ(AddType(c.type, c.inherit, {import}), c.error);
    EXPECT_EQ(Opt::GetDutTypeConfig(c.type), nullptr);
    EXPECT_EQ(TypeConfigs(), 3u);
    EXPECT_FALSE(fs::exists(TypeFolder(c.type)));
    c.check();
    c.cleanUp();
    // Nothing of the type is left for the next save and sync to trip over.
    EXPECT_EQ(Run<Save>(), "");
    EXPECT_EQ(Run<Sync>(), "");
    EXPECT_FALSE(fs::exists(TypeFolder(c.type)));
  }
  EXPECT_EQ(Entries(TestCaseRoot()), (std::vector<std::string>{"A", "CommandAliasConfig.xml", "Lab1"}));
}

TEST_F(TypeCommandsTest, DeleteRemovesDevicesTypeFolderAndProfiles) {
  MakeType("Lab1");
  MakeType("Lab2");
  WriteProfile("common_telnet_Lab1.vxsp", "t");
  WriteProfile("common_ssh_Lab1.vxsp", "s");
  CreateProject();
  const std::string aliasBefore = ReadFile(TestCaseRoot() + "/CommandAliasConfig.xml");
  // Handles are kept instead of pointers because the deletion destroys the devices. A lookup by
  // handle then gives null, where an old pointer would dangle.
  std::vector<uint32_t> devices;
  for (auto classId : {kel::core::CExternalDevice::CLASS_ID, CExternalDummyDevice::CLASS_ID}) {
    CScriptable* device = CScriptableCreator::Create(classId, project);
    ASSERT_NE(device, nullptr);
    devices.push_back(device->GetObjectHandle());
  }
  // Gives the first device a type other than the one deleted, so its removal shows that devices
  // are not picked by their type.
  dynamic_cast<kel::core::CExternalDevice*>(CHandleRegistry::Instance().Find(devices[0]))
      ->SetDeviceType("Lab2");

  ASSERT_EQ(DeleteType("Lab1"), "");
  // Every device of the project goes, of any type, dummy devices too.
  for (uint32_t h : devices) EXPECT_EQ(CHandleRegistry::Instance().Find(h), nullptr);
  EXPECT_EQ(Opt::GetDutTypeConfig("Lab1"), nullptr);
  EXPECT_NE(Opt::GetDutTypeConfig("Lab2"), nullptr);
  EXPECT_FALSE(fs::exists(TypeFolder("Lab1")));
  EXPECT_FALSE(fs::exists(Profile("common_telnet_Lab1.vxsp")));
  EXPECT_FALSE(fs::exists(Profile("common_ssh_Lab1.vxsp")));
  // The generic profile has the same name pattern with an empty type part, and it must outlive the
  // deletion because later types are made from it.
  EXPECT_TRUE(fs::exists(Profile("common_telnet_.vxsp")));
  // The mapping files are not rewritten.
  EXPECT_EQ(ReadFile(TestCaseRoot() + "/CommandAliasConfig.xml"), aliasBefore);
}

// The refusals come before anything is removed. The checks after the loop look at a file beside
// the root, at the folder of Lab1 and at its config.
TEST_F(TypeCommandsTest, DeleteRefusesBadInputAndTouchesNothingOutsideTheLibrary) {
  MakeType("Lab1");
  // Beside the test-case root: what ".." would remove.
  const std::string beside = data.Write("Templates/ExternalDevice/Quorvel/beside.txt", "stay\n");
  CreateProject();
  const std::string outside = " is not a folder name inside the template library.";
  // VMachine has a config in the options, yet this command reports it as not existing. "Lab1/.."
  // begins with an existing type but resolves to the test-case root itself. The backslash form is
  // refused as well, and the DEL character is shown as \x7F.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "The external device type shouldn't be empty when deleting an external device type."},
      {"  ", "The external device type shouldn't be empty when deleting an external device type."},
      {"Gone", "The external device type doesn't exist."},
      {"VMachine", "The external device type doesn't exist."},
      {"..", "The external device type \"..\"" + outside},
      {"Lab1/..", "The external device type \"Lab1/..\"" + outside},
      {"..\\..", "The external device type \"..\\..\"" + outside},
      {"\x7f", "The external device type \"\\x7F\"" + outside},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DeleteType(c.first), c.second) << c.first;
    EXPECT_NE(lastValidation.find(" :" + c.second), std::string::npos) << lastValidation;
  }
  EXPECT_EQ(ReadFile(beside), "stay\n");
  EXPECT_TRUE(fs::is_directory(TypeFolder("Lab1")));
  EXPECT_NE(Opt::GetDutTypeConfig("Lab1"), nullptr);
}

// A folder chain longer than a path may be: the library cannot remove it by path.
class DeepFolder {
 public:
  // Builds the chain by descriptor, each level relative to the one above, because a full path to
  // the lower levels would be too long for the system calls. A failed mkdirat is noticed when
  // openat returns -1, which ends the loop with nothing left open.
  explicit DeepFolder(const std::string& parent) : m_parent(parent) {
    int fd = open(parent.c_str(), O_RDONLY | O_DIRECTORY);
    for (int i = 0; i < kLevels && fd >= 0; ++i) {
      mkdirat(fd, kName.c_str(), 0755);
      const int next = openat(fd, kName.c_str(), O_RDONLY | O_DIRECTORY);
      close(fd);
      fd = next;
    }
    if (fd >= 0) close(fd);
  }
  // Takes the chain away by descriptor too, as removal by path is the very thing its length
  // prevents. If the parent is already gone, open fails and there is nothing to do.
  ~DeepFolder() {
    const int fd = open(m_parent.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
      RemoveBelow(fd, kLevels);
      close(fd);
    }
  }
  // A copy would try to remove the same chain a second time.
  DeepFolder(const DeepFolder&) = delete;
  DeepFolder& operator=(const DeepFolder&) = delete;

 private:
  // Works from the bottom up, because unlinkat with AT_REMOVEDIR takes only empty folders. One
  // descriptor stays open for each level on the way down, at most 25 with the parent's. A chain
  // that ended early just stops the descent.
  static void RemoveBelow(int fd, int levels) {
    if (levels == 0) return;
    const int child = openat(fd, kName.c_str(), O_RDONLY | O_DIRECTORY);
    if (child < 0) return;
    RemoveBelow(child, levels - 1);
    close(child);
    unlinkat(fd, kName.c_str(), AT_REMOVEDIR);
  }
  // 24 levels of 200 characters and a slash make 4824 bytes, more than the 4096 that Linux allows
  // for a path. Each name alone stays below the usual limit of 255.
  static constexpr int kLevels = 24;
  inline static const std::string kName = std::string(200, 'd');
  std::string m_parent;
};

TEST_F(TypeCommandsTest, DeleteGoesOnWhenTheFolderCannotBeRemoved) {
  MakeType("Busy");
  WriteProfile("common_telnet_Busy.vxsp", "t");
  WriteProfile("common_ssh_Busy.vxsp", "s");
  CreateProject();
  // Made after the project and kept alive across the deletion. Its destructor clears the chain
  // when the test ends.
  DeepFolder deep(TypeFolder("Busy"));
  ASSERT_EQ(DeleteType("Busy"), "");
  // Shows that the removal did fail. Without this the checks below would only repeat the ordinary
  // deletion.
  EXPECT_TRUE(fs::is_directory(TypeFolder("Busy")));
  EXPECT_FALSE(fs::exists(Profile("common_telnet_Busy.vxsp")));
  EXPECT_FALSE(fs::exists(Profile("common_ssh_Busy.vxsp")));
  EXPECT_EQ(Opt::GetDutTypeConfig("Busy"), nullptr);
}

}  // namespace
