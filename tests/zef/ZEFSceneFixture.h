// The scene file tests' common ground: a temporary resource root with a graphics folder holding a BMP
// image and a fonts folder holding a small TrueType font, the Linux and graphics factories, the shader
// and material libraries, the font manager, and one object built in code that holds something of every
// kind a scene file stores (nodes with pivots and user properties, skin limbs, a camera and a light,
// elements with a shared mesh, a morph deformer and a skin, materials with texture layers, stacks,
// layers, curves, animation nodes on every target kind, milestones, texts on locators in a registered
// font, and an animation logic with every kind of record). The object is built in the form a loader
// leaves it (texts made, skins and deformers initialised, animation reset, the logic in its default
// state and the animation playing), so that what a file gives back can be compared with it as it is.
#pragma once

#include "../foundation/FileTestSupport.h"
#include "../graphics/render/BmpFixture.h"
#include "../graphics/render/GRPTestGraphicsFactory.h"

#include "AIAnimation.h"
#include "AICommand.h"
#include "AIController.h"
#include "AILogic.h"
#include "AIOverlay.h"
#include "AIState.h"
#include "AITrack.h"
#include "GRPAnimationControl.h"
#include "GRPAnimationCurve.h"
#include "GRPAnimationLayer.h"
#include "GRPAnimationNode.h"
#include "GRPAnimationStack.h"
#include "GRPAnimationStackMilestone.h"
#include "GRPCamera.h"
#include "GRPDeformer.h"
#include "GRPElement.h"
#include "GRPFile3DZEF.h"
#include "GRPFont.h"
#include "GRPFontAttributes.h"
#include "GRPFontManager.h"
#include "GRPLight.h"
#include "GRPMaterial.h"
#include "GRPMaterialLibrary.h"
#include "GRPMesh.h"
#include "GRPNode.h"
#include "GRPObject.h"
#include "GRPObjectBuilder.h"
#include "GRPScene.h"
#include "GRPShaderLibrary.h"
#include "GRPSkin.h"
#include "GRPSkinCluster.h"
#include "GRPSkinLimb.h"
#include "GRPSkinPose.h"
#include "GRPSubDeformer.h"
#include "GRPTextElement.h"
#include "GRPTexture.h"
#include "XPath.h"
#include "XPathsManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace zeftest
{
// Ticks of one second.
constexpr int64_t SECOND = 46186158000;
// The font of the texts, under the name the locators ask for ("Font" "tiny" with ".ttf" added).
constexpr const XCHAR* FONTNAME = XT("tiny.ttf");

// The parts of the built object that the tests look at.
struct SCENEPARTS
{
  GRPOBJECT* object = nullptr;
  GRPNODE* root = nullptr;
  GRPNODE* hips = nullptr;
  GRPSKINLIMB* arm = nullptr;
  GRPSKINLIMB* hand = nullptr;
  GRPNODE* lampnode = nullptr;
  GRPCAMERA* camera = nullptr;
  GRPLIGHT* light = nullptr;
  GRPELEMENT* body = nullptr;
  GRPELEMENT* copy = nullptr;
  GRPELEMENT* prop = nullptr;
  GRPDEFORMER* deformer = nullptr;
  GRPSKIN* skin = nullptr;
  GRPMATERIAL* material = nullptr;
  GRPTEXTURE* texture = nullptr;
  GRPANIMATIONSTACK* punch = nullptr;
  GRPNODE* sign = nullptr;
  GRPFONT* font = nullptr;
  AI::LOGIC* logic = nullptr;
  AI::CONTROLLER* moves = nullptr;
  // The parts the engine leaves to their maker.
  std::vector<std::unique_ptr<GRPSKINCLUSTER>> clusters;
  std::vector<std::unique_ptr<GRPSKINPOSE>> poses;
};

inline std::string Narrow(const XCHAR* text)
{
  std::string out;
  for (; text && *text; text++)
    out += static_cast<char>(*text);
  return out;
}

inline std::u16string Wide(const std::string& text)
{
  return std::u16string(text.begin(), text.end());
}

class ZEFSceneFixture : public filetest::FilesFixture
{
protected:
  void SetUp() override
  {
    FilesFixture::SetUp();
    std::filesystem::create_directories(root / "graphics");
    filetest::WriteBytes(root / "graphics" / "wall.bmp", Bmp(4, 2, 9));
    std::filesystem::create_directories(root / "fonts");
    std::filesystem::copy_file(std::filesystem::path(OSTREL_TEST_DATA) / "fonts" / "tiny.ttf",
                               root / "fonts" / "tiny.ttf");
    XPATHSMANAGER* paths = XPATHSMANAGER::GetInstance();
    ASSERT_NE(paths, nullptr);
    paths->AddPathSection(XPATHSMANAGERSECTIONTYPE_ROOT, Wide(root.string()).c_str());
    paths->AddPathSection(XPATHSMANAGERSECTIONTYPE_GRAPHICS, XT("graphics"));
    paths->AddPathSection(XPATHSMANAGERSECTIONTYPE_FONTS, XT("fonts"));
    GRPSHADERLIBRARY* programs = GRPSHADERLIBRARY::GetInstance();
    ASSERT_NE(programs, nullptr);
    // Two programs are enough for the scene and keep the files small; nothing compiles them.
    ASSERT_TRUE(programs->AddProgram(0, "DOT", "DOT3", "void main(){}", "void main(){}", "textured"));
    ASSERT_TRUE(programs->AddProgram(1, "DDF", "DOTDiff", "void main(){}", "void main(){}", "diffuse"));
  }

  void TearDown() override
  {
    scene.reset();
    // After the scene: its texts share the fonts' glyph meshes.
    GRPOBJECTBUILDER::DelInstance();
    GRPMATERIALLIBRARY::DelInstance();
    GRPSHADERLIBRARY::DelInstance();
    XPATHSMANAGER::DelInstance();
    FilesFixture::TearDown();
  }

  // The image's path as a reader builds it from a texture's file name.
  static XPATH ImagePath(const XCHAR* name)
  {
    XPATH path;
    path.Create(XPATHSMANAGERSECTIONTYPE_GRAPHICS, 1, name);
    return path;
  }

  // A scene holding the object, which it then owns.
  GRPSCENE* SceneWith(GRPOBJECT* object)
  {
    scene = std::make_unique<GRPSCENE>();
    if (object)
      scene->GetObjects()->Add(object);
    return scene.get();
  }

  // The bytes of the scene saved through a file, or empty when Save refused it.
  std::vector<uint8_t> Save(GRPSCENE* saved, const std::string& name = "scene.zef")
  {
    GRPFILE3DZEF writer;
    writer.SetScene(saved);
    if (!writer.Save(Path(name).c_str()))
      return {};
    return filetest::ReadBytes(Native(name));
  }

  // The object a new reader makes of the bytes, null when it refuses them.
  static GRPOBJECT* Load(const std::vector<uint8_t>& bytes)
  {
    GRPFILE3DZEF reader;
    return reader.Load(bytes.data(), bytes.size());
  }

  // Empties the material library, as a new process would find it.
  static void ResetMaterials()
  {
    GRPMATERIALLIBRARY::DelInstance();
    ASSERT_NE(GRPMATERIALLIBRARY::GetInstance(), nullptr);
  }

  // Empties the font manager, as a new process would find it; the texts of its fonts must be gone.
  static void ResetFonts()
  {
    GRPOBJECTBUILDER::DelInstance();
    ASSERT_NE(GRPOBJECTBUILDER::GetInstance(), nullptr);
  }

  static GRPFONTMANAGER* Fonts() { return GRPOBJECTBUILDER::GetInstance()->GetFontManager(); }

  // The attributes the fixture's font is registered with: none of them a default.
  static GRPFONTATTRIBUTES FontAttributes()
  {
    GRPFONTATTRIBUTES attributes;
    attributes.quality = 6;
    attributes.strokedepth = 0.125f;
    attributes.strokeouterwidth = 0.01f;
    attributes.strokeinnerwidth = 0.005f;
    attributes.strokejoin = 1;
    attributes.strokeoption = 2;
    attributes.front = true;
    attributes.back = true;
    attributes.extrude = -0.25f;
    attributes.strokezoffset = 0.0625f;
    attributes.spare1 = 3;
    attributes.spare4 = 4;
    attributes.spare5 = 5;
    attributes.unifynormals = true;
    attributes.reversenormals = true;
    return attributes;
  }

  // Registers the fixture's font from the path (the fonts folder's file by default) unless a font of
  // its name is registered already.
  GRPFONT* RegisterFont(const std::filesystem::path& path = {})
  {
    const GRPFONTATTRIBUTES attributes = FontAttributes();
    const std::filesystem::path file = path.empty() ? root / "fonts" / "tiny.ttf" : path;
    EXPECT_TRUE(Fonts()->LoadFont(Wide(file.string()).c_str(), FONTNAME, &attributes));
    return Fonts()->GetFont(FONTNAME);
  }

  // The object with one of everything; see the file comment.
  SCENEPARTS BuildObject();

  std::unique_ptr<GRPSCENE> scene;
  GRPTESTGRAPHICSFACTORYSCOPE graphics;
};

namespace detail
{
inline void SetTransform(GRPNODE* node, float base)
{
  node->SetPosition(base, base + 1.5f, -base);
  node->SetRotation(10.0f + base, -20.0f, 30.5f);
  node->SetScale(1.0f, 1.0f, 1.0f);
  node->GetPosition()->w = 0.0f;
}

// Position, normal, texture coordinates, bone indices and weights, morph target 1 on a square of two
// triangles; values that make every float of the layers differ.
inline GRPMESH* SquareMesh(const XCHAR* name)
{
  GRPMESH* mesh = new GRPMESH();
  mesh->SetName(name);
  std::unique_ptr<GRPVERTEX[]> vertices(new GRPVERTEX[4]());
  for (int vertex = 0; vertex < 4; vertex++)
  {
    const float x = static_cast<float>(vertex & 1);
    const float y = static_cast<float>(vertex >> 1);
    GRPVERTEX& v = vertices[vertex];
    v.position[0] = x;
    v.position[1] = y;
    v.position[2] = 0.125f * vertex;
    v.normal[2] = 1.0f;
    v.normal[0] = -0.0f;
    v.texcoord[0] = x * 0.75f;
    v.texcoord[1] = 1.0f / 3.0f + y;
    v.boneindices[0] = 0.0f;
    v.boneindices[1] = 1.0f;
    v.boneweights[0] = 0.25f * vertex;
    v.boneweights[1] = 1.0f - 0.25f * vertex;
    v.morph[0][1] = 0.5f + vertex;
    // Values the other channels do not store: the file must not carry them either.
    v.binormal[0] = 7.0f;
    v.tangent[1] = 8.0f;
  }
  mesh->SetVertexData(std::move(vertices));
  mesh->SetNumVertex(4);
  mesh->SetIndexData(std::unique_ptr<uint16_t[]>(new uint16_t[6]{0, 1, 2, 2, 1, 3}));
  mesh->SetNumIndex(6);
  const uint16_t* indices = mesh->GetIndexData();
  for (int face = 0; face < 2; face++)
  {
    GRPFACE* record = new GRPFACE();
    for (int corner = 0; corner < 3; corner++)
      record->vertexindices[corner] = indices[face * 3 + corner];
    mesh->GetFaces().Add(record);
  }
  for (GRPVERTEX_CHANNEL channel :
       {GRPVERTEX_CHANNEL_POSITION, GRPVERTEX_CHANNEL_NORMAL, GRPVERTEX_CHANNEL_TEXCOORD,
        GRPVERTEX_CHANNEL_BONEINDICES, GRPVERTEX_CHANNEL_BONEWEIGHTS, GRPVERTEX_CHANNEL_MORPH1})
    mesh->GetChannels().Add(channel);
  mesh->SetChannelsKept(false);
  return mesh;
}

inline GRPANIMATIONCURVE* Curve(const XCHAR* name, std::initializer_list<std::pair<int64_t, double>> keys,
                                int64_t flags)
{
  GRPANIMATIONCURVE* curve = new GRPANIMATIONCURVE();
  curve->SetName(name);
  for (const auto& key : keys)
  {
    curve->GetKeyTimes().Add(key.first);
    curve->GetKeyValues().Add(key.second);
  }
  curve->GetKeyAttrFlags().Add(flags);
  for (int64_t data : {0x3F000000LL, 0LL, 0x00000D05LL, 0LL})
    curve->GetKeyAttrData().Add(data);
  curve->GetKeyAttrRefCount().Add(static_cast<uint32_t>(keys.size()));
  curve->Compile();
  return curve;
}

inline GRPANIMATIONNODE* AnimationNode(GRPANIMATIONLAYER* layer, const XCHAR* name,
                                       GRPINTERFACEANIMABLE* target, int32_t type,
                                       std::initializer_list<std::pair<uint32_t, int>> bindings)
{
  GRPANIMATIONNODE* node = new GRPANIMATIONNODE();
  node->SetName(name);
  node->SetTargetName(target->GetName()->Get());
  node->SetType(type);
  layer->AddNode(node);
  for (const auto& binding : bindings)
    node->AddCurve(binding.first, layer->GetCurves()->Get(binding.second));
  node->SetTarget(target);
  return node;
}
inline AI::ANIMATION* Step(AI::STATE* state, const XCHAR* name, uint32_t stack, uint32_t loops,
                           int32_t milestone, int32_t acceptance)
{
  AI::ANIMATION* step = new AI::ANIMATION(stack, loops, milestone);
  step->SetName(name);
  step->SetAcceptance(acceptance);
  state->AddAnimation(step);
  return step;
}

// A logic of two controllers: "moves" with states that play the stacks (one without steps), commands of
// every type and two overlays, and "calm", empty but for its default state.
inline void BuildLogic(SCENEPARTS& parts)
{
  parts.logic = new AI::LOGIC();
  parts.logic->SetName(XT("brain"));
  parts.object->SetLogic(parts.logic);
  parts.moves = new AI::CONTROLLER();
  parts.moves->SetName(XT("moves"));
  parts.moves->SetObject(parts.object);
  parts.moves->SetDefaultState(1);
  parts.logic->AddController(parts.moves);

  AI::STATE* stand = new AI::STATE(1, XT("stand"));
  stand->GetAcceptList()->Add(2);
  stand->GetAcceptList()->Add(3);
  Step(stand, XT("guard"), 7, 0, AI::ANIMATION_NOMILESTONE, AI::ACCEPTANCE_ALWAYS);
  parts.moves->AddState(1, stand);
  AI::STATE* jab = new AI::STATE(2, XT("jab"));
  jab->GetAcceptList()->Add(1);
  AI::ANIMATION* wind = Step(jab, XT("wind"), 7, 1, 0, AI::ACCEPTANCE_FINISHED);
  wind->SetStartFlags(AI::ANIMATIONEND_NOTIFY | AI::ANIMATIONEND_REWIND);
  wind->SetEndFlags(AI::ANIMATIONEND_PAUSE | AI::ANIMATIONEND_NOTIFY);
  wind->SetDone(true);
  AI::ANIMATION* recover = Step(jab, XT("recover"), 9, 2, 1, AI::ACCEPTANCE_NEVER);
  recover->SetEndFlags(AI::ANIMATIONEND_FORWARD);
  recover->AddAnimation(new AI::ANIMATION(7, 0, 0));
  recover->AddAnimation(new AI::ANIMATION(9, 0, 0));
  parts.moves->AddState(2, jab);
  parts.moves->AddState(3, new AI::STATE(3, XT("fall")));

  const struct
  {
    uint32_t id;
    int32_t type;
    uint32_t target;
    std::vector<std::pair<uint32_t, uint32_t>> statuses;
  } commands[] = {
      {0x10001, AI::COMMANDTYPE_CHANGESTATE, 2, {}},
      {0x10002,
       AI::COMMANDTYPE_CHANGEOVERLAY,
       0,
       {{9, AI::OVERLAYSTATUS_STARTED}, {11, AI::OVERLAYSTATUS_STOPPED}}},
      {3, AI::COMMANDTYPE_PUSHSTATE, 3, {}},
      {4, AI::COMMANDTYPE_ALTERPROPERTY, 0, {}},
  };
  for (const auto& entry : commands)
  {
    AI::COMMAND* command = new AI::COMMAND();
    command->SetID(entry.id);
    command->SetType(entry.type);
    command->SetTarget(entry.target);
    for (const auto& status : entry.statuses)
      command->GetOverlayStatuses()->Add(status.first, status.second);
    parts.moves->GetKeyCommands()->Add(entry.id, command);
  }

  AI::OVERLAY* wave = new AI::OVERLAY();
  wave->SetName(XT("wave"));
  wave->SetAnimationID(9);
  wave->SetStatus(AI::OVERLAYSTATUS_INACTIVE);
  wave->GetValidStates()->Add(7);
  wave->GetAcceptList()->Add(1);
  wave->GetAcceptList()->Add(2);
  wave->GetRejectList()->Add(3);
  wave->GetLinkedOverlays()->Add(11, AI::OVERLAYSTATUS_STARTED);
  parts.moves->AddOverlay(9, wave);
  AI::OVERLAY* blink = new AI::OVERLAY();
  blink->SetName(XT("blink"));
  blink->SetAnimationID(11);
  blink->SetStatus(AI::OVERLAYSTATUS_FINISHED);
  parts.moves->AddOverlay(11, blink);

  AI::CONTROLLER* calm = new AI::CONTROLLER();
  calm->SetName(XT("calm"));
  calm->SetObject(parts.object);
  calm->SetDefaultState(5);
  parts.logic->AddController(calm);
}
} // namespace detail

inline SCENEPARTS ZEFSceneFixture::BuildObject()
{
  SCENEPARTS parts;
  GRPMATERIALLIBRARY* library = GRPMATERIALLIBRARY::GetInstance();
  // A texture wrapped in a material of its name, as the library loads images, and a material of
  // its own that uses it on two units.
  EXPECT_TRUE(library->CreateMaterialFromFile(ImagePath(XT("wall.bmp")).Get(), XT("wall")));
  parts.texture = library->FindTexture(XT("wall"));
  parts.texture->SetType(5);
  parts.material = library->CreateMaterial(XT("skin"));
  GRPMATERIALATTRIBUTES& attributes = parts.material->GetAttributes();
  attributes.SetValueA(0.5f);
  attributes.SetShininessExponent(12.0f);
  attributes.SetValueB(0.25f);
  attributes.SetShininess(3.0f);
  attributes.SetSpecularFactor(0.75f);
  attributes.SetAmbient(GRPCOLOR(0.1f, 0.2f, 0.3f, 1.0f));
  attributes.SetDiffuse(GRPCOLOR(0.9f, 0.8f, 0.7f, 0.5f));
  attributes.SetSpecular(GRPCOLOR(1.0f, 0.5f, 0.25f, 1.0f));
  attributes.SetEmissive(GRPCOLOR(0.0f, 0.01f, 0.02f, 1.0f));
  attributes.SetDiffuseFactor(0.8f);
  attributes.SetOpacity(0.9f);
  parts.material->AddLayer(GRPMATERIAL_LAYER_BASE, parts.texture);
  parts.material->AddLayer(GRPMATERIAL_LAYER_REFLECTION, parts.texture);

  GRPOBJECT* object = new GRPOBJECT();
  parts.object = object;
  object->SetName(XT("fighter"));
  parts.root = object->CreateNode();
  parts.root->SetName(XT("root"));
  object->SetNode(parts.root);

  parts.hips = object->CreateNode();
  parts.hips->SetName(XT("hips"));
  detail::SetTransform(parts.hips, 2.0f);
  parts.hips->SetTransformMode(GRPNODE_TRANSFORMMODE_PIVOTS);
  parts.hips->SetGeometricTranslation(0.5f, 0.0f, -0.5f);
  parts.hips->SetGeometricRotation(0.0f, 90.0f, 0.0f);
  parts.hips->SetGeometricScale(2.0f, 2.0f, 2.0f);
  parts.hips->SetGeometricPresence(true, false, true);
  parts.hips->SetPivotsGiven(true, false, false, true);
  parts.hips->GetRotationPivot()->Set(1.0f, 2.0f, 3.0f, 4.0f);
  parts.hips->GetScalingOffset()->Set(-1.0f, -2.0f, -3.0f, -4.0f);
  parts.hips->GetPreRotation()->Set(-90.0f, 0.0f, 0.0f);
  parts.hips->SetPreRotationEnabled(true);
  parts.hips->SetInheritType(2);
  parts.hips->SetVisibility(0.0);
  parts.hips->SetInheritVisibility(false);
  parts.hips->SetFormatFlag(false);
  parts.hips->SetAnimationValue(GRPNODE_ANIMATION_USERVALUE, GRPANIMATIONCHANNEL_NONE, 42.5, 0.0);
  parts.hips->GetUserDataContainer()->Add(XT("Align"), XT("1"));
  parts.hips->GetUserDataContainer()->Add(XT(""), XT(""));
  parts.hips->GetUserDataContainer()->Add(XT("Font"), XT("tiny"));
  parts.hips->SetMaterial(parts.material);
  parts.hips->LinkTo(parts.root);

  parts.arm = new GRPSKINLIMB();
  parts.arm->SetName(XT("arm"));
  object->AddNode(parts.arm);
  detail::SetTransform(parts.arm, 3.0f);
  parts.arm->LinkTo(parts.hips);
  parts.hand = new GRPSKINLIMB();
  parts.hand->SetName(XT("hand"));
  object->AddNode(parts.hand);
  detail::SetTransform(parts.hand, 4.0f);
  parts.hand->LinkTo(parts.arm);

  // A camera stands in the node list where the locator of its name stood.
  parts.camera = object->CreateCamera();
  parts.camera->SetName(XT("eye"));
  object->AddNode(parts.camera);
  detail::SetTransform(parts.camera, 5.0f);
  parts.camera->LinkTo(parts.root);
  parts.camera->GetSpareVector()->Set(1.0f, 2.0f, 3.0f);
  parts.camera->SetUpVector(0.0f, 0.0f, 1.0f);
  parts.camera->GetInterestPosition()->Set(4.0f, 5.0f, 6.0f);
  parts.camera->SetAspect(1920.0f, 1080.0f);
  parts.camera->SetNear(0.5f);
  parts.camera->SetFar(5000.0f);
  parts.camera->SetFieldOfView(60.0f);
  parts.camera->SetSpareFloat(1.25f);
  parts.camera->SetFocalLength(50.0f);
  parts.camera->GetSpareFloats()[0] = 7.0f;
  parts.camera->GetSpareFloats()[2] = 9.0f;
  parts.camera->SetSecondSize(640.0f, 480.0f);
  parts.camera->SetFocalLengthGiven(true);
  parts.camera->SetTarget(parts.hips);

  // A light takes the transform of the node of its name, which stays a node of its own.
  parts.lampnode = object->CreateNode();
  parts.lampnode->SetName(XT("lamp"));
  detail::SetTransform(parts.lampnode, 6.0f);
  parts.lampnode->LinkTo(parts.root);
  parts.light = object->CreateLight();
  parts.light->SetName(XT("lamp"));
  parts.light->CopyTransformFrom(parts.lampnode);
  parts.light->SetType(GRPLIGHT_TYPE_POINT);
  parts.light->SetDecayType(2);
  parts.light->SetIntensity(0.75f);
  parts.light->SetMultiplier(2.0f);
  parts.light->SetAttenuation(1.0f, 0.5f, 0.25f, 0.125f);
  parts.light->SetColor(GRPCOLOR(1.0f, 0.9f, 0.8f, 1.0f));
  parts.light->GetAmbientColor() = GRPCOLOR(0.2f, 0.2f, 0.3f, 1.0f);
  parts.light->GetSpecularColor() = GRPCOLOR(0.5f, 0.6f, 0.7f, 0.8f);
  parts.light->SetInnerAngle(30.0f);
  parts.light->SetOuterAngle(40.0f);
  parts.light->SetScaleFactor(0.01f);
  parts.light->SetViewportScale(2.0f);
  parts.light->SetShadowBias(0.001f);

  // A text locator: the reader makes its text again from these properties.
  parts.font = RegisterFont();
  parts.sign = object->CreateNode();
  parts.sign->SetName(XT("sign"));
  detail::SetTransform(parts.sign, 7.0f);
  parts.sign->LinkTo(parts.root);
  parts.sign->GetUserDataContainer()->Add(XT("Font"), XT("tiny"));
  parts.sign->GetUserDataContainer()->Add(XT("UserValue"), XT("AO"));

  // The body owns the square; the copy uses it; the prop has a mesh of its own.
  parts.body = new GRPELEMENT();
  parts.body->SetName(XT("body"));
  parts.body->SetMesh(detail::SquareMesh(XT("square")));
  parts.body->SetNode(parts.hips);
  parts.body->SetColor(GRPCOLOR(0.5f, 0.25f, 0.125f, 1.0f));
  parts.body->SetBlendingMode(GRPBLENDINGMODE_MULTIPLYADD);
  parts.body->SetTransparent(true);
  parts.body->SetRenderMode(5);
  parts.body->SetFlags(7);
  parts.body->SetCastsShadows(false);
  parts.body->SetFormatFlag1(false);
  parts.body->SetReflective(true);
  parts.body->SetFormatFlag2(true);
  parts.body->SetPriority(200);
  object->AddElement(parts.body);

  parts.deformer = new GRPDEFORMER();
  parts.deformer->SetName(XT("faces"));
  for (const XCHAR* name : {XT("smile"), XT("frown")})
  {
    GRPSUBDEFORMER* target = new GRPSUBDEFORMER();
    target->SetName(name);
    target->SetGUID(parts.deformer->GetSubDeformers().GetSize() + 1);
    parts.deformer->AddSubDeformer(target);
  }
  parts.deformer->SetElement(parts.body);
  parts.body->AddDeformer(parts.deformer);

  parts.skin = new GRPSKIN();
  parts.skin->SetName(XT("skin"));
  for (GRPSKINLIMB* limb : {parts.arm, parts.hand})
  {
    auto cluster = std::make_unique<GRPSKINCLUSTER>();
    cluster->SetName(limb->GetName()->Get());
    for (uint32_t vertex = 0; vertex < 4; vertex++)
    {
      cluster->GetIndices().Add(vertex);
      cluster->GetWeights().Add(0.1 * (vertex + 1));
    }
    cluster->GetTransform().BuildTranslation(1.0f, 2.0f, 3.0f);
    cluster->GetLink().BuildRotationZ(33.0f);
    cluster->AddLimb(limb);
    parts.skin->AddCluster(cluster.get());
    parts.clusters.push_back(std::move(cluster));
  }
  auto pose = std::make_unique<GRPSKINPOSE>();
  pose->SetName(XT("bind"));
  pose->SetNodeID(77);
  pose->GetMatrix().BuildScale(2.0f, 2.0f, 2.0f);
  pose->SetNode(parts.arm);
  parts.skin->AddPose(pose.get());
  parts.poses.push_back(std::move(pose));
  parts.body->SetSkin(parts.skin);

  parts.copy = new GRPELEMENT();
  parts.copy->SetName(XT("copy"));
  parts.copy->ShareMesh(parts.body);
  parts.copy->SetNode(parts.arm);
  parts.copy->SetPriority(44);
  object->AddElement(parts.copy);

  parts.prop = new GRPELEMENT();
  parts.prop->SetName(XT("prop"));
  GRPMESH* mesh = detail::SquareMesh(XT("plate"));
  mesh->GetChannels().DeleteAll();
  for (GRPVERTEX_CHANNEL channel :
       {GRPVERTEX_CHANNEL_POSITION, GRPVERTEX_CHANNEL_BINORMAL, GRPVERTEX_CHANNEL_TANGENT})
    mesh->GetChannels().Add(channel);
  mesh->GetFaces().DeleteContents();
  parts.prop->SetMesh(mesh);
  parts.prop->SetNode(parts.root);
  object->AddElement(parts.prop);

  // Animation: a punch with a layer that animates a node, a morph target, the material, the camera and
  // the light, with two milestones; an idle stack with an empty layer.
  GRPANIMATIONCONTROL* control = object->GetAnimationControl();
  control->SetSpeed(1.5f);
  control->SetTimeMode(GRPANIMATIONTIMEMODE_FRAMES30);
  control->SetTimeProtocol(2);
  parts.punch = new GRPANIMATIONSTACK();
  parts.punch->SetName(XT("punch"));
  parts.punch->SetStopTime(SECOND);
  parts.punch->SetTimeOffset(SECOND / 10);
  parts.punch->SetMaxTime(SECOND);
  parts.punch->SetMinTime(SECOND / 10);
  parts.punch->SetSpeed(1.25f);
  parts.punch->SetAcceleration(0.5f);
  parts.punch->SetDeceleration(0.25f);
  parts.punch->SetLoopMode(GRPANIMATIONLAYER_PINGPONG);
  parts.punch->SetDefaultActive(true);
  control->AddStack(parts.punch, 7);
  GRPANIMATIONLAYER* layer = new GRPANIMATIONLAYER();
  layer->SetName(XT("base"));
  parts.punch->AddLayer(layer);
  layer->SetLoopMode(GRPANIMATIONLAYER_LOOP);
  layer->AddCurve(
      detail::Curve(XT("x"), {{0, 0.0}, {SECOND / 2, 1.5}, {SECOND, -2.0}}, GRPANIMATIONCURVE_LINEAR));
  layer->AddCurve(
      detail::Curve(XT("y"), {{0, 1.0}, {SECOND, 3.0}},
                    GRPANIMATIONCURVE_CUBIC | GRPANIMATIONCURVE_TANGENTUSER | GRPANIMATIONCURVE_WEIGHTED));
  layer->AddCurve(detail::Curve(XT("held"), {{SECOND / 4, 7.0}}, GRPANIMATIONCURVE_LINEAR));
  detail::AnimationNode(layer, XT("move"), parts.hips, GRPNODE_ANIMATION_TRANSLATION,
                        {{0, 0}, {1, 1}, {2, 0}});
  detail::AnimationNode(layer, XT("smile"), parts.deformer->GetSubDeformers().GetElement(0), 0,
                        {{GRPSUBDEFORMER_CHANNEL_DEFORMPERCENT, 2}});
  detail::AnimationNode(layer, XT("fade"), parts.material, 6, {{0, 1}});
  detail::AnimationNode(layer, XT("zoom"), parts.camera, GRPCAMERA_ANIMATION_FIELDOFVIEW, {{0, 1}});
  detail::AnimationNode(layer, XT("glow"), parts.light, GRPLIGHT_ANIMATION_INTENSITY, {{0, 2}});
  layer->SetMaxTime(SECOND);
  layer->SetMinTime(0);
  GRPANIMATIONSTACKMILESTONE* hit = new GRPANIMATIONSTACKMILESTONE();
  hit->SetType(GRPANIMATIONSTACKMILESTONE_NOTIFY);
  hit->SetPasses(2);
  hit->SetStartFrame(3.0f);
  hit->SetEndFrame(5.5f);
  hit->SetParameter(0.5f);
  parts.punch->AddMilestone(hit);
  hit->SetActive(true);
  GRPANIMATIONSTACKMILESTONE* stop = new GRPANIMATIONSTACKMILESTONE();
  stop->SetType(GRPANIMATIONSTACKMILESTONE_HARDSTOP);
  stop->SetStartFrame(10.0f);
  stop->SetEndFrame(12.0f);
  parts.punch->AddMilestone(stop);
  parts.punch->SetActive(true);

  GRPANIMATIONSTACK* idle = new GRPANIMATIONSTACK();
  idle->SetName(XT("idle"));
  control->AddStack(idle, 9);
  GRPANIMATIONLAYER* empty = new GRPANIMATIONLAYER();
  empty->SetName(XT("empty"));
  idle->AddLayer(empty);
  idle->SetActive(false);

  detail::BuildLogic(parts);

  // What a loader does last: matrices, texts, programs, deformers and skins, the animation reset, the
  // logic's default state, the animation started.
  for (uint32_t index = 0; index < object->GetNodes()->GetSize(); index++)
  {
    object->GetNodes()->Get(index)->UpdateLocalMatrix();
    object->GetNodes()->Get(index)->Update();
  }
  parts.camera->BuildLookAtMatrix();
  parts.light->Update();
  EXPECT_TRUE(object->CreateTextsFromLocators());
  GRPSHADERLIBRARY* programs = GRPSHADERLIBRARY::GetInstance();
  for (GRPELEMENT* element : {parts.body, parts.copy, parts.prop})
    element->SetProgram(programs->GetProgramByName(XT("DOT3")));
  for (GRPTEXTELEMENT* text : {object->FindText(XT("hips")), object->FindText(XT("sign"))})
    if (text)
      text->SetProgram(
          programs->GetProgramByName(text->GetNode()->GetMaterial() ? XT("DOT3") : XT("DOTDiff")));
  parts.deformer->Ini();
  parts.skin->Ini();
  control->Rewind();
  EXPECT_TRUE(parts.moves->RequestDefaultState());
  control->Play();
  return parts;
}
} // namespace zeftest
