/*
 * Checks path text handling through a table of calls and expected strings, then checks the
 * questions and listings that depend on the disk. The text cases need no files, while the disk
 * tests each build a temporary folder and derive their paths from its root. Path answers whether
 * something exists and of which kind. CDirectory creates folders and reads names either one at a
 * time from an opened object or all at once through List.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>

#include "kelhost/Directory.h"
#include "kelhost/Path.h"
#include "support/TempDir.h"

using namespace kel::framework;

TEST(Path, TextOperations) {
  struct Case {
    const char* what;
    // A row stores a call instead of a result, so functions with different parameter lists fit in
    // one table and run inside the loop, beside the label printed on failure.
    std::function<std::string()> run;
    std::string expected;
  };
  // JoinPath settles slashes only at the seam and keeps dots, whereas GetAbsolutePath resolves
  // them. For Normalize("../a/../../b"), the second ".." cancels "a", the third has nothing left
  // to cancel, and "../../b" remains because a relative path may climb above its start.
  const Case cases[] = {
      {"join leading slash",
       [] { return Path::JoinPath("/data/Templates", "/ExternalDevice/edcconfig.ini"); },
       "/data/Templates/ExternalDevice/edcconfig.ini"},
      {"join trailing slash", [] { return Path::JoinPath("/data/", "x"); }, "/data/x"},
      {"join both slashes", [] { return Path::JoinPath("/data//", "//x"); }, "/data/x"},
      {"join plain", [] { return Path::JoinPath("a", "b.vxtc"); }, "a/b.vxtc"},
      {"join root", [] { return Path::JoinPath("/", "x"); }, "/x"},
      {"join empty left", [] { return Path::JoinPath("", "x"); }, "x"},
      {"join empty right", [] { return Path::JoinPath("a/", ""); }, "a/"},
      {"join keeps dots", [] { return Path::JoinPath("/usr/bin", "../lib"); }, "/usr/bin/../lib"},
      {"absolute dots", [] { return Path::GetAbsolutePath("/usr/bin/../lib"); }, "/usr/lib"},
      {"absolute cleans", [] { return Path::GetAbsolutePath("/a/./b//c/"); }, "/a/b/c"},
      {"absolute above root", [] { return Path::GetAbsolutePath("/../x"); }, "/x"},
      {"absolute root", [] { return Path::GetAbsolutePath("/"); }, "/"},
      {"absolute empty", [] { return Path::GetAbsolutePath(""); }, ""},
      {"normalize relative up", [] { return Path::Normalize("../a/../../b"); }, "../../b"},
      {"normalize to dot", [] { return Path::Normalize("a/.."); }, "."},
      {"separators", [] { return Path::NormalizeSeparators("C:\\work\\a.vxtc"); }, "C:/work/a.vxtc"},
      {"file name", [] { return Path::GetFileName("/t/Cisco/a.vxtc"); }, "a.vxtc"},
      {"file name bare", [] { return Path::GetFileName("a.vxtc"); }, "a.vxtc"},
      {"file name of folder", [] { return Path::GetFileName("/t/"); }, ""},
      {"extension", [] { return Path::GetExtension("/t/a.b.vxtc"); }, ".vxtc"},
      {"extension in folder only", [] { return Path::GetExtension("/t.d/a"); }, ""},
      {"extension dot file", [] { return Path::GetExtension("/t/.profile"); }, ""},
      {"stem", [] { return Path::GetFileNameWithoutExtension("/t/a.vxtc"); }, "a"},
      {"change extension", [] { return Path::ChangeExtension("/t.d/a.vxtc", ".tcl"); }, "/t.d/a.tcl"},
      {"add extension", [] { return Path::ChangeExtension("/t.d/a", ".tcl"); }, "/t.d/a.tcl"},
      {"directory", [] { return Path::GetDirectoryName("/opt/v/Vexor.exe"); }, "/opt/v"},
      {"directory in root", [] { return Path::GetDirectoryName("/Vexor.exe"); }, "/"},
      {"directory none", [] { return Path::GetDirectoryName("Vexor.exe"); }, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.run(), c.expected) << c.what;

  // An empty path counts as relative, yet the table expects GetAbsolutePath("") to stay empty and
  // not become the working folder.
  EXPECT_TRUE(Path::IsAbsolute("/x"));
  EXPECT_FALSE(Path::IsAbsolute("x/y"));
  EXPECT_FALSE(Path::IsAbsolute(""));
}

TEST(Path, RelativePathsStartAtTheWorkingFolder) {
  char cwd[4096];
  ASSERT_NE(::getcwd(cwd, sizeof(cwd)), nullptr);
  // Normalizing the expected side also covers a run from the root folder, where plain
  // concatenation would give "//x/y".
  EXPECT_EQ(Path::GetAbsolutePath("x/./y"), Path::Normalize(std::string(cwd) + "/x/y"));
}

TEST(Path, FileSystemQuestions) {
  edc_test_support::TempDir dir;
  // This single Write has to produce both the file and its parent, since nothing else creates
  // "sub".
  const std::string file = dir.Write("sub/a.vxtc", "x");
  const std::string sub = dir.Root() + "/sub";
  EXPECT_TRUE(Path::FileExists(file));
  EXPECT_FALSE(Path::DirectoryExists(file));
  EXPECT_TRUE(Path::DirectoryExists(sub));
  EXPECT_FALSE(Path::FileExists(sub));
  EXPECT_TRUE(Path::Exists(sub));
  EXPECT_FALSE(Path::Exists(sub + "/missing"));
  EXPECT_FALSE(Path::FileExists(""));
}

TEST(Directory, ListsCreatesAndReportsFailures) {
  edc_test_support::TempDir dir;
  dir.Write("b.vxtc", "");
  dir.Write("a.xml", "");
  // Both levels are missing at this point, so Create has to make the parent as well.
  const std::string nested = dir.Root() + "/tcl8.6/deeper";
  std::string error;
  ASSERT_TRUE(CDirectory::Create(nested, &error)) << error;
  EXPECT_TRUE(CDirectory::Exists(nested));
  EXPECT_TRUE(CDirectory::Create(nested));  // already there

  CDirectory listing;
  ASSERT_TRUE(listing.Open(dir.Root()));
  std::vector<std::string> seen;
  std::string name;
  while (listing.GetNextFileName(name)) seen.push_back(name);
  // Names may arrive in any order from the file system, so they are sorted before comparing. List
  // is then compared with the sorted names and must return that same order.
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, (std::vector<std::string>{"a.xml", "b.vxtc", "tcl8.6"}));
  EXPECT_FALSE(listing.GetNextFileName(name));
  EXPECT_EQ(CDirectory::List(dir.Root()), seen);

  // Reopening a used object on a missing folder must leave nothing to read from the earlier
  // listing.
  EXPECT_FALSE(listing.Open(dir.Root() + "/missing"));
  EXPECT_FALSE(listing.GetNextFileName(name));
  EXPECT_TRUE(CDirectory::List(dir.Root() + "/missing").empty());

  // A regular file can't be a parent folder, so this fails whatever permissions the test runs
  // with.
  EXPECT_FALSE(CDirectory::Create(dir.Root() + "/a.xml/x", &error));
  EXPECT_NE(error.find("cannot create folder \"" + dir.Root() + "/a.xml/x\": "), std::string::npos) << error;
}
