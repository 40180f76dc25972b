// Reading test cases: the examples, every element and attribute, placeholders, and a table of broken
// files, each a clear error naming the file and the line.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/TempDir.h"
#include "testcase/TestCase.h"

using namespace vantor_agent;
using edc_test_support::TempDir;
using testing::HasSubstr;

namespace {

std::string Wrap(const std::string& steps) {
  return "<testCase name=\"t\">\n<steps>\n" + steps + "\n</steps>\n</testCase>\n";
}

std::string ErrorOf(const std::string& xml) {
  try {
    TestCase::parse(xml, "bad.vxtc");
  } catch (const TestCaseError& exc) {
    return exc.what();
  }
  return "(no error)";
}

}  // namespace

TEST(TestCaseFile, ReadsEveryExampleTestCase) {
  int files = 0;
  const std::string root = std::string(EDC_SOURCE_DIR) + "/examples/data/Templates";
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (entry.path().extension() != ".vxtc") continue;
    SCOPED_TRACE(entry.path().string());
    const TestCase tc = TestCase::load(entry.path().string(), entry.path().filename().string());
    ASSERT_FALSE(tc.steps().empty());
    ++files;
    // The simulated types' recordings are one command and the prompt "#" a step; the lab's type and the
    // shared connect test cases are richer.
    const std::string path = entry.path().string();
    if (path.find("/test_cases/") == std::string::npos || path.find("/LinuxHost/") != std::string::npos) continue;
    for (const Step& step : tc.steps()) {
      ASSERT_TRUE(step.send.has_value());
      EXPECT_EQ(step.expect.kind, ExpectKind::Literal);
      EXPECT_EQ(step.expect.text, "#");
    }
  }
  EXPECT_GT(files, 10);
}

TEST(TestCaseFile, ReadsEveryElementAndAttribute) {
  const TestCase tc = TestCase::parse(Wrap(R"xml(<step timeout="5" when="PrivilegedPassword">
  <send secret="true" lineEnd="false">enable</send>
  <expect>
    Password:
  </expect>
</step>
<step>
  <send/>
  <expect regex="^done$"/>
  <capture regex="^(\S+) (\S+)$"/>
  <capture regex="x=(\d+)" all="true"/>
  <ports regex="^(\S+) (\S+)$" name="2" status="1"/>
  <counters regex="^(\S+) (\d+) (\d+)$" port="1" tx="3" rx="2"/>
</step>
<step><expect closed="true"/></step>
<step/>)xml"),
                                      "full.vxtc");
  ASSERT_EQ(tc.steps().size(), 4u);
  const Step& first = tc.steps()[0];
  EXPECT_EQ(first.line, 3);
  EXPECT_EQ(first.timeoutSeconds, 5u);
  EXPECT_EQ(first.when, "PrivilegedPassword");
  ASSERT_TRUE(first.send);
  EXPECT_TRUE(first.send->secret);
  EXPECT_FALSE(first.send->lineEnd);
  EXPECT_EQ(first.expect.kind, ExpectKind::Literal);
  EXPECT_EQ(first.expect.text, "Password:");  // blanks and line ends around it are layout

  const Step& second = tc.steps()[1];
  ASSERT_TRUE(second.send);
  EXPECT_TRUE(second.send->pieces.empty());
  EXPECT_TRUE(second.send->lineEnd);
  EXPECT_FALSE(second.timeoutSeconds);
  EXPECT_EQ(second.expect.kind, ExpectKind::Regex);
  ASSERT_EQ(second.captures.size(), 2u);
  EXPECT_FALSE(second.captures[0].all);
  EXPECT_TRUE(second.captures[1].all);
  ASSERT_EQ(second.ports.size(), 1u);
  EXPECT_EQ(second.ports[0].nameGroup, 2u);
  EXPECT_EQ(second.ports[0].statusGroup, 1u);
  ASSERT_EQ(second.counters.size(), 1u);
  EXPECT_EQ(second.counters[0].txGroup, 3u);
  EXPECT_EQ(second.counters[0].rxGroup, 2u);

  EXPECT_EQ(tc.steps()[2].expect.kind, ExpectKind::Closed);
  EXPECT_FALSE(tc.steps()[3].send);
  EXPECT_EQ(tc.steps()[3].expect.kind, ExpectKind::Prompt);  // a missing <expect> waits for a prompt
}

TEST(TestCaseFile, SplitsSendTextsIntoLiteralsAndPlaceholders) {
  const TestCase tc = TestCase::parse(
      Wrap("<step><send>get ${SourceFileName:sh} from ${IpAddr}:$${TftpPort} $5 ${TftpPort}</send></step>"),
      "p.vxtc");
  const std::vector<SendPiece>& pieces = tc.steps()[0].send->pieces;
  ASSERT_EQ(pieces.size(), 6u);
  EXPECT_EQ(pieces[0].literal, "get ");
  EXPECT_EQ(pieces[1].placeholder, "SourceFileName");
  EXPECT_TRUE(pieces[1].shellWord);
  EXPECT_EQ(pieces[2].literal, " from ");
  EXPECT_EQ(pieces[3].placeholder, "IpAddr");
  EXPECT_FALSE(pieces[3].shellWord);
  EXPECT_EQ(pieces[4].literal, ":${TftpPort} $5 ");
  EXPECT_EQ(pieces[5].placeholder, "TftpPort");
  EXPECT_TRUE(tc.names("IpAddr"));
  EXPECT_FALSE(tc.names("PortName"));
}

// Every case is a clear error naming the file and, where there is one, the line; none crashes.
TEST(TestCaseFile, RefusesMalformedFilesNamingFileAndLine) {
  struct Case {
    const char* what;
    std::string xml;
    std::string error;  // the whole text, or its start where the XML library words it
    bool exact;
  };
  const std::string laughs =
      "<?xml version=\"1.0\"?>\n<!DOCTYPE testCase [\n<!ENTITY a \"aaaaaaaaaa\">\n"
      "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">\n<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">\n]>\n"
      "<testCase><steps><step><send>&c;</send></step></steps></testCase>\n";
  const std::string outside =
      "<?xml version=\"1.0\"?>\n<!DOCTYPE testCase [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>\n"
      "<testCase><steps><step><send>&x;</send></step></steps></testCase>\n";
  const std::vector<Case> cases = {
      {"empty file", "", "bad.vxtc line 1: ", false},
      {"not XML", "show version\n", "bad.vxtc line 1: ", false},
      {"binary garbage", std::string("\x00\xff\xfe<", 4) + "\x01\x02", "bad.vxtc", false},
      {"unclosed element", Wrap("<step><send>a</send>"), "bad.vxtc line 4: ", false},
      {"entities that multiply", laughs, "bad.vxtc line 2: a DOCTYPE is not allowed here", true},
      {"an outside entity", outside, "bad.vxtc line 2: a DOCTYPE is not allowed here", true},
      {"undeclared entity", Wrap("<step><send>&x;</send></step>"), "bad.vxtc line 3: ", false},
      {"another document element", "<sessionProfile/>",
       "bad.vxtc line 1: the document element is <sessionProfile>, not <testCase>", true},
      {"no steps", "<testCase name=\"t\">\n</testCase>", "bad.vxtc: no <steps> in the test case", true},
      {"two steps elements", "<testCase>\n<steps/>\n<steps/>\n</testCase>",
       "bad.vxtc line 3: a second <steps>; a test case has one", true},
      {"unknown element in steps", Wrap("<stpe/>"), "bad.vxtc line 3: unknown element <stpe> in <steps>",
       true},
      {"unknown element in a step", Wrap("<step>\n<expcet/>\n</step>"),
       "bad.vxtc line 4: unknown element <expcet> in <step>", true},
      {"unknown attribute", Wrap("<step timout=\"5\"/>"),
       "bad.vxtc line 3: unknown attribute 'timout' of <step>", true},
      {"text outside elements", Wrap("<step>uname<send>a</send></step>"),
       "bad.vxtc line 3: text in <step> outside its elements", true},
      {"two sends", Wrap("<step><send>a</send>\n<send>b</send></step>"),
       "bad.vxtc line 4: a second <send> in the step; a step sends once", true},
      {"two expects", Wrap("<step><expect/><expect/></step>"),
       "bad.vxtc line 3: a second <expect> in the step; a step waits once", true},
      {"a line break in a send", Wrap("<step><send>\n  show version\n</send></step>"),
       "bad.vxtc line 3: <send> holds a line break; a send is one line (one step per line)", true},
      {"an element in a send", Wrap("<step><send>a<b/></send></step>"),
       "bad.vxtc line 3: <send> holds only text, not <b>", true},
      {"unknown placeholder", Wrap("<step>\n<send>ping ${IpAdr}</send></step>"),
       "bad.vxtc line 4: unknown placeholder ${IpAdr}", true},
      {"empty placeholder", Wrap("<step><send>${}</send></step>"), "bad.vxtc line 3: unknown placeholder ${}",
       true},
      {"unclosed placeholder", Wrap("<step><send>get ${SourceFileName</send></step>"),
       "bad.vxtc line 3: unclosed placeholder \"${SourceFileName\"", true},
      {"unknown placeholder form", Wrap("<step><send>${IpAddr:url}</send></step>"),
       "bad.vxtc line 3: unknown form ${IpAddr:url} (known: ${NAME:sh})", true},
      {"unknown condition", Wrap("<step when=\"Enable\"/>"),
       "bad.vxtc line 3: unknown placeholder \"Enable\" in when=", true},
      {"timeout zero", Wrap("<step timeout=\"0\"/>"),
       "bad.vxtc line 3: timeout=\"0\" of <step>: a whole number from 1 to 65535", true},
      {"timeout not a number", Wrap("<step timeout=\"1.5\"/>"),
       "bad.vxtc line 3: timeout=\"1.5\" of <step>: a whole number from 1 to 65535", true},
      {"timeout too large", Wrap("<step timeout=\"99999999999\"/>"),
       "bad.vxtc line 3: timeout=\"99999999999\" of <step>: a whole number from 1 to 65535", true},
      {"a flag that is no flag", Wrap("<step><send secret=\"yes\">a</send></step>"),
       "bad.vxtc line 3: secret=\"yes\" of <send>: true or false", true},
      {"expect with text and regex", Wrap("<step><expect regex=\"a\">#</expect></step>"),
       "bad.vxtc line 3: <expect> is one of: a text, regex=\"...\" or closed=\"true\"", true},
      {"invalid regex", Wrap("<step><expect regex=\"(\"/></step>"),
       "bad.vxtc line 3: invalid regex \"(\": ", false},
      {"capture without regex", Wrap("<step><capture/></step>"),
       "bad.vxtc line 3: <capture> needs a non-empty regex=\"...\"", true},
      {"a group the regex lacks", Wrap("<step><ports regex=\"^(\\S+)$\"/></step>"),
       "bad.vxtc line 3: status=\"2\" of <ports>: the regex has 1 group", true},
      {"a counter group the regex lacks", Wrap("<step><counters regex=\"(a)(b)\" rx=\"7\"/></step>"),
       "bad.vxtc line 3: rx=\"7\" of <counters>: the regex has 2 groups", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string error = ErrorOf(c.xml);
    if (c.exact) {
      EXPECT_EQ(error, c.error);
    } else {
      EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
      EXPECT_GT(error.size(), c.error.size()) << "the reason is missing";
    }
  }
}

TEST(TestCaseFile, AFileThatCannotBeReadIsNamed) {
  TempDir dir;
  const std::string big = dir.Write("big.vxtc", Wrap("<!-- " + std::string(1100 * 1024, 'x') + " -->"));
  struct Case {
    std::string path;
    std::string error;
  };
  const std::vector<Case> cases = {
      {dir.Path("missing.vxtc"), "missing.vxtc: cannot be read: No such file or directory"},
      {dir.MakeDir("folder.vxtc"), "folder.vxtc: cannot be read: Is a directory"},
      {big, "big.vxtc: larger than 1024 KiB, the most it may hold"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    try {
      TestCase::load(c.path, std::filesystem::path(c.path).filename().string());
      ADD_FAILURE() << "no error";
    } catch (const TestCaseError& exc) {
      EXPECT_EQ(exc.what(), c.error);
    }
  }
}
