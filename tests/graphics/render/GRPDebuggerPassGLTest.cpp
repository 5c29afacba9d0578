// The debugger pass: made by type name, the debug elements it builds from the scene (once), and the
// lines it draws: plainly where they are in front, brightening what hides them where they are behind.
#include "GRPDebuggerPass.h"
#include "GRPFrameStatistics.h"
#include "GRPLight.h"

#include "../../foundation/TraceCapture.h"
#include "../scene/ObserverTestSupport.h"
#include "PassSceneTestSupport.h"

#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace
{
const ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new RenderGLEnvironment);

// A right triangle over the lower left half of the square of side 0.5 around the origin: its bounding
// box has a top and a right edge with nothing of the triangle under them.
GRPMESH* MakeTriangle()
{
  const float positions[] = {-0.25f, -0.25f, 0, 0.25f, -0.25f, 0, -0.25f, 0.25f, 0};
  const float normals[] = {0, 0, 1, 0, 0, 1, 0, 0, 1};
  const float texcoords[] = {0, 0, 1, 0, 0, 1};
  GRPMESH* mesh = new GRPMESH();
  EXPECT_TRUE(mesh->LoadModel(3, positions, normals, texcoords));
  return mesh;
}

std::string Name(GRPNODE* node)
{
  std::string text;
  for (const XCHAR* c = node->GetName()->Get(); c && *c; c++)
    text += static_cast<char>(*c);
  return text;
}
} // namespace

class GRPDebuggerPassGLTest : public PassSceneTest
{
protected:
  GRPDEBUGGERPASS* AddDebugPass(int32_t flags)
  {
    GRPDEBUGGERPASS* pass =
        dynamic_cast<GRPDEBUGGERPASS*>(GRPPASSMANAGER::GetInstance()->Create(XT("debug"), 500));
    EXPECT_NE(pass, nullptr);
    if (!pass)
      return nullptr;
    EXPECT_TRUE(pass->SetPropertyInt(GRPDEBUGGERPASS_PROPERTY_FLAGS, flags));
    EXPECT_TRUE(scene->AddPass(pass, false));
    return pass;
  }

  // Every window pixel, bottom row first.
  static std::vector<std::array<int, 4>> Frame()
  {
    std::vector<std::array<int, 4>> pixels;
    for (int y = 0; y < SIZE; y++)
      for (int x = 0; x < SIZE; x++)
        pixels.push_back(Pixel(x, y));
    return pixels;
  }
};

TEST_F(GRPDebuggerPassGLTest, RowMakesTheDebuggerPassWithDefaultsAndItDraws)
{
  ASSERT_TRUE(scene->Add(MakeObject(GRPCOLOR(0.5f, 0.5f, 0.5f, 1.0f), MakeSquare())));
  for (const XCHAR* type : {XT("debug"), XT("Debug"), XT("DEBUG")})
  {
    GRPPASS* made = GRPPASSMANAGER::GetInstance()->Create(type, 7);
    GRPDEBUGGERPASS* pass = dynamic_cast<GRPDEBUGGERPASS*>(made);
    ASSERT_NE(pass, nullptr);
    EXPECT_EQ(pass->GetName()->Compare(XT("DebuggerPass")), 0);
    EXPECT_EQ(pass->GetPriority(), 7);
    EXPECT_EQ(pass->GetFlags(), 174);
    EXPECT_EQ(pass->GetSize(), 1.0f);
    EXPECT_EQ(pass->GetRenderState(), 0x26u);
    EXPECT_EQ(pass->GetClearMask(), 0u);
    EXPECT_FALSE(pass->IsClone());
    EXPECT_FALSE(pass->SetPropertyInt(1, 3));
    EXPECT_FALSE(pass->SetPropertyDouble(0, 3.0));
    EXPECT_TRUE(pass->SetPropertyDouble(GRPDEBUGGERPASS_PROPERTY_SIZE, 2.5));
    EXPECT_EQ(pass->GetSize(), 2.5f);

    ASSERT_TRUE(scene->AddPass(pass, false));
    GRPFRAMESTATISTICS::StartFrame();
    scene->Render();
    // Still on after its set-up: it drew its own elements in two iterations.
    EXPECT_TRUE(pass->IsEnabled());
    EXPECT_EQ(pass->GetIterations(), 2);
    EXPECT_FALSE(pass->GetDebugElements()->IsEmpty());
    EXPECT_EQ(pass->GetElementList()->GetSize(), pass->GetDebugElements()->GetSize());
    EXPECT_GE(GRPFRAMESTATISTICS::GetCounters().elementslisted,
              static_cast<int32_t>(pass->GetDebugElements()->GetSize()));
    // Blending and the depth function are given back after the pass.
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    GLint function = 0;
    glGetIntegerv(GL_DEPTH_FUNC, &function);
    EXPECT_EQ(function, GL_LESS);
    scene->GetPasses()->Delete(pass);
  }
}

TEST_F(GRPDebuggerPassGLTest, DefaultFlagsBuildBoxesNormalsAndLocatorsOnce)
{
  GRPOBJECT* object = MakeObject(GRPCOLOR(0.5f, 0.5f, 0.5f, 1.0f), MakeSquare());
  object->GetNode()->SetName(XT("Plate"));
  object->GetElements()->Get(0)->SetName(XT("PlateMesh"));
  ASSERT_TRUE(scene->Add(object));
  GRPLIGHT* light = scene->CreateLight();
  ASSERT_NE(light, nullptr);
  light->SetName(XT("Sun"));
  const uint32_t nodes = scene->GetNodes()->GetSize();
  GRPDEBUGGERPASS* pass = AddDebugPass(174);
  ASSERT_NE(pass, nullptr);

  tracecapture::StartCapture();
  scene->Render();
  XTRACE::SetSink(nullptr);

  // One box and one normals element for the one main-pass element, one light locator, one node locator
  // for each node there was before: none for the nodes the pass made, and no camera figures.
  XVECTOR<GRPELEMENT*>* built = pass->GetDebugElements();
  ASSERT_EQ(built->GetSize(), 3u + nodes);
  EXPECT_EQ(scene->GetNodes()->GetSize(), nodes + built->GetSize());
  EXPECT_TRUE(tracecapture::Traced("Created debug node: "));

  GRPELEMENT* box = built->Get(0);
  EXPECT_EQ(Name(box->GetNode()), "Debug::Dummy::BoundingBox::Plate");
  EXPECT_EQ(box->GetNode()->GetParent(), object->GetNode());
  EXPECT_EQ(box->GetMesh()->GetNumVertex(), 24);
  EXPECT_FLOAT_EQ(box->GetColor().GetAlpha(), 0.1f);
  EXPECT_EQ(box->GetRenderMode(), GL_LINES);
  EXPECT_EQ(box->GetProgram(), GRPSHADERLIBRARY::GetInstance()->GetProgramByKey("SDF"));

  GRPELEMENT* normals = built->Get(1);
  EXPECT_EQ(Name(normals->GetNode()), "Debug::Normals::PlateMesh");
  // One line per vertex of the square, from the vertex along +z by the size.
  ASSERT_EQ(normals->GetMesh()->GetNumVertex(), 12);
  const GRPVERTEX* line = normals->GetMesh()->GetVertexData();
  EXPECT_FLOAT_EQ(line[1].position[2] - line[0].position[2], 1.0f);

  GRPELEMENT* lamp = built->Get(2);
  EXPECT_EQ(lamp->GetNode()->GetParent(), light);
  // The octahedron of size 1 spans 3 units from apex to apex.
  float top = 0.0f;
  float bottom = 0.0f;
  for (int32_t i = 0; i < lamp->GetMesh()->GetNumVertex(); i++)
  {
    top = std::max(top, lamp->GetMesh()->GetVertexData()[i].position[1]);
    bottom = std::min(bottom, lamp->GetMesh()->GetVertexData()[i].position[1]);
  }
  EXPECT_FLOAT_EQ(top - bottom, 3.0f);

  for (uint32_t i = 0; i < nodes; i++)
  {
    GRPELEMENT* locator = built->Get(3 + i);
    EXPECT_EQ(locator->GetNode()->GetParent(), scene->GetNodes()->Get(i));
    EXPECT_EQ(Name(locator->GetNode()), "Debug::Locator::" + Name(scene->GetNodes()->Get(i)));
    EXPECT_EQ(locator->GetMesh()->GetNumVertex(), 6);
    EXPECT_FLOAT_EQ(locator->GetMesh()->GetVertexData()[1].position[0] -
                        locator->GetMesh()->GetVertexData()[0].position[0],
                    2.0f);
  }

  // Attached again: the pass sets itself up again without a second set of elements.
  ASSERT_TRUE(scene->AddPass(pass, false));
  scene->Render();
  EXPECT_EQ(built->GetSize(), 3u + nodes);
  EXPECT_EQ(pass->GetElementList()->GetSize(), 3u + nodes);
}

TEST_F(GRPDebuggerPassGLTest, ElementsWithoutGeometryGetNoNormalsOrBox)
{
  GRPOBJECT* object = MakeObject(GRPCOLOR(0.5f, 0.5f, 0.5f, 1.0f), MakeSquare());
  GRPELEMENT* bare = new GRPELEMENT();
  bare->SetNode(object->GetNode());
  bare->SetName(XT("Bare"));
  object->AddElement(bare);
  GRPELEMENT* thin = GRPELEMENT::CreateWithMesh();
  const float positions[] = {0, 0, 0, 1, 0, 0};
  const float normals[] = {0, 0, 1, 0, 0, 1};
  const float texcoords[] = {0, 0, 1, 0};
  ASSERT_TRUE(thin->GetMesh()->LoadModel(2, positions, normals, texcoords));
  thin->SetNode(object->GetNode());
  thin->SetName(XT("Thin"));
  object->AddElement(thin);
  ASSERT_TRUE(scene->Add(object));
  GRPDEBUGGERPASS* pass = AddDebugPass(0x02 | 0x20);
  ASSERT_NE(pass, nullptr);

  tracecapture::StartCapture();
  scene->Render();
  XTRACE::SetSink(nullptr);

  EXPECT_FALSE(pass->CreateBoundingBox(bare));
  EXPECT_FALSE(pass->CreateNormals(bare, 1.0f));
  EXPECT_TRUE(tracecapture::Traced("El elemento Thin tiene menos de 3 vertices"));
  // Boxes for the square and the two-vertex line, normals for the square only.
  EXPECT_EQ(pass->GetDebugElements()->GetSize(), 3u);
}

TEST_F(GRPDebuggerPassGLTest, BoxLinesDrawWhereTheyRun)
{
  // The triangle itself is hidden; its box's lines draw over the black background.
  GRPOBJECT* object = MakeObject(GRPCOLOR(1.0f, 0.0f, 0.0f, 1.0f), MakeTriangle());
  object->GetElements()->Get(0)->SetVisible(false);
  ASSERT_TRUE(scene->Add(object));
  scene->Render();
  const std::vector<std::array<int, 4>> before = Frame();
  ASSERT_NE(AddDebugPass(0x02), nullptr);
  scene->Render();
  const std::vector<std::array<int, 4>> after = Frame();

  // The box runs from (-1, -1, 0) to (1, 1, 0): its corners projected with glm.
  const glm::vec2 low = Project(-1.0f, -1.0f, 0.0f);
  const glm::vec2 high = Project(1.0f, 1.0f, 0.0f);
  int changed = 0;
  for (int y = 0; y < SIZE; y++)
    for (int x = 0; x < SIZE; x++)
    {
      const size_t at = static_cast<size_t>(y) * SIZE + x;
      EXPECT_EQ(before[at], (std::array<int, 4>{0, 0, 0, 255}));
      if (after[at] == before[at])
        continue;
      changed++;
      EXPECT_EQ(after[at][0], 255) << x << ", " << y;
      // On the outline: within a pixel of one of the projected edges, inside their span.
      const float cx = x + 0.5f;
      const float cy = y + 0.5f;
      const bool vertical = (std::abs(cx - low.x) <= 1.0f || std::abs(cx - high.x) <= 1.0f) &&
                            cy > low.y - 1.0f && cy < high.y + 1.0f;
      const bool horizontal = (std::abs(cy - low.y) <= 1.0f || std::abs(cy - high.y) <= 1.0f) &&
                              cx > low.x - 1.0f && cx < high.x + 1.0f;
      EXPECT_TRUE(vertical || horizontal) << x << ", " << y;
    }
  // Four edges of about (high - low) pixels each.
  EXPECT_GE(changed, static_cast<int>(2.0f * ((high.x - low.x) + (high.y - low.y)) * 0.9f));
}

TEST_F(GRPDebuggerPassGLTest, HiddenLinesDoubleTheSurfaceInFrontOfThem)
{
  // A grey plate at z = 1 hides the triangle and its box at z = 0. The plate's own box runs round its
  // border, outside the region looked at.
  ASSERT_TRUE(scene->Add(MakeObject(GRPCOLOR(0.25f, 0.25f, 0.25f, 1.0f), MakeSquare(), 8.0f, 1.0f)));
  ASSERT_TRUE(scene->Add(MakeObject(GRPCOLOR(1.0f, 0.0f, 0.0f, 1.0f), MakeTriangle())));
  scene->Render();
  const std::vector<std::array<int, 4>> before = Frame();
  ASSERT_NE(AddDebugPass(0x02), nullptr);
  scene->Render();
  const std::vector<std::array<int, 4>> after = Frame();

  // The right edge of the hidden box, x = 1, between y = 0.2 and 0.8 where the triangle is not.
  const glm::vec2 from = Project(1.0f, 0.2f, 0.0f);
  const glm::vec2 to = Project(1.0f, 0.8f, 0.0f);
  const int column = static_cast<int>(from.x);
  int doubled = 0;
  for (int y = static_cast<int>(from.y) + 1; y < static_cast<int>(to.y); y++)
    for (int x = column - 1; x <= column + 1; x++)
    {
      const size_t at = static_cast<size_t>(y) * SIZE + x;
      ASSERT_NEAR(before[at][0], 64, 1) << x << ", " << y;
      if (after[at] == before[at])
        continue;
      // c x (1 + white): the grey doubled, never the white line itself.
      EXPECT_NEAR(after[at][0], 2 * before[at][0], 1) << x << ", " << y;
      EXPECT_NEAR(after[at][2], 2 * before[at][2], 1) << x << ", " << y;
      doubled++;
    }
  EXPECT_GE(doubled, static_cast<int>(to.y - from.y) - 2);
}

TEST_F(GRPDebuggerPassGLTest, DebugElementsGoWithTheSceneNodesTheyHangOn)
{
  ASSERT_TRUE(scene->Add(MakeObject(GRPCOLOR(0.5f, 0.5f, 0.5f, 1.0f), MakeSquare())));
  GRPDEBUGGERPASS* pass = AddDebugPass(0x02 | 0x80);
  ASSERT_NE(pass, nullptr);
  scene->Render();
  ASSERT_FALSE(pass->GetDebugElements()->IsEmpty());

  // The scene ends: its nodes go, and with them the elements drawn on them.
  scene->End();
  EXPECT_TRUE(pass->GetDebugElements()->IsEmpty());
  EXPECT_TRUE(pass->GetElementList()->IsEmpty());

  // Set up again and attached again, the pass builds for what the scene holds now.
  ASSERT_TRUE(scene->CreateViewport(GRPSCENESETUP_MAINPASS | GRPSCENESETUP_VIEWPORT));
  scene->GetCurrentViewport()->SetWindowSize(SIZE, SIZE);
  ASSERT_TRUE(scene->Add(MakeObject(GRPCOLOR(0.5f, 0.5f, 0.5f, 1.0f), MakeSquare())));
  const uint32_t nodes = scene->GetNodes()->GetSize();
  ASSERT_TRUE(scene->AddPass(pass, false));
  scene->Render();
  EXPECT_EQ(pass->GetDebugElements()->GetSize(), 1u + nodes);
}

// An observer of a debug element that the pass deletes (as its scene ends, as the pass is listed in
// another scene, or as it goes) deletes the pass, the scene, or the node of the debug element deleted
// next, which takes that element with it. Each element goes once; the scenes draw on.
TEST_F(GRPDebuggerPassGLTest, AnObserverOfADebugElementThePassDeletesMayDeleteAnything)
{
  struct STATE
  {
    GRPDEBUGGERPASS* pass;
    std::vector<GRPNODE*> nodes;
  };
  const std::pair<const char*, std::function<void(STATE&, GRPSCENE*)>> ways[] = {
      {"scene ended", [this](STATE&, GRPSCENE*) { scene->End(); }},
      // False when the pass went as it left its scene.
      {"pass moved", [](STATE& s, GRPSCENE* other) { other->AddPass(s.pass, false); }},
      {"pass deleted",
       [](STATE& s, GRPSCENE*)
       {
         delete s.pass;
         s.pass = nullptr;
       }},
  };
  const std::pair<const char*, std::function<void(STATE&)>> rows[] = {
      {"pass deleted",
       [](STATE& s)
       {
         delete s.pass;
         s.pass = nullptr;
       }},
      {"scene deleted",
       [this](STATE&)
       {
         delete scene;
         scene = nullptr;
       }},
      {"next node deleted", [](STATE& s) { delete s.nodes[0]; }},
  };
  for (const auto& [way, go] : ways)
    for (const auto& [name, act] : rows)
    {
      // A pass deleted while it deletes its elements is deleted twice.
      if (std::string(way) == "pass deleted" && std::string(name) == "pass deleted")
        continue;
      SCOPED_TRACE(std::string(way) + ", " + name);
      if (!scene)
      {
        ASSERT_NO_FATAL_FAILURE(CreateScene(scene, SIZE, SIZE));
      }
      ASSERT_TRUE(scene->Add(MakeObject(GRPCOLOR(0.5f, 0.5f, 0.5f, 1.0f), MakeSquare())));
      STATE state{AddDebugPass(0x02 | 0x80), {}};
      ASSERT_NE(state.pass, nullptr);
      scene->Render();
      XVECTOR<GRPELEMENT*>* built = state.pass->GetDebugElements();
      ASSERT_GE(built->GetSize(), 3u);
      for (uint32_t i = 0; i < built->GetSize(); i++)
        state.nodes.push_back(built->Get(i)->GetNode());
      GRPSCENE* other = new GRPSCENE();
      ASSERT_TRUE(other->CreateViewport(GRPSCENESETUP_MAINPASS | GRPSCENESETUP_VIEWPORT));
      // The last built goes first.
      const uint32_t last = built->GetSize() - 1;
      ONNOTIFY observer(GRPMSG_DESTROYED, [&act, &state]() { act(state); });
      observer.SubscribeTo(built->Get(last));
      state.nodes[0] = state.nodes[last - 1];

      go(state, other);
      EXPECT_TRUE(observer.Ran());
      EXPECT_TRUE(!state.pass || state.pass->GetDebugElements()->IsEmpty() || state.pass->GetScene() == scene);
      for (int frame = 0; frame < 2; frame++)
      {
        if (scene)
          scene->Render();
        other->Render();
      }
      if (state.pass && state.pass->GetScene() == other)
        other->GetPasses()->Delete(state.pass);
      delete other;
      if (scene)
        scene->End();
    }
}
