/*
 * Checks the thin layers over the operating system: environment variables, shared libraries,
 * process-wide settings, application paths and text helpers. Environment values and settings are
 * global to the process, so the tests set up what they depend on and clear it when done. The
 * library test runs a real Tcl script through symbols looked up by name, which makes the Tcl 8.6
 * shared library a requirement for passing. Path lookups combine values set by the program with
 * environment variables, and the order between those sources is what their test pins down.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <thread>
#include <vector>

#include "kelhost/CaselessStringCmp.h"
#include "kelhost/Dll.h"
#include "kelhost/Environment.h"
#include "kelhost/KelSystem.h"
#include "kelhost/KelSystemConfiguration.h"
#include "kelhost/StringUtil.h"

using namespace kel::framework;

TEST(Environment, EnvGetTellsAbsentFromEmpty) {
  // EnvGet returns 0 for a variable that exists and -1 for one that doesn't, so callers can tell
  // an empty value from an absent one.
  ASSERT_EQ(EnvSet("KELHOST_TEST_VAR", "value 1"), 0);
  std::string value;
  EXPECT_EQ(EnvGet("KELHOST_TEST_VAR", value), 0);
  EXPECT_EQ(value, "value 1");

  ASSERT_EQ(EnvSet("KELHOST_TEST_VAR", ""), 0);
  // Starting from "x" shows that an empty value is really written to the output and not skipped.
  value = "x";
  EXPECT_EQ(EnvGet("KELHOST_TEST_VAR", value), 0);
  EXPECT_EQ(value, "");

  ASSERT_EQ(EnvUnset("KELHOST_TEST_VAR"), 0);
  value = "untouched";
  EXPECT_EQ(EnvGet("KELHOST_TEST_VAR", value), -1);
  EXPECT_EQ(value, "untouched");
  // An empty name can't exist, and a name containing "=" would be ambiguous in the environment
  // block, so both are refused.
  EXPECT_EQ(EnvGet("", value), -1);
  EXPECT_EQ(EnvSet("A=B", "v"), -1);
}

namespace {
using FindExecutableFn = void (*)(const char*);
using CreateInterpFn = void* (*)();
using EvalFn = int (*)(void*, const char*);
using GetStringResultFn = const char* (*)(void*);
using DeleteInterpFn = void (*)(void*);
using FinalizeFn = void (*)();
}  // namespace

// The interpreter is handled as an opaque pointer and functions are cast to the matching pointer
// types, so no Tcl header or link-time dependency is needed. A wrong signature in those types
// would not be noticed by the compiler.
TEST(Dll, OpensTclAndRunsAScript) {
  std::string error;
  DllHandle tcl = DllOpen("libtcl8.6.so", error);
  ASSERT_NE(tcl, nullptr) << error;

  auto findExecutable = reinterpret_cast<FindExecutableFn>(DllSymbol(tcl, "Tcl_FindExecutable"));
  auto createInterp = reinterpret_cast<CreateInterpFn>(DllSymbol(tcl, "Tcl_CreateInterp"));
  auto eval = reinterpret_cast<EvalFn>(DllSymbol(tcl, "Tcl_Eval"));
  auto result = reinterpret_cast<GetStringResultFn>(DllSymbol(tcl, "Tcl_GetStringResult"));
  auto deleteInterp = reinterpret_cast<DeleteInterpFn>(DllSymbol(tcl, "Tcl_DeleteInterp"));
  // All of these pointers are checked together before the first call, since calling a null one
  // would crash the run.
  ASSERT_TRUE(findExecutable && createInterp && eval && result && deleteInterp);

  // Tcl expects this call before any interpreter is created, as it also initialises the library.
  findExecutable("");
  void* interp = createInterp();
  ASSERT_NE(interp, nullptr);
  EXPECT_EQ(eval(interp, "expr {6 * 7}"), 0);
  // The result text belongs to the interpreter, so it has to be compared before the interpreter is
  // deleted.
  EXPECT_STREQ(result(interp), "42");
  deleteInterp(interp);
  // Tcl keeps process-wide state until finalised; leaving it would show as a leak once the library is closed.
  auto finalize = reinterpret_cast<FinalizeFn>(DllSymbol(tcl, "Tcl_Finalize"));
  ASSERT_NE(finalize, nullptr);
  finalize();

  // Symbol lookup still works on the handle after Tcl is finalised, because the library stays
  // loaded until DllClose.
  EXPECT_EQ(DllSymbol(tcl, "Tcl_NoSuchEntry", &error), nullptr);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test. The
  // remaining text comes from the system loader and isn't fixed here.
  EXPECT_EQ(error.rfind("cannot find symbol \"Tcl_NoSuchEntry\": ", 0), 0u) << error;
  EXPECT_EQ(DllClose(tcl, &error), 0) << error;
}

TEST(Dll, MissingLibraryGivesAClearError) {
  std::string error;
  EXPECT_EQ(DllOpen("/nonexistent/lib/libtcl8.6.so", error), nullptr);
  EXPECT_EQ(error.rfind("cannot open shared library \"/nonexistent/lib/libtcl8.6.so\": ", 0), 0u) << error;
  EXPECT_NE(error.find("No such file"), std::string::npos) << error;

  error.clear();
  EXPECT_EQ(DllOpen("", error), nullptr);  // not the program itself
  EXPECT_EQ(error, "cannot open shared library: empty file name");
  // On Linux a null handle has a meaning of its own for dlsym, a search through the libraries
  // already loaded, so the wrapper has to reject it explicitly.
  EXPECT_EQ(DllSymbol(nullptr, "Tcl_Eval", &error), nullptr);
  EXPECT_EQ(error, "cannot look up symbol \"Tcl_Eval\": no library handle");
  EXPECT_EQ(DllClose(nullptr), -1);
}

TEST(KelSystemConfiguration, KeysAreProcessWide) {
  KelSystemConfiguration::Clear();
  EXPECT_EQ(KelSystemConfiguration::GetKey("DeviceConfigurator.simulated", "false"), "false");
  KelSystemConfiguration::AddKey("DeviceConfigurator.simulated", "true");
  KelSystemConfiguration::AddKey("system.tclLibraryPath", "/usr/share/tcl8.6");
  // Adding an existing key replaces its value, so "/opt/tcl" is the one found below.
  KelSystemConfiguration::AddKey("system.tclLibraryPath", "/opt/tcl");
  EXPECT_EQ(KelSystemConfiguration::GetKey("DeviceConfigurator.simulated", "false"), "true");
  EXPECT_EQ(KelSystemConfiguration::GetKey("system.tclLibraryPath"), "/opt/tcl");
  // Lookup respects case unless the third argument asks otherwise, and a miss returns the given
  // default.
  EXPECT_EQ(KelSystemConfiguration::GetKey("SYSTEM.tcllibrarypath", ""), "");
  EXPECT_EQ(KelSystemConfiguration::GetKey("SYSTEM.tcllibrarypath", "", true), "/opt/tcl");

  std::string value;
  EXPECT_FALSE(KelSystemConfiguration::TryGetKey("nope", value));
  EXPECT_TRUE(KelSystemConfiguration::RemoveKey("DeviceConfigurator.simulated"));
  // Removing reports whether the key was there, so the second attempt returns false.
  EXPECT_FALSE(KelSystemConfiguration::RemoveKey("DeviceConfigurator.simulated"));
  EXPECT_FALSE(KelSystemConfiguration::HasKey("DeviceConfigurator.simulated"));

  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // Each thread writes its own key and reads its neighbour's, with thread 3 wrapping round to
    // "k0". Even rounds use the caseless lookup and odd rounds the exact one, so both run against
    // concurrent writes. The values read are discarded because they depend on timing.
    threads.emplace_back([t] {
      for (int i = 0; i < 100; ++i) {
        KelSystemConfiguration::AddKey("k" + std::to_string(t), std::to_string(i));
        KelSystemConfiguration::GetKey("k" + std::to_string((t + 1) % 4), "", i % 2 == 0);
      }
    });
  }
  for (auto& th : threads) th.join();
  // Only thread 3 writes "k3" and its last round stores 99, so after the join the value is
  // certain.
  EXPECT_EQ(KelSystemConfiguration::GetKey("k3"), "99");
  KelSystemConfiguration::Clear();
}

TEST(KelSystem, PathsComeFromTheShellElseTheEnvironment) {
  // Paths set by earlier code would win over the environment and hide what is tested here.
  CKelSystem::ResetPaths();
  EnvUnset("KEL_TEMPLATE_ROOT");
  EnvUnset("KEL_INSTALL_PATH");
  EnvSet("KEL_COMMON_DATA_PATH", "/env/data");
  EXPECT_EQ(CKelSystem::GetApplicationCommonDataPath(), "/env/data");
  // With no template variable set, the template root is derived from the data path by appending
  // "/Templates".
  EXPECT_EQ(CKelSystem::GetTemplateRootPath(), "/env/data/Templates");
  // The fallback depends on where the test binary lies, so only its presence can be checked.
  EXPECT_FALSE(CKelSystem::GetApplicationInstallPath().empty());  // the program's folder

  EnvSet("KEL_TEMPLATE_ROOT", "/env/templates");
  EnvSet("KEL_INSTALL_PATH", "/env/bin");
  EXPECT_EQ(CKelSystem::GetTemplateRootPath(), "/env/templates");
  EXPECT_EQ(CKelSystem::GetApplicationInstallPath(), "/env/bin");

  // The environment variables are still set here, which proves that values set by the program take
  // precedence.
  CKelSystem::SetApplicationCommonDataPath("/shell/data");
  CKelSystem::SetTemplateRootPath("/shell/templates");
  CKelSystem::SetApplicationInstallPath("/shell/bin");
  EXPECT_EQ(CKelSystem::GetApplicationCommonDataPath(), "/shell/data");
  EXPECT_EQ(CKelSystem::GetTemplateRootPath(), "/shell/templates");
  EXPECT_EQ(CKelSystem::GetApplicationInstallPath(), "/shell/bin");

  CKelSystem::ResetPaths();
  EnvUnset("KEL_TEMPLATE_ROOT");
  EnvUnset("KEL_COMMON_DATA_PATH");
  EnvUnset("KEL_INSTALL_PATH");
  EXPECT_EQ(CKelSystem::GetApplicationCommonDataPath(), "");
  // An empty data path must give an empty template root, not "/Templates" in the file system root.
  EXPECT_EQ(CKelSystem::GetTemplateRootPath(), "");
}

TEST(StringUtil, TextOperations) {
  using V = std::vector<std::string>;
  // Tokenize treats its second argument as a set of characters and drops empty pieces. Split
  // treats it as one whole separator and keeps them, so "a,,b," gives four parts.
  EXPECT_EQ(StringUtil::Tokenize("/usr/bin::/opt/tcl/bin:", ":"), (V{"/usr/bin", "/opt/tcl/bin"}));
  EXPECT_EQ(StringUtil::Tokenize(" a; b ;", "; "), (V{"a", "b"}));
  EXPECT_TRUE(StringUtil::Tokenize(":::", ":").empty());
  EXPECT_EQ(StringUtil::Split("a,,b,", ","), (V{"a", "", "b", ""}));
  EXPECT_EQ(StringUtil::Split("a<>b", "<>"), (V{"a", "b"}));
  EXPECT_EQ(StringUtil::Join(V{"a", "", "b"}, ";"), "a;;b");

  EXPECT_EQ(StringUtil::ReplaceAll("C:\\work\\a.vxtc", "\\", "/"), "C:/work/a.vxtc");
  // Matching runs left to right without overlap: the first two letters become "b" and the last "a"
  // stays. Inserted text isn't searched again, otherwise replacing "a" by "aa" would never end.
  EXPECT_EQ(StringUtil::ReplaceAll("aaa", "aa", "b"), "ba");
  EXPECT_EQ(StringUtil::ReplaceAll("ab", "a", "aa"), "aab");
  EXPECT_EQ(StringUtil::ReplaceAll("ab", "", "x"), "ab");

  EXPECT_EQ(StringUtil::Trim("  \r\n x y \t\n"), "x y");
  EXPECT_EQ(StringUtil::Trim("   ", " "), "");
  EXPECT_EQ(StringUtil::TrimLeft("  x "), "x ");
  EXPECT_EQ(StringUtil::TrimRight("  x "), "  x");

  EXPECT_TRUE(StringUtil::EndsWith("C:/work/", "/"));
  // A suffix longer than the text must give false and not read before its start.
  EXPECT_FALSE(StringUtil::EndsWith("/", "//"));
  EXPECT_TRUE(StringUtil::StartsWith("c:/WORK/tests/a.vxtc", "C:/work/", true));
  EXPECT_FALSE(StringUtil::StartsWith("c:/WORK/tests/a.vxtc", "C:/work/"));
  EXPECT_TRUE(StringUtil::Contains("Return TRUE", "true", true));
  EXPECT_TRUE(StringUtil::EqualsNoCase("DeviceConfigurator", "deviceconfigurator"));
  EXPECT_FALSE(StringUtil::EqualsNoCase("abc", "abcd"));
  EXPECT_LT(StringUtil::CompareNoCase("abc", "ABD"), 0);
  EXPECT_GT(StringUtil::CompareNoCase("abcd", "ABC"), 0);
  EXPECT_EQ(StringUtil::ToUpper("vMachine1"), "VMACHINE1");
}

// The comparator treats spellings that differ only in case as one key. The second assignment
// therefore changes the value to 2 but keeps the first spelling, "VMachine", in the map.
TEST(CaselessStringCmp, MakesMapKeysCaseInsensitive) {
  std::map<std::string, int, CaselessStringCmp> types;
  types["VMachine"] = 1;
  types["vmachine"] = 2;
  types["Cisco"] = 3;
  EXPECT_EQ(types.size(), 2u);
  EXPECT_EQ(types.at("VMACHINE"), 2);
  EXPECT_EQ(types.begin()->first, "Cisco");
}
