// The options object's side of Tcl: finding the library when joining, and the cached interpreter.
#include <gtest/gtest.h>

#include "OptionsFixture.h"
#include "environment/TclInterp.h"

using namespace kel::configurator;
using edc_test::ScopedEnv;
using kel::framework::KelSystemConfiguration;
using kel::framework::LogLevel;

namespace {

// Expected when PATH is empty, which is told apart from a PATH that merely holds no shell.
const char kUnableText[] =
    "Unable to initialize TCL lib path; make sure tclsh is in the search path. External Device Configurator "
    "may "
    "not run properly";
// Expected when PATH has entries but none of them leads to a Tcl library.
const char kFailedText[] =
    "Failed to find TCL lib path, Verify that the tcl xx.xx.xx interpreter is installed. To set the correct "
    "Tcl/Tk "
    "path select Tools>Options>Tcl/Tk in the Trellimark GUI, browse to your Tcl directory, then click OK";

class InitEnvVarTest : public edc_test::OptionsFixture {
 protected:
  // The presence of init.tcl is what makes a folder count as a library, so an empty one will do
  // while no interpreter is started.
  std::string ValidLibrary(const std::string& rel) {
    data.Write(rel + "/init.tcl", "");
    return data.Path(rel);
  }
  bool Logged(const std::string& part) { return log.FindContaining(part).has_value(); }
};

}  // namespace

TEST_F(InitEnvVarTest, HostConfigurationWinsSilently) {
  const std::string lib = ValidLibrary("cfg/tcl8.6");
  // The key has to go in after SetUp, which clears the host configuration, and before
  // CreateProject, because the search runs while the options object joins.
  KelSystemConfiguration::AddKey("system.tclLibraryPath", lib);
  // This folder is valid too, so the result shows precedence and not just the lack of another
  // choice.
  ScopedEnv env("TCL_LIBRARY", ValidLibrary("env/tcl8.6"));
  CreateProject();
  EXPECT_EQ(options->GetTclLibPath(), lib);
  // The spelling must match the logged text, since any other would let this check pass without
  // testing anything.
  EXPECT_FALSE(Logged("system enviroment"));
  EXPECT_FALSE(Logged("TCL lib path, Verify"));
}

TEST_F(InitEnvVarTest, EnvironmentVariablesInOrder) {
  // The folder exists but has no init.tcl, so TCL_LIBRARY is passed over and the search goes on to
  // TCLLIBPATH.
  ScopedEnv env1("TCL_LIBRARY", data.MakeDir("noinit"));
  const std::string lib = ValidLibrary("env2/tcl8.6");
  ScopedEnv env2("TCLLIBPATH", lib);
  CreateProject();
  EXPECT_EQ(options->GetTclLibPath(), lib);
  auto info =
      log.Find("Get Tcl lib path from \"TCLLIBPATH\" system enviroment. Set TCL lib path to : " + lib);
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->level, LogLevel::Info);
  // The found path goes to the host configuration, where the next join finds it first.
  EXPECT_EQ(KelSystemConfiguration::GetKey("system.tclLibraryPath"), lib);
}

TEST_F(InitEnvVarTest, TclLibraryVariable) {
  const std::string lib = ValidLibrary("env1/tcl8.6");
  ScopedEnv env1("TCL_LIBRARY", lib);
  CreateProject();
  EXPECT_TRUE(
      log.Contains("Get Tcl lib path from \"TCL_LIBRARY\" system enviroment. Set TCL lib path to : " + lib));
}

TEST_F(InitEnvVarTest, ShellOnPathAndFailures) {
  {
    // The fixture leaves both Tcl variables unset, so only the shell remains: inst/bin/tclsh leads
    // to its sibling inst/lib/tcl8.6.
    const std::string lib = edc_test::MakeFakeTclInstall(data, "inst");
    ScopedEnv env("PATH", data.Path("inst/bin"));
    CreateProject();
    EXPECT_EQ(options->GetTclLibPath(), lib);
    EXPECT_FALSE(Logged("TCL lib path, Verify"));
    project->MarkDelete();
    // Cleared so that TearDown does not mark the same project a second time.
    project = nullptr;
  }
  for (const std::string& pathValue : {std::string(), std::string("/nonexistent")}) {
    // The block above stored its found path in the host configuration, where the next join would
    // find it before looking at PATH.
    KelSystemConfiguration::Clear();
    ScopedEnv env("PATH", pathValue);
    log.Clear();
    CreateProject();
    EXPECT_EQ(options->GetTclLibPath(), "");
    auto info = log.Find(pathValue.empty() ? kUnableText : kFailedText);
    ASSERT_TRUE(info.has_value()) << pathValue;
    EXPECT_EQ(info->level, LogLevel::Info);
    project->MarkDelete();
    project = nullptr;
  }
}

namespace {

// An options object whose Vantor application and script library hold the test packages.
class GetTclInterpTest : public edc_test::OptionsFixture {
 protected:
  void SetUp() override {
    OptionsFixture::SetUp();
    CreateProject();
    options->SetTclLibPath(edc_test::MakeFakeTclInstall(data));
    // The application's folder decides where its package is sought: vantor/Vexor.exe goes with
    // vantor/tcl. The edc package is left out here, so each test decides whether the bootstrap can
    // finish.
    const std::string application = data.Write("vantor/Vexor.exe", "");
    edc_test::InstallTestPackage("vexor", data.Path("vantor/tcl"));
    options->SetApplicationFileName(application);
  }
};

}  // namespace

TEST_F(GetTclInterpTest, MadeOnceAndCached) {
  edc_test::InstallTestPackage("edc", ScriptLibrary());
  std::string message;
  Tcl_Interp* interp = options->GetTclInterp(message);
  ASSERT_NE(interp, nullptr) << message;
  EXPECT_EQ(message, "3.4");

  log.Clear();
  // A marker value: a cached interpreter is returned without the message being written.
  message = "untouched";
  EXPECT_EQ(options->GetTclInterp(message), interp);
  EXPECT_EQ(message, "untouched");
  EXPECT_FALSE(log.FindContaining("TCL_EVAL").has_value());

  std::string result;
  EXPECT_TRUE(TCL_EVAL(interp, "vexor::open -w " + TclQuoteWord(data.Path("ws dir")), result));
  EXPECT_TRUE(TCL_EVAL(interp, "vexor::calls", result));
  // The result is a list holding one recorded call. The outer braces group that call's words, the
  // inner ones keep the path with its blank as one word.
  EXPECT_EQ(result, "{open -w {" + data.Path("ws dir") + "}}");
}

TEST_F(GetTclInterpTest, FailedBootstrapIsRetriedLater) {
  std::string message;
  EXPECT_EQ(options->GetTclInterp(message), nullptr);
  EXPECT_EQ(message,
            "TCL_EVAL Run \"package require edc 3.4\" failed. Error info is: can't find package edc 3.4");
  // Each bootstrap evaluates pwd once, so this count is the number of attempts: 1 after the
  // failure, 2 after the retry.
  EXPECT_EQ(
      log.Count("TCL_EVAL Run \"pwd\" succesfully. The Result: " + std::filesystem::current_path().string()),
      1u);

  // The next call starts again from the beginning and succeeds once the package is there.
  edc_test::InstallTestPackage("edc", ScriptLibrary());
  EXPECT_NE(options->GetTclInterp(message), nullptr) << message;
  EXPECT_EQ(message, "3.4");
  EXPECT_EQ(
      log.Count("TCL_EVAL Run \"pwd\" succesfully. The Result: " + std::filesystem::current_path().string()),
      2u);
}
