// The report is written in pieces as they are made; a text cut short leaves no report behind.
#include "ReportFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "support/TempDir.h"

namespace edc_host {
namespace {

using edc_test_support::ReadFile;

// More than one write's worth, in pieces of uneven size.
std::string Produce(const ReportFile::Sink& out, std::size_t total) {
  std::string all;
  for (std::size_t i = 0; all.size() < total; ++i) {
    const std::string piece(1 + i % 997, static_cast<char>('a' + i % 26));
    all += piece;
    out(piece);
  }
  return all;
}

TEST(ReportFileTest, HoldsEveryPieceInOrderAndNothingOfAnEarlierRun) {
  edc_test_support::TempDir dir;
  const std::string path = dir.Write("report.json", std::string(500 * 1024, 'x'));
  ReportFile file(path);
  std::string written;
  file.Write([&](const ReportFile::Sink& out) { written = Produce(out, 300 * 1024); });
  EXPECT_EQ(ReadFile(path), written);
}

TEST(ReportFileTest, ATextCutShortLeavesNoReport) {
  edc_test_support::TempDir dir;
  struct Case {
    const char* what;
    bool existed;
  } cases[] = {{"new file", false}, {"file of an earlier run", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir.Root() + "/report.json";
    std::filesystem::remove(path);
    if (c.existed) dir.Write("report.json", "{\"earlier\": true}\n");
    ReportFile file(path);
    EXPECT_THROW(file.Write([](const ReportFile::Sink& out) {
                   Produce(out, 200 * 1024);
                   throw std::runtime_error("cannot read a property");
                 }),
                 std::runtime_error);
    EXPECT_EQ(std::filesystem::exists(path), c.existed);
    if (c.existed) {
      EXPECT_EQ(ReadFile(path), "");
    }
  }
}

}  // namespace
}  // namespace edc_host
