/*
 * Checks how a single key gets into the settings file, first through WriteSettingsKey alone and
 * then through the setters of the options object. The writer tests compare the whole file text, so
 * untouched lines, blanks and line ends count as well. The reaction tests follow a new value to
 * the places it may reach: the settings file, the host configuration and the log. For that they
 * create the project first and then empty the configuration and the log, so that what is found
 * afterwards comes from the setter.
 */
#include "library/SettingsFileWriter.h"

#include <gtest/gtest.h>

#include "OptionsFixture.h"
#include "kelhost/KelSystemConfiguration.h"

using namespace kel::configurator;
using edc_test::ReadFile;
using edc_test::TempDir;
using kel::framework::CLogRecorder;
using kel::framework::KelSystemConfiguration;
using kel::framework::LogLevel;

// An existing key line is replaced in place, a missing one goes right after the section header,
// and a missing section is appended behind a blank line. The new line ends in a plain newline even
// among "\r\n" neighbours, which keep theirs.
TEST(SettingsFileWriterTest, KeyWrittenByTheFileRules) {
  // With its name the line has 5008 characters, so reading through a buffer of, say, 4096 would
  // split it.
  const std::string longLine = "comment=" + std::string(5000, 'x');
  struct Case {
    const char* what;
    // No value means that the file does not exist, which is not the same as an empty file.
    std::optional<std::string> before;
    std::string after;
  } cases[] = {
      {"missing file gets three lines", std::nullopt,
       "\n[DeviceConfigurator]\ndcApplication=/opt/v/Vexor.exe\n"},
      {"section without the key gets it after its header",
       "[Other]\nx=1\n[DeviceConfigurator]\nfoo=bar\n\nlast=1\n",
       "[Other]\nx=1\n[DeviceConfigurator]\ndcApplication=/opt/v/Vexor.exe\nfoo=bar\n\nlast=1\n"},
      {"names differ in case and carry blanks",
       "[ deviceconfigurator ]\r\nDCAPPLICATION  = C:/old\r\nother=1\r\n",
       "[ deviceconfigurator ]\r\ndcApplication=/opt/v/Vexor.exe\nother=1\r\n"},
      {"the same key of another section stays", "[system]\ndcApplication=old\n",
       "[system]\ndcApplication=old\n\n[DeviceConfigurator]\ndcApplication=/opt/v/Vexor.exe\n"},
      {"lines before any section and long lines are copied whole",
       "top=1\n" + longLine + "\n[DeviceConfigurator]\ndcApplication=old\n",
       "top=1\n" + longLine + "\n[DeviceConfigurator]\ndcApplication=/opt/v/Vexor.exe\n"},
      {"last line without end of line", "[DeviceConfigurator]\nk=v",
       "[DeviceConfigurator]\ndcApplication=/opt/v/Vexor.exe\nk=v\n"},
      // The writer must see the file as the reader does, or a key the reader found is never replaced.
      {"a key indented with a tab is replaced", "[DeviceConfigurator]\n\tdcApplication=/old\n",
       "[DeviceConfigurator]\ndcApplication=/opt/v/Vexor.exe\n"},
      {"a header name with a tab", "[\tDeviceConfigurator]\ndcApplication=/old\n",
       "[\tDeviceConfigurator]\ndcApplication=/opt/v/Vexor.exe\n"},
      // One key, one line: a section given twice gets the key after its first header only.
      {"a section given twice gets one key line", "[DeviceConfigurator]\na=1\n[DeviceConfigurator]\nb=2\n",
       "[DeviceConfigurator]\ndcApplication=/opt/v/Vexor.exe\na=1\n[DeviceConfigurator]\nb=2\n"},
      {"a value with ] before [ is a key line, not a header",
       "[DeviceConfigurator]\nnote=a]b[c\ndcApplication=/old\n",
       "[DeviceConfigurator]\nnote=a]b[c\ndcApplication=/opt/v/Vexor.exe\n"},
  };
  for (const Case& c : cases) {
    // A new folder for each case, so the missing-file case cannot meet a file written by another.
    TempDir dir;
    const std::string file = dir.Path("edcconfig.ini");
    if (c.before) dir.Write("edcconfig.ini", *c.before);
    EXPECT_TRUE(WriteSettingsKey(file, "DeviceConfigurator", "dcApplication", "/opt/v/Vexor.exe")) << c.what;
    EXPECT_EQ(dir.Read("edcconfig.ini"), c.after) << c.what;
  }
}

TEST(SettingsFileWriterTest, UnwritableFileIsReportedAndLeftAlone) {
  TempDir dir;
  CLogRecorder log;
  // A missing parent folder makes the write fail whatever rights the test runs with. The writer
  // does not create the folder.
  const std::string file = dir.Path("missing-folder/edcconfig.ini");
  EXPECT_FALSE(WriteSettingsKey(file, "DeviceConfigurator", "dcApplication", "/x"));
  EXPECT_FALSE(std::filesystem::exists(file));
  auto error = log.Find("Failed while writing to edcconfig.ini.");
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->level, LogLevel::Error);
  EXPECT_EQ(error->logger, "user.Device.configurator");
}

namespace {

class SettingsReactionTest : public edc_test::OptionsFixture {
 protected:
  // Joining already logs the Tcl search, which fails under the fixture's PATH, so the log is
  // emptied only after the project exists.
  void SetUp() override {
    OptionsFixture::SetUp();
    CreateProject();
    KelSystemConfiguration::Clear();
    log.Clear();
  }
};

}  // namespace

TEST_F(SettingsReactionTest, ApplicationFileNameIsRecorded) {
  options->SetApplicationFileName("/opt/v/Vexor.exe");
  EXPECT_EQ(ReadFile(SettingsFile()), "\n[DeviceConfigurator]\ndcApplication=/opt/v/Vexor.exe\n");
  // The host's key is the section and the key name joined by a dot.
  EXPECT_EQ(KelSystemConfiguration::GetKey("DeviceConfigurator.dcApplication"), "/opt/v/Vexor.exe");
  auto info = log.Find("Set Vantor Application path to : /opt/v/Vexor.exe");
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->level, LogLevel::Info);
}

TEST_F(SettingsReactionTest, SameValueAsTheFileWritesNothing) {
  // The blanks around the name and value show that the parsed value is compared, not the line. A
  // rewrite would drop them and change the text.
  const std::string text = "[DeviceConfigurator]\n  dcApplication = /opt/v/Vexor.exe\n";
  std::ofstream(SettingsFile()) << text;
  options->SetApplicationFileName("/opt/v/Vexor.exe");
  EXPECT_EQ(ReadFile(SettingsFile()), text);
  EXPECT_FALSE(KelSystemConfiguration::HasKey("DeviceConfigurator.dcApplication"));
  EXPECT_TRUE(log.Contains("Set Vantor Application path to : /opt/v/Vexor.exe"));
}

TEST_F(SettingsReactionTest, UnwritableSettingsFileKeepsTheNewValue) {
  // Takes away the folder so that the write fails. The template root is shared by the tests, and
  // the next SetUp creates the folder again.
  std::filesystem::remove_all(TemplateRoot() + "/ExternalDevice");
  options->SetApplicationFileName("/opt/v/Vexor.exe");
  // A failed write does not roll anything back: the object and the host configuration both take
  // the new value, and the log gets the error as well as the usual line.
  EXPECT_EQ(options->GetApplicationFileName(), "/opt/v/Vexor.exe");
  EXPECT_EQ(KelSystemConfiguration::GetKey("DeviceConfigurator.dcApplication"), "/opt/v/Vexor.exe");
  EXPECT_TRUE(log.Contains("Failed while writing to edcconfig.ini.", "user.Device.configurator"));
  EXPECT_TRUE(log.Contains("Set Vantor Application path to : /opt/v/Vexor.exe"));
}

TEST_F(SettingsReactionTest, TclLibPathGoesToTheHostConfigurationOnly) {
  options->SetTclLibPath("/opt/tcl/lib/tcl8.6");
  // SetUp removed the settings file, so its mere existence would show a write.
  EXPECT_FALSE(std::filesystem::exists(SettingsFile()));
  EXPECT_EQ(KelSystemConfiguration::GetKey("system.tclLibraryPath"), "/opt/tcl/lib/tcl8.6");
  auto info = log.Find("Set TCL lib path to : /opt/tcl/lib/tcl8.6");
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->level, LogLevel::Info);

  // Other properties are not acted on.
  log.Clear();
  // Debug lines are let through as well, so an empty log means that not even a trace was written.
  options->SetWorkspace("/w");
  EXPECT_TRUE(log.Records().empty());
}
