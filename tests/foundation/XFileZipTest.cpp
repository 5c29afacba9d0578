// Zip archives: what the writer makes is checked by `unzip -t` and Python's zipfile; what the
// reader reads is made by the `zip` tool or by Python. Extraction stays inside its folder, and
// removing an entry never damages the archive.
#include "FileTestSupport.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>

#include "XFile.h"
#include "XFileCmpZip.h"
#include "XFileUnZip.h"
#include "XFileZip.h"
#include "XPath.h"

using namespace filetest;

namespace
{
// Archives are made by one side and checked by another: the XFILEZIP writer by `unzip -t` and
// Python's zipfile, the XFILEUNZIP reader against archives from the `zip` tool or Python. Each
// test works in the temporary folder root, where the helpers resolve bare names and where commands
// and scripts run after a `cd`. Several tests end by comparing the whole folder listing, so
// whatever a helper or a failed operation leaves behind makes them fail. Entries handed out by the
// reader belong to the caller, who deletes them or keeps them in a unique_ptr.
class XFileZipTest : public FilesFixture
{
protected:
  XPATH PathOf(const std::string& name) const { return XPATH(Path(name).c_str()); }

  void WriteText(const std::string& name, const std::string& text)
  {
    // The bytes go out unchanged, with no line-end translation, so the sizes and checksums
    // expected in the tests can be worked out from the string alone.
    WriteBytes(Native(name), std::vector<uint8_t>(text.begin(), text.end()));
  }

  std::string ReadText(const std::string& name) const
  {
    const std::vector<uint8_t> bytes = ReadBytes(Native(name));
    return std::string(bytes.begin(), bytes.end());
  }

  // Runs a Python script in the temporary folder and answers what it printed; the exit status
  // goes to status.
  std::string RunPython(const std::string& script, int* status = nullptr)
  {
    WriteText("check.py", script);
    // The quotes keep a folder with spaces in one piece, and `&&` stops Python from running in
    // some other folder when the `cd` fails.
    const std::string command = "cd '" + root.string() + "' && python3 check.py";
    FILE* pipe = popen(command.c_str(), "r");
    std::string output;
    // When the pipe cannot be opened, status keeps the value the caller gave it. The tests start
    // it at -1, so this case does not pass for success.
    if (!pipe)
    {
      return output;
    }
    std::array<char, 4096> chunk;
    size_t count = 0;
    // The chunk has no terminating zero, so the count decides how much is appended. Reading up to
    // the end before pclose lets the script finish printing even when it writes more than the pipe
    // holds.
    while ((count = fread(chunk.data(), 1, chunk.size(), pipe)) > 0)
    {
      output.append(chunk.data(), count);
    }
    // pclose waits for the script and returns a wait status, not the exit code: a failed Python
    // assert exits with 1, which arrives as 256 on Linux and is unpacked to 1 below. A script
    // ended by a signal gives -1.
    const int result = pclose(pipe);
    if (status)
    {
      *status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
    }
    // The script shares the folder with the test's files, so it has to go before a test compares
    // the listing of root.
    std::filesystem::remove(Native("check.py"));
    return output;
  }

  int RunIn(const std::string& command) { return RunCommand("cd '" + root.string() + "' && " + command); }

  // Names of the entries, walked with the reader.
  std::vector<std::string> Names(XFILEUNZIP& archive)
  {
    std::vector<std::string> names;
    // The position of the walk is held by the archive, not by the entry, so an entry can be
    // deleted before the next one is asked for.
    for (XFILECMPZIP* entry = archive.GotoFirstFile(); entry; entry = archive.GotoNextFile())
    {
      const std::u16string name(entry->GetName());
      // Each UTF-16 unit is narrowed to one char, which is right for ASCII names only; the tests
      // walk no others with this helper.
      names.emplace_back(name.begin(), name.end());
      delete entry;
    }
    return names;
  }

  std::vector<std::string> FilesIn(const std::filesystem::path& folder) const
  {
    std::vector<std::string> names;
    for (const auto& item : std::filesystem::directory_iterator(folder))
    {
      names.push_back(item.path().filename().string());
    }
    // directory_iterator gives no fixed order. After sorting, a test can compare the list with a
    // literal one written in byte order.
    std::sort(names.begin(), names.end());
    return names;
  }
};
} // namespace

TEST_F(XFileZipTest, WrittenArchivesPassUnzipAndPython)
{
  const std::vector<uint8_t> binary = Pattern(5000);
  WriteBytes(Native("data.bin"), binary);
  // 3000 letters and the four bytes of "end\n" make the 3004 bytes expected in the report below.
  WriteText("text.txt", std::string(3000, 'x') + "end\n");
  WriteText("empty.txt", "");

  XFILEZIP zip;
  ASSERT_TRUE(zip.Open(PathOf("out.zip")));
  EXPECT_TRUE(zip.AddFile(PathOf("data.bin"), XT("data.bin")));
  EXPECT_TRUE(zip.AddFile(PathOf("text.txt"), XT("folder/text.txt")));
  // An empty file is an empty entry, not a failure.
  EXPECT_TRUE(zip.AddFile(PathOf("empty.txt"), XT("empty.txt")));
  // A name beyond ASCII goes in as UTF-8, marked so.
  EXPECT_TRUE(zip.AddFile(PathOf("text.txt"), u"caf\u00e9.txt"));
  ASSERT_TRUE(zip.Close());

  // `unzip -t` unpacks each entry and compares its CRC-32, so this checks the data as well as the
  // directory.
  EXPECT_EQ(RunIn("unzip -tq out.zip > /dev/null"), 0);
  int status = -1;
  // testzip answers None when every entry's checksum matches. Any failed assert ends the script
  // with a non-zero status, so status has to be checked along with the report.
  const std::string report = RunPython(R"(
import zipfile
with zipfile.ZipFile('out.zip') as z:
    assert z.testzip() is None
    for info in z.infolist():
        print(info.filename, info.file_size, info.compress_type, info.flag_bits & 0x800)
    assert z.read('data.bin') == open('data.bin', 'rb').read()
    assert z.read('folder/text.txt') == open('text.txt', 'rb').read()
    assert z.read('café.txt') == open('text.txt', 'rb').read()
)",
                                       &status);
  EXPECT_EQ(status, 0);
  // The columns are name, size, compression method and the UTF-8 flag. Method 8 is deflate and 0
  // is stored, which is what the empty file gets. The flag is bit 11, 0x800, so it prints as 2048
  // for the one name beyond ASCII and as 0 for the others.
  EXPECT_EQ(report, "data.bin 5000 8 0\n"
                    "folder/text.txt 3004 8 0\n"
                    "empty.txt 0 0 0\n"
                    "café.txt 3004 8 2048\n");
}

TEST_F(XFileZipTest, OpenAppendsToAnArchiveOrCreatesOne)
{
  WriteText("a.txt", "first\n");
  WriteText("b.txt", "second\n");
  ASSERT_EQ(RunIn("zip -q tool.zip a.txt"), 0);

  XFILEZIP zip;
  ASSERT_TRUE(zip.Open(PathOf("tool.zip")));
  EXPECT_TRUE(zip.AddFile(PathOf("b.txt"), XT("b.txt")));
  ASSERT_TRUE(zip.Close());
  // A missing archive is created.
  ASSERT_TRUE(zip.Open(PathOf("new.zip")));
  EXPECT_TRUE(zip.AddFile(PathOf("a.txt"), XT("a.txt")));
  ASSERT_TRUE(zip.Close());

  EXPECT_EQ(RunIn("unzip -tq tool.zip > /dev/null && unzip -tq new.zip > /dev/null"), 0);
  XFILEUNZIP archive;
  ASSERT_TRUE(archive.Open(PathOf("tool.zip")));
  // The entry the zip tool wrote is still there and comes first; the appended one follows it.
  EXPECT_EQ(Names(archive), (std::vector<std::string>{"a.txt", "b.txt"}));
  // The reader still holds tool.zip here. Opening another archive without a Close in between has
  // to replace it, with no entry of the first showing up in the walk.
  ASSERT_TRUE(archive.Open(PathOf("new.zip")));
  EXPECT_EQ(Names(archive), (std::vector<std::string>{"a.txt"}));
}

TEST_F(XFileZipTest, OpenLeavesAFileThatIsNotAnArchiveAlone)
{
  WriteText("notes.txt", "not an archive, and worth keeping\n");
  XFILEZIP zip;
  // Open creates a missing file and appends to an archive, but a file with other content is
  // refused before anything is written to it.
  EXPECT_FALSE(zip.Open(PathOf("notes.txt")));
  EXPECT_EQ(ReadText("notes.txt"), "not an archive, and worth keeping\n");
  EXPECT_NE(TraceLines().find("XFILEZIP::Open"), std::string::npos);
}

TEST_F(XFileZipTest, AddFileNamesTheEntry)
{
  WriteText("log.txt", "entry\n");
  XFILEZIP zip;
  ASSERT_TRUE(zip.Open(PathOf("names.zip")));
  EXPECT_TRUE(zip.AddFile(PathOf("log.txt"), XT("log.txt")));
  // Without a name only the file name goes in, never the absolute source path.
  EXPECT_TRUE(zip.AddFile(PathOf("log.txt"), XT("")));
  EXPECT_TRUE(zip.AddFile(PathOf("log.txt"), nullptr));
  // A missing source fails on its own: the archive stays usable, Close succeeds, and the walk
  // below finds three entries, not four.
  EXPECT_FALSE(zip.AddFile(PathOf("missing.txt"), XT("missing.txt")));
  ASSERT_TRUE(zip.Close());

  XFILEUNZIP archive;
  ASSERT_TRUE(archive.Open(PathOf("names.zip")));
  // The writer does not reject a name it has already used; all three calls add an entry of their
  // own.
  EXPECT_EQ(Names(archive), (std::vector<std::string>{"log.txt", "log.txt", "log.txt"}));
}

TEST_F(XFileZipTest, GetCRC32MatchesZlibFromThePosition)
{
  WriteBytes(Native("data.bin"), Pattern(3000, 7));
  // Python computes the reference for the whole file and for the parts from 100 and from 2048 to
  // the end. print puts spaces between the values and a newline after the last, a format the loop
  // below reproduces.
  const std::string expected = RunPython(R"(
import zlib
data = open('data.bin', 'rb').read()
print(zlib.crc32(data), zlib.crc32(data[100:]), zlib.crc32(data[2048:]))
)");
  XFILE* file = factory->CreateFile();
  ASSERT_NE(file, nullptr);
  XFILEZIP zip;
  // The file has been created but not opened, and the answer is 0 rather than a failure of another
  // kind.
  EXPECT_EQ(zip.GetCRC32(file), 0u);
  ASSERT_TRUE(file->Open(Path("data.bin").c_str(), true));
  std::string got;
  for (const int32_t start : {0, 100, 2048})
  {
    ASSERT_TRUE(file->SetPosition(start));
    got += std::to_string(zip.GetCRC32(file)) + (start == 2048 ? "\n" : " ");
    int32_t position = -1;
    ASSERT_TRUE(file->GetPosition(position));
    // The checksum is taken from the current position to the end, and the position is put back
    // afterwards, so a caller can go on reading where it was.
    EXPECT_EQ(position, start);
  }
  EXPECT_EQ(got, expected);
  file->Close();
  // The file came from the factory and goes back to it instead of being deleted here.
  factory->DeleteFile(file);
}

TEST_F(XFileZipTest, ReadsArchivesOfTheZipTool)
{
  std::filesystem::create_directory(Native("dir"));
  WriteText("a.txt", "alpha\n");
  WriteBytes(Native("dir/b.bin"), Pattern(4000, 3));
  // Without `-r` the tool adds just what is named, so `dir` becomes an entry of its own. The order
  // is a.txt, dir/, dir/b.bin, at indexes 0, 1 and 2.
  ASSERT_EQ(RunIn("zip -q tool.zip a.txt dir dir/b.bin"), 0);
  const std::string reference = RunPython(R"(
import zipfile
for info in zipfile.ZipFile('tool.zip').infolist():
    print(info.filename, info.file_size, info.compress_size, info.CRC)
)");

  XFILEUNZIP archive;
  ASSERT_TRUE(archive.Open(PathOf("tool.zip")));
  EXPECT_EQ(archive.GetNFiles(), 3);
  std::string listed;
  std::vector<bool> directories;
  for (XFILECMPZIP* entry = archive.GotoFirstFile(); entry; entry = archive.GotoNextFile())
  {
    const std::u16string name(entry->GetName());
    // The line is built exactly as Python prints it, so one string comparison covers names, order,
    // both sizes and the CRC-32 of all entries.
    listed += std::string(name.begin(), name.end()) + " " + std::to_string(entry->GetUncompressedSize()) +
              " " + std::to_string(entry->GetCompressedSize()) + " " + std::to_string(entry->GetCRC()) + "\n";
    directories.push_back(entry->IsDirectory());
    delete entry;
  }
  EXPECT_EQ(listed, reference);
  EXPECT_EQ(directories, (std::vector<bool>{false, true, false}));

  // Found by name (case-sensitive) and by index.
  std::unique_ptr<XFILECMPZIP> byName(archive.GotoFile(XT("dir/b.bin")));
  ASSERT_NE(byName, nullptr);
  EXPECT_EQ(byName->GetUncompressedSize(), 4000u);
  EXPECT_EQ(archive.GotoFile(XT("DIR/B.BIN")), nullptr);
  std::unique_ptr<XFILECMPZIP> byIndex(archive.GotoFile(1));
  ASSERT_NE(byIndex, nullptr);
  EXPECT_EQ(std::u16string(byIndex->GetName()), u"dir/");
  // With three entries the valid indexes are 0 to 2. The first one past the end and a negative one
  // both give a null entry.
  EXPECT_EQ(archive.GotoFile(3), nullptr);
  EXPECT_EQ(archive.GotoFile(-1), nullptr);

  // Reading an entry piece by piece.
  std::unique_ptr<XFILECMPZIP> entry(archive.GotoFile(XT("a.txt")));
  ASSERT_NE(entry, nullptr);
  ASSERT_TRUE(entry->Open(XSTRING()));
  uint8_t bytes[16] = {};
  EXPECT_TRUE(entry->Read(bytes, 3u));
  uint32_t position = 0;
  EXPECT_TRUE(entry->GetPosition(position));
  EXPECT_EQ(position, 3u);
  EXPECT_FALSE(entry->IsEOF());
  // Of the 6 bytes in "alpha\n", 3 are left, but 16 are asked for. Read answers false and still
  // delivers "ha\n", setting size to 3, so a false answer does not mean that nothing was read.
  uint32_t size = sizeof(bytes);
  EXPECT_FALSE(entry->Read(bytes + 3, &size));
  EXPECT_EQ(size, 3u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), 6), "alpha\n");
  EXPECT_TRUE(entry->IsEOF());
  EXPECT_TRUE(entry->Close());

  std::filesystem::create_directory(Native("out"));
  // The folder is given without a closing slash and the file gets a new name, so the entry's own
  // folder `dir` is not needed under `out`. The call by index below gives the slash and keeps the
  // entry's name.
  EXPECT_TRUE(archive.ExtractFile(XT("dir/b.bin"), PathOf("out"), XT("b.bin")));
  EXPECT_EQ(ReadBytes(Native("out/b.bin")), Pattern(4000, 3));
  EXPECT_TRUE(archive.ExtractFile(0, PathOf("out/")));
  EXPECT_EQ(ReadText("out/a.txt"), "alpha\n");
  EXPECT_FALSE(archive.ExtractFile(XT("missing.txt"), PathOf("out/")));
  EXPECT_TRUE(archive.Close());
  // Nothing is open any more, so a second Close answers false.
  EXPECT_FALSE(archive.Close());
}

TEST_F(XFileZipTest, EmptyArchiveOfTheZipTool)
{
  WriteText("a.txt", "alpha\n");
  ASSERT_EQ(RunIn("zip -q empty.zip a.txt && zip -q -d empty.zip a.txt"), 0);
  // 22 bytes is the size of the end-of-directory record without a comment, and here it is the
  // whole archive: no entries and no directory records.
  ASSERT_EQ(std::filesystem::file_size(Native("empty.zip")), 22u);

  XFILEUNZIP archive;
  ASSERT_TRUE(archive.Open(PathOf("empty.zip")));
  EXPECT_EQ(archive.GetNFiles(), 0);
  EXPECT_EQ(archive.GotoFirstFile(), nullptr);
  EXPECT_EQ(archive.GotoFile(0), nullptr);
  EXPECT_FALSE(archive.DelFile(0));
  archive.Close();

  XFILEZIP zip;
  // Unlike a file of plain text, an archive without entries is accepted for appending.
  ASSERT_TRUE(zip.Open(PathOf("empty.zip")));
  EXPECT_TRUE(zip.AddFile(PathOf("a.txt"), XT("a.txt")));
  ASSERT_TRUE(zip.Close());
  EXPECT_EQ(RunIn("unzip -tq empty.zip > /dev/null"), 0);
}

TEST_F(XFileZipTest, PasswordsOfTheZipToolAndOfTheWriter)
{
  WriteText("secret.txt", "the secret text\n");
  ASSERT_EQ(RunIn("zip -q -P letmein tool.zip secret.txt"), 0);
  std::filesystem::create_directory(Native("out"));

  XFILEUNZIP archive;
  ASSERT_TRUE(archive.Open(PathOf("tool.zip")));
  std::unique_ptr<XFILECMPZIP> entry(archive.GotoFirstFile());
  ASSERT_NE(entry, nullptr);
  EXPECT_TRUE(entry->IsEncrypted());
  entry.reset();
  // A wrong or missing password extracts nothing and leaves no file behind.
  EXPECT_FALSE(archive.ExtractFile(0, PathOf("out/"), nullptr, XT("wrong")));
  EXPECT_FALSE(archive.ExtractFile(0, PathOf("out/")));
  EXPECT_FALSE(std::filesystem::exists(Native("out/secret.txt")));
  EXPECT_TRUE(archive.ExtractFile(0, PathOf("out/"), nullptr, XT("letmein")));
  EXPECT_EQ(ReadText("out/secret.txt"), "the secret text\n");
  archive.Close();

  // The writer's own encryption, deflated over several blocks and stored for an empty file.
  WriteBytes(Native("big.bin"), Pattern(20000, 5));
  WriteText("empty.txt", "");
  XFILEZIP zip;
  ASSERT_TRUE(zip.Open(PathOf("mine.zip")));
  EXPECT_TRUE(zip.AddFile(PathOf("secret.txt"), XT("secret.txt"), XT("letmein")));
  EXPECT_TRUE(zip.AddFile(PathOf("big.bin"), XT("big.bin"), XT("letmein")));
  EXPECT_TRUE(zip.AddFile(PathOf("empty.txt"), XT("empty.txt"), XT("letmein")));
  ASSERT_TRUE(zip.Close());
  EXPECT_EQ(RunIn("unzip -tq -P letmein mine.zip > /dev/null"), 0);
  int status = -1;
  // Bit 0 of the flags marks an encrypted entry, and it has to be set for the empty file too.
  // Python decrypts with the traditional zip scheme, so reading the data back shows that the
  // writer uses that scheme.
  RunPython(R"(
import zipfile
z = zipfile.ZipFile('mine.zip')
assert all(info.flag_bits & 1 for info in z.infolist())
assert z.read('secret.txt', pwd=b'letmein') == b'the secret text\n'
assert z.read('big.bin', pwd=b'letmein') == open('big.bin', 'rb').read()
assert z.read('empty.txt', pwd=b'letmein') == b''
)",
            &status);
  EXPECT_EQ(status, 0);
  ASSERT_TRUE(archive.Open(PathOf("mine.zip")));
  EXPECT_TRUE(archive.ExtractFile(XT("big.bin"), PathOf("out/"), nullptr, XT("letmein")));
  EXPECT_EQ(ReadBytes(Native("out/big.bin")), Pattern(20000, 5));
  // The target gets a name not used before, because out/big.bin already exists from the extraction
  // above and would hide a file left behind by the failed one.
  EXPECT_FALSE(archive.ExtractFile(XT("big.bin"), PathOf("out/"), XT("other.bin"), XT("letmeout")));
  EXPECT_FALSE(std::filesystem::exists(Native("out/other.bin")));
}

TEST_F(XFileZipTest, ExtractionNeverLeavesItsFolder)
{
  // Two levels are needed to see an escape: from deep/target, `../up.txt` and `a/../../up2.txt`
  // would both land in deep, while the absolute name would land in root. All three folders are
  // listed at the end.
  std::filesystem::create_directories(Native("deep/target"));
  int status = -1;
  RunPython(R"(
import os, zipfile
with zipfile.ZipFile('evil.zip', 'w') as z:
    for name in ['../up.txt', os.path.abspath('abs.txt'), 'a/../../up2.txt', '..\\up3.txt', 'ok/..x', 'fine.txt']:
        info = zipfile.ZipInfo('x')
        info.filename = name  # ZipInfo would clean the name; the hostile form is wanted
        z.writestr(info, b'payload ' + name.encode())
)",
            &status);
  ASSERT_EQ(status, 0);

  XFILEUNZIP archive;
  ASSERT_TRUE(archive.Open(PathOf("evil.zip")));
  const XPATH target = PathOf("deep/target/");
  // Indexes 0 to 3 are a leading `..`, an absolute path, a path that climbs out after going down
  // one folder, and a `..` followed by a backslash.
  EXPECT_FALSE(archive.ExtractFile(0, target));
  EXPECT_FALSE(archive.ExtractFile(1, target));
  EXPECT_FALSE(archive.ExtractFile(2, target));
  EXPECT_FALSE(archive.ExtractFile(3, target));
  // A part that merely begins with two dots is an ordinary name; its folder does not exist.
  EXPECT_FALSE(archive.ExtractFile(4, target));
  // The same entry extracts once it is given a plain name, so its data was readable and the
  // refusal above came from the path.
  EXPECT_TRUE(archive.ExtractFile(4, target, XT("renamed.txt")));
  // A hostile target name is refused the same way.
  EXPECT_FALSE(archive.ExtractFile(5, target, XT("../sneaky.txt")));
  EXPECT_TRUE(archive.ExtractFile(5, target));
  EXPECT_NE(TraceLines().find("XFILEUNZIP::ExtractFile"), std::string::npos);

  EXPECT_EQ(FilesIn(root), (std::vector<std::string>{"deep", "evil.zip"}));
  EXPECT_EQ(FilesIn(Native("deep")), (std::vector<std::string>{"target"}));
  EXPECT_EQ(FilesIn(Native("deep/target")), (std::vector<std::string>{"fine.txt", "renamed.txt"}));
}

TEST_F(XFileZipTest, DelFileRebuildsWithoutTheEntry)
{
  std::filesystem::create_directory(Native("a"));
  WriteText("one.txt", "one\n");
  WriteText("a/b.txt", "bee\n");
  WriteText("three.txt", "three\n");
  ASSERT_EQ(RunIn("zip -q three.zip one.txt a/b.txt three.txt"), 0);

  XFILEUNZIP archive;
  ASSERT_TRUE(archive.Open(PathOf("three.zip")));
  EXPECT_TRUE(archive.DelFile(0));
  // The walk works without another Open, so the archive object follows its rebuilt file. Indexes
  // move up as well: three.txt was 2 and is now 1, which is what the next DelFile removes.
  EXPECT_EQ(Names(archive), (std::vector<std::string>{"a/b.txt", "three.txt"}));
  // The entry in a folder went through a#TEMPO#_b.txt; no temporary file is left.
  EXPECT_EQ(FilesIn(root), (std::vector<std::string>{"a", "one.txt", "three.txt", "three.zip"}));
  EXPECT_TRUE(archive.DelFile(1));
  EXPECT_EQ(Names(archive), (std::vector<std::string>{"a/b.txt"}));
  archive.Close();

  int status = -1;
  const std::string content = RunPython(R"(
import zipfile
z = zipfile.ZipFile('three.zip')
assert z.testzip() is None
print(z.read('a/b.txt').decode(), end='')
)",
                                        &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(content, "bee\n");
  EXPECT_EQ(RunIn("unzip -tq three.zip > /dev/null"), 0);
}

TEST_F(XFileZipTest, DelFileKeepsDuplicateNamesApartAndEncryption)
{
  int status = -1;
  // zipfile warns about a repeated name but writes it all the same, which gives two entries that
  // only their index or their data can tell apart.
  RunPython(R"(
import warnings, zipfile
warnings.simplefilter('ignore')
with zipfile.ZipFile('dup.zip', 'w') as z:
    z.writestr('same.txt', b'first')
    z.writestr('same.txt', b'second')
    z.writestr('dir/', b'')
    z.writestr('last.txt', b'last')
)",
            &status);
  ASSERT_EQ(status, 0);
  XFILEUNZIP archive;
  ASSERT_TRUE(archive.Open(PathOf("dup.zip")));
  std::filesystem::create_directory(Native("out"));
  // By index the second of the two is reached; its name alone would not say which one is meant.
  EXPECT_TRUE(archive.ExtractFile(1, PathOf("out/")));
  EXPECT_EQ(ReadText("out/same.txt"), "second");
  EXPECT_TRUE(archive.DelFile(0));
  EXPECT_EQ(Names(archive), (std::vector<std::string>{"same.txt", "dir/", "last.txt"}));
  std::unique_ptr<XFILECMPZIP> folder(archive.GotoFile(1));
  ASSERT_NE(folder, nullptr);
  EXPECT_TRUE(folder->IsDirectory());
  folder.reset();
  EXPECT_TRUE(archive.ExtractFile(0, PathOf("out/")));
  EXPECT_EQ(ReadText("out/same.txt"), "second");
  archive.Close();

  // Entries that were encrypted are encrypted again in the rebuilt archive.
  WriteText("s1.txt", "secret one\n");
  WriteText("s2.txt", "secret two\n");
  ASSERT_EQ(RunIn("zip -q -P pw enc.zip s1.txt s2.txt"), 0);
  ASSERT_TRUE(archive.Open(PathOf("enc.zip")));
  // The entry that stays has to be decrypted to be carried over, so without the password the
  // removal fails even though the entry to remove is another one.
  EXPECT_FALSE(archive.DelFile(0));
  EXPECT_TRUE(archive.DelFile(0, XT("pw")));
  archive.Close();
  const std::string flags = RunPython(R"(
import zipfile
z = zipfile.ZipFile('enc.zip')
print([(i.filename, i.flag_bits & 1) for i in z.infolist()], z.read('s2.txt', pwd=b'pw'))
)");
  // Python prints bytes in their literal form, so the newline inside the secret appears as a
  // backslash and an n. The last newline comes from print itself.
  EXPECT_EQ(flags, "[('s2.txt', 1)] b'secret two\\n'\n");
}

TEST_F(XFileZipTest, FailedDelFileLeavesTheArchiveAsItWas)
{
  // The stored data of the second entry is damaged: its CRC-32 no longer matches.
  int status = -1;
  // ZipFile stores without compression by default, so the text can be found in the raw bytes.
  // Flipping the first byte changes 'b', 0x62, to 0x9D while the recorded checksum stays the same.
  RunPython(R"(
import zipfile
with zipfile.ZipFile('bad.zip', 'w') as z:
    z.writestr('good.txt', b'good data')
    z.writestr('bad.txt', b'bad data here')
    z.writestr('other.txt', b'other')
data = bytearray(open('bad.zip', 'rb').read())
at = data.find(b'bad data here')
data[at] ^= 0xFF
open('bad.zip', 'wb').write(data)
)",
            &status);
  ASSERT_EQ(status, 0);
  const std::vector<uint8_t> before = ReadBytes(Native("bad.zip"));
  // A temporary archive left over from an interrupted rebuild.
  WriteText("#TEMPO#_bad.zip", "left over");

  XFILEUNZIP archive;
  ASSERT_TRUE(archive.Open(PathOf("bad.zip")));
  // Removing entry 0 means carrying over the damaged entry 1, and that stops the rebuild. Index 3
  // on the next line is simply past the last entry.
  EXPECT_FALSE(archive.DelFile(0));
  EXPECT_FALSE(archive.DelFile(3));
  EXPECT_EQ(ReadBytes(Native("bad.zip")), before);
  // The temporary archive is gone as well, although both removals failed.
  EXPECT_EQ(FilesIn(root), (std::vector<std::string>{"bad.zip"}));
  EXPECT_NE(TraceLines().find("XFILEUNZIP::DelFile"), std::string::npos);
  // Still open and readable afterwards.
  EXPECT_EQ(archive.GetNFiles(), 3);
  // Removing the damaged entry itself works, and the stale temporary archive did not leak in.
  WriteText("#TEMPO#_bad.zip", "left over");
  // The damaged entry is the one left out, so the rebuild has only intact entries to carry over.
  EXPECT_TRUE(archive.DelFile(1));
  EXPECT_EQ(Names(archive), (std::vector<std::string>{"good.txt", "other.txt"}));
}

TEST_F(XFileZipTest, DamagedArchivesAreRefused)
{
  // The four leading bytes are the signature of an end-of-directory record, but no valid record
  // follows, so finding the signature is not enough to accept a file.
  WriteText("junk.zip", "PK\x05\x06 this is not really an archive");
  WriteText("short.zip", "");
  XFILEUNZIP archive;
  EXPECT_FALSE(archive.Open(PathOf("junk.zip")));
  EXPECT_FALSE(archive.Open(PathOf("short.zip")));
  EXPECT_FALSE(archive.Open(PathOf("missing.zip")));
  EXPECT_FALSE(archive.Open(XPATH()));
  // After failed opens the object can still be used: it counts no entries, hands out null and
  // removes nothing.
  EXPECT_EQ(archive.GetNFiles(), 0);
  EXPECT_EQ(archive.GotoFirstFile(), nullptr);
  EXPECT_FALSE(archive.DelFile(0));
  EXPECT_NE(TraceLines().find("XFILEUNZIP::Open"), std::string::npos);

  // The directory record of the second of three entries is damaged: the walk stops there, and a
  // rebuild does not drop the entries it cannot read.
  int status = -1;
  // PK\x01\x02 starts each record of the central directory. Searching again from first + 4 skips
  // the signature already found and reaches the record of b.txt. Only its first two bytes are
  // overwritten, so the data of all three entries and the total in the end record stay intact.
  RunPython(R"(
import zipfile
with zipfile.ZipFile('cut.zip', 'w') as z:
    for name in ['a.txt', 'b.txt', 'c.txt']:
        z.writestr(name, name.encode())
data = bytearray(open('cut.zip', 'rb').read())
first = data.find(b'PK\x01\x02')
second = data.find(b'PK\x01\x02', first + 4)
data[second:second + 2] = b'XX'
open('cut.zip', 'wb').write(data)
)",
            &status);
  ASSERT_EQ(status, 0);
  const std::vector<uint8_t> before = ReadBytes(Native("cut.zip"));
  ASSERT_TRUE(archive.Open(PathOf("cut.zip")));
  // The count covers the entries the walk can reach, here a.txt alone, and not the three announced
  // by the end record.
  EXPECT_EQ(archive.GetNFiles(), 1);
  EXPECT_NE(TraceLines().find("XFILEUNZIP::GotoNextFile"), std::string::npos);
  // Index 0 is valid, but a rebuild from the one readable entry would lose c.txt, whose record is
  // intact. The removal is refused and the file keeps its bytes.
  EXPECT_FALSE(archive.DelFile(0));
  EXPECT_EQ(ReadBytes(Native("cut.zip")), before);
}
