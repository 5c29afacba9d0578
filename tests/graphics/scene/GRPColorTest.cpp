/*
 * Checks how colours are read from text, built from numbers and copied, and how the table of named
 * colours is filled. Parsing runs through a table of texts, each with its expected result,
 * channels, stored text and trace line. A capture object redirects the trace into a shared static
 * string for the length of one case, so only one capture may live at a time. The remaining tests
 * cover overlong input, the constructors and constants, and the dictionary of names.
 */
#include "GRPColor.h"
#include "XTrace.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Collects the trace lines written while it lives.
class TRACECAPTURE
{
public:
  // The string is static and outlives each capture, so it is emptied here, or lines from the case
  // before would count for this one.
  TRACECAPTURE()
  {
    text.clear();
    XTRACE::SetSink(Collect);
  }
  ~TRACECAPTURE() { XTRACE::SetSink(nullptr); }
  // Static, so that it can be handed over as a plain function. It has no object to write to, which
  // is why the text is static too.
  static void Collect(const char* bytes, size_t size) { text.append(bytes, size); }
  static std::string text;
};
std::string TRACECAPTURE::text;

std::string Narrow(const XSTRING& text)
{
  std::string out;
  // A null pointer gives an empty string, so a colour without text compares equal to "". Each
  // character is cut to one byte, which is enough for the ASCII texts used here.
  for (const XCHAR* character = text.Get(); character && *character; character++)
  {
    out += static_cast<char>(*character);
  }
  return out;
}

struct TEXTCASE
{
  const XCHAR* text;
  bool result;
  float red, green, blue, alpha;
  // Expected text form afterwards; null when the colour must keep its previous one.
  const char* form;
  // A trace line the parse must write, or null.
  const char* trace;
};
} // namespace

TEST(GRPColorTest, TextFormsReadIntoAColourThatStartsWhite)
{
  // Colours start from the text constructor's white with an empty text form.
  const TEXTCASE cases[] = {
      {XT("#FF8000"), true, 1.0f, 128.0f / 255.0f, 0.0f, 1.0f, "", nullptr},
      {XT("#ff8000"), true, 1.0f, 128.0f / 255.0f, 0.0f, 1.0f, "", nullptr},
      {XT("#FF80"), false, 1, 1, 1, 1, "", nullptr},
      {XT("#"), false, 1, 1, 1, 1, "", nullptr},
      {XT("#GG0000"), false, 1, 1, 1, 1, "", nullptr},
      {XT("rgba(0.5,0.5,0.5,0.25)"), true, 0.5f, 0.5f, 0.5f, 0.25f, "", nullptr},
      {XT("rgba(1,2,3)"), false, 1, 1, 1, 1, "", "Error encoding rgba color"},
      // A partial read leaves the colour as it was.
      {XT("rgba(0,0,0"), false, 1, 1, 1, 1, "", "Error encoding rgba color"},
      {XT("8bit(255,0,51,102)"), true, 1.0f, 0.0f, 51.0f / 255.0f, 102.0f / 255.0f, "", nullptr},
      {XT("8bit(1,2)"), false, 1, 1, 1, 1, "", "Error encoding 8bit color"},
      {XT("css(#FF0000)"), true, 1, 0, 0, 1, "", nullptr},
      {XT("css(#00ff80)"), true, 0, 1, 128.0f / 255.0f, 1, "", nullptr},
      {XT("css(FF0000)"), false, 1, 1, 1, 1, "", "Error encoding css color"},
      {XT("percent(50%,0%,100%,100%)"), true, 0.5f, 0.0f, 1.0f, 1.0f, "", nullptr},
      {XT("percent(50,0,100,100)"), false, 1, 1, 1, 1, "", "Error encoding percent color"},
      {XT("hsla(0,100%,50%,1)"), false, 1, 1, 1, 1, "", "HSLA color encoding unavailable"},
      {XT("Red"), true, 1, 0, 0, 1, "Red", nullptr},
      {XT("RED"), true, 1, 0, 0, 1, "RED", nullptr},
      {XT("gray"), true, 0.5f, 0.5f, 0.5f, 1, "gray", nullptr},
      {XT("Grey"), true, 0.5f, 0.5f, 0.5f, 1, "Grey", nullptr},
      {XT("orange"), true, 0.98f, 0.56f, 0.0f, 1, "orange", nullptr},
      {XT("yellow"), true, 0.905f, 0.874f, 0.431f, 1, "yellow", nullptr},
      {XT("0.1 0.2 0.3 0.4"), true, 0.1f, 0.2f, 0.3f, 0.4f, "0.1 0.2 0.3 0.4", nullptr},
      {XT("0.1 0.2 0.3"), false, 1, 1, 1, 1, "", nullptr},
      {XT("magenta"), false, 1, 1, 1, 1, "", nullptr},
      // No word before '(' or '\'': the text is kept, the values stay.
      {XT("(1,2,3)"), true, 1, 1, 1, 1, "(1,2,3)", nullptr},
      {XT("'red'"), true, 1, 1, 1, 1, "'red'", nullptr},
      {XT(""), false, 1, 1, 1, 1, "", nullptr},
  };
  for (const TEXTCASE& item : cases)
  {
    // Copied character by character into a narrow string only to label failures.
    const std::u16string label(item.text);
    SCOPED_TRACE(std::string(label.begin(), label.end()));
    TRACECAPTURE capture;
    // A new colour for each case, so that a refused text shows as the untouched white.
    GRPCOLOR color;
    EXPECT_EQ(item.result, color.SetFromText(item.text));
    EXPECT_FLOAT_EQ(item.red, color.GetRed());
    EXPECT_FLOAT_EQ(item.green, color.GetGreen());
    EXPECT_FLOAT_EQ(item.blue, color.GetBlue());
    EXPECT_FLOAT_EQ(item.alpha, color.GetAlpha());
    // The forms with a prefix, such as # or rgba(, leave the stored text empty. Names and four
    // plain numbers store the text as it was written, so "RED" stays in capitals.
    EXPECT_EQ(item.form, Narrow(color.GetText()));
    if (item.trace)
    {
      EXPECT_NE(std::string::npos, TRACECAPTURE::text.find(item.trace)) << TRACECAPTURE::text;
    }
    else
    {
      // A case with no expected line must write nothing at all, even when the text is refused.
      EXPECT_EQ("", TRACECAPTURE::text);
    }
  }
  EXPECT_FALSE(GRPCOLOR().SetFromText(nullptr));
}

TEST(GRPColorTest, LongWordsAreCutAtTheirWidthWithoutReadingPastIt)
{
  // A word far longer than the 100 characters looked at, then a long text without '(' at all.
  std::u16string longWord(5000, u'a');
  longWord += u"(1,2,3,4)";
  GRPCOLOR color;
  // The bracket lies beyond the characters looked at, so the word is never recognised as a form
  // and the colour stays white.
  EXPECT_FALSE(color.SetFromText(longWord.c_str()));
  EXPECT_TRUE(color == GRPCOLOR::WHITE);

  std::u16string numbers = u"0.25 0.5 0.75 1";
  // The nines run on from the final 1, so the fourth number becomes huge. That is why the alpha
  // isn't checked below.
  numbers += std::u16string(4000, u'9');
  EXPECT_FALSE(color.SetFromText(std::u16string(4000, u'9').c_str()));
  EXPECT_TRUE(color == GRPCOLOR::WHITE);
  // The first 100 characters still hold four numbers: they are read.
  EXPECT_TRUE(color.SetFromText(numbers.c_str()));
  EXPECT_FLOAT_EQ(0.25f, color.GetRed());
  EXPECT_FLOAT_EQ(0.75f, color.GetBlue());

  std::u16string hex = u"#" + std::u16string(3000, u'F');
  // Only the first six digits after # count. The colour held 0.25, 0.5 and 0.75 before, so finding
  // white shows that the digits were really read.
  EXPECT_TRUE(color.SetFromText(hex.c_str()));
  EXPECT_TRUE(color == GRPCOLOR::WHITE);
}

TEST(GRPColorTest, ConstructorsConstantsAndCopies)
{
  const GRPCOLOR floats(0.25f, 0.5f, 0.75f, 1.0f);
  // The float constructor writes its own text, with six decimals for each channel.
  EXPECT_EQ("0.250000,0.500000,0.750000,1.000000", Narrow(floats.GetText()));
  const GRPCOLOR doubles(0.25, 0.5, 0.75, 1.0);
  // These fractions are exact in both float and double, so the comparison can be exact.
  EXPECT_TRUE(doubles == floats);
  // Whole numbers are taken as bytes and divided by 255, so 51 becomes 0.2. No text is stored in
  // this case.
  const GRPCOLOR bytes(255, 0, 51, 255);
  EXPECT_FLOAT_EQ(51.0f / 255.0f, bytes.GetBlue());
  EXPECT_TRUE(bytes.GetText().IsEmpty());
  const GRPCOLOR vector(GRPVECTOR(0.1f, 0.2f, 0.3f, 0.4f));
  EXPECT_FLOAT_EQ(0.4f, vector.GetAlpha());
  EXPECT_TRUE(vector.GetText().IsEmpty());

  GRPCOLOR copy(floats);
  EXPECT_TRUE(copy == floats);
  EXPECT_EQ(Narrow(floats.GetText()), Narrow(copy.GetText()));
  copy.SetRed(0.0f);
  EXPECT_FALSE(copy == floats);
  // Setting a channel doesn't refresh the text, which still shows the values from before the
  // change.
  EXPECT_EQ(Narrow(floats.GetText()), Narrow(copy.GetText()));

  float r = 0, g = 0, b = 0, a = 0;
  GRPCOLOR::PURPLE.GetRGBA(&r, &g, &b, &a);
  EXPECT_FLOAT_EQ(0.572f, r);
  EXPECT_FLOAT_EQ(0.247f, g);
  EXPECT_FLOAT_EQ(0.635f, b);
  EXPECT_FLOAT_EQ(1.0f, a);
  // Null pointers are skipped, so a caller can ask for a single channel.
  GRPCOLOR::PINK.GetRGBA(nullptr, &g, nullptr, nullptr);
  EXPECT_FLOAT_EQ(0.56f, g);
  EXPECT_TRUE(GRPCOLOR(XT("black")) == GRPCOLOR::BLACK);
  EXPECT_TRUE(GRPCOLOR(XT("BLUE")) == GRPCOLOR::BLUE);
  EXPECT_TRUE(GRPCOLOR(XT("Green")) == GRPCOLOR::GREEN);
  // An unknown name leaves the constructor's white.
  EXPECT_TRUE(GRPCOLOR(XT("nonsense")) == GRPCOLOR::WHITE);
}

TEST(GRPColorTest, NamedColoursMatchTheCSSValues)
{
  // Values of the CSS Color Module Level 4 named colours, typed from the standard.
  struct NAMEDCASE
  {
    const XCHAR* name;
    int red, green, blue;
  };
  const NAMEDCASE cases[] = {
      {XT("aliceblue"), 240, 248, 255},
      {XT("lightgoldenrodyellow"), 250, 250, 210},
      {XT("rebeccapurple"), 102, 51, 153},
      {XT("gray"), 128, 128, 128},
      {XT("grey"), 128, 128, 128},
      {XT("green"), 0, 128, 0},
      {XT("maroon"), 128, 0, 0},
      {XT("purple"), 128, 0, 128},
      {XT("darkslategrey"), 47, 79, 79},
      {XT("cornflowerblue"), 100, 149, 237},
      {XT("tomato"), 255, 99, 71},
      {XT("yellowgreen"), 154, 205, 50},
      {XT("black"), 0, 0, 0},
      {XT("white"), 255, 255, 255},
      {XT("mediumspringgreen"), 0, 250, 154},
      {XT("papayawhip"), 255, 239, 213},
  };
  XDICTIONARY<GRPCOLOR> dictionary;
  // Put in first to show that loading empties the dictionary and doesn't just add to it.
  dictionary.Get(XT("stale")) = GRPCOLOR::RED;
  GRPCOLOR::LoadNamedColors(dictionary);
  // The 148 names of the standard, counting both spellings of grey, and the extra entry "none".
  EXPECT_EQ(149u, dictionary.GetSize());
  EXPECT_EQ(nullptr, dictionary.Find(XT("stale")));
  // Keys are in lower case and the lookup is exact, unlike SetFromText, which accepts "RED" for
  // red.
  EXPECT_EQ(nullptr, dictionary.Find(XT("AliceBlue")));
  for (const NAMEDCASE& item : cases)
  {
    const std::u16string label(item.name);
    SCOPED_TRACE(std::string(label.begin(), label.end()));
    const GRPCOLOR* color = dictionary.Find(item.name);
    ASSERT_NE(nullptr, color);
    // Divided in double and then narrowed. Grey is 128 / 255, about 0.502, here, while SetFromText
    // gives 0.5 for the same word.
    EXPECT_FLOAT_EQ(static_cast<float>(item.red / 255.0), color->GetRed());
    EXPECT_FLOAT_EQ(static_cast<float>(item.green / 255.0), color->GetGreen());
    EXPECT_FLOAT_EQ(static_cast<float>(item.blue / 255.0), color->GetBlue());
    EXPECT_FLOAT_EQ(1.0f, color->GetAlpha());
  }
  const GRPCOLOR* none = dictionary.Find(XT("none"));
  ASSERT_NE(nullptr, none);
  // The entry "none" is black with an alpha of 0, the fully transparent colour.
  EXPECT_TRUE(*none == GRPCOLOR(0.0f, 0.0f, 0.0f, 0.0f));
}
