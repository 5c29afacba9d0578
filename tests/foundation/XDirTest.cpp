// Folder operations: the wildcard matcher, searches (in any listing order), folder chains,
// recursive deletion that never follows links and never takes the root, and file copies
// compared with cmp.
#include "FileTestSupport.h"

#include <dirent.h>
#include <map>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "XDir.h"
#include "XDirElement.h"
#include "XFile.h"
#include "XLinuxDir.h"

using namespace filetest;

namespace
{
// Gives each test a folder object made by the factory. The base fixture is set up first and torn
// down last, so dir lives entirely within its lifetime.
class XDirTest : public FilesFixture
{
protected:
  void SetUp() override
  {
    FilesFixture::SetUp();
    dir = factory->CreateDir();
    ASSERT_NE(dir, nullptr);
  }

  void TearDown() override
  {
    factory->DeleteDir(dir);
    FilesFixture::TearDown();
  }

  // Every (name, kind) that a search of the folder finds, whatever the listing order.
  std::map<std::u16string, int32_t> FindAll(const std::u16string& folder, const XCHAR* pattern)
  {
    std::map<std::u16string, int32_t> found;
    XDIRELEMENT element;
    // The element carries the state of the search from call to call. When the loop ends the
    // listing has run out, and the two checks below require that the element was reset, with no
    // kind and no open search left in it.
    for (bool more = dir->FindFirst(folder.c_str(), pattern, &element); more; more = dir->FindNext(&element))
      found[element.GetNameFile()->Get()] = element.GetType();
    EXPECT_EQ(element.GetType(), XDIRELEMENTTYPE_NONE);
    EXPECT_EQ(element.GetSearch(), nullptr);
    return found;
  }

  // Compares through the external cmp, so the check does not depend on the file classes under
  // test. The names stand in single quotes in a shell command, so a name containing a single quote
  // would break it.
  bool Cmp(const std::string& a, const std::string& b)
  {
    return RunCommand("cmp -s '" + Native(a).string() + "' '" + Native(b).string() + "'") == 0;
  }

  // The iterator's own descriptor on /proc/self/fd is counted too. It adds the same amount on each
  // call, so compare two results with each other and do not rely on a single number.
  size_t OpenDescriptors()
  {
    size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
    {
      (void)entry;
      count++;
    }
    return count;
  }

  XDIR* dir = nullptr;
};
} // namespace

// Pins the matcher's rules: a star takes any run of units, even none, a question mark takes
// exactly one unit, brackets are plain characters and ASCII case is ignored. The long row of a's
// with many stars is there for speed, because a matcher that retries every earlier star would need
// an enormous number of steps before it could say no.
TEST(XLinuxDirMatch, WildcardsAreStarAndQuestionMarkOnly)
{
  struct Case
  {
    const char16_t* name;
    const char16_t* pattern;
    bool match;
  };
  const Case cases[] = {
      {u"[LOG]_20240101-120000.zip", u"[LOG]_*-*", true},
      {u"[log]_a-b", u"[LOG]_*-*", true},
      {u"L_a-b", u"[LOG]_*-*", false}, // a bracket class would match this
      {u"[LOG]_ab", u"[LOG]_*-*", false},
      {u"anything", u"*", true},
      {u"", u"*", true},
      {u"", u"?", false},
      {u"abc", u"a?c", true},
      {u"ac", u"a?c", false},
      {u"abcd", u"a?c", false},
      {u"README.TXT", u"*.txt", true},
      {u"file", u"*.*", false}, // a dot in the pattern needs a dot in the name
      {u"a.b.c", u"*.c", true},
      {u"abcbcd", u"*bcd", true},
      {u"x", u"**x**", true},
      {u"\u00e9", u"\u00c9", false}, // only ASCII letters fold
      {u"\u0161", u"\u0141", false}, // 0x61 and 0x41 in the low byte are not letters here
      {u"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab", u"*a*a*a*a*a*a*a*a*a*a*c", false},
      {u"\U0001F600", u"??", true}, // one character above U+FFFF is two units
  };
  for (const Case& c : cases)
  {
    // The pattern is narrowed unit by unit, so a character outside ASCII loses its upper bits.
    // That is enough for a label in a failure message, and the match itself uses the full units.
    SCOPED_TRACE(std::string(c.pattern, c.pattern + std::char_traits<char16_t>::length(c.pattern)));
    EXPECT_EQ(XLINUXDIR::MatchPattern(c.name, c.pattern), c.match);
  }
  EXPECT_FALSE(XLINUXDIR::MatchPattern(nullptr, u"*"));
  EXPECT_FALSE(XLINUXDIR::MatchPattern(u"a", nullptr));
}

TEST_F(XDirTest, SearchFindsMatchingEntriesWithTheirKinds)
{
  for (const char* name : {"[LOG]_2024-1.zip", "[log]_b-c", "L_a-b", "readme.txt"})
    WriteBytes(Native(name), Pattern(10));
  std::filesystem::create_directory(Native("[LOG]_dir-1"));
  std::filesystem::create_directory(Native("outside"));
  // The search reports this link as a file, although it points to a folder. Code that descends
  // into entries of the folder kind therefore does not leave the tree through a link.
  std::filesystem::create_directory_symlink(Native("outside"), Native("[LOG]_link-1"));

  const std::map<std::u16string, int32_t> expected = {{u"[LOG]_2024-1.zip", XDIRELEMENTTYPE_FILE},
                                                      {u"[log]_b-c", XDIRELEMENTTYPE_FILE},
                                                      {u"[LOG]_dir-1", XDIRELEMENTTYPE_DIR},
                                                      {u"[LOG]_link-1", XDIRELEMENTTYPE_FILE}};
  EXPECT_EQ(FindAll(Path(""), u"[LOG]_*-*"), expected);
  // The folder without its trailing separator, and the XPATH and XSTRING forms.
  EXPECT_EQ(FindAll(Wide(root.string()), u"[LOG]_*-*"), expected);
  XDIRELEMENT element;
  ASSERT_TRUE(dir->FindFirst(XPATH(Path("").c_str()), XSTRING(u"*.TXT"), &element));
  EXPECT_EQ(std::u16string(element.GetNameFile()->Get()), u"readme.txt");
  EXPECT_EQ(std::u16string(element.GetPathSearch()->Get()), Path(""));
  EXPECT_FALSE(dir->FindNext(&element));
  // Asking again after the end must fail again, so a finished search can be polled without
  // starting over.
  EXPECT_FALSE(dir->FindNext(&element));
}

TEST_F(XDirTest, SearchFailures)
{
  std::filesystem::create_directory(Native("empty"));
  WriteBytes(Native("file.txt"), Pattern(10));
  XDIRELEMENT element;
  // The two dot entries that a folder listing contains are left out, so an empty folder gives no
  // result even for a lone star.
  EXPECT_FALSE(dir->FindFirst(Path("empty").c_str(), u"*", &element)); // only "." and ".."
  EXPECT_FALSE(dir->FindFirst(Path("missing").c_str(), u"*", &element));
  EXPECT_FALSE(dir->FindFirst(Path("file.txt").c_str(), u"*", &element));
  EXPECT_FALSE(dir->FindFirst(nullptr, u"*", &element));
  EXPECT_FALSE(dir->FindFirst(Path("").c_str(), nullptr, &element));
  EXPECT_FALSE(dir->FindFirst(Path("").c_str(), u"*", nullptr));
  EXPECT_FALSE(dir->FindNext(nullptr));
  // The searches above all failed, so the element has no listing to continue and FindNext has to
  // cope with that.
  EXPECT_FALSE(dir->FindNext(&element));
}

TEST_F(XDirTest, AnAbandonedSearchReleasesItsListing)
{
  for (const char* name : {"a", "b", "c"})
    WriteBytes(Native(name), Pattern(1));
  // Counted after the files are written, so the later differences come from the searches alone.
  const size_t before = OpenDescriptors();
  {
    XDIRELEMENT element;
    ASSERT_TRUE(dir->FindFirst(Path("").c_str(), u"*", &element));
    // A running search keeps one descriptor open between calls, and it belongs to the element.
    EXPECT_EQ(OpenDescriptors(), before + 1);
    // A new search on the same element ends the first one.
    ASSERT_TRUE(dir->FindFirst(Path("").c_str(), u"*", &element));
    // If the second search forgot the first listing without closing it, the count would be before
    // + 2.
    EXPECT_EQ(OpenDescriptors(), before + 1);
  }
  // The search was never run to its end, so it is the element's destructor that has to close the
  // listing.
  EXPECT_EQ(OpenDescriptors(), before);
}

TEST_F(XDirTest, SearchOfTheCurrentFolderAndForeignNames)
{
  // A name that is not UTF-8 is found and opens again under the name the search gave.
  WriteBytes(Native("\xFF.bin"), Pattern(33));
  // The current folder belongs to the whole process. It is saved here and put back before the
  // results are checked, so that a failed check cannot leave later tests in a temporary folder.
  const std::filesystem::path previous = std::filesystem::current_path();
  ASSERT_TRUE(dir->SetCurrent(Path("").c_str()));
  const std::map<std::u16string, int32_t> found = FindAll(u"", u"*.bin");
  std::filesystem::current_path(previous);
  EXPECT_FALSE(dir->SetCurrent(u""));
  EXPECT_FALSE(dir->SetCurrent(Path("missing").c_str()));

  ASSERT_EQ(found.size(), 1u);
  const std::u16string name = found.begin()->first;
  // The byte 0xFF cannot occur in UTF-8, so it is stored as 0xDC00 + 0xFF = 0xDCFF. A low
  // surrogate standing alone never comes from valid UTF-8, which lets the name be turned back into
  // the same byte when the file is opened.
  EXPECT_EQ(name, std::u16string({0xDCFF, '.', 'b', 'i', 'n'}));
  EXPECT_EQ(XFILE::GetFileSize((Path("") + name).c_str()), 33);
}

TEST_F(XDirTest, ExistSeesFilesFoldersAndLinks)
{
  WriteBytes(Native("file.txt"), Pattern(1));
  std::filesystem::create_directory(Native("folder"));
  // The target does not exist, yet the link counts as existing, so the lookup has to examine the
  // link itself and not what it points to.
  std::filesystem::create_symlink(Native("nowhere"), Native("dangling"));
  for (const char* name : {"file.txt", "folder", "folder/", "folder//", "dangling"})
    EXPECT_TRUE(dir->Exist(Path(name).c_str())) << name;
  EXPECT_TRUE(dir->Exist(XSTRING(u"/")));
  EXPECT_FALSE(dir->Exist(Path("missing").c_str()));
  EXPECT_FALSE(dir->Exist(u""));
  EXPECT_FALSE(dir->Exist(nullptr));

  // A bare name is looked up in the current folder, however long that folder's path is.
  const std::string deep =
      "folder/" + std::string(120, 'd') + "/" + std::string(120, 'e') + "/" + std::string(120, 'f');
  // Below the root this path is 7 + 120 + 1 + 120 + 1 + 120 = 369 characters long. A 256-character
  // buffer for the current folder would be too short, while each single name stays within the
  // usual limit of 255 bytes.
  std::filesystem::create_directories(Native(deep));
  WriteBytes(Native(deep + "/here.txt"), Pattern(1));
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(Native(deep));
  // Both answers are kept in variables and checked after the current folder has been restored.
  const bool here = dir->Exist(u"here.txt");
  const bool missing = dir->Exist(u"gone.txt");
  std::filesystem::current_path(previous);
  EXPECT_TRUE(here);
  EXPECT_FALSE(missing);
}

TEST_F(XDirTest, CreatePathMakesEveryFolderFollowedByASeparator)
{
  ASSERT_TRUE(dir->CreatePath(Path("a/b/c/").c_str()));
  EXPECT_TRUE(std::filesystem::is_directory(Native("a/b/c")));

  // The part after the last separator is taken as a file name: x/y is made and z is not. Callers
  // can pass the full path of a file they are about to write, but need a closing separator to get
  // the last folder as well.
  ASSERT_TRUE(dir->CreatePath(Path("x/y/z").c_str()));
  EXPECT_TRUE(std::filesystem::is_directory(Native("x/y")));
  EXPECT_FALSE(std::filesystem::exists(Native("x/y/z")));

  ASSERT_TRUE(dir->CreatePath(XPATH((Path("") + u"m\\n//o\\").c_str())));
  EXPECT_TRUE(std::filesystem::is_directory(Native("m/n/o")));
  // Folders that are already there are no failure, so the call can be repeated.
  EXPECT_TRUE(dir->CreatePath(Path("a/b/c/").c_str()));

  WriteBytes(Native("file.txt"), Pattern(1));
  // A plain file stands where a folder is needed, so the chain cannot go on.
  EXPECT_FALSE(dir->CreatePath(Path("file.txt/sub/").c_str()));
  EXPECT_FALSE(dir->CreatePath(u""));
  EXPECT_FALSE(dir->CreatePath(nullptr));

  // A relative path grows from the current folder.
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(root);
  const bool made = dir->CreatePath(u"rel/one/");
  std::filesystem::current_path(previous);
  EXPECT_TRUE(made);
  EXPECT_TRUE(std::filesystem::is_directory(Native("rel/one")));
}

TEST_F(XDirTest, DeleteRemovesATreeWithoutFollowingLinks)
{
  std::filesystem::create_directories(Native("tree/sub/deeper"));
  WriteBytes(Native("tree/top.txt"), Pattern(5));
  WriteBytes(Native("tree/.hidden"), Pattern(5));
  WriteBytes(Native("tree/sub/deeper/leaf.bin"), Pattern(5));
  std::filesystem::create_directories(Native("keep/inner"));
  WriteBytes(Native("keep/inner/kept.txt"), Pattern(5));
  WriteBytes(Native("kept.txt"), Pattern(5));
  // Both links lead out of the tree. Deletion has to remove the links themselves, since entering
  // this one would empty the keep folder.
  std::filesystem::create_directory_symlink(Native("keep"), Native("tree/sub/to-folder"));
  std::filesystem::create_symlink(Native("kept.txt"), Native("tree/to-file"));

  // Without the recursive flag a folder with contents is refused, and nothing in it may be removed
  // before the refusal.
  EXPECT_FALSE(dir->Delete(Path("tree").c_str(), false));
  EXPECT_TRUE(std::filesystem::exists(Native("tree/top.txt")));

  ASSERT_TRUE(dir->Delete(XPATH(Path("tree/").c_str()), true));
  EXPECT_FALSE(std::filesystem::exists(Native("tree")));
  EXPECT_TRUE(std::filesystem::exists(Native("keep/inner/kept.txt")));
  EXPECT_TRUE(std::filesystem::exists(Native("kept.txt")));

  // A link given as the folder is not followed either, with or without a trailing separator.
  std::filesystem::create_directory_symlink(Native("keep"), Native("link"));
  EXPECT_FALSE(dir->Delete(Path("link").c_str(), true));
  // With a trailing separator the system resolves the link and sees the folder behind it, so a
  // link test on the path as given would miss this case.
  EXPECT_FALSE(dir->Delete(Path("link/").c_str(), true));
  EXPECT_TRUE(std::filesystem::exists(Native("keep/inner/kept.txt")));

  std::filesystem::create_directory(Native("empty"));
  EXPECT_TRUE(dir->Delete(Path("empty").c_str(), false));
  EXPECT_FALSE(std::filesystem::exists(Native("empty")));
}

TEST_F(XDirTest, DeleteRefusesAnEmptyPath)
{
  EXPECT_FALSE(dir->Delete(u"", true));
  EXPECT_FALSE(dir->Delete(nullptr, true));
  // An empty path is refused with a trace line, not just a false result.
  EXPECT_NE(TraceLines().find("XLINUXDIR::Delete"), std::string::npos);
}

TEST_F(XDirTest, TheRootFolderIsNeverDeleted)
{
  // The child sees the temporary folder as its root, so even a failed guard could only empty
  // that folder.
  WriteBytes(Native("sentinel"), Pattern(5));
  std::filesystem::create_directory(Native("inner"));
  WriteBytes(Native("inner/kept"), Pattern(5));

  // A process cannot simply undo chroot, so the change is made in a child and the test process
  // keeps its own root.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0)
  {
    // chroot leaves the current folder where it was, so chdir is needed to bring the child inside
    // the new root. Status 77 tells the parent that the environment did not allow this, which
    // skips the test instead of failing it.
    if (chroot(root.c_str()) != 0 || chdir("/") != 0)
      _exit(77);
    XLINUXDIR linuxDir;
    int deleted = 0;
    // These are different spellings of the root. The one through inner and back up shows that
    // comparing the text with a single slash is not enough.
    for (const XCHAR* path : {u"/", u"//", u"\\", u"/inner/..", u"/."})
    {
      deleted += linuxDir.Delete(path, true) ? 1 : 0;
      deleted += linuxDir.Delete(path, false) ? 1 : 0;
    }
    // _exit ends the child without running the exit handlers copied from the parent, so the exit
    // status alone carries the result: 0 if nothing was deleted and the refusal was traced,
    // otherwise 1.
    _exit(deleted == 0 && TraceLines().find("XLINUXDIR::Delete") != std::string::npos ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // The exit status has a meaning only if the child ended normally, so a child killed by a signal
  // has to fail here first.
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77)
    GTEST_SKIP() << "chroot is not permitted here";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(std::filesystem::exists(Native("sentinel")));
  EXPECT_TRUE(std::filesystem::exists(Native("inner/kept")));
}

TEST_F(XDirTest, CopyGivesTheSameBytes)
{
  struct Case
  {
    const char* name;
    size_t size;
  };
  // 4,096 bytes take two full blocks and one empty read.
  for (const Case& c : {Case{"empty", 0}, Case{"two-blocks", 4096}, Case{"odd", 5000}, Case{"one", 1}})
  {
    SCOPED_TRACE(c.name);
    // With blocks of 2,048 bytes, 5,000 bytes make two full blocks and a rest of 904. Writing the
    // last block at full size would give 6,144 bytes and fail the size check.
    WriteBytes(Native(c.name), Pattern(c.size));
    const std::string target = std::string(c.name) + ".copy";
    ASSERT_TRUE(dir->Copy(Path(c.name).c_str(), Path(target).c_str()));
    EXPECT_EQ(std::filesystem::file_size(Native(target)), c.size);
    EXPECT_TRUE(Cmp(c.name, target));
  }

  // An existing, longer target is replaced whole.
  WriteBytes(Native("long"), Pattern(9000, 4));
  // The target held 9,000 bytes and the source has 5,000, so without truncation 4,000 old bytes
  // would remain at the end.
  ASSERT_TRUE(dir->Copy(XSTRING(Path("odd").c_str()), Path("long").c_str()));
  EXPECT_TRUE(Cmp("odd", "long"));

  // A file copied onto itself, by its name or through a link, stays as it was.
  const std::vector<uint8_t> odd = ReadBytes(Native("odd"));
  // Opening the target for writing would empty the source if both are the same file. The link has
  // a different name, so comparing the two paths as text would not notice that.
  std::filesystem::create_symlink(Native("odd"), Native("odd-link"));
  EXPECT_TRUE(dir->Copy(Path("odd").c_str(), XSTRING(Path("odd").c_str())));
  EXPECT_TRUE(dir->Copy(Path("odd").c_str(), Path("odd-link").c_str()));
  EXPECT_EQ(ReadBytes(Native("odd")), odd);

  EXPECT_FALSE(dir->Copy(Path("missing").c_str(), Path("never").c_str()));
  // A missing source has to be found before the target is created, or an empty file would be left
  // behind.
  EXPECT_FALSE(std::filesystem::exists(Native("never")));
  EXPECT_FALSE(dir->Copy(Path("odd").c_str(), Path("missing/odd").c_str()));

  // Copy depends on the global factory and has to fail without one. The instance is put back
  // straight afterwards, before the fixture is torn down.
  XFACTORY::SetInstance(nullptr);
  EXPECT_FALSE(dir->Copy(Path("odd").c_str(), Path("nofactory").c_str()));
  XFACTORY::SetInstance(factory);
}

TEST_F(XDirTest, CopyReportsAFailedWrite)
{
  WriteBytes(Native("source"), Pattern(5000));

  // The file-size limit makes the write past 3,000 bytes fail with EFBIG.
  struct rlimit previous;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
  // SIGXFSZ ends the process by default. Once it is ignored, the write itself returns the error
  // that Copy has to report.
  const sighandler_t handler = signal(SIGXFSZ, SIG_IGN);
  struct rlimit limited = previous;
  // Lowering just the soft limit allows it to be raised again without special rights.
  limited.rlim_cur = 3000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  // The result is checked after the limit and the signal handler are restored, because the limit
  // applies to any file this process writes, including a test log.
  const bool copied = dir->Copy(Path("source").c_str(), Path("target").c_str());
  setrlimit(RLIMIT_FSIZE, &previous);
  signal(SIGXFSZ, handler);

  EXPECT_FALSE(copied);
}
