// The report is written in pieces as they are made; a text cut short leaves the earlier report, or none.
#include "ReportFile.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <cstring>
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

TEST(ReportFileTest, ATextCutShortLeavesTheEarlierReportOrNone) {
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
      EXPECT_EQ(ReadFile(path), "{\"earlier\": true}\n");
    }
    // Nor is a temporary file left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Root()), {}), c.existed ? 1 : 0);
  }
}

// The new file takes the old one's place: a link keeps pointing at it, and it keeps the old permissions.
TEST(ReportFileTest, ReplacesTheFileALinkNamesAndKeepsItsPermissions) {
  namespace fs = std::filesystem;
  edc_test_support::TempDir dir;
  const std::string target = dir.Write("data/junit.xml", "earlier");
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  const std::string link = dir.Root() + "/junit.xml";
  fs::create_symlink("data/junit.xml", link);
  WriteWholeFile(link, "new");
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(ReadFile(target), "new");
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Root() + "/data"), {}), 1);
}

// What an output keeps for its end comes back whole and in order, from disk and from the buffer alike, and
// leaves no file behind; a spool that cannot be written names its output.
TEST(ReportFileTest, ASpoolGivesBackEverythingInOrderAndLeavesNoFile) {
  namespace fs = std::filesystem;
  edc_test_support::TempDir dir;
  const std::string output = dir.Root() + "/junit.xml";
  {
    Spool spool(output);
    // Records across the boundaries of the file's chunks and the buffer.
    std::size_t bytes = 0;
    for (uint32_t i = 0; i < 40000; ++i) {
      spool.WriteValue(i);
      spool.WriteString(std::string(i % 13, static_cast<char>('a' + i % 26)));
      bytes += 2 * sizeof(uint32_t) + i % 13;
    }
    Spool::Reader reader(spool);
    uint32_t value = 0;
    std::string text;
    uint32_t count = 0;
    while (reader.Read(&value, sizeof value) && reader.ReadString(text)) {
      ASSERT_EQ(value, count);
      ASSERT_EQ(text, std::string(count % 13, static_cast<char>('a' + count % 26)));
      ++count;
    }
    EXPECT_EQ(count, 40000u);
    std::size_t size = 0;
    spool.ReadAll([&](const char*, std::size_t n) { size += n; });
    EXPECT_EQ(size, bytes);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Root()), {}), 0);
  }

  // A file size limit, with SIGXFSZ ignored so that the write says EFBIG.
  struct rlimit before {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
  struct rlimit small = before;
  small.rlim_cur = 16 * 1024;
  const auto handler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  std::string error;
  try {
    Spool spool(dir.Root() + "/page.html");
    spool.Write(std::string(1 << 20, 'x'));
  } catch (const std::runtime_error& e) {
    error = e.what();
  }
  ::setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, handler);
  EXPECT_EQ(error, "cannot write " + dir.Root() + "/page.html: " + std::strerror(EFBIG));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Root()), {}), 0);
}

}  // namespace
}  // namespace edc_host
