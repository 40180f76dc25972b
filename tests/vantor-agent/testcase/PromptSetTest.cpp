// Reading a session profile's prompts as the plug-in reads them, and the login dialogue's own items.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testcase/PromptSet.h"

using namespace vantor_agent;

TEST(PromptSetFile, ReadsTheExampleProfiles) {
  const std::string dir =
      std::string(EDC_SOURCE_DIR) + "/examples/data/Templates/ExternalDevice/Quorvel/session_profiles/";
  EXPECT_EQ(PromptSet::load(dir + "common_telnet_EdgeRouter.vxsp").prompts,
            (std::vector<std::string>{"#", ">", "Password:"}));
  // The last prompt keeps its trailing space: a prompt's text is taken as written, and the order
  // is that of the expected list.
  EXPECT_EQ(PromptSet::load(dir + "common_ssh_CoreSwitch.vxsp").prompts,
            (std::vector<std::string>{">", "#", "% "}));
}

TEST(PromptSetFile, TakesTheItemsOfTheFirstPromptsElement) {
  struct Case {
    const char* what;
    std::string inside;  // the body of <sessionProperties>
    std::vector<std::string> prompts;
    // The defaults when a profile names no login items. Without its first letter, "assword:" fits
    // both "Password:" and "password:".
    std::string login = "login:";
    std::string password = "assword:";
  };
  // "First" means first in the document, at whatever depth: in the second case the nested element
  // with # wins over the later, shallower one with $. An item, by contrast, counts only directly
  // under prompts, and only its first direct Content is read, so of a, b, c and d just c remains.
  const std::vector<Case> cases = {
      {"no prompts element", "<TerminalProperties/>", {}},
      {"only the first prompts element counts",
       "<TerminalProperties><prompts><item><Content>#</Content></item></prompts></TerminalProperties>"
       "<prompts><item><Content>$</Content></item></prompts>",
       {"#"}},
      {"items only as direct children, Content only as the first of an item",
       "<prompts><group><item><Content>a</Content></item></group>"
       "<item name=\"prompt1\"><x><Content>b</Content></x></item>"
       "<item><Content>c</Content><Content>d</Content></item></prompts>",
       {"c"}},
      {"blank and repeated prompts count once or not at all",
       "<prompts><item><Content> </Content></item><item><Content>&gt;</Content></item>"
       "<item><Content>&gt;</Content></item><item><Content/></item></prompts>",
       {">"}},
      {"the text of a Content with elements inside",
       "<prompts><item><Content>ro<b>ot</b>#</Content></item></prompts>",
       {"root#"}},
      {"the login dialogue's items are no prompts",
       "<prompts><item name=\"loginPrompt\"><Content>Username:</Content></item>"
       "<item "
       "name=\"passwordPrompt\"><Content>Secret:</Content></item><item><Content>#</Content></item></prompts>",
       {"#"},
       "Username:",
       "Secret:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const PromptSet set = PromptSet::parse("<sessionProfile><sessionProperties type=\"ssh\">" + c.inside +
                                               "</sessionProperties></sessionProfile>",
                                           "p.vxsp");
    // The whole list is compared, so a login item that slipped in among the prompts would fail
    // here, not only in the two checks below.
    EXPECT_EQ(set.prompts, c.prompts);
    EXPECT_EQ(set.loginPrompt, c.login);
    EXPECT_EQ(set.passwordPrompt, c.password);
  }
}

TEST(PromptSetFile, AProfileThatIsNoXmlIsAnErrorNamingFileAndLine) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"<sessionProfile>\n<prompts>\n</sessionProfile>", "p.vxsp line 3: "},
      {"<!DOCTYPE x [<!ENTITY e SYSTEM \"/etc/passwd\">]><x>&e;</x>",
       "p.vxsp line 1: a DOCTYPE is not allowed here"},
  };
  for (const auto& [xml, start] : cases) {
    try {
      PromptSet::parse(xml, "p.vxsp");
      // Reached only when parse returns normally; without it a profile that is wrongly accepted
      // would pass unnoticed.
      ADD_FAILURE() << "no error for " << xml;
    } catch (const ProfileError& exc) {
      // rfind with position 0 can match only at the start, so this is a prefix test. The first
      // case fixes just file and line, leaving the XML parser's own wording open.
      EXPECT_EQ(std::string(exc.what()).rfind(start, 0), 0u) << exc.what();
    }
  }
}
