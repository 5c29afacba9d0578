// Descriptions loaded whole through the front end: a character with every section becomes the object
// its file names, playing its default state; the skinned sample described over its layer files moves
// as the authoring tool's reference meshes; and every failure leaves the object, its logic and the
// ownership as they were.
#include "DescriptionTestSupport.h"
#include "SkinTestSupport.h"

#include "AIAnimation.h"
#include "AICommand.h"
#include "AIController.h"
#include "AILogic.h"
#include "AIOverlay.h"
#include "AIState.h"
#include "AITrack.h"
#include "GRPAnimationControl.h"
#include "GRPAnimationLayer.h"
#include "GRPAnimationStack.h"
#include "GRPAnimationStackMilestone.h"
#include "GRPAnimationTime.h"
#include "GRPCamera.h"
#include "GRPFont.h"
#include "GRPFontManager.h"
#include "GRPLight.h"
#include "GRPMaterial.h"
#include "GRPPass.h"
#include "GRPScene.h"
#include "GRPShaderProgram.h"
#include "GRPTextElement.h"
#include "GRPTexture.h"
#include "GRPUserDataContainer.h"
#include "SNDAnimationListener.h"
#include "SNDElement.h"
#include "XVariant.h"

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>
#include <vector>

using namespace loadertest;

namespace
{
constexpr int64_t SECOND = 46186158000ll;

class GRPFile3DXMLTest : public DescriptionFixture
{
protected:
  static std::string Text(const XSTRING* text) { return text ? Narrow(text->Get()) : std::string("(none)"); }

  // The milestones of the stack that are sound listeners.
  static std::vector<SNDANIMATIONLISTENER*> Listeners(GRPANIMATIONSTACK* stack)
  {
    std::vector<SNDANIMATIONLISTENER*> found;
    for (uint32_t index = 0; index < stack->GetMilestones()->GetSize(); index++)
      if (auto* listener = dynamic_cast<SNDANIMATIONLISTENER*>(stack->GetMilestones()->Get(index)))
        found.push_back(listener);
    return found;
  }

  // A description over the body layer with the given sections.
  std::string OverBody(const std::string& sections)
  {
    return R"(<c><definitions><d name="BODY" value="1"/></definitions>
      <layers><layer file="body.fbx" id="BODY" flags="All"/></layers>)" +
           sections + "</c>";
  }
};

// Counts the reader's progress notifications and stops the load at the one given (0: never).
class PROGRESSWATCH : public GRPOBSERVER
{
public:
  explicit PROGRESSWATCH(int stopat) : stopat(stopat) {}
  bool Notify(int32_t code, GRPSUBJECT* subject) override
  {
    GRPFILE3D* reader = dynamic_cast<GRPFILE3D*>(subject);
    if (code != GRPMSG_PROGRESS || !reader)
      return true;
    count++;
    highest = std::max(highest, reader->GetProgress());
    if (count == stopat)
      reader->SetAbort(true);
    return true;
  }
  int stopat;
  int count = 0;
  float highest = 0.0f;
};
} // namespace

TEST_F(GRPFile3DXMLTest, FrontEndChoosesTheDescriptionReader)
{
  Description("scene.XML", "<scene><definitions/></scene>");
  GRPFILE3D front;
  std::unique_ptr<GRPOBJECT> object(front.Load(Path("graphics/scene.XML").c_str()));
  ASSERT_TRUE(object) << filetest::TraceLines();
  EXPECT_NE(nullptr, dynamic_cast<GRPFILE3DXML*>(front.GetReader()));
  // A description without sections still gives the object a logic of its own, with controller 0.
  ASSERT_NE(nullptr, object->GetLogic());
  EXPECT_EQ(1u, object->GetLogic()->GetControllers()->GetSize());
  EXPECT_EQ(object.get(), object->GetLogic()->GetControllers()->Get(0)->GetObject());
}

TEST_F(GRPFile3DXMLTest, CharacterWithEverySectionBuildsWhatItNames)
{
  // The light as the body file gives it, before the description's corrections.
  std::unique_ptr<GRPOBJECT> plain(Load(Path("graphics/body.fbx")));
  ASSERT_TRUE(plain);
  GRPLIGHT* plainlamp = plain->FindLight(XT("Model::Lamp"));
  ASSERT_NE(nullptr, plainlamp);

  GRPSCENE scene;
  ASSERT_TRUE(scene.CreateViewport(GRPSCENESETUP_MAINPASS));
  std::unique_ptr<GRPOBJECT> object(LoadDescription("character.xml", nullptr, &scene));
  ASSERT_TRUE(object) << filetest::TraceLines();

  // ---- Logic: the first definition of ST_IDLE (1) is the default state ----
  AI::LOGIC* logic = object->GetLogic();
  ASSERT_NE(nullptr, logic);
  ASSERT_EQ(1u, logic->GetControllers()->GetSize());
  AI::CONTROLLER* controller = logic->GetControllers()->Get(0);
  EXPECT_EQ(1u, controller->GetDefaultStateID());
  EXPECT_FALSE(controller->IsVerbose());
  ASSERT_EQ(3u, controller->GetStates()->GetSize());
  AI::STATE* idle = controller->GetStates()->Get(1);
  ASSERT_NE(nullptr, idle);
  EXPECT_EQ("ST_IDLE", Text(idle->GetName()));
  ASSERT_EQ(2u, idle->GetTracks()->GetSize());
  EXPECT_EQ("main", Text(idle->GetTracks()->Get(0)->GetName()));
  EXPECT_EQ("extra", Text(idle->GetTracks()->Get(1)->GetName()));
  struct STEP
  {
    uint32_t state;
    uint32_t track;
    uint32_t stack;
    uint32_t loops;
    int32_t milestone;
    int32_t acceptance;
    uint32_t start;
    uint32_t end;
    uint32_t attached;
  };
  const STEP steps[] = {{1, 0, 8, 0, -1, AI::ACCEPTANCE_ALWAYS, 0, AI::ANIMATIONEND_PAUSE, 0},
                        {1, 1, 101, 2, 0, AI::ACCEPTANCE_NEVER, 0, 0, 1},
                        {3, 0, 101, 1, -1, AI::ACCEPTANCE_FINISHED, AI::ANIMATIONEND_FORWARD, AI::ANIMATIONEND_NOTIFY, 0},
                        {8, 0, 8, 3, 0, AI::ACCEPTANCE_NEVER, 0, 0, 0}};
  for (const STEP& item : steps)
  {
    AI::STATE* state = controller->GetStates()->Get(item.state);
    ASSERT_NE(nullptr, state) << item.state;
    AI::TRACK* track = state->GetTracks()->Get(item.track);
    ASSERT_NE(nullptr, track) << item.state;
    ASSERT_EQ(1u, track->GetAnimations()->GetSize()) << item.state;
    AI::ANIMATION* step = track->GetAnimations()->Get(0);
    EXPECT_EQ(item.stack, step->GetStackID()) << item.state;
    EXPECT_EQ(item.loops, step->GetLoops()) << item.state;
    EXPECT_EQ(item.milestone, step->GetMilestone()) << item.state;
    EXPECT_EQ(item.acceptance, step->GetAcceptance()) << item.state;
    EXPECT_EQ(item.start, step->GetStartFlags()) << item.state;
    EXPECT_EQ(item.end, step->GetEndFlags()) << item.state;
    EXPECT_EQ(item.attached, step->GetAttachedAnimations()->GetSize()) << item.state;
  }
  AI::ANIMATION* attached = idle->GetTracks()->Get(1)->GetAnimations()->Get(0)->GetAttachedAnimations()->Get(0);
  EXPECT_EQ(100u, attached->GetStackID());
  EXPECT_EQ(3u, attached->GetLoops());
  EXPECT_EQ(1, attached->GetMilestone());
  EXPECT_EQ((std::vector<uint32_t>{3, 8}),
            (std::vector<uint32_t>{idle->GetAcceptList()->Get(0), idle->GetAcceptList()->Get(1)}));
  EXPECT_EQ(2u, idle->GetAcceptList()->GetSize());
  ASSERT_EQ(1u, idle->GetRejectList()->GetSize());
  EXPECT_EQ(15u, idle->GetRejectList()->Get(0));

  // ---- Overlays and commands ----
  ASSERT_EQ(1u, controller->GetOverlays()->GetSize());
  AI::OVERLAY* overlay = controller->GetOverlays()->Get(101);
  ASSERT_NE(nullptr, overlay);
  EXPECT_EQ(101u, overlay->GetAnimationID());
  EXPECT_EQ(AI::OVERLAYSTATUS_PAUSED, overlay->GetStatus());
  EXPECT_EQ("L_STEP", Text(overlay->GetName()));
  EXPECT_EQ(controller, overlay->GetController());
  ASSERT_EQ(1u, overlay->GetValidStates()->GetSize());
  EXPECT_EQ(8u, overlay->GetValidStates()->Get(0));
  ASSERT_EQ(1u, overlay->GetLinkedOverlays()->GetSize());
  EXPECT_EQ(static_cast<uint32_t>(AI::OVERLAYSTATUS_INACTIVE), overlay->GetLinkedOverlays()->Get(100));

  XMAP<uint32_t, AI::COMMAND*>* commands = controller->GetKeyCommands();
  ASSERT_EQ(4u, commands->GetSize());
  EXPECT_EQ(AI::COMMANDTYPE_CHANGESTATE, commands->Get(200)->GetType());
  EXPECT_EQ(3u, commands->Get(200)->GetTarget());
  EXPECT_EQ(AI::COMMANDTYPE_PUSHSTATE, commands->Get(201)->GetType());
  EXPECT_EQ(8u, commands->Get(201)->GetTarget());
  EXPECT_EQ(AI::COMMANDTYPE_CHANGEOVERLAY, commands->Get(202)->GetType());
  EXPECT_EQ(1u, commands->Get(202)->GetOverlayStatuses()->Get(101));
  EXPECT_EQ(AI::COMMANDTYPE_ALTERPROPERTY, commands->Get(203)->GetType());
  EXPECT_FLOAT_EQ(1.5f, commands->Get(203)->GetVariableValues()->Get(300)->GetFloat());
  EXPECT_EQ("brute", Narrow(commands->Get(203)->GetVariableValues()->Get(301)->GetString()));

  // ---- Layers: one stack per file under its id, set up as the layer says ----
  GRPANIMATIONCONTROL* control = object->GetAnimationControl();
  ASSERT_EQ(3u, control->GetStacks()->GetSize());
  GRPANIMATIONSTACK* body = control->GetStack(100);
  GRPANIMATIONSTACK* wave = control->GetStack(8);
  GRPANIMATIONSTACK* step = control->GetStack(101);
  ASSERT_TRUE(body && wave && step);
  EXPECT_EQ("wave", Text(wave->GetName()));
  EXPECT_FLOAT_EQ(2.0f, wave->GetSpeed());
  EXPECT_EQ(1, wave->GetLoopMode());
  EXPECT_EQ(SECOND, wave->GetMaxTime());
  EXPECT_EQ(2, step->GetLoopMode());
  // Frames 10 and 40 of a two-second stack at 30 frames a second.
  EXPECT_EQ(2 * SECOND * 10 / 60, step->GetMinTime());
  EXPECT_EQ(2 * SECOND * 40 / 60, step->GetMaxTime());
  EXPECT_TRUE(step->IsDefaultActive());
  EXPECT_FALSE(wave->IsDefaultActive());
  EXPECT_FALSE(body->IsDefaultActive());
  EXPECT_FALSE(control->GetReverseUpdateOrder());
  // The wave's curve reaches the body's arm: the layers were linked.
  GRPNODE* arm = object->FindNode(XT("Model::Arm"));
  ASSERT_NE(nullptr, arm);
  wave->GetLayer(0)->SetCurrentTime(SECOND / 2);
  wave->GetLayer(0)->Update(0);
  arm->Update();
  EXPECT_NEAR(15.0, arm->GetPosition()->x, 1e-3);

  // ---- Milestones, and the sounds on their layers ----
  GRPANIMATIONSTACKMILESTONE* hit = wave->GetMilestone(0);
  ASSERT_NE(nullptr, hit);
  EXPECT_EQ(nullptr, dynamic_cast<SNDANIMATIONLISTENER*>(hit));
  EXPECT_EQ(1008u, hit->GetGUID());
  EXPECT_EQ("M_HIT", Text(hit->GetName()));
  EXPECT_EQ(GRPANIMATIONSTACKMILESTONE_NOTIFY, hit->GetType());
  EXPECT_EQ(2, hit->GetPasses());
  EXPECT_FLOAT_EQ(10.0f, hit->GetStartFrame());
  EXPECT_FLOAT_EQ(12.0f, hit->GetEndFrame());
  EXPECT_EQ(SECOND * 10 / 30, hit->GetStartTime());
  GRPANIMATIONSTACKMILESTONE* stop = step->GetMilestone(0);
  ASSERT_NE(nullptr, stop);
  EXPECT_EQ(GRPANIMATIONSTACKMILESTONE_HARDSTOP, stop->GetType());
  EXPECT_EQ(1009u, stop->GetGUID());

  const std::vector<SNDANIMATIONLISTENER*> listeners = Listeners(wave);
  ASSERT_EQ(2u, listeners.size());
  SNDANIMATIONLISTENER* sample = listeners[0];
  EXPECT_EQ(SNDANIMATIONLISTENER_PLAY, sample->GetSoundType());
  EXPECT_EQ("hit.ogg", Narrow(sample->GetFile().Get()));
  EXPECT_EQ("hits", Narrow(sample->GetSoundName().Get()));
  // The sound's volume times the master volume times the sample's.
  EXPECT_FLOAT_EQ(0.5f * 0.8f * 0.5f, sample->GetVolume());
  EXPECT_EQ(2, sample->GetPasses());
  // "+2" from the first frame, "-1" from the last (frame 30 of the one-second stack).
  EXPECT_FLOAT_EQ(2.0f, sample->GetStartFrame());
  EXPECT_FLOAT_EQ(29.0f, sample->GetEndFrame());
  EXPECT_EQ(8u, sample->GetGUID());
  EXPECT_NE(nullptr, sample->GetSound(0));
  SNDANIMATIONLISTENER* playlist = listeners[1];
  EXPECT_EQ(SNDANIMATIONLISTENER_PLAYLIST, playlist->GetSoundType());
  EXPECT_EQ(2u, playlist->GetKey());
  EXPECT_EQ(2u, playlist->GetSoundCount());
  EXPECT_FLOAT_EQ(0.8f, playlist->GetVolume());
  EXPECT_FLOAT_EQ(3.0f, playlist->GetStartFrame());
  EXPECT_FLOAT_EQ(4.0f, playlist->GetEndFrame());
  const auto* hits = SNDANIMATIONMANAGER::GetInstance()->FindPlaylist(XT("hits"));
  ASSERT_NE(nullptr, hits);
  EXPECT_EQ(2u, hits->size());
  SNDELEMENT* music = sound->GetFile(XT("ko.ogg"), false);
  ASSERT_NE(nullptr, music);
  EXPECT_TRUE(music->IsLoop());
  EXPECT_FLOAT_EQ(0.5f, music->GetVolume());

  // ---- Elements and materials ----
  GRPELEMENT* bodyelement = object->FindElementByNodeName(XT("Model::Body"));
  ASSERT_NE(nullptr, bodyelement);
  EXPECT_EQ(7, bodyelement->GetPriority());
  EXPECT_FLOAT_EQ(0.0f, bodyelement->GetAlpha());
  ASSERT_NE(nullptr, bodyelement->GetProgram());
  EXPECT_EQ("Texture", Text(bodyelement->GetProgram()->GetName()));
  GRPMATERIAL* skin = GRPMATERIALLIBRARY::GetInstance()->FindMaterial(XT("Skin"));
  ASSERT_NE(nullptr, skin);
  EXPECT_EQ(skin, bodyelement->GetNode()->GetMaterial());
  ASSERT_NE(nullptr, skin->GetLayer(GRPFILE3DXML_MATERIALLAYER_DIFFUSE));
  EXPECT_EQ("tile.png", Text(skin->GetLayer(GRPFILE3DXML_MATERIALLAYER_DIFFUSE)->GetName()));
  EXPECT_EQ(nullptr, skin->GetLayer(GRPFILE3DXML_MATERIALLAYER_ENVIRONMENT));
  // An unknown program name is reported; the element keeps the program it had.
  GRPELEMENT* hand = object->FindElementByNodeName(XT("Model::Hand"));
  ASSERT_NE(nullptr, hand);
  EXPECT_NE(nullptr, hand->GetProgram());
  EXPECT_TRUE(Traced("no shader program is named NoSuchProgram"));

  // ---- Passes ----
  GRPPASS* glow = GRPPASSMANAGER::GetInstance()->FindPass(XT("Glow"));
  ASSERT_NE(nullptr, glow);
  EXPECT_EQ(300, glow->GetPriority());
  EXPECT_EQ(0x4100u, glow->GetClearMask());
  EXPECT_TRUE(glow->IsClone());
  const GRPRECTBASE<float> rect = glow->GetRect();
  EXPECT_FLOAT_EQ(0.1f, rect.x1);
  EXPECT_FLOAT_EQ(0.2f, rect.y1);
  EXPECT_FLOAT_EQ(0.9f, rect.x2);
  EXPECT_FLOAT_EQ(0.8f, rect.y2);
  EXPECT_EQ(object->FindCamera(XT("Model::Eye")), glow->GetCamera());
  EXPECT_NE(nullptr, glow->GetCamera());
  ASSERT_EQ(1u, glow->GetElementList()->GetSize());
  EXPECT_EQ(bodyelement, glow->GetElementList()->GetFirstNode()->GetData());
  ASSERT_EQ(1u, object->GetPasses()->GetSize());
  EXPECT_EQ(glow, object->GetPasses()->Get(0));
  // The main pass takes its settings, and no element.
  EXPECT_EQ(0x400u, scene.GetMainPass()->GetClearMask());

  // ---- Texts ----
  ASSERT_EQ(1u, object->GetTexts()->GetSize());
  GRPTEXTELEMENT* label = object->GetTexts()->Get(0);
  EXPECT_EQ("Model::Label", Text(label->GetName()));
  EXPECT_EQ("AO", Narrow(label->GetText().Get()));
  EXPECT_EQ("%.1f", Narrow(label->GetFormat().Get()));
  EXPECT_EQ(1, label->GetAlign());
  GRPFONT* font = GRPOBJECTBUILDER::GetInstance()->GetFontManager()->GetFont(XT("tiny.ttf"));
  ASSERT_NE(nullptr, font);
  EXPECT_EQ(font, label->GetFont());
  EXPECT_EQ(2, font->GetAttributes()->quality);
  EXPECT_NE(nullptr, label->GetProgram());
  EXPECT_FLOAT_EQ(0.5f * font->GetSpaceAdvance(), label->GetAlignTool()->cell.x);
  EXPECT_FLOAT_EQ(0.25f, label->GetAlignTool()->spacing.x);
  EXPECT_EQ(160u, label->GetAlignTool()->distribution);
  EXPECT_NE(nullptr, label->GetMesh());
  GRPUSERDATACONTAINER* properties = object->FindNode(XT("Model::Label"))->GetUserDataContainer();
  EXPECT_EQ("tiny", Text(properties->Get(XT("Font"))));
  EXPECT_EQ("%.1f", Text(properties->Get(XT("UserMask"))));
  EXPECT_EQ("", Text(properties->Get(XT("Color"))));

  // ---- Lights and strings ----
  GRPLIGHT* lamp = object->FindLight(XT("Model::Lamp"));
  ASSERT_NE(nullptr, lamp);
  EXPECT_FLOAT_EQ(plainlamp->GetMultiplier() * 2.0f, lamp->GetMultiplier());
  EXPECT_FLOAT_EQ(plainlamp->GetConstantAttenuation() + 0.5f, lamp->GetConstantAttenuation());
  EXPECT_FLOAT_EQ(plainlamp->GetLinearAttenuation() + 0.25f, lamp->GetLinearAttenuation());
  EXPECT_FLOAT_EQ(plainlamp->GetQuadraticAttenuation(), lamp->GetQuadraticAttenuation());
  GRPUSERDATACONTAINER* strings = object->GetNode()->GetUserDataContainer();
  EXPECT_EQ("Hello", Text(strings->Get(XT("greeting"))));
  EXPECT_EQ("", Text(strings->Get(XT("farewell"))));

  // ---- After the load the default state runs and the control plays ----
  EXPECT_EQ(1u, controller->GetCurrentStateID());
  EXPECT_EQ(GRPANIMATIONSTATE_PLAYING, control->GetState());
  EXPECT_TRUE(wave->IsActive());
  EXPECT_TRUE(step->IsActive());
  EXPECT_TRUE(body->IsActive());
  logic->Update(nullptr);
  EXPECT_EQ(1u, controller->GetCurrentStateID());
  EXPECT_TRUE(controller->RequestState(3));
  EXPECT_EQ(3u, controller->GetCurrentStateID());
}

// The skinned sample over its own files: the body triangulated by the test's script, then its wiggle
// and spin as animation layers. The wiggle state, the default, plays the wiggle stack; posed at frames
// 10 and 18 the skinned vertices match the authoring tool's meshes, as the reader's own check of the
// two files does.
TEST_F(GRPFile3DXMLTest, SkinnedSampleDescriptionPlaysItsWiggleState)
{
  const std::string script = TestScript("triangulate_fbx.py").string();
  ASSERT_EQ(0, filetest::RunCommand("python3 '" + script + "' '" +
                                    DataFile("fbx-samples/maya_game_sausage_7500_ascii.fbx").string() + "' '" +
                                    (Graphics() / "sausage.fbx").string() + "'"));
  CopyData("fbx-samples/maya_game_sausage_7500_ascii_wiggle.fbx", "graphics/wiggle.fbx");
  CopyData("fbx-samples/maya_game_sausage_7500_ascii_spin.fbx", "graphics/spin.fbx");
  Description("sausage.xml", R"(<sausage>
    <definitions><d name="BODY" value="0"/><d name="WIGGLE" value="1"/><d name="SPIN" value="2"/>
      <d name="ST_WIGGLE" value="5"/><d name="ST_SPIN" value="6"/></definitions>
    <layers>
      <layer file="sausage.fbx" id="BODY" flags="All"/>
      <layer file="wiggle.fbx" id="WIGGLE" flags="Animation"/>
      <layer file="spin.fbx" id="SPIN" flags="Animation"/>
    </layers>
    <states default="ST_WIGGLE">
      <wiggle id="ST_WIGGLE"><animations><a id="WIGGLE" accept="always"/></animations>
        <transitions><transition id="ST_SPIN"/></transitions></wiggle>
      <spin id="ST_SPIN"><animations><a id="SPIN"/></animations></spin>
    </states>
  </sausage>)");
  std::unique_ptr<GRPOBJECT> object(LoadDescription("sausage.xml"));
  ASSERT_TRUE(object) << filetest::TraceLines();

  // One stack per layer file that holds a take, under the layer's id; the body file holds none.
  GRPANIMATIONCONTROL* control = object->GetAnimationControl();
  ASSERT_EQ(2u, control->GetStacks()->GetSize());
  GRPANIMATIONSTACK* wiggle = control->GetStack(1);
  ASSERT_NE(nullptr, wiggle);
  EXPECT_EQ("wiggle", Text(wiggle->GetName()));
  ASSERT_NE(nullptr, control->GetStack(2));
  EXPECT_EQ("spin", Text(control->GetStack(2)->GetName()));
  EXPECT_EQ(20 * skintest::FRAMETICKS, wiggle->GetMaxTime());
  EXPECT_EQ(5u, object->GetLogic()->GetControllers()->Get(0)->GetCurrentStateID());
  EXPECT_TRUE(wiggle->IsActive());
  EXPECT_FALSE(control->GetStack(2)->IsActive());
  ASSERT_EQ(1u, object->GetElements()->GetSize());
  GRPELEMENT* element = object->GetElements()->Get(0);
  ASSERT_NE(nullptr, element->GetSkin());

  for (int frame : {10, 18})
  {
    // The stack advances its layers, whose curves move the body's bones: the wiggle file's own
    // limbs stay unbound, so a pose that moves shows the layers linked to the body.
    GRPANIMATIONLAYER* layer = wiggle->GetLayer(0);
    ASSERT_NE(nullptr, layer);
    wiggle->Update(frame * skintest::FRAMETICKS - layer->GetCurrentTime());
    XVECTOR<GRPNODE*>* nodes = object->GetNodes();
    for (uint32_t index = 0; index < nodes->GetSize(); index++)
      nodes->Get(index)->Update();
    for (uint32_t index = 0; index < nodes->GetSize(); index++)
      nodes->Get(index)->UpdateWorldMatrix();
    const std::vector<skintest::VEC3> reference =
        skintest::ObjPositions(DataFile("fbx-samples/maya_game_sausage_wiggle_" + std::to_string(frame) + ".obj"));
    ASSERT_EQ(24u, reference.size());
    EXPECT_LT(skintest::WorstSkinnedDifference(element, reference), skintest::TOLERANCE) << "frame " << frame;
  }
}

TEST_F(GRPFile3DXMLTest, FailedLoadsLeaveTheObjectAndItsLogicAsTheyWere)
{
  WriteText("graphics/broken.fbx", "; FBX\nObjects:  {\n}\n");
  struct CASE
  {
    const char* name;
    std::string document;
    const char* trace;
  };
  const std::vector<CASE> cases = {
      {"missing layer",
       R"(<c><definitions><d name="BODY" value="1"/></definitions><layers><layer file="absent.fbx" id="BODY"/></layers></c>)",
       "Error loading layer[0]: absent.fbx"},
      {"broken layer",
       R"(<c><definitions><d name="BODY" value="1"/><d name="MORE" value="2"/></definitions>
        <layers><layer file="body.fbx" id="BODY" flags="All"/><layer file="broken.fbx" id="MORE"/></layers></c>)",
       "Error loading layer[1]: broken.fbx"},
      {"missing texture", OverBody(R"(<materials><material name="Gone"><l file="absent.png"/></material></materials>)"),
       "the texture absent.png of the material Gone cannot be made"},
      {"missing font", OverBody(R"(<config><font name="gone.ttf" file="absent.ttf"/></config>)"), "TTF file not loaded!"},
      {"layer without id", R"(<c><layers><layer file="body.fbx"/></layers></c>)", "Error parsing XML"},
      // A document without any element fails to decode.
      {"no root", "", "Unable to decode XML file"},
  };
  for (const CASE& item : cases)
  {
    Description("failing.xml", item.document);
    // A supplied object: never deleted (the sanitizers see a second delete), its logic kept.
    GRPOBJECT* supplied = new GRPOBJECT();
    AI::LOGIC* previous = new AI::LOGIC();
    supplied->SetLogic(previous);
    filetest::TraceLines().clear();
    EXPECT_EQ(nullptr, LoadDescription("failing.xml", supplied)) << item.name;
    EXPECT_TRUE(Traced(item.trace)) << item.name << "\n" << filetest::TraceLines();
    EXPECT_EQ(previous, supplied->GetLogic()) << item.name;
    delete supplied;
    // An object the front end made is deleted once; nothing leaks.
    EXPECT_EQ(nullptr, LoadDescription("failing.xml")) << item.name;
  }

  // A file that is not there: the message, and nothing made.
  GRPOBJECT supplied;
  EXPECT_EQ(nullptr, LoadDescription("absent.xml", &supplied));
  EXPECT_TRUE(Traced("Unable to open XML file"));
  EXPECT_EQ(nullptr, supplied.GetLogic());
}

TEST_F(GRPFile3DXMLTest, LoadingAgainReplacesTheLogicOnceTheFileIsBuilt)
{
  std::unique_ptr<GRPOBJECT> object(LoadDescription("character.xml"));
  ASSERT_TRUE(object) << filetest::TraceLines();
  AI::LOGIC* first = object->GetLogic();
  Description("again.xml", R"(<c><definitions><d name="S" value="42"/></definitions><states default="S"><s id="S"/></states></c>)");
  ASSERT_EQ(object.get(), LoadDescription("again.xml", object.get()));
  ASSERT_NE(nullptr, object->GetLogic());
  EXPECT_NE(first, object->GetLogic());
  AI::CONTROLLER* controller = object->GetLogic()->GetControllers()->Get(0);
  EXPECT_EQ(42u, controller->GetCurrentStateID());
  EXPECT_EQ(1u, controller->GetStates()->GetSize());
}

TEST_F(GRPFile3DXMLTest, ProgressStaysWithinItsRangeAndTheStopFlagFailsTheLoad)
{
  // A whole load: every notification comes with the reader as subject, and it ends at 100.
  PROGRESSWATCH whole(0);
  {
    GRPFILE3D front;
    front.AddObserver(&whole);
    std::unique_ptr<GRPOBJECT> object(front.Load(Path("graphics/character.xml").c_str()));
    ASSERT_TRUE(object) << filetest::TraceLines();
    EXPECT_FLOAT_EQ(100.0f, front.GetReader()->GetProgress());
  }
  ASSERT_GT(whole.count, 3);
  EXPECT_LE(whole.highest, 100.0f);

  // Stopped at any of those notifications, the load fails and the object keeps its logic.
  for (int stopat = 1; stopat <= whole.count; stopat++)
  {
    GRPOBJECT* supplied = new GRPOBJECT();
    AI::LOGIC* previous = new AI::LOGIC();
    supplied->SetLogic(previous);
    PROGRESSWATCH watch(stopat);
    GRPFILE3D front;
    front.SetObject(supplied);
    front.AddObserver(&watch);
    filetest::TraceLines().clear();
    EXPECT_EQ(nullptr, front.Load(Path("graphics/character.xml").c_str())) << stopat;
    EXPECT_TRUE(Traced("was stopped")) << stopat;
    EXPECT_EQ(previous, supplied->GetLogic()) << stopat;
    delete supplied;
  }
}

TEST_F(GRPFile3DXMLTest, SoundSwitchOffMakesNoSoundsAndTheLoadSucceeds)
{
  GRPAPPLICATIONCONFIG::SetGlobalSoundActive(false);
  GRPFILE3D front;
  std::unique_ptr<GRPOBJECT> object(front.Load(Path("graphics/character.xml").c_str()));
  ASSERT_TRUE(object) << filetest::TraceLines();
  GRPANIMATIONSTACK* wave = object->GetAnimationControl()->GetStack(8);
  ASSERT_NE(nullptr, wave);
  EXPECT_TRUE(Listeners(wave).empty());
  EXPECT_EQ(1u, wave->GetMilestones()->GetSize());
  EXPECT_EQ(nullptr, SNDANIMATIONMANAGER::GetInstance()->FindPlaylist(XT("hits")));
  EXPECT_EQ(nullptr, sound->GetFile(XT("ko.ogg"), false));
  // One part of the progress per layer, none for the samples.
  EXPECT_EQ(3u, front.GetReader()->GetPartialProgress()->GetSize());
}

TEST_F(GRPFile3DXMLTest, NamesAndSoundsThatCannotBeFoundAreSkipped)
{
  Description("skips.xml", OverBody(R"(<audio><definitions><d name="S" value="7"/></definitions>
      <media><playlist name="p"><sample id="S" file="absent.ogg"/></playlist></media>
      <musics><music name="theme"/></musics>
      <sounds><l id="BODY"><sound sample="S"/><sound name="p"/></l><other id="S"><sound sample="S"/></other></sounds></audio>
    <elements><element name="Model::Nowhere" priority="3"/><element name="Model::Body" material="NoSuchMaterial"/></elements>
    <texts><text name="Model::Nowhere" mask="%f"/><text name="Model::Arm" font="missing" mask="%f"/>
      <text name="Model::Label" font="tiny"/></texts>
    <config><light name="Nowhere" multiplier="3"/></config>)"));
  std::unique_ptr<GRPOBJECT> object(LoadDescription("skips.xml"));
  ASSERT_TRUE(object) << filetest::TraceLines();
  EXPECT_TRUE(Traced(" GRPFILE3DXML::LoadModel() : body Unable to load sound absent.ogg"));
  EXPECT_TRUE(Traced(" GRPFILE3DXML::LoadModel() : Unable to load music "));
  EXPECT_TRUE(Traced("no material is named NoSuchMaterial"));
  // A sample id 0 without a playlist type makes no listener; the sound on a missing layer neither.
  EXPECT_TRUE(Listeners(object->GetAnimationControl()->GetStack(1)).empty());
  // No text for a missing font, nor for a locator whose text has no mask.
  EXPECT_TRUE(object->GetTexts()->IsEmpty());
  EXPECT_EQ("", Text(object->FindNode(XT("Model::Label"))->GetUserDataContainer()->Get(XT("UserMask"))));
}
