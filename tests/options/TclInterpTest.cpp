/*
 * Tests the Tcl layer without a project: finding the script library, bootstrapping an interpreter,
 * evaluating scripts and quoting words for them. InitTclInterp turns a library path and two
 * package folders into an interpreter and a message, TCL_EVAL runs scripts in it, and DelTclInterp
 * ends it. The search is tested apart from this, since it depends on environment variables and the
 * host configuration. Both belong to the whole process, so those tests set or clear what they
 * depend on.
 */
#include "environment/TclInterp.h"

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "kelhost/KelSystemConfiguration.h"
#include "kelhost/LogRecorder.h"

using namespace kel::configurator;
using edc_test::ScopedEnv;
using edc_test::TempDir;
using kel::framework::CLogRecorder;
using kel::framework::KelSystemConfiguration;
using kel::framework::LogLevel;

namespace {

// A bootstrapped interpreter over a fake installation with both test packages.
class TclInterpTest : public ::testing::Test {
 protected:
  // The two packages sit at different depths, as the bootstrap expects: vexor in the tcl folder
  // below vantorDir, edc directly in scriptDir.
  void SetUp() override {
    libPath = edc_test::MakeFakeTclInstall(dir);
    vantorDir = dir.MakeDir("vantor");
    scriptDir = dir.MakeDir("script");
    edc_test::InstallTestPackage("vexor", vantorDir + "/tcl");
    edc_test::InstallTestPackage("edc", scriptDir);
  }
  // The pointer is still null when a test made no interpreter or its bootstrap failed, and
  // DelTclInterp accepts that.
  void TearDown() override { DelTclInterp(interp); }

  // Returns void because gtest's fatal assertions can only be used in such functions.
  void Bootstrap() {
    std::string message;
    ASSERT_TRUE(InitTclInterp(interp, libPath, vantorDir, scriptDir, message)) << message;
  }
  // Drops the success flag: after a failure the result holds the error text, which then shows up
  // in the caller's failed comparison.
  std::string Eval(const std::string& script) {
    std::string result;
    TCL_EVAL(interp, script, result);
    return result;
  }

  TempDir dir;
  std::string libPath, vantorDir, scriptDir;
  Tcl_Interp* interp = nullptr;
  edc_test::ScopedDebugLogging debug;
  CLogRecorder log;
};

}  // namespace

TEST_F(TclInterpTest, BootstrapLoadsBothPackages) {
  // The path is rewritten in place, so a copy goes in: "/./tcl/lib/../lib/tcl8.6" below the root
  // comes back as "/tcl/lib/tcl8.6".
  std::string path = dir.Root() + "/./tcl/lib/../lib/tcl8.6";
  std::string message;
  ASSERT_TRUE(InitTclInterp(interp, path, vantorDir, scriptDir, message)) << message;
  ASSERT_NE(interp, nullptr);
  EXPECT_EQ(message, "3.4");
  EXPECT_EQ(path, libPath);  // made absolute and normal
  EXPECT_EQ(Eval("set tcl_library"), libPath);
  // Unlike "package require", "package present" does not load anything, so it succeeds only if the
  // bootstrap did the loading.
  EXPECT_EQ(Eval("package present vexor"), "1.4");
  // Both folders were put in front of the search path, the script library first.
  EXPECT_EQ(Eval("lrange $auto_path 0 1"), scriptDir + " " + vantorDir + "/tcl");
  EXPECT_TRUE(log.Contains("TCL_EVAL Run \"package require edc 3.4\" succesfully. The Result: 3.4"));
}

TEST_F(TclInterpTest, FailedPackageLeavesNoInterpreter) {
  // The interpreter is already running scripts when this package turns out to be missing, yet the
  // caller must get null back and have nothing to delete.
  std::filesystem::remove_all(scriptDir + "/edc");
  std::string message;
  EXPECT_FALSE(InitTclInterp(interp, libPath, vantorDir, scriptDir, message));
  EXPECT_EQ(interp, nullptr);
  EXPECT_EQ(message,
            "TCL_EVAL Run \"package require edc 3.4\" failed. Error info is: can't find package edc 3.4");
}

TEST_F(TclInterpTest, SharedLibraryThatDoesNotOpenIsReported) {
  // This is a link to the system's library. It has to be removed first, or the write below would
  // go through it to the target.
  std::filesystem::remove(dir.Path("tcl/lib/libtcl8.6.so"));
  dir.Write("tcl/lib/libtcl8.6.so", "not a library");
  std::string message;
  EXPECT_FALSE(InitTclInterp(interp, libPath, vantorDir, scriptDir, message));
  EXPECT_EQ(interp, nullptr);
  // Only the start is compared, because the rest is the loader's own wording. The next check just
  // asks that there is some.
  EXPECT_EQ(message.rfind("Failed to start the Tcl processor: ", 0), 0u) << message;
  EXPECT_GT(message.size(), std::string("Failed to start the Tcl processor: ").size());
}

// A good result is trimmed, so "  padded  " gives "padded", while error text keeps its blanks. An
// error raised by edc::fail is reported with a wording of its own.
TEST_F(TclInterpTest, EvalTexts) {
  Bootstrap();
  struct Case {
    std::string script;
    bool ok;
    std::string result;
  } cases[] = {
      {"expr {1 + 1}", true, "2"},
      {"return {  padded  }", true, "padded"},
      {"error {  boom  }", false, "TCL_EVAL Run \"error {  boom  }\" failed. Error info is:   boom  "},
      {"edc::fail lost", false, "TCL_EVAL Run \"edc::fail lost\" failed. Error info: EDC_Error_Info: lost"},
  };
  for (const Case& c : cases) {
    std::string result;
    EXPECT_EQ(TCL_EVAL(interp, c.script, result), c.ok) << c.script;
    EXPECT_EQ(result, c.result) << c.script;
    // On failure the result is already the complete log line; on success the line is built around
    // it.
    const std::string logged =
        c.ok ? "TCL_EVAL Run \"" + c.script + "\" succesfully. The Result: " + c.result : c.result;
    auto record = log.Find(logged);
    ASSERT_TRUE(record.has_value()) << logged;
    // Failures are logged at Debug too, so without the fixture's debug scope no record would be
    // found.
    EXPECT_EQ(record->level, LogLevel::Debug);
  }
}

TEST_F(TclInterpTest, EvalWithoutInterpreterFails) {
  std::string result;
  EXPECT_FALSE(TCL_EVAL(nullptr, "pwd", result));
  EXPECT_EQ(result.rfind("TCL_EVAL Run \"pwd\" failed. Error info is: ", 0), 0u);
  // Must do nothing, as TearDown relies on it.
  DelTclInterp(nullptr);
}

// Braces keep blanks literal, and an empty string still gives a word, "{}", instead of vanishing
// from the command.
TEST(TclQuoteWordTest, OrdinaryPathsKeepBraces) {
  EXPECT_EQ(TclQuoteWord("/usr/share/tcltk/tcl8.6/init.tcl"), "{/usr/share/tcltk/tcl8.6/init.tcl}");
  EXPECT_EQ(TclQuoteWord("/opt/Device Vantor/tcl"), "{/opt/Device Vantor/tcl}");
  EXPECT_EQ(TclQuoteWord(""), "{}");
}

TEST_F(TclInterpTest, QuotedPathsStayOneLiteralWord) {
  Bootstrap();
  // Each path holds characters that Tcl could act on. In plain braces "/tmp/x}; set pwned 1; {"
  // would end the word early and run the middle part, and a trailing backslash would escape the
  // closing brace. A backslash before a newline is replaced even inside braces, so that path needs
  // another form of quoting.
  const std::string nasty[] = {
      "/tmp/a b/c",          "/tmp/[set pwned 1]", "/tmp/$pwned",      "/tmp/x}; set pwned 1; {",
      "/tmp/back\\slash",    "/tmp/trail\\",       "/tmp/{unbalanced", "/tmp/line\nset pwned 1",
      "/tmp/\"quoted\" ; #", "{*}/tmp/expand me",  "/tmp/}",           "/tmp/\\\nset pwned 1",
  };
  for (const std::string& path : nasty) {
    std::string result;
    ASSERT_TRUE(TCL_EVAL(interp, "set v " + TclQuoteWord(path) + "; string length $v", result))
        << TclQuoteWord(path) << ": " << result;
    // The paths are plain ASCII, so Tcl's character count equals the byte count, and a lost or
    // added backslash would show.
    EXPECT_EQ(result, std::to_string(path.size())) << TclQuoteWord(path);
    EXPECT_EQ(Eval("set v"), path);
    EXPECT_EQ(Eval("info exists pwned"), "0") << TclQuoteWord(path);
  }
  // A bootstrap with such folders keeps them whole on the search path.
  DelTclInterp(interp);
  // DelTclInterp can be called with a bare nullptr, so it cannot clear the caller's variable. That
  // has to be done here, before the pointer is used again.
  interp = nullptr;
  const std::string odd = dir.MakeDir("odd [dir] $x {y");
  edc_test::InstallTestPackage("edc", odd);
  std::string message;
  ASSERT_TRUE(InitTclInterp(interp, libPath, vantorDir, odd, message)) << message;
  // Were the folder split at its blanks, the first element would end at "odd".
  EXPECT_EQ(Eval("lindex $auto_path 0"), odd);
}

namespace {

class FindTclLibraryTest : public ::testing::Test {
 protected:
  // Tests in the same process may leave this key behind, and being the first source it would hide
  // all the others.
  void SetUp() override { KelSystemConfiguration::RemoveKey("system.tclLibraryPath"); }
  void TearDown() override { KelSystemConfiguration::RemoveKey("system.tclLibraryPath"); }

  std::string ValidLibrary(const std::string& rel) {
    dir.Write(rel + "/init.tcl", "# init\n");
    return dir.Path(rel);
  }

  TempDir dir;
};

}  // namespace

TEST_F(FindTclLibraryTest, SourcesInOrder) {
  const std::string fromConfig = ValidLibrary("config/tcl8.6");
  const std::string fromTclLibrary = ValidLibrary("env1/tcl8.6");
  const std::string fromTclLibPath = ValidLibrary("env2/tcl8.6");
  const std::string noInit = dir.MakeDir("empty/tcl8.6");
  const std::string shellLib = edc_test::MakeFakeTclInstall(dir, "inst");
  // The first entry does not exist, so the search has to go on to the second.
  const std::string shellPath = "/nonexistent:" + dir.Path("inst/bin");

  // An empty config removes the key. For the variables, no value means unset, while an empty
  // string means set but empty, which the search treats differently for PATH: NoSearchPath instead
  // of None. Later sources stay valid where possible, so a case proves the order.
  struct Case {
    const char* what;
    std::string config;
    std::optional<std::string> tclLibrary, tclLibPath, path;
    TclLibSource source;
    std::string found;
  } cases[] = {
      {"host configuration first", fromConfig, fromTclLibrary, fromTclLibPath, shellPath,
       TclLibSource::HostConfiguration, fromConfig},
      {"TCL_LIBRARY next", noInit, fromTclLibrary, fromTclLibPath, shellPath, TclLibSource::TclLibraryEnv,
       fromTclLibrary},
      {"TCLLIBPATH when TCL_LIBRARY has no init.tcl", "", noInit, fromTclLibPath, shellPath,
       TclLibSource::TclLibPathEnv, fromTclLibPath},
      {"empty TCL_LIBRARY skipped", "", std::string(), fromTclLibPath, shellPath, TclLibSource::TclLibPathEnv,
       fromTclLibPath},
      {"shell on PATH last", "", std::nullopt, std::nullopt, shellPath, TclLibSource::ShellOnPath, shellLib},
      {"empty PATH", "", std::nullopt, std::nullopt, std::string(), TclLibSource::NoSearchPath, "keep"},
      {"no shell on PATH", "", std::nullopt, std::nullopt, std::string("/nonexistent"), TclLibSource::None,
       "keep"},
  };
  for (const Case& c : cases) {
    if (c.config.empty()) {
      KelSystemConfiguration::RemoveKey("system.tclLibraryPath");
    } else {
      KelSystemConfiguration::AddKey("system.tclLibraryPath", c.config);
    }
    ScopedEnv e1("TCL_LIBRARY", c.tclLibrary), e2("TCLLIBPATH", c.tclLibPath), e3("PATH", c.path);
    // A marker value: when nothing is found, the output must stay as it was.
    std::string found = "keep";
    EXPECT_EQ(FindTclLibrary(found), c.source) << c.what;
    EXPECT_EQ(found, c.found) << c.what;
  }
}

// None of the three entries counts at first: tcl8.4.19 has a part too many, tcl8.5 is a file, and
// xtcl8.7 has a letter in front.
TEST_F(FindTclLibraryTest, OnlyAFullMatchOfTheFolderNameCounts) {
  dir.Write("inst/bin/tclsh", "");
  dir.Write("inst/lib/tcl8.4.19/init.tcl", "");
  dir.Write("inst/lib/tcl8.5", "a file, not a folder");
  dir.Write("inst/lib/xtcl8.7/init.tcl", "");
  ScopedEnv e1("TCL_LIBRARY", std::nullopt), e2("TCLLIBPATH", std::nullopt), e3("PATH", dir.Path("inst/bin"));
  std::string found = "keep";
  EXPECT_EQ(FindTclLibrary(found), TclLibSource::None);
  EXPECT_EQ(found, "keep");

  // Only this folder is new, so its success shows that the shell had been found before and the
  // folder names were what failed.
  const std::string good = ValidLibrary("inst/lib/tcl8.4");
  EXPECT_EQ(FindTclLibrary(found), TclLibSource::ShellOnPath);
  EXPECT_EQ(found, good);
}
