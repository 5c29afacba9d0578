// Shaders and programs before anything reaches the GL: the compile-log reader, the version header,
// the stage map and the defaults. Nothing here needs a GL context.
#include "GRPShaderProgram.h"

#include <gtest/gtest.h>

#include <cstring>

// Each log goes through the parser alone. A line number counts only when digits follow the source
// number and a bracketed number closes after them, so "2:40(3)" gives 40 while "0:5 error" gives
// 0. Text that doesn't fit, and a number too big for the result, also give 0.
TEST(GRPShaderTest, ErrorLineIsReadFromBothLogForms)
{
  const struct
  {
    const char* log;
    int32_t line;
  } cases[] = {
      {"0:5(12): error: `undeclaredcolour' undeclared", 5}, // Mesa
      {"0:17(1): preprocessor error: syntax error", 17},
      {"0(7) : error C1008: undefined variable", 7}, // "S(L)"
      {"2:40(3): error", 40},
      {"ERROR: 0:5: 'x' : undeclared identifier", 0},
      {"error: no line", 0},
      {"", 0},
      {"0:(3): error", 0},
      {"0:5 error", 0},
      {"0(7 : error", 0},
      {"0:99999999999999999999(1): error", 0},
  };
  for (const auto& entry : cases)
    EXPECT_EQ(GRPSHADER::GetErrorLine(entry.log), entry.line) << entry.log;
  EXPECT_EQ(GRPSHADER::GetErrorLine(nullptr), 0);
}

TEST(GRPShaderTest, VersionHeaderGoesBeforeEverySourceButAnEmptyOne)
{
  GRPSHADER shader(GRPSHADERPROGRAMTYPE_VERTEX, XT("void main() {}\n"));
  EXPECT_EQ(shader.GetType(), GRPSHADERPROGRAMTYPE_VERTEX);
  EXPECT_FALSE(shader.IsCompiled());
  shader.AddVersionHeader();
  EXPECT_EQ(shader.GetSource().Compare(XT("#version 120\n\nvoid main() {}\n")), 0);

  GRPSHADER empty(GRPSHADERPROGRAMTYPE_FRAGMENT, XT(""));
  empty.AddVersionHeader();
  EXPECT_TRUE(empty.GetSource().IsEmpty());
}

TEST(GRPShaderTest, ProgramHoldsOneShaderPerStage)
{
  GRPSHADERPROGRAM program;
  GRPSHADER* vertex = new GRPSHADER(GRPSHADERPROGRAMTYPE_VERTEX, XT("a"));
  // A local, since it must be refused: it is destroyed before program, which would be left with a
  // dangling pointer if it had kept it.
  GRPSHADER second(GRPSHADERPROGRAMTYPE_VERTEX, XT("b"));
  GRPSHADER* fragment = new GRPSHADER(GRPSHADERPROGRAMTYPE_FRAGMENT, XT("c"));
  EXPECT_TRUE(program.AddShader(vertex));
  EXPECT_FALSE(program.AddShader(&second));
  EXPECT_FALSE(program.AddShader(nullptr));
  EXPECT_EQ(program.GetShader(GRPSHADERPROGRAMTYPE_FRAGMENT), nullptr);
  EXPECT_TRUE(program.AddShader(fragment));
  // Still the first shader: the refused duplicate did not replace it.
  EXPECT_EQ(program.GetShader(GRPSHADERPROGRAMTYPE_VERTEX), vertex);
  EXPECT_EQ(program.GetShader(GRPSHADERPROGRAMTYPE_FRAGMENT), fragment);
}

TEST(GRPShaderTest, NewProgramHasItsDefaults)
{
  GRPSHADERPROGRAM program;
  EXPECT_STREQ(program.GetKey(), "---");
  // The spelling must match the stored name exactly.
  EXPECT_EQ(program.GetName()->Compare(XT("unnasigned")), 0);
  EXPECT_EQ(program.GetDescription(), nullptr);
  EXPECT_EQ(program.GetIndex(), 0);
  EXPECT_FALSE(program.IsLinked());
  EXPECT_FALSE(program.HasFailed());
  GRPSHADERLOCATIONS unset;
  // Bytes of 0xFF read as -1 in a signed integer, so one memcmp covers the whole struct, padding
  // included.
  std::memset(&unset, 0xFF, sizeof(unset));
  EXPECT_EQ(std::memcmp(&program.GetLocations(), &unset, sizeof(unset)), 0) << "every location -1";

  // A key keeps at most three characters.
  EXPECT_TRUE(program.SetKey("SKBX"));
  EXPECT_STREQ(program.GetKey(), "SKB");
  EXPECT_TRUE(program.SetKey("Z"));
  // The shorter key leaves nothing of "SKB" behind it.
  EXPECT_STREQ(program.GetKey(), "Z");
  EXPECT_FALSE(program.SetKey(nullptr));
  EXPECT_STREQ(program.GetKey(), "Z");
}

TEST(GRPShaderTest, UsingNoProgramChangesNothing)
{
  // The current program is static and outlives a test, so it is reset to keep the result
  // independent of test order.
  GRPSHADERPROGRAM::ResetCurrent();
  EXPECT_EQ(GRPSHADERPROGRAM::Use(nullptr), -1);
  EXPECT_EQ(GRPSHADERPROGRAM::GetCurrentHandle(), -1);
  EXPECT_EQ(GRPSHADERPROGRAM::GetCurrent(), nullptr);
}
