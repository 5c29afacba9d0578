// Value readers of the style language: lengths with their unit kinds, colours in every written form
// (expected channels are the CSS definitions: hex digit pairs over 255, single digits over 15), and
// the saturating conversions that keep hostile numbers defined.
#include "GRPColor.h"
#include "GRPWidgetStyle.h"
#include "GRPWidgetStyleParser.h"

#include "WidgetTestSupport.h"

#include <cmath>
#include <limits>
#include <memory>

using namespace widgettest;

namespace
{
const ::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new FactoryEnvironment);
}

TEST(GRPWidgetStyleTest, ParseLengthGivesValueUnitKindAndStrippedText)
{
  struct CASE
  {
    const char* text;
    bool result;
    double value;
    int32_t unit;
    const char* left;
  } cases[] = {
      {"12px", true, 12.0f, GRPWIDGETSTYLEUNIT_PIXELS, "12"},
      {"50%", true, 50.0f, GRPWIDGETSTYLEUNIT_PERCENT, "50"},
      {"1.5em", true, 24.0f, GRPWIDGETSTYLEUNIT_PIXELS, "1.5"},
      {"1.5EM", true, 24.0f, GRPWIDGETSTYLEUNIT_PIXELS, "1.5"},
      {"-3px", true, -3.0f, GRPWIDGETSTYLEUNIT_PIXELS, "-3"},
      {"7", true, 7.0f, GRPWIDGETSTYLEUNIT_PIXELS, "7"},
      // "px" anywhere cuts the last two characters: "10p" is no number.
      {"10px5", true, 0.0f, GRPWIDGETSTYLEUNIT_PIXELS, "10p"},
      // Other units fail the character check.
      {"12pt", true, 0.0f, GRPWIDGETSTYLEUNIT_PIXELS, "12pt"},
      // Keywords leave the value as it was (here 99).
      {"auto", false, 99.0f, GRPWIDGETSTYLEUNIT_PLAIN, "auto"},
      // Ems stop at the largest length as pixels do: the largest that passes, the first past it.
      {"1048576em", true, GRPWIDGETSTYLE::MAXLENGTH, GRPWIDGETSTYLEUNIT_PIXELS, "1048576"},
      {"1048577em", true, GRPWIDGETSTYLE::MAXLENGTH, GRPWIDGETSTYLEUNIT_PIXELS, "1048577"},
      {"-1048577em", true, -GRPWIDGETSTYLE::MAXLENGTH, GRPWIDGETSTYLEUNIT_PIXELS, "-1048577"},
      {"999999999999px", true, GRPWIDGETSTYLE::MAXLENGTH, GRPWIDGETSTYLEUNIT_PIXELS, "999999999999"},
      {"-999999999999%", true, -GRPWIDGETSTYLE::MAXLENGTH, GRPWIDGETSTYLEUNIT_PERCENT, "-999999999999"},
      // Fractions and exponents, kept as written for the caller to truncate: a float would round these
      // fractions of large lengths up to the next whole pixel.
      {"12.5px", true, 12.5, GRPWIDGETSTYLEUNIT_PIXELS, "12.5"},
      {"1.5e1%", true, 15.0, GRPWIDGETSTYLEUNIT_PERCENT, "1.5e1"},
      {"0.83em", true, 0.83 * 16.0, GRPWIDGETSTYLEUNIT_PIXELS, "0.83"},
      {"8388609.5px", true, 8388609.5, GRPWIDGETSTYLEUNIT_PIXELS, "8388609.5"},
      {"16777215.5", true, 16777215.5, GRPWIDGETSTYLEUNIT_PIXELS, "16777215.5"},
      {"1e30px", true, GRPWIDGETSTYLE::MAXLENGTH, GRPWIDGETSTYLEUNIT_PIXELS, "1e30"},
      {"-1e400px", true, -GRPWIDGETSTYLE::MAXLENGTH, GRPWIDGETSTYLEUNIT_PIXELS, "-1e400"},
  };
  for (const CASE& c : cases)
  {
    XSTRING text(c.text);
    double value = 99.0;
    int32_t unit = 0;
    EXPECT_EQ(GRPWIDGETSTYLE::ParseLength(text, value, unit), c.result) << c.text;
    EXPECT_DOUBLE_EQ(value, c.value) << c.text;
    EXPECT_EQ(unit, c.unit) << c.text;
    EXPECT_EQ(N(text), c.left) << c.text;
  }
}

TEST(GRPWidgetStyleTest, ParseColorReadsEveryFormAndRefusesMalformedOnes)
{
  GRPWIDGETSTYLEPARSER parser; // deletes the named colours it makes on the way
  struct CASE
  {
    const char* text;
    bool colour;
    float r, g, b, a;
  } cases[] = {
      {"#FF8000", true, 1.0f, 128 / 255.0f, 0.0f, 1.0f},
      {"#ff8000", true, 1.0f, 128 / 255.0f, 0.0f, 1.0f},
      {"#f80", true, 1.0f, 8 / 15.0f, 0.0f, 1.0f},
      {"#fff", true, 1.0f, 1.0f, 1.0f, 1.0f},
      {"rgb(255,0,0)", true, 1.0f, 0.0f, 0.0f, 1.0f},
      {"rgba(0,0,255,0.5)", true, 0.0f, 0.0f, 1.0f, 0.5f},
      {"red", true, 1.0f, 0.0f, 0.0f, 1.0f},
      {"cornflowerblue", true, 100 / 255.0f, 149 / 255.0f, 237 / 255.0f, 1.0f},
      // Unknown names and the empty text are opaque white.
      {"notacolour", true, 1.0f, 1.0f, 1.0f, 1.0f},
      {"", true, 1.0f, 1.0f, 1.0f, 1.0f},
      // The trailing blank a sheet may leave defeats the name.
      {"red ", true, 1.0f, 1.0f, 1.0f, 1.0f},
      {"RGB(255,0,0)", false, 0, 0, 0, 0},
      {"rgb(255,0)", false, 0, 0, 0, 0},
      {"hsl(0,100%,50%)", false, 0, 0, 0, 0},
      {"#ab", false, 0, 0, 0, 0},
  };
  for (const CASE& c : cases)
  {
    std::unique_ptr<GRPCOLOR> colour(GRPWIDGETSTYLE::ParseColor(XSTRING(c.text)));
    ASSERT_EQ(colour != nullptr, c.colour) << c.text;
    if (!colour)
      continue;
    EXPECT_NEAR(colour->GetRed(), c.r, 1e-6) << c.text;
    EXPECT_NEAR(colour->GetGreen(), c.g, 1e-6) << c.text;
    EXPECT_NEAR(colour->GetBlue(), c.b, 1e-6) << c.text;
    EXPECT_NEAR(colour->GetAlpha(), c.a, 1e-6) << c.text;
  }
}

TEST(GRPWidgetStyleTest, UnknownColourNamesDoNotGrowTheSharedDictionary)
{
  GRPWIDGETSTYLEPARSER parser;
  const uint32_t size = GRPWIDGETSTYLEPARSER::GetNamedColors()->GetSize();
  for (int i = 0; i < 100; i++)
    delete GRPWIDGETSTYLE::ParseColor(XSTRING(("colour" + std::to_string(i)).c_str()));
  EXPECT_EQ(GRPWIDGETSTYLEPARSER::GetNamedColors()->GetSize(), size);
}

TEST(GRPWidgetStyleTest, NumbersOfAnySizeStayDefined)
{
  EXPECT_EQ(GRPWIDGETSTYLE::Truncate(1e300), INT32_MAX);
  EXPECT_EQ(GRPWIDGETSTYLE::Truncate(-1e300), INT32_MIN);
  EXPECT_EQ(GRPWIDGETSTYLE::Truncate(std::numeric_limits<double>::quiet_NaN()), 0);
  EXPECT_EQ(GRPWIDGETSTYLE::Truncate(-2.9), -2);
  EXPECT_EQ(GRPWIDGETSTYLE::ReadFloat(XSTRING("1e40")), GRPWIDGETSTYLE::MAXLENGTH);
  EXPECT_EQ(GRPWIDGETSTYLE::ReadFloat(XSTRING("-1e40")), -GRPWIDGETSTYLE::MAXLENGTH);
  // Whole numbers keep their sign and stop at the same bound: the largest that passes, the first past it,
  // and numbers past every integer type. Any character but digits and signs reads as 0; the number ends
  // where its digits do.
  const int32_t most = static_cast<int32_t>(GRPWIDGETSTYLE::MAXLENGTH);
  const struct
  {
    const char* text;
    int32_t read;
  } integers[] = {{"1.5", 0},
                  {"auto", 0},
                  {"", 0},
                  {"-12", -12},
                  {"+7", 7},
                  {"007", 7},
                  {"16777216", most},
                  {"16777217", most},
                  {"-16777216", -most},
                  {"-16777217", -most},
                  {"999999999999", most},
                  {"-999999999999", -most},
                  {"2147483648", most},
                  {"4294967296", most},
                  {"99999999999999999999999999999999999999", most},
                  {"-99999999999999999999999999999999999999", -most},
                  {"5-3", 5},
                  {"--5", 0},
                  {"+-5", 0},
                  {"-", 0},
                  {"+", 0}};
  for (const auto& c : integers)
    EXPECT_EQ(GRPWIDGETSTYLE::ReadInteger(XSTRING(c.text)), c.read) << c.text;
}

// A length written as one number at the start of a text, with its fraction and exponent, truncated toward
// zero and held within the largest length; what follows it is not read, and a text that starts with no
// number (a keyword, "inf" or "nan" among them) gives none.
TEST(GRPWidgetStyleTest, LeadingLengthsReadFractionsAndExponents)
{
  const int32_t most = static_cast<int32_t>(GRPWIDGETSTYLE::MAXLENGTH);
  const struct
  {
    const char* text;
    bool found;
    int32_t read;
  } cases[] = {{"12", true, 12},
               {"12.5", true, 12},
               {"-12.5", true, -12},
               {" +7.9", true, 7},
               {".5", true, 0},
               {"5.", true, 5},
               {"1e2", true, 100},
               {"1.5E1", true, 15},
               {"25e-1", true, 2},
               {"1e+2", true, 100},
               {"1e30", true, most},
               {"-1e30", true, -most},
               {"16777215.5", true, 16777215},
               {"16777216.5", true, most},
               {"1e", true, 1},
               {"1e-", true, 1},
               {"12 34", true, 12},
               {"12abc", true, 12},
               {"7.5e1x", true, 75},
               {"auto", false, 99},
               {"inherit", false, 99},
               {"inf", false, 99},
               {"nan", false, 99},
               {"", false, 99},
               {"-", false, 99},
               {".", false, 99},
               {"-.e5", false, 99},
               {"e5", false, 99}};
  for (const auto& c : cases)
  {
    int32_t value = 99;
    EXPECT_EQ(GRPWIDGETSTYLE::LeadingLength(XSTRING(c.text), value), c.found) << c.text;
    EXPECT_EQ(value, c.read) << c.text;
  }
}

// Percentages and sums of lengths stop at the largest length both ways, whatever they are of; the largest
// that passes comes out exact.
TEST(GRPWidgetStyleTest, PercentagesAndSumsOfLengthsAreHeldAtTheLargestLength)
{
  const double most = GRPWIDGETSTYLE::MAXLENGTH;
  const struct
  {
    double percent;
    double of;
    double length;
  } percentages[] = {{8388608.0, 200.0, most},
                     {8388607.0, 200.0, most - 2.0},
                     {8388609.0, 200.0, most},
                     {-8388609.0, 200.0, -most},
                     {101.0, most, most},
                     {-101.0, most, -most},
                     {1e300, 1e300, most},
                     {-1e300, 1e300, -most},
                     {99.0, 16777215.0, 16609442.85}};
  for (const auto& c : percentages)
    EXPECT_DOUBLE_EQ(GRPWIDGETSTYLE::Percentage(c.percent, c.of), c.length) << c.percent << " % of " << c.of;
  EXPECT_EQ(GRPWIDGETSTYLE::Held(std::numeric_limits<double>::quiet_NaN()), 0.0);
  EXPECT_EQ(GRPWIDGETSTYLE::Held(std::numeric_limits<double>::infinity()), most);
  EXPECT_EQ(GRPWIDGETSTYLE::Held(-most - 0.5), -most);
  EXPECT_EQ(GRPWIDGETSTYLE::Held(most - 0.5), most - 0.5);
  // A box of the largest width with margins and borders of it, and one whose margins take it back.
  GRPWIDGETBOX box;
  box.width = box.marginleft = box.marginright = box.borderleft = box.borderright = static_cast<float>(most);
  EXPECT_EQ(box.GetOuterWidth(), static_cast<float>(most));
  box.marginright = -static_cast<float>(most);
  box.borderleft = box.borderright = -static_cast<float>(most) / 2.0f;
  EXPECT_EQ(box.GetOuterWidth(), 0.0f);
  box.paddingleft = box.paddingright = static_cast<float>(most);
  EXPECT_EQ(box.GetPaddedWidth(), static_cast<float>(most));
  EXPECT_EQ(box.GetInnerWidth(), -static_cast<float>(most));
}
