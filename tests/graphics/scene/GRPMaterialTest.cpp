// Materials without GL: defaults, layers and the animation values.
#include "GRPMaterial.h"

#include "ColorTestSupport.h"
#include "GRPCamera.h"
#include "GRPNode.h"
#include "GRPTexture.h"

#include <gtest/gtest.h>

using colortest::ExpectColor;

// Checks, without GL, what a material starts with, how it assigns textures to units and how an
// animated value reaches its attribute. GetAttributes gives a reference to the material's own set,
// so calling Update on it clears that material's dirty mark. The constructor leaves the mark set,
// which is why the animation test calls Update before it looks for a new one.
TEST(GRPMaterialTest, NewMaterialDefaults)
{
  GRPMATERIAL material(XT("Skin"));
  EXPECT_EQ(material.GetName()->Compare(XT("Skin"), false), 0);
  EXPECT_EQ(material.GetClassTag(), GRPNAMEDCLASSTAG_MATERIAL);
  EXPECT_EQ(material.GetShadingModel().Compare(XT("lambert"), false), 0);
  EXPECT_EQ(material.GetLayers().GetSize(), 0u);
  // A unit without a layer answers null.
  EXPECT_EQ(material.GetLayer(0), nullptr);

  // The material's constructor changes some of the attribute set's own defaults: specular and
  // ambient become black with alpha 1, and the exponent and value A become 1.
  GRPMATERIALATTRIBUTES& attributes = material.GetAttributes();
  ExpectColor(attributes.GetDiffuse(), 1, 1, 1, 1);
  ExpectColor(attributes.GetSpecular(), 0, 0, 0, 1);
  ExpectColor(attributes.GetAmbient(), 0, 0, 0, 1);
  ExpectColor(attributes.GetEmissive(), 0, 0, 0, 0);
  EXPECT_EQ(attributes.GetShininessExponent(), 1.0f);
  EXPECT_EQ(attributes.GetValueA(), 1.0f);
  EXPECT_EQ(attributes.GetDiffuseFactor(), 1.0f);
  // The constructor's colours came after the packing: the next upload packs them.
  EXPECT_TRUE(attributes.IsDirty());

  material.SetShadingModel(XSTRING(XT("phong")));
  EXPECT_EQ(material.GetShadingModel().Compare(XT("phong"), false), 0);
  // Clean goes back to the attribute set's defaults, not to the constructor's material colours:
  // specular is white again and nothing is marked dirty. The shading model returns to lambert.
  material.Clean();
  EXPECT_EQ(material.GetShadingModel().Compare(XT("lambert"), false), 0);
  ExpectColor(material.GetAttributes().GetSpecular(), 1, 1, 1, 1);
  EXPECT_FALSE(material.GetAttributes().IsDirty());
}

TEST(GRPMaterialTest, OneTexturePerUnitAndAddTextureTakesTheNextUnit)
{
  // Declared before the material so that they are destroyed after it; the layers refer to these
  // objects by pointer.
  GRPTEXTURE a;
  GRPTEXTURE b;
  GRPTEXTURE c;
  GRPMATERIAL material;
  EXPECT_TRUE(material.AddLayer(0, &a));
  // An occupied unit refuses a second texture and keeps the first; it is not replaced.
  EXPECT_FALSE(material.AddLayer(0, &b));
  EXPECT_EQ(material.GetLayer(0), &a);
  EXPECT_FALSE(material.AddLayer(3, nullptr));
  EXPECT_EQ(material.GetLayers().GetSize(), 1u);

  // The next unit is the number of layers, not the highest unit plus one: one layer gives unit 1
  // here, and later three layers on 0, 1 and 10 give unit 3.
  EXPECT_TRUE(material.AddTexture(&b));
  EXPECT_EQ(material.GetLayer(1), &b);
  EXPECT_TRUE(material.AddLayer(10, &c));
  // Three layers: the next unit is 3.
  EXPECT_TRUE(material.AddTexture(&a));
  // The same texture may sit on two units; this one is already on unit 0.
  EXPECT_EQ(material.GetLayer(3), &a);
  // Layers keep the order in which they were added, 0, 1, 10, 3. Sorted by unit, index 2 would
  // hold 3.
  EXPECT_EQ(material.GetLayers().GetKey(2), 10u);
}

TEST(GRPMaterialTest, AnimationValuesReachTheirAttribute)
{
  struct CASE
  {
    int32_t type;
    int32_t channel;
    double value;
    bool result;
    // Reads back the one attribute the row should have changed.
    float (*read)(GRPMATERIALATTRIBUTES&);
  };
  // The X, Y, Z style and colour style channel names are mixed to show that both reach colour
  // components: X sets red and Z sets blue. The values are exact in a float, so narrowing from
  // double loses nothing.
  const CASE cases[] = {
      {GRPMATERIAL_ANIMATION_DIFFUSECOLOR, GRPANIMATIONCHANNEL_X, 0.5, true,
       [](GRPMATERIALATTRIBUTES& a) { return a.GetDiffuse().GetRed(); }},
      {GRPMATERIAL_ANIMATION_DIFFUSECOLOR, GRPANIMATIONCHANNEL_GREEN, 0.5, true,
       [](GRPMATERIALATTRIBUTES& a) { return a.GetDiffuse().GetGreen(); }},
      {GRPMATERIAL_ANIMATION_DIFFUSECOLOR, GRPANIMATIONCHANNEL_Z, 0.5, true,
       [](GRPMATERIALATTRIBUTES& a) { return a.GetDiffuse().GetBlue(); }},
      {GRPMATERIAL_ANIMATION_DIFFUSECOLOR, GRPANIMATIONCHANNEL_ALPHA, 0.5, true,
       [](GRPMATERIALATTRIBUTES& a) { return a.GetDiffuse().GetAlpha(); }},
      {GRPMATERIAL_ANIMATION_DIFFUSEFACTOR, GRPANIMATIONCHANNEL_NONE, 0.5, true,
       [](GRPMATERIALATTRIBUTES& a) { return a.GetDiffuseFactor(); }},
      {GRPMATERIAL_ANIMATION_SPECULARCOLOR, GRPANIMATIONCHANNEL_GREEN, 0.25, true,
       [](GRPMATERIALATTRIBUTES& a) { return a.GetSpecular().GetGreen(); }},
      {GRPMATERIAL_ANIMATION_EMISSIVECOLOR, GRPANIMATIONCHANNEL_BLUE, 0.5, true,
       [](GRPMATERIALATTRIBUTES& a) { return a.GetEmissive().GetBlue(); }},
      {GRPMATERIAL_ANIMATION_AMBIENTCOLOR, GRPANIMATIONCHANNEL_RED, 0.5, true,
       [](GRPMATERIALATTRIBUTES& a) { return a.GetAmbient().GetRed(); }},
      {GRPMATERIAL_ANIMATION_SHININESSEXPONENT, GRPANIMATIONCHANNEL_NONE, 20.0, true,
       [](GRPMATERIALATTRIBUTES& a) { return a.GetShininessExponent(); }},
      {GRPMATERIAL_ANIMATION_SPECULARFACTOR, GRPANIMATIONCHANNEL_NONE, 0.5, true,
       [](GRPMATERIALATTRIBUTES& a) { return a.GetSpecularFactor(); }},
      {GRPMATERIAL_ANIMATION_OPACITY, GRPANIMATIONCHANNEL_NONE, 0.5, true,
       [](GRPMATERIALATTRIBUTES& a) { return a.GetOpacity(); }},
      {GRPMATERIAL_ANIMATION_VALUEB, GRPANIMATIONCHANNEL_NONE, 0.5, true,
       [](GRPMATERIALATTRIBUTES& a) { return a.GetValueB(); }},
  };
  for (const CASE& c : cases)
  {
    GRPMATERIAL material;
    // Clears the mark left by the constructor, without which the dirty check below would pass for
    // a call that did nothing.
    material.GetAttributes().Update();
    // The last argument is far from each row's value, so an attribute that took it by mistake
    // would fail the next check.
    EXPECT_EQ(material.SetAnimationValue(c.type, c.channel, c.value, 99.0), c.result) << c.type;
    EXPECT_FLOAT_EQ(c.read(material.GetAttributes()), float(c.value)) << c.type << "/" << c.channel;
    // Holds for the diffuse factor too, although its setter alone marks nothing: SetAnimationValue
    // has to mark the set itself.
    EXPECT_TRUE(material.GetAttributes().IsDirty()) << c.type;
  }

  // A channel colours do not take changes nothing but still marks the attributes and answers true.
  GRPMATERIAL material;
  material.GetAttributes().Update();
  EXPECT_TRUE(material.SetAnimationValue(GRPMATERIAL_ANIMATION_DIFFUSECOLOR, 4, 0.25, 0));
  ExpectColor(material.GetAttributes().GetDiffuse(), 1, 1, 1, 1);
  EXPECT_TRUE(material.GetAttributes().IsDirty());

  // The call above left the set dirty; it must be clean for the final check to mean anything.
  material.GetAttributes().Update();
  // Types of other targets, and types of none.
  const int32_t others[] = {0,
                            GRPNODE_ANIMATION_TRANSLATION,
                            GRPNODE_ANIMATION_VISIBILITY,
                            GRPCAMERA_ANIMATION_FIELDOFVIEW,
                            GRPCAMERA_ANIMATION_ROLL,
                            19,
                            GRPNODE_ANIMATION_USERVALUE};
  for (int32_t type : others)
    EXPECT_FALSE(material.SetAnimationValue(type, GRPANIMATIONCHANNEL_X, 0.25, 0)) << type;
  // One check after the loop is enough, since a mark set by any of the refused types would still
  // be there.
  EXPECT_FALSE(material.GetAttributes().IsDirty());
}
