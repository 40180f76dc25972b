// Synchronising user test cases and session profiles into the template library: the session-type scan,
// the copy of changed test cases, the prompt merge, and the command's run over every type.
#include <gtest/gtest.h>

#include <fstream>

#include "LibraryFixture.h"
#include "library/ExternalDeviceSyncMapCommand.h"
#include "library/XmlFileConfig.h"
#include "sessions/ExternalDeviceSession.h"

using namespace kel::configurator;
using edc_test::ReadFile;
using kel::framework::LogLevel;
using Opt = CExternalDeviceOption;
using Sync = CExternalDeviceSyncMapCommand;

namespace {

// Fixture for every test here. A sync compares a file's write time with the one recorded in the
// type's configuration, so the helpers set up one type, Lab1, with user files outside the template
// library. The tests then run a sync and look at the copied file, the merged profile, the recorded
// time or the log.
class SyncMapTest : public edc_test::LibraryFixture {
 protected:
  // Type Lab1 with CUSTOM1 mapped to a user test case outside the library.
  std::string MapUserTestCase(const std::string& text, const std::string& rel = "user/show.vxtc") {
    MakeType("Lab1");
    const std::string path = data.Write(rel, text);
    if (options == nullptr) CreateProject();
    Command("Lab1", Opt::CUSTOM1)->SetTestCaseFileName(path);
    return path;
  }
  std::string Copy(const std::string& name) const { return ReadFile(TypeFolder("Lab1") + "/" + name); }

  // Type Lab1 with its own telnet profile and the given profile references.
  void ReferenceProfiles(const std::vector<std::string>& profiles) {
    // References are added in the given order, and ProfileTimes() returns the recorded times by
    // the same index. An empty list still leaves the type and the project set up.
    MakeType("Lab1");
    if (options == nullptr) CreateProject();
    for (const std::string& p : profiles) Opt::GetDutTypeConfig("Lab1")->GetSessionProfileRef().Add(p);
  }
  std::vector<uint64_t> ProfileTimes() {
    std::vector<uint64_t> times;
    Opt::GetDutTypeConfig("Lab1")->GetConstSessionProfileRefLastWriteTime().Get(times);
    return times;
  }
};

struct SessionTypeCase {
  const char* what;
  std::string text;
  // 0 for telnet, 1 for ssh, -1 when no session type is found.
  int expected;
};

// The scan looks for the mark line by line and decides on the first line that has it, testing for
// telnet before ssh. It sees at most 1023 characters of a line, and a longer line also stops it.
// So 1100 spaces hide a mark behind them and any mark on later lines, while a mark at the start of
// such a line still counts.
TEST_F(SyncMapTest, ParseSessionTypeReadsTheFirstMarkedLine) {
  const std::string mark = "<sessionProperties type=";
  const std::vector<SessionTypeCase> cases = {
      {"telnet", "<a>\n  " + mark + "\"telnet\">\n", 0},
      {"ssh", mark + "\"ssh\">\n", 1},
      {"telnet anywhere on the line wins", mark + "\"ssh\" via=\"telnet\">\n", 0},
      {"neither", mark + "\"vmware\">\n", -1},
      {"the first marked line decides", mark + "\"x\">\n" + mark + "\"telnet\">\n", -1},
      {"no mark", "<sessionProperties kind=\"telnet\">\n", -1},
      {"last line without a line end", "<a/>\n" + mark + "\"ssh\">", 1},
      {"CRLF lines", "<a/>\r\n" + mark + "\"telnet\">\r\n", 0},
      {"a mark past 1023 characters is not seen", std::string(1100, ' ') + mark + "\"telnet\">\n", -1},
      {"a long line ends the reading", std::string(1100, ' ') + "\n" + mark + "\"telnet\">\n", -1},
      {"a long line is seen by its start", mark + "\"ssh\">" + std::string(1100, ' ') + "\n", 1},
      {"empty", "", -1},
  };
  for (const SessionTypeCase& c : cases) {
    // The same path is rewritten for each case, so the result depends on the text alone.
    const std::string path = data.Write("types/case.vxtc", c.text);
    EXPECT_EQ(Sync::ParseSessionType(path), c.expected) << c.what;
  }
  // A file that isn't there gives the same -1 as one without a mark; the caller can't tell them
  // apart by the result.
  EXPECT_EQ(Sync::ParseSessionType(data.Path("types/missing.vxtc")), -1);
}

// The copy isn't a plain file copy: the first profile reference is replaced by the type's own
// profile, named from the session type and the type, here ssh and Lab1, giving
// common_ssh_Lab1.vxsp. Only that line may change in content.
TEST_F(SyncMapTest, ChangedTestCaseIsCopiedWithItsProfileReferencePointedAtTheType) {
  // At over 3000 characters this line is far past the 1023 the session-type scan can take, so it
  // shows that the copy has no such limit. It comes after the sessionProperties line because the
  // scan would otherwise stop before finding the type.
  const std::string longLine = "    <step>" + std::string(3000, 'x') + "</step>";
  const std::string source =
      "<testCase>\n"
      "  <sessionProperties type=\"ssh\">\n"
      "      <body>project:/Quorvel/session_profiles/mine.vxsp</body>  <!-- kept? -->\r\n"
      "      <body>project:/Quorvel/session_profiles/second.vxsp</body>\n" +
      longLine +
      "\n"
      "</testCase>";  // no final line end
  const std::string user = MapUserTestCase(source);
  Sync::SyncTestcase("Lab1");

  // The indentation stays, the rest of the line after the body goes; the second reference and the long
  // line are copied as they were, and every line ends.
  EXPECT_EQ(Copy("show.vxtc"),
            "<testCase>\n"
            "  <sessionProperties type=\"ssh\">\n"
            "      <body>project://Quorvel/session_profiles/common_ssh_Lab1.vxsp</body>\n"
            "      <body>project:/Quorvel/session_profiles/second.vxsp</body>\n" +
                longLine +
                "\n"
                "</testCase>\n");
  CExternalDeviceCommandConfig* config = Command("Lab1", Opt::CUSTOM1);
  EXPECT_EQ(config->GetSessionType(), CExternalDeviceSession::SSH);
  // 0 stands for a time not yet recorded, so any other value shows that the sync stored one.
  EXPECT_NE(config->GetLastWriteTime(), 0u);
  // The mapping goes on naming the user's file; the commands run the copy.
  EXPECT_EQ(config->GetTestCaseFileName(), user);
  EXPECT_EQ(Opt::GetTemplateFileName("Lab1", Opt::CUSTOM1), TypeFolder("Lab1") + "/show.vxtc");
}

// The sync decides by the user file's time alone and doesn't look at whether the copy still
// exists. The missing copy therefore serves as the marker: if it comes back, the file was copied
// again.
TEST_F(SyncMapTest, UnchangedTimeLeavesEverythingAlone) {
  const std::string user = MapUserTestCase(TestCaseText("telnet"));
  Sync::SyncTestcase("Lab1");
  // Without this check the later absence of the copy would prove nothing, since a first sync that
  // copied nothing would pass as well.
  ASSERT_FALSE(Copy("show.vxtc").empty());
  // Deleted meanwhile: the time has not moved, so nothing is copied again.
  std::filesystem::remove(TypeFolder("Lab1") + "/show.vxtc");
  Sync::SyncTestcase("Lab1");
  EXPECT_FALSE(std::filesystem::exists(TypeFolder("Lab1") + "/show.vxtc"));
  // A change in either direction counts.
  Touch(user, -100);
  Sync::SyncTestcase("Lab1");
  EXPECT_TRUE(std::filesystem::exists(TypeFolder("Lab1") + "/show.vxtc"));
}

// When source and destination are one file, opening the destination for writing would empty the
// source before it is read. The sync has to notice this for the test case and its .tcl companion,
// yet still record time and session type as for a copied one.
TEST_F(SyncMapTest, TestCaseInsideTheTypesFolderOnlyRecordsItsTime) {
  MakeType("Lab1");
  const std::string inside = data.Write("Templates/ExternalDevice/Quorvel/test_cases/Lab1/own.vxtc",
                                        TestCaseText("telnet", "keep_me"));
  data.Write("Templates/ExternalDevice/Quorvel/test_cases/Lab1/own.tcl", "puts own\n");
  CreateProject();
  // A spelling with "." and ".." is the same file: it must not be copied over itself.
  Command("Lab1", Opt::CUSTOM2)->SetTestCaseFileName(TypeFolder("Lab1") + "/./../Lab1/own.vxtc");
  Sync::SyncTestcase("Lab1");
  EXPECT_EQ(ReadFile(inside), TestCaseText("telnet", "keep_me"));
  EXPECT_EQ(ReadFile(TypeFolder("Lab1") + "/own.tcl"), "puts own\n");
  EXPECT_NE(Command("Lab1", Opt::CUSTOM2)->GetLastWriteTime(), 0u);
  EXPECT_EQ(Command("Lab1", Opt::CUSTOM2)->GetSessionType(), CExternalDeviceSession::TELNET);
}

TEST_F(SyncMapTest, TclCompanionReplacesTheOneInTheFolder) {
  MakeType("Lab1");
  data.Write("Templates/ExternalDevice/Quorvel/test_cases/Lab1/show.tcl", "old\n");
  data.Write("user/show.tcl", "new\n");
  // A dot in a folder name is not the test case's extension.
  data.Write("user.d/plain", TestCaseText("telnet"));
  // Bait for a wrong cut: user.d/plain has no extension, and cutting the whole path at its last
  // dot would leave "user" and so find this file as the companion.
  data.Write("user.tcl", "not a companion\n");
  MapUserTestCase(TestCaseText("telnet"));
  Command("Lab1", Opt::CUSTOM2)->SetTestCaseFileName(data.Path("user.d/plain"));
  Sync::SyncTestcase("Lab1");
  EXPECT_EQ(Copy("show.tcl"), "new\n");
  EXPECT_FALSE(Copy("plain").empty());
  // The bait must not turn up next to the type's folder or next to the folder that holds the types
  // either.
  EXPECT_FALSE(std::filesystem::exists(TestCaseRoot() + "/Lab1.tcl"));
  EXPECT_FALSE(std::filesystem::exists(TestCaseRoot() + ".tcl"));
}

// Without a session type there is no way to choose the profile for the copy, so the test case is
// left out. Its recorded time stays 0, which keeps it due for the next sync.
TEST_F(SyncMapTest, TestCaseWithoutSessionTypeIsSkippedUntilNextTime) {
  const std::string user = MapUserTestCase(TestCaseText("vmware"));
  Sync::SyncTestcase("Lab1");
  EXPECT_FALSE(std::filesystem::exists(TypeFolder("Lab1") + "/show.vxtc"));
  EXPECT_EQ(Command("Lab1", Opt::CUSTOM1)->GetLastWriteTime(), 0u);
  // Its time was not recorded: once it names a session type the next sync takes it, same time or not.
  const auto time = std::filesystem::last_write_time(user);
  // The stream is a temporary, closed at the end of this statement. The new text is thus on disk
  // before the old time is put back; a later flush would move the time again and spoil the check.
  std::ofstream(user) << TestCaseText("telnet");
  std::filesystem::last_write_time(user, time);
  Sync::SyncTestcase("Lab1");
  EXPECT_TRUE(std::filesystem::exists(TypeFolder("Lab1") + "/show.vxtc"));
}

// Neither sync throws for an unknown type; each logs its own warning and returns. The test case
// sync misses the folder, the profile sync misses the configuration object.
TEST_F(SyncMapTest, TypeWithoutFolderIsWarnedAbout) {
  CreateProject();
  Sync::SyncTestcase("Nowhere");
  auto warn = log.Find("There's no external device type: Nowhere");
  ASSERT_TRUE(warn.has_value());
  EXPECT_EQ(warn->level, LogLevel::Warn);
  EXPECT_EQ(warn->logger, "content.Device.configurator");
  Sync::SyncSessionProfile("Nowhere");
  EXPECT_TRUE(log.Contains("There's no ExternalDeviceTypeConfig object for external device type: Nowhere"));
}

// Prompts are matched by content, not by name. The source's prompt9 carries "b", which the target
// has as prompt2, so it is dropped; "d" is new and goes in as prompt4, the next free number,
// instead of under its old name x. The other attributes, wait and regex, come along unchanged.
TEST_F(SyncMapTest, PromptsNewToTheTargetAreAddedWithTheSourcesAttributes) {
  const std::string target =
      WriteProfile("common_telnet_Lab1.vxsp",
                   ProfileText("telnet", {Item("prompt1", "a"), Item("prompt2", "b"), Item("prompt3", "c")}));
  const std::string source =
      data.Write("user/one.vxsp",
                 ProfileText("telnet", {Item("prompt9", "b"), Item("x", "d", " wait=\"5\" regex=\"no\"")}));
  CreateProject();
  Sync::SyncSessionProfileType(target, {source});
  const auto items = ReadPrompts(target);
  EXPECT_EQ(Contents(items), (std::vector<std::string>{"prompt1=a", "prompt2=b", "prompt3=c", "prompt4=d"}));
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[3].attributes,
            (std::map<std::string, std::string>{{"name", "prompt4"}, {"wait", "5"}, {"regex", "no"}}));
}

// Each case merges its sources into a fresh target and compares the prompts as name=content, in
// document order. New names take the highest number found in the target plus one: with prompt7 and
// prompt2 the next is prompt8, and with no numbered name the highest is 0 and the next is prompt1.
TEST_F(SyncMapTest, PromptMergeCases) {
  struct Case {
    const char* what;
    std::string target;
    std::vector<std::string> sources;
    std::vector<std::string> expected;
  };
  const std::string noPrompts =
      "<sessionProfile><sessionProperties type=\"telnet\"><TerminalProperties><font/></TerminalProperties>"
      "</sessionProperties></sessionProfile>";
  const std::string noTerminal =
      "<sessionProfile><sessionProperties type=\"telnet\"><other/></sessionProperties></sessionProfile>";
  // In the first case both sources carry "n". Each is compared with the prompts the target had at
  // the start, so both are added, as prompt2 and prompt3; the item with empty content is left out.
  // In the last case the literal is split after \xB1 because a hex escape takes in every hex digit
  // that follows, and the "a" is one.
  const std::vector<Case> cases = {
      {"two sources carrying one new prompt add it twice",
       ProfileText("telnet", {Item("prompt1", "a")}),
       {ProfileText("telnet", {Item("p", "n")}), ProfileText("telnet", {Item("p", "n"), Item("q", "")})},
       {"prompt1=a", "prompt2=n", "prompt3=n"}},
      {"names that are not prompt + number count as 0",
       ProfileText("telnet", {Item("first", "a"), Item("prompt", "b"), Item("promptX", "c")}),
       {ProfileText("telnet", {Item("p", "z")})},
       {"first=a", "prompt=b", "promptX=c", "prompt1=z"}},
      {"numbering goes on from the highest number, not the count",
       ProfileText("telnet", {Item("prompt7", "a"), Item("prompt2", "b")}),
       {ProfileText("telnet", {Item("p", "z")})},
       {"prompt7=a", "prompt2=b", "prompt8=z"}},
      {"a target without prompts gets them",
       noPrompts,
       {ProfileText("telnet", {Item("p", "z"), Item("q", "y")})},
       {"prompt1=z", "prompt2=y"}},
      {"a target without TerminalProperties gets both",
       noTerminal,
       {ProfileText("telnet", {Item("p", "z")})},
       {"prompt1=z"}},
      {"a source without prompts adds nothing",
       ProfileText("telnet", {Item("prompt1", "a")}),
       {"<sessionProfile/>"},
       {"prompt1=a"}},
      {"text is kept in every character",
       ProfileText("telnet", {Item("prompt1", "a")}),
       {ProfileText("telnet", {Item("p",
                                    "Contrase\xC3\xB1"
                                    "a &amp; &lt;enter&gt;:")})},
       {"prompt1=a",
        "prompt2=Contrase\xC3\xB1"
        "a & <enter>:"}},
  };
  CreateProject();
  for (const Case& c : cases) {
    const std::string target = WriteProfile("common_telnet_Lab1.vxsp", c.target);
    // The set orders sources by path, so s0 is merged before s1 and the expected numbering is
    // fixed.
    std::set<std::string> sources;
    for (std::size_t i = 0; i < c.sources.size(); ++i)
      sources.insert(data.Write("user/s" + std::to_string(i) + ".vxsp", c.sources[i]));
    Sync::SyncSessionProfileType(target, sources);
    EXPECT_EQ(Contents(ReadPrompts(target)), c.expected) << c.what;
  }
  // Created elements are appended as last children; a created prompts element does not inherit.
  const std::string target = WriteProfile("common_telnet_Lab1.vxsp", noTerminal);
  Sync::SyncSessionProfileType(target, {data.Write("user/s.vxsp", ProfileText("telnet", {Item("p", "z")}))});
  const std::string written = ReadFile(target);
  EXPECT_NE(written.find("<prompts inherit=\"false\">"), std::string::npos) << written;
  EXPECT_LT(written.find("<other/>"), written.find("<TerminalProperties>")) << written;
}

// Once there is a source to merge, the target is parsed and saved whether or not a prompt was
// added. Its bytes may change while its prompts don't, so repeated syncs must settle on one form.
TEST_F(SyncMapTest, TargetIsWrittenBackEvenWhenNothingIsAdded) {
  const std::string target =
      WriteProfile("common_telnet_Lab1.vxsp",
                   "<sessionProfile><sessionProperties type=\"telnet\"><TerminalProperties>"
                   "<prompts><item name=\"prompt1\"><Content>a</Content></item></prompts>"
                   "</TerminalProperties></sessionProperties></sessionProfile>");
  const std::string before = ReadFile(target);
  const std::string source = data.Write("user/same.vxsp", ProfileText("telnet", {Item("prompt1", "a")}));
  CreateProject();
  Sync::SyncSessionProfileType(target, {source});
  // Rewritten by the library's writer: declared and pretty-printed, holding what it held.
  const std::string after = ReadFile(target);
  EXPECT_NE(after, before);
  // Searching backwards from position 0 can only match at the very start, so this checks that the
  // file begins with the XML declaration.
  EXPECT_EQ(after.rfind("<?xml", 0), 0u) << after;
  EXPECT_EQ(Contents(ReadPrompts(target)), (std::vector<std::string>{"prompt1=a"}));
  // A second write of the same tree gives the same file.
  Sync::SyncSessionProfileType(target, {source});
  EXPECT_EQ(ReadFile(target), after);

  // An indented profile does not grow by blank lines each time it is written back.
  const std::string indented =
      WriteProfile("common_ssh_Lab1.vxsp", ProfileText("ssh", {Item("prompt1", "a"), Item("prompt2", "b")}));
  Sync::SyncSessionProfileType(indented, {source});
  // The first write may still change the layout, so the second is compared with the first result
  // and not with the original text.
  const std::string once = ReadFile(indented);
  Sync::SyncSessionProfileType(indented, {source});
  EXPECT_EQ(ReadFile(indented), once);
}

// A target that can't be used ends the merge before anything is written, while a source that can't
// be read costs only its own prompts. Each case is told apart by the path and the error text in
// its warning.
TEST_F(SyncMapTest, ProfileFailuresAreWarnedAndLeaveTheTarget) {
  const std::string good = data.Write("user/good.vxsp", ProfileText("telnet", {Item("p", "z")}));
  const std::string broken = data.Write("user/broken.vxsp", "<sessionProfile><prompts>");
  CreateProject();

  // An unparsable target is left as it was.
  const std::string target = WriteProfile("common_telnet_Lab1.vxsp", "<sessionProfile><unclosed>");
  Sync::SyncSessionProfileType(target, {good});
  auto warn = log.FindContaining("Parse from session profile file: " + target +
                                 " failed, error: \nError during parsing: '" + target);
  ASSERT_TRUE(warn.has_value());
  EXPECT_EQ(warn->logger, "user.Device.configurator");
  EXPECT_EQ(ReadFile(target), "<sessionProfile><unclosed>");

  // So is one without a sessionProperties element.
  const std::string bare = WriteProfile("common_ssh_Lab1.vxsp", "<sessionProfile><x/></sessionProfile>");
  Sync::SyncSessionProfileType(bare, {good});
  EXPECT_TRUE(log.Contains("Parse from session profile file: " + bare +
                           " failed, error: Can't find SessionTemplate node"));
  EXPECT_EQ(ReadFile(bare), "<sessionProfile><x/></sessionProfile>");

  // An unparsable source is passed over; the others are merged.
  const std::string fine =
      WriteProfile("common_telnet_Lab1.vxsp", ProfileText("telnet", {Item("prompt1", "a")}));
  // The set puts broken.vxsp before good.vxsp, so the merge meets the failure first and has to go
  // on from it to add "z" as prompt2.
  Sync::SyncSessionProfileType(fine, {broken, good});
  EXPECT_TRUE(
      log.FindContaining("Sync from session profile file: " + broken + " failed, error: \n").has_value());
  EXPECT_EQ(Contents(ReadPrompts(fine)), (std::vector<std::string>{"prompt1=a", "prompt2=z"}));
}

// Each referenced profile is merged into the type's telnet or ssh profile according to its own
// session type. Both targets start out unparsable, so each merge leaves a warning, and the places
// of the warnings in the log show which ran first.
TEST_F(SyncMapTest, ProfilesGoToTheTypesProfileOfTheirSessionTypeTelnetFirst) {
  WriteProfile("common_telnet_Lab1.vxsp", "<broken>");
  WriteProfile("common_ssh_Lab1.vxsp", "<broken>");
  const std::string ssh = data.Write("user/ssh.vxsp", ProfileText("ssh", {Item("p", "s")}));
  const std::string telnet = data.Write("user/telnet.vxsp", ProfileText("telnet", {Item("p", "t")}));
  const std::string untyped = data.Write("user/untyped.vxsp", ProfileText("serial", {Item("p", "u")}));
  // The ssh profile is listed before the telnet one, so telnet coming first in the log can't be a
  // result of the list's order.
  ReferenceProfiles({ssh, telnet, untyped});
  Sync::SyncSessionProfile("Lab1");
  const auto telnetWarn =
      log.FindContaining("Parse from session profile file: " + Profile("common_telnet_Lab1.vxsp"));
  const auto sshWarn =
      log.FindContaining("Parse from session profile file: " + Profile("common_ssh_Lab1.vxsp"));
  ASSERT_TRUE(telnetWarn.has_value() && sshWarn.has_value());
  std::size_t telnetAt = 0, sshAt = 0;
  const auto records = log.Records();
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (records[i].text.find("common_telnet_Lab1.vxsp failed") != std::string::npos) telnetAt = i;
    if (records[i].text.find("common_ssh_Lab1.vxsp failed") != std::string::npos) sshAt = i;
  }
  EXPECT_LT(telnetAt, sshAt);
  EXPECT_TRUE(log.Contains("Can't find session profile type in " + untyped));
  // Every time is recorded, the untyped profile's too.
  const auto times = ProfileTimes();
  ASSERT_EQ(times.size(), 3u);
  for (uint64_t t : times) EXPECT_NE(t, 0u);

  // Merged into the right profile once they can be read.
  WriteProfile("common_telnet_Lab1.vxsp", ProfileText("telnet", {}));
  WriteProfile("common_ssh_Lab1.vxsp", ProfileText("ssh", {}));
  // The failed merges above already recorded the times of both sources, so without a new time the
  // next sync would pass them over and the repaired targets would stay empty.
  Touch(ssh, 5);
  Touch(telnet, 5);
  Sync::SyncSessionProfile("Lab1");
  EXPECT_EQ(Contents(ReadPrompts(Profile("common_telnet_Lab1.vxsp"))),
            (std::vector<std::string>{"prompt1=t"}));
  EXPECT_EQ(Contents(ReadPrompts(Profile("common_ssh_Lab1.vxsp"))), (std::vector<std::string>{"prompt1=s"}));
}

TEST_F(SyncMapTest, ProfileReferencesWithoutChangeOrEntries) {
  const std::string target = WriteProfile("common_telnet_Lab1.vxsp", ProfileText("telnet", {}));
  const std::string source = data.Write("user/one.vxsp", ProfileText("telnet", {Item("p", "z")}));
  ReferenceProfiles({});
  // No references: nothing is read or written.
  Sync::SyncSessionProfile("Lab1");
  // The raw text is compared because a target written back with nothing added would still hold the
  // same prompts, and comparing prompts would not reveal the write.
  EXPECT_EQ(ReadFile(target), ProfileText("telnet", {}));
  // An empty entry names nothing and is passed over; a shorter list of times is filled in.
  auto* type = Opt::GetDutTypeConfig("Lab1");
  type->GetSessionProfileRef().Add("");
  type->GetSessionProfileRef().Add(source);
  Sync::SyncSessionProfile("Lab1");
  EXPECT_EQ(Contents(ReadPrompts(target)), (std::vector<std::string>{"prompt1=z"}));
  const auto times = ProfileTimes();
  // The times stay in step with the references: the empty entry keeps its place with 0, so the
  // second time still belongs to the second reference.
  ASSERT_EQ(times.size(), 2u);
  EXPECT_EQ(times[0], 0u);
  EXPECT_NE(times[1], 0u);
}

// Adds nothing to the fixture; it groups the tests that go through the whole command, where Run
// returns an empty string on success and the error text on failure.
class SyncRunTest : public SyncMapTest {};

TEST_F(SyncRunTest, RunSyncsEveryTypeAndWritesTheMappingFiles) {
  MakeType("Lab2");
  // A folder whose name would not survive as a path of its own is passed over.
  MakeType("tab\there");
  const std::string user = MapUserTestCase(TestCaseText("telnet"));
  EXPECT_EQ(Run<Sync>(), "");
  EXPECT_FALSE(Copy("show.vxtc").empty());
  // The virtual machine type has no folder: warned about, and the run goes on.
  EXPECT_TRUE(log.Contains("There's no external device type: VMachine"));
  EXPECT_TRUE(
      log.Contains("The external device type \"tab\\x09here\" is not a folder name inside the template "
                   "library; it is passed over"));
  EXPECT_TRUE(log.FindContaining("::DoRun: End.").has_value());
  // The mapping file keeps the recorded time and session type.
  const std::string map = ReadFile(TypeFolder("Lab1") + "/CommandMap.xml");
  // The expected element is built from the time held in memory, so the file and the configuration
  // must agree. The template attribute keeps the user's path, not the copy's, and session type 0
  // is telnet.
  EXPECT_NE(
      map.find("<Command type=\"CUSTOM1\" template=\"" + user + "\" sessionType=\"0\" lastWriteTime=\"" +
               std::to_string(Command("Lab1", Opt::CUSTOM1)->GetLastWriteTime()) + "\"/>"),
      std::string::npos)
      << map;
  // Lab2 has no test case mapped and still gets its mapping file.
  EXPECT_TRUE(std::filesystem::exists(TypeFolder("Lab2") + "/CommandMap.xml"));
}

// The recorded times have to outlive the restart. If they came back as 0, every test case and
// profile would count as changed, and the first run's work would be done again.
TEST_F(SyncRunTest, NothingIsCopiedOrMergedAgainAfterARestart) {
  const std::string target =
      WriteProfile("common_telnet_Lab1.vxsp", ProfileText("telnet", {Item("prompt1", "a")}));
  const std::string source = data.Write("user/one.vxsp", ProfileText("telnet", {Item("p", "b")}));
  MapUserTestCase(TestCaseText("telnet"));
  Opt::GetDutTypeConfig("Lab1")->GetSessionProfileRef().Add(source);
  ASSERT_EQ(Run<Sync>(), "");
  ASSERT_EQ(Contents(ReadPrompts(target)), (std::vector<std::string>{"prompt1=a", "prompt2=b"}));

  // Marks that a second copy or merge would undo.
  std::filesystem::remove(TypeFolder("Lab1") + "/show.vxtc");
  std::ofstream(target) << "untouched";
  Restart();
  ASSERT_EQ(Run<Sync>(), "");
  EXPECT_FALSE(std::filesystem::exists(TypeFolder("Lab1") + "/show.vxtc"));
  EXPECT_EQ(ReadFile(target), "untouched");
}

TEST_F(SyncRunTest, ProfilesOverTheSizeLimitAreRefusedAndLeaveTheLibraryAsItWas) {
  // Both well formed with a prompt of their own: only the size tells them apart.
  const std::string over = data.Write(
      "user/over.vxsp", PaddedTo(ProfileText("telnet", {Item("p", "over")}), kMaxDomFileBytes + 1));
  const std::string atLimit =
      data.Write("user/at.vxsp", PaddedTo(ProfileText("telnet", {Item("p", "at")}), kMaxDomFileBytes));
  const std::string target =
      WriteProfile("common_telnet_Lab1.vxsp", ProfileText("telnet", {Item("prompt1", "a")}));
  ReferenceProfiles({over, atLimit});
  ASSERT_EQ(Run<Sync>(), "");
  EXPECT_EQ(Contents(ReadPrompts(target)), (std::vector<std::string>{"prompt1=a", "prompt2=at"}));
  auto warn = log.Find("Sync from session profile file: " + over + " failed, error: " + TooLargeText(over));
  ASSERT_TRUE(warn.has_value());
  EXPECT_EQ(warn->level, LogLevel::Warn);
  EXPECT_EQ(warn->logger, "user.Device.configurator");
  // As any profile that cannot be read: its time is recorded, so it waits until it changes, and the run
  // goes on to the mapping files.
  EXPECT_NE(ProfileTimes().at(0), 0u);
  EXPECT_NE(ReadFile(TypeFolder("Lab1") + "/CommandMap.xml").find(over), std::string::npos);

  // The type's own profile over the limit is not rewritten.
  const std::string big = PaddedTo(ProfileText("telnet", {Item("prompt1", "a")}), kMaxDomFileBytes + 1);
  WriteProfile("common_telnet_Lab1.vxsp", big);
  Touch(atLimit, 5);
  ASSERT_EQ(Run<Sync>(), "");
  EXPECT_TRUE(
      log.Contains("Parse from session profile file: " + target + " failed, error: " + TooLargeText(target)));
  EXPECT_TRUE(ReadFile(target) == big);  // not EXPECT_EQ, which would print both on a failure
}

// A mapped file or referenced profile that doesn't exist is an error, unlike a type without a
// folder, which is only warned about. The error names the file, and the run ends before the
// mapping file is written.
TEST_F(SyncRunTest, MissingFilesFailTheRunAndKeepTheMappingFiles) {
  const std::string user = MapUserTestCase(TestCaseText("telnet"));
  std::filesystem::remove(user);
  const std::string error = Run<Sync>();
  EXPECT_NE(error.find(user), std::string::npos) << error;
  EXPECT_FALSE(std::filesystem::exists(TypeFolder("Lab1") + "/CommandMap.xml"));

  // The mapping is cleared so that the second run gets past the test cases and fails on the
  // missing profile instead.
  Command("Lab1", Opt::CUSTOM1)->SetTestCaseFileName("");
  Opt::GetDutTypeConfig("Lab1")->GetSessionProfileRef().Add(data.Path("user/gone.vxsp"));
  EXPECT_NE(Run<Sync>().find("gone.vxsp"), std::string::npos);
}

}  // namespace
