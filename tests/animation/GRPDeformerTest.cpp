// Morph targets without GL: shapes written into the morph slots, the slot limit, the program a
// deformer picks and the animated weight.
#include "GRPDeformer.h"
#include "DeformerTestSupport.h"
#include "GRPMaterial.h"
#include "GRPShaderLibrary.h"
#include "GRPSubDeformer.h"
#include "GRPSubDeformerShape.h"
#include "GRPTexture.h"

#include "../foundation/TraceCapture.h"

#include <gtest/gtest.h>

#include <array>

using namespace deformertest;

namespace
{
// A shape moving each listed control point by its offset.
GRPSUBDEFORMERSHAPE* Shape(std::initializer_list<std::pair<int64_t, std::array<float, 3>>> offsets)
{
  GRPSUBDEFORMERSHAPE* shape = new GRPSUBDEFORMERSHAPE();
  for (const auto& [point, offset] : offsets)
  {
    GRPVERTEX* vertex = new GRPVERTEX{};
    vertex->position[0] = offset[0];
    vertex->position[1] = offset[1];
    vertex->position[2] = offset[2];
    // EXPECT_TRUE and not ASSERT_TRUE: a failed ASSERT returns without a value, which does not
    // compile in a function that returns a pointer.
    EXPECT_TRUE(shape->Add(point, vertex));
  }
  return shape;
}

// The id decides what counts as a duplicate: AddSubDeformer refuses a second target with an id it
// already holds, even if object and shape differ. Targets meant to coexist need distinct ids.
GRPSUBDEFORMER* Target(uint64_t id, GRPSUBDEFORMERSHAPE* shape)
{
  GRPSUBDEFORMER* target = new GRPSUBDEFORMER();
  target->SetGUID(id);
  target->SetShape(shape);
  return target;
}

// Takes the index of an expanded vertex, not of a control point, and checks neither argument. The
// copy into an array lets EXPECT_EQ compare the three values and not addresses.
std::array<float, 3> Morph(GRPELEMENT& element, int32_t vertex, int32_t slot)
{
  const float* m = element.GetMesh()->GetVertexData()[vertex].morph[slot];
  return {m[0], m[1], m[2]};
}

class GRPDeformerTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // The library has to be set up before a test calls Ini on the deformer, which takes its
    // program from there.
    GRPSHADERLIBRARY::GetInstance()->Ini();
    element.SetNode(&node);
    // Vertices 0 to 5 are control points 0 1 2, 0 2 3.
    element.SetMesh(MakeMesh(Square(0.0f, 0.0f, 1.0f, 0)));
    deformer.SetElement(&element);
  }
  void TearDown() override
  {
    // Unlinks the deformer while the element still exists, then ends a capture the test may have
    // started, so that no later test traces into it.
    deformer.SetElement(nullptr);
    XTRACE::SetSink(nullptr);
    GRPSHADERLIBRARY::DelInstance();
  }

  // Members go in reverse order: the deformer first, then the element, and the node they hang on
  // last.
  GRPNODE node;
  GRPELEMENT element;
  GRPDEFORMER deformer;
};
} // namespace

TEST_F(GRPDeformerTest, ShapesGoIntoTheSlotsOfTheirTargetsInTheOrderAdded)
{
  ASSERT_TRUE(deformer.AddSubDeformer(Target(70, Shape({{2, {0.5f, 0, 0}}, {0, {0, 1, 0}}}))));
  // Point 3 listed twice: the last listing.
  ASSERT_TRUE(deformer.AddSubDeformer(Target(71, Shape({{3, {1, 1, 1}}, {3, {0, 0, -2}}}))));
  // Id 70 again with another shape. A refused target stays with the caller, so the test deletes
  // it; its offset 9 must not turn up in a slot.
  GRPSUBDEFORMER* duplicate = Target(70, Shape({{1, {9, 9, 9}}}));
  EXPECT_FALSE(deformer.AddSubDeformer(duplicate));
  delete duplicate;
  EXPECT_FALSE(deformer.AddSubDeformer(nullptr));

  // Set before Ini, so that clearing the slot would show as 0 in place of 7.
  element.GetMesh()->GetVertexData()[1].morph[0][0] = 7.0f;
  ASSERT_TRUE(deformer.Ini());
  using P = std::array<float, 3>;
  // Control point 0 is vertices 0 and 3, point 2 is vertices 2 and 4, and point 3 is vertex 5
  // alone. The second listing of point 3 replaces the first: (0, 0, -2), not the sum (1, 1, -1).
  const P slot0[6] = {{0, 1, 0}, {7, 0, 0}, {0.5f, 0, 0}, {0, 1, 0}, {0.5f, 0, 0}, {0, 0, 0}};
  const P slot1[6] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, -2}};
  for (int32_t vertex = 0; vertex < 6; vertex++)
  {
    // Vertex 1 is not in the shape: it keeps what its slot held.
    EXPECT_EQ(Morph(element, vertex, 0), slot0[vertex]) << vertex;
    EXPECT_EQ(Morph(element, vertex, 1), slot1[vertex]) << vertex;
  }
  XVECTOR<GRPVERTEX_CHANNEL>& channels = element.GetMesh()->GetChannels();
  ASSERT_EQ(channels.GetSize(), 2u);
  EXPECT_EQ(channels.Get(0), GRPVERTEX_CHANNEL_MORPH1);
  EXPECT_EQ(channels.Get(1), GRPVERTEX_CHANNEL_MORPH1 + 1);
  // The channels are already listed, so a second Ini must not add them again.
  ASSERT_TRUE(deformer.Ini());
  EXPECT_EQ(channels.GetSize(), 2u);
}

TEST_F(GRPDeformerTest, ThirteenthTargetAndSlotsOutsideTheVertexRecordAreRefused)
{
  // Target n moves point 1 by n + 1, so slot 0 must hold 1 and slot 11 must hold 12. Adding the
  // thirteenth succeeds; it is turned away in Ini, which traces this and still returns true.
  for (int64_t target = 0; target < 13; target++)
    ASSERT_TRUE(deformer.AddSubDeformer(
        Target(static_cast<uint64_t>(100 + target), Shape({{1, {static_cast<float>(target + 1), 0, 0}}}))));
  tracecapture::StartCapture();
  ASSERT_TRUE(deformer.Ini());
  EXPECT_TRUE(tracecapture::Traced("GRPSUBDEFORMER::ApplyShape"));
  for (int32_t slot = 0; slot < GRPVERTEX_MORPHTARGETS; slot++)
    EXPECT_EQ(Morph(element, 1, slot)[0], static_cast<float>(slot + 1)) << slot;
  EXPECT_EQ(element.GetMesh()->GetChannels().GetSize(), 12u);
  EXPECT_EQ(element.GetMesh()->GetChannels().Find(static_cast<GRPVERTEX_CHANNEL>(19)), -1);

  // This target has a shape and the element a proper mesh, so the slot alone causes the refusals
  // in the loop.
  GRPSUBDEFORMER* target = deformer.GetSubDeformers().GetElement(0);
  for (int32_t slot : {-1, 12, 1000})
    EXPECT_FALSE(target->ApplyShape(&element, slot)) << slot;
  // Without a shape, element or mesh; a mesh not made one vertex per face corner.
  GRPSUBDEFORMER bare;
  EXPECT_FALSE(bare.ApplyShape(&element, 0));
  EXPECT_FALSE(target->ApplyShape(nullptr, 0));
  GRPELEMENT empty;
  EXPECT_FALSE(target->ApplyShape(&empty, 0));
  const float positions[] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  const float normals[] = {0, 0, 1, 0, 0, 1, 0, 0, 1};
  const float texcoords[] = {0, 0, 1, 0, 0, 1};
  GRPMESH* flat = new GRPMESH();
  ASSERT_TRUE(flat->LoadModel(3, positions, normals, texcoords));
  empty.SetMesh(flat);
  EXPECT_FALSE(target->ApplyShape(&empty, 0));
  // The refusal comes before a channel is added; otherwise the mesh would announce morph data it
  // does not have.
  EXPECT_EQ(flat->GetChannels().GetSize(), 0u);
}

TEST_F(GRPDeformerTest, IniPicksTheMorphProgramByTheNodesMaterial)
{
  GRPTEXTURE texture;
  struct CASE
  {
    bool node;
    bool material;
    bool layer;
    const char* expected;
  };
  // A material without a layer counts as none. The last row has both but no node to reach them
  // through: Ini still succeeds and leaves the program unset.
  for (const CASE& test : {CASE{true, false, false, "MPD"}, CASE{true, true, false, "MPD"},
                           CASE{true, true, true, "MPH"}, CASE{false, true, true, nullptr}})
  {
    GRPNODE holder;
    GRPMATERIAL material;
    GRPELEMENT target;
    target.SetMesh(MakeMesh(Square(0.0f, 0.0f, 1.0f, 0)));
    if (test.layer)
      material.AddLayer(0, &texture);
    holder.SetMaterial(test.material ? &material : nullptr);
    if (test.node)
      target.SetNode(&holder);
    GRPDEFORMER morph;
    morph.SetElement(&target);
    ASSERT_TRUE(morph.Ini());
    if (test.expected)
    {
      ASSERT_NE(target.GetProgram(), nullptr);
      EXPECT_STREQ(target.GetProgram()->GetKey(), test.expected);
    }
    else
      EXPECT_EQ(target.GetProgram(), nullptr);
    // Both links are cut by hand because holder, declared first, outlives material, and would
    // otherwise be left pointing at a destroyed object.
    morph.SetElement(nullptr);
    holder.SetMaterial(nullptr);
  }

  GRPDEFORMER alone;
  tracecapture::StartCapture();
  EXPECT_FALSE(alone.Ini());
  EXPECT_TRUE(tracecapture::Traced("GRPDEFORMER::Ini"));
}

TEST(GRPSubDeformerTest, TheWeightIsAnimatedOnTheDeformPercentChannelOnly)
{
  GRPSUBDEFORMER target;
  EXPECT_EQ(target.GetClassTag(), GRPNAMEDCLASSTAG_SUBDEFORMER);
  EXPECT_EQ(target.GetWeight(), 0.0f);
  EXPECT_TRUE(target.IsEnabled());
  struct CASE
  {
    int32_t type;
    int32_t channel;
    double value;
    bool taken;
    float weight;
  };
  // The types are any: the channel alone decides.
  constexpr int32_t DEFORMPERCENT = GRPSUBDEFORMER_CHANNEL_DEFORMPERCENT;
  // The rows share one target and depend on their order: the two refused ones must leave the 150
  // set before them. Values are stored as given, neither scaled to 0..1 nor clamped, so 150 and
  // -10 both stand.
  for (const CASE& test :
       {CASE{17, DEFORMPERCENT, 50.0, true, 50.0f}, CASE{1, DEFORMPERCENT, 150.0, true, 150.0f},
        CASE{17, GRPANIMATIONCHANNEL_NONE, 20.0, false, 150.0f}, CASE{17, 20, 20.0, false, 150.0f},
        CASE{0, DEFORMPERCENT, -10.0, true, -10.0f}})
  {
    EXPECT_EQ(target.SetAnimationValue(test.type, test.channel, test.value, 0.0), test.taken)
        << test.type << " " << test.channel;
    EXPECT_EQ(target.GetWeight(), test.weight);
  }
}
