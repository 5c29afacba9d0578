/*
 * Checks the matrices a node builds against references composed independently with glm. A
 * TransformCase goes two ways: Apply feeds it to a node through its setters, Expected multiplies
 * the same numbers into a glm matrix, and ExpectMatrix compares the results. The order of calls
 * matters throughout: UpdateLocalMatrix prepares pivots, pre- and post-rotation and the geometric
 * matrix, Update composes the local matrix if the node is dirty, and UpdateWorldMatrix then brings
 * in the parents. The later tests aim at what is kept between calls, changing one input at a time
 * on a live node to see that no stale part survives.
 */
#include "GRPNode.h"

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// glm keeps its matrices column-major as the engine does, so the 16 floats compare one to one.
void ExpectMatrix(const GRPMATRIX& m, const glm::mat4& expected, const std::string& what)
{
  const float* e = glm::value_ptr(expected);
  // The tolerance is absolute, because many expected values are zero and a relative comparison
  // would fail on rounding noise there.
  for (int i = 0; i < 16; i++)
    EXPECT_NEAR(m.GetData()[i], e[i], 1e-4f) << what << ", value " << i;
}

glm::mat4 Rotation(const glm::vec3& degrees)
{
  // x acts first, then y, then z.
  glm::mat4 m(1.0f);
  // glm::rotate multiplies on the right, so the calls run z, y, x for x to act first. With 90
  // degrees on x and z the point (0, 1, 0) goes to (0, 0, 1) and stays there; turning about z
  // first would end at (-1, 0, 0).
  m = glm::rotate(m, glm::radians(degrees.z), glm::vec3(0, 0, 1));
  m = glm::rotate(m, glm::radians(degrees.y), glm::vec3(0, 1, 0));
  m = glm::rotate(m, glm::radians(degrees.x), glm::vec3(1, 0, 0));
  return m;
}

glm::mat4 Translation(const glm::vec3& v)
{
  return glm::translate(glm::mat4(1.0f), v);
}

glm::mat4 Scale(const glm::vec3& v)
{
  return glm::scale(glm::mat4(1.0f), v);
}

// Each value not given is the identity's: no translation or rotation, scale 1, no pre- or
// post-rotation, no offsets or pivots.
struct TransformCase
{
  // Printed when a check fails. The table below uses designated initialisers, which must follow
  // the order of these members.
  const char* what = "";
  int32_t mode = 0;
  glm::vec3 position{0.0f}, rotation{0.0f}, scale{1.0f};
  // Switches for the angles below. Angles may be set while a switch is off, and must then have no
  // effect.
  bool pre = false, post = false;
  glm::vec3 prerotation{0.0f}, postrotation{0.0f};
  glm::vec3 rotationoffset{0.0f}, rotationpivot{0.0f}, scalingoffset{0.0f}, scalingpivot{0.0f};
};

// The local matrix each mode is defined to give, composed here from glm's own builders.
glm::mat4 Expected(const TransformCase& c)
{
  const glm::mat4 pre = c.pre ? Rotation(c.prerotation) : glm::mat4(1.0f);
  const glm::mat4 post = c.post ? Rotation(c.postrotation) : glm::mat4(1.0f);
  // Modes 0 and 1 share one formula without pivots or offsets. The geometric transform of mode 1
  // is no part of the local matrix.
  if (c.mode != GRPNODE_TRANSFORMMODE_PIVOTS)
    return Translation(c.position) * pre * Rotation(c.rotation) * post * Scale(c.scale);
  const glm::mat4 rp = Translation(c.rotationpivot);
  const glm::mat4 sp = Translation(c.scalingpivot);
  // Read from right to left: scale about the scaling pivot, shift by the scaling offset, turn
  // about the rotation pivot, then apply the rotation offset and the position. With a rotation
  // pivot of (1, 0, 0) and 90 degrees about z, the point (2, 0, 0) becomes (1, 0, 0) relative to
  // the pivot, turns to (0, 1, 0) and returns as (1, 1, 0).
  return Translation(c.position) * Translation(c.rotationoffset) * rp * pre * Rotation(c.rotation) * post *
         glm::inverse(rp) * Translation(c.scalingoffset) * sp * Scale(c.scale) * glm::inverse(sp);
}

// Sets every input of the case, including those at their defaults, so nothing is left over if the
// node was used before.
void Apply(GRPNODE& node, const TransformCase& c)
{
  node.SetTransformMode(c.mode);
  node.SetPosition(c.position.x, c.position.y, c.position.z);
  node.SetRotation(c.rotation.x, c.rotation.y, c.rotation.z);
  node.SetScale(c.scale.x, c.scale.y, c.scale.z);
  node.SetPreRotationEnabled(c.pre);
  node.SetPostRotationEnabled(c.post);
  node.GetPreRotation()->Set(c.prerotation.x, c.prerotation.y, c.prerotation.z);
  node.GetPostRotation()->Set(c.postrotation.x, c.postrotation.y, c.postrotation.z);
  node.GetRotationOffset()->Set(c.rotationoffset.x, c.rotationoffset.y, c.rotationoffset.z);
  node.GetRotationPivot()->Set(c.rotationpivot.x, c.rotationpivot.y, c.rotationpivot.z);
  node.GetScalingOffset()->Set(c.scalingoffset.x, c.scalingoffset.y, c.scalingoffset.z);
  node.GetScalingPivot()->Set(c.scalingpivot.x, c.scalingpivot.y, c.scalingpivot.z);
  // Has to come last: the angles, offsets and pivots above are written through pointers, and a
  // plain Update would not pick up such a pivot.
  node.UpdateLocalMatrix();
}

// Modes 0 and 1 never read the pivots; the cases give some anyway to show it.
const std::vector<TransformCase> transformCases = {
    {.what = "identity"},
    {.what = "translation only", .position = {1, 2, 3}},
    {.what = "all three axes", .position = {1, -2, 0.5f}, .rotation = {30, 45, 60}, .scale = {2, 3, 0.5f}},
    {.what = "pre-rotation",
     .position = {4, 0, 0},
     .rotation = {10, 20, 30},
     .pre = true,
     .prerotation = {90, 0, 0}},
    {.what = "same in mode 1",
     .mode = 1,
     .position = {1, -2, 0.5f},
     .rotation = {30, 45, 60},
     .scale = {2, 3, 0.5f}},
    {.what = "mode 1, pre and post",
     .mode = 1,
     .position = {0, 5, -5},
     .rotation = {-15, 170, 90},
     .scale = {1, 2, 1},
     .pre = true,
     .post = true,
     .prerotation = {0, -90, 0},
     .postrotation = {45, 0, 10},
     .rotationoffset = {7, 7, 7},
     .rotationpivot = {1, 1, 1},
     .scalingoffset = {2, 2, 2},
     .scalingpivot = {3, 3, 3}},
    {.what = "mode 2 without pivots",
     .mode = 2,
     .position = {1, 2, 3},
     .rotation = {30, 45, 60},
     .scale = {2, 2, 2}},
    {.what = "mode 2 rotation pivot", .mode = 2, .rotation = {0, 0, 90}, .rotationpivot = {1, 0, 0}},
    {.what = "mode 2 scaling pivot", .mode = 2, .scale = {2, 2, 2}, .scalingpivot = {1, 0, 0}},
    {.what = "mode 2 full chain",
     .mode = 2,
     .position = {3, -1, 2},
     .rotation = {20, -35, 110},
     .scale = {1.5f, 0.5f, 2},
     .pre = true,
     .post = true,
     .prerotation = {0, 90, 0},
     .postrotation = {-30, 0, 45},
     .rotationoffset = {0.5f, 0, -1},
     .rotationpivot = {1, 2, 3},
     .scalingoffset = {-2, 0.25f, 1},
     .scalingpivot = {0, -1, 4}},
    {.what = "mode 2 pre-rotation off",
     .mode = 2,
     .position = {3, -1, 2},
     .rotation = {20, -35, 110},
     .scale = {1.5f, 0.5f, 2},
     .pre = false,
     .post = true,
     .prerotation = {0, 90, 0},
     .postrotation = {-30, 0, 45},
     .rotationoffset = {0.5f, 0, -1},
     .rotationpivot = {1, 2, 3},
     .scalingoffset = {-2, 0.25f, 1},
     .scalingpivot = {0, -1, 4}},
};

// The tolerance is a parameter because rounding grows with the number of matrices a point passes
// through: 1e-5 is used for one node, 1e-3 for a chain of four.
void ExpectPoint(const GRPVECTOR& point, const glm::vec3& expected, float tolerance, const std::string& what)
{
  EXPECT_NEAR(point.x, expected.x, tolerance) << what;
  EXPECT_NEAR(point.y, expected.y, tolerance) << what;
  EXPECT_NEAR(point.z, expected.z, tolerance) << what;
}
} // namespace

TEST(GRPNodeTransformTest, LocalMatrixOfEachModeAgainstGLM)
{
  for (const TransformCase& c : transformCases)
  {
    GRPNODE node;
    Apply(node, c);
    // Composes the local matrix, clears the dirty flag and raises the world-changed flag, as
    // checked below.
    node.Update();
    ExpectMatrix(*node.GetLocalMatrix(), Expected(c), c.what);
    EXPECT_FALSE(node.IsDirty()) << c.what;
    EXPECT_TRUE(node.IsWorldChanged()) << c.what;
    // Without a parent the placement is the local matrix.
    EXPECT_EQ(node.GetWorldMatrixPointer(), node.GetLocalMatrix()) << c.what;
  }
}

TEST(GRPNodeTransformTest, WorldMatricesOfAChainAgainstGLM)
{
  // Each node of a chain in its own mode; the deepest world matrix is the product of the chain.
  std::vector<GRPNODE> nodes(4);
  // Indices into transformCases, giving modes 0, 2, 1 and 0 from the root down. Inserting a case
  // in the table shifts what they select.
  const size_t picks[] = {2, 9, 5, 3};
  glm::mat4 expected(1.0f);
  for (size_t index = 0; index < nodes.size(); index++)
  {
    Apply(nodes[index], transformCases[picks[index]]);
    if (index)
    {
      // Takes the address of a vector element, which holds because the vector got its full size at
      // the start and never grows.
      ASSERT_TRUE(nodes[index].LinkTo(&nodes[index - 1]));
    }
    // Each child multiplies on the right, so a point passes through the deepest node first and the
    // root last.
    expected = expected * Expected(transformCases[picks[index]]);
  }
  // Runs from the root down, so each parent is up to date before its child.
  for (GRPNODE& node : nodes)
    node.Update();
  // Called on the deepest node alone, yet the result must contain all four matrices.
  nodes[3].UpdateWorldMatrix();
  ExpectMatrix(*nodes[3].GetWorldMatrixPointer(), expected, "deepest node");
  // The fourth component of 1 makes the translations count, as they must for a point.
  ExpectPoint(nodes[3].TransformPoint(GRPVECTOR(1, 2, 3)), glm::vec3(expected * glm::vec4(1, 2, 3, 1)), 1e-3f,
              "point through the chain");

  // Moving the root reaches the cached world matrices at the next update.
  nodes[0].SetPosition(-4, 0, 8);
  // The lower nodes got no new values themselves; only their placement in the world is out of
  // date.
  for (GRPNODE& node : nodes)
    node.Update();
  nodes[3].UpdateWorldMatrix();
  // Rotation and scale of the first case stay; only the position is replaced, as on the node.
  TransformCase moved0 = transformCases[picks[0]];
  moved0.position = {-4, 0, 8};
  expected = Expected(moved0);
  for (size_t index = 1; index < nodes.size(); index++)
    expected = expected * Expected(transformCases[picks[index]]);
  ExpectMatrix(*nodes[3].GetWorldMatrixPointer(), expected, "after the root moved");
  // Column 3 of the expected matrix is its translation, the place where the node's origin ends up.
  ExpectPoint(nodes[3].GetWorldPosition(), glm::vec3(expected[3]), 1e-3f,
              "world position after the root moved");
}

TEST(GRPNodeTransformTest, ChildOfATranslatedParent)
{
  GRPNODE parent, child;
  parent.SetPosition(10, 0, 0);
  ASSERT_TRUE(child.LinkTo(&parent));
  parent.Update();
  child.Update();
  // Refreshes the child's world matrix, from which the position is read. The child itself sits at
  // the origin, so the result is the parent's 10, 0, 0.
  child.UpdateWorldMatrix();
  const GRPVECTOR position = child.GetWorldPosition();
  EXPECT_FLOAT_EQ(position.x, 10);
  EXPECT_FLOAT_EQ(position.y, 0);
  EXPECT_FLOAT_EQ(position.z, 0);
}

TEST(GRPNodeTransformTest, PointsThroughTheCompositions)
{
  struct PointCase
  {
    const char* what;
    TransformCase transform;
    glm::vec3 in, out;
  };
  // The expected points are worked out by hand, as a check that does not depend on glm's
  // multiplication order. In the first case (1, 0, 0) is scaled to (2, 0, 0), turned to (0, 2, 0)
  // and moved to (1, 2, 0). A point lying on a pivot must not move, and a second point off the
  // pivot shows that the transform acts at all.
  const std::vector<PointCase> cases = {
      {"mode 0 turn, scale and move",
       {.position = {1, 0, 0}, .rotation = {0, 0, 90}, .scale = {2, 2, 2}},
       {1, 0, 0},
       {1, 2, 0}},
      {"mode 2 turns about the rotation pivot",
       {.mode = 2, .rotation = {0, 0, 90}, .rotationpivot = {1, 0, 0}},
       {1, 0, 0},
       {1, 0, 0}},
      {"mode 2 turns about the rotation pivot, off the pivot",
       {.mode = 2, .rotation = {0, 0, 90}, .rotationpivot = {1, 0, 0}},
       {2, 0, 0},
       {1, 1, 0}},
      {"mode 2 scales about the scaling pivot",
       {.mode = 2, .scale = {2, 2, 2}, .scalingpivot = {1, 0, 0}},
       {1, 0, 0},
       {1, 0, 0}},
      {"mode 2 scales about the scaling pivot, off the pivot",
       {.mode = 2, .scale = {2, 2, 2}, .scalingpivot = {1, 0, 0}},
       {2, 0, 0},
       {3, 0, 0}},
  };
  for (const PointCase& c : cases)
  {
    GRPNODE node;
    Apply(node, c.transform);
    node.Update();
    // No UpdateWorldMatrix is needed here, as a node without a parent uses its local matrix as its
    // placement.
    ExpectPoint(node.TransformPoint(GRPVECTOR(c.in.x, c.in.y, c.in.z)), c.out, 1e-5f, c.what);
  }
}

TEST(GRPNodeTransformTest, CachedAxisRotationsFollowEveryChange)
{
  // A sequence of rotations that returns to earlier angles, one axis at a time and all at once; each
  // step, and each switch of mode, must give the freshly composed matrix.
  struct Step
  {
    int32_t mode;
    glm::vec3 rotation;
  };
  // The second step repeats the first, so nothing changes between them. Steps 5 and 8 use the same
  // angles in modes 1 and 0, and steps 7 and 9 use (5, 5, 5) in modes 2 and 0 with other angles in
  // between, which would expose a rotation kept from the wrong mode or step.
  const std::vector<Step> steps = {
      {0, {30, 0, 0}},   {0, {30, 0, 0}},  {0, {30, 60, 0}}, {0, {0, 60, -45}}, {0, {0, 0, 0}},
      {1, {10, 20, 30}}, {0, {0, 0, 0}},   {2, {5, 5, 5}},   {0, {10, 20, 30}}, {0, {5, 5, 5}},
      {1, {90, 0, 0}},   {0, {90, 0, 90}}, {0, {0, 0, 90}},
  };
  // One node serves all steps, so whatever it keeps from one step is still there in the next. A
  // new node per step could not show a stale rotation.
  GRPNODE node;
  node.SetPosition(1, 2, 3);
  node.SetScale(2);
  for (size_t index = 0; index < steps.size(); index++)
  {
    const Step& step = steps[index];
    // Mode and rotation are changed by setters alone, so Update must pick both up without a call
    // of UpdateLocalMatrix.
    node.SetTransformMode(step.mode);
    node.SetRotation(step.rotation.x, step.rotation.y, step.rotation.z);
    node.Update();
    ExpectMatrix(*node.GetLocalMatrix(),
                 Translation({1, 2, 3}) * Rotation(step.rotation) * Scale(glm::vec3(2)),
                 "step " + std::to_string(index));
  }
}

TEST(GRPNodeTransformTest, UpdateRebuildsOnlyWhenDirty)
{
  GRPNODE node;
  node.SetPosition(1, 2, 3);
  node.Update();
  ExpectMatrix(*node.GetLocalMatrix(), Translation({1, 2, 3}), "translated");
  EXPECT_FALSE(node.IsPositionChanged());
  // A second Update without changes leaves the matrix alone, even one changed by hand.
  node.GetLocalMatrix()->GetData()[0] = 7;
  node.Update();
  // A rebuild would have put the 1 of an unrotated, unscaled matrix back here.
  EXPECT_FLOAT_EQ(node.GetLocalMatrix()->GetData()[0], 7);

  // A mode without a composition builds nothing but still counts as rebuilt.
  GRPNODE odd;
  odd.SetTransformMode(5);
  odd.SetPosition(4, 4, 4);
  odd.Update();
  EXPECT_FALSE(odd.IsDirty());
  // The position of (4, 4, 4) is not applied: the matrix keeps its initial identity while the
  // dirty flag is cleared all the same.
  ExpectMatrix(*odd.GetLocalMatrix(), glm::mat4(1.0f), "unknown mode");
}

TEST(GRPNodeTransformTest, GeometricMatrixOfMode1)
{
  GRPNODE node;
  node.SetTransformMode(GRPNODE_TRANSFORMMODE_GEOMETRIC);
  node.SetPosition(1, 0, 0);
  node.SetGeometricTranslation(0, 5, 0);
  node.SetGeometricRotation(0, 90, 0);
  node.SetGeometricScale(3);

  // The flags stand for translation, rotation and scale. The 90 degrees and the factor 3 stay
  // stored but must not show while their flags are off.
  node.SetGeometricPresence(true, false, false);
  node.UpdateLocalMatrix();
  node.Update();
  EXPECT_TRUE(node.HasGeometricTransform());
  ExpectMatrix(*node.GetGeometricMatrix(), Translation({0, 5, 0}), "translation present");
  // The geometric translation of 5 must not leak into the local matrix, which holds the position
  // alone.
  ExpectMatrix(*node.GetLocalMatrix(), Translation({1, 0, 0}), "local matrix without the geometric part");

  node.SetGeometricPresence(true, true, true);
  // No Update follows from here on: the geometric matrix is built by UpdateLocalMatrix itself.
  node.UpdateLocalMatrix();
  ExpectMatrix(*node.GetGeometricMatrix(),
               Translation({0, 5, 0}) * Rotation({0, 90, 0}) * Scale(glm::vec3(3)), "all parts present");

  node.SetGeometricPresence(false, true, false);
  node.UpdateLocalMatrix();
  ExpectMatrix(*node.GetGeometricMatrix(), Rotation({0, 90, 0}), "rotation only");

  // With no part left the matrix must go back to identity instead of keeping the rotation of the
  // previous step.
  node.SetGeometricPresence(false, false, false);
  node.UpdateLocalMatrix();
  EXPECT_FALSE(node.HasGeometricTransform());
  ExpectMatrix(*node.GetGeometricMatrix(), glm::mat4(1.0f), "nothing present");

  // Other modes have no geometric matrix.
  node.SetGeometricPresence(true, true, true);
  // All parts are present again, so the identity expected below can come only from the change of
  // mode.
  node.SetTransformMode(GRPNODE_TRANSFORMMODE_PIVOTS);
  node.UpdateLocalMatrix();
  ExpectMatrix(*node.GetGeometricMatrix(), glm::mat4(1.0f), "mode 2");
}

TEST(GRPNodeTransformTest, LoadTimeValuesTakeEffectAfterUpdateLocalMatrix)
{
  GRPNODE node;
  node.SetTransformMode(GRPNODE_TRANSFORMMODE_PIVOTS);
  node.SetRotation(0, 0, 90);
  // Prepares the chain while the rotation pivot is still zero.
  node.UpdateLocalMatrix();
  node.GetRotationPivot()->Set(1, 0, 0);
  // Composes from what was prepared before. The pivot written through its pointer is not seen yet,
  // so the result is a plain rotation.
  node.Update();
  ExpectMatrix(*node.GetLocalMatrix(), Rotation({0, 0, 90}), "pivot not yet prepared");
  // The Update above left the node clean, so this call must also mark it dirty, or the next Update
  // would skip the rebuild.
  node.UpdateLocalMatrix();
  node.Update();
  // The turn is now about (1, 0, 0): that point goes to the origin, is unmoved by the rotation and
  // comes back to where it was.
  ExpectMatrix(*node.GetLocalMatrix(),
               Translation({1, 0, 0}) * Rotation({0, 0, 90}) * Translation({-1, 0, 0}), "pivot prepared");
  // The rotation slot holds the rotation with the rest of the chain behind it.
  ExpectMatrix(*node.GetRotationMatrix(), Rotation({0, 0, 90}) * Translation({-1, 0, 0}), "rotation slot");
}

TEST(GRPNodeTransformTest, PreRotationChangesReachTheCachedModes)
{
  // The two modes without pivots.
  for (int32_t mode : {0, 1})
  {
    GRPNODE node;
    node.SetTransformMode(mode);
    node.SetRotation(0, 30, 0);
    node.SetPreRotationEnabled(true);
    node.GetPreRotation()->Set(90, 0, 0);
    node.UpdateLocalMatrix();
    node.Update();
    // The pre-rotation stands on the left, so it acts on a point after the node's own rotation.
    ExpectMatrix(*node.GetLocalMatrix(), Rotation({90, 0, 0}) * Rotation({0, 30, 0}),
                 "first pre-rotation, mode " + std::to_string(mode));
    // The node's own rotation stays at 30 degrees. A rotation part kept because those angles did
    // not change would still contain the first pre-rotation, so UpdateLocalMatrix must make the
    // node build it anew.
    node.GetPreRotation()->Set(0, 0, 45);
    node.UpdateLocalMatrix();
    node.Update();
    ExpectMatrix(*node.GetLocalMatrix(), Rotation({0, 0, 45}) * Rotation({0, 30, 0}),
                 "second pre-rotation, mode " + std::to_string(mode));
  }
}
