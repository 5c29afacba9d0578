// Text files: encodings from the byte-order mark, the four line ends, byte-exact round trips, line
// ends and lines that cross the 256 KB read blocks, long lines, and failures on hostile input.
// Encoded fixtures come from the iconv tool.
#include "TextFileTestSupport.h"

#include "XBuffer.h"
#include "XFile.h"
#include "XFileTXT.h"

#include <string>
#include <vector>

namespace
{
using namespace textfiletest;

using LINES = std::vector<std::u16string>;

// Builds on the folder and the factory that TextFileFixture supplies. The helpers copy XFILETXT's
// own line and list types into standard containers, so that a test can compare a whole file in one
// check.
class XFileTXTTest : public TextFileFixture
{
protected:
  // The lines of a text file in memory.
  static LINES Lines(const XFILETXT& text)
  {
    LINES lines;
    for (int32_t index = 0; index < text.GetLineCount(); index++)
    {
      // The text arrives as a bare pointer, so the copy ends at the first NUL character; a line
      // with a NUL inside would look shorter here than it is in memory.
      lines.emplace_back(text.GetLineText(index));
    }
    return lines;
  }

  // Opens the file and reads it taking the format and line end the file itself has, as a text
  // read without Open would; the line end of each line goes to lineEnds when given.
  bool ReadAsIs(XFILETXT& text, const std::filesystem::path& path,
                XVECTOR<XFILETXTTYPELF>* lineEnds = nullptr)
  {
    // False asks for write access, which the round-trip tests need when they call WriteAll on the
    // same object.
    if (!text.Open(XPATH(Wide(path).c_str()), false))
    {
      return false;
    }
    // After a plain Open the format is ASCII and the line end CR LF, and ReadAll keeps them. Both
    // must be set to unknown between Open and ReadAll for the file's own values to be taken.
    text.SetFormat(XFILETXTFORMAT_UNKNOWN);
    text.SetLineEndType(XFILETXTTYPELF_UNKNOWN);
    return text.ReadAll(lineEnds);
  }

  static std::vector<XFILETXTTYPELF> Items(const XVECTOR<XFILETXTTYPELF>& list)
  {
    std::vector<XFILETXTTYPELF> items;
    for (uint32_t index = 0; index < list.GetSize(); index++)
    {
      items.push_back(list.FastGet(index));
    }
    return items;
  }

  // Calls without a name share text.txt, so each case of a loop puts its bytes in place of those
  // of the case before.
  std::filesystem::path Write(const BYTES& bytes, const char* name = "text.txt")
  {
    const std::filesystem::path path = folder / name;
    WriteBytes(path, bytes);
    return path;
  }

  // Takes the first part by value and appends to that copy, so a mark kept in a table can be used
  // again for the next line end or encoding.
  static BYTES Concat(BYTES first, const BYTES& second)
  {
    first.insert(first.end(), second.begin(), second.end());
    return first;
  }
};

TEST_F(XFileTXTTest, DetectsTheEncodingFromTheFirstThreeBytes)
{
  struct CASE
  {
    // Begins with the bytes of a mark, or with plain text; the whole vector is the file's content,
    // so its length counts as well.
    BYTES start;
    XFILETXTFORMAT format;
    int32_t bomSize;
  };
  // Length decides as much as content: FF FE 41 is UTF-16 little-endian with a mark of 2 bytes,
  // although 41 is only half a character, while FF FE alone is ASCII with a mark of 0.
  const CASE cases[] = {
      {{0xEF, 0xBB, 0xBF, 0x41}, XFILETXTFORMAT_UTF8, 3},
      {{0xFE, 0xFF, 0x00, 0x41}, XFILETXTFORMAT_UTF16_BE, 2},
      {{0xFF, 0xFE, 0x41, 0x00}, XFILETXTFORMAT_UTF16_LE, 2},
      {{0xFF, 0xFE, 0x41}, XFILETXTFORMAT_UTF16_LE, 2},
      // The mark needs three readable bytes.
      {{0xFF, 0xFE}, XFILETXTFORMAT_ASCII, 0},
      {{0xEF, 0xBB}, XFILETXTFORMAT_ASCII, 0},
      {{0x41, 0x42, 0x43}, XFILETXTFORMAT_ASCII, 0},
      {{}, XFILETXTFORMAT_ASCII, 0},
  };
  for (const CASE& item : cases)
  {
    const std::filesystem::path path = Write(item.start);
    XFILETXT text;
    ASSERT_TRUE(text.Open(XPATH(Wide(path).c_str())));
    int32_t position = -1;
    // Moves off the start wherever the file has a second byte, so the right answer shows that
    // DetectFormat looks at the start of the file whatever the position is. The empty file has no
    // byte 1 and stays at 0.
    ASSERT_TRUE(text.GetFileObject()->SetPosition(1 < item.start.size() ? 1 : 0));
    // Starts at -1 so that the expected 0 of the ASCII cases can only come from the call.
    int32_t bomSize = -1;
    EXPECT_EQ(text.DetectFormat(&bomSize), item.format) << item.start.size() << " bytes";
    EXPECT_EQ(bomSize, item.bomSize);
    // The position is kept.
    ASSERT_TRUE(text.GetFileObject()->GetPosition(position));
    EXPECT_EQ(position, 1 < item.start.size() ? 1 : 0);
  }
}

// Every encoding with every line end: the lines come out as written, the file's format and first
// line end are taken, and writing them back gives the same bytes.
TEST_F(XFileTXTTest, ReadsEveryEncodingAndLineEndAndWritesTheSameBytes)
{
  struct ENCODING
  {
    XFILETXTFORMAT format;
    const char* iconvName; // null: the UTF-8 bytes themselves
    BYTES bom;
    std::vector<std::string> utf8;
    LINES lines;
  };
  // The samples beyond ASCII mix UTF-8 forms of one, two and three bytes ("a", "ñ", "€"), so
  // taking bytes for characters would give other lines. The empty second line puts two line ends
  // directly behind each other.
  const ENCODING encodings[] = {
      {XFILETXTFORMAT_ASCII,
       nullptr,
       {},
       {"Hello", "", "plain = text", "last"},
       {u"Hello", u"", u"plain = text", u"last"}},
      {XFILETXTFORMAT_UTF8,
       nullptr,
       {0xEF, 0xBB, 0xBF},
       {"Hola", "", "año 2024 €", "Ω last"},
       {u"Hola", u"", u"año 2024 €", u"Ω last"}},
      {XFILETXTFORMAT_UTF16_BE,
       "UTF-16BE",
       {0xFE, 0xFF},
       {"Hola", "", "año 2024 €", "Ω last"},
       {u"Hola", u"", u"año 2024 €", u"Ω last"}},
      {XFILETXTFORMAT_UTF16_LE,
       "UTF-16LE",
       {0xFF, 0xFE},
       {"Hola", "", "año 2024 €", "Ω last"},
       {u"Hola", u"", u"año 2024 €", u"Ω last"}},
  };
  const struct
  {
    const char* characters;
    // The digits at the end of each name are the bytes in file order: 0A0D is LF then CR, 0D0A is
    // CR then LF.
    XFILETXTTYPELF type;
  } lineEnds[] = {{"\n", XFILETXTTYPELF_0A},
                  {"\r", XFILETXTTYPELF_0D},
                  {"\n\r", XFILETXTTYPELF_0A0D},
                  {"\r\n", XFILETXTTYPELF_0D0A}};

  for (const ENCODING& encoding : encodings)
  {
    for (const auto& lineEnd : lineEnds)
    {
      SCOPED_TRACE(::testing::Message() << "format " << encoding.format << ", line end " << lineEnd.type);
      std::string utf8;
      for (const std::string& line : encoding.utf8)
      {
        // The last line gets a line end too, because WriteAll puts one after each line. Without it
        // the file would come back longer than it was read and the byte comparison would fail.
        utf8 += line + lineEnd.characters;
      }
      // With the byte order in the encoding name, iconv writes no mark of its own, so the mark is
      // put in front by hand.
      const BYTES body = encoding.iconvName ? Iconv(folder, utf8, encoding.iconvName) : Bytes(utf8);
      const BYTES original = Concat(encoding.bom, body);
      const std::filesystem::path path = Write(original);

      XFILETXT text;
      ASSERT_TRUE(ReadAsIs(text, path));
      EXPECT_EQ(text.GetFormat(), encoding.format);
      EXPECT_EQ(text.GetLineEndType(), lineEnd.type);
      EXPECT_EQ(Lines(text), encoding.lines);

      // Nothing sets a format or line end here: WriteAll uses those that ReadAll took from the
      // file, which is what makes the round trip exact.
      ASSERT_TRUE(text.WriteAll());
      ASSERT_TRUE(text.Close());
      EXPECT_EQ(ReadBytes(path), original);
    }
  }
}

// Each line is told with the line end that closed it, none for a last line without one.
TEST_F(XFileTXTTest, SplitsAtEachKindOfLineEnd)
{
  constexpr XFILETXTTYPELF none = XFILETXTTYPELF_UNKNOWN;
  constexpr XFILETXTTYPELF lf = XFILETXTTYPELF_0A;
  constexpr XFILETXTTYPELF cr = XFILETXTTYPELF_0D;
  constexpr XFILETXTTYPELF lfcr = XFILETXTTYPELF_0A0D;
  constexpr XFILETXTTYPELF crlf = XFILETXTTYPELF_0D0A;
  struct CASE
  {
    std::string bytes;
    XFILETXTTYPELF type; // the first line end of the file
    LINES lines;
    std::vector<XFILETXTTYPELF> lineEnds;
  };
  // Pairs are formed from the left: a CR or LF followed by the other one is a single line end,
  // while the same character twice is two. "A\n\r\nB" is thus LF CR and then a lone LF, with an
  // empty line between. A line end at the end of the file opens no further line, so
  // "A\n\r\n\rB\n\r" has three lines, and an empty file has none.
  const CASE cases[] = {
      {"A\nB", lf, {u"A", u"B"}, {lf, none}},
      {"A\rB", cr, {u"A", u"B"}, {cr, none}},
      {"A\n\rB", lfcr, {u"A", u"B"}, {lfcr, none}},
      {"A\r\nB", crlf, {u"A", u"B"}, {crlf, none}},
      {"A\n\nB", lf, {u"A", u"", u"B"}, {lf, lf, none}},
      {"A\r\rB", cr, {u"A", u"", u"B"}, {cr, cr, none}},
      {"A\n\r\nB", lfcr, {u"A", u"", u"B"}, {lfcr, lf, none}},
      {"A\r\n\rB", crlf, {u"A", u"", u"B"}, {crlf, cr, none}},
      {"A\r\r\nB", cr, {u"A", u"", u"B"}, {cr, crlf, none}},
      {"A\n\r\n\rB\n\r", lfcr, {u"A", u"", u"B"}, {lfcr, lfcr, lfcr}},
      {"A\r\nB\nC\rD", crlf, {u"A", u"B", u"C", u"D"}, {crlf, lf, cr, none}},
      {"\r\n", crlf, {u""}, {crlf}},
      {"\r", cr, {u""}, {cr}},
      {"no line end", none, {u"no line end"}, {none}},
      {"", none, {}, {}},
  };
  for (const CASE& item : cases)
  {
    XFILETXT text;
    XVECTOR<XFILETXTTYPELF> lineEnds;
    // A leftover entry from before the call: ReadAll must empty the list first, or each result
    // would begin with an extra crlf.
    lineEnds.Add(crlf);
    ASSERT_TRUE(ReadAsIs(text, Write(Bytes(item.bytes)), &lineEnds));
    // The type of the file is its first line end even when others follow: "A\r\nB\nC\rD" counts as
    // CR LF. Without a line end it stays unknown.
    EXPECT_EQ(text.GetLineEndType(), item.type) << item.bytes;
    EXPECT_EQ(Lines(text), item.lines) << item.bytes;
    EXPECT_EQ(Items(lineEnds), item.lineEnds) << item.bytes;
  }
}

// Here the values that Open sets are left alone. The mark is skipped on reading, so the first line
// is "A", but the format stays ASCII and the mark is not written back. The seven bytes become six:
// three of the mark go, and CR LF is added after "B".
TEST_F(XFileTXTTest, OpenedFilesAreWrittenBackAsAsciiWithCrLf)
{
  const std::filesystem::path path = Write({0xEF, 0xBB, 0xBF, 0x41, 0x0D, 0x0A, 0x42});
  XFILETXT text;
  ASSERT_TRUE(text.Open(XPATH(Wide(path).c_str()), false));
  ASSERT_TRUE(text.ReadAll());
  EXPECT_EQ(Lines(text), (LINES{u"A", u"B"}));
  EXPECT_EQ(text.GetFormat(), XFILETXTFORMAT_ASCII);
  EXPECT_EQ(text.GetLineEndType(), XFILETXTTYPELF_0D0A);
  ASSERT_TRUE(text.WriteAll());
  ASSERT_TRUE(text.Close());
  EXPECT_EQ(ReadBytes(path), (BYTES{0x41, 0x0D, 0x0A, 0x42, 0x0D, 0x0A}));
}

// Line ends are sought in whole two-byte characters: 00 0A is one LF, with its zero byte first. A
// search by single bytes would leave that zero at the end of "A".
TEST_F(XFileTXTTest, UTF16BigEndianTakesTheFirstLineEndWhenNoneIsSet)
{
  const std::filesystem::path path = Write({0xFE, 0xFF, 0x00, 0x41, 0x00, 0x0A, 0x00, 0x42});
  XFILETXT text;
  ASSERT_TRUE(ReadAsIs(text, path));
  EXPECT_EQ(Lines(text), (LINES{u"A", u"B"}));
  EXPECT_EQ(text.GetLineEndType(), XFILETXTTYPELF_0A);
  EXPECT_EQ(text.GetFormat(), XFILETXTFORMAT_UTF16_BE);
}

// The read blocks are 262,144 bytes. A two-character line end split between two blocks is one line
// end, and is told as one, lines run on across blocks, and a file that fills a block exactly loses
// nothing.
TEST_F(XFileTXTTest, LineEndsAndLinesAcrossReadBlocks)
{
  constexpr size_t block = XFILETXT::BLOCKSIZE;
  struct CASE
  {
    const char* name;
    std::string bytes;
    XFILETXTTYPELF type;
    std::vector<std::string> lines;
    std::vector<XFILETXTTYPELF> lineEnds;
    // False where the last line has no line end, which means that WriteAll makes the file longer
    // by one.
    bool endsWithLineEnd;
  };
  constexpr XFILETXTTYPELF none = XFILETXTTYPELF_UNKNOWN;
  constexpr XFILETXTTYPELF lf = XFILETXTTYPELF_0A;
  constexpr XFILETXTTYPELF cr = XFILETXTTYPELF_0D;
  constexpr XFILETXTTYPELF lfcr = XFILETXTTYPELF_0A0D;
  constexpr XFILETXTTYPELF crlf = XFILETXTTYPELF_0D0A;
  // With 262,143 letters in front, the next character is byte 262,144, the last of the first
  // block, and the one after it opens the second block.
  const std::string full(block - 1, 'a');
  // In the two split cases the partner arrives only with the next block, so the first character
  // can't be judged alone; "CR then CR" and "LF then LF" show that waiting must not join equal
  // characters. A CR at the very end gets no next block and still closes its line. The exact block
  // is 100 + 2 + 262,042 bytes, and the last case is 786,428 bytes, four short of three full
  // blocks.
  const CASE cases[] = {
      {"CR LF split", full + "\r\nb\r\n", crlf, {full, "b"}, {crlf, crlf}, true},
      {"LF CR split", full + "\n\rb\n\r", lfcr, {full, "b"}, {lfcr, lfcr}, true},
      {"CR then CR", full + "\r\rb\r", cr, {full, "", "b"}, {cr, cr, cr}, true},
      {"LF then LF", full + "\n\nb\n", lf, {full, "", "b"}, {lf, lf, lf}, true},
      {"CR ends the file at the block end", full + "\r", cr, {full}, {cr}, true},
      {"exactly one block, no last line end",
       std::string(100, 'a') + "\r\n" + std::string(block - 102, 'b'),
       crlf,
       {std::string(100, 'a'), std::string(block - 102, 'b')},
       {crlf, none},
       false},
      {"line across the boundary",
       "x\r\n" + std::string(300000, 'c') + "\r\ny",
       crlf,
       {"x", std::string(300000, 'c'), "y"},
       {crlf, crlf, none},
       false},
      {"line of three blocks",
       std::string(3 * block - 5, 'd') + "\n",
       lf,
       {std::string(3 * block - 5, 'd')},
       {lf},
       true},
  };
  for (const CASE& item : cases)
  {
    SCOPED_TRACE(item.name);
    const BYTES original = Bytes(item.bytes);
    const std::filesystem::path path = Write(original);
    XFILETXT text;
    XVECTOR<XFILETXTTYPELF> lineEnds;
    ASSERT_TRUE(ReadAsIs(text, path, &lineEnds));
    EXPECT_EQ(text.GetLineEndType(), item.type);
    EXPECT_EQ(Items(lineEnds), item.lineEnds);
    // Stops the test when the count is wrong, because GetLineText gives null past the last line
    // and comparing a string with null is undefined.
    ASSERT_EQ(text.GetLineCount(), static_cast<int32_t>(item.lines.size()));
    for (size_t index = 0; index < item.lines.size(); index++)
    {
      // Widening byte by byte is right only because the texts of this table are plain ASCII.
      const std::u16string expected(item.lines[index].begin(), item.lines[index].end());
      // Comparing inside EXPECT_TRUE keeps a failure from printing lines of hundreds of thousands
      // of characters.
      EXPECT_TRUE(expected == text.GetLineText(static_cast<int32_t>(index))) << "line " << index;
    }
    ASSERT_TRUE(text.WriteAll());
    ASSERT_TRUE(text.Close());
    BYTES expected = original;
    // Both cases without a last line end are CR LF files, so CR LF is what WriteAll adds. A new
    // case of this kind with another line end needs other bytes here.
    if (!item.endsWithLineEnd)
    {
      expected.push_back('\r');
      expected.push_back('\n');
    }
    EXPECT_TRUE(ReadBytes(path) == expected);
  }
}

TEST_F(XFileTXTTest, UTF16LineEndSplitAcrossReadBlocks)
{
  // After the two-byte mark a block holds 131,072 characters: the CR is the last of the first block.
  const size_t characters = XFILETXT::BLOCKSIZE / 2 - 1;
  // One UTF-8 text feeds both byte orders. It ends with a line end, so the written file must equal
  // the original with nothing added.
  const std::string utf8 = std::string(characters, 'a') + "\r\nb\r\n";
  for (const auto& [encoding, bom, format] :
       {std::tuple{"UTF-16LE", BYTES{0xFF, 0xFE}, XFILETXTFORMAT_UTF16_LE},
        std::tuple{"UTF-16BE", BYTES{0xFE, 0xFF}, XFILETXTFORMAT_UTF16_BE}})
  {
    SCOPED_TRACE(encoding);
    const BYTES original = Concat(bom, Iconv(folder, utf8, encoding));
    const std::filesystem::path path = Write(original);
    XFILETXT text;
    ASSERT_TRUE(ReadAsIs(text, path));
    EXPECT_EQ(text.GetFormat(), format);
    EXPECT_EQ(text.GetLineEndType(), XFILETXTTYPELF_0D0A);
    ASSERT_EQ(text.GetLineCount(), 2);
    // GetSize counts characters and not bytes: 131,071 for a line that takes 262,142 bytes in the
    // file.
    EXPECT_EQ(text.GetLine(0)->GetSize(), static_cast<int>(characters));
    EXPECT_EQ(std::u16string(text.GetLineText(1)), u"b");
    ASSERT_TRUE(text.WriteAll());
    ASSERT_TRUE(text.Close());
    EXPECT_TRUE(ReadBytes(path) == original);
  }
}

// A line whose encoded form is larger than a read block is written whole, by both writers.
TEST_F(XFileTXTTest, LongLinesAreWrittenWhole)
{
  std::string utf8;
  std::u16string wide;
  // Gives 100,000 characters of three bytes in UTF-8 and two in UTF-16, so 300,000 and 200,000
  // bytes.
  for (int index = 0; index < 100000; index++)
  {
    utf8 += "€";
    wide += u"€";
  }
  // Keeps the test meaningful: if the block size grew past 300,000, the UTF-8 line would fit in
  // one block and no longer try the long path.
  ASSERT_GT(utf8.size(), static_cast<size_t>(XFILETXT::BLOCKSIZE));

  const std::filesystem::path whole = folder / "whole.txt";
  {
    XFILETXT text;
    ASSERT_TRUE(text.Create(XPATH(Wide(whole).c_str()), XFILETXTFORMAT_UTF8, XFILETXTTYPELF_0D0A));
    ASSERT_TRUE(text.AddLine(wide.c_str()));
    ASSERT_TRUE(text.AddLine(XT("end")));
    ASSERT_TRUE(text.WriteAll());
    ASSERT_TRUE(text.Close());
  }
  EXPECT_TRUE(ReadBytes(whole) == Concat({0xEF, 0xBB, 0xBF}, Bytes(utf8 + "\r\nend\r\n")));

  const std::filesystem::path appended = folder / "appended.txt";
  {
    XFILETXT text;
    ASSERT_TRUE(text.Create(XPATH(Wide(appended).c_str()), XFILETXTFORMAT_UTF16_LE, XFILETXTTYPELF_0A));
    int32_t lineSize = 0;
    int32_t lineEndSize = 0;
    // Writes straight to the file; the lines in memory and WriteAll play no part. Both sizes come
    // back in bytes, hence 200,000 for 100,000 characters and 2 for one LF.
    ASSERT_TRUE(text.AppendLineToFile(wide.c_str(), &lineSize, &lineEndSize));
    EXPECT_EQ(lineSize, 200000);
    EXPECT_EQ(lineEndSize, 2);
    ASSERT_TRUE(text.Close());
  }
  // No mark is expected although the format is UTF-16: Create leaves the file empty and
  // AppendLineToFile adds just the line and its end. The mark is WriteAll's work.
  EXPECT_TRUE(ReadBytes(appended) == Iconv(folder, utf8 + "\n", "UTF-16LE"));
}

TEST_F(XFileTXTTest, WritesEachEncodingAndLineEnd)
{
  struct CASE
  {
    XFILETXTFORMAT format;
    XFILETXTTYPELF type;
    BYTES expected; // the lines "A" and "€"
  };
  // "€" is U+20AC: E2 82 AC in UTF-8, 20 AC in big-endian and AC 20 in little-endian UTF-16. An
  // unknown line end is no error but writes none, so the two lines run together.
  const CASE cases[] = {
      // Read as UTF-8 without a mark, so written so beyond ASCII.
      {XFILETXTFORMAT_ASCII, XFILETXTTYPELF_0A0D, {0x41, 0x0A, 0x0D, 0xE2, 0x82, 0xAC, 0x0A, 0x0D}},
      {XFILETXTFORMAT_ASCII, XFILETXTTYPELF_UNKNOWN, {0x41, 0xE2, 0x82, 0xAC}},
      {XFILETXTFORMAT_UTF8, XFILETXTTYPELF_0A, {0xEF, 0xBB, 0xBF, 0x41, 0x0A, 0xE2, 0x82, 0xAC, 0x0A}},
      {XFILETXTFORMAT_UTF16_BE,
       XFILETXTTYPELF_0A0D,
       {0xFE, 0xFF, 0x00, 0x41, 0x00, 0x0A, 0x00, 0x0D, 0x20, 0xAC, 0x00, 0x0A, 0x00, 0x0D}},
      {XFILETXTFORMAT_UTF16_LE,
       XFILETXTTYPELF_0D,
       {0xFF, 0xFE, 0x41, 0x00, 0x0D, 0x00, 0xAC, 0x20, 0x0D, 0x00}},
  };
  for (const CASE& item : cases)
  {
    SCOPED_TRACE(::testing::Message() << "format " << item.format << ", line end " << item.type);
    // A longer old content is cut after the new text.
    const std::filesystem::path path = Write(BYTES(100, 'z'));
    XFILETXT text;
    // Open loads no lines. The list holds only the two added below, and WriteAll replaces the old
    // content with them.
    ASSERT_TRUE(text.Open(XPATH(Wide(path).c_str()), false));
    // Must come after Open, which sets a line end of its own; set before, the case's CR or LF
    // would be lost.
    text.SetFormat(item.format);
    text.SetLineEndType(item.type);
    ASSERT_TRUE(text.AddLine(XT("A")));
    ASSERT_TRUE(text.AddLine(XSTRING(XT("€"))));
    ASSERT_TRUE(text.WriteAll());
    ASSERT_TRUE(text.Close());
    EXPECT_EQ(ReadBytes(path), item.expected);
  }
}

// The new line goes behind the one byte already there, in the set format and without a mark, even
// though it then starts at an odd offset. The line held in memory is neither written nor changed.
TEST_F(XFileTXTTest, AppendsOneLineAtTheEnd)
{
  const std::filesystem::path path = Write({0x01});
  XFILETXT text;
  ASSERT_TRUE(text.Open(XPATH(Wide(path).c_str()), false));
  ASSERT_TRUE(text.AddLine(XT("kept in memory")));
  text.SetFormat(XFILETXTFORMAT_UTF16_LE);
  text.SetLineEndType(XFILETXTTYPELF_0D0A);
  // Both start at -1, so the zeros checked after the empty line must have been set by the call.
  int32_t lineSize = -1;
  int32_t lineEndSize = -1;
  // An empty line writes nothing, not even a line end.
  ASSERT_TRUE(text.AppendLineToFile(XT(""), &lineSize, &lineEndSize));
  EXPECT_EQ(lineSize, 0);
  EXPECT_EQ(lineEndSize, 0);
  ASSERT_TRUE(text.AppendLineToFile(XT("x"), &lineSize, &lineEndSize));
  EXPECT_EQ(lineSize, 2);
  EXPECT_EQ(lineEndSize, 4);
  ASSERT_TRUE(text.Close());
  EXPECT_EQ(ReadBytes(path), (BYTES{0x01, 0x78, 0x00, 0x0D, 0x00, 0x0A, 0x00}));
  EXPECT_EQ(Lines(text), (LINES{u"kept in memory"}));
}

TEST_F(XFileTXTTest, WritesNothingWithoutLinesOrFormat)
{
  const BYTES original = Bytes("old content\r\n");
  const std::filesystem::path path = Write(original);
  XFILETXT text;
  ASSERT_TRUE(text.Open(XPATH(Wide(path).c_str()), false));
  // Having no lines is a failure and not an order to write an empty file. The refusal has to come
  // before the file is cut, since the old content is compared at the end.
  EXPECT_FALSE(text.WriteAll());
  ASSERT_TRUE(text.AddLine(XT("new")));
  // With a line present, the unknown format alone must now stop both writers.
  text.SetFormat(XFILETXTFORMAT_UNKNOWN);
  EXPECT_FALSE(text.WriteAll());
  EXPECT_FALSE(text.AppendLineToFile(XT("new")));
  EXPECT_NE(TraceLines().find("XFILETXT::WriteAll"), std::string::npos);
  ASSERT_TRUE(text.Close());
  EXPECT_EQ(ReadBytes(path), original);
}

TEST_F(XFileTXTTest, FillsLinesFromABuffer)
{
  XFILETXT text;
  ASSERT_TRUE(text.AddLine(XT("before")));
  // UTF-16 big-endian "A" CR LF "B" and one stray byte, which is no character.
  const uint8_t bytes[] = {0x00, 0x41, 0x00, 0x0D, 0x00, 0x0A, 0x00, 0x42, 0x00};
  XBUFFER buffer;
  ASSERT_TRUE(buffer.Add(bytes, sizeof(bytes)));
  // The caller names the format, as the buffer carries no mark. The new lines go behind those in
  // memory, and the format and first line end of the buffer become those of the text. Nine bytes
  // give four characters; the ninth is dropped.
  ASSERT_TRUE(text.FillFromBuffer(XFILETXTFORMAT_UTF16_BE, buffer));
  EXPECT_EQ(Lines(text), (LINES{u"before", u"A", u"B"}));
  EXPECT_EQ(text.GetFormat(), XFILETXTFORMAT_UTF16_BE);
  EXPECT_EQ(text.GetLineEndType(), XFILETXTTYPELF_0D0A);

  const uint8_t ascii[] = {'x', '\n', 'y', '\n'};
  XBUFFER second;
  ASSERT_TRUE(second.Add(ascii, sizeof(ascii)));
  // The second buffer ends with LF, which closes "y" and adds no empty line.
  ASSERT_TRUE(text.FillFromBuffer(XFILETXTFORMAT_ASCII, second));
  EXPECT_EQ(Lines(text), (LINES{u"before", u"A", u"B", u"x", u"y"}));

  // A refused format returns false and leaves a trace that names the method; an empty buffer,
  // below, is refused as well.
  EXPECT_FALSE(text.FillFromBuffer(static_cast<XFILETXTFORMAT>(9), second));
  EXPECT_NE(TraceLines().find("XFILETXT::FillFromBuffer"), std::string::npos);
  XBUFFER empty;
  EXPECT_FALSE(text.FillFromBuffer(XFILETXTFORMAT_ASCII, empty));
}

TEST_F(XFileTXTTest, LinesInMemory)
{
  XFILETXT text;
  // Deleting from an empty list returns false, so callers can't read false as damage.
  EXPECT_FALSE(text.DeleteAllLines());
  ASSERT_TRUE(text.AddLine(XT("b")));
  ASSERT_TRUE(text.InsertLine(0, XT("a")));
  // An index past the end appends, so "d" lands at index 2. The next insertion, at 2, then pushes
  // it to 3 and gives a, b, c, d. Only a negative index is refused here.
  ASSERT_TRUE(text.InsertLine(99, XT("d")));
  ASSERT_TRUE(text.InsertLine(2, XT("c")));
  EXPECT_FALSE(text.InsertLine(-1, XT("x")));
  // The cast picks the pointer overload; a bare nullptr could also be meant for the one that takes
  // an XSTRING.
  EXPECT_FALSE(text.AddLine(static_cast<const XCHAR*>(nullptr)));
  EXPECT_EQ(Lines(text), (LINES{u"a", u"b", u"c", u"d"}));

  EXPECT_EQ(text.GetLine(-1), nullptr);
  EXPECT_EQ(text.GetLine(4), nullptr);
  EXPECT_EQ(text.GetLineText(4), nullptr);

  XSTRING all;
  // The lines are joined with nothing between them, no line end either.
  EXPECT_TRUE(text.GetAllText(all));
  EXPECT_EQ(std::u16string(all.Get()), u"abcd");
  EXPECT_TRUE(text.GetAllText(all, 1, 3));
  EXPECT_EQ(std::u16string(all.Get()), u"bc");
  EXPECT_FALSE(text.GetAllText(all, 3, 3));

  // Each character as a 32-bit integer in buffer byte order (big-endian while the swap flag is set).
  XBUFFER buffer;
  // The expected bytes below hold only while this flag is set, so the test stops here if it is
  // not.
  ASSERT_TRUE(XBUFFER::GetHardwareUseLittleEndian());
  EXPECT_TRUE(text.ExportLines(buffer, 0, 2));
  const uint8_t expected[] = {0, 0, 0, 'a', 0, 0, 0, 'b'};
  EXPECT_TRUE(buffer.Compare(expected, sizeof(expected)));

  EXPECT_FALSE(text.DeleteLine(-1));
  EXPECT_FALSE(text.DeleteLine(4));
  // Later lines move down by one, so index 1 is "c" afterwards.
  EXPECT_TRUE(text.DeleteLine(1));
  EXPECT_EQ(Lines(text), (LINES{u"a", u"c", u"d"}));
  EXPECT_TRUE(text.DeleteAllLines());
  EXPECT_EQ(text.GetLineCount(), 0);
}

TEST_F(XFileTXTTest, LineEndTablesAndTexts)
{
  uint8_t bytes[XFILETXT::MAXLINEENDSIZE] = {};
  int32_t size = -1;
  // Room for MAXLINEENDSIZE bytes is enough for this four-byte case; only the first size bytes are
  // the line end, and what lies behind them has no meaning.
  EXPECT_TRUE(XFILETXT::GetLineEndBytes(XFILETXTFORMAT_UTF16_BE, XFILETXTTYPELF_0D0A, bytes, size));
  EXPECT_EQ(BYTES(bytes, bytes + size), (BYTES{0x00, 0x0D, 0x00, 0x0A}));
  XFILETXT::GetLineEndBytes(XFILETXTFORMAT_UTF8, XFILETXTTYPELF_UNKNOWN, bytes, size);
  EXPECT_EQ(size, 0);
  // An unknown format has no line end bytes, although GetCharSize below counts its characters as
  // one byte.
  XFILETXT::GetLineEndBytes(XFILETXTFORMAT_UNKNOWN, XFILETXTTYPELF_0A, bytes, size);
  EXPECT_EQ(size, 0);
  EXPECT_FALSE(XFILETXT::GetBOM(XFILETXTFORMAT_ASCII, bytes, size));
  EXPECT_EQ(size, 0);

  EXPECT_EQ(XFILETXT::GetCharSize(XFILETXTFORMAT_UNKNOWN), 1);
  EXPECT_EQ(XFILETXT::GetCharSize(XFILETXTFORMAT_UTF16_LE), 2);
  EXPECT_EQ(XFILETXT::GetCharSize(static_cast<XFILETXTFORMAT>(5)), 0);

  XFILETXT text;
  // Before any Open or ReadAll the line end is unknown, and its text is an empty string, not null.
  EXPECT_EQ(std::u16string(text.GetLineEndText()), u"");
  text.SetLineEndType(XFILETXTTYPELF_0A0D);
  EXPECT_EQ(std::u16string(text.GetLineEndText()), u"\n\r");
  XBUFFER buffer;
  EXPECT_TRUE(text.AppendLineEnd(buffer));
  const uint8_t expected[] = {10, 13};
  EXPECT_TRUE(buffer.Compare(expected, sizeof(expected)));
  text.SetLineEndType(XFILETXTTYPELF_UNKNOWN);
  // With no line end there is nothing to append, and that is reported as false.
  EXPECT_FALSE(text.AppendLineEnd(buffer));
}

TEST_F(XFileTXTTest, HostileBytesStayWithinBounds)
{
  struct CASE
  {
    BYTES bytes;
    LINES lines;
  };
  // A cut sequence becomes one "?", not one for each of its bytes. In the seven-byte file two
  // bytes are the mark, "A" and LF take four, and the lone "B" is half a character, so it opens no
  // second line.
  const CASE cases[] = {
      // A sequence cut short by the end of the file.
      {{'A', 0xE2, 0x82}, {u"A?"}},
      // A UTF-16 file of odd length: the last byte is no character.
      {{0xFF, 0xFE, 'A', 0x00, 0x0A, 0x00, 'B'}, {u"A"}},
      {{0xFE, 0xFF, 0x00}, {}},
      // Only a mark.
      {{0xEF, 0xBB, 0xBF}, {}},
  };
  for (const CASE& item : cases)
  {
    XFILETXT text;
    ASSERT_TRUE(ReadAsIs(text, Write(item.bytes)));
    EXPECT_EQ(Lines(text), item.lines) << item.bytes.size() << " bytes";
  }

  XFILETXTTYPELF type = XFILETXTTYPELF_UNKNOWN;
  int32_t lineEndSize = 0;
  int32_t lineSize = 0;
  const uint8_t lone[] = {0x00};
  // One byte can't hold a UTF-16 character, so the search must give up without reading a second
  // byte. The null pointer and the negative size below are refused too.
  EXPECT_FALSE(XFILETXT::FindLineEnd(XFILETXTFORMAT_UTF16_BE, lone, type, lineEndSize, lineSize, 1));
  EXPECT_FALSE(XFILETXT::FindLineEnd(XFILETXTFORMAT_ASCII, nullptr, type, lineEndSize, lineSize, 4));
  EXPECT_FALSE(XFILETXT::FindLineEnd(XFILETXTFORMAT_ASCII, lone, type, lineEndSize, lineSize, -1));
  XFILETXT text;
  EXPECT_FALSE(text.AddLineFromBytes(XFILETXTFORMAT_ASCII, lone, -1));
  EXPECT_FALSE(text.AddLineFromBytes(XFILETXTFORMAT_ASCII, nullptr, 3));
  EXPECT_FALSE(text.AddLineFromBytes(static_cast<XFILETXTFORMAT>(7), lone, 1));
  // The refused calls must not have left an empty line behind.
  EXPECT_EQ(text.GetLineCount(), 0);
}

TEST_F(XFileTXTTest, FailuresAreReportedWithTheirPlace)
{
  XFILETXT text;
  EXPECT_FALSE(text.Open(XPATH(Wide(folder / "missing.txt").c_str())));
  EXPECT_NE(TraceLines().find("XFILETXT::Open"), std::string::npos);
  EXPECT_FALSE(text.IsOpen());
  // Closing what is not open returns false, also after a failed Open.
  EXPECT_FALSE(text.Close());
  EXPECT_FALSE(text.ReadAll());
  EXPECT_NE(TraceLines().find("XFILETXT::ReadAll"), std::string::npos);
  EXPECT_FALSE(text.AppendLineToFile(XT("x")));
  EXPECT_NE(TraceLines().find("XFILETXT::AppendLineToFile"), std::string::npos);
  // A folder is no text file.
  EXPECT_FALSE(text.Open(XPATH(Wide(folder).c_str())));

  // Without a factory there is no file object, and nothing to open.
  XFACTORY::SetInstance(nullptr);
  XFILETXT orphan;
  EXPECT_EQ(orphan.GetFileObject(), nullptr);
  // The file is really there, so the refusal comes from the lack of a file object and not from a
  // wrong path.
  EXPECT_FALSE(orphan.Open(XPATH(Wide(Write(Bytes("x"))).c_str())));
  EXPECT_FALSE(
      orphan.Create(XPATH(Wide(folder / "new.txt").c_str()), XFILETXTFORMAT_ASCII, XFILETXTTYPELF_0A));
  EXPECT_FALSE(orphan.IsOpen());
  EXPECT_TRUE(orphan.AddLine(XT("lines still work")));
  // The instance is shared by the whole process, so it must be put back. The checks since it was
  // removed are EXPECTs, which carry on after a failure, so this line is still reached.
  XFACTORY::SetInstance(factory);
}
} // namespace
