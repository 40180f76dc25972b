// Secret values are masked wherever they appear in free text; short ones only where they stand alone.
#include "SecretMask.h"

#include <gtest/gtest.h>

namespace edc_host {
namespace {

TEST(SecretMaskTest, MasksGivenSecretsInText) {
  SecretMask mask;
  mask.Add("hunter22");
  mask.Add("hunter");
  mask.Add("pw");
  mask.Add("");
  struct Case {
    const char* text;
    const char* masked;
  } cases[] = {
      {"login with hunter22 failed", "login with *** failed"},  // the longer secret is masked whole
      {"hunter22hunter", "******"},
      {"pw=pw; pwd stays; (pw)", "***=***; pwd stays; (***)"},
      {"nothing secret here", "nothing secret here"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(mask.Apply(c.text), c.masked) << c.text;
}

// The traffic log escapes quotes, backslashes and control characters before the text is masked.
TEST(SecretMaskTest, MasksTheEscapedFormOfASecret) {
  SecretMask mask;
  const std::string secret = std::string("q\"b\\s\x01") + "\n!";
  mask.Add(secret);
  const std::string escaped = "q\\\"b\\\\s\\x01\\n!";
  EXPECT_EQ(mask.Apply("UserName(string)=\"" + escaped + "\", raw " + secret),
            "UserName(string)=\"***\", raw ***");
}

TEST(SecretMaskTest, KnowsPasswordNames) {
  for (const char* name : {"Password", "PrivilegedPassword", "privilegedPassword", "SshPasswd"})
    EXPECT_TRUE(SecretMask::IsSecretName(name)) << name;
  for (const char* name : {"UserName", "Port", "HostName"})
    EXPECT_FALSE(SecretMask::IsSecretName(name)) << name;
}

}  // namespace
}  // namespace edc_host
