/*
 * Drives single scene nodes and small hand-built trees through their public calls and checks the
 * state they report, with no renderer involved. A link has two halves, the child's parent pointer
 * and the child's place in the parent's observer list, and many tests check that both stay right
 * when nodes are linked, moved, detached or destroyed in either order. Setters and links mark a
 * node dirty and Update turns that into matrices, so tests often call Update first to get a
 * settled node and then look for flags raised again. The recording helpers sit at the receiving
 * end of notifications and animation values, so what a node passes on can be counted and compared.
 */
#include "GRPNode.h"
#include "GRPFrameStatistics.h"
#include "GRPMaterial.h"

#include "../../foundation/TraceCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// A node that records what reaches its Notify.
class RecordingNode : public GRPNODE
{
public:
  // Stores the call before handing it to the base class, so the node still behaves like a plain
  // one and the test sees what arrived whatever the base answers.
  bool Notify(int32_t code, GRPSUBJECT* subject) override
  {
    calls.push_back({code, subject});
    return GRPNODE::Notify(code, subject);
  }
  // In order of arrival. The subject pointers are compared by address and not owned.
  std::vector<std::pair<int32_t, GRPSUBJECT*>> calls;
};

// Something other than a node hanging on a node, as a drawable element does.
class TestAttachable : public GRPATTACHEABLE
{
public:
  int32_t GetSubjectType() override { return 8; }
  // Answers true and does nothing else, so when a parent is destroyed the clearing of this
  // object's parent pointer cannot depend on its own Notify.
  bool Notify(int32_t, GRPSUBJECT*) override { return true; }
};

// An animation target that records the values passed on to it.
class RecordingTarget : public GRPINTERFACEANIMABLE
{
public:
  // Answering true reports the value as taken. All four arguments are kept so that a test can tell
  // whether type, channel and base came through unchanged.
  bool SetAnimationValue(int32_t type, int32_t channel, double value, double base) override
  {
    calls.push_back({type, channel, value, base});
    return true;
  }
  struct Value
  {
    int32_t type, channel;
    double value, base;
  };
  std::vector<Value> calls;
};

// Returns the text as a string of its own, so comparisons with u"" literals go by characters and
// not by pointer.
std::u16string Name(GRPNODE& node)
{
  return node.GetName()->Get();
}
} // namespace

TEST(GRPNodeTest, NewNode)
{
  // The counter is shared by the whole process, so the test compares against a starting value
  // instead of assuming zero.
  const int32_t before = GRPFRAMESTATISTICS::GetNodes();
  {
    // The inner block ends the node's life before the last check, which expects the counter to be
    // back at its start.
    GRPNODE node;
    EXPECT_EQ(GRPFRAMESTATISTICS::GetNodes(), before + 1);
    EXPECT_EQ(Name(node), u"unnassigned");
    EXPECT_EQ(node.GetClassTag(), GRPNAMEDCLASSTAG_NODE);
    EXPECT_EQ(node.GetSubjectType(), GRPSUBJECTTYPE_NODE);
    EXPECT_EQ(node.GetGUID(), 0u);
    EXPECT_EQ(node.GetParent(), nullptr);
    EXPECT_TRUE(node.IsVisible());
    // A node begins dirty with all three property flags raised, so its first Update builds the
    // matrix even if no setter was called.
    EXPECT_TRUE(node.IsDirty());
    EXPECT_TRUE(node.IsPositionChanged() && node.IsRotationChanged() && node.IsScaleChanged());
    EXPECT_EQ(node.GetTransformMode(), 0);
    EXPECT_EQ(node.GetInheritType(), 1);
    EXPECT_TRUE(node.GetFormatFlag());
    EXPECT_FLOAT_EQ(node.GetScale()->x, 1);
    EXPECT_FLOAT_EQ(node.GetTextureScale()->z, 1);
    EXPECT_EQ(node.GetUserDataContainer()->GetCount(), 0u);
    // Position 0, rotation 0 and scale 1 have to compose to the identity matrix.
    node.Update();
    const GRPMATRIX identity(1);
    for (int i = 0; i < 16; i++)
      EXPECT_FLOAT_EQ(node.GetLocalMatrix()->GetData()[i], identity.GetData()[i]);
  }
  EXPECT_EQ(GRPFRAMESTATISTICS::GetNodes(), before);
}

TEST(GRPNodeTest, LinkingAndRelinking)
{
  GRPNODE root, a, b;
  EXPECT_FALSE(a.LinkTo(nullptr));
  // Clears the dirty flag the root was born with. Without this the later IsDirty check would pass
  // even if linking did nothing to the parent.
  root.Update();
  EXPECT_FALSE(root.IsDirty());

  ASSERT_TRUE(a.LinkTo(&root));
  EXPECT_EQ(a.GetParent(), &root);
  // Find gives -1 for an absent entry, so this shows that linking also registered the child as an
  // observer of its parent.
  EXPECT_NE(root.GetObservers().Find(&a), -1);
  // The parent rebuilds at its next Update, so its subtree is recomputed.
  EXPECT_TRUE(root.IsDirty());
  // With a parent the placement lives in a matrix of its own; a node without one hands out its
  // local matrix as the world matrix.
  EXPECT_NE(a.GetWorldMatrixPointer(), a.GetLocalMatrix());

  // Moving a node to another parent of the same tree is no loop.
  ASSERT_TRUE(b.LinkTo(&root));
  // Both are children of root at this point. Walking up from b meets root and ends without meeting
  // a, so the link is allowed.
  ASSERT_TRUE(a.LinkTo(&b));
  EXPECT_EQ(a.GetParent(), &b);
}

TEST(GRPNodeTest, LinksThatWouldCloseALoopAreRefused)
{
  // A chain root <- n1 <- ... <- n(count-1); linking the root below node `below` closes a loop of
  // below + 1 nodes (a node below itself when below is 0).
  struct LoopCase
  {
    const char* what;
    // Index in the chain of the node that is offered to the root as its new parent.
    size_t below;
  };
  const LoopCase cases[] = {{"a node below itself", 0},
                            {"below its child", 1},
                            {"below its grandchild", 2},
                            {"below the end of a long chain", 11}};
  for (const LoopCase& c : cases)
  {
    // The nodes hold raw pointers to each other, so each is allocated separately and keeps its
    // address while the vector grows.
    std::vector<std::unique_ptr<GRPNODE>> chain;
    for (size_t index = 0; index < 12; index++)
    {
      chain.push_back(std::make_unique<GRPNODE>());
      if (index)
      {
        ASSERT_TRUE(chain[index]->LinkTo(chain[index - 1].get()));
      }
    }
    // Gives the root a parent to lose, so a refused link can be told from one that detaches first
    // and fails afterwards. Being declared after the chain, it is destroyed before it, and the
    // root's parent pointer is cleared then.
    GRPNODE former;
    ASSERT_TRUE(chain[0]->LinkTo(&former));
    // The trace is expected to carry the name of the node being linked, so it needs one the test
    // can look for.
    chain[0]->SetName(XT("root"));

    tracecapture::StartCapture();
    // With below at 2, going up from chain[2] passes chain[1] and arrives at chain[0], the very
    // node being linked, so the call must return false.
    EXPECT_FALSE(chain[0]->LinkTo(chain[c.below].get())) << c.what;
    EXPECT_TRUE(tracecapture::Traced("Error: recursive linking detected on node: ")) << c.what;
    EXPECT_TRUE(tracecapture::Traced(" root")) << c.what;
    // The refusal has to come before the old parent is let go, or the root would be left without
    // any parent.
    EXPECT_EQ(chain[0]->GetParent(), &former) << c.what;
    // The attachable's own link refuses it as well.
    EXPECT_FALSE(chain[0]->SetParent(chain[c.below].get())) << c.what;
    EXPECT_EQ(chain[0]->GetParent(), &former) << c.what;
    // Ends the capture, so that later output does not go to it.
    XTRACE::SetSink(nullptr);

    // Walks up the chain end: nothing loops.
    for (auto& node : chain)
      node->Update();
    former.Update();
    // Runs on the deepest node, whose way up passes all twelve nodes and former; a loop left
    // behind by a refused link would keep it from ending.
    chain.back()->UpdateWorldMatrix();
    EXPECT_TRUE(chain.back()->IsVisible()) << c.what;
  }

  GRPNODE unnamed;
  // A new node already has a default name, so it must be emptied to reach the wording used for a
  // node without one.
  unnamed.GetName()->Empty();
  tracecapture::StartCapture();
  EXPECT_FALSE(unnamed.LinkTo(&unnamed));
  EXPECT_TRUE(tracecapture::Traced(" unknown "));
  XTRACE::SetSink(nullptr);
}

TEST(GRPNodeTest, DetachTellsTheParent)
{
  RecordingNode parent;
  GRPNODE child;
  ASSERT_TRUE(child.LinkTo(&parent));
  child.Detach();
  EXPECT_EQ(child.GetParent(), nullptr);
  // Exactly one call since the parent was made: linking sends nothing to the parent's Notify,
  // detaching sends one message with the child as its subject.
  ASSERT_EQ(parent.calls.size(), 1u);
  EXPECT_EQ(parent.calls[0].first, GRPMSG_REMOVED);
  EXPECT_EQ(parent.calls[0].second, &child);
  // Detaching keeps the observer registration; detaching again tells nobody.
  EXPECT_NE(parent.GetObservers().Find(&child), -1);
  // The parent pointer is already null, so there is nobody to tell and the count stays at 1.
  child.Detach();
  EXPECT_EQ(parent.calls.size(), 1u);

  // Setting a new parent detaches from the old one first.
  RecordingNode other;
  // Linking again to the same parent works although the earlier registration is still in its list.
  ASSERT_TRUE(child.LinkTo(&parent));
  ASSERT_TRUE(child.LinkTo(&other));
  // The second message comes from the move to other. The link back to parent sent none, as the
  // child had no parent at that moment.
  EXPECT_EQ(parent.calls.size(), 2u);
  EXPECT_EQ(child.GetParent(), &other);
}

TEST(GRPNodeTest, DestroyingAParentLeavesNoChildPointingAtIt)
{
  // Held by pointer so the parent can be destroyed in the middle of the test while its children
  // live on.
  auto parent = std::make_unique<GRPNODE>();
  auto former = std::make_unique<GRPNODE>();
  GRPNODE child, grandchild, moved;
  TestAttachable element;
  ASSERT_TRUE(child.LinkTo(parent.get()));
  ASSERT_TRUE(grandchild.LinkTo(&child));
  ASSERT_TRUE(element.SetParent(parent.get()));
  // This one left the doomed node for another; the old registration stays behind.
  ASSERT_TRUE(moved.LinkTo(parent.get()));
  // From here moved is still in the doomed node's observer list but has another parent. Clearing
  // the parent of every observer without comparing it first would break this link.
  ASSERT_TRUE(moved.LinkTo(former.get()));

  parent.reset();
  EXPECT_EQ(child.GetParent(), nullptr);
  EXPECT_EQ(element.GetParent(), nullptr);
  // Only links to the destroyed node are cut; the subtree below its former child stays together.
  EXPECT_EQ(grandchild.GetParent(), &child);
  EXPECT_EQ(moved.GetParent(), former.get());
  // The child's list of what it observes must drop the dead parent too, or the child would later
  // reach for it when it is itself destroyed.
  EXPECT_EQ(child.GetSubjects().GetSize(), 0u);

  // Every use of the former child's parent chain is safe now.
  child.Update();
  grandchild.Update();
  grandchild.UpdateWorldMatrix();
  EXPECT_TRUE(grandchild.IsVisible());
  EXPECT_EQ(child.GetWorldMatrixPointer(), child.GetLocalMatrix());
}

TEST(GRPNodeTest, DestroyingAChildFirst)
{
  GRPNODE parent;
  {
    // Dies at the end of the block while the parent is still alive, the reverse of the previous
    // test.
    GRPNODE child;
    ASSERT_TRUE(child.LinkTo(&parent));
  }
  // The child has to take itself off the list on destruction, or the Publish below would call into
  // a dead object.
  EXPECT_EQ(parent.GetObservers().GetSize(), 0u);
  EXPECT_TRUE(parent.Publish(GRPMSG_CHANGED));
}

TEST(GRPNodeTest, Visibility)
{
  struct VisibilityCase
  {
    double parent, child;
    bool inherit, visible;
  };
  // The limit is exclusive: 0.5 counts as hidden and 0.51 as visible. A hidden parent hides a
  // visible child only while the child inherits, as the second and third rows show with the same
  // values.
  const VisibilityCase cases[] = {
      {1.0, 1.0, true, true},  {0.0, 1.0, true, false}, {0.0, 1.0, false, true},
      {1.0, 0.5, true, false}, {1.0, 0.51, true, true}, {0.5, 0.9, true, false},
  };
  for (const VisibilityCase& c : cases)
  {
    GRPNODE parent, child;
    ASSERT_TRUE(child.LinkTo(&parent));
    parent.SetVisibility(c.parent);
    child.SetVisibility(c.child);
    child.SetInheritVisibility(c.inherit);
    EXPECT_EQ(child.IsVisible(), c.visible) << c.parent << " " << c.child << " " << c.inherit;
  }
  GRPNODE node;
  node.SetVisible(false);
  EXPECT_FALSE(node.IsVisible());
  // IsVisible follows the setter at once, but the value in effect is refreshed by Update: it is
  // still 1 here and becomes 0 after the next call.
  EXPECT_DOUBLE_EQ(node.GetVisibilityInEffect(), 1.0);
  node.Update();
  EXPECT_DOUBLE_EQ(node.GetVisibilityInEffect(), 0.0);
  node.SetVisible(true);
  EXPECT_TRUE(node.IsVisible());
}

TEST(GRPNodeTest, AnimationValues)
{
  // One value sent to a fresh node: the input, the expected return value, then the complete state
  // expected afterwards, so a write to the wrong axis or property shows up as well.
  struct AnimationCase
  {
    int32_t type, channel;
    double value;
    bool result;
    GRPVECTOR position, rotation, scale;
    bool dirty;
  };
  const GRPVECTOR zero(0, 0, 0), one(1, 1, 1);
  // Scale values that are too small or negative are accepted but ignored: 0.00005 and -2 return
  // true and leave the scale at 1. That check comes before the channel is looked at, so channel 4
  // gives true for 0.0001 but false for 2. A bad channel still leaves the node dirty, while a type
  // the node does not handle leaves it untouched.
  const AnimationCase cases[] = {
      {GRPNODE_ANIMATION_TRANSLATION, GRPANIMATIONCHANNEL_X, 2.5, true, {2.5f, 0, 0}, zero, one, true},
      {GRPNODE_ANIMATION_TRANSLATION, GRPANIMATIONCHANNEL_Z, -4, true, {0, 0, -4}, zero, one, true},
      {GRPNODE_ANIMATION_TRANSLATION, 4, 9, false, zero, zero, one, true},
      {GRPNODE_ANIMATION_ROTATION, GRPANIMATIONCHANNEL_Y, 90, true, zero, {0, 90, 0}, one, true},
      {GRPNODE_ANIMATION_ROTATION, GRPANIMATIONCHANNEL_NONE, 90, false, zero, zero, one, true},
      {GRPNODE_ANIMATION_SCALING, GRPANIMATIONCHANNEL_X, 2, true, zero, zero, {2, 1, 1}, true},
      {GRPNODE_ANIMATION_SCALING, GRPANIMATIONCHANNEL_Z, 0.5, true, zero, zero, {1, 1, 0.5f}, true},
      {GRPNODE_ANIMATION_SCALING, GRPANIMATIONCHANNEL_X, 0.00005, true, zero, zero, one, true},
      {GRPNODE_ANIMATION_SCALING, GRPANIMATIONCHANNEL_X, -2, true, zero, zero, one, true},
      {GRPNODE_ANIMATION_SCALING, 4, 2, false, zero, zero, one, true},
      {GRPNODE_ANIMATION_SCALING, 4, 0.0001, true, zero, zero, one, true},
      {GRPNODE_ANIMATION_VISIBILITY, GRPANIMATIONCHANNEL_NONE, 0.25, true, zero, zero, one, true},
      {GRPMATERIAL_ANIMATION_SPECULARCOLOR, GRPANIMATIONCHANNEL_X, 1, false, zero, zero, one, false},
      {0, GRPANIMATIONCHANNEL_X, 1, false, zero, zero, one, false},
  };
  for (const AnimationCase& c : cases)
  {
    GRPNODE node;
    node.Update();
    // A new node starts with its flags raised, so they are lowered here; otherwise the flag checks
    // below could not show which property the call touched.
    node.SetChanged(false, false, false);
    EXPECT_EQ(node.SetAnimationValue(c.type, c.channel, c.value, 0), c.result) << c.type << "/" << c.channel;
    const std::string what = std::to_string(c.type) + "/" + std::to_string(c.channel);
    // Pairs each vector of the node with its expected one, so the three properties share the same
    // axis checks.
    for (auto [got, expected] :
         {std::pair{node.GetPosition(), &c.position}, std::pair{node.GetRotation(), &c.rotation},
          std::pair{node.GetScale(), &c.scale}})
    {
      EXPECT_FLOAT_EQ(got->x, expected->x) << what;
      EXPECT_FLOAT_EQ(got->y, expected->y) << what;
      EXPECT_FLOAT_EQ(got->z, expected->z) << what;
    }
    EXPECT_EQ(node.IsDirty(), c.dirty) << what;
    // The flag of the property is raised before the channel is looked at.
    EXPECT_EQ(node.IsPositionChanged(), c.type == GRPNODE_ANIMATION_TRANSLATION) << what;
    EXPECT_EQ(node.IsRotationChanged(), c.type == GRPNODE_ANIMATION_ROTATION) << what;
    EXPECT_EQ(node.IsScaleChanged(), c.type == GRPNODE_ANIMATION_SCALING) << what;
    if (c.type == GRPNODE_ANIMATION_VISIBILITY)
    {
      EXPECT_DOUBLE_EQ(node.GetVisibility(), c.value);
    }
  }
}

TEST(GRPNodeTest, LinkedTargetsReceiveUserValueAndDiffuseFactor)
{
  GRPNODE node;
  RecordingTarget first, second;
  node.GetLinkedAnimationTargets().Add(&first);
  node.GetLinkedAnimationTargets().Add(&second);
  // Channel 5 is passed through as it is. The node keeps the value as its own user value and also
  // forwards it, together with the base, to both targets.
  EXPECT_TRUE(node.SetAnimationValue(GRPNODE_ANIMATION_USERVALUE, 5, 0.75, 2.0));
  EXPECT_DOUBLE_EQ(node.GetUserValue(), 0.75);
  EXPECT_TRUE(node.SetAnimationValue(GRPNODE_ANIMATION_DIFFUSEFACTOR, GRPANIMATIONCHANNEL_X, 0.5, 1.0));
  EXPECT_FLOAT_EQ(node.GetMaterialAttributes()->GetDiffuseFactor(), 0.5f);
  // The node takes this value itself but does not forward it, which is why each target below still
  // holds two calls and not three.
  EXPECT_TRUE(node.SetAnimationValue(GRPNODE_ANIMATION_TRANSLATION, GRPANIMATIONCHANNEL_X, 3.0, 0.0));
  for (RecordingTarget* target : {&first, &second})
  {
    ASSERT_EQ(target->calls.size(), 2u);
    EXPECT_EQ(target->calls[0].type, GRPNODE_ANIMATION_USERVALUE);
    EXPECT_EQ(target->calls[0].channel, 5);
    EXPECT_DOUBLE_EQ(target->calls[0].value, 0.75);
    EXPECT_DOUBLE_EQ(target->calls[0].base, 2.0);
    EXPECT_EQ(target->calls[1].type, GRPNODE_ANIMATION_DIFFUSEFACTOR);
    EXPECT_DOUBLE_EQ(target->calls[1].value, 0.5);
  }
}

TEST(GRPNodeTest, CopyTransformFromGivesTheSamePlacement)
{
  GRPNODE source;
  source.SetTransformMode(GRPNODE_TRANSFORMMODE_PIVOTS);
  source.SetPosition(1, 2, 3);
  source.SetRotation(10, 20, 30);
  source.SetScale(2, 1, 0.5f);
  source.GetRotationOffset()->Set(1, 0, 0);
  source.GetRotationPivot()->Set(0, 2, 0);
  source.GetScalingOffset()->Set(0, 0, 3);
  source.GetScalingPivot()->Set(4, 0, 0);
  // The last flag stays false although the scaling pivot was set to 4 above. Value and flag are
  // separate state, and the copy must carry both as they are.
  source.SetPivotsGiven(true, true, true, false);
  source.SetPreRotationEnabled(true);
  source.GetPreRotation()->Set(0, 45, 0);
  source.SetVisibility(0.25);
  source.SetInheritType(2);
  source.SetFormatFlag(false);
  source.SetFormatValue(7);
  // The pivots and the pre-rotation were written through pointers. This call prepares them, and
  // Update then composes the matrix from the result.
  source.UpdateLocalMatrix();
  source.Update();

  GRPNODE copy;
  copy.CopyTransformFrom(&source);
  EXPECT_EQ(copy.GetTransformMode(), GRPNODE_TRANSFORMMODE_PIVOTS);
  EXPECT_TRUE(copy.IsPreRotationEnabled());
  EXPECT_DOUBLE_EQ(copy.GetVisibility(), 0.25);
  EXPECT_EQ(copy.GetInheritType(), 2);
  EXPECT_FALSE(copy.GetFormatFlag());
  EXPECT_EQ(copy.GetFormatValue(), 7);
  EXPECT_TRUE(copy.IsRotationOffsetGiven() && copy.IsRotationPivotGiven() && copy.IsScalingOffsetGiven());
  EXPECT_FALSE(copy.IsScalingPivotGiven());
  EXPECT_FLOAT_EQ(copy.GetScalingPivot()->x, 4);
  // The copy never calls UpdateLocalMatrix, so the prepared parts must have come over with
  // CopyTransformFrom for Update to arrive at the same matrix.
  copy.Update();
  for (int i = 0; i < 16; i++)
    EXPECT_FLOAT_EQ(copy.GetLocalMatrix()->GetData()[i], source.GetLocalMatrix()->GetData()[i]) << i;

  // Mode 1 brings its geometric transform along.
  GRPNODE geometric, second;
  geometric.SetTransformMode(GRPNODE_TRANSFORMMODE_GEOMETRIC);
  geometric.SetGeometricTranslation(0, 5, 0);
  geometric.SetGeometricPresence(true, false, false);
  // Builds the geometric matrix, which the copy must then show without any update of its own.
  geometric.UpdateLocalMatrix();
  second.CopyTransformFrom(&geometric);
  EXPECT_TRUE(second.HasGeometricTransform());
  // In column-major order the translation is the fourth column, values 12 to 14, so 13 is its y.
  EXPECT_FLOAT_EQ(second.GetGeometricMatrix()->GetData()[13], 5);
}

TEST(GRPNodeTest, OwnMaterialAttributes)
{
  GRPNODE node;
  EXPECT_FLOAT_EQ(node.GetMaterialAttributes()->GetDiffuseFactor(), 1.0f);
  EXPECT_FLOAT_EQ(node.GetMaterialAttributes()->GetOpacity(), 1.0f);

  GRPMATERIALATTRIBUTES attributes;
  attributes.SetOpacity(0.25f);
  // Clears the dirty flag of the source, so the flag seen on the node further down must have been
  // raised by SetMaterialAttributes and not copied along.
  attributes.Update();
  ASSERT_FALSE(attributes.IsDirty());
  node.SetMaterialAttributes(attributes);
  EXPECT_FLOAT_EQ(node.GetMaterialAttributes()->GetOpacity(), 0.25f);
  EXPECT_TRUE(node.GetMaterialAttributes()->IsDirty());
}

TEST(GRPNodeTest, MaterialCopiesItsAttributesIntoTheNode)
{
  GRPNODE node;
  EXPECT_EQ(node.GetMaterial(), nullptr);
  GRPMATERIAL material;
  material.GetAttributes().SetOpacity(0.5f);
  material.GetAttributes().SetSpecularFactor(3.0f);
  // Leaves the material's attributes clean, so that a dirty flag after SetMaterial can be told
  // apart on the two sides.
  material.GetAttributes().Update();

  node.SetMaterial(&material);
  EXPECT_EQ(node.GetMaterial(), &material);
  EXPECT_FLOAT_EQ(node.GetMaterialAttributes()->GetOpacity(), 0.5f);
  EXPECT_FLOAT_EQ(node.GetMaterialAttributes()->GetSpecularFactor(), 3.0f);
  EXPECT_TRUE(node.GetMaterialAttributes()->IsDirty());
  // A copy: the material's own set is left as it was.
  EXPECT_FALSE(material.GetAttributes().IsDirty());
  // Editing the node's set must not reach the material, which may be shared with other nodes.
  node.GetMaterialAttributes()->SetOpacity(0.75f);
  EXPECT_FLOAT_EQ(material.GetAttributes().GetOpacity(), 0.5f);

  // Clearing the material keeps the node's attributes.
  node.SetMaterial(nullptr);
  EXPECT_EQ(node.GetMaterial(), nullptr);
  // 0.75 is the node's own later edit and 3 came from the material; neither falls back to the
  // default of 1.
  EXPECT_FLOAT_EQ(node.GetMaterialAttributes()->GetOpacity(), 0.75f);
  EXPECT_FLOAT_EQ(node.GetMaterialAttributes()->GetSpecularFactor(), 3.0f);
}
