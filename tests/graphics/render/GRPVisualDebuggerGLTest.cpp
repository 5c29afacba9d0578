// The scene's visual debugger: the debug objects it builds for objects, nodes, lights, cameras and
// skins, their names and programs, their line geometry, and the visibility switch between them and
// the scene's own objects.
#include "GRPLight.h"
#include "GRPSkin.h"
#include "GRPSkinCluster.h"
#include "GRPSkinLimb.h"
#include "GRPVisualDebugger.h"

#include "../../foundation/TraceCapture.h"
#include "../scene/ObserverTestSupport.h"
#include "PassSceneTestSupport.h"
#include "WalkTestSupport.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace
{
const ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new RenderGLEnvironment);

std::string Name(GRPNAMED* named)
{
  std::string text;
  for (const XCHAR* c = named->GetName()->Get(); c && *c; c++)
    text += static_cast<char>(*c);
  return text;
}

GRPSHADERPROGRAM* Program(const char* key)
{
  return GRPSHADERLIBRARY::GetInstance()->GetProgramByKey(key);
}

// Elements of the object with 24 vertices (cubes) and with 2 (single lines).
std::pair<int, int> CubesAndLines(GRPOBJECT* object)
{
  std::pair<int, int> count{0, 0};
  for (uint32_t i = 0; i < object->GetElements()->GetSize(); i++)
  {
    const int32_t vertices = object->GetElements()->Get(i)->GetMesh()->GetNumVertex();
    if (vertices == 24)
      count.first++;
    else if (vertices == 2)
      count.second++;
  }
  return count;
}
} // namespace

class GRPVisualDebuggerGLTest : public PassSceneTest
{
protected:
  void SetUp() override
  {
    ASSERT_NO_FATAL_FAILURE(PassSceneTest::SetUp());
    debugger = scene->GetVisualDebugger();
    ASSERT_NE(debugger, nullptr);
  }

  // An object "Fighter" with two elements on its root node: the owner of a square mesh and an element
  // sharing it.
  GRPOBJECT* AddFighter()
  {
    GRPOBJECT* object = MakeObject(GRPCOLOR(1.0f, 0.0f, 0.0f, 1.0f), MakeSquare());
    object->GetNode()->SetName(XT("Fighter"));
    GRPELEMENT* copy = new GRPELEMENT();
    copy->ShareMesh(object->GetElements()->Get(0));
    copy->SetNode(object->GetNode());
    copy->SetProgram(Program("SDF"));
    object->AddElement(copy);
    EXPECT_TRUE(scene->Add(object));
    return object;
  }

  GRPVISUALDEBUGGER* debugger = nullptr;
};

TEST_F(GRPVisualDebuggerGLTest, BuildsNamedObjectsAndHidesThem)
{
  GRPOBJECT* fighter = AddFighter();
  GRPLIGHT* light = scene->CreateLight();
  ASSERT_NE(light, nullptr);
  light->SetName(XT("Sun"));
  const uint32_t nodes = scene->GetNodes()->GetSize();
  const uint32_t objects = scene->GetObjects()->GetSize();

  debugger->CreateDebugObjects(0x02 | 0x08 | 0x20 | 0x80);

  // Boxes and normals of the fighter, the light locator, a locator for each node there was before.
  XVECTOR<GRPOBJECT*>* debug = scene->GetDebugObjects();
  ASSERT_EQ(debug->GetSize(), 3u + nodes);
  EXPECT_EQ(scene->GetObjects()->GetSize(), objects + debug->GetSize());

  GRPOBJECT* boxes = debug->Get(0);
  EXPECT_EQ(Name(boxes->GetNode()), "Debug Object::BoundingBox::Fighter");
  EXPECT_EQ(boxes->GetNode()->GetParent(), fighter->GetNode());
  ASSERT_EQ(boxes->GetElements()->GetSize(), 2u);
  // White for the mesh's owner, yellow for the element drawing the owner's mesh.
  EXPECT_EQ(boxes->GetElements()->Get(0)->GetProgram(), Program("BAS"));
  EXPECT_EQ(boxes->GetElements()->Get(1)->GetProgram(), Program("YLW"));
  EXPECT_EQ(boxes->GetElements()->Get(0)->GetNode(), fighter->GetNode());

  GRPOBJECT* normals = debug->Get(1);
  EXPECT_EQ(Name(normals->GetNode()), "Debug Object::NormalViewer::Fighter");
  ASSERT_EQ(normals->GetElements()->GetSize(), 1u);
  EXPECT_EQ(normals->GetElements()->Get(0)->GetMesh()->GetNumVertex(), 12);

  GRPOBJECT* lamp = debug->Get(2);
  EXPECT_EQ(Name(lamp->GetNode()), "Debug Object::LightLocator::Sun");
  EXPECT_EQ(lamp->GetNode()->GetParent(), light);
  EXPECT_EQ(lamp->GetElements()->Get(0)->GetProgram(), Program("YLW"));
  EXPECT_EQ(lamp->GetElements()->Get(0)->GetMesh()->GetNumVertex(), 24);
  EXPECT_FLOAT_EQ(lamp->GetElements()->Get(0)->GetMesh()->GetVertexData()[0].position[1], 0.45f);

  for (uint32_t i = 0; i < nodes; i++)
  {
    GRPOBJECT* locator = debug->Get(3 + i);
    GRPNODE* shown = scene->GetNodes()->Get(i);
    // No blank between "Debug" and "Object" here.
    EXPECT_EQ(Name(locator->GetNode()), "DebugObject::Locator::" + Name(shown));
    EXPECT_EQ(locator->GetElements()->Get(0)->GetNode(), shown);
    EXPECT_EQ(locator->GetElements()->Get(0)->GetProgram(), Program("GRN"));
  }

  // Hidden right after building; the scene's own objects shown.
  for (uint32_t i = 0; i < scene->GetObjects()->GetSize(); i++)
  {
    GRPOBJECT* object = scene->GetObjects()->Get(i);
    const bool isdebug = debug->Find(object) != -1;
    for (uint32_t e = 0; e < object->GetElements()->GetSize(); e++)
      EXPECT_EQ(object->GetElements()->Get(e)->GetAlpha(), isdebug ? 0.0f : 1.0f) << i << ", " << e;
  }
  scene->SetVisibility(GRPSCENEVISIBILITY_DEBUG);
  EXPECT_EQ(fighter->GetElements()->Get(0)->GetAlpha(), 0.0f);
  EXPECT_EQ(boxes->GetElements()->Get(0)->GetAlpha(), 1.0f);
}

TEST_F(GRPVisualDebuggerGLTest, ShownDebugObjectsDrawThroughTheMainPass)
{
  GRPOBJECT* fighter = AddFighter();
  fighter->GetElements()->Get(0)->SetColor(GRPCOLOR(0.0f, 0.0f, 0.0f, 1.0f));
  debugger->CreateDebugObjects(0x02);
  scene->Render();
  // Hidden: the box's right edge shows nothing of itself.
  const glm::vec2 edge = Project(1.0f, 0.5f, 0.0f);
  auto brightest = [&]()
  {
    int best = 0;
    for (int x = static_cast<int>(edge.x) - 1; x <= static_cast<int>(edge.x) + 1; x++)
      best = std::max(best, Pixel(x, static_cast<int>(edge.y))[1]);
    return best;
  };
  EXPECT_EQ(brightest(), 0);
  scene->SetVisibility(GRPSCENEVISIBILITY_OBJECTS | GRPSCENEVISIBILITY_DEBUG);
  scene->Render();
  // The owner's box is white, the sharer's yellow (green 0.6): either way green shows on the edge.
  EXPECT_GE(brightest(), 150);
}

TEST_F(GRPVisualDebuggerGLTest, NoFlagsBuildNothingAndShowTheObjects)
{
  GRPOBJECT* fighter = AddFighter();
  scene->SetVisibility(0);
  debugger->CreateDebugObjects(0);
  EXPECT_TRUE(scene->GetDebugObjects()->IsEmpty());
  EXPECT_EQ(fighter->GetElements()->Get(0)->GetAlpha(), 1.0f);
}

// Debug objects deleted before the scene, by their caller in every order or by an observer of the
// light one of them shows as the light goes: they leave the scene's lists, and switching visibility,
// drawing and the scene's end reach only those that stay.
TEST_F(GRPVisualDebuggerGLTest, DebugObjectsDeletedFirstLeaveTheScene)
{
  GRPOBJECT* fighter = AddFighter();
  GRPLIGHT* light = scene->CreateLight();
  ASSERT_NE(light, nullptr);
  // Which of the boxes, the normals and the light locator go, in that order.
  const std::vector<std::vector<size_t>> orders = {{0}, {1}, {2}, {0, 1, 2}, {2, 1, 0}, {1, 2, 0}};
  for (const std::vector<size_t>& order : orders)
  {
    SCOPED_TRACE(testing::PrintToString(order));
    std::vector<GRPOBJECT*> built = {debugger->CreateBoundingBoxes(fighter),
                                     debugger->CreateNormalViewer(fighter),
                                     debugger->CreateLightLocator(light)};
    for (GRPOBJECT* object : built)
      ASSERT_NE(object, nullptr);
    for (const size_t index : order)
    {
      delete built[index];
      EXPECT_EQ(scene->GetDebugObjects()->Find(built[index]), -1);
      EXPECT_EQ(scene->GetObjects()->Find(built[index]), -1);
      built[index] = nullptr;
      scene->SetVisibility(GRPSCENEVISIBILITY_DEBUG);
    }
    scene->SetVisibility(GRPSCENEVISIBILITY_OBJECTS);
    scene->Render();
    for (GRPOBJECT* kept : built)
      EXPECT_TRUE(!kept || kept->GetElements()->Get(0)->GetAlpha() == 0.0f);
    EXPECT_EQ(fighter->GetElements()->Get(0)->GetAlpha(), 1.0f);
  }

  // The light's locator deleted by an observer of the light, told before the locator's parts or after.
  for (const bool first : {true, false})
  {
    SCOPED_TRACE(first ? "observer first" : "observer last");
    GRPLIGHT* shown = scene->CreateLight();
    ASSERT_NE(shown, nullptr);
    GRPOBJECT* locator = nullptr;
    ONNOTIFY deleter(GRPMSG_DESTROYED, [&locator]() { delete locator; });
    if (first)
      deleter.SubscribeTo(shown);
    locator = debugger->CreateLightLocator(shown);
    ASSERT_NE(locator, nullptr);
    if (!first)
      deleter.SubscribeTo(shown);
    delete shown;
    EXPECT_TRUE(deleter.Ran());
    EXPECT_EQ(scene->GetDebugObjects()->Find(locator), -1);
    scene->SetVisibility(GRPSCENEVISIBILITY_OBJECTS | GRPSCENEVISIBILITY_DEBUG);
    scene->Render();
  }
  scene->End();
  EXPECT_TRUE(scene->GetDebugObjects()->IsEmpty());
  scene->SetVisibility(GRPSCENEVISIBILITY_DEBUG);
}

TEST_F(GRPVisualDebuggerGLTest, CameraFiguresFollowTargetAndUpNode)
{
  struct CASE
  {
    bool target;
    bool up;
    int cubes;
    int lines;
  };
  for (const CASE& c : {CASE{false, false, 1, 0}, CASE{true, false, 2, 2}, CASE{true, true, 3, 2}})
  {
    GRPCAMERA* shown = scene->CreateCamera();
    ASSERT_NE(shown, nullptr);
    shown->SetName(XT("Eye"));
    shown->SetPosition(0.0f, 0.0f, 10.0f);
    shown->GRPNODE::Update();
    GRPNODE* target = nullptr;
    if (c.target)
    {
      target = scene->CreateNode(0.0f, 0.0f, 4.0f);
      target->Update();
      shown->SetTarget(target);
    }
    if (c.up)
      shown->SetUpNode(scene->CreateNode(0.0f, 3.0f, 0.0f));
    GRPOBJECT* figure = debugger->CreateCamera(shown);
    ASSERT_NE(figure, nullptr);
    EXPECT_EQ(Name(figure->GetNode()), "Debug Object::Camera::Eye");
    EXPECT_EQ(figure->GetNode()->GetParent(), shown);
    EXPECT_EQ(CubesAndLines(figure), std::make_pair(c.cubes, c.lines)) << c.target << c.up;
    EXPECT_EQ(figure->GetElements()->Get(0)->GetProgram(), Program("BLU"));
    EXPECT_EQ(shown->GetMaterialAttributes()->GetDiffuse().GetBlue(), 1.0f);
    if (c.target)
    {
      // The sight line reaches the target: 6 units away.
      const GRPVERTEX* sight = figure->GetElements()->Get(1)->GetMesh()->GetVertexData();
      EXPECT_FLOAT_EQ(sight[1].position[2], -6.0f);
      EXPECT_EQ(figure->GetElements()->Get(2)->GetNode(), target);
    }
  }
}

TEST_F(GRPVisualDebuggerGLTest, SkinBonesHangOnTheLimbsParents)
{
  GRPOBJECT* fighter = AddFighter();
  GRPNODE* shoulder = scene->CreateNode(1.0f, 0.0f, 0.0f);
  GRPSKINLIMB arm;
  ASSERT_TRUE(arm.LinkTo(shoulder));
  GRPSKINLIMB loose;
  GRPSKINCLUSTER cluster;
  cluster.AddLimb(&arm);
  cluster.AddLimb(&loose);
  GRPSKIN* skin = new GRPSKIN();
  skin->SetName(XT("Body"));
  ASSERT_TRUE(skin->AddCluster(&cluster));
  GRPELEMENT* element = fighter->GetElements()->Get(0);
  element->SetSkin(skin);

  debugger->CreateDebugObjects(0x10);

  ASSERT_EQ(scene->GetDebugObjects()->GetSize(), 1u);
  GRPOBJECT* bones = scene->GetDebugObjects()->Get(0);
  EXPECT_EQ(Name(bones->GetNode()), "Debug Object::Skin::Body");
  EXPECT_EQ(bones->GetNode()->GetParent(), element->GetNode());
  // The limb without a parent gets no bone.
  ASSERT_EQ(bones->GetElements()->GetSize(), 1u);
  GRPELEMENT* bone = bones->GetElements()->Get(0);
  EXPECT_EQ(bone->GetNode(), shoulder);
  EXPECT_FLOAT_EQ(bone->GetMesh()->GetVertexData()[1].position[0], 15.0f);
  EXPECT_EQ(bone->GetProgram(), Program("PNK"));
  // The limbs and cluster are this test's: the debug bones leave them before they go.
  delete scene;
  scene = nullptr;
  arm.Detach();
}

TEST_F(GRPVisualDebuggerGLTest, LineElementsPairThePointsAndNormalsNeedThreeVertices)
{
  std::vector<GRPPOINT> points = {GRPPOINT(0.0f, 0.0f, 0.0f), GRPPOINT(1.0f, 2.0f, 3.0f),
                                  GRPPOINT(5.0f, 5.0f, 5.0f)};
  GRPELEMENT* line = debugger->CreateLineElement(points, 2.0f);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->GetMesh()->GetNumVertex(), 2);
  EXPECT_EQ(line->GetMesh()->GetNumIndex(), 2);
  EXPECT_FLOAT_EQ(line->GetMesh()->GetVertexData()[1].position[2], 6.0f);
  EXPECT_EQ(line->GetRenderMode(), GL_LINES);
  EXPECT_EQ(line->GetProgram(), Program("BAS"));
  EXPECT_EQ(line->GetColor().GetRed(), 1.0f);
  delete line;

  GRPELEMENT* none = debugger->CreateLineElement({GRPPOINT(1.0f, 1.0f, 1.0f)}, 1.0f);
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->GetMesh()->GetNumVertex(), 0);
  delete none;

  debugger->SetSize(2.0);
  GRPELEMENT* cross = debugger->CreateCrossElement();
  EXPECT_FLOAT_EQ(cross->GetMesh()->GetVertexData()[0].position[0], -2.0f);
  delete cross;

  const float positions[] = {0, 0, 0, 1, 0, 0};
  const float normals[] = {0, 0, 1, 0, 0, 1};
  const float texcoords[] = {0, 0, 1, 0};
  GRPELEMENT thin;
  thin.SetName(XT("Thin"));
  GRPMESH* mesh = new GRPMESH();
  ASSERT_TRUE(mesh->LoadModel(2, positions, normals, texcoords));
  thin.SetMesh(mesh);
  tracecapture::StartCapture();
  EXPECT_EQ(debugger->CreateNormalsElement(&thin), nullptr);
  XTRACE::SetSink(nullptr);
  EXPECT_TRUE(tracecapture::Traced("El elemento Thin tiene menos de 3 vertices"));
  GRPELEMENT bare;
  EXPECT_EQ(debugger->CreateNormalsElement(&bare), nullptr);
  EXPECT_EQ(debugger->CreateBoundingBoxElement(&bare), nullptr);

  // An object with an element of no mesh gets neither boxes nor normals.
  GRPOBJECT* fighter = AddFighter();
  GRPELEMENT* empty = new GRPELEMENT();
  empty->SetNode(fighter->GetNode());
  fighter->AddElement(empty);
  EXPECT_EQ(debugger->CreateBoundingBoxes(fighter), nullptr);
  EXPECT_EQ(debugger->CreateNormalViewer(fighter), nullptr);
  EXPECT_TRUE(scene->GetDebugObjects()->IsEmpty());
}

TEST_F(GRPVisualDebuggerGLTest, LineElementsStayWithinSixteenBitIndices)
{
  // 32768 segments use every 16-bit index; one more would wrap onto the first vertices.
  std::vector<GRPPOINT> points(65536, GRPPOINT(1.0f, 0.0f, 0.0f));
  GRPELEMENT* widest = debugger->CreateLineElement(points, 1.0f);
  ASSERT_NE(widest, nullptr);
  EXPECT_EQ(widest->GetMesh()->GetNumIndex(), 65536);
  EXPECT_EQ(widest->GetMesh()->GetIndexData()[65535], 65535);
  delete widest;

  points.resize(65538, GRPPOINT(1.0f, 0.0f, 0.0f));
  tracecapture::StartCapture();
  EXPECT_EQ(debugger->CreateLineElement(points, 1.0f), nullptr);
  XTRACE::SetSink(nullptr);
  EXPECT_TRUE(tracecapture::Traced("Not enought memory"));
}

// The scene's current pass, handed the first element of a debug object as the debugger builds, deletes
// the scene (and the debugger with it), the object shown, the object shown after it, a light still to
// get its locator, or itself. The debugger builds on for what stays, or stops once the scene went, and
// builds twice more.
TEST_F(GRPVisualDebuggerGLTest, ACurrentPassHandedADebugObjectMayDeleteAnything)
{
  struct STATE
  {
    walktest::ACTIONPASS* pass;
    GRPOBJECT* fighters[2];
    GRPLIGHT* light;
  };
  const std::pair<const char*, std::function<void(STATE&)>> rows[] = {
      {"scene deleted",
       [this](STATE&)
       {
         delete scene;
         scene = nullptr;
       }},
      {"object deleted", [](STATE& s) { delete s.fighters[0]; }},
      {"next object deleted", [](STATE& s) { delete s.fighters[1]; }},
      {"light deleted", [](STATE& s) { delete s.light; }},
      {"pass deleted",
       [](STATE& s)
       {
         delete s.pass;
         s.pass = nullptr;
       }},
  };
  constexpr int32_t EVERYTHING = GRPVISUALDEBUGGER_FLAG_BOUNDINGBOXES | GRPVISUALDEBUGGER_FLAG_CAMERAS |
                                 GRPVISUALDEBUGGER_FLAG_LIGHTS | GRPVISUALDEBUGGER_FLAG_NORMALS |
                                 GRPVISUALDEBUGGER_FLAG_NODES;
  for (const auto& [name, act] : rows)
  {
    SCOPED_TRACE(name);
    if (!scene)
    {
      ASSERT_NO_FATAL_FAILURE(CreateScene(scene, SIZE, SIZE));
      ASSERT_NO_FATAL_FAILURE(AddCamera(0.0f, 0.0f, CAMERAZ));
    }
    STATE state{new walktest::ACTIONPASS(), {AddFighter(), AddFighter()}, scene->CreateLight()};
    ASSERT_TRUE(scene->AddPass(state.pass, false));
    ASSERT_TRUE(scene->SetCurrentPass(state.pass));
    state.pass->action.Set([&act, &state]() { act(state); });

    for (int call = 0; call < 3 && scene; call++)
    {
      scene->GetVisualDebugger()->CreateDebugObjects(EVERYTHING);
      if (scene)
        scene->Render();
    }
    EXPECT_TRUE(!state.pass || state.pass->action.Ran());
    delete state.pass;
    if (scene)
      scene->End();
  }
}
