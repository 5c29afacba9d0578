// The built-in program library without a GL context: filling it compiles nothing and every lookup
// only reads the table and the list, so none of these may reach the GL.
#include "GRPShaderLibrary.h"
#include "GRPShaderLibraryTable.h"

#include "../../foundation/TraceCapture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace
{
// The library is a single shared instance, so each test fills it in SetUp and deletes it in
// TearDown. Without the deletion, a program added by one test would still be there when another
// expects exactly 43.
class GRPShaderLibraryTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    library = GRPSHADERLIBRARY::GetInstance();
    ASSERT_NE(library, nullptr);
    // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use library
    // without checking it.
    ASSERT_TRUE(library->Ini());
  }
  void TearDown() override
  {
    XTRACE::SetSink(nullptr);
    GRPSHADERLIBRARY::DelInstance();
  }

  // Points at the shared instance and is valid only until TearDown deletes it.
  GRPSHADERLIBRARY* library = nullptr;
};
} // namespace

TEST_F(GRPShaderLibraryTest, IniMakesOneUncompiledProgramPerRowOnce)
{
  ASSERT_EQ(library->GetSize(), 43u);
  // The library is its own list of programs: GetPrograms gives back the same object.
  ASSERT_EQ(library->GetPrograms(), library);
  for (uint32_t row = 0; row < library->GetSize(); row++)
  {
    GRPSHADERPROGRAM* program = library->GetProgram(row);
    ASSERT_NE(program, nullptr);
    const GRPSHADERLIBRARYROW& entry = GRPSHADERLIBRARY_TABLE[row];
    EXPECT_EQ(program->GetIndex(), static_cast<int32_t>(row));
    EXPECT_STREQ(program->GetKey(), entry.key);
    EXPECT_EQ(program->GetName()->Compare(entry.name), 0) << entry.name;
    EXPECT_EQ(program->GetDescription(), entry.description);
    // A compile would need GL calls, and there is no context here. Programs therefore have to stay
    // unlinked after Ini, with their sources merely stored.
    EXPECT_FALSE(program->IsLinked());
    ASSERT_NE(program->GetShader(GRPSHADERPROGRAMTYPE_VERTEX), nullptr);
    ASSERT_NE(program->GetShader(GRPSHADERPROGRAMTYPE_FRAGMENT), nullptr);
    EXPECT_FALSE(program->GetShader(GRPSHADERPROGRAMTYPE_VERTEX)->IsCompiled());
    EXPECT_EQ(program->GetShader(GRPSHADERPROGRAMTYPE_VERTEX)->GetSource().Compare(entry.vertexsource), 0);
    EXPECT_EQ(program->GetShader(GRPSHADERPROGRAMTYPE_FRAGMENT)->GetSource().Compare(entry.fragmentsource),
              0);
  }
  EXPECT_EQ(GRPSHADERLIBRARY_TABLE[43].key, nullptr);

  // A second Ini succeeds but adds nothing. The unchanged pointer for row 0 shows the list was
  // kept, not emptied and filled again to the same size.
  GRPSHADERPROGRAM* first = library->GetProgram(0);
  EXPECT_TRUE(library->Ini());
  EXPECT_EQ(library->GetSize(), 43u);
  EXPECT_EQ(library->GetProgram(0), first);
}

TEST_F(GRPShaderLibraryTest, KeyIsSearchedInTheTableOnThreeCharacters)
{
  // Only the first three characters count, and the first matching row in table order wins: SKB and
  // SKBX both stop at row 24 and never get to row 39.
  const struct
  {
    const char* key;
    uint32_t index;
  } cases[] = {
      {"NIL", 0},  {"BLU", 1},     {"STX", 9}, {"SKB", 24}, // the sky box, not the skinning program
      {"DOT", 28}, {"SKBX", 24},                            // a longer text with the same three
      {"2DS", 42}, {"DDFxyz", 27},
  };
  tracecapture::StartCapture();
  for (const auto& entry : cases)
  {
    GRPSHADERPROGRAM* program = library->GetProgramByKey(entry.key);
    ASSERT_NE(program, nullptr) << entry.key;
    EXPECT_EQ(program->GetIndex(), static_cast<int32_t>(entry.index)) << entry.key;
  }
  EXPECT_FALSE(tracecapture::Traced("Key not found"));
  // The second SKB row can be reached by its name or its index, but not by its key.
  EXPECT_EQ(library->GetProgramByName(XT("SkinningBasic")), library->GetProgram(39));
  EXPECT_STREQ(library->GetProgram(39)->GetKey(), "SKB");
}

TEST_F(GRPShaderLibraryTest, KeyMissTracesAndAnswersTheNullProgram)
{
  // The search tells upper from lower case, so nil misses NIL. The traced key is filled up with
  // spaces to three characters: SK becomes SK and one space, while the empty text and null both
  // become three spaces.
  const struct
  {
    const char* key;
    const char* traced;
  } cases[] = {
      {"LDB", "GRPSHADERLIBRARY::GetProgramByKey : Key not found LDB, returning 0 instead"},
      {"nil", "Key not found nil, returning 0 instead"},
      // Shorter texts are not read past their end.
      {"SK", "Key not found SK , returning 0 instead"},
      {"", "Key not found    , returning 0 instead"},
      {nullptr, "Key not found    , returning 0 instead"},
  };
  for (const auto& entry : cases)
  {
    tracecapture::StartCapture();
    GRPSHADERPROGRAM* program = library->GetProgramByKey(entry.key);
    // A miss by key gives program 0 instead of null, so a caller can detect it only by looking at
    // the key or index of the result.
    ASSERT_NE(program, nullptr);
    EXPECT_STREQ(program->GetKey(), "NIL");
    EXPECT_EQ(program, library->GetProgram(0));
    EXPECT_TRUE(tracecapture::Traced(entry.traced)) << entry.traced;
    // The miss compiles nothing.
    EXPECT_FALSE(program->IsLinked());
  }
}

TEST_F(GRPShaderLibraryTest, IndexIsClampedAndNamesCompareExactly)
{
  EXPECT_EQ(library->GetProgram(42)->GetIndex(), 42);
  // An index past the end gives the last program: 43 and UINT32_MAX both become 42.
  EXPECT_EQ(library->GetProgram(43)->GetIndex(), 42);
  EXPECT_EQ(library->GetProgram(UINT32_MAX), library->GetProgram(42));
  EXPECT_STREQ(library->GetProgram(43)->GetKey(), "2DS");

  // The whole name must match, including case. The text skybox is the description of row 24, not
  // its name, and Skybo is only the start of one.
  const struct
  {
    const XCHAR* name;
    int32_t index; // -1: not found
  } cases[] = {
      {XT("Skybox"), 24}, {XT("skybox"), -1}, {XT("SkinningBasic"), 39}, {XT("Null"), 0},
      {XT("hdr"), 41},    {XT("HDR"), -1},    {XT("Skybo"), -1},         {XT(""), -1},
  };
  for (const auto& entry : cases)
  {
    GRPSHADERPROGRAM* program = library->GetProgramByName(entry.name);
    // Unlike a lookup by key, a miss by name gives null.
    if (entry.index < 0)
      EXPECT_EQ(program, nullptr);
    else
      EXPECT_EQ(program, library->GetProgram(static_cast<uint32_t>(entry.index)));
  }
  EXPECT_EQ(library->GetProgramByName(nullptr), nullptr);
}

TEST_F(GRPShaderLibraryTest, ProgramsAddedByOtherCodeAreFoundByNameOnly)
{
  // The number 100 is stored as the program's index but does not place it: the program goes to the
  // end of the list, at position 43.
  ASSERT_TRUE(library->AddProgram(100, "FIS", "TitleProgram", "void main() {}", "void main() {}", ""));
  // A null key or a null source is refused and leaves the list alone, so the size below is 44.
  EXPECT_FALSE(library->AddProgram(101, nullptr, "NoKey", "", "", ""));
  EXPECT_FALSE(library->AddProgram(101, "NOS", "NoSource", nullptr, "", ""));
  ASSERT_EQ(library->GetSize(), 44u);
  GRPSHADERPROGRAM* added = library->GetProgramByName(XT("TitleProgram"));
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->GetIndex(), 100);
  EXPECT_STREQ(added->GetDescription(), "");
  // Clamping goes by the current size, so the added program is now the one that indices past the
  // end give.
  EXPECT_EQ(library->GetProgram(1000), added);

  tracecapture::StartCapture();
  // The key is looked up in the static table, not in the list, so FIS is not found although its
  // program is there, and program 0 comes back.
  EXPECT_EQ(library->GetProgramByKey("FIS"), library->GetProgram(0));
  EXPECT_TRUE(tracecapture::Traced("Key not found FIS"));
}

// Uses the instance without calling Ini, so the list is still empty. There is no last program to
// clamp to and no program 0 to fall back on, so even NIL, which is in the table, gives null.
TEST(GRPShaderLibraryEmptyTest, EmptyLibraryFindsNothing)
{
  GRPSHADERLIBRARY* library = GRPSHADERLIBRARY::GetInstance();
  ASSERT_NE(library, nullptr);
  EXPECT_EQ(GRPSHADERLIBRARY::GetInstance(), library);
  EXPECT_EQ(library->GetSize(), 0u);
  EXPECT_EQ(library->GetProgram(0), nullptr);
  EXPECT_EQ(library->GetProgramByKey("NIL"), nullptr);
  EXPECT_EQ(library->GetProgramByName(XT("Null")), nullptr);
  GRPSHADERLIBRARY::DelInstance();
  // Deleting when there is no instance has to be harmless, so the call is repeated.
  GRPSHADERLIBRARY::DelInstance();
}
