// INI files: the parsing rules, the exact bytes written back (a line holding one space before each
// section, "[name]", "key=value", CR LF), lookups that ignore ASCII case, and files that are not
// rewritten.
#include "TextFileTestSupport.h"

#include "XFileINI.h"

#include <string>

namespace
{
using namespace textfiletest;

// Runs small INI texts through the reader and compares either the exact bytes left on disk or the
// values and keys held in memory. Rewrite takes a text the whole way: WriteINI puts it in
// settings.ini, Open parses it, Close writes it back, and the bytes are read again. Since Close
// does the writing, the file is compared after that call. Section names parsed from a file come
// back in upper case, while names given in code keep their spelling.
class XFileINITest : public TextFileFixture
{
protected:
  // Each call replaces the same settings.ini, so a test holds one such text at a time.
  std::filesystem::path WriteINI(const std::string& text)
  {
    const std::filesystem::path path = folder / "settings.ini";
    WriteBytes(path, Bytes(text));
    return path;
  }

  // Opens the file read-write and closes it again: what the INI file writes back.
  std::string Rewrite(const std::string& text, bool* closed = nullptr)
  {
    const std::filesystem::path path = WriteINI(text);
    XFILEINI ini;
    // An EXPECT, because the ASSERT macros of GoogleTest return without a value and so cannot
    // stand in a function that returns a string.
    EXPECT_TRUE(ini.Open(XPATH(Wide(path).c_str()), false));
    const bool result = ini.Close();
    if (closed)
    {
      *closed = result;
    }
    const BYTES bytes = ReadBytes(path);
    return std::string(bytes.begin(), bytes.end());
  }

  // Folds the result and the value of a lookup into one string, so that a missing key differs from
  // a key with an empty value.
  static std::u16string Read(XFILEINI& ini, const XCHAR* section, const XCHAR* key)
  {
    // Filled beforehand so that the check below shows a failed lookup clearing the value instead
    // of leaving the old text in it.
    XSTRING value(XT("left over"));
    if (!ini.ReadValue(section, key, value))
    {
      EXPECT_TRUE(value.IsEmpty());
      return u"<missing>";
    }
    return value.Get();
  }
};

TEST_F(XFileINITest, ParsesLinesAndWritesThemBackExactly)
{
  struct CASE
  {
    const char* name;
    std::string input;
    std::string output;
  };
  // In "later value wins", KEY=2 replaces both the value and the spelling of Key=1 but stays in
  // its place ahead of other=x. In "repeated header", [A] matches [a], so z=3 joins the first
  // section and is written before [B]. In "a[0]=5" the bracket comes before the equals sign, so
  // the line opens section "0" and the 5 is dropped.
  const CASE cases[] = {
      {"header upper-cased", "[Screen]\r\nwidth = 1280\r\n", " \r\n[SCREEN]\r\nwidth=1280\r\n"},
      {"inner spaces stay", "[s]\na = b c \n", " \r\n[S]\r\na=b c\r\n"},
      {"the first '=' splits", "[s]\na==b\n", " \r\n[S]\r\na==b\r\n"},
      {"header without ']'", "[abc\nk=v\n", " \r\n[ABC]\r\nk=v\r\n"},
      {"header text between brackets", "junk [ My Section ] junk\nk=v\n", " \r\n[MY SECTION]\r\nk=v\r\n"},
      {"keys before any header", "a=1\n[s]\nb=2\n", " \r\n[]\r\na=1\r\n \r\n[S]\r\nb=2\r\n"},
      {"later value wins, later spelling too", "[s]\nKey=1\nother=x\nKEY=2\n",
       " \r\n[S]\r\nKEY=2\r\nother=x\r\n"},
      {"repeated header adds nothing", "[a]\nx=1\n[b]\ny=2\n[A]\nz=3\n",
       " \r\n[A]\r\nx=1\r\nz=3\r\n \r\n[B]\r\ny=2\r\n"},
      {"lines without a pair are skipped", "[s]\n\njust words\n=value only\n   \nk=\n", " \r\n[S]\r\nk=\r\n"},
      {"section without keys", "[empty]\n[full]\nk=v\n", " \r\n[EMPTY]\r\n \r\n[FULL]\r\nk=v\r\n"},
      {"values with brackets stay pairs", "[s]\nx=[y]\nlist = [1, 2]\n",
       " \r\n[S]\r\nx=[y]\r\nlist=[1, 2]\r\n"},
      {"a '[' before the '=' makes a header", "a[0]=5\nk=v\n", " \r\n[0]\r\nk=v\r\n"},
      {"the empty-named section reads back", " \r\n[A]\r\nx=1\r\n \r\n[]\r\ny=2\r\n",
       " \r\n[A]\r\nx=1\r\n \r\n[]\r\ny=2\r\n"},
      {"no comment syntax", "[s]\n; note=kept\n", " \r\n[S]\r\n; note=kept\r\n"},
  };
  for (const CASE& item : cases)
  {
    EXPECT_EQ(Rewrite(item.input), item.output) << item.name;
  }
}

TEST_F(XFileINITest, ReadsUTF16AndWritesAscii)
{
  const BYTES utf16 = Iconv(folder, "[Sound]\r\nvolume=7\r\n", "UTF-16LE");
  // The UTF-16 little-endian byte-order mark, put in by hand because iconv adds none when the byte
  // order is named.
  BYTES file{0xFF, 0xFE};
  file.insert(file.end(), utf16.begin(), utf16.end());
  const std::filesystem::path path = folder / "sound.ini";
  WriteBytes(path, file);
  XFILEINI ini;
  ASSERT_TRUE(ini.Open(XPATH(Wide(path).c_str()), false));
  EXPECT_EQ(Read(ini, XT("sound"), XT("VOLUME")), u"7");
  ASSERT_TRUE(ini.Close());
  EXPECT_EQ(ReadBytes(path), Bytes(" \r\n[SOUND]\r\nvolume=7\r\n"));
}

TEST_F(XFileINITest, FilesWithoutSectionsOrOpenedReadOnlyAreNotRewritten)
{
  // Starts as true so that the false expected below must come from Close.
  bool closed = true;
  EXPECT_EQ(Rewrite("just some text\r\nno pairs\r\n", &closed), "just some text\r\nno pairs\r\n");
  EXPECT_FALSE(closed);

  const std::string original = "[a]\nk=v\n";
  const std::filesystem::path path = WriteINI(original);
  XFILEINI ini(XPATH(Wide(path).c_str()));
  EXPECT_TRUE(ini.IsOpen());
  EXPECT_EQ(Read(ini, XT("A"), XT("k")), u"v");
  // The change succeeds in memory even though the file was opened read-only; Close then returns
  // false and the bytes stay as they were.
  ASSERT_TRUE(ini.WriteValue(XT("a"), XT("k"), XT("changed")));
  EXPECT_FALSE(ini.Close());
  EXPECT_EQ(ReadBytes(path), Bytes(original));
}

TEST_F(XFileINITest, SectionsAndKeysInMemory)
{
  XFILEINI ini;
  EXPECT_FALSE(ini.SelectSection(XT("none")));
  // Without a section name the value goes to the first section, and there is none yet.
  EXPECT_FALSE(ini.WriteValue(XT("k"), XT("v")));
  EXPECT_FALSE(ini.DeleteAllSections());

  ASSERT_TRUE(ini.CreateSection(XT("Video")));
  EXPECT_FALSE(ini.CreateSection(XT("VIDEO")));
  ASSERT_TRUE(ini.WriteValue(XT("video"), XT("Width"), XT("640")));
  ASSERT_TRUE(ini.WriteValue(XSTRING(XT("VIDEO")), XT("height"), XSTRING(XT("480"))));
  // Nothing created "audio" before: writing with a section name makes the section when it is
  // missing.
  ASSERT_TRUE(ini.WriteValue(XT("audio"), XT("volume"), XT("9")));
  EXPECT_EQ(Read(ini, XT("vIdEo"), XT("WIDTH")), u"640");
  EXPECT_EQ(Read(ini, XT("video"), XT("depth")), u"<missing>");
  EXPECT_EQ(Read(ini, XT("nowhere"), XT("width")), u"<missing>");

  // Without a section name: the first section.
  XSTRING value;
  EXPECT_TRUE(ini.ReadValue(XT("height"), value));
  EXPECT_EQ(std::u16string(value.Get()), u"480");
  ASSERT_TRUE(ini.WriteValue(XT("depth"), XT("32")));
  EXPECT_EQ(Read(ini, XT("video"), XT("depth")), u"32");

  XSTRING key;
  std::u16string keys;
  // The walk returns keys in the order they were added and starts at the first one, although
  // lookups and writes came before it.
  while (ini.ReadNextKey(key, value))
  {
    keys += std::u16string(key.Get()) + u"=" + value.Get() + u";";
  }
  EXPECT_EQ(keys, u"Width=640;height=480;depth=32;");

  // Of a named section, which selecting starts again.
  ASSERT_TRUE(ini.WriteValue(XT("audio"), XT("balance"), XT("0")));
  // The first round runs the walk to its end, so the second gets both keys again only because
  // SelectSection rewinds it.
  for (int round = 0; round < 2; round++)
  {
    ASSERT_TRUE(ini.SelectSection(XT("AUDIO")));
    keys.clear();
    while (ini.ReadNextKey(XSTRING(XT("Audio")), key, value))
    {
      keys += std::u16string(key.Get()) + u"=" + value.Get() + u";";
    }
    EXPECT_EQ(keys, u"volume=9;balance=0;");
  }
  EXPECT_FALSE(ini.ReadNextKey(XSTRING(XT("nowhere")), key, value));

  XFILEINIKEY records[3];
  records[0].SetKey(XT("HEIGHT"));
  records[1].SetKey(XT("missing"));
  records[2].SetKey(XT("width"));
  // A key that is not found leaves its record empty without failing the call; a count of zero or
  // an unknown section does fail it.
  EXPECT_TRUE(ini.ReadValues(XT("video"), records, 3));
  EXPECT_EQ(std::u16string(records[0].GetValue().Get()), u"480");
  EXPECT_TRUE(records[1].GetValue().IsEmpty());
  EXPECT_EQ(std::u16string(records[2].GetValue().Get()), u"640");
  EXPECT_FALSE(ini.ReadValues(XT("video"), records, 0));
  EXPECT_FALSE(ini.ReadValues(XT("nowhere"), records, 3));

  EXPECT_TRUE(ini.DeleteKey(XT("VIDEO"), XT("width")));
  EXPECT_FALSE(ini.DeleteKey(XT("video"), XT("width")));
  EXPECT_FALSE(ini.DeleteKey(XT("nowhere"), XT("height")));
  EXPECT_TRUE(ini.DeleteSection(XT("Audio")));
  EXPECT_FALSE(ini.DeleteSection(XT("audio")));
  // True here because "Video" is still left; the same call on an empty object returned false
  // above.
  EXPECT_TRUE(ini.DeleteAllSections());
  EXPECT_FALSE(ini.SelectSection(XT("video")));
}

TEST_F(XFileINITest, AFailedOpenKeepsTheSections)
{
  XFILEINI ini;
  ASSERT_TRUE(ini.WriteValue(XT("kept"), XT("k"), XT("v")));
  EXPECT_FALSE(ini.Open(XPATH(Wide(folder / "missing.ini").c_str())));
  EXPECT_NE(TraceLines().find("XFILETXT::Open"), std::string::npos);
  EXPECT_EQ(Read(ini, XT("kept"), XT("k")), u"v");
  // No file is open after the failed Open, so Close has nothing to write and returns false, though
  // the section is still in memory.
  EXPECT_FALSE(ini.Close());
}

TEST_F(XFileINITest, CreatedFileReceivesTheSections)
{
  const std::filesystem::path path = folder / "new.ini";
  XFILEINI ini;
  ASSERT_TRUE(ini.Create(XPATH(Wide(path).c_str()), XFILETXTFORMAT_ASCII, XFILETXTTYPELF_0D0A));
  ASSERT_TRUE(ini.WriteValue(XT("first"), XT("a"), XT("1")));
  ASSERT_TRUE(ini.WriteValue(XT("second"), XT("b"), XT("x = y")));
  ASSERT_TRUE(ini.Close());
  // The value keeps the spaces around its own equals sign, since the line is written as key, "="
  // and value unchanged.
  EXPECT_EQ(ReadBytes(path), Bytes(" \r\n[first]\r\na=1\r\n \r\n[second]\r\nb=x = y\r\n"));
}
} // namespace
