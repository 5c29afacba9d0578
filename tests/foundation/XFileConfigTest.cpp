// Configuration files: bound variables loaded from and saved to an INI file in the root folder, the
// file rewritten with exactly the bound keys at every start, the hex word kept to its 16 bits, and
// string settings that survive a restart.
#include "ReadOnlyTestSupport.h"
#include "TextFileTestSupport.h"

#include "XFileConfig.h"
#include "XPathsManager.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
using namespace textfiletest;

// A configuration of every value type, as an application would declare it.
class GAMECONFIG : public XFILECONFIG
{
public:
  explicit GAMECONFIG(const XCHAR* configName, bool bindName = true) : XFILECONFIG(configName)
  {
    AddValue(XFILECONFIGVALUETYPE_INT, XT("screen"), XT("width"), &width);
    AddValue(XFILECONFIGVALUETYPE_WORD, XT("screen"), XT("mask"), &guarded.mask);
    AddValue(XFILECONFIGVALUETYPE_FLOAT, XT("screen"), XT("scale"), &scale);
    AddValue(XFILECONFIGVALUETYPE_STRING, XT("sound"), XT("name"), bindName ? &name : nullptr);
    AddValue(XFILECONFIGVALUETYPE_BOOLEAN, XT("sound"), XT("music"), &music);
  }

  bool Default() override
  {
    width = 1280;
    guarded.mask = 0x1F;
    scale = 1.5f;
    name = XT("abc");
    music = true;
    return true;
  }

  int32_t width = 0;
  // The word between two others that a wider write would change.
  struct
  {
    uint16_t before = 0xAAAA;
    uint16_t mask = 0;
    uint16_t after = 0x5555;
  } guarded;
  float scale = 0;
  XSTRING name;
  bool music = false;
};

class XFileConfigTest : public TextFileFixture
{
protected:
  void SetUp() override
  {
    TextFileFixture::SetUp();
    ASSERT_TRUE(
        XPATHSMANAGER::GetInstance()->AddPathSection(XPATHSMANAGERSECTIONTYPE_ROOT, Wide(folder).c_str()));
  }

  void TearDown() override
  {
    XPATHSMANAGER::DelInstance();
    TextFileFixture::TearDown();
  }

  std::string ReadText(const char* name)
  {
    const BYTES bytes = ReadBytes(folder / name);
    return std::string(bytes.begin(), bytes.end());
  }

  // "%f" of a float as the C library prints it.
  static std::string Fixed(float value)
  {
    char text[64];
    snprintf(text, sizeof(text), "%f", static_cast<double>(value));
    return text;
  }
};

TEST_F(XFileConfigTest, WithoutAFileIniWritesTheDefaults)
{
  GAMECONFIG config(XT("game"));
  // Reading alone makes nothing.
  EXPECT_FALSE(config.Load());
  EXPECT_FALSE(std::filesystem::exists(folder / "game.ini"));
  EXPECT_FALSE(config.Ini());
  EXPECT_EQ(ReadText("game.ini"), " \r\n[screen]\r\nwidth=1280\r\nmask=001F\r\nscale=" + Fixed(1.5f) +
                                      "\r\n \r\n[sound]\r\nname=abc\r\nmusic=yes\r\n");
  // The second start finds every key.
  GAMECONFIG again(XT("game"));
  EXPECT_TRUE(again.Ini());
  EXPECT_EQ(again.width, 1280);
}

TEST_F(XFileConfigTest, LoadsTheBoundKeysAndRewritesExactlyThem)
{
  WriteBytes(folder / "game.ini",
             Bytes("[SOUND]\r\nname= \tDark Sky \t  \r\nmusic=no\r\nextra=1\r\n"
                   "[other]\r\nx=y\r\n[Screen]\r\nwidth=800\r\nmask=abcd\r\nscale=0.25\r\n"));
  GAMECONFIG config(XT("game"));
  EXPECT_TRUE(config.Ini());
  EXPECT_EQ(config.width, 800);
  EXPECT_EQ(config.guarded.mask, 0xABCD);
  EXPECT_EQ(config.scale, 0.25f);
  EXPECT_EQ(std::u16string(config.name.Get()), u"Dark Sky");
  EXPECT_FALSE(config.music);
  // Unbound keys and sections are gone; sections are named as the bindings name them.
  EXPECT_EQ(ReadText("game.ini"), " \r\n[screen]\r\nwidth=800\r\nmask=ABCD\r\nscale=" + Fixed(0.25f) +
                                      "\r\n \r\n[sound]\r\nname=Dark Sky\r\nmusic=no\r\n");
}

TEST_F(XFileConfigTest, MissingKeysKeepTheirDefaults)
{
  WriteBytes(folder / "game.ini", Bytes("[screen]\r\nwidth=1024\r\n"));
  GAMECONFIG config(XT("game"));
  EXPECT_TRUE(config.Ini());
  EXPECT_EQ(config.width, 1024);
  EXPECT_EQ(config.guarded.mask, 0x1F);
  EXPECT_EQ(std::u16string(config.name.Get()), u"abc");
  EXPECT_TRUE(config.music);
}

// A whole number is read as today, blanks around it and a sign included; a text that is no 32-bit
// whole number leaves the variable as it was (its default, at a start), told in one line that names
// the file, the key and the value kept, with the text cut short.
TEST_F(XFileConfigTest, AnIntegerThatIsNoWholeNumberKeepsWhatTheVariableHeld)
{
  struct CASE
  {
    std::string text;
    bool usable;
    int32_t value;
  };
  const CASE cases[] = {
      {"800", true, 800},
      {" \t-5 ", true, -5},
      {"+7", true, 7},
      {"2147483647", true, 2147483647},
      {"-2147483648", true, -2147483647 - 1},
      {"wide", false, 1280},
      {"", false, 1280},
      {"12px", false, 1280},
      {"0x10", false, 1280},
      {"-", false, 1280},
      {"2147483648", false, 1280},
      {"-2147483649", false, 1280},
      {std::string(1000000, '7'), false, 1280},
  };
  for (const CASE& item : cases)
  {
    const std::string shown = item.text.substr(0, 20);
    SCOPED_TRACE(shown);
    WriteBytes(folder / "numbers.ini", Bytes("[screen]\r\nwidth=" + item.text + "\r\n"));
    TraceLines().clear();
    GAMECONFIG config(XT("numbers"));
    config.Ini();
    EXPECT_EQ(config.width, item.value);
    if (item.usable)
    {
      EXPECT_EQ(TraceLines(), "");
      continue;
    }
    const std::string lines = TraceLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 1) << lines.substr(0, 300);
    EXPECT_EQ(lines.rfind("XFILECONFIG::Load: [" + (folder / "numbers.ini").string() + "] width=", 0), 0u)
        << lines.substr(0, 300);
    EXPECT_NE(lines.find("1280 is taken instead"), std::string::npos) << lines.substr(0, 300);
    EXPECT_LT(lines.size(), 300u);
    // The file now holds the value kept: the next start reads it quietly.
    TraceLines().clear();
    GAMECONFIG again(XT("numbers"));
    EXPECT_TRUE(again.Ini());
    EXPECT_EQ(again.width, 1280);
    EXPECT_EQ(TraceLines(), "");
  }
}

// A yes/no setting reads "yes", "true" and "1" as yes and "no", "false" and "0" as no, ignoring case,
// quietly; any other text reads as yes, told in one line naming the file, the key and the value taken,
// and the file then holds "yes", which the next start reads quietly.
TEST_F(XFileConfigTest, AYesOrNoWithOtherTextReadsAsYesAndSaysSo)
{
  struct CASE
  {
    std::string text;
    bool value;
    bool told;
  };
  const CASE cases[] = {
      {"yes", true, false},    {"YES", true, false},       {"True", true, false},
      {"1", true, false},      {"no", false, false},       {"No", false, false},
      {"FALSE", false, false}, {"0", false, false},        {"off", true, true},
      {"abc", true, true},     {"-5", true, true},         {"", true, true},
      {"2", true, true},       {"yes please", true, true}, {std::string(100000, 'n'), true, true},
  };
  const std::string file = (folder / "flags.ini").string();
  for (const CASE& item : cases)
  {
    const std::string shown = item.text.substr(0, 20);
    SCOPED_TRACE(shown);
    WriteBytes(folder / "flags.ini",
               Bytes("[screen]\r\nwidth=800\r\n[sound]\r\nmusic=" + item.text + "\r\n"));
    GAMECONFIG config(XT("flags"));
    // The opposite of what the text reads as, so that the reading shows.
    config.music = !item.value;
    TraceLines().clear();
    EXPECT_TRUE(config.Load());
    EXPECT_EQ(config.music, item.value);
    if (!item.told)
    {
      EXPECT_EQ(TraceLines(), "");
      continue;
    }
    const std::string lines = TraceLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 1) << lines.substr(0, 300);
    const std::string start = "XFILECONFIG::Load: [" + file + "] music=" + item.text.substr(0, 40);
    EXPECT_EQ(lines.rfind(start, 0), 0u) << lines.substr(0, 300);
    EXPECT_NE(lines.find(" is neither yes nor no; yes is taken instead\n"), std::string::npos)
        << lines.substr(0, 300);
    EXPECT_LT(lines.size(), 300u);
    // Written back as what was taken, the next start reads it quietly.
    EXPECT_TRUE(config.Save());
    TraceLines().clear();
    GAMECONFIG again(XT("flags"));
    again.music = false;
    EXPECT_TRUE(again.Load());
    EXPECT_TRUE(again.music);
    EXPECT_EQ(TraceLines(), "");
  }
}

// What the file holds that no setting is read from is said, one line each, naming the file: a key
// outside any section (before the first header, or under the empty header "[]") with the value its
// setting takes instead, when it names one; a file with text but no key of the configuration. The
// file is then written with the settings alone, which the next start reads quietly. A file that holds
// a key of the configuration, or nothing at all, is read quietly.
TEST_F(XFileConfigTest, WhatTheFileHoldsThatIsNotReadIsSaidLineByLine)
{
  struct CASE
  {
    const char* what;
    std::string text;
    std::vector<std::string> lines;
  };
  const std::string nokey = "holds no key of this configuration; its text is not read and the defaults stay";
  const CASE cases[] = {
      {"a setting before the first header",
       "width=800\r\n[screen]\r\nmask=00FF\r\n",
       {"width=800 stands outside any [section] and is not read; 1280 is taken instead"}},
      {"a setting under the empty header",
       "[screen]\r\nmask=00FF\r\n[]\r\nmusic = no\r\n",
       {"music=no stands outside any [section] and is not read; yes is taken instead"}},
      {"a setting with its value read from its section",
       "music=no\r\n[sound]\r\nMusic=no\r\n",
       {"music=no stands outside any [section] and is not read; no is taken instead"}},
      {"a key of no setting before the first header",
       "speed=9\r\n[screen]\r\nwidth=800\r\n",
       {"speed=9 stands outside any [section] and is not read"}},
      {"settings without any header",
       "MUSIC=off\r\nwidth=800\r\n",
       {"MUSIC=off stands outside any [section] and is not read; yes is taken instead",
        "width=800 stands outside any [section] and is not read; 1280 is taken instead", nokey}},
      {"text without keys", "fullscreen, please\r\nand no sound\r\n", {nokey}},
      {"keys of another program", "[window]\r\nwidth=800\r\n[audio]\r\nmusic=no\r\n", {nokey}},
      {"a header alone", "[screen]\r\n", {nokey}},
      {"blank lines", "\r\n \r\n\r\n", {nokey}},
      {"an empty file", "", {}},
      {"one key of the configuration among others", "[window]\r\nwidth=800\r\n[sound]\r\nmusic=no\r\n", {}},
  };
  const std::string file = (folder / "text.ini").string();
  for (const CASE& item : cases)
  {
    SCOPED_TRACE(item.what);
    WriteBytes(folder / "text.ini", Bytes(item.text));
    TraceLines().clear();
    GAMECONFIG config(XT("text"));
    config.Ini();
    std::string expected;
    for (const std::string& line : item.lines)
      expected += "XFILECONFIG::Load: [" + file + "] " + line + "\n";
    EXPECT_EQ(TraceLines(), expected);
    // The file now holds the settings alone: the next start reads them quietly.
    TraceLines().clear();
    GAMECONFIG again(XT("text"));
    EXPECT_TRUE(again.Ini());
    EXPECT_EQ(TraceLines(), "");
  }
}

TEST_F(XFileConfigTest, TheHexWordStaysWithinItsSixteenBits)
{
  struct CASE
  {
    const char* text;
    uint16_t value;
  };
  const CASE cases[] = {
      {"001F", 0x001F},  {"abcd", 0xABCD}, {"FFFFFFFF", 0xFFFF},
      {"12345", 0x1234}, {"7", 0x0007},    {"zz", 0x0000},
  };
  for (const CASE& item : cases)
  {
    WriteBytes(folder / "word.ini", Bytes(std::string("[screen]\r\nmask=") + item.text + "\r\n"));
    GAMECONFIG config(XT("word"));
    config.guarded.mask = 0x0042;
    EXPECT_TRUE(config.Load());
    EXPECT_EQ(config.guarded.mask, item.value) << item.text;
    EXPECT_EQ(config.guarded.before, 0xAAAA) << item.text;
    EXPECT_EQ(config.guarded.after, 0x5555) << item.text;
  }
}

TEST_F(XFileConfigTest, StringSettingsSurviveARestart)
{
  const XCHAR* values[] = {XT("[x] y"), XT("a=b"), XT("  padded"), XT("ñandú")};
  for (const XCHAR* value : values)
  {
    {
      GAMECONFIG config(XT("strings"));
      config.Default();
      config.name = value;
      ASSERT_TRUE(config.Save());
    }
    GAMECONFIG restarted(XT("strings"));
    restarted.Ini();
    XSTRING expected(value);
    expected.DeleteCharacter(' ', 0);
    EXPECT_EQ(std::u16string(restarted.name.Get()), std::u16string(expected.Get()));
  }
}

TEST_F(XFileConfigTest, AConfigurationWithoutANameHasNoFile)
{
  for (const XCHAR* name : {static_cast<const XCHAR*>(nullptr), XT("")})
  {
    GAMECONFIG config(name);
    EXPECT_FALSE(config.Ini());
    EXPECT_FALSE(config.Load());
    EXPECT_FALSE(config.Save());
    EXPECT_EQ(config.width, 1280);
  }
  EXPECT_TRUE(std::filesystem::is_empty(folder));
}

TEST_F(XFileConfigTest, ABindingWithoutItsVariableLeavesTheFileAsItWas)
{
  const std::string original = "[screen]\r\nwidth=1\r\n[sound]\r\nname=x\r\n";
  WriteBytes(folder / "broken.ini", Bytes(original));
  {
    GAMECONFIG config(XT("broken"), false);
    config.Default();
    EXPECT_FALSE(config.Save());
    EXPECT_NE(TraceLines().find("XFILECONFIG::Save"), std::string::npos);
    EXPECT_FALSE(config.Load());
    EXPECT_NE(TraceLines().find("XFILECONFIG::Load"), std::string::npos);
  }
  EXPECT_EQ(ReadText("broken.ini"), original);
}

// A file that can be read but not written back, as in a folder installed for every user or on a
// read-only medium, gives its settings; the save says once that it cannot write the file, and the
// file stays as it was.
TEST_F(XFileConfigTest, AFileThatCanOnlyBeReadGivesItsSettings)
{
  const std::string original = "[screen]\r\nwidth=800\r\nmask=abcd\r\n[sound]\r\nmusic=no\r\nextra=1\r\n";
  WriteBytes(folder / "game.ini", Bytes(original));
  ASSERT_TRUE(readonlytest::SetReadOnly(folder, true));
  {
    readonlytest::WITHOUTOVERRIDE guard;
    ASSERT_TRUE(guard.IsActive());
    TraceLines().clear();
    GAMECONFIG config(XT("game"));
    EXPECT_FALSE(config.Ini());
    EXPECT_EQ(config.width, 800);
    EXPECT_EQ(config.guarded.mask, 0xABCD);
    EXPECT_EQ(config.scale, 1.5f);
    EXPECT_EQ(std::u16string(config.name.Get()), u"abc");
    EXPECT_FALSE(config.music);
    EXPECT_EQ(TraceLines().rfind("XFILECONFIG::Save: ", 0), 0u) << TraceLines();
    EXPECT_EQ(std::count(TraceLines().begin(), TraceLines().end(), '\n'), 1) << TraceLines();

    // Loading alone reads it quietly.
    TraceLines().clear();
    config.width = 1;
    EXPECT_TRUE(config.Load());
    EXPECT_EQ(config.width, 800);
    EXPECT_EQ(TraceLines(), "");
    EXPECT_FALSE(config.Save());
  }
  ASSERT_TRUE(readonlytest::SetReadOnly(folder, false));
  EXPECT_EQ(ReadText("game.ini"), original);
}

// Without a file, where none can be made, nothing is read or written and the defaults stay; the save
// says so once, and loading alone says nothing.
TEST_F(XFileConfigTest, AFileThatCanNeitherBeReadNorMadeFails)
{
  WriteBytes(folder / "plain", Bytes("a file, not a folder"));
  struct CASE
  {
    const char* what;
    std::filesystem::path root;
    bool readOnly;
  };
  const CASE cases[] = {
      {"the folder is a file", folder / "plain", false},
      {"the file is a folder", folder / "folder", false},
      {"a read-only folder", folder / "locked", true},
  };
  std::filesystem::create_directories(folder / "folder" / "game.ini");
  std::filesystem::create_directories(folder / "locked");
  ASSERT_TRUE(readonlytest::SetReadOnly(folder / "locked", true));
  for (const CASE& item : cases)
  {
    SCOPED_TRACE(item.what);
    ASSERT_TRUE(
        XPATHSMANAGER::GetInstance()->AddPathSection(XPATHSMANAGERSECTIONTYPE_ROOT, Wide(item.root).c_str()));
    readonlytest::WITHOUTOVERRIDE guard;
    ASSERT_TRUE(guard.IsActive());
    TraceLines().clear();
    GAMECONFIG config(XT("game"));
    EXPECT_FALSE(config.Ini());
    EXPECT_EQ(TraceLines().rfind("XFILECONFIG::Save: ", 0), 0u) << TraceLines();
    EXPECT_EQ(std::count(TraceLines().begin(), TraceLines().end(), '\n'), 1) << TraceLines();
    TraceLines().clear();
    EXPECT_FALSE(config.Load());
    EXPECT_EQ(TraceLines(), "");
    EXPECT_FALSE(config.Save());
    EXPECT_EQ(config.width, 1280);
    EXPECT_FALSE(std::filesystem::is_regular_file(item.root / "game.ini"));
  }
  ASSERT_TRUE(readonlytest::SetReadOnly(folder / "locked", false));
}

TEST_F(XFileConfigTest, BindingsAreKeptInOrder)
{
  XFILECONFIG config(XT("plain"));
  EXPECT_FALSE(config.DeleteAllValues());
  EXPECT_FALSE(config.Load());
  int32_t first = 3;
  bool second = false;
  ASSERT_TRUE(config.AddValue(XFILECONFIGVALUETYPE_INT, XT("b"), XT("first"), &first));
  ASSERT_TRUE(config.AddValue(XFILECONFIGVALUETYPE_BOOLEAN, XT("a"), XT("second"), &second));
  EXPECT_FALSE(config.Ini());
  EXPECT_EQ(ReadText("plain.ini"), " \r\n[b]\r\nfirst=3\r\n \r\n[a]\r\nsecond=no\r\n");
  EXPECT_TRUE(config.DeleteAllValues());
  EXPECT_FALSE(config.Save());
}
} // namespace
