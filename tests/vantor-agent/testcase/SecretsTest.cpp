// Secrets never leave the runner: not in columns, error texts, excerpts of the last output or the log,
// whether they were sent as a value, written as a secret send, or only printed by the device.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ShellDevice.h"
#include "support/TempDir.h"

using namespace vantor_agent;
using testing::HasSubstr;
using testing::Not;

using ShellSecrets = ShellDevice;

namespace {

// Password is marked secret; PrivilegedPassword is a secret by its name alone.
const Values kValues = {{"Password", {"hunter2", true}},
                        {"PrivilegedPassword", {"en-able", false}},
                        {"UserName", {"lab", false}}};

}  // namespace

TEST_F(ShellSecrets, AreMaskedInColumnsAndTheLog) {
  edc_test_support::TempDir dir;
  const std::string config = dir.Write("running.cfg", "user lab password hunter2 enable en-able\n");
  const RunResult result = Run(R"(<step><send>echo ${Password}</send><capture regex="^(.*)$"/></step>
<step><send>cat )" + config + R"(</send><capture regex="^user (.*)$"/></step>
<step><send secret="true">literal-s3cret</send><capture regex="^sh: \d+: (.*)$"/></step>
<step><send>echo ${UserName}</send><capture regex="^(.*)$"/></step>)",
                               kValues);
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(result.columns,
            (std::vector<std::string>{"***", "lab password *** enable ***", "***: not found", "lab"}));
  const std::string log = Log();
  EXPECT_THAT(log, HasSubstr("t.vxtc line 3: send (secret)"));
  EXPECT_THAT(log, HasSubstr("t.vxtc line 5: send (secret)"));
  EXPECT_THAT(log, HasSubstr("t.vxtc line 6: send \"echo lab\""));
  for (const char* secret : {"hunter2", "en-able", "s3cret"}) EXPECT_THAT(log, Not(HasSubstr(secret)));
}

TEST_F(ShellSecrets, AreMaskedInTheLastOutputOfAnError) {
  const RunResult result =
      Run(R"(<step timeout="1"><send>echo ${Password}; sleep 30</send></step>)", kValues);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.error,
            R"(t.vxtc line 3: prompt not seen within 1 s; last output: "echo ***; sleep 30\n***\n")");
  EXPECT_THAT(Log(), Not(HasSubstr("hunter2")));
}
