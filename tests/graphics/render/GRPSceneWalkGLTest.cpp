// The walks of a scene and of its passes that call out, each tried with a call-out (an observer, or an
// overriding element, node or pass) that deletes, ends or moves in turn what the walk works on: its
// owner, the element it is at, the next, the previous, and what it drives. The walk stops once its
// owner went, touching nothing, goes on over what stays, and the same walk runs twice more without
// trouble, under AddressSanitizer.
#include "GRPBlendingPass.h"
#include "GRPRenderTarget.h"

#include "../scene/ObserverTestSupport.h"
#include "ShadowSceneTestSupport.h"
#include "WalkTestSupport.h"

#include <algorithm>
#include <functional>
#include <string>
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
  struct ROW
  {
    const char* name;
    std::function<void(STATE&)> act;
  };
  const ROW rows[] = {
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
  for (const ROW& row : rows)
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
    // Three of them, in the order End deletes them (last made first).
    std::function<std::vector<GRPSUBJECT*>()> make;
  };
  const KIND kinds[] = {
      {"objects",
       [this]()
       {
         std::vector<GRPSUBJECT*> made;
         for (int i = 0; i < 3; i++)
         {
           GRPOBJECT* square = new GRPOBJECT();
           GRPNODE* node = square->CreateNode();
           square->SetNode(node);
           EXPECT_TRUE(square->AddElement(MakeElement(MakeSquare(), node, GRPCOLOR(1.0f, 1.0f, 1.0f, 1.0f), "SDF")));
           EXPECT_TRUE(scene->Add(square));
           made.insert(made.begin(), square);
         }
         return made;
       }},
      {"nodes",
       [this]()
       {
         std::vector<GRPSUBJECT*> made;
         for (int i = 0; i < 3; i++)
           made.insert(made.begin(), scene->CreateNode());
         return made;
       }},
      {"cameras",
       [this]()
       {
         std::vector<GRPSUBJECT*> made;
         for (int i = 0; i < 3; i++)
           made.insert(made.begin(), scene->CreateCamera());
         return made;
       }},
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
      const std::vector<GRPSUBJECT*> made = kind.make();
      ASSERT_EQ(made.size(), 3u);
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
