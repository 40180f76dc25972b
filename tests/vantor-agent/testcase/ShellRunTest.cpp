// Test cases run on a real shell: what a step captures from real output, what it reads as ports and
// counters, how it fails, and the bound on a step's output.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "ShellDevice.h"

using namespace vantor_agent;
using testing::HasSubstr;
using testing::Not;

namespace {

// The UTF-8 form of U+FFFD, the replacement character. Each NUL or invalid byte of the output
// becomes one of these, so a, two NULs and b read as a, two replacement characters and b.
const std::string kFffd = "\xEF\xBF\xBD";

}  // namespace

using ShellRun = ShellDevice;

TEST_F(ShellRun, CapturesWhatTheDeviceWrote) {
  struct Case {
    const char* what;
    std::string steps;
    std::vector<std::string> columns;
    Values values = {};
  };
  // In these raw strings \n is left for the device's printf, while a real line break only
  // separates steps. The shell word case uses all="true" so that a value breaking out of its
  // quotes would add a second column, INJECTED. In the last case regex "^" matches at once, so the
  // steps do not wait for a prompt; y goes out without a line end, z follows with one, and read
  // gets "yz".
  const std::vector<Case> cases = {
      {"groups in order",
       R"(<step><send>printf 'Linux 6.1.0-13\n'</send><capture regex="^(\S+) (\S+)$"/></step>)",
       {"Linux", "6.1.0-13"}},
      {"escape sequences and CR are no text",
       R"(<step><send>printf '\033[1;31mred\033[0m \033]0;title\007text\r\n'</send>)"
       R"(<capture regex="^(\w+) (\w+)$"/></step>)",
       {"red", "text"}},
      {"an escape sequence split over two reads",
       R"(<step><send>printf '\033['; sleep 0.3; printf '1mbold\033[0m\n'</send><capture regex="^(bold)$"/></step>)",
       {"bold"}},
      {"the echo is no output, and a prompt in the command is no prompt",
       R"(<step><send>printf 'x\n' # pty$ </send><capture regex="^(.*)$"/></step>)",
       {"x"}},
      {"every match",
       R"(<step><send>printf 'a=1\nb=2\n'</send><capture regex="^(\w)=(\d)$" all="true"/></step>)",
       {"a", "1", "b", "2"}},
      {"the whole match of a regex without groups",
       R"(<step><send>echo id 42</send><capture regex="\d+"/></step>)",
       {"42"}},
      {"a group that took no part",
       R"(<step><send>echo k</send><capture regex="^(k)(v)?$"/></step>)",
       {"k", ""}},
      {"NUL bytes",
       R"(<step><send>printf 'a\000\000b\n'</send><capture regex="^(a.*b)$"/></step>)",
       {"a" + kFffd + kFffd + "b"}},
      {"invalid UTF-8",
       R"(<step><send>printf 'x\377\300y \303\251\n'</send><capture regex="^(x.*)$"/></step>)",
       {"x" + kFffd + kFffd + "y \xC3\xA9"}},
      {"a literal ${",
       R"(<step><send>printf '%s\n' '$${HOME}'</send><capture regex="^(\$\{HOME\})$"/></step>)",
       {"${HOME}"}},
      {"a value as it is",
       R"(<step><send>echo ping ${IpAddr}</send><capture regex="^ping (\S+)$"/></step>)",
       {"198.18.0.1"},
       {{"IpAddr", {"198.18.0.1"}}}},
      {"a value as one shell word",
       R"(<step><send>printf '[%s]\n' ${SourceFileName:sh}</send><capture regex="^(\[.*\]|INJECTED)$" all="true"/></step>)",
       {"[it's; echo INJECTED]"},
       {{"SourceFileName", {"it's; echo INJECTED"}}}},
      {"a literal expect, then a regex expect",
       R"(<step><send>printf 'Continue? '; read a; echo "answer $a"</send><expect>Continue?</expect></step>
<step><send>yes</send><expect regex="^answer \w+$"/><capture regex="^answer (\w+)$"/></step>
<step><expect/></step>)",
       {"yes"}},
      {"a step whose condition is empty is skipped",
       R"(<step when="PrivilegedPassword"><send>echo first</send><capture regex="^(first)$"/></step>
<step><send>echo ran</send><capture regex="^(ran)$"/></step>)",
       {"ran"},
       {{"PrivilegedPassword", {""}}}},
      {"a step whose condition has a value runs",
       R"(<step when="PrivilegedPassword"><send>echo first</send><capture regex="^(first)$"/></step>
<step><send>echo ran</send><capture regex="^(ran)$"/></step>)",
       {"first", "ran"},
       {{"PrivilegedPassword", {"pw"}}}},
      {"no line end where the send says so",
       R"(<step><send>read a; echo "got [$a]"</send><expect regex="^"/></step>
<step><send lineEnd="false">y</send><expect regex="^"/></step>
<step><send>z</send><capture regex="^got \[(\w+)\]$"/></step>)",
       {"yz"}},
  };
  // The cases share the shell from SetUp, so each must leave it at its prompt. That is why the
  // "Continue?" case ends with a bare expect: its second step waits for the answer line, not for
  // the prompt.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RunResult result = Run(c.steps, c.values);
    // Ends the whole test, since the next case would otherwise start on whatever output the failed
    // one left behind.
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.columns, c.columns);
    // A note reports output that was cut, which must not happen with output this short.
    EXPECT_TRUE(result.notes.empty());
  }
}

TEST_F(ShellRun, ReadsPortsAndCounters) {
  // Each step adds to the same result. The second one swaps the groups with name="2" status="1",
  // so "Up sw1" gives port sw1 with status UP.
  const RunResult result = Run(
      R"(<step><send>printf 'eth0 up\neth1 DOWN\nlo unknown\n'</send><ports regex="^(\S+) (\S+)$"/></step>
<step><send>printf 'Up sw1\n'</send><ports regex="^(\w+) (\w+)$" name="2" status="1"/></step>
<step><send>printf 'eth0 0 9223372036854775807\neth1 12 34\n'</send><counters regex="^(\S+) (\d+) (\d+)$" rx="2" tx="3"/></step>)");
  ASSERT_TRUE(result.ok) << result.error;
  // Three ports from the first step and one from the second.
  ASSERT_EQ(result.ports.size(), 4u);
  // The status comes out in capitals however the device wrote it: "up" and "Up" both become UP,
  // "unknown" becomes UNKNOWN.
  const std::vector<std::pair<std::string, std::string>> ports = {
      {"eth0", "UP"}, {"eth1", "DOWN"}, {"lo", "UNKNOWN"}, {"sw1", "UP"}};
  for (std::size_t i = 0; i < ports.size(); ++i) {
    EXPECT_EQ(result.ports[i].name, ports[i].first);
    EXPECT_EQ(result.ports[i].status, ports[i].second);
  }
  ASSERT_EQ(result.counters.size(), 2u);
  EXPECT_EQ(result.counters[0].port, "eth0");
  EXPECT_EQ(result.counters[0].rx, 0);
  // The largest signed 64-bit value is still accepted; the failure cases below show that one more
  // is refused.
  EXPECT_EQ(result.counters[0].tx, 9223372036854775807);
  EXPECT_EQ(result.counters[1].port, "eth1");
  EXPECT_EQ(result.counters[1].rx, 12);
  EXPECT_EQ(result.counters[1].tx, 34);
}

// Each case on a shell of its own: some leave theirs busy.
TEST_F(ShellRun, FailsWithTheReasonTheFileAndTheLine) {
  struct Case {
    const char* what;
    std::string steps;
    std::string error;
    Values values = {};
    Bounds bounds = {};
  };
  // Bounds the request as a whole and not a step, which gives the error its own wording, "within
  // the request's wait time of 1 s".
  Bounds oneSecond;
  oneSecond.waitTime = std::chrono::seconds(1);
  const std::vector<Case> cases = {
      {"the step's bound", R"(<step timeout="1"><send>sleep 30</send></step>)",
       R"(t.vxtc line 3: prompt not seen within 1 s; last output: "sleep 30\n")"},
      {"the request's wait time",
       R"(<step><send>sleep 30</send></step>)",
       R"(t.vxtc line 3: prompt not seen within the request's wait time of 1 s; last output: "sleep 30\n")",
       {},
       oneSecond},
      {"a regex not seen", R"(<step timeout="1"><send>echo nope</send><expect regex="^yes$"/></step>)",
       R"(t.vxtc line 3: regex "^yes$" not seen within 1 s; last output: "echo nope\nnope\npty$ ")"},
      {"a literal not seen", "<step timeout=\"1\"><send>echo a</send>\n<expect>done&gt;</expect></step>",
       R"(t.vxtc line 4: "done>" not seen within 1 s; last output: "echo a\na\npty$ ")"},
      {"a capture that finds nothing", R"(<step><send>echo a</send><capture regex="^b$"/></step>)",
       R"(t.vxtc line 3: capture regex "^b$" found nothing; last output: "echo a\na\npty$ ")"},
      {"the device ends the connection", R"(<step><send>exit</send></step>)",
       R"(t.vxtc line 3: connection closed by the device; last output: "exit\n")"},
      {"a connection that stays open",
       R"(<step timeout="1"><send>echo here</send><expect closed="true"/></step>)",
       R"(t.vxtc line 3: end of the connection not seen within 1 s; last output: "echo here\nhere\npty$ ")"},
      {"a counter too large for the reply",
       R"(<step><send>echo eth0 9223372036854775808 1</send><counters regex="^(\S+) (\d+) (\d+)$"/></step>)",
       R"(t.vxtc line 3: counter "9223372036854775808" of port "eth0" is not a count from 0 to 9223372036854775807)"},
      {"a counter that is no number",
       R"(<step><send>echo eth0 1,5 1</send><counters regex="^(\S+) (\S+) (\d+)$"/></step>)",
       R"(t.vxtc line 3: counter "1,5" of port "eth0" is not a count from 0 to 9223372036854775807)"},
      {"more columns than a reply can count",
       R"(<step><send>seq 1 70000</send><capture regex="^(\d+)$" all="true"/></step>)",
       "t.vxtc line 3: more than 65535 result columns"},
      {"a port without a name", R"(<step><send>echo ' up'</send><ports regex="^(\S*) (up)$"/></step>)",
       R"(t.vxtc line 3: ports regex "^(\S*) (up)$" matched " up" with an empty name)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Start();
    // Taken after Start, so the time a new shell needs to show its prompt does not count.
    const auto start = std::chrono::steady_clock::now();
    const RunResult result = Run(c.steps, c.values, c.bounds);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, c.error);
    // The bound holds: nobody waits for the 30 s sleep.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    // Start does not clear m_log, so the lines of earlier cases are still in it. The check tells
    // the cases apart because no two of them expect the same error; a new case should keep to
    // that.
    EXPECT_THAT(Log(), HasSubstr(c.error));
  }
}

// Nothing is sent for a test case that cannot run whole.
TEST_F(ShellRun, RefusesATestCaseThatCannotRunBeforeSendingAnything) {
  struct Case {
    const char* what;
    std::string steps;
    std::string error;
    Values values;
    PromptSet prompts;
  };
  const std::string touch = "<step><send>touch /nonexistent/sent</send></step>\n";
  // m_prompts is copied into the cases here, before the loop starts to overwrite it, so the first
  // two run with the fixture's prompt and only the last one with none.
  const std::vector<Case> cases = {
      {"a placeholder without a value",
       touch + "<step><send>ping ${IpAddr}</send></step>",
       "t.vxtc line 4: ${IpAddr} has no value in this request",
       {},
       m_prompts},
      {"a value with a line end",
       touch + "<step><send>copy ${FileNameToSave}</send></step>",
       "t.vxtc line 4: the value of ${FileNameToSave} holds a control character; nothing was sent",
       {{"FileNameToSave", {"a.cfg\nreload"}}},
       m_prompts},
      {"a prompt to wait for and none in the profile",
       touch,
       "t.vxtc line 3: the step waits for a prompt, and the session profile has none",
       {},
       PromptSet{}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Run makes a new runner from m_prompts each time, so this takes effect without a new shell.
    m_prompts = c.prompts;
    const RunResult result = Run(c.steps, c.values);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, c.error);
    // The cases share one channel, so this covers everything written since SetUp, not just the
    // current run.
    EXPECT_THAT(m_channel->written(), Not(HasSubstr("touch")));
  }
}

TEST_F(ShellRun, EndsWhenTheDeviceClosesTheConnectionAsExpected) {
  // The same exit without closed="true" is the error "connection closed by the device" in the
  // failure cases; here the end of the connection is what the step waits for.
  const RunResult result = Run(R"(<step><send>exit</send><expect closed="true"/></step>)");
  EXPECT_TRUE(result.ok) << result.error;
}

TEST_F(ShellRun, CutsAStepsOutputAtItsBound) {
  // 10485760 bytes are ten times the bound of 1048576. What lies beyond the bound is dropped, yet
  // the step still has to reach its prompt: the second step can capture "next" only if the
  // terminal is in step with the shell again.
  const RunResult whole = Run(R"(<step><send>head -c 10485760 /dev/zero; echo; echo end</send></step>
<step><send>echo next</send><capture regex="^(next)$"/></step>)");
  ASSERT_TRUE(whole.ok) << whole.error;
  // Cutting is no failure: the run succeeds and carries exactly one note, naming the step that was
  // cut.
  EXPECT_EQ(whole.notes, std::vector<std::string>{"t.vxtc line 3: output cut at 1048576 bytes"});
  EXPECT_EQ(whole.columns, std::vector<std::string>{"next"});
  EXPECT_THAT(Log(), HasSubstr("t.vxtc line 3: output cut at 1048576 bytes"));

  // The excerpt is the last 200 characters, not bytes: every NUL shows as one replacement
  // character of three bytes, so it is 600 bytes long. The opening quote is put in here, the
  // closing one where the error is compared.
  std::string lastOutput = "\"";
  for (int i = 0; i < 200; ++i) lastOutput += kFffd;
  // 2000000 bytes pass the bound, and the sleep then holds the prompt back until the 3 s are over,
  // so cut and timeout meet in one step.
  const RunResult cut = Run(R"(<step timeout="3"><send>head -c 2000000 /dev/zero; sleep 30</send></step>)");
  EXPECT_FALSE(cut.ok);
  // On a failure the cut is told inside the error, between the reason and the last output.
  EXPECT_EQ(cut.error,
            "t.vxtc line 3: prompt not seen within 3 s; output cut at 1048576 bytes; last output: " +
                lastOutput + "\"");
}
