// The full example sequence moves real files through the file servers the plug-in starts, the report says
// what moved, and no server outlives the run.
#include <filesystem>

#include "HostRun.h"
#include "support/FileServerSupport.h"
#include "vantor_sim/FileTransfer.h"

namespace edc_host_test {
namespace {

namespace support = edc_test_support;

// Runs the full example sequence and follows one file to the device and one back, comparing the
// files on disk with the sizes and hashes in the report. The startup file is read before the run
// and the saved one after it, so both comparisons rest on contents the test read itself. It ends
// by counting the processes that still mention the workspace or the tftp folder.
class FileServerHostTest : public HostTest {};

TEST_F(FileServerHostTest, TheFullExampleLoadsAndSavesARealFile) {
  const std::string data = ExampleData();
  const std::string workspace = data + "/Templates/ExternalDevice";
  const std::string startup = support::ReadFile(workspace + "/configs/edge1-startup.cfg");
  ASSERT_FALSE(startup.empty());
  // Removing an earlier copy means the file read after the run was written by it; a missing file
  // is no error here.
  std::filesystem::remove(workspace + "/configs/edge1-saved.cfg");

  const HostResult r = Run({"run", Examples() + "/project.yaml", "--sequence",
                            Examples() + "/sequence-full.yaml", "--data-dir", data});
  ASSERT_TRUE(r.report.is_object()) << r.out << r.err;
  const auto& steps = r.report["steps"];
  bool loaded = false, saved = false;
  for (const auto& step : steps) {
    // A step that is absent leaves its flag false, so the check below also covers a sequence
    // without it.
    if (step["command"] == "ExternalDeviceLoadConfigCommand") loaded = step["outcome"] == "passed";
    if (step["command"] == "ExternalDeviceWriteConfigCommand") saved = step["outcome"] == "passed";
  }
  EXPECT_TRUE(loaded && saved) << r.out;

  const auto& moved = r.report["transfers"];
  // The load comes first and the save second, and the indexes below depend on that order.
  ASSERT_EQ(moved.size(), 2u) << r.reportText;
  EXPECT_EQ(moved[0]["request"], "Dut_1.LoadConfig");
  EXPECT_EQ(moved[0]["file"], "configs/edge1-startup.cfg");
  EXPECT_EQ(moved[0]["size"], startup.size());
  EXPECT_EQ(moved[0]["sha256"], vantor_sim::sha256Hex(startup));
  const std::string written = support::ReadFile(workspace + "/configs/edge1-saved.cfg");
  EXPECT_EQ(moved[1]["request"], "Dut_1.WriteConfig");
  EXPECT_EQ(moved[1]["sha256"], vantor_sim::sha256Hex(written));
  EXPECT_NE(written.find("hostname edge1-telnet"), std::string::npos) << written;

  EXPECT_NE(r.out.find("Files moved:\n  device fetched configs/edge1-startup.cfg over tftp: " +
                       std::to_string(startup.size()) + " bytes, sha256 " + vantor_sim::sha256Hex(startup)),
            std::string::npos)
      << r.out;
  // The recording shows the transfers next to the requests.
  int recorded = 0;
  // Transfer lines carry no request name, so they are counted by their own key.
  for (const auto& line : r.recording) recorded += line.contains("transfer") ? 1 : 0;
  EXPECT_EQ(recorded, 2);

  // No server outlives the run.
  EXPECT_EQ(support::ProcessesMentioning(workspace), 0);
  EXPECT_EQ(support::ProcessesMentioning("/edc-tftp-"), 0);
}

}  // namespace
}  // namespace edc_host_test
