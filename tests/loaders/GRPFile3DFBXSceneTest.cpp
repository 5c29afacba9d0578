// The FBX scene built from hand-written files: layer mappings and references, a skinned strip, a camera
// with its attribute, lights, textures in each search place, a morph shape, two files in one object,
// and the files whose build fails.
#include "LoaderTestSupport.h"

#include "GRPAnimationControl.h"
#include "GRPAnimationCurve.h"
#include "GRPAnimationLayer.h"
#include "GRPAnimationNode.h"
#include "GRPAnimationStack.h"
#include "GRPCamera.h"
#include "GRPDeformer.h"
#include "GRPFont.h"
#include "GRPFontManager.h"
#include "GRPFile3DFBX.h"
#include "GRPLight.h"
#include "GRPMaterial.h"
#include "GRPObjectBuilder.h"
#include "GRPSkin.h"
#include "GRPSkinCluster.h"
#include "GRPSkinLimb.h"
#include "GRPSubDeformer.h"
#include "GRPSubDeformerShape.h"
#include "GRPTextElement.h"
#include "GRPTexture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

using namespace loadertest;

namespace
{
using VEC3 = std::array<float, 3>;

VEC3 Get(const float* values)
{
  return {values[0], values[1], values[2]};
}

class GRPFile3DFBXSceneTest : public LoaderFixture
{
protected:
  // The element hanging on the node of that name.
  static GRPELEMENT* Element(GRPOBJECT* object, const char* node)
  {
    return object->FindElementByNodeName(filetest::Wide(node).c_str());
  }
};
} // namespace

TEST_F(GRPFile3DFBXSceneTest, EveryLayerMappingAndReferenceGivesEachCornerItsEntry)
{
  std::unique_ptr<GRPOBJECT> object(LoadData("loaders/layers.fbx"));
  ASSERT_TRUE(object) << filetest::TraceLines();
  ASSERT_EQ(4u, object->GetElements()->GetSize());

  // By corner, normals direct and texture coordinates through UVIndex.
  GRPELEMENT* corner = Element(object.get(), "Model::Corner");
  ASSERT_NE(nullptr, corner);
  GRPMESH* mesh = corner->GetMesh();
  ASSERT_EQ(6, mesh->GetNumVertex());
  const std::vector<VEC3> normals = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {-1, 0, 0}, {0, -1, 0}, {0, 0, -1}};
  const std::vector<std::array<float, 2>> uvs = {{0.5f, 0}, {0.75f, 1}, {0.25f, 0.5f},
                                                 {0.25f, 0.5f}, {0.25f, 0.5f}, {0.75f, 1}};
  const std::vector<VEC3> positions = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1, 0, 0}, {2, 0, 0}, {1, 1, 0}};
  for (int vertex = 0; vertex < 6; vertex++)
  {
    const GRPVERTEX& record = mesh->GetVertexData()[vertex];
    EXPECT_EQ(positions[vertex], Get(record.position)) << vertex;
    EXPECT_EQ(normals[vertex], Get(record.normal)) << vertex;
    EXPECT_EQ(uvs[vertex][0], record.texcoord[0]) << vertex;
    EXPECT_EQ(uvs[vertex][1], record.texcoord[1]) << vertex;
  }
  EXPECT_EQ((std::vector<int>{0, 1, 4}), std::vector<int>({mesh->GetChannels().Get(0), mesh->GetChannels().Get(1),
                                                          mesh->GetChannels().Get(2)}));
  EXPECT_EQ(3u, mesh->GetChannels().GetSize());
  EXPECT_FALSE(mesh->GetChannelsKept());

  // By control point for normals, binormals and texture coordinates; tangents by corner.
  GRPELEMENT* vertex = Element(object.get(), "Model::Vertex");
  ASSERT_NE(nullptr, vertex);
  mesh = vertex->GetMesh();
  ASSERT_EQ(6, mesh->GetNumVertex());
  const int points[6] = {0, 1, 2, 3, 4, 2};
  for (int index = 0; index < 6; index++)
  {
    const GRPVERTEX& record = mesh->GetVertexData()[index];
    const float point = static_cast<float>(points[index] + 1);
    EXPECT_EQ((VEC3{0, 0, point}), Get(record.normal)) << index;
    EXPECT_EQ((VEC3{point, 0, 0}), Get(record.binormal)) << index;
    EXPECT_EQ((VEC3{0, static_cast<float>(index + 1), 0}), Get(record.tangent)) << index;
    EXPECT_FLOAT_EQ(0.1f * static_cast<float>(points[index]), record.texcoord[0]) << index;
  }
  EXPECT_EQ(5u, mesh->GetChannels().GetSize());

  // Index-to-direct normals take the first normal; "AllSame" texture coordinates the first entry.
  mesh = Element(object.get(), "Model::Same")->GetMesh();
  for (int index = 0; index < 3; index++)
  {
    EXPECT_EQ((VEC3{0, 0, -1}), Get(mesh->GetVertexData()[index].normal));
    EXPECT_EQ(0.5f, mesh->GetVertexData()[index].texcoord[0]);
    EXPECT_EQ(0.25f, mesh->GetVertexData()[index].texcoord[1]);
  }

  // A texture index of -1 drops its triangle only.
  mesh = Element(object.get(), "Model::Dropped")->GetMesh();
  EXPECT_EQ(2u, mesh->GetFaces().GetSize());
  EXPECT_EQ(6, mesh->GetNumVertex());
  EXPECT_EQ((VEC3{0, 1, 0}), Get(mesh->GetVertexData()[5].position));
}

TEST_F(GRPFile3DFBXSceneTest, SkinnedStripGetsItsBonesAndWeightsAndUploadsNothingWithoutAPose)
{
  std::unique_ptr<GRPOBJECT> object(LoadData("loaders/skinned_strip.fbx"));
  ASSERT_TRUE(object) << filetest::TraceLines();
  GRPELEMENT* strip = Element(object.get(), "Model::Strip");
  ASSERT_NE(nullptr, strip);
  GRPSKIN* skin = strip->GetSkin();
  ASSERT_NE(nullptr, skin);
  ASSERT_EQ(2u, skin->GetClusters().GetSize());
  EXPECT_TRUE(skin->GetPoses().IsEmpty());
  // The cluster's zero weight is dropped together with its control point.
  EXPECT_EQ(4u, skin->GetClusters().Get(0)->GetIndices().GetSize());
  ASSERT_EQ(1u, skin->GetClusters().Get(0)->GetLimbs().GetSize());
  EXPECT_EQ(u"Model::Lower", std::u16string(skin->GetClusters().Get(0)->GetLimbs().Get(0)->GetName()->Get()));
  EXPECT_EQ(u"Model::Upper", std::u16string(skin->GetClusters().Get(1)->GetLimbs().Get(0)->GetName()->Get()));
  // Cluster 1's matrix moves the upper bone's points down by its bind height.
  EXPECT_EQ(-1.0f, skin->GetClusters().Get(1)->GetLink().GetData()[13]);

  // Bone indices and weights of every corner, by the control point it stands for.
  struct INFLUENCE
  {
    float bones[2];
    float weights[2];
  };
  const INFLUENCE expected[6] = {{{0, 0}, {1, 0}},     {{0, 0}, {1, 0}}, {{0, 1}, {0.75f, 0.25f}},
                                 {{0, 1}, {0.25f, 0.75f}}, {{1, 0}, {1, 0}}, {{1, 0}, {1, 0}}};
  GRPMESH* mesh = strip->GetMesh();
  ASSERT_EQ(12, mesh->GetNumVertex());
  for (int index = 0; index < 12; index++)
  {
    const GRPVERTEX& record = mesh->GetVertexData()[index];
    const int point = mesh->GetFaces().Get(static_cast<uint32_t>(index / 3))->vertexindices[index % 3];
    for (int influence = 0; influence < 2; influence++)
    {
      EXPECT_EQ(expected[point].bones[influence], record.boneindices[influence]) << index;
      EXPECT_EQ(expected[point].weights[influence], record.boneweights[influence]) << index;
    }
  }
  // The limbs are nodes of the object, the upper one below the lower one.
  GRPNODE* upper = object->FindNode(XT("Model::Upper"));
  ASSERT_NE(nullptr, upper);
  EXPECT_EQ(object->FindNode(XT("Model::Lower")), upper->GetParent());
  EXPECT_NE(nullptr, dynamic_cast<GRPSKINLIMB*>(upper));
}

TEST_F(GRPFile3DFBXSceneTest, CameraTakesItsAttributeTargetAndTheDefaultName)
{
  std::unique_ptr<GRPOBJECT> object(LoadData("loaders/camera.fbx"));
  ASSERT_TRUE(object) << filetest::TraceLines();
  ASSERT_EQ(2u, object->GetCameras()->GetSize());
  // "DefaultCamera" Second: camera 1.
  GRPCAMERA* second = object->GetCurrentCamera();
  ASSERT_NE(nullptr, second);
  EXPECT_EQ(u"Model::Second", std::u16string(second->GetName()->Get()));
  EXPECT_EQ(640.0f, second->GetAspectWidth());
  EXPECT_EQ(480.0f, second->GetAspectHeight());
  EXPECT_EQ(35.0f, second->GetFocalLength());
  EXPECT_TRUE(second->IsFocalLengthGiven());
  // The interest position wins over LookAt.
  EXPECT_EQ(4.0f, second->GetInterestPosition()->x);
  EXPECT_EQ(6.0f, second->GetInterestPosition()->z);
  EXPECT_EQ(1.0f, second->GetUpVector().z);
  // The first camera looks at the null model.
  GRPCAMERA* first = object->FindCamera(XT("Model::First"));
  ASSERT_NE(nullptr, first);
  EXPECT_EQ(object->FindNode(XT("Model::Aim")), first->GetTarget());
  EXPECT_EQ(GRPCAMERA_MODE_TARGETED, first->GetMode());
  // A Z-up file: the object's up vector and the cameras made for it.
  EXPECT_EQ(1.0f, object->GetUpVector()->z);
  EXPECT_EQ(0.0f, object->GetUpVector()->y);
  // The root scaled by OriginalUnitScaleFactor / UnitScaleFactor.
  ASSERT_NE(nullptr, object->GetNode());
  EXPECT_EQ(100.0f, object->GetNode()->GetScale()->x);
  // A string user value: the text, and the number 0.
  GRPNODE* aim = object->FindNode(XT("Model::Aim"));
  ASSERT_NE(nullptr, aim->GetUserDataContainer()->Get(XT("UserValue")));
  EXPECT_EQ(u"12 points", std::u16string(aim->GetUserDataContainer()->Get(XT("UserValue"))->Get()));
  EXPECT_EQ(0.0, aim->GetUserValue());
  EXPECT_EQ(7.0f, aim->GetPosition()->x);
}

// Locators whose user properties ask for a text get their text elements when the file is finished: the
// font named by "Font" (".ttf" appended) or the default font, the value shown, the mask and alignment.
TEST_F(GRPFile3DFBXSceneTest, TextLocatorsGetTheirTextElements)
{
  GRPFONTMANAGER* fonts = GRPOBJECTBUILDER::GetInstance()->GetFontManager();
  const std::u16string tiny = filetest::Wide(DataFile("fonts/tiny.ttf").string());
  ASSERT_TRUE(fonts->LoadFont(tiny.c_str(), XT("Title.ttf"), nullptr));
  ASSERT_TRUE(fonts->LoadFont(tiny.c_str(), fonts->GetDefaultFontName().Get(), nullptr));
  const std::u16string path = WriteText("locators.fbx", R"(; FBX
FBXHeaderExtension:  {
	P: "Original|ApplicationName", "KString", "", "", "T"
}
Objects:  {
	Model: 20, "Model::Score", "Null" {
		Properties70:  {
			P: "UserValue", "KString", "", "", "AO"
			P: "UserMask", "KString", "", "", "%.0f"
			P: "Font", "KString", "", "", "Title"
			P: "Align", "KString", "", "", "1,2"
		}
	}
	Model: 21, "Model::Name", "Null" {
		Properties70:  {
			P: "UserValue", "KString", "", "", "O"
		}
	}
	Model: 22, "Model::Plain", "Null" {
	}
}
Connections:  {
	C: "OO",20,0
	C: "OO",21,0
	C: "OO",22,0
}
)");
  std::unique_ptr<GRPOBJECT> object(Load(path));
  ASSERT_TRUE(object) << filetest::TraceLines();
  ASSERT_EQ(2u, object->GetTexts()->GetSize());
  GRPTEXTELEMENT* score = object->FindText(XT("Model::Score"));
  ASSERT_NE(nullptr, score);
  EXPECT_EQ(u"AO", std::u16string(score->GetText().Get()));
  EXPECT_EQ(u"%.0f", std::u16string(score->GetFormat().Get()));
  EXPECT_EQ(1, score->GetAlign());
  EXPECT_EQ(fonts->GetFont(XT("Title.ttf")), score->GetFont());
  EXPECT_EQ(object->FindNode(XT("Model::Score")), score->GetNode());
  // A text element is drawn as any element: it has a program and a mesh of its glyphs.
  EXPECT_NE(nullptr, score->GetProgram());
  ASSERT_NE(nullptr, score->GetMesh());
  EXPECT_GT(score->GetMesh()->GetNumVertex(), 0);
  EXPECT_NE(-1, object->GetElements()->Find(score));
  GRPTEXTELEMENT* name = object->FindText(XT("Model::Name"));
  ASSERT_NE(nullptr, name);
  EXPECT_EQ(fonts->GetFont(fonts->GetDefaultFontName().Get()), name->GetFont());
  EXPECT_EQ(nullptr, object->FindText(XT("Model::Plain")));
  object.reset();
  GRPOBJECTBUILDER::DelInstance();
}

TEST_F(GRPFile3DFBXSceneTest, LightsTakeDecayAttenuationIntensityAndTargets)
{
  std::unique_ptr<GRPOBJECT> object(LoadData("loaders/light.fbx"));
  ASSERT_TRUE(object) << filetest::TraceLines();
  ASSERT_EQ(2u, object->GetLights()->GetSize());
  GRPLIGHT* lamp = object->FindLight(XT("Model::Lamp"));
  ASSERT_NE(nullptr, lamp);
  // 3ds Max: decay 2 is 8 and brings the attenuation 1, 0.3, 0.1, 0.1; a multiplier without intensity.
  EXPECT_EQ(8, lamp->GetDecayType());
  EXPECT_EQ(1.0f, lamp->GetConstantAttenuation());
  EXPECT_EQ(0.3f, lamp->GetLinearAttenuation());
  EXPECT_EQ(0.1f, lamp->GetQuadraticAttenuation());
  EXPECT_EQ(100.0f, lamp->GetIntensity());
  EXPECT_EQ(0.5f, lamp->GetMultiplier());
  EXPECT_EQ(0.5f, lamp->GetDiffuseColor().GetGreen());
  EXPECT_EQ(GRPLIGHT_TYPE_POINT, lamp->GetType());
  EXPECT_EQ(10.0f, lamp->GetPosition()->y);

  GRPLIGHT* sun = object->FindLight(XT("Model::Sun"));
  ASSERT_NE(nullptr, sun);
  EXPECT_EQ(GRPLIGHT_TYPE_DIRECTIONAL, sun->GetType());
  EXPECT_EQ(80.0f, sun->GetIntensity());
  EXPECT_EQ(1.0f, sun->GetMultiplier());
  ASSERT_NE(nullptr, sun->GetTarget());
  EXPECT_EQ(-250.0f, sun->GetTarget()->GetPosition()->z);
  EXPECT_EQ(sun, sun->GetTarget()->GetParent());
  ASSERT_NE(nullptr, sun->GetUpNode());
  EXPECT_EQ(1.0f, sun->GetUpNode()->GetPosition()->y);
}

TEST_F(GRPFile3DFBXSceneTest, TexturesAreFoundInEachSearchPlaceInsideTheResourceFolders)
{
  // The library folder differs from the graphics folder here, so each place is told apart.
  const std::filesystem::path library = root / "library";
  std::filesystem::create_directories(library);
  GRPMATERIALLIBRARY::GetInstance()->SetResourcePath(XPATH(filetest::Wide(library.string()).c_str()));
  CopyData("loaders/tile.png", "library/library.png");
  CopyData("loaders/tile.png", "graphics/sub/written.png");
  CopyData("loaders/tile.png", "graphics/base.png");

  std::unique_ptr<GRPOBJECT> object(LoadData("loaders/textures.fbx"));
  ASSERT_TRUE(object) << filetest::TraceLines();
  GRPMATERIAL* material = Element(object.get(), "Model::Plate")->GetNode()->GetMaterial();
  ASSERT_NE(nullptr, material);
  EXPECT_EQ(0.25f, material->GetAttributes().GetDiffuse().GetGreen());
  struct CASE
  {
    uint32_t layer;
    std::filesystem::path file;
  };
  const CASE cases[] = {{0, library / "library.png"}, {2, Graphics() / "sub/written.png"}, {8, Graphics() / "base.png"}};
  for (const CASE& item : cases)
  {
    GRPTEXTURE* texture = material->GetLayer(item.layer);
    ASSERT_NE(nullptr, texture) << item.layer;
    EXPECT_EQ(static_cast<int32_t>(item.layer), texture->GetType());
    EXPECT_EQ(item.file.string(), Narrow(texture->GetFileName().Get())) << item.layer;
    EXPECT_EQ(4.0f, texture->GetWidth());
  }
}

TEST_F(GRPFile3DFBXSceneTest, MorphShapeKeepsOffsetsAndNormalsOnItsChannel)
{
  std::unique_ptr<GRPOBJECT> object(LoadData("loaders/morph.fbx"));
  ASSERT_TRUE(object) << filetest::TraceLines();
  GRPELEMENT* face = Element(object.get(), "Model::Face");
  ASSERT_NE(nullptr, face);
  GRPDEFORMER* deformer = face->GetDeformer();
  ASSERT_NE(nullptr, deformer);
  EXPECT_EQ(face, deformer->GetElement());
  ASSERT_EQ(1u, deformer->GetSubDeformers().GetSize());
  GRPSUBDEFORMER* channel = deformer->GetSubDeformers().GetElement(0);
  ASSERT_NE(nullptr, channel->GetShape());
  GRPSUBDEFORMERSHAPE* shape = channel->GetShape();
  ASSERT_EQ(5u, shape->GetVertices().GetSize());
  for (int32_t index = 0; index < 5; index++)
  {
    EXPECT_EQ(index, shape->GetIndices().Get(static_cast<uint32_t>(index)));
    EXPECT_EQ(0.5f * static_cast<float>(index + 1), shape->GetVertex(index)->position[1]);
    EXPECT_EQ(1.0f, shape->GetVertex(index)->normal[2]);
  }
  // The morph was written into slot 0 of the vertices whose control points the shape lists.
  GRPMESH* mesh = face->GetMesh();
  EXPECT_NE(-1, mesh->GetChannels().Find(GRPVERTEX_CHANNEL_MORPH1));
  EXPECT_EQ(1.0f, mesh->GetVertexData()[1].morph[0][1]);
}

TEST_F(GRPFile3DFBXSceneTest, SecondFileReusesNamesAndAddsItsStack)
{
  GRPOBJECT* object = LoadData("loaders/twofile_body.fbx", GRPFILE3D_LOADFLAG_ALL, nullptr, 1);
  ASSERT_NE(nullptr, object) << filetest::TraceLines();
  std::unique_ptr<GRPOBJECT> owner(object);
  const uint32_t nodes = object->GetNodes()->GetSize();
  ASSERT_EQ(object, LoadData("loaders/twofile_wave.fbx", GRPFILE3D_LOADFLAG_ANIMATION, object, 2))
      << filetest::TraceLines();
  // The arm was found by name: no second node, and its transform was not read again.
  EXPECT_EQ(nodes, object->GetNodes()->GetSize());
  GRPNODE* arm = object->FindNode(XT("Model::Arm"));
  EXPECT_EQ(1.0f, arm->GetPosition()->x);

  GRPANIMATIONCONTROL* control = object->GetAnimationControl();
  ASSERT_EQ(2u, control->GetStacks()->GetSize());
  GRPANIMATIONSTACK* wave = control->GetStack(2);
  ASSERT_NE(nullptr, wave);
  // Named after the file, ending at LocalStop.
  EXPECT_EQ(u"twofile_wave", std::u16string(wave->GetName()->Get()));
  EXPECT_EQ(92372316000, wave->GetMaxTime());
  EXPECT_EQ(46186158000, control->GetStack(1)->GetMaxTime());
  ASSERT_EQ(1u, wave->GetLayers()->GetSize());
  GRPANIMATIONLAYER* layer = wave->GetLayer(0);
  ASSERT_EQ(1u, layer->GetNodes()->GetSize());
  GRPANIMATIONNODE* node = layer->GetNodes()->Get(0);
  // An animation-only file binds by name later; only d|Visibility is a default value.
  EXPECT_EQ(nullptr, node->GetTarget());
  EXPECT_EQ(u"Model::Arm", std::u16string(node->GetTargetName()->Get()));
  EXPECT_EQ(1u, node->GetDefaultValues()->GetSize());
  ASSERT_TRUE(object->LinkAnimations());
  EXPECT_EQ(static_cast<GRPINTERFACEANIMABLE*>(arm), node->GetTarget());
  ASSERT_EQ(1u, layer->GetCurves()->GetSize());
  GRPANIMATIONCURVE* curve = layer->GetCurves()->Get(0);
  EXPECT_EQ(u"AnimCurve::AnimCurveNode::T d|X", std::u16string(curve->GetName()->Get()));
  // Halfway: linear keys give half of 10.
  ASSERT_TRUE(curve->Update(46186158000));
  EXPECT_FLOAT_EQ(5.0f, curve->GetValue());
}

// Models find what the object holds by name as the object's own finders do: the last node, camera,
// light or element of the name, whether it stood in the object before the load or the load listed it
// (a limb, a camera, the nodes a light attribute makes under the default name), and a second load of the file finds
// them all again, save the limb it makes anew.
TEST_F(GRPFile3DFBXSceneTest, ModelsFindTheLastPartOfTheirName)
{
  const std::string triangle = "\t\tVertices: *9 {\n\t\t\ta: 0,0,0,1,0,0,0,1,0\n\t\t}\n"
                               "\t\tPolygonVertexIndex: *3 {\n\t\t\ta: 0,1,-3\n\t\t}\n";
  const std::string at = "\t\tProperties70:  {\n\t\t\tP: \"Lcl Translation\", \"Lcl Translation\", \"\", \"A\",";
  const std::u16string path = WriteText("names.fbx", R"(; FBX
FBXHeaderExtension:  {
	P: "Original|ApplicationName", "KString", "", "", "T"
}
Objects:  {
	NodeAttribute: 90, "NodeAttribute::", "Light" {
		Properties70:  {
			P: "LightType", "enum", "", "",1
		}
	}
	Model: 10, "Model::Twin", "Mesh" {
)" + at + R"(5,0,0
		}
	}
	Geometry: 11, "Geometry::Twin", "Mesh" {
)" + triangle + R"(	}
	Model: 20, "Model::Eye", "Camera" {
)" + at + R"(5,0,0
		}
	}
	Model: 21, "Model::Lamp", "Light" {
)" + at + R"(5,0,0
		}
	}
	Model: 30, "Model::Dup", "Null" {
)" + at + R"(1,0,0
		}
	}
	Model: 31, "Model::Dup", "Null" {
)" + at + R"(2,0,0
		}
	}
	Model: 40, "Model::Bone", "LimbNode" {
	}
	Model: 41, "Model::Bone", "Mesh" {
	}
	Geometry: 42, "Geometry::Bone", "Mesh" {
)" + triangle + R"(	}
	Model: 50, "Model::View", "Camera" {
	}
	Model: 51, "Model::View", "Null" {
	}
	Model: 60, "unnassigned", "Null" {
	}
	Material: 70, "Material::Paint", "" {
	}
}
Connections:  {
	C: "OO",10,0
	C: "OO",11,10
	C: "OO",20,0
	C: "OO",21,0
	C: "OO",30,0
	C: "OO",31,10
	C: "OO",40,0
	C: "OO",41,0
	C: "OO",42,41
	C: "OO",50,0
	C: "OO",51,0
	C: "OO",60,0
	C: "OO",70,31
}
)");
  GRPOBJECT object;
  auto node = [&object](const char16_t* name)
  {
    GRPNODE* made = object.CreateNode();
    made->SetName(name);
    return made;
  };
  GRPNODE* firsttwin = node(u"Model::Twin");
  node(u"Model::Other");
  GRPNODE* twin = node(u"Model::Twin");
  GRPCAMERA* firsteye = object.CreateCamera();
  GRPCAMERA* eye = object.CreateCamera();
  GRPLIGHT* firstlamp = object.CreateLight();
  GRPLIGHT* lamp = object.CreateLight();
  for (GRPNODE* part : std::initializer_list<GRPNODE*>{firsteye, eye})
    part->SetName(XT("Model::Eye"));
  for (GRPNODE* part : std::initializer_list<GRPNODE*>{firstlamp, lamp})
    part->SetName(XT("Model::Lamp"));

  // Names of the object's nodes in list order, and how many nodes bear a name.
  auto names = [&object]()
  {
    std::vector<std::string> list;
    for (uint32_t index = 0; index < object.GetNodes()->GetSize(); index++)
      list.push_back(Narrow(object.GetNodes()->Get(index)->GetName()->Get()));
    return list;
  };
  auto count = [&names](const std::string& name)
  {
    const std::vector<std::string> list = names();
    return std::count(list.begin(), list.end(), name);
  };
  auto elementon = [&object](GRPNODE* on)
  {
    int found = 0;
    for (uint32_t index = 0; index < object.GetElements()->GetSize(); index++)
      found += object.GetElements()->Get(index)->GetNode() == on;
    return found;
  };

  ASSERT_EQ(&object, Load(path, GRPFILE3D_LOADFLAG_ALL, &object)) << filetest::TraceLines();
  GRPNODE* root = object.GetNode();
  ASSERT_NE(nullptr, root);
  // The later twin is the model: it takes the geometry and hangs on the root, its place not read again.
  EXPECT_EQ(1, elementon(twin));
  EXPECT_EQ(0, elementon(firsttwin));
  EXPECT_EQ(root, twin->GetParent());
  EXPECT_EQ(nullptr, firsttwin->GetParent());
  EXPECT_EQ(0.0f, twin->GetPosition()->x);
  // So are the later camera and light; the cameras and lights lists keep two of each.
  EXPECT_EQ(root, eye->GetParent());
  EXPECT_EQ(nullptr, firsteye->GetParent());
  EXPECT_EQ(root, lamp->GetParent());
  EXPECT_EQ(nullptr, firstlamp->GetParent());
  EXPECT_EQ(0.0f, eye->GetPosition()->x);
  EXPECT_EQ(0.0f, lamp->GetPosition()->x);
  ASSERT_EQ(3u, object.GetCameras()->GetSize());
  EXPECT_EQ(2u, object.GetLights()->GetSize());
  // Two models of one name in the file make one node, read once, which the second one's links move
  // and its material paints.
  ASSERT_EQ(1, count("Model::Dup"));
  GRPNODE* dup = object.FindNode(XT("Model::Dup"));
  EXPECT_EQ(1.0f, dup->GetPosition()->x);
  EXPECT_EQ(twin, dup->GetParent());
  ASSERT_NE(nullptr, dup->GetMaterial());
  EXPECT_EQ(u"Material::Paint", std::u16string(dup->GetMaterial()->GetName()->Get()));
  // A mesh model named as the limb before it is that limb, and a null model named as the camera
  // before it is that camera.
  ASSERT_EQ(1, count("Model::Bone"));
  GRPNODE* bone = object.FindNode(XT("Model::Bone"));
  EXPECT_NE(nullptr, dynamic_cast<GRPSKINLIMB*>(bone));
  EXPECT_EQ(1, elementon(bone));
  ASSERT_EQ(1, count("Model::View"));
  GRPCAMERA* view = dynamic_cast<GRPCAMERA*>(object.FindNode(XT("Model::View")));
  ASSERT_NE(nullptr, view);
  EXPECT_EQ(view, object.GetCameras()->Get(2));
  // The model of the nodes' default name is the last node of it: the target the light attribute made.
  EXPECT_EQ(2, count("unnassigned"));
  EXPECT_EQ((std::vector<std::string>{"Model::Twin", "Model::Other", "Model::Twin", "RootObject", "unnassigned",
                                      "unnassigned", "Model::Dup", "Model::Bone", "Model::View", "Model::Eye",
                                      "Model::Lamp"}),
            names());
  EXPECT_EQ(2u, object.GetElements()->GetSize());

  // Again into the same object: everything is found, the geometry of models that have their
  // element is skipped, and only the limb and the attribute's two nodes are new. The model of the
  // limb's name is the new limb now, while the element stays on the first.
  ASSERT_EQ(&object, Load(path, GRPFILE3D_LOADFLAG_ALL | GRPFILE3D_LOADFLAG_GEOMETRYOPTIONAL, &object))
      << filetest::TraceLines();
  EXPECT_EQ((std::vector<std::string>{"Model::Twin", "Model::Other", "Model::Twin", "RootObject", "unnassigned",
                                      "unnassigned", "Model::Dup", "Model::Bone", "Model::View", "Model::Eye",
                                      "Model::Lamp", "unnassigned", "unnassigned", "Model::Bone"}),
            names());
  EXPECT_EQ(2u, object.GetElements()->GetSize());
  EXPECT_EQ(3u, object.GetCameras()->GetSize());
  EXPECT_EQ(2u, object.GetLights()->GetSize());
  GRPNODE* secondbone = object.FindNode(XT("Model::Bone"));
  EXPECT_NE(bone, secondbone);
  EXPECT_EQ(root, secondbone->GetParent());
  EXPECT_EQ(1, elementon(bone));
  EXPECT_EQ(0, elementon(secondbone));
  EXPECT_EQ(dup, object.FindNode(XT("Model::Dup")));
  EXPECT_EQ(1.0f, dup->GetPosition()->x);
  EXPECT_EQ(view, object.FindNode(XT("Model::View")));
}

TEST_F(GRPFile3DFBXSceneTest, FilesThatCannotBeBuiltFailAndLeaveASuppliedObjectToItsOwner)
{
  const std::string header = "; FBX\nFBXHeaderExtension:  {\n\tP: \"Original|ApplicationName\", \"KString\", \"\", \"\", \"T\"\n}\n";
  const std::string triangle = "\t\tVertices: *9 {\n\t\t\ta: 0,0,0,1,0,0,0,1,0\n\t\t}\n";
  struct CASE
  {
    const char* name;
    std::string text;
    const char* trace;
  };
  const CASE cases[] = {
      {"no header", "; FBX\nObjects:  {\n\tModel: 5, \"Model::N\", \"Null\" {\n\t}\n}\nConnections:  {\n\tC: \"OO\",5,0\n}\n",
       "GRPFILE3DFBX::LoadHeader"},
      {"no connections", header + "Objects:  {\n\tModel: 5, \"Model::N\", \"Null\" {\n\t}\n}\n", "GRPFILE3DFBX::LoadConnections"},
      {"empty objects", header + "Objects:  {\n}\nConnections:  {\n\tC: \"OO\",5,0\n}\n", "GRPFILE3DFBX::LoadObjects"},
      {"quad first", header + "Objects:  {\n\tGeometry: 1, \"Geometry::Q\", \"Mesh\" {\n\t\tVertices: *12 {\n\t\t\ta: "
                              "0,0,0,1,0,0,1,1,0,0,1,0\n\t\t}\n\t\tPolygonVertexIndex: *4 {\n\t\t\ta: 0,1,2,-4\n\t\t}\n\t}\n}\n"
                              "Connections:  {\n\tC: \"OO\",1,0\n}\n",
       "only triangles"},
      {"quad later", header + "Objects:  {\n\tGeometry: 1, \"Geometry::Q\", \"Mesh\" {\n" + triangle +
                         "\t\tPolygonVertexIndex: *7 {\n\t\t\ta: 0,1,-3,0,1,2,-3\n\t\t}\n\t}\n}\nConnections:  {\n\tC: \"OO\",1,0\n}\n",
       "only triangles"},
      {"no vertices", header + "Objects:  {\n\tGeometry: 1, \"Geometry::V\", \"Mesh\" {\n\t}\n}\nConnections:  {\n\tC: \"OO\",1,0\n}\n",
       "a mesh without vertices"},
      {"nurbs", header + "Objects:  {\n\tGeometry: 1, \"Geometry::S\", \"NurbsSurface\" {\n\t}\n}\nConnections:  {\n\tC: \"OO\",1,0\n}\n",
       "NURBS"},
      {"texture nowhere", header + "Objects:  {\n\tTexture: 1, \"Texture::T\", \"\" {\n\t\tFileName: \"missing.png\"\n\t}\n}\n"
                                   "Connections:  {\n\tC: \"OO\",1,0\n}\n",
       "texture missing.png not found"},
      {"texture by corner without index",
       header + "Objects:  {\n\tGeometry: 1, \"Geometry::U\", \"Mesh\" {\n" + triangle +
           "\t\tPolygonVertexIndex: *3 {\n\t\t\ta: 0,1,-3\n\t\t}\n\t\tLayerElementUV: 0 {\n\t\t\tMappingInformationType: "
           "\"ByPolygonVertex\"\n\t\t\tUV: *2 {\n\t\t\t\ta: 0,0\n\t\t\t}\n\t\t}\n\t}\n}\nConnections:  {\n\tC: \"OO\",1,0\n}\n",
       "without UVIndex"},
  };
  for (const CASE& item : cases)
  {
    filetest::TraceLines().clear();
    const std::u16string path = WriteText("broken.fbx", item.text);
    // Made here: the front end deletes it (once) and returns null.
    EXPECT_EQ(nullptr, Load(path)) << item.name;
    EXPECT_TRUE(Traced(item.trace)) << item.name << ": " << filetest::TraceLines();
    // Supplied: still the caller's, whole and usable.
    GRPOBJECT supplied;
    EXPECT_EQ(nullptr, Load(path, GRPFILE3D_LOADFLAG_ALL, &supplied)) << item.name;
    EXPECT_NE(nullptr, supplied.GetAnimationControl());
  }
}
