// The library sequence of the example end to end: add a type that inherits from the router, sync, delete
// it again; the report lists the files each step added, wrote or removed.
#include <gtest/gtest.h>

#include <set>

#include "HostRun.h"

namespace edc_host_test {
namespace {

namespace fs = std::filesystem;

class LibraryRunTest : public HostTest {
 protected:
  // The changes of one step as "change path", paths below the data folder's test-case root or profiles.
  static std::set<std::string> Files(const nlohmann::json& step) {
    std::set<std::string> out;
    for (const auto& f : step["files"]) {
      std::string path = f["path"];
      for (const std::string prefix :
           {"Templates/ExternalDevice/Quorvel/test_cases/", "Templates/ExternalDevice/Quorvel/"})
        if (path.rfind(prefix, 0) == 0) {
          path = path.substr(prefix.size());
          break;
        }
      out.insert(f["change"].get<std::string>() + " " + path);
    }
    return out;
  }
};

TEST_F(LibraryRunTest, AddSyncAndDeleteATypeShowTheFilesTheyTouch) {
  const std::string data = ExampleData();
  const std::string library = data + "/Templates/ExternalDevice/Quorvel";
  const HostResult r = Run({"run", Examples() + "/project.yaml", "--sequence",
                            Examples() + "/sequence-types.yaml", "--data-dir", data});
  ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
  const auto& steps = r.report["steps"];
  ASSERT_EQ(steps.size(), 4u);

  // The add: the folder with the inherited mapping, copies of every mapped test case (the user's one
  // with its Tcl companion), both profiles, and the mapping files whose bytes change: the router's, whose
  // test case outside the library is written as an absolute path. The others hold their bytes already.
  const std::set<std::string> added = Files(steps[0]);
  for (const std::string f :
       {"added BranchRouter/CommandMap.xml", "added BranchRouter/show_version.vxtc",
        "added BranchRouter/show_clock.vxtc", "added BranchRouter/show_clock.tcl",
        "added session_profiles/common_telnet_BranchRouter.vxsp",
        "added session_profiles/common_ssh_BranchRouter.vxsp", "written EdgeRouter/CommandMap.xml"})
    EXPECT_EQ(added.count(f), 1u) << f << "\n" << steps[0]["files"].dump(1);
  for (const std::string f : {"written CommandAliasConfig.xml", "written CoreSwitch/CommandMap.xml"})
    EXPECT_EQ(added.count(f), 0u) << f << "\n" << steps[0]["files"].dump(1);
  EXPECT_NE(r.out.find("step 1: ExternalDeviceAddNewTypeCommand \"add BranchRouter from EdgeRouter\" passed"),
            std::string::npos);
  EXPECT_NE(
      r.out.find("\n    added Templates/ExternalDevice/Quorvel/test_cases/BranchRouter/show_clock.vxtc\n"),
      std::string::npos)
      << r.out;
  // "${dataDir}" named the user's profile in the run's data folder.
  EXPECT_EQ(r.Object("add BranchRouter from EdgeRouter")["properties"]["SessionProfileRef"],
            nlohmann::json::array({data + "/UserFiles/branch_prompts.vxsp"}));

  // The sync: nothing of BranchRouter again; the router's own first sync brings in the user's test case.
  const std::set<std::string> synced = Files(steps[1]);
  EXPECT_EQ(synced.count("added EdgeRouter/show_clock.vxtc"), 1u);
  for (const std::string& f : synced)
    EXPECT_TRUE(f.find("BranchRouter/") == std::string::npos || f == "written BranchRouter/CommandMap.xml")
        << f;

  // The delete: the folder and both profiles, nothing else.
  const std::set<std::string> removed = Files(steps[2]);
  for (const std::string& f : removed) EXPECT_EQ(f.rfind("removed ", 0), 0u) << f;
  EXPECT_EQ(removed.count("removed session_profiles/common_telnet_BranchRouter.vxsp"), 1u);
  EXPECT_FALSE(fs::exists(library + "/test_cases/BranchRouter"));
  // Deleting a type deletes the project's devices.
  EXPECT_TRUE(r.Objects("core.ExternalDevice").empty());

  // A name that leaves the library is refused and touches nothing.
  EXPECT_EQ(steps[3]["outcome"], "failed");
  EXPECT_EQ(steps[3]["errorText"],
            "The external device type \"..\" is not a folder name inside the template library.");
  EXPECT_TRUE(steps[3]["files"].empty());
  EXPECT_TRUE(fs::is_directory(library + "/test_cases/EdgeRouter"));
}

}  // namespace
}  // namespace edc_host_test
