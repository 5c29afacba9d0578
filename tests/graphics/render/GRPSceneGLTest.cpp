// A scene drawn through its passes into the window and read back with glReadPixels, the passes'
// render-state word and clear mask, the per-frame animation advance and the scene's events.
#include "GRPAnimationControl.h"
#include "GRPAnimationStack.h"
#include "GRPAnimationTime.h"
#include "GRPCamera.h"
#include "GRPElement.h"
#include "GRPFrameStatistics.h"
#include "GRPLight.h"
#include "GRPMesh.h"
#include "GRPNode.h"
#include "GRPObject.h"
#include "GRPPass.h"
#include "GRPPassManager.h"
#include "GRPScene.h"
#include "GRPShaderLibrary.h"
#include "GRPShaderProgram.h"
#include "GRPViewport.h"
#include "XPublisher.h"

#include "../scene/ObserverTestSupport.h"
#include "../scene/SubjectEndTestSupport.h"
#include "PassSceneTestSupport.h"

#include <GL/glew.h>
#include <glm/gtc/type_ptr.hpp>
#include <glm/mat4x4.hpp>

#include <array>
#include <vector>

namespace
{
// Checks a scene from the outside: a test sets up the main pass or the scene's lists, calls
// Render, and then looks at pixels, GL state, frame counters or the codes an observer recorded.
// The shared fixture supplies the scene, whose main pass is already there when a test starts, and
// each test that renders selects a camera first. Other tests delete or relist nodes, elements and
// objects and check that the scene's lists and its passes' element lists follow. Passes and nodes
// that live on a test's stack are taken off the scene's lists by hand before the test returns.
const ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new RenderGLEnvironment);

// A pass whose set-up fails, counting its attempts.
class FAILINGPASS : public GRPPASS
{
public:
  FAILINGPASS() : GRPPASS(XT("failing")) {}
  bool Ini() override
  {
    inis++;
    // False makes the scene take the pass off its list during Render, so inis stays at 1 however
    // many frames follow.
    return false;
  }
  int inis = 0;
};

// A pass that counts the destructions the scene passes on to it.
class COUNTINGPASS : public GRPPASS
{
public:
  COUNTINGPASS() : GRPPASS(XT("counting")) {}
  bool Notify(int32_t code, GRPSUBJECT* subject) override
  {
    if (code == GRPMSG_DESTROYED)
      destroyed++;
    // Handing every code on keeps the base pass's own reaction; the count is a side effect and
    // must not swallow the message.
    return GRPPASS::Notify(code, subject);
  }
  int destroyed = 0;
};
} // namespace

class GRPSceneGLTest : public SceneGLTest
{
protected:
  // An object of one square element in the given colour, scaled by 4 around the origin.
  static GRPOBJECT* MakeObject(const GRPCOLOR& colour)
  {
    // This one-argument MakeObject hides the fixture's version, so the call has to name the base
    // class; AddCamera below does the same.
    return SceneGLTest::MakeObject(colour, MakeSquare());
  }

  // A camera on the +z axis looking at the origin, selected.
  void AddCamera() { ASSERT_NE(SceneGLTest::AddCamera(0.0f, 0.0f, 5.0f), nullptr); }
};

TEST_F(GRPSceneGLTest, ElementDrawnThroughMainPassOverTheClearColour)
{
  AddCamera();
  ASSERT_NE(scene->CreateLight(), nullptr);
  GRPOBJECT* object = MakeObject(GRPCOLOR(1.0f, 0.5f, 0.25f, 1.0f));
  ASSERT_TRUE(scene->Add(object));
  GRPPASS* pass = scene->GetMainPass();
  ASSERT_NE(pass, nullptr);
  EXPECT_EQ(pass->GetElementList()->GetSize(), 1u);
  // The main pass comes with a clear mask of 0, so without this line the blue set next would never
  // reach the window.
  pass->SetClearMask(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  pass->SetClearColor(GRPCOLOR(0.0f, 0.0f, 1.0f, 1.0f));

  scene->Render();

  const std::array<int, 4> centre = Pixel(SIZE / 2, SIZE / 2);
  // The expected bytes are the colour times 255: 0.5 gives 127.5 and 0.25 gives 63.75. The
  // tolerance of 1 lets the GL round 127.5 either way.
  EXPECT_NEAR(centre[0], 255, 1);
  EXPECT_NEAR(centre[1], 128, 1);
  EXPECT_NEAR(centre[2], 64, 1);
  // One pixel in from each corner lies outside the square, so pure blue here shows both that the
  // clear covered the window and that the square did not.
  for (auto [x, y] : {std::pair{1, 1}, {SIZE - 2, 1}, {1, SIZE - 2}, {SIZE - 2, SIZE - 2}})
  {
    const std::array<int, 4> corner = Pixel(x, y);
    EXPECT_EQ(corner[0], 0) << x << ", " << y;
    EXPECT_EQ(corner[1], 0) << x << ", " << y;
    EXPECT_EQ(corner[2], 255) << x << ", " << y;
  }
  EXPECT_EQ(GRPFRAMESTATISTICS::GetCounters().passes, 1);
  EXPECT_EQ(GRPFRAMESTATISTICS::GetCounters().scenes, 1);

  // The pass's view-projection is the projection applied after the view.
  ASSERT_NE(pass->GetViewMatrix(), nullptr);
  ASSERT_NE(pass->GetProjectionMatrix(), nullptr);
  // glm multiplies column vectors, so the right-hand factor, the view, acts first. Swapping the
  // two factors gives a different matrix, which is what the comparison guards against.
  const glm::mat4 expected = glm::make_mat4(pass->GetProjectionMatrix()->GetData()) *
                             glm::make_mat4(pass->GetViewMatrix()->GetData());
  const float* actual = pass->GetViewProjectionMatrix().GetData();
  for (int i = 0; i < 16; i++)
    EXPECT_NEAR(actual[i], glm::value_ptr(expected)[i], 1e-4f) << i;
}

TEST_F(GRPSceneGLTest, ResetGivesDefaultProgramsAndPublishesLightsReset)
{
  AddCamera();
  GRPOBJECT* object = MakeObject(GRPCOLOR(1.0f, 1.0f, 1.0f, 1.0f));
  GRPELEMENT* element = object->GetElements()->Get(0);
  // The element goes in without a program, so the one found after Reset can't be left over from
  // MakeObject.
  element->SetProgram(nullptr);
  ASSERT_TRUE(scene->Add(object));
  RECORDER recorder;
  // Subscribing after Add keeps the record to what Reset itself sends. The comparison with a
  // one-entry list then also fails if the message comes twice or another one joins it.
  scene->AddObserver(&recorder);
  scene->Reset();
  ASSERT_NE(element->GetProgram(), nullptr);
  EXPECT_STREQ(element->GetProgram()->GetKey(), "DDF");
  EXPECT_EQ(recorder.codes, (std::vector<int32_t>{GRPMSG_LIGHTSRESET}));
}

TEST_F(GRPSceneGLTest, MainPassComesFromThePassManager)
{
  GRPPASSMANAGER* manager = GRPPASSMANAGER::GetInstance();
  ASSERT_NE(manager, nullptr);
  ASSERT_EQ(manager->GetPasses()->GetSize(), 1u);
  GRPPASS* main = scene->GetMainPass();
  EXPECT_EQ(manager->GetPasses()->Get(0), main);
  EXPECT_EQ(main->GetName()->Compare(XT("pass")), 0);
  EXPECT_EQ(main->GetPriority(), 100);
  EXPECT_EQ(main->GetScene(), scene);

  GRPPASS* early = scene->CreatePass(XT("Blending"), 50, true);
  ASSERT_NE(early, nullptr);
  EXPECT_EQ(early->GetPriority(), 50);
  // Lower numbers come first: 50 goes ahead of the main pass's 100 although it was created later.
  EXPECT_EQ(scene->GetPasses()->GetFirstNode()->GetData(), early);
  EXPECT_EQ(manager->FindPass(XT("pass")), main);
  // Pass names are matched with their case, so "PASS" does not find "pass".
  EXPECT_EQ(manager->FindPass(XT("PASS")), nullptr);
}

TEST_F(GRPSceneGLTest, ClearMaskZeroLeavesThePixelsAlone)
{
  AddCamera();
  glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  // A clear colour does nothing by itself: with the mask at 0 the red put there through the GL
  // stays, and green appears once the colour bit is set.
  scene->GetMainPass()->SetClearColor(GRPCOLOR(0.0f, 1.0f, 0.0f, 1.0f));
  scene->Render();
  EXPECT_EQ(Pixel(5, 5), (std::array<int, 4>{255, 0, 0, 255}));

  scene->GetMainPass()->SetClearMask(GL_COLOR_BUFFER_BIT);
  scene->Render();
  EXPECT_EQ(Pixel(5, 5), (std::array<int, 4>{0, 255, 0, 255}));
}

TEST_F(GRPSceneGLTest, RenderStateWordSetsOnlyItsStates)
{
  AddCamera();
  GRPPASS* pass = scene->GetMainPass();
  GLboolean mask[4] = {};

  // Word 0: the scene's reset stands.
  pass->SetRenderState(0);
  // A word of 0 adds nothing, so the GL now shows what the scene resets to before its passes:
  // depth test off, colour writes off, culling on. A pass relies on its own word to open what it
  // needs.
  scene->Render();
  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
  glGetBooleanv(GL_COLOR_WRITEMASK, mask);
  EXPECT_FALSE(mask[0]);
  EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));

  // The default word: depth test, depth writes, colour writes.
  pass->SetRenderState(0x26);
  scene->Render();
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
  GLboolean depthmask = GL_FALSE;
  glGetBooleanv(GL_DEPTH_WRITEMASK, &depthmask);
  EXPECT_TRUE(depthmask);
  glGetBooleanv(GL_COLOR_WRITEMASK, mask);
  EXPECT_TRUE(mask[0] && mask[1] && mask[2] && mask[3]);

  // Culling off through its bit.
  pass->SetCulling(false, GRPOPENGLSTATE_CULL_BACK);
  // The reset turns culling on, so finding it off after the frame proves that the pass applied the
  // value given to SetCulling.
  pass->SetRenderState(0x40);
  scene->Render();
  EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
}

TEST_F(GRPSceneGLTest, StencilBitsNeedTheStencilBit)
{
  AddCamera();
  GRPPASS* pass = scene->GetMainPass();
  GLint function = 0;
  // GL_EQUAL is chosen because it differs from the GL_ALWAYS expected after the first frame; a
  // stencil function applied without its enabling bit would show at once.
  pass->SetStencilFunc(GL_EQUAL, 3);
  pass->SetStencilOps(GL_KEEP, GL_KEEP, GL_REPLACE);
  pass->SetRenderState(0x400 | 0x800 | 0x1000);
  scene->Render();
  glGetIntegerv(GL_STENCIL_FUNC, &function);
  EXPECT_EQ(function, GL_ALWAYS);
  EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));

  pass->StencilWrite(2);
  // 0x1E00 is 0x200 + 0x400 + 0x800 + 0x1000: the three bits set by hand above plus 0x200, the one
  // whose absence kept the stencil off. StencilWrite sets all four and replaces the GL_EQUAL and 3
  // given earlier with GL_ALWAYS and 2.
  EXPECT_EQ(pass->GetRenderState() & 0x1E00u, 0x1E00u);
  scene->Render();
  EXPECT_TRUE(glIsEnabled(GL_STENCIL_TEST));
  GLint reference = 0;
  GLint pass_op = 0;
  glGetIntegerv(GL_STENCIL_FUNC, &function);
  glGetIntegerv(GL_STENCIL_REF, &reference);
  glGetIntegerv(GL_STENCIL_PASS_DEPTH_PASS, &pass_op);
  EXPECT_EQ(function, GL_ALWAYS);
  EXPECT_EQ(reference, 2);
  EXPECT_EQ(pass_op, GL_REPLACE);

  pass->StencilOff();
  scene->Render();
  EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
}

TEST_F(GRPSceneGLTest, PassesDrawByPriorityAndAFailingPassIsDropped)
{
  AddCamera();
  GRPPASS early(XT("early"));
  early.SetPriority(0);
  GRPPASS late(XT("late"));
  late.SetPriority(999);
  GRPPASS same(XT("same"));
  FAILINGPASS failing;
  failing.SetPriority(100);
  ASSERT_TRUE(scene->AddPass(&late, false));
  // True makes the pass share the main pass's element list instead of having its own; the pointer
  // comparison below checks that.
  ASSERT_TRUE(scene->AddPass(&same, true));
  ASSERT_TRUE(scene->AddPass(&early, false));
  ASSERT_TRUE(scene->AddPass(&failing, false));

  std::vector<GRPPASS*> order;
  for (XLISTDATA<GRPPASS*>* node = scene->GetPasses()->GetFirstNode(); node; node = node->GetNext())
    order.push_back(node->GetData());
  // Passes are sorted by priority, and equal ones keep the order they were added in: the main
  // pass, same and failing tie and stay in that order, while late was added first but goes last
  // with 999.
  EXPECT_EQ(order, (std::vector<GRPPASS*>{&early, scene->GetMainPass(), &same, &failing, &late}));
  EXPECT_EQ(same.GetElementList(), scene->GetMainPass()->GetElementList());

  scene->Render();
  EXPECT_EQ(failing.inis, 1);
  EXPECT_FALSE(late.IsInitialised()); // the walk stopped at the failing pass
  EXPECT_EQ(scene->GetPasses()->GetSize(), 4u);
  // The failed pass left the list in the first frame, five passes becoming four, so this walk gets
  // past its place and sets up late.
  scene->Render();
  EXPECT_EQ(failing.inis, 1);
  EXPECT_TRUE(late.IsInitialised());
  // The added passes live on this stack and end before the scene does. Emptying the list drops the
  // entries, not the passes, which must not be deleted through it.
  scene->GetPasses()->DeleteAll();
}

TEST_F(GRPSceneGLTest, IterationsPublishProgressEachTime)
{
  AddCamera();
  RECORDER recorder;
  GRPPASS* pass = scene->GetMainPass();
  pass->AddObserver(&recorder);
  pass->SetIterations(6);
  scene->Render();
  int progress = 0;
  // Only the progress code is counted, each match adding 1, so other messages from the pass do not
  // disturb the total.
  for (int32_t code : recorder.codes)
    progress += code == GRPMSG_PROGRESS;
  EXPECT_EQ(progress, 6);
  pass->RemoveObserver(&recorder);
}

TEST_F(GRPSceneGLTest, RenderAdvancesEveryObjectsAnimationControl)
{
  AddCamera();
  GRPOBJECT* object = MakeObject(GRPCOLOR(1.0f, 1.0f, 1.0f, 1.0f));
  GRPANIMATIONCONTROL* control = new GRPANIMATIONCONTROL();
  ASSERT_TRUE(control->AddStack(new GRPANIMATIONSTACK(), 0));
  object->SetAnimationControl(control);
  ASSERT_TRUE(scene->Add(object));

  // A stopped control rewinds on its update.
  control->SetState(GRPANIMATIONSTATE_STOPPED);
  control->SetCurrentTime(12345);
  scene->Render();
  EXPECT_EQ(control->GetCurrentTime(), 0);
  // A second non-zero time shows that the update runs on each frame and not just on the first one
  // after the object was added.
  control->SetCurrentTime(777);
  scene->Render();
  EXPECT_EQ(control->GetCurrentTime(), 0);
}

TEST_F(GRPSceneGLTest, ObserversGetTheScenesEvents)
{
  AddCamera();
  RECORDER recorder;
  scene->AddObserver(&recorder);
  scene->Render();
  ASSERT_EQ(recorder.codes, (std::vector<int32_t>{GRPMSG_PROGRESS}));
  scene->End();
  // The recorder keeps the frame's code, so End must add exactly one entry; announcing the end
  // twice would break the comparison.
  ASSERT_EQ(recorder.codes, (std::vector<int32_t>{GRPMSG_PROGRESS, GRPMSG_DESTROYED}));
  // End leaves the scene without observers.
  EXPECT_EQ(scene->GetObserverCount(), 0);
}

TEST_F(GRPSceneGLTest, DestroyedPartsLeaveTheScene)
{
  AddCamera();
  GRPOBJECT* object = MakeObject(GRPCOLOR(1.0f, 1.0f, 1.0f, 1.0f));
  ASSERT_TRUE(scene->Add(object));
  const uint32_t nodes = scene->GetNodes()->GetSize();
  EXPECT_EQ(scene->GetMainPass()->GetElementList()->GetSize(), 1u);
  delete object;
  EXPECT_EQ(scene->GetObjects()->GetSize(), 0u);
  EXPECT_EQ(scene->GetMainPass()->GetElementList()->GetSize(), 0u);
  EXPECT_LT(scene->GetNodes()->GetSize(), nodes);
  // A frame after the deletion would walk into freed memory if a list still held the object, its
  // element or its nodes.
  scene->Render();
}

// What watches a pass (the scene, the pass manager) may ask it what it is when it announces its end.
TEST_F(GRPSceneGLTest, APassAnnouncesItsEndAsAPass)
{
  EXPECT_TRUE(subjecttest::EndsAs(new GRPPASS(XT("pass")), GRPSUBJECTTYPE_PASS));
  EXPECT_TRUE(subjecttest::EndsAs(new FAILINGPASS(), GRPSUBJECTTYPE_PASS));
}

TEST_F(GRPSceneGLTest, FindersAndChildrenWalkTheScene)
{
  GRPOBJECT* object = MakeObject(GRPCOLOR(1.0f, 1.0f, 1.0f, 1.0f));
  GRPNODE* root = object->GetElements()->Get(0)->GetNode();
  root->SetName(XT("root"));
  object->GetElements()->Get(0)->SetName(XT("square"));
  GRPNODE* child = object->CreateNode();
  child->SetName(XT("child"));
  ASSERT_TRUE(child->LinkTo(root));
  GRPNODE* grandchild = object->CreateNode();
  ASSERT_TRUE(grandchild->LinkTo(child));
  ASSERT_TRUE(scene->Add(object));

  EXPECT_EQ(scene->FindNode(XT("child")), child);
  EXPECT_EQ(scene->FindNode(XT("nobody")), nullptr);
  EXPECT_EQ(scene->FindElement(XT("square")), object->GetElements()->Get(0));
  EXPECT_EQ(scene->FindElementByNodeName(XT("root")), object->GetElements()->Get(0));
  // The node exists but carries no element, so the search by node name comes back empty.
  EXPECT_EQ(scene->FindElementByNodeName(XT("child")), nullptr);

  XVECTOR<GRPNODE*> children;
  // The walk collects all descendants, not just direct children, and leaves out the starting node:
  // root gives child and then grandchild.
  EXPECT_EQ(scene->GetChildren(children, root), 2u);
  EXPECT_EQ(children.Get(0), child);
  EXPECT_EQ(children.Get(1), grandchild);
  XVECTOR<GRPNODE*> none;
  EXPECT_EQ(scene->GetChildren(none, nullptr), 0u);
}

TEST_F(GRPSceneGLTest, RebuildCurrentPassListsEveryElementOnce)
{
  AddCamera();
  ASSERT_TRUE(scene->Add(MakeObject(GRPCOLOR(1.0f, 1.0f, 1.0f, 1.0f))));
  ASSERT_TRUE(scene->Add(MakeObject(GRPCOLOR(1.0f, 1.0f, 1.0f, 1.0f))));
  GRPELEMENTLIST* list = scene->GetMainPass()->GetElementList();
  // This call does not look for duplicates: the first object's element is now listed twice, making
  // three entries. The rebuild collects the elements afresh and gets back to two.
  scene->AddToCurrentPassList(scene->GetObjects()->Get(0)->GetElements()->Get(0));
  EXPECT_EQ(list->GetSize(), 3u);
  scene->RebuildCurrentPass();
  EXPECT_EQ(list->GetSize(), 2u);
}

TEST_F(GRPSceneGLTest, SceneRegistersItsPublisherEventTypes)
{
  XPUBLISHER* publisher = XPUBLISHER::GetInstance();
  // RegisterEvent refuses a type the scene already holds, so false here means that the scene
  // registered it itself. 0x200E is missing from the row and serves as the counter-check below: it
  // is still free, and is given back so that the shared publisher stays as it was.
  for (uint32_t type : {0x2008u, 0x2009u, 0x200Au, 0x200Bu, 0x200Cu, 0x200Du, 0x200Fu})
    EXPECT_FALSE(publisher->RegisterEvent(type, scene)) << type;
  EXPECT_TRUE(publisher->RegisterEvent(0x200E, scene));
  EXPECT_TRUE(publisher->DeRegisterEvent(0x200E, scene));
}

TEST_F(GRPSceneGLTest, NodesAreListedOnceInTheOrderTheyCame)
{
  // The scene may already hold nodes, so positions below are counted from here.
  const uint32_t before = scene->GetNodes()->GetSize();
  std::vector<GRPNODE*> made;
  for (int i = 0; i < 5; i++)
    made.push_back(scene->CreateNode());
  GRPNODE outside;
  EXPECT_TRUE(scene->AddNode(&outside));
  EXPECT_FALSE(scene->AddNode(&outside));
  EXPECT_FALSE(scene->AddNode(made[2]));
  // Taken off and listed again: at the end. Deleted: off the list.
  scene->RemoveNode(made[1]);
  EXPECT_TRUE(scene->AddNode(made[1]));
  delete made[3];
  const std::vector<GRPNODE*> expected = {made[0], made[2], made[4], &outside, made[1]};
  ASSERT_EQ(scene->GetNodes()->GetSize(), before + expected.size());
  for (size_t i = 0; i < expected.size(); i++)
    EXPECT_EQ(scene->GetNodes()->Get(before + static_cast<uint32_t>(i)), expected[i]) << i;
  // A node made after a deleted one is listed, wherever it was allocated.
  GRPNODE* later = scene->CreateNode();
  EXPECT_EQ(scene->GetNodes()->GetLast(), later);
  // The node is on this stack and was only lent to the scene, so it has to leave the list before
  // the test ends.
  scene->RemoveNode(&outside);
  EXPECT_EQ(scene->GetNodes()->Find(&outside), -1);
}

// Passes list elements, never nodes: the nodes of a page that goes are not each looked for in every
// pass's list. An element that goes still leaves the passes.
TEST_F(GRPSceneGLTest, NodesThatGoAreNotLookedForInThePasses)
{
  AddCamera();
  COUNTINGPASS counting;
  ASSERT_TRUE(scene->AddPass(&counting, false));
  GRPOBJECT* object = MakeObject(GRPCOLOR(1.0f, 1.0f, 1.0f, 1.0f));
  ASSERT_TRUE(scene->Add(object));
  ASSERT_EQ(scene->GetMainPass()->GetElementList()->GetSize(), 1u);
  for (int i = 0; i < 10; i++)
    delete scene->CreateNode();
  // Nodes the scene made and a node it was handed are both tried, since neither kind may reach the
  // passes when deleted.
  GRPNODE* outside = new GRPNODE();
  ASSERT_TRUE(scene->AddNode(outside));
  delete outside;
  EXPECT_EQ(counting.destroyed, 0);

  delete object->GetElements()->Get(0);
  EXPECT_EQ(counting.destroyed, 1);
  EXPECT_EQ(scene->GetMainPass()->GetElementList()->GetSize(), 0u);
  scene->GetPasses()->Delete(&counting);
}

// A page of widgets that goes takes thousands of nodes out of the scene one by one, in no particular
// order: the nodes that stay keep their order for the finders, the children walk and the frame, and
// the scene deletes each node it made once.
TEST_F(GRPSceneGLTest, NodesDeletedInAnyOrderLeaveTheRestInTheirOrder)
{
  AddCamera();
  constexpr int COUNT = 300;
  const uint32_t before = scene->GetNodes()->GetSize();
  GRPNODE* parent = scene->CreateNode();
  std::vector<GRPNODE*> made;
  for (int i = 0; i < COUNT; i++)
  {
    made.push_back(scene->CreateNode());
    made.back()->SetName(i % 2 ? XT("odd") : XT("even"));
    made.back()->SetParent(parent);
  }
  std::vector<bool> gone(COUNT, false);
  // From the front, from the back and across the middle (7 and 300 share no factor), with frames
  // between.
  for (int step = 0; step < COUNT - 10; step++)
  {
    // Steps 0 to 19 take indices 0 to 19, and steps 20 to 39 take 299 down to 280. From step 40
    // on, multiples of 7 wrap around: step 46 gives 322 % 300 = 22. Since 7 and 300 share no
    // factor, these later steps never repeat an index among themselves.
    const int index = step < 20 ? step : step < 40 ? COUNT - 1 - (step - 20) : step * 7 % COUNT;
    // The wrapped steps can land on an index the front or back run already took: step 40 gives
    // 280, deleted at step 39. The vector still holds that dangling pointer, so a second delete
    // must be avoided.
    if (gone[static_cast<size_t>(index)])
      continue;
    delete made[static_cast<size_t>(index)];
    gone[static_cast<size_t>(index)] = true;
    // Steps 0, 50, 100, 150, 200 and 250 each delete a node and then draw, so frames walk the list
    // at several stages of its shrinking.
    if (step % 50 == 0)
      scene->Render();
  }
  std::vector<GRPNODE*> expected;
  for (int i = 0; i < COUNT; i++)
    if (!gone[static_cast<size_t>(i)])
      expected.push_back(made[static_cast<size_t>(i)]);
  // 45 of the 300 nodes remain. The check also protects the calls to back() below, which need a
  // non-empty vector.
  ASSERT_FALSE(expected.empty());

  XVECTOR<GRPNODE*>* nodes = scene->GetNodes();
  // The extra 1 is the parent, which was created before the others and so sits just ahead of them.
  ASSERT_EQ(nodes->GetSize(), before + 1 + expected.size());
  EXPECT_EQ(nodes->Get(before), parent);
  for (size_t i = 0; i < expected.size(); i++)
    EXPECT_EQ(nodes->Get(before + 1 + static_cast<uint32_t>(i)), expected[i]) << i;
  const bool lastodd = expected.back()->GetName()->Compare(XT("odd")) == 0;
  // Many nodes share each name, and the finder returns the last match in list order. The last
  // survivor is index 279, so the name looked for is "odd".
  EXPECT_EQ(scene->FindNode(lastodd ? XT("odd") : XT("even")), expected.back());
  XVECTOR<GRPNODE*> children;
  ASSERT_EQ(scene->GetChildren(children, parent), static_cast<uint32_t>(expected.size()));
  for (size_t i = 0; i < expected.size(); i++)
    EXPECT_EQ(children.Get(static_cast<uint32_t>(i)), expected[i]) << i;
  scene->Render();
  // The scene still deletes the nodes it made and that remain, once each (LeakSanitizer and
  // AddressSanitizer watch).
}
