// Language tables read from a languages file.
#include "XLanguage.h"
#include "XLinuxFactory.h"
#include "XTrace.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{
// Drops every trace line, so files that are meant to fail do not fill the test output.
void QuietTrace(const char*, size_t) {}

// A missing text becomes "<null>", so a comparison with an expected text fails with a readable
// message instead of building a string from a null pointer.
std::u16string Text(const XCHAR* text)
{
  return text ? std::u16string(text) : std::u16string(u"<null>");
}

// A language is selected by its numeric code, while its ID names the element holding its text in
// each translation. The character reference &#241; and the entity &amp; have to arrive decoded,
// and OnlyEnglish has no `es` element on purpose.
const char* languagesFile = R"(<?xml version="1.0" encoding="UTF-8"?>
<file>
  <languages>
    <english code="1" ID="en" name="English"/>
    <!-- a comment among the languages is no language -->
    <spanish code="2" ID="es" name="Espa&#241;ol"/>
  </languages>
  <translations>
    <translation ID="Start" fixed="1">
      <en string="Start"/>
      <es string="Empezar"/>
    </translation>
    <!-- between two translations -->
    <translation ID="Quit">
      <en string="Quit"/>
      <es string="Salir &amp; cerrar"/>
    </translation>
    <translation ID="OnlyEnglish" fixed="0">
      <en string="Only English"/>
    </translation>
  </translations>
</file>
)";

// Each test writes a small languages file into its own temporary folder and reads it with
// XLANGUAGE: Ini loads the list of languages, and SetCurrent then loads the texts of one of them.
// The factory and the trace sink are global, so they are set before each test and taken back after
// it.
class XLanguageTest : public testing::Test
{
protected:
  void SetUp() override
  {
    XFACTORY::SetInstance(&factory);
    XTRACE::SetSink(QuietTrace);
    // mkdtemp replaces the six X in place, so the pattern has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/ostrel-language-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
  }

  void TearDown() override
  {
    XTRACE::SetSink(nullptr);
    // The factory is a member of the fixture and is destroyed after this, so the global pointer to
    // it must be cleared first.
    XFACTORY::SetInstance(nullptr);
    std::filesystem::remove_all(folder);
  }

  XPATH Write(const char* name, const char* text)
  {
    const std::string path = folder + "/" + name;
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // on disk before its path is returned.
    std::ofstream(path, std::ios::binary) << text;
    return XPATH(path.c_str());
  }

  XLINUXFACTORY factory;
  std::string folder;
};
} // namespace

TEST_F(XLanguageTest, LanguagesAndTheirTexts)
{
  XLANGUAGE language;
  EXPECT_EQ(language.GetCurrentCode(), 0);
  ASSERT_TRUE(language.Ini(Write("languages.xml", languagesFile)));
  ASSERT_EQ(language.GetAvailableCount(), 2);
  EXPECT_EQ(language.GetAvailableCode(0), 1);
  EXPECT_EQ(language.GetAvailableCode(1), 2);
  // With two languages the valid indexes are 0 and 1; one too high and a negative one get the same
  // answer, 65.
  EXPECT_EQ(language.GetAvailableCode(5), 65);
  EXPECT_EQ(language.GetAvailableCode(-1), 65);
  EXPECT_TRUE(language.IsAvailable(2));
  EXPECT_FALSE(language.IsAvailable(3));
  XSTRING out;
  EXPECT_TRUE(language.GetAvailableName(2, out));
  EXPECT_EQ(std::u16string(out.Get()), u"Espa\u00f1ol");
  EXPECT_TRUE(language.GetAvailableID(1, out));
  EXPECT_EQ(std::u16string(out.Get()), u"en");
  EXPECT_FALSE(language.GetAvailableID(3, out));
  // Ini has read the list only. Until a language is made current, no text is found.
  EXPECT_EQ(language.GetString("Start"), nullptr);

  ASSERT_TRUE(language.SetCurrent(2));
  EXPECT_EQ(language.GetCurrentCode(), 2);
  // Identifiers compare without regard to case; a translation without the language adds nothing.
  EXPECT_EQ(Text(language.GetString("start")), u"Empezar");
  EXPECT_EQ(Text(language.GetString(XT("QUIT"))), u"Salir & cerrar");
  // There is no falling back to the English text when the current language lacks one.
  EXPECT_EQ(language.GetString("OnlyEnglish"), nullptr);

  // An unknown code keeps what was loaded.
  EXPECT_FALSE(language.SetCurrent(7));
  EXPECT_EQ(language.GetCurrentCode(), 2);
  EXPECT_EQ(Text(language.GetString("Start")), u"Empezar");

  ASSERT_TRUE(language.SetCurrent(1));
  EXPECT_EQ(Text(language.GetString("Start")), u"Start");
  EXPECT_EQ(Text(language.GetString("onlyenglish")), u"Only English");
  // The cast picks the overload for char, since a bare nullptr would fit the one for XCHAR just as
  // well.
  EXPECT_EQ(language.GetString(static_cast<const char*>(nullptr)), nullptr);

  // A second Ini reads the list again instead of adding it twice.
  ASSERT_TRUE(language.Ini(Write("languages.xml", languagesFile)));
  EXPECT_EQ(language.GetAvailableCount(), 2);

  EXPECT_TRUE(language.DeleteAll());
  EXPECT_EQ(language.GetAvailableCount(), 0);
  EXPECT_EQ(language.GetString("Start"), nullptr);
}

TEST_F(XLanguageTest, FilesWithoutLanguages)
{
  struct CASE
  {
    const char* what;
    const char* text;
  };
  const CASE cases[] = {
      // The search starts among the root's children.
      {"root named languages", R"(<languages><english code="1" ID="en" name="English"/></languages>)"},
      {"no languages element", R"(<file><translations/></file>)"},
      {"empty file", ""},
      {"not XML", "just some words"},
  };
  // Every case gets a new XLANGUAGE and overwrites the same file, so nothing carries over from the
  // case before.
  for (const CASE& test : cases)
  {
    XLANGUAGE language;
    EXPECT_FALSE(language.Ini(Write("case.xml", test.text))) << test.what;
    EXPECT_EQ(language.GetAvailableCount(), 0) << test.what;
    EXPECT_FALSE(language.SetCurrent(1)) << test.what;
  }
  XLANGUAGE language;
  EXPECT_FALSE(language.Ini(XPATH((folder + "/missing.xml").c_str())));
}

TEST_F(XLanguageTest, ALanguageWithoutTranslations)
{
  XLANGUAGE language;
  const XPATH path =
      Write("bare.xml", R"(<file><languages><x code="4" ID="de" name="Deutsch"/><y name="No code"/>
                                           </languages></file>)");
  ASSERT_TRUE(language.Ini(path));
  ASSERT_EQ(language.GetAvailableCount(), 2);
  // An entry without a code is still listed, with -1 as its code. That is the language the last
  // check of this test selects.
  EXPECT_EQ(language.GetAvailableCode(1), -1);
  // The code becomes current even though nothing is translated into it.
  EXPECT_FALSE(language.SetCurrent(4));
  EXPECT_EQ(language.GetCurrentCode(), 4);
  // Without an identifier the texts cannot be looked up.
  EXPECT_FALSE(language.SetCurrent(-1));
}
