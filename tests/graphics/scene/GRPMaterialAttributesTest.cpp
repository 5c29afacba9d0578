// Material attributes without GL: defaults, the dirty rule and the packed shader matrix. Expected
// matrices were computed in 32-bit floats by a Python script from the packing formulas.
#include "GRPMaterialAttributes.h"

#include "ColorTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Pins how a set of material attributes is stored, marked dirty and packed into a matrix of 16
// floats. The setters store a value and, except for the diffuse factor's, mark the set dirty;
// Update packs the values and clears the mark, so the matrix shows a change only after the next
// Update. A table of inputs and literal matrices covers the packing, and the later tests cover a
// NaN component, the dirty rule, assignment and the copying of values alone. Each test builds its
// own attributes, so their order does not matter.
struct PACKCASE
{
  // Values 0 to 3. A component is kept only when greater than 0 and has no upper limit: -0.5 packs
  // as 0 while 1.5 stays 1.5.
  float diffuse[4];
  // Red, green and blue are multiplied by the specular term into values 4 to 6; value 7 is 1
  // whatever the alpha, as the row with alpha 0 shows.
  float specular[4];
  float emissive[4];
  // Stored as value 12 and also part of the specular term, specularfactor * (exponent + 2) / 2π:
  // 30 with a factor of 0.5 gives 0.5 * 32 / 6.2832 = 2.546, which is value 14.
  float exponent;
  float specularfactor;
  float bumpfactor;
  // Value 13 on its own. It is not multiplied into the diffuse colour: 0.2 stays 0.2 beside a
  // factor of 0.75.
  float diffusefactor;
  float expected[16];
};

// Rows are filled by position, so swapping two of the single float fields in PACKCASE would still
// compile and feed the wrong setters.
const PACKCASE PACKCASES[] = {
    // Defaults: the specular term is 2 / 2π.
    {{1, 1, 1, 1},
     {1, 1, 1, 1},
     {0, 0, 0, 0},
     0.0f,
     1.0f,
     1.0f,
     1.0f,
     {1, 1, 1, 1, 0.318309873f, 0.318309873f, 0.318309873f, 1, 0, 0, 0, 1, 0, 1, 0.318309873f, 1}},
    // A negative diffuse component packs as 0; emissive alpha is replaced by 1.
    {{-0.5f, 0.2f, 1.5f, 0.7f},
     {0.5f, 0.25f, 1.0f, 1.0f},
     {0.1f, 0.2f, 0.3f, 0.4f},
     30.0f,
     0.5f,
     2.0f,
     0.75f,
     {0, 0.200000003f, 1.5f, 0.699999988f, 1.27323949f, 0.636619747f, 2.54647899f, 1, 0.100000001f,
      0.200000003f, 0.300000012f, 1, 30, 0.75f, 2.54647899f, 2}},
    // Zero and negative zero are not greater than 0; a negative alpha too.
    {{0.0f, -0.0f, 0.3f, -1.0f},
     {1.0f, 0.0f, 0.5f, 0.0f},
     {1.0f, 1.0f, 1.0f, 0.0f},
     98.0f,
     2.0f,
     0.5f,
     1.0f,
     {0, 0, 0.300000012f, 0, 31.8309879f, 0, 15.915494f, 1, 1, 1, 1, 1, 98, 1, 31.8309879f, 0.5f}},
};

using colortest::ExpectColor;
} // namespace

TEST(GRPMaterialAttributesTest, DefaultsAreCleanAndPackedMatrixIsIdentity)
{
  GRPMATERIALATTRIBUTES attributes;
  EXPECT_FALSE(attributes.IsDirty());
  EXPECT_FALSE(attributes.GetIllumination());
  EXPECT_EQ(attributes.GetValueA(), 0.0f);
  EXPECT_EQ(attributes.GetShininessExponent(), 0.0f);
  EXPECT_EQ(attributes.GetValueB(), 1.0f);
  EXPECT_EQ(attributes.GetShininess(), 0.0f);
  EXPECT_EQ(attributes.GetSpecularFactor(), 1.0f);
  EXPECT_EQ(attributes.GetDiffuseFactor(), 1.0f);
  EXPECT_EQ(attributes.GetOpacity(), 1.0f);
  EXPECT_EQ(attributes.GetBumpFactor(), 1.0f);
  ExpectColor(attributes.GetSpecular(), 1, 1, 1, 1);
  ExpectColor(attributes.GetAmbient(), 1, 1, 1, 1);
  ExpectColor(attributes.GetDiffuse(), 1, 1, 1, 1);
  ExpectColor(attributes.GetEmissive(), 0, 0, 0, 0);
  // No Update has run, so this is the constructor's identity and not the packed defaults, whose
  // value 4 would be 0.318 instead of 0.
  const float* m = attributes.GetPackedMatrix().GetData();
  for (int i = 0; i < 16; i++)
    EXPECT_EQ(m[i], (i % 5 == 0) ? 1.0f : 0.0f) << "value " << i;
}

TEST(GRPMaterialAttributesTest, UpdatePacksColumnsAndClearsDirty)
{
  for (const PACKCASE& c : PACKCASES)
  {
    GRPMATERIALATTRIBUTES attributes;
    attributes.SetDiffuse(GRPCOLOR(c.diffuse[0], c.diffuse[1], c.diffuse[2], c.diffuse[3]));
    attributes.SetSpecular(GRPCOLOR(c.specular[0], c.specular[1], c.specular[2], c.specular[3]));
    attributes.SetEmissive(GRPCOLOR(c.emissive[0], c.emissive[1], c.emissive[2], c.emissive[3]));
    attributes.SetShininessExponent(c.exponent);
    attributes.SetSpecularFactor(c.specularfactor);
    attributes.SetBumpFactor(c.bumpfactor);
    attributes.SetDiffuseFactor(c.diffusefactor);
    // Not packed: they must not disturb the matrix.
    attributes.SetAmbient(GRPCOLOR(9.0f, 9.0f, 9.0f, 9.0f));
    // Value 3 remains the diffuse alpha, 0.7 in the second row; only an upload puts the opacity
    // there.
    attributes.SetOpacity(0.25f);
    attributes.SetValueA(5.0f);
    attributes.SetValueB(6.0f);
    attributes.SetShininess(7.0f);
    // Makes sure the clean state checked after Update is Update's doing.
    ASSERT_TRUE(attributes.IsDirty());

    attributes.Update();
    EXPECT_FALSE(attributes.IsDirty());
    const float* m = attributes.GetPackedMatrix().GetData();
    for (int i = 0; i < 16; i++)
      EXPECT_FLOAT_EQ(m[i], c.expected[i]) << "exponent " << c.exponent << ", value " << i;
  }
}

TEST(GRPMaterialAttributesTest, NotANumberDiffusePacksAsZero)
{
  GRPMATERIALATTRIBUTES attributes;
  // Comparisons with NaN are false, so it fails the "greater than 0" condition and packs as 0. A
  // clamp that only replaced values less than 0 would let it through.
  attributes.SetDiffuse(GRPCOLOR(std::nanf(""), 0.5f, 0.5f, 0.5f));
  attributes.Update();
  EXPECT_EQ(attributes.GetPackedMatrix().GetData()[0], 0.0f);
}

TEST(GRPMaterialAttributesTest, EverySetterButDiffuseFactorSetsDirty)
{
  using SETTER = void (*)(GRPMATERIALATTRIBUTES&);
  // Lambdas without captures convert to plain function pointers. Each value differs from the
  // default, so the test does not demand a mark for setting an equal value.
  const SETTER setters[] = {
      [](GRPMATERIALATTRIBUTES& a) { a.SetSpecular(GRPCOLOR::RED); },
      [](GRPMATERIALATTRIBUTES& a) { a.SetAmbient(GRPCOLOR::RED); },
      [](GRPMATERIALATTRIBUTES& a) { a.SetDiffuse(GRPCOLOR::RED); },
      [](GRPMATERIALATTRIBUTES& a) { a.SetEmissive(GRPCOLOR::RED); },
      [](GRPMATERIALATTRIBUTES& a) { a.SetShininessExponent(3.0f); },
      [](GRPMATERIALATTRIBUTES& a) { a.SetValueA(3.0f); },
      [](GRPMATERIALATTRIBUTES& a) { a.SetValueB(3.0f); },
      [](GRPMATERIALATTRIBUTES& a) { a.SetShininess(3.0f); },
      [](GRPMATERIALATTRIBUTES& a) { a.SetIllumination(true); },
      [](GRPMATERIALATTRIBUTES& a) { a.SetSpecularFactor(3.0f); },
      [](GRPMATERIALATTRIBUTES& a) { a.SetOpacity(0.5f); },
      [](GRPMATERIALATTRIBUTES& a) { a.SetBumpFactor(3.0f); },
  };
  int index = 0;
  for (SETTER setter : setters)
  {
    // A new set starts clean, so the mark can only come from the one setter called.
    GRPMATERIALATTRIBUTES attributes;
    setter(attributes);
    EXPECT_TRUE(attributes.IsDirty()) << "setter " << index++;
  }

  GRPMATERIALATTRIBUTES attributes;
  // An upload multiplies the current diffuse factor by its own argument without a rebuild, so this
  // setter needs no mark.
  attributes.SetDiffuseFactor(0.5f);
  EXPECT_FALSE(attributes.IsDirty());
  EXPECT_EQ(attributes.GetDiffuseFactor(), 0.5f);
}

TEST(GRPMaterialAttributesTest, AssignmentCopiesValuesDirtyFlagAndMatrix)
{
  GRPMATERIALATTRIBUTES source;
  source.SetDiffuse(GRPCOLOR(0.1f, 0.2f, 0.3f, 0.4f));
  source.SetShininessExponent(12.0f);
  // Packs only the diffuse colour and the exponent. The setters below leave the matrix out of date
  // on purpose: its value 4 is 14 / 2π = 2.228, where a rebuild would give 0.9 * 0.4 * 2.228 =
  // 0.802.
  source.Update();
  source.SetIllumination(true);
  source.SetValueA(2.0f);
  source.SetValueB(3.0f);
  source.SetShininess(4.0f);
  source.SetAmbient(GRPCOLOR(0.5f, 0.6f, 0.7f, 0.8f));
  source.SetSpecular(GRPCOLOR(0.9f, 0.8f, 0.7f, 0.6f));
  source.SetEmissive(GRPCOLOR(0.2f, 0.3f, 0.4f, 0.5f));
  source.SetSpecularFactor(0.4f);
  source.SetDiffuseFactor(0.3f);
  source.SetOpacity(0.2f);
  source.SetBumpFactor(0.1f);

  GRPMATERIALATTRIBUTES copy;
  copy = source;
  EXPECT_TRUE(copy.IsDirty());
  EXPECT_TRUE(copy.GetIllumination());
  EXPECT_EQ(copy.GetValueA(), 2.0f);
  EXPECT_EQ(copy.GetShininessExponent(), 12.0f);
  EXPECT_EQ(copy.GetValueB(), 3.0f);
  EXPECT_EQ(copy.GetShininess(), 4.0f);
  EXPECT_EQ(copy.GetSpecularFactor(), 0.4f);
  EXPECT_EQ(copy.GetDiffuseFactor(), 0.3f);
  EXPECT_EQ(copy.GetOpacity(), 0.2f);
  EXPECT_EQ(copy.GetBumpFactor(), 0.1f);
  ExpectColor(copy.GetDiffuse(), 0.1f, 0.2f, 0.3f, 0.4f);
  ExpectColor(copy.GetAmbient(), 0.5f, 0.6f, 0.7f, 0.8f);
  ExpectColor(copy.GetSpecular(), 0.9f, 0.8f, 0.7f, 0.6f);
  ExpectColor(copy.GetEmissive(), 0.2f, 0.3f, 0.4f, 0.5f);
  // The matrix packed before the later changes comes along as it is.
  for (int i = 0; i < 16; i++)
    EXPECT_EQ(copy.GetPackedMatrix().GetData()[i], source.GetPackedMatrix().GetData()[i]);

  // The copy constructor must carry the dirty flag as well, or the out-of-date matrix would pass
  // for a current one.
  GRPMATERIALATTRIBUTES constructed(source);
  EXPECT_EQ(constructed.GetShininessExponent(), 12.0f);
  EXPECT_TRUE(constructed.IsDirty());
}

// What a node takes of a material: the values, with its own matrix marked for rebuilding, which packs
// them as the material's own rebuild does. The material's matrix and dirty flag are not read.
TEST(GRPMaterialAttributesTest, CopyingTheValuesMarksTheCopyForRepacking)
{
  GRPMATERIALATTRIBUTES source;
  source.SetDiffuse(GRPCOLOR(0.1f, 0.2f, 0.3f, 0.4f));
  source.SetSpecular(GRPCOLOR(0.9f, 0.8f, 0.7f, 0.6f));
  source.SetEmissive(GRPCOLOR(0.2f, 0.3f, 0.4f, 0.5f));
  source.SetShininessExponent(12.0f);
  source.SetSpecularFactor(0.4f);
  source.SetDiffuseFactor(0.3f);
  source.SetBumpFactor(0.1f);
  // Leaves the source clean, so a dirty copy later cannot have taken its flag from here.
  source.Update();

  GRPMATERIALATTRIBUTES copy;
  copy.Update();
  ASSERT_FALSE(copy.IsDirty());
  copy.CopyValues(source);
  EXPECT_TRUE(copy.IsDirty());
  EXPECT_EQ(copy.GetShininessExponent(), 12.0f);
  EXPECT_EQ(copy.GetDiffuseFactor(), 0.3f);
  ExpectColor(copy.GetDiffuse(), 0.1f, 0.2f, 0.3f, 0.4f);
  // Until the rebuild the copy's matrix is its own.
  EXPECT_EQ(copy.GetPackedMatrix().GetData()[0], 1.0f);
  // Equal inputs must give identical floats, hence the exact comparison with the matrix the source
  // packed itself.
  copy.Update();
  for (int i = 0; i < 16; i++)
    EXPECT_EQ(copy.GetPackedMatrix().GetData()[i], source.GetPackedMatrix().GetData()[i]) << "value " << i;

  // A set copied onto itself is only marked.
  copy.CopyValues(copy);
  // The copy was clean after its Update, so this mark comes from the self-copy.
  EXPECT_TRUE(copy.IsDirty());
  EXPECT_EQ(copy.GetShininessExponent(), 12.0f);
}
