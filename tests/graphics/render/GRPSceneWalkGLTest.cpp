// The walks of a scene and of its passes that call out, each tried with a call-out (an observer, or an
// overriding element, node or pass) that deletes, ends or moves in turn what the walk works on: its
// owner, the element it is at, the next, the previous, and what it drives. The walk stops once its
// owner went, touching nothing, goes on over what stays, and the same walk runs twice more without
// trouble, under AddressSanitizer.
#include "GRPAnimationControl.h"
#include "GRPBlendingPass.h"
#include "GRPRenderTarget.h"
#include "GRPWatch.h"
#include "XLinuxFactory.h"

#include "../../animation/AnimationTestSupport.h"
#include "../scene/ObserverTestSupport.h"
#include "ShadowSceneTestSupport.h"
#include "WalkTestSupport.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace walktest;

namespace
{
const ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new RenderGLEnvironment);

bool Holds(const std::vector<GRPPASS*>& passes, GRPPASS* pass)
{
  return std::find(passes.begin(), passes.end(), pass) != passes.end();
}
} // namespace

class GRPSceneWalkGLTest : public ScenePassGLTest
{
protected:
  void SetUp() override
  {
    ASSERT_NO_FATAL_FAILURE(ScenePassGLTest::SetUp());
    ASSERT_NO_FATAL_FAILURE(AddCamera(5.0f));
  }

  // A scene of its own beside the fixture's, its main pass drawing one element that counts its draws
  // into the counter.
  static GRPSCENE* MakeOtherScene(int* draws)
  {
    GRPSCENE* other = new GRPSCENE();
    EXPECT_TRUE(other->CreateViewport(GRPSCENESETUP_MAINPASS | GRPSCENESETUP_VIEWPORT));
    other->GetCurrentViewport()->SetWindowSize(static_cast<float>(scenetest::SIZE),
                                               static_cast<float>(scenetest::SIZE));
    SelectCamera(other, CreateCamera(other, 0.0f, 0.0f, 5.0f));
    GRPOBJECT* square = new GRPOBJECT();
    GRPNODE* node = square->CreateNode();
    EXPECT_TRUE(square->AddElement(Counting(node, draws, "SDF")));
    EXPECT_TRUE(other->Add(square));
    return other;
  }

  // A square on the node that counts its draws, drawn with the library program of the key (none: no
  // program).
  static ACTIONELEMENT* Counting(GRPNODE* node, int* draws, const char* key)
  {
    ACTIONELEMENT* element = new ACTIONELEMENT(draws);
    element->SetMesh(MakeSquare());
    element->SetNode(node);
    element->SetColor(GRPCOLOR(1.0f, 1.0f, 1.0f, 1.0f));
    element->SetProgram(key ? GRPSHADERLIBRARY::GetInstance()->GetProgramByKey(key) : nullptr);
    return element;
  }

  // Three elements on nodes of the fixture's object, each drawn with the program of the key; the
  // object is added to the scene.
  std::vector<GRPELEMENT*> AddThree(const char* key)
  {
    std::vector<GRPELEMENT*> elements;
    for (int i = 0; i < 3; i++)
    {
      GRPNODE* node = object->CreateNode();
      node->SetPosition(static_cast<float>(i - 1), 0.0f, 0.0f);
      elements.push_back(Counting(node, nullptr, key));
      EXPECT_TRUE(object->AddElement(elements.back()));
    }
    EXPECT_TRUE(scene->Add(object));
    return elements;
  }

  // The fixture's scene deleted or ended by the test, with the fixture's object when the scene holds it.
  void DeleteTheScene()
  {
    ForgetHeldObject();
    delete object;
    object = nullptr;
    delete scene;
    scene = nullptr;
  }
  void EndTheScene()
  {
    ForgetHeldObject();
    scene->End();
  }
  void ForgetHeldObject()
  {
    if (object && scene->GetObjects()->Find(object) != -1)
      object = nullptr;
  }

  GRPTESTGRAPHICSFACTORYSCOPE graphics;
};

// An observer of a pass the scene draws, told that the pass begins or publishes its progress, moves it
// to another scene (listed there, or only set to it), deletes it, the pass drawn before or after it,
// or the scene, or ends the scene. The scene draws on without what went; a pass moved on draws at most
// once in that frame (in the other scene, drawn after), and in that scene from then on.
TEST_F(GRPSceneWalkGLTest, AnObserverOfAPassBeingDrawnMayMoveOrDeleteAnything)
{
  struct PASSES
  {
    GRPPASS* previous;
    GRPPASS* current;
    GRPPASS* next;
    GRPSCENE* other;
  };
  // Where the pass drawn is afterwards.
  enum PLACE
  {
    FIRST,
    LISTEDINOTHER,
    SETTOOTHER,
    GONE,
    NOSCENE
  };
  struct ROW
  {
    const char* name;
    std::function<void(PASSES&)> act;
    PLACE place;
  };
  const ROW rows[] = {
      {"moved by AddPass", [](PASSES& p) { EXPECT_TRUE(p.other->AddPass(p.current, true)); },
       LISTEDINOTHER},
      {"moved by SetScene", [](PASSES& p) { EXPECT_TRUE(p.current->SetScene(p.other)); },
       SETTOOTHER},
      {"deleted",
       [](PASSES& p)
       {
         delete p.current;
         p.current = nullptr;
       },
       GONE},
      {"next deleted",
       [](PASSES& p)
       {
         delete p.next;
         p.next = nullptr;
       },
       FIRST},
      {"previous deleted",
       [](PASSES& p)
       {
         delete p.previous;
         p.previous = nullptr;
       },
       FIRST},
      {"scene deleted", [this](PASSES&) { DeleteTheScene(); }, NOSCENE},
      {"scene ended", [this](PASSES&) { EndTheScene(); }, NOSCENE},
  };
  for (const int32_t code : {GRPMSG_PASSBEGUN, GRPMSG_PROGRESS})
    for (const ROW& row : rows)
    {
      SCOPED_TRACE(std::string(row.name) + (code == GRPMSG_PASSBEGUN ? ", begun" : ", progress"));
      ASSERT_NO_FATAL_FAILURE(NewScene());
      ASSERT_NO_FATAL_FAILURE(AddCamera(5.0f));
      AddSquare(0.0f, 0.0f, 0.0f, 4.0f, GRPCOLOR(1.0f, 1.0f, 1.0f, 1.0f), "SDF");
      ASSERT_TRUE(scene->Add(object));
      // Clones of the main pass, drawn before it in this order.
      PASSES passes{new GRPPASS(XT("previous")), new GRPPASS(XT("current")), new GRPPASS(XT("next")), nullptr};
      int32_t priority = 10;
      for (GRPPASS* pass : {passes.previous, passes.current, passes.next})
      {
        pass->SetPriority(priority++);
        ASSERT_TRUE(scene->AddPass(pass, true));
      }
      int otherdraws = 0;
      passes.other = MakeOtherScene(&otherdraws);
      ONNOTIFY observer(code, [this, &row, &passes]() { row.act(passes); });
      observer.SubscribeTo(passes.current);

      for (int frame = 0; frame < 3; frame++)
      {
        otherdraws = 0;
        if (scene)
          scene->Render();
        passes.other->Render();
        EXPECT_TRUE(observer.Ran());
        // The other scene's element: by its main pass, and once by the pass moved there, which stopped
        // drawing in the first scene as it left it.
        EXPECT_EQ(otherdraws, row.place == LISTEDINOTHER ? 2 : 1) << "frame " << frame;
      }
      const std::vector<GRPPASS*> first = scene ? Listed(scene) : std::vector<GRPPASS*>{};
      const std::vector<GRPPASS*> other = Listed(passes.other);
      if (passes.current)
      {
        EXPECT_EQ(Holds(first, passes.current), row.place == FIRST);
        EXPECT_EQ(Holds(other, passes.current), row.place == LISTEDINOTHER);
        EXPECT_EQ(passes.current->GetScene(), row.place == FIRST                                     ? scene
                                              : row.place == LISTEDINOTHER || row.place == SETTOOTHER ? passes.other
                                                                                                      : nullptr);
      }
      for (GRPPASS* stays : {passes.previous, passes.next})
        if (stays)
        {
          EXPECT_EQ(Holds(first, stays), row.place != NOSCENE);
        }
      delete passes.previous;
      delete passes.current;
      delete passes.next;
      delete passes.other;
    }
}

// An observer of an element that the scene gives its default program (at its Reset) deletes the
// element, its object, the element after or before it in the main pass, the main pass or the scene, or
// ends the scene. The elements that stay get their program, and a Reset again finds nothing to do.
TEST_F(GRPSceneWalkGLTest, AnObserverOfAnElementGivenItsDefaultProgramMayDeleteAnything)
{
  struct ROW
  {
    const char* name;
    // Given the main pass's elements in their order; the observed one is the middle one.
    std::function<void(const std::vector<GRPELEMENT*>&)> act;
  };
  const ROW rows[] = {
      {"element deleted", [](const std::vector<GRPELEMENT*>& e) { delete e[1]; }},
      {"next deleted", [](const std::vector<GRPELEMENT*>& e) { delete e[2]; }},
      {"previous deleted", [](const std::vector<GRPELEMENT*>& e) { delete e[0]; }},
      {"object deleted",
       [this](const std::vector<GRPELEMENT*>&)
       {
         delete object;
         object = nullptr;
       }},
      {"main pass deleted", [](const std::vector<GRPELEMENT*>&) { GRPPASSMANAGER::DelInstance(); }},
      {"scene deleted", [this](const std::vector<GRPELEMENT*>&) { DeleteTheScene(); }},
      {"scene ended", [this](const std::vector<GRPELEMENT*>&) { EndTheScene(); }},
  };
  for (const ROW& row : rows)
  {
    SCOPED_TRACE(row.name);
    ASSERT_NO_FATAL_FAILURE(NewScene());
    ASSERT_NO_FATAL_FAILURE(AddCamera(5.0f));
    AddThree(nullptr);
    const std::vector<GRPELEMENT*> elements = Elements(scene->GetMainPass());
    ASSERT_EQ(elements.size(), 3u);
    ONNOTIFY observer(GRPMSG_DRAWABLECHANGED, [this, &row, &elements]() { row.act(elements); });
    observer.SubscribeTo(elements[1]);

    for (int call = 0; call < 3 && scene; call++)
    {
      scene->Reset();
      if (scene)
        scene->Render();
    }
    EXPECT_TRUE(observer.Ran());
    if (scene && scene->GetMainPass())
      for (GRPELEMENT* element : Elements(scene->GetMainPass()))
      {
        EXPECT_NE(element->GetProgram(), nullptr);
      }
  }
}

// An observer of a transparent element that the blending pass gives its program (as it is set up)
// deletes the element, the one after or before it, their object, the pass or the scene, ends the scene
// or moves the pass to another scene. The elements that stay draw with their program.
TEST_F(GRPSceneWalkGLTest, AnObserverOfAnElementTheBlendingPassSetsUpMayDeleteAnything)
{
  struct STATE
  {
    std::vector<GRPELEMENT*> elements;
    GRPBLENDINGPASS* pass;
    GRPSCENE* other;
  };
  const CASE<STATE> rows[] = {
      {"element deleted", [](STATE& s) { delete s.elements[1]; }},
      {"next deleted", [](STATE& s) { delete s.elements[2]; }},
      {"previous deleted", [](STATE& s) { delete s.elements[0]; }},
      {"object deleted",
       [this](STATE&)
       {
         delete object;
         object = nullptr;
       }},
      {"pass deleted",
       [](STATE& s)
       {
         delete s.pass;
         s.pass = nullptr;
       }},
      {"pass moved", [](STATE& s) { EXPECT_TRUE(s.other->AddPass(s.pass, false)); }},
      {"scene deleted", [this](STATE&) { DeleteTheScene(); }},
      {"scene ended", [this](STATE&) { EndTheScene(); }},
  };
  for (const CASE<STATE>& row : rows)
  {
    SCOPED_TRACE(row.name);
    ASSERT_NO_FATAL_FAILURE(NewScene());
    ASSERT_NO_FATAL_FAILURE(AddCamera(5.0f));
    STATE state{AddThree("DOT"), new GRPBLENDINGPASS(), nullptr};
    for (GRPELEMENT* element : state.elements)
      element->SetTransparent(true);
    state.elements = Elements(scene->GetMainPass());
    ASSERT_EQ(state.elements.size(), 3u);
    ASSERT_TRUE(scene->AddPass(state.pass, false));
    int otherdraws = 0;
    state.other = MakeOtherScene(&otherdraws);
    ONNOTIFY observer(GRPMSG_DRAWABLECHANGED, [this, &row, &state]() { row.act(state); });
    observer.SubscribeTo(state.elements[1]);

    for (int frame = 0; frame < 3; frame++)
    {
      if (scene)
        scene->Render();
      state.other->Render();
    }
    EXPECT_TRUE(observer.Ran());
    if (state.pass)
      for (GRPELEMENT* element : Elements(state.pass))
      {
        EXPECT_NE(element->GetProgram(), GRPSHADERLIBRARY::GetInstance()->GetProgramByKey("DOT"));
      }
    delete state.pass;
    delete state.other;
  }
}

// An observer told that something the scene's End deletes went (an object, a node or a camera the
// scene made) deletes the scene, ends it again, or deletes the next one that End would delete. End
// stops on a scene that went, and otherwise empties it; the scene ends and draws again afterwards.
TEST_F(GRPSceneWalkGLTest, AnObserverOfWhatTheScenesEndDeletesMayDeleteAnything)
{
  struct KIND
  {
    const char* name;
    std::function<GRPSUBJECT*()> make;
  };
  const KIND kinds[] = {
      {"objects",
       [this]() -> GRPSUBJECT*
       {
         GRPOBJECT* square = new GRPOBJECT();
         GRPNODE* node = square->CreateNode();
         square->SetNode(node);
         EXPECT_TRUE(square->AddElement(MakeElement(MakeSquare(), node, GRPCOLOR(1.0f, 1.0f, 1.0f, 1.0f), "SDF")));
         EXPECT_TRUE(scene->Add(square));
         return square;
       }},
      {"nodes", [this]() -> GRPSUBJECT* { return scene->CreateNode(); }},
      {"cameras", [this]() -> GRPSUBJECT* { return scene->CreateCamera(); }},
  };
  struct ROW
  {
    const char* name;
    std::function<void(const std::vector<GRPSUBJECT*>&)> act;
  };
  const ROW rows[] = {
      {"scene deleted", [this](const std::vector<GRPSUBJECT*>&) { DeleteTheScene(); }},
      {"scene ended again", [this](const std::vector<GRPSUBJECT*>&) { EndTheScene(); }},
      {"next deleted", [](const std::vector<GRPSUBJECT*>& made) { delete made[2]; }},
  };
  for (const KIND& kind : kinds)
    for (const ROW& row : rows)
    {
      SCOPED_TRACE(std::string(kind.name) + ", " + row.name);
      ASSERT_NO_FATAL_FAILURE(NewScene());
      ASSERT_NO_FATAL_FAILURE(AddCamera(5.0f));
      // In the order End deletes them: the last made first.
      std::vector<GRPSUBJECT*> made;
      for (int i = 0; i < 3; i++)
        made.insert(made.begin(), kind.make());
      ONNOTIFY observer(GRPMSG_DESTROYED, [this, &row, &made]() { row.act(made); });
      observer.SubscribeTo(made[1]);

      EndTheScene();
      EXPECT_TRUE(observer.Ran());
      for (int call = 0; call < 2 && scene; call++)
      {
        EXPECT_TRUE(scene->GetObjects()->IsEmpty());
        EXPECT_TRUE(scene->GetCameras()->IsEmpty());
        EXPECT_TRUE(scene->GetNodes()->IsEmpty());
        ASSERT_TRUE(scene->CreateViewport(GRPSCENESETUP_MAINPASS | GRPSCENESETUP_VIEWPORT));
        ASSERT_NO_FATAL_FAILURE(AddCamera(5.0f));
        scene->Render();
        EndTheScene();
      }
    }
}

// A render target the scene made stays listed across the scene's End and goes with the scene: its
// framebuffer is deleted then, so that no caller deletes the target.
TEST_F(GRPSceneWalkGLTest, ARenderTargetTheSceneMadeGoesWithTheScene)
{
  GRPPASS* pass = scene->CreatePass(XT("offscreen"), 50, true);
  ASSERT_NE(pass, nullptr);
  scene->Render();
  GRPRENDERTARGET* target = pass->GetRenderTarget();
  ASSERT_NE(target, nullptr);
  const GLuint framebuffer = target->GetFramebuffer();
  ASSERT_TRUE(glIsFramebuffer(framebuffer));
  EndTheScene();
  EXPECT_EQ(scene->GetRenderTargets()->Find(target), 0);
  EXPECT_TRUE(glIsFramebuffer(framebuffer));
  DeleteTheScene();
  EXPECT_FALSE(glIsFramebuffer(framebuffer));
}

// An element a pass draws (with the pass's program, or with its own) deletes from within its draw the
// pass, itself, the element drawn after or before it, the camera the pass draws through or the scene,
// or moves itself to another pass, or the pass to another scene. The pass draws on over what stays, or
// stops, and the next frames draw what is left.
TEST_F(GRPSceneWalkGLTest, AnElementBeingDrawnMayDeleteOrMoveAnything)
{
  struct STATE
  {
    std::vector<GRPELEMENT*> elements;
    GRPPASS* pass;
    GRPPASS* otherpass;
    GRPSCENE* other;
  };
  const CASE<STATE> rows[] = {
      {"pass deleted",
       [](STATE& s)
       {
         delete s.pass;
         s.pass = nullptr;
       }},
      {"element deleted", [](STATE& s) { delete s.elements[1]; }},
      {"next deleted", [](STATE& s) { delete s.elements[2]; }},
      {"previous deleted", [](STATE& s) { delete s.elements[0]; }},
      {"camera deleted", [this](STATE&) { delete scene->GetCurrentCamera(); }},
      {"scene deleted", [this](STATE&) { DeleteTheScene(); }},
      {"element moved",
       [](STATE& s)
       {
         EXPECT_TRUE(s.pass->Remove(s.elements[1]));
         EXPECT_TRUE(s.otherpass->Add(s.elements[1]));
       }},
      {"pass moved", [](STATE& s) { EXPECT_TRUE(s.other->AddPass(s.pass, false)); }},
  };
  for (const bool passprogram : {true, false})
    for (const CASE<STATE>& row : rows)
    {
      SCOPED_TRACE(std::string(row.name) + (passprogram ? ", the pass's program" : ", their own programs"));
      ASSERT_NO_FATAL_FAILURE(NewScene());
      ASSERT_NO_FATAL_FAILURE(AddCamera(5.0f));
      STATE state{AddThree("SDF"), new GRPPASS(XT("drawing")), new GRPPASS(XT("other")), nullptr};
      // Drawn before the main pass, which draws the same elements.
      state.pass->SetPriority(10);
      state.otherpass->SetPriority(20);
      state.pass->SetUsePassProgram(passprogram);
      state.pass->SetProgram(GRPSHADERLIBRARY::GetInstance()->GetProgramByKey("SDF"));
      ASSERT_TRUE(scene->AddPass(state.pass, false));
      ASSERT_TRUE(scene->AddPass(state.otherpass, false));
      for (GRPELEMENT* element : state.elements)
        ASSERT_TRUE(state.pass->Add(element));
      state.elements = Elements(state.pass);
      ASSERT_EQ(state.elements.size(), 3u);
      int otherdraws = 0;
      state.other = MakeOtherScene(&otherdraws);
      ACTIONELEMENT* acting = static_cast<ACTIONELEMENT*>(state.elements[1]);
      acting->ondraw.Set([&row, &state]() { row.act(state); });

      for (int frame = 0; frame < 3; frame++)
      {
        if (scene)
          scene->Render();
        state.other->Render();
      }
      EXPECT_EQ(otherdraws, 3);
      if (state.pass && scene && state.pass->GetScene() == scene)
      {
        // What stays listed: one element fewer once one went or was moved.
        const bool fewer = std::string(row.name) != "camera deleted" && std::string(row.name) != "pass moved";
        EXPECT_EQ(Elements(state.pass).size(), fewer ? 2u : 3u);
      }
      delete state.pass;
      delete state.otherpass;
      delete state.other;
    }
}

// A node of the scene, updated in the scene's frame (the last listed first), deletes from within its
// update the scene, itself, the node updated after or before it, or moves itself to another scene. The
// frame goes on over the nodes that stay, and the next frames update them.
TEST_F(GRPSceneWalkGLTest, ANodeBeingUpdatedMayDeleteOrMoveAnything)
{
  struct STATE
  {
    ACTIONNODE* nodes[3];
    GRPSCENE* other;
  };
  const CASE<STATE> rows[] = {
      {"scene deleted", [this](STATE&) { DeleteTheScene(); }},
      {"node deleted", [](STATE& s) { Gone(s.nodes, 1); }},
      {"next deleted", [](STATE& s) { Gone(s.nodes, 0); }},
      {"previous deleted", [](STATE& s) { Gone(s.nodes, 2); }},
      {"node moved",
       [this](STATE& s)
       {
         scene->RemoveNode(s.nodes[1]);
         EXPECT_TRUE(s.other->AddNode(s.nodes[1]));
       }},
  };
  for (const CASE<STATE>& row : rows)
  {
    SCOPED_TRACE(row.name);
    ASSERT_NO_FATAL_FAILURE(NewScene());
    ASSERT_NO_FATAL_FAILURE(AddCamera(5.0f));
    int otherdraws = 0;
    STATE state{{new ACTIONNODE(), new ACTIONNODE(), new ACTIONNODE()}, MakeOtherScene(&otherdraws)};
    for (ACTIONNODE* node : state.nodes)
      ASSERT_TRUE(scene->AddNode(node));
    state.nodes[1]->onupdate.Set([&row, &state]() { row.act(state); });

    for (int frame = 0; frame < 3; frame++)
    {
      if (scene)
        scene->Render();
      state.other->Render();
    }
    EXPECT_TRUE(state.nodes[1] == nullptr || state.nodes[1]->onupdate.Ran());
    for (ACTIONNODE* node : state.nodes)
      delete node;
    delete state.other;
  }
}

// A pass the scene tells that an element changed its drawable or went, or from which it removes an
// element, deletes from within that call the scene, itself, the pass told after or before it, or the
// element, or moves itself to another scene. The scene tells the passes that stay, and tells them
// again afterwards.
TEST_F(GRPSceneWalkGLTest, APassToldOfAnElementMayDeleteOrMoveAnything)
{
  struct STATE
  {
    ACTIONPASS* passes[3];
    std::vector<GRPELEMENT*> elements;
    GRPSCENE* other;
  };
  const CASE<STATE> rows[] = {
      {"scene deleted", [this](STATE&) { DeleteTheScene(); }},
      {"pass deleted", [](STATE& s) { Gone(s.passes, 1); }},
      {"next deleted", [](STATE& s) { Gone(s.passes, 2); }},
      {"previous deleted", [](STATE& s) { Gone(s.passes, 0); }},
      {"element deleted", [](STATE& s) { delete s.elements[0]; }},
      {"pass moved", [](STATE& s) { EXPECT_TRUE(s.other->AddPass(s.passes[1], false)); }},
  };
  // How the scene calls its passes about the first element, three times.
  struct CALL
  {
    const char* name;
    int32_t code;
    std::function<void(GRPSCENE*, STATE&, int)> call;
  };
  const CALL calls[] = {
      {"drawable changed", GRPMSG_DRAWABLECHANGED,
       [](GRPSCENE*, STATE& s, int round)
       { s.elements[0]->SetPriority(round + 1); }},
      {"element removed", ACTIONPASS::REMOVE,
       [](GRPSCENE* scene, STATE& s, int) { scene->RemoveFromPasses(s.elements[0]); }},
  };
  for (const CALL& call : calls)
    for (const CASE<STATE>& row : rows)
    {
      SCOPED_TRACE(std::string(call.name) + ", " + row.name);
      ASSERT_NO_FATAL_FAILURE(NewScene());
      ASSERT_NO_FATAL_FAILURE(AddCamera(5.0f));
      int otherdraws = 0;
      STATE state{{new ACTIONPASS(), new ACTIONPASS(), new ACTIONPASS()}, AddThree("SDF"), MakeOtherScene(&otherdraws)};
      int32_t priority = 10;
      for (ACTIONPASS* pass : state.passes)
      {
        pass->SetPriority(priority++);
        ASSERT_TRUE(scene->AddPass(pass, false));
        ASSERT_TRUE(pass->Add(state.elements[0]));
      }
      state.passes[1]->actioncode = call.code;
      state.passes[1]->actionsubject = state.elements[0];
      state.passes[1]->action.Set([&row, &state]() { row.act(state); });

      // The element goes with the object when the scene goes.
      GRPWATCH element(state.elements[0]);
      for (int round = 0; round < 3 && scene && !element.IsGone(); round++)
        call.call(scene, state, round);
      EXPECT_TRUE(state.passes[1] == nullptr || state.passes[1]->action.Ran());
      if (scene)
        scene->Render();
      state.other->Render();
      for (ACTIONPASS* pass : state.passes)
        delete pass;
      delete state.other;
    }
}

// The scene's current pass, handed the elements of an object the scene is given (or all of them again),
// deletes from within its Add the scene, the object, the element, the one handed after or before it,
// or itself, or moves itself to another scene. The scene hands on what stays to the current pass it
// has then, and does so again afterwards.
TEST_F(GRPSceneWalkGLTest, ACurrentPassHandedAnElementMayDeleteOrMoveAnything)
{
  struct STATE
  {
    ACTIONPASS* pass;
    std::vector<GRPELEMENT*> elements;
    GRPSCENE* other;
  };
  const CASE<STATE> rows[] = {
      {"scene deleted", [this](STATE&) { DeleteTheScene(); }},
      {"object deleted",
       [this](STATE&)
       {
         delete object;
         object = nullptr;
       }},
      {"element deleted", [](STATE& s) { delete s.elements[1]; }},
      {"next deleted", [](STATE& s) { delete s.elements[2]; }},
      {"previous deleted", [](STATE& s) { delete s.elements[0]; }},
      {"pass deleted",
       [](STATE& s)
       {
         delete s.pass;
         s.pass = nullptr;
       }},
      {"pass moved", [](STATE& s) { EXPECT_TRUE(s.other->AddPass(s.pass, false)); }},
  };
  for (const bool rebuilt : {false, true})
    for (const CASE<STATE>& row : rows)
    {
      SCOPED_TRACE(std::string(row.name) + (rebuilt ? ", all handed again" : ", an object given"));
      ASSERT_NO_FATAL_FAILURE(NewScene());
      ASSERT_NO_FATAL_FAILURE(AddCamera(5.0f));
      int otherdraws = 0;
      STATE state{new ACTIONPASS(), {}, MakeOtherScene(&otherdraws)};
      for (int i = 0; i < 3; i++)
      {
        GRPNODE* node = object->CreateNode();
        state.elements.push_back(Counting(node, nullptr, "SDF"));
        ASSERT_TRUE(object->AddElement(state.elements.back()));
      }
      ASSERT_TRUE(scene->AddPass(state.pass, false));
      ASSERT_TRUE(scene->SetCurrentPass(state.pass));
      const auto arm = [&row, &state]()
      {
        state.pass->actionsubject = state.elements[1];
        state.pass->action.Set([&row, &state]() { row.act(state); });
      };
      if (!rebuilt)
        arm();
      // Given first while the pass acts, the object may be gone before the scene holds it.
      const bool added = scene->Add(object);
      if (rebuilt)
      {
        ASSERT_TRUE(added);
        arm();
      }

      for (int call = 0; call < 3 && scene; call++)
      {
        if (rebuilt || call > 0)
          scene->RebuildCurrentPass();
        if (scene)
          scene->Render();
      }
      EXPECT_TRUE(state.pass == nullptr || state.pass->action.Ran());
      delete state.pass;
      delete state.other;
    }
}

namespace
{
// The platform, whose timers move only when a test says so.
class MANUALCLOCKPLATFORM : public XLINUXFACTORY
{
public:
  XTIMER* CreateTimer() override { return new animationtest::MANUALTIMER(); }
  bool DeleteTimer(XTIMER* timer) override
  {
    delete timer;
    return true;
  }
};
} // namespace

// What an object's animation sets as the scene draws (a target that publishes, say) deletes the scene,
// the object, the object animated after or before it, or ends the scene. The frame goes on over the
// objects that stay, or stops once the scene went, and the next frames animate what is left.
TEST_F(GRPSceneWalkGLTest, WhatAnAnimationSetsAsTheSceneDrawsMayDeleteAnything)
{
  constexpr int64_t SECONDTICKS = animationtest::SECOND;
  struct STATE
  {
    GRPOBJECT* objects[3];
  };
  const std::pair<const char*, std::function<void(STATE&)>> rows[] = {
      {"scene deleted", [this](STATE&) { DeleteTheScene(); }},
      {"object deleted", [](STATE& s) { Gone(s.objects, 1); }},
      {"next deleted", [](STATE& s) { Gone(s.objects, 2); }},
      {"previous deleted", [](STATE& s) { Gone(s.objects, 0); }},
      {"scene ended", [this](STATE&) { EndTheScene(); }},
  };
  MANUALCLOCKPLATFORM platform;
  XFACTORY* before = XFACTORY::GetInstance();
  XFACTORY::SetInstance(&platform);
  for (const auto& [name, act] : rows)
  {
    SCOPED_TRACE(name);
    ASSERT_NO_FATAL_FAILURE(NewScene());
    ASSERT_NO_FATAL_FAILURE(AddCamera(5.0f));
    STATE state{};
    animationtest::CALLINGANIMABLE::COUNT count;
    std::vector<std::unique_ptr<animationtest::CALLINGANIMABLE>> targets;
    for (GRPOBJECT*& animated : state.objects)
    {
      animated = new GRPOBJECT();
      GRPANIMATIONSTACK* stack = new GRPANIMATIONSTACK();
      GRPANIMATIONLAYER* layer = new GRPANIMATIONLAYER();
      GRPANIMATIONNODE* node = new GRPANIMATIONNODE();
      animated->GetAnimationControl()->AddStack(stack, 1);
      stack->SetMaxTime(SECONDTICKS);
      stack->AddLayer(layer);
      layer->AddNode(node);
      node->SetType(GRPNODE_ANIMATION_TRANSLATION);
      GRPANIMATIONCURVE* curve = animationtest::MakeLinearCurve({{0, 0.0}, {SECONDTICKS, 1.0}});
      curve->SetName(XT("d|X"));
      node->AddCurve(GRPANIMATIONCHANNEL_X, curve);
      targets.push_back(std::make_unique<animationtest::CALLINGANIMABLE>(&count));
      node->SetTarget(targets.back().get());
      animated->GetAnimationControl()->Play();
      ASSERT_TRUE(scene->Add(animated));
    }
    // The first value of the second object.
    count.nth = 2;
    count.action = [&act, &state](animationtest::CALLINGANIMABLE*) { act(state); };

    for (int frame = 0; frame < 3 && scene; frame++)
    {
      for (GRPOBJECT* animated : state.objects)
        if (animated && animated->GetAnimationControl())
          static_cast<animationtest::MANUALTIMER*>(animated->GetAnimationControl()->GetTimer())->now += 1000;
      scene->Render();
      // Gone with the scene, or by its End.
      if (!scene || scene->GetObjects()->IsEmpty())
        state = STATE{};
    }
    EXPECT_TRUE(count.acted);
    if (scene)
      scene->End();
  }
  XFACTORY::SetInstance(before);
}
