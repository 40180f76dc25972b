// Symbolic links in the template library: no save, merge or copy reads or writes through one that leads
// out of the library, and one that stays inside is read through and replaced, never written through.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "LibraryFixture.h"
#include "library/ExternalDeviceSaveCommandMappingCommand.h"
#include "library/ExternalDeviceSyncMapCommand.h"

using namespace kel::configurator;
using edc_test::ReadFile;
using Opt = CExternalDeviceOption;
namespace fs = std::filesystem;

namespace {

// Lays symbolic links into a library on disk, runs a library command over it and then looks at the
// files on both sides of the link. A link's target is written before the project exists, and so is
// the link, so that the load already meets it. A refusal is checked by its text and by the outside
// file keeping its bytes.
class LibraryLinksTest : public edc_test::TypeLibraryFixture {
 protected:
  // A file beside the library, where no library step may read or write.
  std::string Outside(const std::string& rel, const std::string& text) const {
    return data.Write("outside/" + rel, text);
  }
  // A link at `link` (its folders made) to `to`.
  static void Link(const std::string& to, const std::string& link) {
    // create_symlink fails when the parent folder is missing. For a link inside a type's folder
    // this also makes the type, so those tests need no MakeType for it.
    fs::create_directories(fs::path(link).parent_path());
    fs::create_symlink(to, link);
  }
  // The link is named as the caller spells it, the target as canonical resolves it, with links
  // higher up in its path followed. canonical throws on a path that does not exist, so the target
  // has to be written first.
  static std::string LeadsOut(const std::string& link, const std::string& to) {
    return link + " is a symbolic link leading out of the template library (to " +
           fs::canonical(to).string() + ")";
  }
  // Whether a file of the library itself (links not followed) holds `text`.
  bool LibraryHolds(const std::string& text) const {
    // The iterator does not descend into linked folders by default, so text below one is not
    // counted as the library's.
    for (const auto& entry : fs::recursive_directory_iterator(data.Path("Templates/ExternalDevice"))) {
      // is_regular_file follows a link and is true for one that leads to a file, hence the second
      // test.
      if (entry.is_regular_file() && !entry.is_symlink() &&
          ReadFile(entry.path().string()).find(text) != std::string::npos) {
        return true;
      }
    }
    return false;
  }
};

// Covers a link at the alias file, one at a mapping file in a real folder, and a type folder that
// is itself a link. Lab2 has no link and shows that the refusals do not stop the rest of the save.
TEST_F(LibraryLinksTest, SaveWritesNoMappingFileThroughALinkOutOfTheLibrary) {
  // Mapping files that read whole, so that only the links keep the save from them.
  auto mapping = [](const std::string& mark) {
    return "<Configuration><!-- " + mark + " --></Configuration>\n";
  };
  const std::string outsideAlias = Outside("CommandAliasConfig.xml", mapping("alias"));
  const std::string outsideMap = Outside("CommandMap.xml", mapping("map"));
  const std::string outsideFolderMap = Outside("folder/CommandMap.xml", mapping("folder map"));
  const std::string aliasLink = TestCaseRoot() + "/CommandAliasConfig.xml";
  const std::string mapLink = TypeFolder("Lab1") + "/CommandMap.xml";
  const std::string folderLink = TypeFolder("Ext");
  Link(outsideAlias, aliasLink);
  Link(outsideMap, mapLink);
  Link(data.Path("outside/folder"), folderLink);
  MakeType("Lab2");
  CreateProject();
  // The load takes a linked folder as a type. Without that the save would have no file to write
  // below it, and the third refusal would not be tested.
  ASSERT_NE(Opt::GetDutTypeConfig("Ext"), nullptr);

  const std::string error = Run<CExternalDeviceSaveCommandMappingCommand>();
  // One result text carries the three refusals, so each is searched for rather than compared
  // whole. For Ext the link named is the folder, not the CommandMap.xml below it.
  for (const std::string& refusal : {LeadsOut(aliasLink, outsideAlias), LeadsOut(mapLink, outsideMap),
                                     LeadsOut(folderLink, data.Path("outside/folder"))}) {
    const std::string text = refusal + "; the save leaves it as it is";
    EXPECT_NE(error.find(text), std::string::npos) << error;
    EXPECT_TRUE(log.Contains(text, "user.Device.configurator"));
  }
  EXPECT_EQ(ReadFile(outsideAlias), mapping("alias"));
  EXPECT_EQ(ReadFile(outsideMap), mapping("map"));
  EXPECT_EQ(ReadFile(outsideFolderMap), mapping("folder map"));
  // The link must survive too: putting a new file in its place would leave the outside file intact
  // and still change the library.
  EXPECT_EQ(fs::read_symlink(mapLink), outsideMap);
  // The other files are written.
  EXPECT_NE(ReadFile(TypeFolder("Lab2") + "/CommandMap.xml").find("<Configuration>"), std::string::npos);
}

// Each round puts one link in the way of one step of the sync, expects that step's refusal as the
// whole result, and clears Lab1 for the next round.
TEST_F(LibraryLinksTest, SyncMergesAndCopiesNothingThroughALinkOutOfTheLibrary) {
  const std::string import = data.Write("user/import.vxsp", ProfileText("telnet", {Item("p", "user>")}));
  const std::string userCase = data.Write("user/show.vxtc", TestCaseText("telnet"));
  // The Tcl file shares the test case's base name, which makes it the companion that is copied
  // along with show.vxtc.
  const std::string userTcl = data.Write("user/show.tcl", "puts user\n");
  struct Case {
    const char* what;
    std::string link;
    std::string outside;  // what the link leads to below outside/, its text and a mark in it
    std::string text;
    std::string mark;
    // Run after the project is up, because it changes objects that do not exist when the table is
    // built.
    std::function<void()> setUp;
  };
  const std::vector<Case> cases = {
      {"the merge's target", Profile("common_telnet_Lab1.vxsp"), "profile.vxsp",
       ProfileText("telnet", {Item("prompt1", "out>")}), "out>",
       [&] { Opt::GetDutTypeConfig("Lab1")->GetSessionProfileRef().Add(import); }},
      {"a merge source that is a file of the library", Profile("shared.vxsp"), "secret.vxsp",
       ProfileText("telnet", {Item("prompt1", "secret>")}), "secret>",
       [&] {
         // Lab1 gets a real profile of its own, so the merge's target is in order and only its
         // source leads out.
         WriteProfile("common_telnet_Lab1.vxsp", ProfileText("telnet", {Item("prompt1", "a")}));
         Opt::GetDutTypeConfig("Lab1")->GetSessionProfileRef().Add(Profile("shared.vxsp"));
       }},
      {"the copy of a test case", TypeFolder("Lab1") + "/show.vxtc", "show.vxtc", "outside case\n",
       "outside case", [&] { Command("Lab1", Opt::CUSTOM1)->SetTestCaseFileName(userCase); }},
      {"the copy of its Tcl companion", TypeFolder("Lab1") + "/show.tcl", "show.tcl", "puts outside\n",
       "puts outside", [&] { Command("Lab1", Opt::CUSTOM1)->SetTestCaseFileName(userCase); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MakeType("Lab1");
    const std::string outside = Outside(c.outside, c.text);
    Link(outside, c.link);
    if (project == nullptr) {
      CreateProject();
    } else {
      Restart();
    }
    c.setUp();
    EXPECT_EQ(Run<CExternalDeviceSyncMapCommand>(), LeadsOut(c.link, outside));
    EXPECT_EQ(ReadFile(outside), c.text);
    EXPECT_FALSE(LibraryHolds(c.mark));
    // The sync ended before it wrote the mapping file, so no mapping names a file that was not
    // copied.
    EXPECT_FALSE(fs::exists(TypeFolder("Lab1") + "/CommandMap.xml"));
    // remove_all deletes a link and not what it leads to. It may already have taken c.link with
    // it; fs::remove then just returns false.
    fs::remove_all(TypeFolder("Lab1"));
    fs::remove(c.link);
    fs::remove(Profile("common_telnet_Lab1.vxsp"));
  }
  EXPECT_EQ(ReadFile(userTcl), "puts user\n");
}

// Four source types each have one link out: a plain file, the session profile, a mapped test case
// and the whole folder. Inheriting from any of them must fail and leave no trace of the new type.
TEST_F(LibraryLinksTest, AddWithInheritCopiesNothingThroughALinkOutOfTheLibrary) {
  const std::string notes = Outside("notes.txt", "secret notes\n");
  const std::string profile = Outside("profile.vxsp", ProfileText("telnet", {Item("prompt1", "secret>")}));
  const std::string testCase = Outside("ping.vxtc", TestCaseText("telnet", "secret"));
  const std::string folderNotes = Outside("folder/notes.txt", "secret folder notes\n");
  Link(notes, TypeFolder("A1") + "/notes.txt");
  MakeType("A2");
  Link(profile, Profile("common_telnet_A2.vxsp"));
  data.Write("Templates/ExternalDevice/Quorvel/test_cases/A3/CommandMap.xml",
             "<Configuration><Command type=\"CUSTOM1\" template=\"./ping.vxtc\"/></Configuration>\n");
  Link(testCase, TypeFolder("A3") + "/ping.vxtc");
  Link(data.Path("outside/folder"), TypeFolder("A4"));
  CreateProject();
  // The load reads through the link and keeps the link's path. If nothing were mapped here, the A3
  // case would not cover a mapped test case.
  ASSERT_EQ(Command("A3", Opt::CUSTOM1)->GetTestCaseFileName(), TypeFolder("A3") + "/ping.vxtc");

  const std::vector<std::pair<std::string, std::string>> cases = {
      {"A1", LeadsOut(TypeFolder("A1") + "/notes.txt", notes)},
      {"A2", LeadsOut(Profile("common_telnet_A2.vxsp"), profile)},
      {"A3", LeadsOut(TypeFolder("A3") + "/ping.vxtc", testCase)},
      {"A4", LeadsOut(TypeFolder("A4"), data.Path("outside/folder"))},
  };
  for (const auto& [from, error] : cases) {
    const std::string type = "B" + from;
    EXPECT_EQ(AddType(type, from), error) << from;
    // A refused add is undone as a whole: no type object, no folder and no profile, even where the
    // link met was just one file.
    EXPECT_EQ(Opt::GetDutTypeConfig(type), nullptr);
    EXPECT_FALSE(fs::exists(TypeFolder(type))) << from;
    EXPECT_FALSE(fs::exists(Profile("common_telnet_" + type + ".vxsp"))) << from;
  }
  // This word went into all four outside texts, so one search covers every case.
  EXPECT_FALSE(LibraryHolds("secret"));
  EXPECT_EQ(ReadFile(notes), "secret notes\n");
  EXPECT_EQ(ReadFile(profile), ProfileText("telnet", {Item("prompt1", "secret>")}));
  EXPECT_EQ(ReadFile(testCase), TestCaseText("telnet", "secret"));
  EXPECT_EQ(ReadFile(folderNotes), "secret folder notes\n");
}

TEST_F(LibraryLinksTest, ALinkInsideTheLibraryIsReadThroughAndReplacedNotWrittenThrough) {
  // Targets inside the library but outside any type's folder.
  const std::string keep = data.Write("Templates/ExternalDevice/Quorvel/keep.xml", "<Configuration/>\n");
  const std::string shared =
      WriteProfile("common_telnet_Shared.vxsp", ProfileText("telnet", {Item("prompt1", "a")}));
  const std::string notes = data.Write("Templates/ExternalDevice/Quorvel/notes.txt", "shared notes\n");
  const std::string mapLink = TypeFolder("Lab1") + "/CommandMap.xml";
  const std::string profileLink = Profile("common_telnet_Lab1.vxsp");
  // A relative target counts from the link's folder: test_cases/Lab1/../../keep.xml is
  // Quorvel/keep.xml.
  Link("../../keep.xml", mapLink);
  Link("common_telnet_Shared.vxsp", profileLink);
  Link("../../notes.txt", TypeFolder("A") + "/notes.txt");
  const std::string import = data.Write("user/import.vxsp", ProfileText("telnet", {Item("p", "b")}));
  CreateProject();
  Opt::GetDutTypeConfig("Lab1")->GetSessionProfileRef().Add(import);

  ASSERT_EQ(Run<CExternalDeviceSyncMapCommand>(), "");
  // The merge read the shared profile and wrote Lab1's own; the save wrote Lab1's own mapping file.
  EXPECT_FALSE(fs::is_symlink(profileLink));
  // The shared profile gives prompt1=a. The imported prompt p=b is added after it under the next
  // number, as prompt2=b.
  EXPECT_EQ(Contents(ReadPrompts(profileLink)), (std::vector<std::string>{"prompt1=a", "prompt2=b"}));
  // Written through the link, the shared profile would hold two prompts.
  EXPECT_EQ(Contents(ReadPrompts(shared)), (std::vector<std::string>{"prompt1=a"}));
  EXPECT_FALSE(fs::is_symlink(mapLink));
  // The imported profile's path in the new mapping file shows that the save ran with the reference
  // added above.
  EXPECT_NE(ReadFile(mapLink).find(import), std::string::npos);
  EXPECT_EQ(ReadFile(keep), "<Configuration/>\n");

  // An inherited file is copied from where its link leads; the copy is the new type's own.
  ASSERT_EQ(AddType("B", "A"), "");
  EXPECT_FALSE(fs::is_symlink(TypeFolder("B") + "/notes.txt"));
  EXPECT_EQ(ReadFile(TypeFolder("B") + "/notes.txt"), "shared notes\n");
  EXPECT_EQ(ReadFile(notes), "shared notes\n");
}

}  // namespace
