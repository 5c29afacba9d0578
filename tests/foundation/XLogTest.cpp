// The log: the entry layout byte for byte, filters, buffering, statistics read back through the
// limits, and rotation into dated backups (zipped or beside the log) under a fixed clock, with
// the backups checked by Python's zipfile and `unzip -t`: no entry is lost and no backup replaces
// another.
#include "FileTestSupport.h"
#include "ReadOnlyTestSupport.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <sstream>
#include <thread>

#include "XBuffer.h"
#include "XDateTime.h"
#include "XLinuxDateTime.h"
#include "XLog.h"
#include "XPath.h"

using namespace filetest;

namespace
{
// The clock every date-time of the test factory reads.
struct CLOCK
{
  // Day 5 of month 1 keeps the two date orders apart: entries start with "05/01/2020 12:34:56",
  // while backup names carry "2020_01_05-12_34_56".
  int32_t year = 2020;
  int32_t month = 1;
  int32_t day = 5;
  int32_t hours = 12;
  int32_t minutes = 34;
  int32_t seconds = 56;
};

// The static object lives for the whole run and is handed out by reference, so a test can move the
// time between two entries. SetUp puts it back.
CLOCK& Clock()
{
  static CLOCK clock;
  return clock;
}

// Reads the test's clock; file times stay those of the system.
class FIXEDDATETIME : public XLINUXDATETIME
{
public:
  // Sets every field itself and does not call the base class, so two reads give the same time
  // until a test changes Clock().
  bool Read() override
  {
    SetYear(Clock().year);
    SetMonth(Clock().month);
    SetDay(Clock().day);
    SetHours(Clock().hours);
    SetMinutes(Clock().minutes);
    SetSeconds(Clock().seconds);
    SetMilliSeconds(0);
    return true;
  }
};

// Hands out the fixed date-times in place of the platform's. What CreateDateTime allocates goes
// back through DeleteDateTime, which accepts null and answers false for it.
class FIXEDCLOCKFACTORY : public XLINUXFACTORY
{
public:
  XDATETIME* CreateDateTime() override { return new FIXEDDATETIME; }
  bool DeleteDateTime(XDATETIME* dateTime) override
  {
    delete dateTime;
    return dateTime != nullptr;
  }
};

// Width of the columns before a message: 19 for date and time, 7 for the level, 10 for the
// section, and a blank after each of the three, 39 in all. Continuation lines carry this many
// blanks.
const std::string BLANKS(39, ' ');

// The log is a singleton, so each test starts by fetching it and ends by deleting it. It is
// fetched after the fixed clock's factory is registered and deleted before the base fixture is
// torn down.
class XLogTest : public FilesFixture
{
protected:
  void SetUp() override
  {
    FilesFixture::SetUp();
    // The fixture's factory is replaced by one with the fixed clock.
    XFACTORY::SetInstance(nullptr);
    // The instance was unset first, so the registered pointer does not refer to a deleted object.
    // The new factory takes over the same member, which the fixture goes on using.
    delete factory;
    factory = new FIXEDCLOCKFACTORY;
    XFACTORY::SetInstance(factory);
    // A test may have left the clock elsewhere: the one on backup files ends at second 57.
    Clock() = CLOCK();
    log = XLOG::GetInstance();
    ASSERT_NE(log, nullptr);
  }

  void TearDown() override
  {
    XLOG::DelInstance();
    FilesFixture::TearDown();
  }

  XPATH PathOf(const std::string& name) const { return XPATH(Path(name).c_str()); }

  std::string ReadText(const std::string& name) const
  {
    const std::vector<uint8_t> bytes = ReadBytes(Native(name));
    return std::string(bytes.begin(), bytes.end());
  }

  void WriteText(const std::string& name, const std::string& text)
  {
    WriteBytes(Native(name), std::vector<uint8_t>(text.begin(), text.end()));
  }

  // Lines of a text with CR LF line ends.
  static std::vector<std::string> Lines(const std::string& text)
  {
    std::vector<std::string> lines;
    size_t start = 0;
    // A text that ends in CR LF yields no empty last line, because start then equals the size.
    // "a\r\nb" yields "a" and "b", and a lone LF does not split.
    while (start < text.size())
    {
      const size_t end = text.find("\r\n", start);
      if (end == std::string::npos)
      {
        lines.push_back(text.substr(start));
        break;
      }
      lines.push_back(text.substr(start, end - start));
      start = end + 2;
    }
    return lines;
  }

  // Runs a Python script in the temporary folder; what it printed.
  std::string RunPython(const std::string& script, int* status = nullptr)
  {
    // The script is written into the temporary folder and run from there, so scripts can name the
    // log's files by relative paths.
    WriteText("check.py", script);
    const std::string command = "cd '" + root.string() + "' && python3 check.py";
    FILE* pipe = popen(command.c_str(), "r");
    std::string output;
    if (pipe)
    {
      std::array<char, 4096> chunk;
      size_t count = 0;
      while ((count = fread(chunk.data(), 1, chunk.size(), pipe)) > 0)
      {
        output.append(chunk.data(), count);
      }
      // pclose waits for Python to end and returns its wait status. When popen fails, status is
      // left untouched, which is why callers start it at -1.
      const int result = pclose(pipe);
      if (status)
      {
        *status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
      }
    }
    // Removed so that later listings of the folder show the log's own files and not the script.
    std::filesystem::remove(Native("check.py"));
    return output;
  }

  // Names and entry messages of the backup archive, in its order, read by Python: one line per
  // backup, "name|message|message...".
  std::vector<std::string> ArchiveBackups(const std::string& archive)
  {
    int status = -1;
    // testzip reads every member and checks its CRC. A failed assert makes Python exit with a
    // non-zero status, which the check below reports. The test for an empty last piece proves that
    // each backup ends in CR LF, and line[39:] strips the columns.
    const std::string output = RunPython(R"(
import zipfile
with zipfile.ZipFile(')" + archive + R"(') as z:
    assert z.testzip() is None
    for info in z.infolist():
        lines = z.read(info).decode().split('\r\n')
        assert lines[-1] == ''
        print('|'.join([info.filename] + [line[39:] for line in lines[:-1]]))
)",
                                         &status);
    EXPECT_EQ(status, 0) << output;
    std::vector<std::string> backups;
    std::istringstream stream(output);
    for (std::string line; std::getline(stream, line);)
    {
      backups.push_back(line);
    }
    return backups;
  }

  // The messages of a log file (the text after the 39 columns of each line).
  std::vector<std::string> Messages(const std::string& name) const
  {
    std::vector<std::string> messages;
    for (const std::string& line : Lines(ReadText(name)))
    {
      // substr throws when a line has fewer than 39 characters, so this suits files whose lines
      // all carry the columns. Texts written by hand are compared through ReadText instead.
      messages.push_back(line.substr(39));
    }
    return messages;
  }

  std::vector<std::string> FilesIn(const std::filesystem::path& folder) const
  {
    std::vector<std::string> names;
    for (const auto& item : std::filesystem::directory_iterator(folder))
    {
      names.push_back(item.path().filename().string());
    }
    // Directory iteration has no defined order, so names are sorted before comparing. In byte
    // order '[' comes before 'a', which puts "[LOG]_..." ahead of "app.log" in the expected lists.
    std::sort(names.begin(), names.end());
    return names;
  }

  // Not owned here: XLOG::DelInstance destroys the object, after which the pointer must be fetched
  // again.
  XLOG* log = nullptr;
};

// Gives nine characters for 0 to 999. The size limits in the tests below are worked out from that
// length.
std::string Entry(int index)
{
  char text[32];
  snprintf(text, sizeof(text), "entry %03d", index);
  return text;
}
} // namespace

TEST_F(XLogTest, EntriesFollowTheColumnLayout)
{
  ASSERT_TRUE(log->Ini(PathOf("app.log"), XT("app"), false));
  EXPECT_TRUE(log->AddEntry(XLOGLEVEL_INFO, XT("General"), false, XT("Closing the application ...")));
  EXPECT_TRUE(log->AddEntry(XLOGLEVEL_WARNING, XT("Render"), false, XT("%d textures missing"), 3));
  // The section column holds ten characters, so this name is cut to "VeryLongSe" and the message
  // still starts at column 39.
  EXPECT_TRUE(log->AddEntry(XLOGLEVEL_ERROR, XT("VeryLongSectionName"), false, XT("cut")));
  // A level without a text leaves its seven columns blank, but the entry keeps its date and
  // section.
  EXPECT_TRUE(log->AddEntry(8, XT("General"), false, XT("no level text")));
  // A null section writes blanks for all 39 columns, date included, which marks the line as a
  // continuation.
  EXPECT_TRUE(log->AddEntry(XLOGLEVEL_INFO, nullptr, false, XT("continued")));
  // Outside text is an argument: its '%' stays, and its line ends make continuation lines.
  EXPECT_TRUE(
      log->AddEntry(XLOGLEVEL_ERROR, XT("EXCEPTION"), false, XT("%s"), XT("100% sure\nsecond\r\nthird\n")));
  // A null text is refused and adds no line, as the exact comparison of the file shows.
  EXPECT_FALSE(log->AddEntry(XLOGLEVEL_INFO, XT("General"), false, nullptr));
  log->Close();

  EXPECT_EQ(ReadText("app.log"), "05/01/2020 12:34:56 INFO    General    Closing the application ...\r\n"
                                 "05/01/2020 12:34:56 WARNING Render     3 textures missing\r\n"
                                 "05/01/2020 12:34:56 ERROR   VeryLongSe cut\r\n"
                                 "05/01/2020 12:34:56         General    no level text\r\n" +
                                     BLANKS + "continued\r\n" +
                                     "05/01/2020 12:34:56 ERROR   EXCEPTION  100% sure\r\n" + BLANKS +
                                     "second\r\n" + BLANKS + "third\r\n");
}

// The width pads a level text but does not cut it: "INFO" at 7 gains three blanks, while "WARNING"
// at 3 stays whole.
TEST_F(XLogTest, LevelTextsAndArchivePath)
{
  const struct
  {
    int32_t level;
    int width;
    const char* text;
    bool result;
  } cases[] = {
      {XLOGLEVEL_INFO, 0, "INFO", true},
      {XLOGLEVEL_INFO, 7, "INFO   ", true},
      {XLOGLEVEL_WARNING, 7, "WARNING", true},
      {XLOGLEVEL_WARNING, 3, "WARNING", true},
      {XLOGLEVEL_ERROR, 8, "ERROR   ", true},
      {3, 7, "", false},
      {0, 7, "", false},
  };
  for (const auto& item : cases)
  {
    // Starts non-empty to show that the text is replaced, and that an unknown level empties it as
    // well as returning false.
    XSTRING text(XT("old"));
    EXPECT_EQ(XLOG::GetLevelText(item.level, text, item.width), item.result) << item.level;
    const std::u16string got(text.Get());
    EXPECT_EQ(std::string(got.begin(), got.end()), item.text) << item.level;
  }

  ASSERT_TRUE(log->Ini(PathOf("game.log")));
  XPATH zipPath;
  EXPECT_TRUE(log->GetZipPath(zipPath));
  // The archive name is built from the log's name without its extension, in the log's own folder.
  EXPECT_EQ(std::u16string(zipPath.Get()), Path("[LOG]_game.zip"));
}

TEST_F(XLogTest, FiltersByLevelAndSection)
{
  ASSERT_TRUE(log->Ini(PathOf("app.log")));
  const struct
  {
    // An empty filter admits any section, and a filter text lists section names separated by
    // blanks, compared without regard to case: "general" passes "General". The mask works on level
    // bits: mask 1 admits INFO and stops WARNING, and mask 6 stops INFO.
    const char16_t* filter;
    uint8_t mask;
    int32_t level;
    const char16_t* section;
    bool logged;
  } cases[] = {
      {u"", 15, XLOGLEVEL_ERROR, u"Anything", true},
      {u"", 1, XLOGLEVEL_WARNING, u"General", false},
      {u"", 1, XLOGLEVEL_INFO, u"General", true},
      {u"", 6, XLOGLEVEL_INFO, u"General", false},
      {u"General EXCEPTION", 15, XLOGLEVEL_INFO, u"general", true},
      {u"General EXCEPTION", 15, XLOGLEVEL_ERROR, u"EXCEPTION", true},
      {u"General EXCEPTION", 15, XLOGLEVEL_INFO, u"Render", false},
      // An entry without a section continues the one before it, whatever the filters.
      {u"General EXCEPTION", 0, XLOGLEVEL_INFO, nullptr, true},
  };
  size_t expectedLines = 0;
  for (const auto& item : cases)
  {
    ASSERT_TRUE(log->SetFilters(item.filter, item.mask));
    EXPECT_EQ(log->AddEntry(item.level, item.section, false, XT("message")), item.logged);
    expectedLines += item.logged ? 1 : 0;
    // The file is read while the log is still open, so an unbuffered entry must be on disk by the
    // time AddEntry returns. A refused entry leaves the line count as it was.
    EXPECT_EQ(Lines(ReadText("app.log")).size(), expectedLines);
  }
  // A null filter text keeps the filter; the last section tested stands for a null one.
  ASSERT_TRUE(log->SetFilters(nullptr, 15));
  // The order of these four calls matters, since CheckFilters remembers the section it tested.
  // Null passes after "EXCEPTION" and fails after "Sound". AddEntry differs: above, it wrote a
  // null section straight after a refused one.
  EXPECT_TRUE(log->CheckFilters(XLOGLEVEL_INFO, XT("EXCEPTION")));
  EXPECT_TRUE(log->CheckFilters(XLOGLEVEL_INFO, nullptr));
  EXPECT_FALSE(log->CheckFilters(XLOGLEVEL_INFO, XT("Sound")));
  EXPECT_FALSE(log->CheckFilters(XLOGLEVEL_INFO, nullptr));
}

TEST_F(XLogTest, BufferedEntriesWaitForAFlushAndSurviveTheDestructor)
{
  ASSERT_TRUE(log->Ini(PathOf("app.log")));
  // Without a limit set, buffered entries stay buffered.
  EXPECT_TRUE(log->AddEntry(XLOGLEVEL_INFO, XT("General"), true, XT("one")));
  EXPECT_TRUE(log->AddEntry(XLOGLEVEL_INFO, XT("General"), true, XT("two")));
  EXPECT_TRUE(log->AddEntry(XLOGLEVEL_INFO, nullptr, true, XT("three")));
  EXPECT_EQ(ReadText("app.log"), "");
  // The next unbuffered entry writes them first.
  EXPECT_TRUE(log->AddEntry(XLOGLEVEL_INFO, XT("General"), false, XT("four")));
  // The order is that of the calls. Writing "four" ahead of the buffered entries would also part
  // "three" from the entry it continues.
  EXPECT_EQ(Messages("app.log"), (std::vector<std::string>{"one", "two", "three", "four"}));

  EXPECT_TRUE(log->AddEntry(XLOGLEVEL_INFO, XT("General"), true, XT("five")));
  EXPECT_TRUE(log->Flush());
  EXPECT_EQ(Messages("app.log").back(), "five");

  // Closing with flush writes them; the destructor does too.
  EXPECT_TRUE(log->AddEntry(XLOGLEVEL_INFO, XT("General"), true, XT("six")));
  EXPECT_TRUE(log->Close(true));
  EXPECT_EQ(Messages("app.log").back(), "six");
  // The first Close made the log inactive, so a second one has nothing to close and returns false.
  EXPECT_FALSE(log->Close(true));
  // Opening an existing log appends to it, so the six earlier messages are still expected below.
  ASSERT_TRUE(log->Ini(PathOf("app.log")));
  EXPECT_TRUE(log->AddEntry(XLOGLEVEL_INFO, XT("General"), true, XT("seven")));
  // This destroys the object that log points to, hence the new GetInstance further down. The
  // second call finds no instance and returns false.
  EXPECT_TRUE(XLOG::DelInstance());
  EXPECT_FALSE(XLOG::DelInstance());
  EXPECT_EQ(Messages("app.log"),
            (std::vector<std::string>{"one", "two", "three", "four", "five", "six", "seven"}));

  // A close told not to flush leaves the file as it was.
  log = XLOG::GetInstance();
  ASSERT_TRUE(log->Ini(PathOf("other.log")));
  EXPECT_TRUE(log->AddEntry(XLOGLEVEL_INFO, XT("General"), true, XT("dropped")));
  EXPECT_TRUE(log->Close(false));
  EXPECT_EQ(ReadText("other.log"), "");
}

TEST_F(XLogTest, InactiveLogRefusesEverything)
{
  EXPECT_FALSE(log->IsActive());
  EXPECT_FALSE(log->AddEntry(XLOGLEVEL_INFO, XT("General"), false, XT("nowhere")));
  EXPECT_FALSE(log->Flush());
  EXPECT_FALSE(log->Close());
  // Ini does not create missing folders. A failed Ini leaves the log inactive but usable, as the
  // next successful Ini on the same object shows.
  EXPECT_FALSE(log->Ini(PathOf("missing/folder/app.log")));
  EXPECT_FALSE(log->IsActive());

  ASSERT_TRUE(log->Ini(PathOf("app.log"), XT("app"), false));
  EXPECT_TRUE(log->IsActive());
  // A second Ini changes nothing.
  EXPECT_FALSE(log->Ini(PathOf("second.log")));
  EXPECT_TRUE(log->AddEntry(XLOGLEVEL_INFO, XT("General"), false, XT("here")));
  EXPECT_FALSE(std::filesystem::exists(Native("second.log")));
  EXPECT_EQ(Messages("app.log"), (std::vector<std::string>{"here"}));
}

// A log that cannot be written is refused without a word (its caller says so), and a log file that
// exists but cannot be written stays as it is.
TEST_F(XLogTest, ALogThatCannotBeWrittenFailsQuietly)
{
  // With "plain" a file, the path "plain/app.log" has a parent that is no folder. "folder.log" is
  // the opposite case, a folder where the log file should be.
  WriteText("plain", "a file, not a folder");
  std::filesystem::create_directories(Native("folder.log"));
  std::filesystem::create_directories(Native("locked"));
  const std::string kept = "05/01/2020 12:34:56 INFO    General    kept\r\n";
  WriteText("locked/app.log", kept);
  ASSERT_TRUE(readonlytest::SetReadOnly(Native("locked"), true));
  for (const char* name :
       {"missing/app.log", "plain/app.log", "folder.log", "locked/app.log", "locked/new.log"})
  {
    SCOPED_TRACE(name);
    readonlytest::WITHOUTOVERRIDE guard;
    ASSERT_TRUE(guard.IsActive());
    // Cleared for each path, so the check at the end of the loop covers this attempt alone. Echo
    // is requested in Ini, so the silence does not come from echo being off.
    TraceLines().clear();
    EXPECT_FALSE(log->Ini(PathOf(name), XT("app"), true));
    EXPECT_FALSE(log->IsActive());
    EXPECT_FALSE(log->AddEntry(XLOGLEVEL_INFO, XT("General"), false, XT("nowhere")));
    EXPECT_EQ(TraceLines(), "");
  }
  ASSERT_TRUE(readonlytest::SetReadOnly(Native("locked"), false));
  EXPECT_EQ(ReadText("locked/app.log"), kept);
  EXPECT_FALSE(std::filesystem::exists(Native("locked/new.log")));
}

TEST_F(XLogTest, EchoSendsEachLineToTheTrace)
{
  ASSERT_TRUE(log->Ini(PathOf("app.log"), nullptr, true));
  EXPECT_TRUE(log->AddEntry(XLOGLEVEL_WARNING, XT("General"), false, XT("%s"), XT("50% done")));
  // The trace line is the entry with "[Log] " in front and a blank before the line end. The '%' of
  // the argument must come through unchanged here too.
  EXPECT_EQ(TraceLines(), "[Log] 05/01/2020 12:34:56 WARNING General    50% done \n");
}

TEST_F(XLogTest, DataBlocksAreDumpedAsOneEntry)
{
  ASSERT_TRUE(log->Ini(PathOf("app.log")));
  // Twenty bytes at eight per row give rows at hexadecimal offsets 0000, 0008 and 0010. In the
  // text column '%' and '\\' become dots like the unprintable bytes, so the first row ends in
  // "Hi......".
  const uint8_t data[] = {'H', 'i', '%', '\\', 0x00, 0x1F, 0x81, 0xFF, 'A', 'B',
                          'C', 'D', 'E', 'F',  'G',  'H',  'x',  'y',  'z', '!'};
  EXPECT_TRUE(log->AddDataBlock(XLOGLEVEL_INFO, XT("Net"), false, data, sizeof(data), 8, true, true));
  XBUFFER buffer;
  buffer.Add(data, 3);
  // With both flags off, the offset and text columns go. Each byte takes three columns and a short
  // row is filled up: three bytes at four per row give "48 69 25" and four blanks.
  EXPECT_TRUE(log->AddDataBlock(XLOGLEVEL_INFO, XT("Net"), false, buffer, 4, false, false));
  // Zero bytes per row cannot make a dump and is refused, so no line for it appears below.
  EXPECT_FALSE(log->AddDataBlock(XLOGLEVEL_INFO, XT("Net"), false, data, sizeof(data), 0));
  log->Close();
  EXPECT_EQ(Lines(ReadText("app.log")),
            (std::vector<std::string>{
                "05/01/2020 12:34:56 INFO    Net        0000   48 69 25 5C 00 1F 81 FF  Hi......",
                BLANKS + "0008   41 42 43 44 45 46 47 48  ABCDEFGH",
                BLANKS + "0010   78 79 7A 21              xyz!",
                "05/01/2020 12:34:56 INFO    Net        48 69 25    ",
            }));
}

TEST_F(XLogTest, StatisticsOfAnExistingFileDriveTheEntryLimit)
{
  // Three entries and a continuation line; the last line lost its line end.
  WriteText("app.log", "first\r\n   more of the first\r\nsecond\r\nthird");
  // Ini counts what the file already holds. A line that starts with blanks is a continuation, so
  // these four lines are three entries.
  ASSERT_TRUE(log->Ini(PathOf("app.log")));
  ASSERT_TRUE(log->SetLimit(XLOGTYPELIMIT_NUMBERENTRIES, 5));
  ASSERT_TRUE(log->SetBackups(true, 5, false));
  EXPECT_TRUE(log->AddEntry(XLOGLEVEL_INFO, XT("General"), false, XT("fourth")));
  // Entries written since the file was opened count too; continuation lines do not.
  EXPECT_TRUE(log->AddEntry(XLOGLEVEL_INFO, nullptr, false, XT("more of the fourth")));
  EXPECT_TRUE(log->AddEntry(XLOGLEVEL_INFO, XT("General"), false, XT("fifth")));
  EXPECT_EQ(FilesIn(root), (std::vector<std::string>{"app.log"}));
  // "fourth" and "fifth" brought the count to 5. The limit is checked before writing, so "sixth"
  // moves the old file away and starts the new one.
  EXPECT_TRUE(log->AddEntry(XLOGLEVEL_INFO, XT("General"), false, XT("sixth")));
  log->Close();

  EXPECT_EQ(FilesIn(root), (std::vector<std::string>{"[LOG]_2020_01_05-12_34_56_app.log", "app.log"}));
  // The line end missing after "third" was supplied before "fourth" was added; otherwise both
  // would share a line and the count would be wrong.
  EXPECT_EQ(ReadText("[LOG]_2020_01_05-12_34_56_app.log"),
            "first\r\n   more of the first\r\nsecond\r\nthird\r\n"
            "05/01/2020 12:34:56 INFO    General    fourth\r\n" +
                BLANKS + "more of the fourth\r\n" + "05/01/2020 12:34:56 INFO    General    fifth\r\n");
  EXPECT_EQ(Messages("app.log"), (std::vector<std::string>{"sixth"}));
}

TEST_F(XLogTest, LinesSplitBetweenReadBlocksAreCountedOnce)
{
  // A continuation line whose CR ends the first 256 KiB block and whose LF begins the second,
  // then one entry: one entry in all.
  WriteText("app.log", "   " + std::string(262140, 'x') + "\r\ne\r\n");
  // Three blanks and 262140 letters make 262143 bytes, so the CR is byte 262144, the last of the
  // block.
  ASSERT_TRUE(log->Ini(PathOf("app.log")));
  ASSERT_TRUE(log->SetLimit(XLOGTYPELIMIT_NUMBERENTRIES, 2));
  ASSERT_TRUE(log->SetBackups(true, 5, false));
  EXPECT_TRUE(log->AddEntry(XLOGLEVEL_INFO, XT("General"), false, XT("second")));
  // Had the LF been taken for a new line, the count would already be 2 and "second" would have
  // rotated the file. With the right count of 1, "third" is the first to find the limit reached.
  EXPECT_EQ(FilesIn(root), (std::vector<std::string>{"app.log"}));
  EXPECT_TRUE(log->AddEntry(XLOGLEVEL_INFO, XT("General"), false, XT("third")));
  EXPECT_EQ(FilesIn(root).size(), 2u);
}

TEST_F(XLogTest, SizeLimitRotatesAtTheFirstEntryThatFindsItReached)
{
  // Each line is 39 + 9 + 2 = 50 bytes; buffered lines count once they are written.
  ASSERT_TRUE(log->Ini(PathOf("app.log")));
  ASSERT_TRUE(log->SetLimit(XLOGTYPELIMIT_SIZE, 150));
  ASSERT_TRUE(log->SetBackups(true, 5, false));
  // Entry 2 is buffered, so entry 3 finds 100 bytes in the file and does not rotate, though 150
  // have been added. Writing both brings the file to 200, and entry 4 finds the limit passed.
  for (int index = 0; index < 4; index++)
  {
    EXPECT_TRUE(
        log->AddEntry(XLOGLEVEL_INFO, XT("General"), index == 2, XT("%s"), Wide(Entry(index)).c_str()));
    EXPECT_EQ(FilesIn(root), (std::vector<std::string>{"app.log"}));
  }
  EXPECT_TRUE(log->AddEntry(XLOGLEVEL_INFO, XT("General"), false, XT("entry 004")));
  log->Close();
  EXPECT_EQ(Messages("[LOG]_2020_01_05-12_34_56_app.log"),
            (std::vector<std::string>{"entry 000", "entry 001", "entry 002", "entry 003"}));
  EXPECT_EQ(Messages("app.log"), (std::vector<std::string>{"entry 004"}));
}

TEST_F(XLogTest, ZippedBackupsBelowAndAtTheMaximumLoseNoEntry)
{
  // Four 50-byte entries per file; every rotation falls within the same second.
  const struct
  {
    // With 40 entries there are nine rotations. A maximum of 3 keeps the last three, so the first
    // entry kept is 6 * 4 = 24.
    int maximum;
    int entries;
    int firstKept;
    int backups;
  } cases[] = {{5, 12, 0, 2}, {3, 40, 24, 3}, {1, 9, 4, 1}};
  for (const auto& item : cases)
  {
    SCOPED_TRACE(item.maximum);
    // Each case starts in an empty folder, so backups of the case before affect neither the
    // numbering nor the count.
    std::filesystem::remove_all(Native("logs"));
    std::filesystem::create_directory(Native("logs"));
    ASSERT_TRUE(log->Ini(PathOf("logs/app.log")));
    ASSERT_TRUE(log->SetLimit(XLOGTYPELIMIT_SIZE, 200));
    ASSERT_TRUE(log->SetBackups(true, item.maximum, true));
    for (int index = 0; index < item.entries; index++)
    {
      const std::string text = Entry(index);
      EXPECT_TRUE(log->AddEntry(XLOGLEVEL_INFO, XT("General"), false, XT("%s"), Wide(text).c_str()));
    }
    log->Close();

    EXPECT_EQ(FilesIn(Native("logs")), (std::vector<std::string>{"[LOG]_app.zip", "app.log"}));
    EXPECT_EQ(RunCommand("unzip -tq '" + Native("logs/[LOG]_app.zip").string() + "' > /dev/null"), 0);
    const std::vector<std::string> backups = ArchiveBackups("logs/[LOG]_app.zip");
    ASSERT_EQ(backups.size(), static_cast<size_t>(item.backups));
    // Names are unique within the second and the archive keeps them oldest first.
    const int rotations = item.entries / 4 - (item.entries % 4 == 0 ? 1 : 0);
    std::string expected;
    for (int kept = rotations - item.backups; kept < rotations; kept++)
    {
      std::string name = "[LOG]_2020_01_05-12_34_56";
      // The first backup within a second has no number and the next ones get -1, -2 and so on.
      // Dropping old backups does not restart this, so nine rotations with three kept leave -6, -7
      // and -8.
      if (kept > 0)
      {
        name += '-';
        name += std::to_string(kept);
      }
      name += "_app.log";
      for (int entry = kept * 4; entry < kept * 4 + 4; entry++)
      {
        name += '|';
        name += Entry(entry);
      }
      expected += name + "\n";
    }
    std::string got;
    for (const std::string& backup : backups)
    {
      got += backup + "\n";
    }
    EXPECT_EQ(got, expected);
    // The backups kept and the current log hold every entry from the oldest kept on.
    std::vector<std::string> all;
    for (const std::string& backup : backups)
    {
      std::istringstream parts(backup);
      std::string part;
      // The first piece is the backup's name and is skipped; the rest are messages.
      std::getline(parts, part, '|');
      while (std::getline(parts, part, '|'))
      {
        all.push_back(part);
      }
    }
    for (const std::string& message : Messages("logs/app.log"))
    {
      all.push_back(message);
    }
    std::vector<std::string> written;
    for (int index = item.firstKept; index < item.entries; index++)
    {
      written.push_back(Entry(index));
    }
    EXPECT_EQ(all, written);
  }
}

TEST_F(XLogTest, FullArchiveDropsItsFirstBackup)
{
  int status = -1;
  // Builds an archive of ten backups under the name the log uses for app.log. Their lines have 39
  // blanks in front so that ArchiveBackups can strip the columns as usual.
  RunPython(R"(
import zipfile
with zipfile.ZipFile('[LOG]_app.zip', 'w', zipfile.ZIP_DEFLATED) as z:
    for day in range(1, 11):
        z.writestr('[LOG]_2019_12_%02d-10_00_00_app.log' % day, (' ' * 39 + 'old backup %d\r\n' % day).encode())
)",
            &status);
  ASSERT_EQ(status, 0);
  ASSERT_TRUE(log->Ini(PathOf("app.log")));
  // One 50-byte entry reaches this limit, so "entry 001" sends "entry 000" to the archive. That
  // makes eleven backups for a maximum of ten, and the one of 1 December goes.
  ASSERT_TRUE(log->SetLimit(XLOGTYPELIMIT_SIZE, 50));
  ASSERT_TRUE(log->SetBackups(true, 10, true));
  EXPECT_TRUE(log->AddEntry(XLOGLEVEL_INFO, XT("General"), false, XT("entry 000")));
  EXPECT_TRUE(log->AddEntry(XLOGLEVEL_INFO, XT("General"), false, XT("entry 001")));
  log->Close();

  const std::vector<std::string> backups = ArchiveBackups("[LOG]_app.zip");
  ASSERT_EQ(backups.size(), 10u);
  EXPECT_EQ(backups.front(), "[LOG]_2019_12_02-10_00_00_app.log|old backup 2");
  EXPECT_EQ(backups.back(), "[LOG]_2020_01_05-12_34_56_app.log|entry 000");
  EXPECT_EQ(FilesIn(root), (std::vector<std::string>{"[LOG]_app.zip", "app.log"}));
}

TEST_F(XLogTest, BackupFilesKeepTheNewestAndLeaveOtherFilesAlone)
{
  // Files that look like backups but belong to another log, or are not backups at all.
  const std::vector<std::string> strangers = {"[LOG]_2000_01_01-00_00_00_other.log", "[LOG]_my-app.zip",
                                              "[LOG]_2000_01_01-00_00_00_app.log.txt",
                                              "[LOG]_20x0_01_01-00_00_00_app.log"};
  for (const std::string& name : strangers)
  {
    // All but the zip carry dates around 2000, so they would be the first erased if the log took
    // them for its own backups.
    WriteText(name, "keep me\r\n");
  }
  ASSERT_TRUE(log->Ini(PathOf("app.log")));
  ASSERT_TRUE(log->SetLimit(XLOGTYPELIMIT_NUMBERENTRIES, 2));
  ASSERT_TRUE(log->SetBackups(true, 2, false));
  // Rotations come at every second entry: four within one second, the fifth a second later.
  for (int index = 0; index < 11; index++)
  {
    // Entry 10 causes the fifth rotation, so that backup is named after second 57, the time of the
    // rotation, although entries 8 and 9 in it were written at 56.
    Clock().seconds = index < 10 ? 56 : 57;
    EXPECT_TRUE(log->AddEntry(XLOGLEVEL_INFO, XT("General"), false, XT("%s"), Wide(Entry(index)).c_str()));
  }
  log->Close();
  // Numbers within a second grow even once the lower ones are erased, so the two newest stay.
  std::vector<std::string> expected = strangers;
  // Reusing a number freed by erasing would give a newer backup an older name, and the next
  // clean-up would then erase the wrong file.
  expected.push_back("[LOG]_2020_01_05-12_34_56-3_app.log");
  expected.push_back("[LOG]_2020_01_05-12_34_57_app.log");
  expected.push_back("app.log");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(FilesIn(root), expected);
  EXPECT_EQ(Messages("[LOG]_2020_01_05-12_34_56-3_app.log"),
            (std::vector<std::string>{"entry 006", "entry 007"}));
  EXPECT_EQ(Messages("[LOG]_2020_01_05-12_34_57_app.log"),
            (std::vector<std::string>{"entry 008", "entry 009"}));
  EXPECT_EQ(Messages("app.log"), (std::vector<std::string>{"entry 010"}));
  XPATH oldest;
  // Counting and searching work on the open log's name, so the log is opened again. The strangers
  // must not be counted, and "-3" at second 56 is older than the backup at 57.
  ASSERT_TRUE(log->Ini(PathOf("app.log")));
  EXPECT_EQ(log->CountBackups(), 2u);
  ASSERT_TRUE(log->FindOldestBackup(oldest));
  EXPECT_EQ(std::u16string(oldest.Get()), Path("[LOG]_2020_01_05-12_34_56-3_app.log"));
}

TEST_F(XLogTest, ThreadsShareTheLogAcrossRotations)
{
  ASSERT_TRUE(log->Ini(PathOf("app.log")));
  ASSERT_TRUE(log->SetLimit(XLOGTYPELIMIT_SIZE, 1500));
  // The maximum is far above the rotations possible here, so no backup is dropped. A line has 39 +
  // 18 + 2 = 59 bytes, so a file takes at least 26 of them before it rotates.
  ASSERT_TRUE(log->SetBackups(true, 1000, true));
  constexpr int THREADS = 4;
  constexpr int ENTRIES = 100;
  std::vector<std::thread> threads;
  for (int thread = 0; thread < THREADS; thread++)
  {
    threads.emplace_back(
        [thread]
        {
          for (int index = 0; index < ENTRIES; index++)
          {
            char text[32];
            snprintf(text, sizeof(text), "thread %d entry %03d", thread, index);
            // The result is not checked in the thread; a lost entry shows in the total below.
            // SetUp has already created the instance, so the threads do not race to make it.
            XLOG::GetInstance()->AddEntry(XLOGLEVEL_INFO, XT("General"), index % 3 == 0, XT("%s"),
                                          Wide(text).c_str());
          }
        });
  }
  for (std::thread& thread : threads)
  {
    thread.join();
  }
  // Closed after all threads have joined, as a closed log refuses entries. Entry 099 of each
  // thread is buffered, since 99 % 3 is 0, so this plain Close must write what is still waiting.
  log->Close();

  std::vector<std::string> all;
  for (const std::string& backup : ArchiveBackups("[LOG]_app.zip"))
  {
    std::istringstream parts(backup);
    std::string part;
    std::getline(parts, part, '|');
    while (std::getline(parts, part, '|'))
    {
      all.push_back(part);
    }
  }
  for (const std::string& message : Messages("app.log"))
  {
    all.push_back(message);
  }
  // Every entry once, each thread's in its own order.
  ASSERT_EQ(all.size(), static_cast<size_t>(THREADS * ENTRIES));
  // A thread not yet seen starts at 0. The running index catches lost, repeated or swapped
  // entries, and the total checked before catches any missing at the end.
  std::map<int, int> next;
  for (const std::string& message : all)
  {
    int thread = -1;
    int index = -1;
    ASSERT_EQ(sscanf(message.c_str(), "thread %d entry %d", &thread, &index), 2) << message;
    EXPECT_EQ(index, next[thread]) << message;
    // Continues from the index just read, so one gap is reported once and not again for every
    // later entry.
    next[thread] = index + 1;
  }
}
