// The data folder's changes as a step's report lists them: what the tracker finds from its events is what a
// walk before and after the step finds, for every way a file can change, and still after the event queue
// overflowed.
#include "FileChanges.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "support/TempDir.h"

namespace edc_host_test {
namespace {

namespace fs = std::filesystem;
using edc_host::FileChange;
using edc_host::FileChangeTracker;
using edc_host::FileSnapshot;

// Gives one "change path" string for each change, such as "added zz.txt". The order is kept, so
// the comparisons below check order too.
std::vector<std::string> Lines(const std::vector<FileChange>& changes) {
  std::vector<std::string> out;
  for (const FileChange& c : changes) out.push_back(c.change + " " + c.path);
  return out;
}

// An existing file is truncated in place, so it keeps its inode and its other names. The temporary
// stream closes at the end of the statement, so the bytes are written out before the caller goes
// on.
void Put(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Writes `text` over the file and sets its times back to what they were.
void PutKeepingTime(const std::string& path, const std::string& text) {
  struct stat before {};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  Put(path, text);
  // utimensat takes the access time first, then the modification time. The inode's change time
  // cannot be set back this way, so it moves even when the bytes stay the same.
  const struct timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

struct Case {
  const char* what;
  // Runs before the tracker is made, so nothing done here may show up as a change. It may be null.
  std::function<void(const std::string& root, const std::string& outside)> before;
  std::function<void(const std::string& root, const std::string& outside)> step;
  // In path order, whatever the kind of change: "added lib/B/new.vxtc" can stand between two
  // "written" lines.
  std::vector<std::string> expected;
};

class FileChangesTest : public ::testing::TestWithParam<Case> {
 protected:
  edc_test_support::TempDir m_dir;
};

TEST_P(FileChangesTest, TheTrackerListsWhatAWalkBeforeAndAfterLists) {
  const Case& c = GetParam();
  const std::string root = m_dir.MakeDir("data");
  const std::string outside = m_dir.MakeDir("outside");
  Put(root + "/lib/A/CommandMap.xml", "<map a/>");
  Put(root + "/lib/A/show.vxtc", "send show\n");
  Put(root + "/lib/B/CommandMap.xml", "<map b/>");
  Put(root + "/top.ini", "[x]\n");
  if (c.before) c.before(root, outside);

  FileChangeTracker tracker(root);
  ASSERT_TRUE(tracker.Watching());
  // A step in between that changes nothing.
  tracker.StepBegins();
  EXPECT_TRUE(tracker.StepEnds().empty());

  tracker.StepBegins();
  // Both walks run between StepBegins and StepEnds, so their own reading of the files falls inside
  // the tracked step and must not be listed.
  const FileSnapshot before = FileSnapshot::Take(root);
  c.step(root, outside);
  const std::vector<std::string> walked = Lines(FileSnapshot::Take(root).ChangesSince(before));
  const std::vector<std::string> tracked = Lines(tracker.StepEnds());
  // The first check holds the tracker to the walk, and the second catches the two being wrong in
  // the same way.
  EXPECT_EQ(tracked, walked);
  EXPECT_EQ(tracked, c.expected);

  // The next step starts from there.
  tracker.StepBegins();
  // Some cases have removed or renamed lib/A by now, and Put makes it again. Where lib/B has
  // become a link to lib/A, the file must still be listed only once.
  Put(root + "/lib/A/later.vxtc", "later");
  EXPECT_EQ(Lines(tracker.StepEnds()), std::vector<std::string>{"added lib/A/later.vxtc"});
}

const Case kCases[] = {
    {"new files, also in new folders",
     nullptr,
     [](const std::string& root, const std::string&) {
       Put(root + "/lib/A/new.vxtc", "x");
       Put(root + "/zz.txt", "y");
       Put(root + "/lib/C/CommandMap.xml", "<map c/>");
       // An inotify watch covers one folder and not those below it, so a file can land in deep/er
       // before a watch there is possible. It must be found all the same.
       Put(root + "/lib/C/deep/er/x.vxtc", "x");
     },
     {"added lib/A/new.vxtc", "added lib/C/CommandMap.xml", "added lib/C/deep/er/x.vxtc", "added zz.txt"}},
    {"the same bytes written again, the time kept: nothing",
     nullptr,
     [](const std::string& root, const std::string&) {
       // The rewrite raises events and moves the change time, yet size, bytes and modification
       // time end as they were, so neither of the first two may count as a change.
       PutKeepingTime(root + "/lib/A/CommandMap.xml", "<map a/>");
     },
     {}},
    {"other bytes of the same size, the time kept",
     nullptr,
     [](const std::string& root, const std::string&) {
       // Both texts are eight bytes long and the time is set back, so neither size nor
       // modification time shows the change.
       PutKeepingTime(root + "/lib/A/CommandMap.xml", "<map A/>");
     },
     {"written lib/A/CommandMap.xml"}},
    {"a new time alone",
     nullptr,
     [](const std::string& root, const std::string&) {
       // The access time becomes now and the modification time 12345 seconds after the epoch. The
       // bytes stay, so a new modification time is enough for "written".
       const struct timespec times[2] = {{0, UTIME_NOW}, {12345, 0}};
       ::utimensat(AT_FDCWD, (root + "/top.ini").c_str(), times, 0);
     },
     {"written top.ini"}},
    {"a mode change or an open for writing without a write: nothing",
     nullptr,
     [](const std::string& root, const std::string&) {
       ::chmod((root + "/top.ini").c_str(), 0600);
       ::close(::open((root + "/lib/B/CommandMap.xml").c_str(), O_WRONLY));
     },
     {}},
    {"a file put in place by a rename, another moved away",
     nullptr,
     [](const std::string& root, const std::string& outside) {
       // The temporary name comes and goes within the step, so it is not listed. Its target
       // existed when the step began, hence "written" and not "added".
       Put(root + "/lib/.tmp", "<map b, new/>");
       fs::rename(root + "/lib/.tmp", root + "/lib/B/CommandMap.xml");
       fs::rename(root + "/top.ini", outside + "/top.ini");
     },
     {"written lib/B/CommandMap.xml", "removed top.ini"}},
    {"a folder tree removed",
     nullptr,
     [](const std::string& root, const std::string&) { fs::remove_all(root + "/lib/A"); },
     {"removed lib/A/CommandMap.xml", "removed lib/A/show.vxtc"}},
    {"a folder renamed, then written into",
     nullptr,
     [](const std::string& root, const std::string&) {
       fs::rename(root + "/lib/A", root + "/lib/A2");
       // The file counts as "added" although it is an old one rewritten, because nothing had this
       // path when the step began.
       Put(root + "/lib/A2/show.vxtc", "send show again\n");
     },
     {"removed lib/A/CommandMap.xml", "removed lib/A/show.vxtc", "added lib/A2/CommandMap.xml",
      "added lib/A2/show.vxtc"}},
    {"folders moved out of and into the tree",
     [](const std::string&, const std::string& outside) { Put(outside + "/D/CommandMap.xml", "<map d/>"); },
     [](const std::string& root, const std::string& outside) {
       fs::rename(root + "/lib/B", outside + "/B");
       // The folder arrives with its file already inside, so the move is the only event in the
       // tree and the file has to be found by looking into the folder.
       fs::rename(outside + "/D", root + "/lib/D");
       // An inotify watch belongs to the inode and so can follow the folder out of the tree. This
       // write must not be listed.
       Put(outside + "/B/CommandMap.xml", "<map b, gone/>");
     },
     {"removed lib/B/CommandMap.xml", "added lib/D/CommandMap.xml"}},
    {"a file written through a link from the tree to it",
     [](const std::string& root, const std::string& outside) {
       Put(outside + "/shared.vxtc", "one");
       fs::create_symlink(outside + "/shared.vxtc", root + "/lib/A/shared.vxtc");
     },
     [](const std::string&, const std::string& outside) { Put(outside + "/shared.vxtc", "two, longer"); },
     {"written lib/A/shared.vxtc"}},
    {"a file written through another name of it outside the tree",
     [](const std::string& root, const std::string& outside) {
       fs::create_hard_link(root + "/lib/B/CommandMap.xml", outside + "/alias.xml");
     },
     [](const std::string&, const std::string& outside) {
       std::ofstream(outside + "/alias.xml", std::ios::app) << " more";
     },
     {"written lib/B/CommandMap.xml"}},
    {"a link that comes to lead to a file, and a folder that becomes a link",
     [](const std::string& root, const std::string&) {
       fs::create_symlink("later.txt", root + "/lib/dangling");
     },
     [](const std::string& root, const std::string&) {
       Put(root + "/lib/later.txt", "here");
       fs::remove_all(root + "/lib/B");
       // Links to folders are not walked through, so the files of lib/A are not expected under
       // lib/B.
       fs::create_directory_symlink(root + "/lib/A", root + "/lib/B");
     },
     {"removed lib/B/CommandMap.xml", "added lib/dangling", "added lib/later.txt"}},
    {"more events than the queue holds",
     nullptr,
     [](const std::string& root, const std::string&) {
       std::ifstream limit("/proc/sys/fs/inotify/max_queued_events");
       long events = 16384;
       limit >> events;
       // Writes to two files in turn are events that the kernel cannot merge.
       const int a = ::open((root + "/lib/A/show.vxtc").c_str(), O_WRONLY | O_APPEND);
       const int b = ::open((root + "/top.ini").c_str(), O_WRONLY | O_APPEND);
       // For a limit of 16384 this runs 8201 times and makes 16402 writes, 18 more than the queue
       // holds.
       for (long i = 0; i <= events / 2 + 8; ++i) {
         ASSERT_EQ(::write(a, "a", 1), 1);
         ASSERT_EQ(::write(b, "b", 1), 1);
       }
       ::close(a);
       ::close(b);
       Put(root + "/lib/B/new.vxtc", "x");
     },
     {"written lib/A/show.vxtc", "added lib/B/new.vxtc", "written top.ini"}},
};

INSTANTIATE_TEST_SUITE_P(Changes, FileChangesTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           // A test name may hold only letters, digits and underscores and must be
                           // unique, so two cases must not agree in their first 60 letters and
                           // digits.
                           std::string name;
                           for (const char* p = info.param.what; *p; ++p)
                             if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                           return name.substr(0, 60);
                         });

// What changed between two steps belongs to no step.
TEST(FileChangeTrackerTest, ChangesBetweenStepsAreNotAStepsAndAMissingFolderHasNone) {
  edc_test_support::TempDir dir;
  const std::string root = dir.MakeDir("data");
  FileChangeTracker tracker(root);
  // Written while the tracker already exists, so StepBegins has to leave this change out of the
  // step.
  Put(root + "/between.txt", "x");
  tracker.StepBegins();
  Put(root + "/during.txt", "y");
  EXPECT_EQ(Lines(tracker.StepEnds()), std::vector<std::string>{"added during.txt"});

  FileChangeTracker none(dir.Path("missing"));
  none.StepBegins();
  EXPECT_TRUE(none.StepEnds().empty());
}

}  // namespace
}  // namespace edc_host_test
