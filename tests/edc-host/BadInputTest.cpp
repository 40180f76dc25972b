// Bad files and options end with exit status 2 and a message naming the file, the line and the problem;
// nothing is run and no report is written.
#include <gtest/gtest.h>

#include "HostRun.h"

namespace edc_host_test {
namespace {

// No device type: the data folder of these runs holds no template library.
const char kProject[] =
    "devices:\n"
    "  - name: r1\n"
    "    session: {Name: r1-s, SessionType: TELNET}\n";
// The single step names no object and sets no property, so it fits whatever project a case brings,
// even one without r1. It has to stay valid: the cases that use it expect the complaint about the
// project, the scenario, an option or another path, and a fault in here could be reported in its
// place.
const char kSequence[] =
    "steps:\n"
    "  - command: ExternalDeviceSessionConnectCommand\n";

// One row of the table below, filled by position. All four fields have the same type, so swapping
// project and sequence still compiles and shows up as a wrong file name in the message. Plain
// pointers are enough because each row is built from string literals and the two constants above,
// which live as long as the program.
struct BadFileCase {
  // Becomes the last part of the test's name through the lambda at the end of the table.
  // GoogleTest accepts letters, digits and underscores there and refuses duplicates, so a new row
  // needs a label of its own without spaces or dashes.
  const char* label;
  // A fault in the sequence is paired with kProject unless it needs more objects. The two rows
  // about objects that cannot hold a result bring their own devices, because a name such as
  // edge1/Gi0/1 exists only once the port is listed. The first of them also fixes the order of the
  // suggestions: asked about edge1-s, the host lists edge1 and its port before core1, although
  // core1 comes first in the file.
  const char* project;
  // Project faults use kSequence, except where the two files work together.
  // MisspeltVariableInTheProject declares device under "variables:" in the sequence and misspells
  // it in the project; the message then lists "dataDir, device" as known. So the sequence's
  // variables have to be read before the project's placeholders are replaced.
  const char* sequence;
  // Compared as a substring, so it can begin at the file name, without the folder, and stop early
  // where the rest is long or beside the point, as after "(known: ". A closing newline makes it
  // stricter: UnknownCommand ends in one, so the row fails if a "did you mean" hint follows a name
  // that resembles no known class.
  const char* expected;  // in stderr
};

// Keeps the test names readable in CTest.
void PrintTo(const BadFileCase& c, std::ostream* os) { *os << c.label; }

// HostTest is already a complete GoogleTest fixture, as its use with TEST_F shows.
// WithParamInterface therefore adds just GetParam; deriving from TestWithParam instead would bring
// in a second testing::Test base and make the class ambiguous.
class BadFileTest : public HostTest, public ::testing::WithParamInterface<BadFileCase> {};

// The same body runs once for each row of the table. A row always supplies both files, one of them
// sound, so the message has to name the right one as well as the right place.
TEST_P(BadFileTest, ExitsWithTwoNamingFileAndLine) {
  const BadFileCase& c = GetParam();
  // The file names matter: the expected texts start with "project.yaml:" or "sequence.yaml:", so
  // renaming either file here breaks the rows that name it. Write returns the path that goes on
  // the command line.
  const std::string project = Write("project.yaml", c.project);
  const std::string sequence = Write("sequence.yaml", c.sequence);
  // The data folder lies under the test's own folder. UnknownDeviceType depends on it: its
  // expected list closes right after VMachine, so the folder must not supply further device types.
  const HostResult r = Run({"run", project, "--sequence", sequence, "--data-dir", Dir() + "/data"});
  // EXPECT rather than ASSERT, so that a wrong status does not hide whether the message was right.
  // Both output streams are printed on failure, since the status alone does not tell which check
  // gave way.
  EXPECT_EQ(r.exitStatus, 2) << r.out << r.err;
  // The search covers the whole of stderr, so other lines around the message do no harm. A wrong
  // line or column does fail the row, because the position is part of the expected text.
  EXPECT_NE(r.err.find(c.expected), std::string::npos) << r.err;
  // A run that reaches its steps yields a report object, even when a step fails as the sequence
  // expects. Null shows that the host stopped before that.
  EXPECT_TRUE(r.report.is_null());
  // Recording entries are requests sent to the Device Vantor. In the example run the first one is
  // Dut_1.ConfigSession, sent before any session starts, so an empty recording shows that not even
  // the devices were declared before the files were refused.
  EXPECT_TRUE(r.recording.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Files, BadFileTest,
    ::testing::Values(
        // The parser's errors in words, where the fault is.
        BadFileCase{"UnclosedList", "devices: [\n  - name: r1\n", kSequence,
                    "project.yaml:1:10: this \"[\" is not closed with \"]\""},
        BadFileCase{"UnclosedMapping", kProject, "steps:\n  - {wait: 1\n",
                    "sequence.yaml:2:5: this \"{\" is not closed with \"}\""},
        BadFileCase{"TabInIndentation", "devices:\n  - name: r1\n\t  host: x\n", kSequence,
                    "project.yaml:3:1: a tab is not allowed in indentation; use spaces"},
        BadFileCase{"TabBeforeAnEntry", kProject, "steps:\n\t- wait: 1\n",
                    "sequence.yaml:2:1: a tab is not allowed in indentation; use spaces"},
        BadFileCase{
            "IndentationOfAList", "devices:\n  - name: r1\n   host: x\n", kSequence,
            "project.yaml:3:4: the indentation does not match the list above; indent the entries of a "
            "list alike, with spaces"},
        BadFileCase{"ClosingBracketAlone", kProject, "steps: [{wait: 1}]]\n",
                    "sequence.yaml:1:19: this closing bracket has no opening one"},
        BadFileCase{"NotAMapping", "- just\n- a list\n", kSequence,
                    "project.yaml:1:1: expected a mapping at the top of the file"},
        BadFileCase{"UnknownDeviceKey", "devices:\n  - name: r1\n    hostname: x\n", kSequence,
                    "project.yaml:3:5: unknown key \"hostname\" in devices[0]"},
        BadFileCase{"ShortKeyAndPropertyName", "devices:\n  - name: r1\n    host: a\n    HostName: b\n",
                    kSequence, "project.yaml:4:15: devices[0]: give \"host\" or \"HostName\", not both"},
        BadFileCase{"DeviceWithoutName", "devices:\n  - deviceType: EdgeRouter\n", kSequence,
                    "project.yaml:2:5: devices[0]: \"name\" is required"},
        BadFileCase{"DuplicateDevice", "devices:\n  - name: r1\n  - name: r1\n", kSequence,
                    "project.yaml:3:11: devices[1]: device name \"r1\" is used twice"},
        BadFileCase{"BadBool", "devices:\n  - name: r1\n    enablePrivilege: maybe\n", kSequence,
                    "project.yaml:3:22: devices[0].enablePrivilege: expected true or false, got \"maybe\""},
        BadFileCase{"UnknownSessionProperty", "devices:\n  - name: r1\n    session:\n      Passwd: x\n",
                    kSequence,
                    "project.yaml:4:7: ExternalDeviceSession has no property \"Passwd\" (did you mean "
                    "\"Password\"?) (known: "},
        BadFileCase{"BadEnumMember", "devices:\n  - name: r1\n    session:\n      SessionType: TELNETT\n",
                    kSequence, "(members: TELNET, SSH, VMWARE, DUMMY)"},
        BadFileCase{"PortOutOfRange", "devices:\n  - name: r1\n    session:\n      Port: 70000\n", kSequence,
                    "project.yaml:4:13: Port: 70000 is out of range (u16, 0 to 65535)"},
        BadFileCase{"SessionNameTaken",
                    "devices:\n  - name: a\n    session: {Name: s}\n  - name: b\n    session: {Name: s}\n",
                    kSequence, "project.yaml:5:21: session name \"s\" is taken by another session"},
        // Read-only properties belong to the plug-in: a file that set them could fake a session's state.
        BadFileCase{"ReadOnlySessionProperty",
                    "devices:\n  - name: r1\n    session:\n      SessionStatus: OPENED\n", kSequence,
                    "project.yaml:4:7: SessionStatus: the property is read-only"},
        BadFileCase{"ReadOnlyCommandProperty", kProject,
                    "steps:\n  - command: ExternalDeviceCustom1Command\n    properties:\n      Alias: x\n",
                    "sequence.yaml:4:7: Alias: the property is read-only"},
        BadFileCase{"ReadOnlyCommandState", kProject,
                    "steps:\n  - command: ExternalDeviceSessionConnectCommand\n"
                    "    properties: {State: PASSED}\n",
                    "sequence.yaml:3:18: State: the property is read-only"},
        BadFileCase{"UnknownOptionProperty", "options:\n  Vantor: x\n", kSequence,
                    "project.yaml:2:3: ExternalDeviceOption has no property \"Vantor\""},
        BadFileCase{"NoSteps", kProject, "name: nothing\n", "sequence.yaml:1:1: unknown key \"name\""},
        BadFileCase{"UnknownCommand", kProject, "steps:\n  - command: NoSuchCommand\n",
                    "sequence.yaml:2:5: unknown command class \"NoSuchCommand\"\n"},
        // A misspelt name gets the nearest known one.
        BadFileCase{"MisspeltCommand", kProject, "steps:\n  - command: ExternalDeviceCustom1Comand\n",
                    "sequence.yaml:2:5: unknown command class \"ExternalDeviceCustom1Comand\" (did you mean "
                    "\"ExternalDeviceCustom1Command\"?)\n"},
        BadFileCase{
            "MisspeltKey", kProject, "steps:\n  - comand: ExternalDeviceSessionConnectCommand\n",
            "sequence.yaml:2:5: unknown key \"comand\" in steps[0] (did you mean \"command\"?) (known: "
            "command, wait, check, clearResults, until, name, properties, expect)\n"},
        BadFileCase{
            "MisspeltResultClass", kProject,
            "steps:\n  - wait: 1\n    until: {object: r1-s, result: ExternalDevicePollingResults, "
            "property: Column1, is: x}\n",
            "sequence.yaml:3:12: until.result: \"ExternalDevicePollingResults\" is no result class (did "
            "you mean \"ExternalDeviceCustomPollingCommandResults\"?) (result classes: "
            "ExternalDeviceCustomPollingCommandResults, ExternalDevicePortResults, "},
        BadFileCase{"MisspeltDeviceClass", "devices:\n  - name: r1\n    class: core.ExternalDevic\n",
                    kSequence,
                    "project.yaml:2:5: unknown class \"core.ExternalDevic\" (did you mean "
                    "\"core.ExternalDevice\"?)\n"},
        BadFileCase{"NotACommand", kProject, "steps:\n  - command: ExternalDeviceSession\n",
                    "sequence.yaml:2:5: class \"ExternalDeviceSession\" is not a command"},
        BadFileCase{"AbstractCommand", kProject, "steps:\n  - command: ExternalDeviceCustomBaseCommand\n",
                    "sequence.yaml:2:5: command class \"ExternalDeviceCustomBaseCommand\" is abstract"},
        BadFileCase{
            "UnknownProperty", kProject,
            "steps:\n  - command: ExternalDeviceSessionConnectCommand\n    properties: {Handles: [r1]}\n",
            "sequence.yaml:3:18: ExternalDeviceSessionConnectCommand has no property \"Handles\""},
        BadFileCase{"UnknownObject", kProject,
                    "steps:\n  - command: ExternalDeviceSessionConnectCommand\n"
                    "    properties:\n      HandleList: [r1, r2]\n",
                    "sequence.yaml:4:19: HandleList: no object named \"r2\""},
        BadFileCase{"HandleBeyond32Bits", kProject,
                    "steps:\n  - command: ExternalDeviceSessionConnectCommand\n"
                    "    properties: {HandleList: [99999999999]}\n",
                    "sequence.yaml:3:30: HandleList: no object named \"99999999999\""},
        BadFileCase{"BadNumber", kProject,
                    "steps:\n  - command: ExternalDeviceSessionConnectCommand\n"
                    "    properties:\n      WaitTime: twenty\n",
                    "sequence.yaml:4:17: WaitTime: \"twenty\" is not a number (u32, 0 to 4294967295)"},
        BadFileCase{"FractionForAWholeNumber", kProject,
                    "steps:\n  - command: ExternalDeviceSessionConnectCommand\n"
                    "    properties: {WaitTime: 1.5}\n",
                    "sequence.yaml:3:28: WaitTime: \"1.5\" is not a whole number (u32, 0 to 4294967295)"},
        BadFileCase{"BadExpect", kProject,
                    "steps:\n  - command: ExternalDeviceSessionConnectCommand\n    expect: maybe\n",
                    "sequence.yaml:3:13: steps[0].expect: expected \"passed\" or \"failed\", got \"maybe\""},
        BadFileCase{"UnknownDeviceType", "devices:\n  - name: r1\n    deviceType: EdgeRouter\n", kSequence,
                    "project.yaml:3:17: deviceType: the template library holds no device type \"EdgeRouter\" "
                    "(known: VMachine)"},
        BadFileCase{"CommandAndWait", kProject,
                    "steps:\n  - command: ExternalDeviceSessionConnectCommand\n"
                    "    wait: 1\n",
                    "sequence.yaml:2:5: steps[0]: give exactly one of \"command\", \"wait\", \"check\" or "
                    "\"clearResults\""},
        BadFileCase{"WaitNotSeconds", kProject, "steps:\n  - wait: soon\n",
                    "sequence.yaml:2:11: steps[0].wait: expected seconds from 0 to 86400, got \"soon\""},
        BadFileCase{"NegativeWait", kProject, "steps:\n  - wait: -1\n",
                    "sequence.yaml:2:11: steps[0].wait: expected seconds from 0 to 86400, got \"-1\""},
        BadFileCase{"UntilWithoutWait", kProject,
                    "steps:\n  - clearResults: all\n    until: {object: r1, property: Name, is: x}\n",
                    "sequence.yaml:3:12: steps[0].until belongs to a wait step"},
        BadFileCase{"UntilBothTests", kProject,
                    "steps:\n  - wait: 1\n    until: {object: r1, property: Name, is: x, atLeast: 1}\n",
                    "sequence.yaml:3:12: steps[0].until: give exactly one of \"is\", \"atMost\", "
                    "\"atLeast\", \"between\" or \"matches\""},
        BadFileCase{"CheckBadRegex", kProject,
                    "steps:\n  - check: {object: r1-s, property: Name, matches: \"(ab\"}\n",
                    "sequence.yaml:2:52: steps[0].check.matches: \"(ab\" is no regular expression "
                    "(ECMAScript): "},
        BadFileCase{"CheckBetweenNotAPair", kProject,
                    "steps:\n  - check: {object: r1-s, property: Name, between: [1]}\n",
                    "sequence.yaml:2:52: steps[0].check.between: expected [low, high], two numbers"},
        BadFileCase{"CheckBetweenUpsideDown", kProject,
                    "steps:\n  - check: {object: r1-s, property: Name, between: [5, 1.5]}\n",
                    "sequence.yaml:2:52: steps[0].check.between: the low end 5 is above the high end 1.5"},
        BadFileCase{"CheckNotANumber", kProject,
                    "steps:\n  - check: {object: r1-s, property: Name, atMost: lots}\n",
                    "sequence.yaml:2:51: steps[0].check.atMost: \"lots\" is no number"},
        // A name that can never hold the result is refused before the run, with the names that can.
        BadFileCase{
            "CheckObjectThatCannotHoldTheResult",
            "devices:\n"
            "  - name: core1\n    ports: [xe-0/0/0]\n    session: {Name: core1-s}\n"
            "  - name: edge1\n    ports: [Gi0/1]\n    session: {Name: edge1-s}\n",
            "steps:\n  - check: {object: edge1-s, result: ExternalDevicePortResults, "
            "property: TotalTxCount, atLeast: 1}\n",
            "sequence.yaml:2:21: check.object: edge1-s can hold no ExternalDevicePortResults (objects "
            "that can: edge1, edge1/Gi0/1, core1, core1/xe-0/0/0)"},
        BadFileCase{"UntilPortForSessionResults",
                    "devices:\n  - name: edge1\n    ports: [Gi0/1]\n    session: {Name: edge1-s}\n",
                    "steps:\n  - wait: 1\n    until: {object: edge1/Gi0/1, result: "
                    "ExternalDeviceCustom1CommandResults, property: Column1, is: x}\n",
                    "sequence.yaml:3:21: until.object: edge1/Gi0/1 can hold no "
                    "ExternalDeviceCustom1CommandResults (objects that can: edge1-s, edge1)"},
        BadFileCase{"UntilUnknownObject", kProject,
                    "steps:\n  - wait: 1\n    until: {object: r9, property: Name, is: x}\n",
                    "sequence.yaml:3:21: until.object: no object named \"r9\""},
        BadFileCase{"UntilUnknownProperty", kProject,
                    "steps:\n  - wait: 1\n    until: {object: r1-s, property: State, is: x}\n",
                    "sequence.yaml:3:12: until.property: ExternalDeviceSession has no property \"State\""},
        BadFileCase{"UntilNoResultClass", kProject,
                    "steps:\n  - wait: 1\n"
                    "    until: {object: r1-s, result: ExternalDeviceSession, property: Name, is: x}\n",
                    "sequence.yaml:3:12: until.result: \"ExternalDeviceSession\" is no result class"},
        BadFileCase{"PropertiesOfAWait", kProject, "steps:\n  - wait: 1\n    properties: {WaitTime: 1}\n",
                    "sequence.yaml:3:17: steps[0].properties belong to a command step"},
        BadFileCase{"ClearUnknownObject", kProject, "steps:\n  - clearResults: [r1, r9]\n",
                    "sequence.yaml:2:19: clearResults: no object named \"r9\""},
        // The teardown is checked as the steps are, before the first step runs.
        BadFileCase{"TeardownUnknownObject", kProject,
                    "steps:\n  - wait: 0\nteardown:\n  - command: ExternalDeviceSessionDisconnectCommand\n"
                    "    properties: {HandleList: [r9]}\n",
                    "sequence.yaml:5:30: HandleList: no object named \"r9\""},
        BadFileCase{"TeardownUnknownProperty", kProject,
                    "steps:\n  - wait: 0\nteardown:\n  - command: ExternalDeviceSessionDisconnectCommand\n"
                    "    properties: {Wait: 1}\n",
                    "sequence.yaml:5:18: ExternalDeviceSessionDisconnectCommand has no property \"Wait\""},
        BadFileCase{"TeardownNotAList", kProject, "steps:\n  - wait: 0\nteardown: {wait: 1}\n",
                    "sequence.yaml:3:11: teardown"},
        BadFileCase{"TeardownBadStep", kProject, "steps:\n  - wait: 0\nteardown:\n  - name: x\n",
                    "sequence.yaml:4:5: teardown[0]: give exactly one of"},
        BadFileCase{
            "UnknownVariable", kProject, "steps:\n  - wait: ${pause}\n",
            "sequence.yaml:2:11: unknown variable \"${pause}\"; known: dataDir; give it with --var "
            "pause=VALUE or under \"variables:\" in the sequence, or write \"$${\" for a literal \"${\""},
        BadFileCase{"MisspeltVariableInTheProject", "devices:\n  - name: ${devic}\n",
                    "variables: {device: r1}\nsteps:\n  - wait: 0\n",
                    "project.yaml:2:11: unknown variable \"${devic}\" (did you mean \"device\"?); known: "
                    "dataDir, device; give it with --var devic=VALUE"},
        BadFileCase{
            "UnclosedVariable", kProject, "steps:\n  - wait: 0\n    name: ${pause\n",
            "sequence.yaml:3:11: \"${\" without its closing \"}\"; write \"$${\" for a literal \"${\""},
        BadFileCase{"SequenceVariableUsesALaterOne", kProject,
                    "variables: {a: \"${b}\", b: x}\nsteps:\n  - wait: 0\n",
                    "sequence.yaml:1:16: unknown variable \"${b}\"; known: dataDir;"},
        BadFileCase{
            "VariableNamedDataDir", kProject, "variables: {dataDir: x}\nsteps:\n  - wait: 0\n",
            "sequence.yaml:1:13: variables: dataDir is the run's data folder; give it with --data-dir"},
        BadFileCase{"StopOnFailureNotABool", kProject, "stopOnFailure: often\nsteps:\n  - wait: 0\n",
                    "sequence.yaml:1:16: stopOnFailure: expected true or false, got \"often\""}),
    [](const ::testing::TestParamInfo<BadFileCase>& info) { return std::string(info.param.label); });

// These cases need paths under Dir(), which exists only while a test runs, so they cannot be rows
// of the static table above. Each one spoils a single input of an otherwise good command line.
// Only the status and the message are checked here, not the report or the recording. No data
// folder is given, which suits kProject because it names no device type.
TEST_F(HostTest, MissingFilesAndBadScenarioExitWithTwo) {
  const std::string project = Write("project.yaml", kProject);
  const std::string sequence = Write("sequence.yaml", kSequence);
  // The YAML itself is well formed; the host objects to the third line. Four spaces put delay at
  // column 5, hence "scenario.yaml:3:5:" in the table. The expected text ends at that colon, so
  // the wording that follows is left open.
  const std::string scenario =
      Write("scenario.yaml", "rules:\n  - request: Dut_1.StartSession\n    delay: 5\n");
  // Unlike BadFileCase this holds std::string, because the texts are joined with Dir() at run time
  // and a plain pointer into such a temporary would dangle. The Write call inside the table runs
  // while the array is being built, so empty.yaml exists before the first run starts.
  struct Case {
    // The arguments after the program name, in order, starting with the host's command word.
    std::vector<std::string> args;
    // Where it opens with "project", "sequence" or "scenario", that word is part of the check: the
    // first three cases miss a file of the same name, none.yaml, and the word tells the user which
    // input was meant. A final newline pins the system's reason as the end of the message.
    std::string expected;
  } cases[] = {
      // Which input it is, and why it cannot be read.
      {{"run", Dir() + "/none.yaml", "--sequence", sequence},
       "project " + Dir() + "/none.yaml: cannot open the file: No such file or directory\n"},
      {{"run", project, "--sequence", Dir() + "/none.yaml"},
       "sequence " + Dir() + "/none.yaml: cannot open the file: No such file or directory\n"},
      {{"run", project, "--sequence", sequence, "--scenario", Dir() + "/none.yaml"},
       "scenario " + Dir() + "/none.yaml: cannot open the file: No such file or directory\n"},
      {{"run", project, "--sequence", sequence, "--html", Dir() + "/no/such/x.html"},
       Dir() + "/no/such/x.html: cannot write the HTML file: No such file or directory\n"},
      {{"run", project, "--sequence", Write("empty.yaml", "")},
       "sequence " + Dir() + "/empty.yaml: the file is empty\n"},
      {{"run", project, "--sequence", sequence, "--scenario", scenario}, "scenario.yaml:3:5:"},
      {{"run", project, "--sequence", sequence, "--plugin", Dir() + "/none.so"},
       "none.so: cannot load the plug-in"},
      {{"run", Dir(), "--sequence", sequence}, Dir() + ": is a folder, not a file"},
      {{"run", project, "--sequence", sequence, "--scenario", Dir()}, Dir() + ": is a folder, not a file"},
      // A device with no end is refused at the size limit, not read until memory runs out.
      {{"run", "/dev/zero", "--sequence", sequence}, "/dev/zero: the file is larger than 16 MiB"},
      {{"run", project, "--sequence", "/dev/zero"}, "/dev/zero: the file is larger than 16 MiB"},
      {{"run", project, "--sequence", sequence, "--scenario", "/dev/zero"},
       "/dev/zero: the file is larger than 16 MiB"},
  };
  // One test walks through all the cases, and since the checks are EXPECTs, a case that fails does
  // not keep the later ones from running.
  for (const Case& c : cases) {
    const HostResult r = Run(c.args);
    // Every pass reports the same source line, so the expected text is printed first to show which
    // case failed.
    EXPECT_EQ(r.exitStatus, 2) << c.expected << "\n" << r.err;
    EXPECT_NE(r.err.find(c.expected), std::string::npos) << r.err;
  }
}

// Errors in the command line itself. They differ from the file errors above in one checked point:
// the usage text has to appear along with the message.
TEST_F(HostTest, BadCommandLinesExitWithTwo) {
  // Both files are valid, so the option under test is the one thing wrong. The case that gives a
  // scenario together with a HOST:PORT Vantor passes this project file as the scenario; its
  // content does not matter, since the combination is what gets refused.
  const std::string project = Write("project.yaml", kProject);
  const std::string sequence = Write("sequence.yaml", kSequence);
  struct Case {
    // An empty list stands for the host started with no arguments at all, which must give "no
    // command given".
    std::vector<std::string> args;
    // Again a substring: "--log-level takes debug, info" stops partway through the list of levels,
    // so adding a level at its end does not break the case. The two --var cases also pin the
    // "edc-host: " prefix.
    std::string expected;
  } cases[] = {
      {{}, "no command given"},
      {{"frobnicate"}, "unknown command \"frobnicate\""},
      {{"run", project}, "run needs --sequence SEQUENCE.yaml"},
      {{"run", "--sequence", sequence}, "run needs a PROJECT.yaml"},
      {{"run", project, "--sequence", sequence, "--vantor", "nohost"},
       "--vantor takes embedded or HOST:PORT"},
      {{"run", project, "--sequence", sequence, "--log-level", "loud"}, "--log-level takes debug, info"},
      {{"run", project, "--sequence", sequence, "--vantor", "127.0.0.1:9", "--scenario", project},
       "--scenario needs --vantor embedded"},
      {{"run", project, "--sequence", sequence, "--report"}, "--report needs a value"},
      {{"run", project, "--sequence", sequence, "--bogus"}, "unknown option \"--bogus\""},
      {{"run", project, "--sequence", sequence, "--var", "no-value"},
       "edc-host: --var takes NAME=VALUE, NAME of letters, digits and _, not \"no-value\""},
      {{"run", project, "--sequence", sequence, "--var", "dataDir=/tmp"},
       "edc-host: --var: dataDir is the run's data folder; give it with --data-dir"},
  };
  for (const Case& c : cases) {
    // Two cases depend on their list reaching the host with nothing added: the empty one, and the
    // one ending in --report, which could take a following word as its value and then no longer
    // lack one. The second argument, false, sets these runs apart from the others in this file;
    // keep it when adding cases.
    const HostResult r = Run(c.args, false);
    EXPECT_EQ(r.exitStatus, 2) << c.expected << "\n" << r.err;
    EXPECT_NE(r.err.find(c.expected), std::string::npos) << r.err;
    // Searched for separately from the message, so the order of the two in stderr is not fixed.
    // The text stops after "run", which leaves the rest of the usage free to change as options are
    // added.
    EXPECT_NE(r.err.find("usage: edc-host run"), std::string::npos) << r.err;
  }
}

}  // namespace
}  // namespace edc_host_test
