/*
 * Checks how numbered placeholders in message texts are replaced and how texts are stored under
 * numeric ids. A formatter starts from literal text or from an id looked up in the process-wide
 * resource manager, collects arguments through the stream operator and builds the result on
 * request. Tests that use the manager clear it before and after, because its contents outlive a
 * single test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kelhost/LogRecorder.h"
#include "kelhost/ResourceFormatter.h"
#include "kelhost/ResourceManager.h"

using namespace kel::framework;

TEST(ResourceFormatter, FillsPlaceholdersInOrder) {
  struct Case {
    std::string text;
    std::vector<std::string> args;
    std::string expected;
  };
  // Numbers count from one and choose an argument by position, so a text may reorder or repeat
  // them. A placeholder without a matching argument stays as written, as do {0}, {}, names, an
  // unclosed brace and a number too large for 64 bits. Surplus arguments are ignored.
  const Case cases[] = {
      {"send message {1} failed ",
       {"Dut_1.CustomizedCommand"},
       "send message Dut_1.CustomizedCommand failed "},
      {"ExternalDeivce {1} doesn't have port name as {2} which",
       {"dut1", "eth0"},
       "ExternalDeivce dut1 doesn't have port name as eth0 which"},
      {"{2} before {1}", {"a", "b"}, "b before a"},
      {"{1} and {1}", {"x"}, "x and x"},
      {"Command {1} run failed on {2}, error: {3} ", {"c"}, "Command c run failed on {2}, error: {3} "},
      {"{0} {} {x} {1", {"a"}, "{0} {} {x} {1"},
      {"{1}-{2}", {"{2}", "z"}, "{2}-z"},  // argument texts are not scanned again
      {"{99999999999999999999}", {"a"}, "{99999999999999999999}"},
      {"no placeholders", {"unused"}, "no placeholders"},
      {"", {}, ""},
  };
  for (const Case& c : cases) {
    ResourceFormatter f = ResourceFormatter::FromText(c.text);
    for (const std::string& a : c.args) f << a;
    EXPECT_EQ(f.ToString(), c.expected) << c.text;
  }
}

TEST(ResourceFormatter, TakesRegisteredTextsAndAnyStreamableArgument) {
  CResourceManager& rm = CResourceManager::Instance();
  rm.Clear();
  rm.AddStringResource(0x31000009, "Command {1} run failed on external device session {2}, error: {3} ");
  EXPECT_EQ(ResourceFormatter::Format(0x31000009, "Reset", 7, 2.5),
            "Command Reset run failed on external device session 7, error: 2.5 ");
  // Assigning the chain to a string triggers the conversion, so no ToString call is needed.
  std::string viaConversion = ResourceFormatter(0x31000009) << 'c' << std::string("s") << 1u;
  EXPECT_EQ(viaConversion, "Command c run failed on external device session s, error: 1 ");
  // An unknown id yields a readable text carrying the id, not an exception or an empty string.
  EXPECT_EQ(ResourceFormatter(0x31000099).ToString(), "String resource 0x31000099 not found");
  rm.Clear();
}

TEST(ResourceManager, KeepsCountAndOrderOfAdditions) {
  CResourceManager& rm = CResourceManager::Instance();
  rm.Clear();
  rm.AddStringResource(0x31000001, "Executing test case ");
  rm.AddStringResource(0x31000000, "Registering device configurator plugin ");
  rm.AddStringResource(0x31000001, "replaced");
  EXPECT_EQ(rm.GetStringResourceCount(), 2u);
  // The order list records each addition, replacements included: three calls with two distinct ids
  // give a count of two but three entries.
  EXPECT_EQ(rm.GetAdditionOrder(), (std::vector<uint64_t>{0x31000001, 0x31000000, 0x31000001}));
  std::string text = "untouched";
  EXPECT_TRUE(rm.GetStringResource(0x31000001, text));
  EXPECT_EQ(text, "replaced");
  // The marker text proves that a failed lookup leaves the output argument alone.
  text = "untouched";
  EXPECT_FALSE(rm.GetStringResource(0x31000002, text));
  EXPECT_EQ(text, "untouched");
  rm.Clear();
}
