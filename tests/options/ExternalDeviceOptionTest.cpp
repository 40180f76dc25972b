#include "library/ExternalDeviceOption.h"

#include <gtest/gtest.h>

#include "OptionsFixture.h"
#include "sessions/ExternalDeviceSession.h"

using namespace kel::configurator;
using edc_test::ReadFile;
using edc_test::ScopedEnv;
using edc_test::TempDir;
using kel::framework::LogLevel;

namespace {

// Adds no SetUp that creates a project, because each round of the test must prepare its
// surroundings before that happens.
class VantorDiscoveryTest : public edc_test::OptionsFixture {};

}  // namespace

TEST_F(VantorDiscoveryTest, ApplicationFoundInOrder) {
  enum Source { FromFile, MissingInFile, InstallTree, OnPath, Nowhere };
  const char* kNotConfigured =
      "Device Vantor application hasn't been configured, it needs to be configured in Tools->Options->Device "
      "Vantor menu ";
  for (Source source : {FromFile, MissingInFile, InstallTree, OnPath, Nowhere}) {
    SCOPED_TRACE(source);
    TempDir dir;
    // The installed copy lies two folders above this path, next to host, and the search of the
    // install tree has to find it from there.
    kel::framework::CKelSystem::SetApplicationInstallPath(dir.MakeDir("host/bin"));
    const std::string configured = dir.Write("configured/Vexor.exe", "");
    const std::string installed = dir.Write("Quorvel Device Vantor/Vexor.exe", "");
    const std::string onPath = dir.Write("path2/Vexor.exe", "");
    std::filesystem::create_directories(dir.Path("path1"));
    // Removed in the other rounds, where it could be found in place of the source under test.
    if (source != InstallTree) std::filesystem::remove(installed);
    // A successful search writes its find to this file, so a leftover from the previous round
    // would be read as configuration.
    std::filesystem::remove(SettingsFile());
    if (source == FromFile) {
      std::ofstream(SettingsFile()) << "[DeviceConfigurator]\ndcApplication=" << configured << "\n";
    } else if (source == MissingInFile) {
      std::ofstream(SettingsFile()) << "[DeviceConfigurator]\ndcApplication=" << dir.Path("gone/Vexor.exe")
                                    << "\n";
    }
    // For the install tree a copy on PATH exists too, which proves that the tree is preferred. The
    // empty path1 comes first, so the search has to go on past a folder without the application.
    ScopedEnv pathEnv("PATH", source == OnPath || source == InstallTree
                                  ? dir.Path("path1") + ":" + dir.Path("path2")
                                  : dir.Path("path1"));
    log.Clear();
    // Must follow all the preparation above, since the search runs during the creation.
    CreateProject();

    switch (source) {
      case FromFile:
        EXPECT_EQ(options->GetApplicationFileName(), configured);
        break;
      case MissingInFile: {
        EXPECT_EQ(options->GetApplicationFileName(), "");
        auto warn = log.Find(dir.Path("gone/Vexor.exe") + " doesn't exist");
        ASSERT_TRUE(warn.has_value());
        EXPECT_EQ(warn->level, LogLevel::Warn);
        break;
      }
      case InstallTree:
      case OnPath: {
        const std::string expected = source == InstallTree ? installed : onPath;
        EXPECT_EQ(options->GetApplicationFileName(), expected);
        EXPECT_TRUE(log.Contains("ExternalDeviceOption: Set application file name from configuration file " +
                                 expected));
        // Recorded, so that the next join reads it from the file.
        EXPECT_EQ(ReadFile(SettingsFile()), "\n[DeviceConfigurator]\ndcApplication=" + expected + "\n");
        break;
      }
      case Nowhere:
        EXPECT_EQ(options->GetApplicationFileName(), "");
        EXPECT_TRUE(log.Contains(kNotConfigured));
        break;
    }
    // Each round needs a new project, as the application is only searched for when one is created.
    project->MarkDelete();
    project = nullptr;
  }
}

namespace {

class OptionLookupTest : public edc_test::OptionsFixture {
 protected:
  void SetUp() override {
    OptionsFixture::SetUp();
    CreateProject();
  }
};

}  // namespace

TEST_F(OptionLookupTest, CommandTypeTexts) {
  // Only the exact name counts: lower case, the descriptive text and an empty string all give -1.
  // In the other direction 20 is the last number with a name, and 21 gives an empty text.
  EXPECT_EQ(CExternalDeviceOption::GetCmdType("GET_ALLPORTS"), 3);
  EXPECT_EQ(CExternalDeviceOption::GetCmdType("CUSTOM10"), 19);
  EXPECT_EQ(CExternalDeviceOption::GetCmdType("custom10"), -1);
  EXPECT_EQ(CExternalDeviceOption::GetCmdType("Execute custom1 command"), -1);
  EXPECT_EQ(CExternalDeviceOption::GetCmdType(""), -1);
  EXPECT_EQ(CExternalDeviceOption::GetCmdTypeName(3), "GET_ALLPORTS");
  EXPECT_EQ(CExternalDeviceOption::GetCmdTypeName(20), "LAST_COMMAND");
  EXPECT_EQ(CExternalDeviceOption::GetCmdTypeName(21), "");
  EXPECT_EQ(options->GetCurrentVantorType(), "EXDEVICE_VEXOR");
}

TEST_F(OptionLookupTest, PathsOfTheTemplateLibrary) {
  EXPECT_EQ(CExternalDeviceOption::GetWorkspace_TclStyle(), data.Path("Templates/ExternalDevice"));
  EXPECT_EQ(CExternalDeviceOption::GetEdcScriptPath(), ScriptLibrary());
  // A type's folder is reported only once it exists. The profile path further down is put together
  // from prefix and type although this test writes no such file.
  EXPECT_EQ(CExternalDeviceOption::GetDutTypePath("Lab1"), "");
  std::filesystem::create_directories(TypeFolder("Lab1"));
  EXPECT_EQ(CExternalDeviceOption::GetDutTypePath("Lab1"), TypeFolder("Lab1"));
  EXPECT_EQ(CExternalDeviceOption::GetAbsoluteSessionProfile("Lab1", "common_ssh_"),
            ProfileFolder() + "/common_ssh_Lab1.vxsp");

  EXPECT_EQ(CExternalDeviceOption::GetDeviceVantorPath(), "");
  options->SetApplicationFileName("/opt/Quorvel Device Vantor/Vexor.exe");
  EXPECT_EQ(CExternalDeviceOption::GetDeviceVantorPath(), "/opt/Quorvel Device Vantor");
}

TEST_F(OptionLookupTest, SessionProfileOfATypeBeforeTheSharedOne) {
  const uint8_t telnet = CExternalDeviceSession::TELNET, ssh = CExternalDeviceSession::SSH;
  // The files are added one by one and looked up after each step: nothing at first, then the
  // shared profile, then the type's own, which takes precedence. SSH profiles are not used for
  // Telnet.
  EXPECT_EQ(CExternalDeviceOption::GetSessionProfile("Lab1", ssh), "");
  data.Write("Templates/ExternalDevice/Quorvel/session_profiles/common_ssh_.vxsp", "<p/>");
  EXPECT_EQ(CExternalDeviceOption::GetSessionProfile("Lab1", ssh), ProfileFolder() + "/common_ssh_.vxsp");
  data.Write("Templates/ExternalDevice/Quorvel/session_profiles/common_ssh_Lab1.vxsp", "<p/>");
  EXPECT_EQ(CExternalDeviceOption::GetSessionProfile("Lab1", ssh), ProfileFolder() + "/common_ssh_Lab1.vxsp");
  EXPECT_EQ(CExternalDeviceOption::GetSessionProfile("Lab1", telnet), "");
  data.Write("Templates/ExternalDevice/Quorvel/session_profiles/common_telnet_Lab1.vxsp", "<p/>");
  EXPECT_EQ(CExternalDeviceOption::GetSessionProfile("Lab1", telnet),
            ProfileFolder() + "/common_telnet_Lab1.vxsp");
  for (uint8_t other : {CExternalDeviceSession::VMWARE, CExternalDeviceSession::DUMMY}) {
    EXPECT_EQ(CExternalDeviceOption::GetSessionProfile("Lab1", other), "");
  }
}

TEST_F(OptionLookupTest, NoOptionsObjectGivesEmptyResults) {
  // The project and its options object still exist; only the static route to them is cut. The
  // lookups then answer with -1, an empty text or null.
  kel::framework::CProject::SetCurrentActiveInstance(nullptr);
  EXPECT_EQ(CExternalDeviceOption::GetCurrentOptionObject(), nullptr);
  EXPECT_EQ(CExternalDeviceOption::GetCmdType("GET_ALLPORTS"), -1);
  EXPECT_EQ(CExternalDeviceOption::GetCmdTypeName(3), "");
  EXPECT_EQ(CExternalDeviceOption::GetEdcScriptPath(), "");
  EXPECT_EQ(CExternalDeviceOption::GetTemplateFileName("VMachine", 3), "");
  EXPECT_EQ(CExternalDeviceOption::GetCommandAliasObject(3), nullptr);
  EXPECT_EQ(CExternalDeviceOption::GetDutTypeConfig("VMachine"), nullptr);
  // The workspace needs none.
  EXPECT_EQ(CExternalDeviceOption::GetWorkspace_TclStyle(), data.Path("Templates/ExternalDevice"));
}

TEST(LocalAddressTest, LastUsableInterfaceWins) {
  EXPECT_EQ(
      CExternalDeviceOption::ChooseLocalAddress({"127.0.0.1:0", "10.0.0.5:0", "192.168.1.1:0"}, "0.0.0.0"),
      "10.0.0.5");
  EXPECT_EQ(CExternalDeviceOption::ChooseLocalAddress({"127.0.0.1:0"}, "0.0.0.0"), "0.0.0.0");
  EXPECT_EQ(CExternalDeviceOption::ChooseLocalAddress({"127.0.0.1:0", "10.1.1.1:0"}, "10.0.0.7"), "10.0.0.7");
  // Whatever the host has, the answer is usable or the initial one.
  const std::string chosen = CExternalDeviceOption::GetLocaHostIPAddress();
  // The whole last part of the address is compared, so one that ends in .11 is not mistaken for
  // .1.
  EXPECT_NE(chosen, "127.0.0.1");
  EXPECT_TRUE(chosen == "0.0.0.0" || chosen.substr(chosen.rfind('.') + 1) != "1") << chosen;
}

TEST_F(OptionLookupTest, RunCommandIgnoresTheExitStatus) {
  // PATH is set because touch and false are called without a folder.
  ScopedEnv pathEnv("PATH", std::string("/usr/bin:/bin"));
  const std::string marker = data.Path("ran");
  // The shell ends with status 3 and the call still returns true. The marker file proves that the
  // command really ran and had got that far when RunCommand returned.
  EXPECT_TRUE(options->RunCommand("/bin/sh -c \"touch " + marker + "; exit 3\""));
  EXPECT_TRUE(std::filesystem::exists(marker));
  EXPECT_TRUE(options->RunCommand("false"));
}
