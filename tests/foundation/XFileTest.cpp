// Platform file: exact reads and writes, sizes, block removal and insertion, erasure, moves,
// the C stream and UTF-8 names, checked against the bytes on disk.
#include "FileTestSupport.h"
#include "ReadOnlyTestSupport.h"

#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "XBuffer.h"
#include "XFile.h"
#include "XFileContainer.h"
#include "XLinuxFile.h"

using namespace filetest;

namespace
{
// Gives each test one XFILE from the factory. Tests hand it names from Path, in UTF-16, and check
// the same files through Native with the standard library, so the class under test never vouches
// for itself.
class XFileTest : public FilesFixture
{
protected:
  void SetUp() override
  {
    FilesFixture::SetUp();
    file = factory->CreateFile();
    // A fatal failure in SetUp keeps the test body from running, so the tests may use file without
    // checking it.
    ASSERT_NE(file, nullptr);
  }

  void TearDown() override
  {
    // The file goes back to the factory that made it, before the base class takes down its own
    // set-up.
    factory->DeleteFile(file);
    FilesFixture::TearDown();
  }

  XFILE* file = nullptr;
};

// A file whose reads fail wherever they touch [badFrom, badTo), as a bad sector would.
class UNREADABLEFILE : public XLINUXFILE
{
public:
  // The range takes in badFrom but not badTo: 30000 and 30001 make a single bad byte.
  UNREADABLEFILE(int32_t from, int32_t to) : badFrom(from), badTo(to) {}

  using XLINUXFILE::Read;
  // Fails the whole read if any of its bytes is bad: with a bad byte at 30,000, a read of 8,192
  // from 29,000 fails and one from 30,001 goes through. Overriding this one form of Read would
  // hide the inherited ones, hence the using line above.
  bool Read(uint8_t* buffer, int32_t size) override
  {
    int32_t position = 0;
    if (GetPosition(position) && position < badTo && position + size > badFrom)
      return false;
    return XLINUXFILE::Read(buffer, size);
  }

private:
  int32_t badFrom;
  int32_t badTo;
};

// Stretches an empty file with ftruncate, so the size is reported while no data is written. The
// ASSERTs only leave this helper; the calling test goes on after a failure.
void MakeSparse(const std::filesystem::path& path, off_t size)
{
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, size), 0);
  close(fd);
}
} // namespace

// Covers both forms of Read. The one that takes a number tells only whether every byte came; the
// one that takes a pointer also puts the count that came into it.
TEST_F(XFileTest, ReadsExactlyAndReportsShortReads)
{
  const std::vector<uint8_t> data = Pattern(20000);
  WriteBytes(Native("data.bin"), data);

  ASSERT_TRUE(file->Open(Path("data.bin").c_str(), true));
  EXPECT_EQ(file->GetSize(), 20000);
  std::vector<uint8_t> got(20000);
  ASSERT_TRUE(file->Read(got.data(), 20000));
  EXPECT_EQ(got, data);

  // At the very end: false, and nothing came.
  int32_t size = 10;
  // The read before has left the position at 20,000, the end.
  EXPECT_FALSE(file->Read(got.data(), &size));
  EXPECT_EQ(size, 0);

  // Near the end: false, with the count of the bytes that did come.
  ASSERT_TRUE(file->SetPosition(19990));
  // Only 10 bytes lie between 19,990 and the end at 20,000.
  size = 100;
  EXPECT_FALSE(file->Read(got.data(), &size));
  EXPECT_EQ(size, 10);
  EXPECT_TRUE(std::equal(got.begin(), got.begin() + 10, data.end() - 10));

  ASSERT_TRUE(file->SetPosition(19990));
  EXPECT_FALSE(file->Read(got.data(), 11));
  // Sets the position again, so the test doesn't lean on where a failed read leaves it.
  ASSERT_TRUE(file->SetPosition(19990));
  EXPECT_TRUE(file->Read(got.data(), 10));
}

TEST_F(XFileTest, PositionsPastTheEndAreRefused)
{
  WriteBytes(Native("data.bin"), Pattern(3000));
  ASSERT_TRUE(file->Open(Path("data.bin").c_str(), true));

  int32_t position = -5;
  // -1 stands for the end of the file and is the one negative value taken; -2 is refused below.
  ASSERT_TRUE(file->SetPosition(-1));
  ASSERT_TRUE(file->GetPosition(position));
  EXPECT_EQ(position, 3000);

  ASSERT_TRUE(file->SetPosition(100));
  // One byte past the end is already too far. A refused call must leave the position alone, which
  // the 100 read back confirms.
  EXPECT_FALSE(file->SetPosition(3001));
  EXPECT_FALSE(file->SetPosition(-2));
  ASSERT_TRUE(file->GetPosition(position));
  EXPECT_EQ(position, 100);
}

TEST_F(XFileTest, SetSizeOnlyShortens)
{
  const std::vector<uint8_t> data = Pattern(3000);
  WriteBytes(Native("data.bin"), data);

  ASSERT_TRUE(file->Open(Path("data.bin").c_str(), true));
  EXPECT_FALSE(file->SetSize(10)); // read-only
  // Opens again without a Close in between; the new access replaces the read-only one.
  ASSERT_TRUE(file->Open(Path("data.bin").c_str(), false));
  // Even one byte more is refused, and the size on disk shows that nothing was stretched.
  EXPECT_FALSE(file->SetSize(3001));
  EXPECT_EQ(std::filesystem::file_size(Native("data.bin")), 3000u);

  ASSERT_TRUE(file->SetSize(1000));
  EXPECT_EQ(file->GetSize(), 1000);
  file->Close();
  EXPECT_EQ(ReadBytes(Native("data.bin")), std::vector<uint8_t>(data.begin(), data.begin() + 1000));
}

TEST_F(XFileTest, WritesRefreshTheSizeAndCreateEmpties)
{
  WriteBytes(Native("data.bin"), Pattern(100));
  // The file already holds 100 bytes, so this shows that Create empties an existing file.
  ASSERT_TRUE(file->Create(Path("data.bin").c_str()));
  EXPECT_EQ(file->GetSize(), 0);
  EXPECT_EQ(std::filesystem::file_size(Native("data.bin")), 0u);

  std::vector<uint8_t> expected = Pattern(5000, 7);
  ASSERT_TRUE(file->Write(expected.data(), 5000));
  EXPECT_EQ(file->GetSize(), 5000);
  const std::vector<uint8_t> patch = Pattern(10, 9);
  // Bytes 2,000 to 2,009 are overwritten in place, so the size must stay 5,000 and not grow by 10.
  ASSERT_TRUE(file->SetPosition(2000));
  ASSERT_TRUE(file->Write(patch.data(), 10));
  std::copy(patch.begin(), patch.end(), expected.begin() + 2000);
  EXPECT_EQ(file->GetSize(), 5000);
  ASSERT_TRUE(file->Close());
  // A second Close finds nothing open and says so with false.
  EXPECT_FALSE(file->Close());
  EXPECT_EQ(ReadBytes(Native("data.bin")), expected);

  ASSERT_TRUE(file->Open(Path("data.bin").c_str(), true));
  EXPECT_FALSE(file->Write(patch.data(), 10));
  EXPECT_EQ(ReadBytes(Native("data.bin")), expected);
}

TEST_F(XFileTest, OnlyRegularFilesOpenAndAFailedOpenSaysWhy)
{
  std::filesystem::create_directory(Native("folder"));
  // Opening a FIFO normally waits for a partner at the other end, so an open that didn't guard
  // against it would hang the test.
  ASSERT_EQ(mkfifo(Native("fifo").c_str(), 0644), 0);
  WriteBytes(Native("locked"), {1, 2, 3});
  std::filesystem::permissions(Native("locked"), std::filesystem::perms::none);

  struct CASE
  {
    std::u16string path;
    XFILEOPENFAILURE why;
  };
  // A FIFO must neither open nor block the open.
  const CASE cases[] = {
      {Path("folder"), XFILEOPENFAILURE_FOLDER},       {Path("folder/"), XFILEOPENFAILURE_FOLDER},
      {Path("fifo"), XFILEOPENFAILURE_NOTREGULAR},     {XT("/dev/null"), XFILEOPENFAILURE_NOTREGULAR},
      {Path("missing"), XFILEOPENFAILURE_MISSING},     {Path("missing/below"), XFILEOPENFAILURE_MISSING},
      {Path("locked"), XFILEOPENFAILURE_NOPERMISSION}, {std::u16string(), XFILEOPENFAILURE_OTHER},
  };
  // The locked case needs mode bits that bind this process, and root normally passes over them.
  // The check below stops the test when that can't be arranged.
  readonlytest::WITHOUTOVERRIDE modes;
  ASSERT_TRUE(modes.IsActive());
  for (const CASE& test : cases)
  {
    SCOPED_TRACE(std::string(test.path.begin(), test.path.end()));
    // Exist is false for each of these, also for the folder, the FIFO and the locked file, which
    // are all there on disk.
    EXPECT_FALSE(file->Exist(test.path.c_str()));
    EXPECT_FALSE(file->Open(test.path.c_str(), true));
    EXPECT_EQ(file->GetOpenFailure(), test.why);
    // Write access must fail for the same reason as read access, so the reason depends on the path
    // and not on the mode.
    EXPECT_FALSE(file->Open(test.path.c_str(), false));
    EXPECT_EQ(file->GetOpenFailure(), test.why);
    EXPECT_FALSE(file->IsOpen());
  }
  EXPECT_FALSE(file->Create(Path("folder").c_str()));
  EXPECT_EQ(file->GetOpenFailure(), XFILEOPENFAILURE_FOLDER);
  EXPECT_FALSE(file->Open(nullptr, true));

  // A success clears the reason of the failure before it.
  ASSERT_TRUE(file->Create(Path("made").c_str()));
  EXPECT_EQ(file->GetOpenFailure(), XFILEOPENFAILURE_NONE);
  EXPECT_TRUE(std::filesystem::is_directory(Native("folder")));
  std::filesystem::permissions(Native("locked"), std::filesystem::perms::owner_all);
}

TEST_F(XFileTest, ExistClosesTheOpenFile)
{
  WriteBytes(Native("a.bin"), Pattern(10));
  WriteBytes(Native("b.bin"), Pattern(10));
  ASSERT_TRUE(file->Open(Path("a.bin").c_str(), true));
  // Exist uses this same object, so a.bin is closed whatever the answer is. Callers must open
  // their file again after asking.
  EXPECT_TRUE(file->Exist(Path("b.bin").c_str()));
  EXPECT_FALSE(file->IsOpen());

  ASSERT_TRUE(file->Open(Path("a.bin").c_str(), true));
  EXPECT_FALSE(file->Exist(Path("missing.bin").c_str()));
  EXPECT_FALSE(file->IsOpen());
  // The path of a failed open is kept.
  EXPECT_EQ(std::u16string(file->GetPathFile().Get()), Path("missing.bin"));

  const XPATH path(Path("b.bin").c_str());
  EXPECT_TRUE(file->Exist(path));
  // Reopening by the stored path itself.
  ASSERT_TRUE(file->Open(path, true));
  // Open is handed its own path here, so it has to take the text before it changes the stored one;
  // b.bin must still be there afterwards.
  EXPECT_TRUE(file->Open(file->GetPathFile(), true));
  EXPECT_EQ(std::u16string(file->GetPathFile().Get()), Path("b.bin"));
}

TEST_F(XFileTest, EraseOverwritesWithZerosBeforeDeleting)
{
  // A second hard link keeps the content visible after the first name is gone.
  WriteBytes(Native("secret.bin"), Pattern(3000));
  ASSERT_EQ(link(Native("secret.bin").c_str(), Native("witness.bin").c_str()), 0);
  // With true the bytes are zeroed in place before the name goes, so the witness still has its
  // 3,000 bytes. With false, below, only the name is removed.
  ASSERT_TRUE(file->Erase(Path("secret.bin").c_str(), true));
  EXPECT_FALSE(std::filesystem::exists(Native("secret.bin")));
  EXPECT_EQ(ReadBytes(Native("witness.bin")), std::vector<uint8_t>(3000, 0));

  const std::vector<uint8_t> kept = Pattern(3000, 3);
  WriteBytes(Native("plain.bin"), kept);
  ASSERT_EQ(link(Native("plain.bin").c_str(), Native("witness2.bin").c_str()), 0);
  ASSERT_TRUE(file->Erase(Path("plain.bin").c_str(), false));
  EXPECT_FALSE(std::filesystem::exists(Native("plain.bin")));
  EXPECT_EQ(ReadBytes(Native("witness2.bin")), kept);

  EXPECT_FALSE(file->Erase(Path("missing.bin").c_str(), true));
  std::filesystem::create_directory(Native("folder"));
  // A folder is refused and must survive.
  EXPECT_FALSE(file->Erase(Path("folder").c_str(), false));
  EXPECT_TRUE(std::filesystem::is_directory(Native("folder")));
}

TEST_F(XFileTest, RenameNeverReplacesATarget)
{
  const std::vector<uint8_t> a = Pattern(500, 1);
  const std::vector<uint8_t> b = Pattern(700, 2);
  WriteBytes(Native("a.bin"), a);
  WriteBytes(Native("b.bin"), b);

  // On Linux a plain rename replaces an existing target without a word, so this refusal needs a
  // guard of its own.
  EXPECT_FALSE(file->Rename(Path("a.bin").c_str(), Path("b.bin").c_str()));
  EXPECT_EQ(ReadBytes(Native("a.bin")), a);
  EXPECT_EQ(ReadBytes(Native("b.bin")), b);

  const XSTRING from(Path("a.bin").c_str());
  const XSTRING to(Path("c.bin").c_str());
  ASSERT_TRUE(file->Rename(from, to));
  EXPECT_FALSE(std::filesystem::exists(Native("a.bin")));
  EXPECT_EQ(ReadBytes(Native("c.bin")), a);

  // Fails because the target's folder is missing, and c.bin keeps its name; the next call fails
  // for want of a source.
  EXPECT_FALSE(file->Rename(Path("c.bin").c_str(), Path("missing/c.bin").c_str()));
  EXPECT_FALSE(file->Rename(Path("missing.bin").c_str(), Path("d.bin").c_str()));
}

TEST_F(XFileTest, RemoveBytesMatchesAReferenceModel)
{
  struct Case
  {
    int32_t size, position, length;
  };
  // Covers the start, the middle, the last byte, the whole file, and lengths of zero at the end
  // and inside. In the second case the 6,808 bytes from 13,192 on move down to 5,000.
  const Case cases[] = {{20000, 0, 100},   {20000, 5000, 8192}, {20000, 8191, 1},    {20000, 19999, 1},
                        {20000, 0, 20000}, {20000, 20000, 0},   {8192 * 3, 1, 8192}, {100, 10, 0}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(testing::Message() << c.size << " " << c.position << " " << c.length);
    std::vector<uint8_t> model = Pattern(static_cast<size_t>(c.size), static_cast<uint32_t>(c.position));
    WriteBytes(Native("data.bin"), model);
    ASSERT_TRUE(file->Open(Path("data.bin").c_str(), false));
    ASSERT_TRUE(file->SetPosition(c.position));
    ASSERT_TRUE(file->RemoveBytes(c.length));
    // Checked before Close, so it is the object's own size that must have followed the removal.
    EXPECT_EQ(file->GetSize(), c.size - c.length);
    file->Close();
    model.erase(model.begin() + c.position, model.begin() + c.position + c.length);
    EXPECT_EQ(ReadBytes(Native("data.bin")), model);
  }
}

TEST_F(XFileTest, InsertBytesMatchesAReferenceModel)
{
  struct Case
  {
    int32_t size, position, length;
  };
  // The first case moves 19,995 bytes from 5 up to 10,005. The old and new places overlap, so
  // copying from the front would overwrite bytes not yet moved. Others insert at the end, into an
  // empty file, nothing at all, and far more than the two bytes that follow.
  const Case cases[] = {
      {20000, 5, 10000}, {20000, 0, 1}, {20000, 20000, 3}, {0, 0, 50}, {8192 * 2 + 7, 8192, 8192 * 2 + 1},
      {100, 50, 0},      {3, 1, 20000}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(testing::Message() << c.size << " " << c.position << " " << c.length);
    std::vector<uint8_t> model = Pattern(static_cast<size_t>(c.size), 11);
    // Another seed than the model's, so inserted bytes that land in the wrong place can be told
    // from the old ones.
    const std::vector<uint8_t> inserted = Pattern(static_cast<size_t>(c.length), 12);
    WriteBytes(Native("data.bin"), model);
    ASSERT_TRUE(file->Open(Path("data.bin").c_str(), false));
    ASSERT_TRUE(file->SetPosition(c.position));
    ASSERT_TRUE(file->InsertBytes(inserted.data(), c.length));
    EXPECT_EQ(file->GetSize(), c.size + c.length);
    file->Close();
    model.insert(model.begin() + c.position, inserted.begin(), inserted.end());
    EXPECT_EQ(ReadBytes(Native("data.bin")), model);
  }
}

TEST_F(XFileTest, BlockMovesRefuseBadArguments)
{
  const std::vector<uint8_t> data = Pattern(1000);
  WriteBytes(Native("data.bin"), data);
  uint8_t byte = 0;
  // Nothing is open yet, so both calls must refuse before they touch a file.
  EXPECT_FALSE(file->RemoveBytes(1));
  EXPECT_FALSE(file->InsertBytes(&byte, 1));

  ASSERT_TRUE(file->Open(Path("data.bin").c_str(), false));
  ASSERT_TRUE(file->SetPosition(900));
  // Only 100 bytes follow position 900. The request is refused whole, not cut down to what is
  // there.
  EXPECT_FALSE(file->RemoveBytes(101));
  EXPECT_NE(TraceLines().find("XFILE::RemoveBytes"), std::string::npos);
  EXPECT_FALSE(file->RemoveBytes(-1));
  EXPECT_FALSE(file->InsertBytes(nullptr, 5));
  EXPECT_FALSE(file->InsertBytes(&byte, -1));
  file->Close();
  EXPECT_EQ(ReadBytes(Native("data.bin")), data);
}

TEST_F(XFileTest, AnUnreadableBlockLeavesTheFileAsItWas)
{
  const std::vector<uint8_t> data = Pattern(40000);
  WriteBytes(Native("data.bin"), data);

  // Bad bytes far behind the position: the move reaches them only after many blocks.
  UNREADABLEFILE bad(30000, 30001);
  ASSERT_TRUE(bad.Open(Path("data.bin").c_str(), false));
  ASSERT_TRUE(bad.SetPosition(100));
  // The bytes from 150 up to 30,000 can be read, so a move that wrote as it went would have
  // shifted thousands of them before it failed. Size, position and content must all be as they
  // were.
  EXPECT_FALSE(bad.RemoveBytes(50));
  EXPECT_NE(TraceLines().find("XFILE::RemoveBytes"), std::string::npos);
  EXPECT_EQ(bad.GetSize(), 40000);
  int32_t position = 0;
  ASSERT_TRUE(bad.GetPosition(position));
  EXPECT_EQ(position, 100);

  const std::vector<uint8_t> inserted = Pattern(1000, 5);
  // The position is still 100, so the bytes that have to make room include the bad one again.
  EXPECT_FALSE(bad.InsertBytes(inserted.data(), 1000));
  EXPECT_NE(TraceLines().find("XFILE::InsertBytes"), std::string::npos);
  EXPECT_EQ(bad.GetSize(), 40000);
  bad.Close();
  EXPECT_EQ(ReadBytes(Native("data.bin")), data);

  // Bad bytes before the position are never read, so the move goes through.
  UNREADABLEFILE early(0, 10);
  ASSERT_TRUE(early.Open(Path("data.bin").c_str(), false));
  ASSERT_TRUE(early.SetPosition(100));
  EXPECT_TRUE(early.RemoveBytes(50));
  early.Close();
  std::vector<uint8_t> model = data;
  model.erase(model.begin() + 100, model.begin() + 150);
  EXPECT_EQ(ReadBytes(Native("data.bin")), model);
}

TEST_F(XFileTest, FilesPastThirtyTwoBitsAreRefused)
{
  // Sparse files: the sizes exist without the bytes being written.
  MakeSparse(Native("max.bin"), INT32_MAX);
  // INT32_MAX, 2,147,483,647 bytes, is the largest size accepted, and it must leave no trace.
  ASSERT_TRUE(file->Open(Path("max.bin").c_str(), true));
  EXPECT_EQ(file->GetSize(), INT32_MAX);
  file->Close();
  EXPECT_EQ(XFILE::GetFileSize(Path("max.bin").c_str()), INT32_MAX);
  EXPECT_TRUE(TraceLines().empty());

  // 2^32 + 10 would read as 10 with the low 32 bits alone.
  for (const off_t size : {off_t(1) << 31, (off_t(1) << 32) + 10})
  {
    SCOPED_TRACE(size);
    // Drops the messages of the pass before, so the trace found below belongs to this size.
    TraceLines().clear();
    MakeSparse(Native("big.bin"), size);
    EXPECT_FALSE(file->Open(Path("big.bin").c_str(), true));
    EXPECT_FALSE(file->IsOpen());
    EXPECT_FALSE(file->Exist(Path("big.bin").c_str()));
    // GetFileSize gives 0 for a file that is too large as it does for a missing one, so 0 alone
    // does not mean empty.
    EXPECT_EQ(XFILE::GetFileSize(Path("big.bin").c_str()), 0);
    EXPECT_NE(TraceLines().find("XLINUXFILE::RefreshSize"), std::string::npos);
  }

  // Writing or inserting past the limit is refused before anything changes.
  MakeSparse(Native("edge.bin"), INT32_MAX - 5);
  ASSERT_TRUE(file->Open(Path("edge.bin").c_str(), false));
  ASSERT_TRUE(file->SetPosition(-1));
  const std::vector<uint8_t> bytes = Pattern(10);
  // Only five bytes are left below the limit. All ten are refused; the first five are not written.
  EXPECT_FALSE(file->Write(bytes.data(), 10));
  EXPECT_NE(TraceLines().find("XLINUXFILE::Write"), std::string::npos);
  // An insertion counts against the whole size, so it is refused at the start of the file just as
  // at the end.
  ASSERT_TRUE(file->SetPosition(0));
  EXPECT_FALSE(file->InsertBytes(bytes.data(), 10));
  EXPECT_NE(TraceLines().find("XFILE::InsertBytes"), std::string::npos);
  ASSERT_TRUE(file->SetPosition(-1));
  // Exactly fills the file to the limit. The final size on disk also shows that the refused calls
  // added nothing.
  EXPECT_TRUE(file->Write(bytes.data(), 5));
  EXPECT_EQ(file->GetSize(), INT32_MAX);
  file->Close();
  EXPECT_EQ(std::filesystem::file_size(Native("edge.bin")), static_cast<uintmax_t>(INT32_MAX));
}

TEST_F(XFileTest, CStreamIsMadeOnceAndFlushedToTheFile)
{
  // Without an open file there is no stream to make.
  EXPECT_EQ(file->OpenCStream(), nullptr);

  ASSERT_TRUE(file->Create(Path("stream.bin").c_str()));
  FILE* stream = file->OpenCStream();
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(file->OpenCStream(), stream);
  ASSERT_GE(fputs("stream bytes", stream), 0);
  // The text may still sit in the stream's own buffer, so Flush has to empty that for the bytes to
  // be on disk.
  ASSERT_TRUE(file->Flush());
  EXPECT_EQ(ReadBytes(Native("stream.bin")),
            std::vector<uint8_t>({'s', 't', 'r', 'e', 'a', 'm', ' ', 'b', 'y', 't', 'e', 's'}));
  // Writing through the stream goes past XFILE's Write, so the size is asked for again before it
  // is checked.
  ASSERT_TRUE(file->RefreshSize());
  EXPECT_EQ(file->GetSize(), 12);
  EXPECT_TRUE(file->Close());

  // A new open gets a new stream, in the access of its open.
  ASSERT_TRUE(file->Open(Path("stream.bin").c_str(), true));
  // The earlier stream pointer must not be used after Close, hence the new call.
  stream = file->OpenCStream();
  ASSERT_NE(stream, nullptr);
  char text[7] = {};
  EXPECT_EQ(fread(text, 1, 6, stream), 6u);
  EXPECT_STREQ(text, "stream");
  // The file was opened for reading only, and its stream refuses to write too.
  EXPECT_EQ(fputc('x', stream), EOF);
  EXPECT_TRUE(file->Close());
}

TEST_F(XFileTest, NamesReachTheSystemAsUTF8)
{
  // Python names the file by code points; the file object finds it by its UTF-16 name.
  ASSERT_EQ(RunCommand("python3 -c \"import sys; open(sys.argv[1] + '/\\u00e9\\u20ac\\U0001F600.txt', "
                       "'wb').write(b'utf8')\" " +
                       root.string()),
            0);
  // The emoji is two UTF-16 units but one four-byte UTF-8 sequence; encoding each unit by itself
  // would give a name that python3 never made. The size of 4 is that of its content, "utf8".
  ASSERT_TRUE(file->Open((Path("") + u"é€😀.txt").c_str(), true));
  EXPECT_EQ(file->GetSize(), 4);
  file->Close();

  // The bytes of the name are those of RFC 3629.
  ASSERT_TRUE(file->Create((Path("") + u"ñ.txt").c_str()));
  file->Close();
  // "ñ" is U+00F1, whose two UTF-8 bytes are C3 B1.
  EXPECT_TRUE(std::filesystem::exists(Native("\xC3\xB1.txt")));

  // '\' separates like '/'.
  std::filesystem::create_directory(Native("sub"));
  ASSERT_TRUE(file->Create((Path("") + u"sub\\f.txt").c_str()));
  file->Close();
  EXPECT_TRUE(std::filesystem::exists(Native("sub/f.txt")));

  // A lone surrogate has no UTF-8 form.
  const XCHAR lone[] = {'x', 0xD800, 0};
  std::string native;
  EXPECT_FALSE(XLINUXFILE::ToNativeName(lone, native));
}

TEST_F(XFileTest, ForeignNameBytesSurviveARoundTrip)
{
  // Names that are not UTF-8 (a Latin-1 byte, an overlong form, a cut sequence) decode to
  // U+DC80..U+DCFF and encode back to the same bytes.
  for (const std::string& name : {std::string("caf\xE9"), std::string("\xC0\xAF"), std::string("ab\xE2\x82"),
                                  std::string("\xED\xA0\x80")})
  {
    XSTRING text;
    XLINUXFILE::FromNativeName(name.c_str(), text);
    // No unit from D800 up to DC80 may appear. ED A0 80 would give D800 if it were decoded as a
    // character, so its bytes have to be kept one by one.
    for (int i = 0; i < text.GetSize(); i++)
      EXPECT_FALSE(text.Get()[i] >= 0xD800 && text.Get()[i] < 0xDC80);
    std::string back;
    // The overlong C0 AF must come back as those two bytes; taken as a character it would be "/",
    // which separates folders.
    ASSERT_TRUE(XLINUXFILE::ToNativeName(text.Get(), back));
    EXPECT_EQ(back, name);
  }

  XSTRING text;
  XLINUXFILE::FromNativeName("\xF0\x9F\x98\x80", text);
  // U+1F600 less 10000 hex leaves F600: its upper ten bits, 3D, give D83D and its lower ten, 200,
  // give DE00.
  ASSERT_EQ(text.GetSize(), 2);
  EXPECT_EQ(text.Get()[0], 0xD83D);
  EXPECT_EQ(text.Get()[1], 0xDE00);
}

TEST_F(XFileTest, GetFileSizeAndBufferWrites)
{
  const std::vector<uint8_t> data = Pattern(4321);
  XBUFFER buffer(static_cast<uint32_t>(data.size()), false);
  memcpy(buffer.Get(), data.data(), data.size());
  ASSERT_TRUE(file->Create(Path("buffer.bin").c_str()));
  ASSERT_TRUE(file->Write(buffer));
  file->Close();
  EXPECT_EQ(ReadBytes(Native("buffer.bin")), data);

  EXPECT_EQ(XFILE::GetFileSize(Path("buffer.bin").c_str()), 4321);
  EXPECT_EQ(XFILE::GetFileSize(Path("missing.bin").c_str()), 0);
  XFACTORY::SetInstance(nullptr);
  // GetFileSize needs the factory for its work, so without one even an existing file counts as 0.
  EXPECT_EQ(XFILE::GetFileSize(Path("buffer.bin").c_str()), 0);
  XFACTORY::SetInstance(factory);
}

TEST_F(XFileTest, ContainerOwnsOneFactoryFile)
{
  XFILECONTAINER container;
  EXPECT_EQ(container.GetFileObject(), nullptr);
  // Releasing when nothing is held returns false, here before the first creation and again after a
  // release.
  EXPECT_FALSE(container.ReleaseFileObject());

  ASSERT_TRUE(container.CreateFileObject());
  XFILE* made = container.GetFileObject();
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(made->Create(Path("container.bin").c_str()));
  // A second creation hands the first file back instead of losing it.
  ASSERT_TRUE(container.CreateFileObject());
  EXPECT_TRUE(container.ReleaseFileObject());
  EXPECT_EQ(container.GetFileObject(), nullptr);
  EXPECT_FALSE(container.ReleaseFileObject());

  XFACTORY::SetInstance(nullptr);
  EXPECT_FALSE(container.CreateFileObject());
  // Puts the shared instance back for whatever runs after this test.
  XFACTORY::SetInstance(factory);
}
