// The telnet login dialogue against a real login-like program on a pseudo-terminal.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ShellDevice.h"

using namespace vantor_agent;
using testing::HasSubstr;
using testing::Not;

using ShellLogin = ShellDevice;

namespace {

// A login as getty and login(1) lead it: the password is not echoed; a wrong one asks for the login again.
const std::string kLogin =
    "printf 'Debian GNU/Linux 12\\n\\nlab1 login: '; read u; printf 'Password: '; stty -echo; read p; stty "
    "echo; "
    "echo; if [ \"$u\" = lab ] && [ \"$p\" = 'pa ss' ]; then exec /bin/sh -i; fi; "
    "sleep 0.2; echo; echo 'Login incorrect'; printf 'lab1 login: '; read u";

}  // namespace

TEST_F(ShellLogin, LogsInOrSaysWhyNot) {
  struct Case {
    const char* what;
    std::string script;
    std::string password;
    std::string error;  // empty: logged in
  };
  const std::vector<Case> cases = {
      {"the right password", kLogin, "pa ss", ""},
      {"a wrong password", kLogin, "wrong", "authentication refused: the device asked for the login again"},
      {"no password asked", "printf 'login: '; read u; exec /bin/sh -i", "pa ss", ""},
      {"no login prompt", "sleep 30", "pa ss",
       "login prompt \"login:\" not seen within 1 s; last output: (nothing)"},
      {"the device hangs up", "printf 'login: '; read u; exit 0", "pa ss",
       "connection closed by the device; last output: \"lab\\n\""},
      {"a password that would type two lines", kLogin, "pa\nss",
       "the password holds a control character; nothing was sent"},
  };
  Bounds bounds;
  bounds.stepTimeout = std::chrono::seconds(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Start(c.script);
    std::vector<std::string> log;
    const RunResult login = Login(*m_terminal, "lab", c.password, m_prompts, bounds,
                                  [&](const std::string& line) { log.push_back(line); });
    EXPECT_EQ(login.error, c.error);
    EXPECT_EQ(login.ok, c.error.empty());
    for (const std::string& line : log) EXPECT_THAT(line, Not(HasSubstr(c.password)));
    if (c.error.find("nothing was sent") != std::string::npos) {
      EXPECT_EQ(m_channel->written(), "");
    }
    if (!login.ok) continue;
    // The session is at its command prompt.
    const RunResult after = Run(R"(<step><send>echo in</send><capture regex="^(in)$"/></step>)");
    EXPECT_TRUE(after.ok) << after.error;
  }
}
