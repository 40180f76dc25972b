/*
 * Pins down how the settings reader treats ini text: sections and keys match regardless of case,
 * blanks around names and values are dropped, and the first of two equal keys wins. The static
 * GetKey reads a file in one call and reports both whether the key was found and its value, while
 * an instance is loaded first and then queried. A key that is not found gives the caller's
 * default, and a missing file behaves like an empty one.
 */
#include <gtest/gtest.h>

#include <string>

#include "kelhost/IniFile.h"
#include "support/TempDir.h"

using namespace kel::framework;

TEST(IniFile, ReadsKeysByTheSettingsFileRules) {
  struct Case {
    const char* name;
    std::string content;
    std::string section;
    std::string key;
    bool found;
    std::string value;
  };
  // Serves both as a line without an equals sign and as a value, so a reader with a short fixed
  // line buffer would cut it or split it.
  const std::string longLine(5000, 'x');
  // An empty value counts as found and gives \"\", whereas a missing key gives \"dflt\"; the two
  // outcomes must stay distinct. A section name runs from the first opening bracket to the next
  // closing one, so \"[[DeviceConfigurator]]\" names a section that starts with a bracket and does
  // not match.
  const Case cases[] = {
      {"plain", "[DeviceConfigurator]\ndcApplication=/opt/v/Vexor.exe\n", "DeviceConfigurator",
       "dcApplication", true, "/opt/v/Vexor.exe"},
      {"crlf", "[system]\r\ntclLibraryPath=/usr/share/tcl8.6\r\n", "system", "tclLibraryPath", true,
       "/usr/share/tcl8.6"},
      {"case and blanks", "[ deviceCONFIGURATOR \t]\n  DCAPPLICATION  = /x y \n", "DeviceConfigurator",
       "dcApplication", true, "/x y"},
      {"text around header", "junk [DeviceConfigurator] tail\ndcApplication=/z\n", "DeviceConfigurator",
       "dcApplication", true, "/z"},
      {"other section", "[other]\ndcApplication=/y\n[DeviceConfigurator]\nkey=1\n", "DeviceConfigurator",
       "dcApplication", false, "dflt"},
      {"before any header", "dcApplication=/top\n[DeviceConfigurator]\n", "DeviceConfigurator",
       "dcApplication", false, "dflt"},
      {"name ends at first bracket", "[[DeviceConfigurator]]\ndcApplication=/w\n", "DeviceConfigurator",
       "dcApplication", false, "dflt"},
      {"bracket first is no header", "[s]\n]x[t\nk=in s\n", "s", "k", true, "in s"},
      {"first key wins", "[s]\nk=1\nK=2\n", "s", "k", true, "1"},
      {"value keeps later equals", "[s]\nk=a=b\n", "s", "k", true, "a=b"},
      {"empty value is present", "[s]\nk=\n", "s", "k", true, ""},
      {"no final line end", "[s]\nk=v", "s", "k", true, "v"},
      {"line without equals ignored", "[s]\njust text\nk=v\n", "s", "k", true, "v"},
      {"long lines", "[s]\n" + longLine + "\nk=" + longLine + "\n", "s", "k", true, longLine},
      {"empty file", "", "s", "k", false, "dflt"},
  };
  edc_test_support::TempDir dir;
  for (const Case& c : cases) {
    const std::string file = dir.Write(std::string(c.name) + ".ini", c.content);
    // Preset to a text that no case expects, so a call that leaves the output untouched fails even
    // when the key is absent.
    std::string value = "unset";
    EXPECT_EQ(CIniFile::GetKey(file, c.section, c.key, "dflt", value), c.found) << c.name;
    EXPECT_EQ(value, c.value) << c.name;
  }
}

TEST(IniFile, MissingFileReadsAsEmpty) {
  edc_test_support::TempDir dir;
  std::string value;
  // Neither the folder nor the file exists; the call must return false and not throw.
  EXPECT_FALSE(CIniFile::GetKey(dir.Root() + "/ExternalDevice/edcconfig.ini", "DeviceConfigurator",
                                "dcApplication", "", value));
  EXPECT_EQ(value, "");

  CIniFile ini;
  EXPECT_FALSE(ini.Load(dir.Root() + "/none.ini"));
  EXPECT_FALSE(ini.HasSection("DeviceConfigurator"));
  // A failed Load leaves an object that can still be queried and that answers with the fallback.
  EXPECT_EQ(ini.GetKey("s", "k", "fallback"), "fallback");
}

TEST(IniFile, ListsSectionsAsWritten) {
  CIniFile ini;
  ini.LoadFromText("[ DeviceConfigurator ]\na=1\n\n[system]\n");
  // Sections come back in file order with the surrounding blanks removed but their case kept,
  // although lookups ignore case.
  EXPECT_EQ(ini.GetSections(), (std::vector<std::string>{"DeviceConfigurator", "system"}));
  EXPECT_TRUE(ini.HasSection("SYSTEM"));
  EXPECT_EQ(ini.GetKey("deviceconfigurator", "A"), "1");
}
