// The game's own fighters and arena through the 3D file front end: each body comes with its mesh,
// bones, skin and bind pose, the animation layers bind to the body's bones by name and pose its skin
// as the maker of the files posed it, and the arena brings its meshes, its aimed camera and its light.
// The reference is the maker's own posing code (scripts/fightassets), run by Python.
#include "LoaderTestSupport.h"

#include "GRPAnimationControl.h"
#include "GRPAnimationCurve.h"
#include "GRPAnimationLayer.h"
#include "GRPAnimationNode.h"
#include "GRPAnimationStack.h"
#include "GRPCamera.h"
#include "GRPLight.h"
#include "GRPMaterial.h"
#include "GRPSkin.h"
#include "GRPSkinCluster.h"
#include "GRPSkinLimb.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace loadertest;

namespace
{
constexpr int64_t TICKS_PER_FRAME = 46186158000ll / 30;

std::filesystem::path Repository()
{
  return std::filesystem::path(OSTREL_RESOURCES).parent_path();
}

std::filesystem::path RepositoryGraphics()
{
  return std::filesystem::path(OSTREL_RESOURCES) / "graphics";
}

// What the maker computes, printed by Python: "key value ..." lines.
std::vector<std::vector<double>> Reference(const std::string& program)
{
  const std::string command = "cd '" + (Repository() / "scripts").string() + "' && python3 -B -c '" + program + "'";
  std::vector<std::vector<double>> rows;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe)
    return rows;
  std::string text;
  char buffer[4096];
  while (size_t read = fread(buffer, 1, sizeof(buffer), pipe))
    text.append(buffer, read);
  if (pclose(pipe) != 0)
    return {};
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line))
  {
    std::istringstream values(line);
    std::vector<double> row;
    double value;
    while (values >> value)
      row.push_back(value);
    rows.push_back(row);
  }
  return rows;
}

std::string Name(GRPNAMED* named)
{
  return Narrow(named->GetName()->Get());
}

class FightAssetsLoadTest : public LoaderFixture
{
protected:
  void Copy(const std::string& name)
  {
    std::filesystem::copy_file(RepositoryGraphics() / name, Graphics() / name,
                               std::filesystem::copy_options::overwrite_existing);
  }

  GRPOBJECT* LoadGraphics(const std::string& name, uint32_t flags = GRPFILE3D_LOADFLAG_ALL, GRPOBJECT* object = nullptr,
                          int32_t stackid = 0)
  {
    return Load(filetest::Wide((Graphics() / name).string()), flags, object, stackid);
  }
};

// The animation stack at a frame: curves, then the nodes they move, then every node's matrices.
void Pose(GRPOBJECT* object, GRPANIMATIONSTACK* stack, int frame)
{
  const int64_t ticks = frame * TICKS_PER_FRAME;
  for (uint32_t index = 0; index < stack->GetLayers()->GetSize(); index++)
  {
    GRPANIMATIONLAYER* layer = stack->GetLayer(index);
    for (uint32_t curve = 0; curve < layer->GetCurves()->GetSize(); curve++)
      layer->GetCurves()->Get(curve)->Update(ticks);
    for (uint32_t node = 0; node < layer->GetNodes()->GetSize(); node++)
      layer->GetNodes()->Get(node)->Update(ticks);
  }
  XVECTOR<GRPNODE*>* nodes = object->GetNodes();
  for (uint32_t index = 0; index < nodes->GetSize(); index++)
    nodes->Get(index)->Update();
  for (uint32_t index = 0; index < nodes->GetSize(); index++)
    nodes->Get(index)->UpdateWorldMatrix();
}

TEST_F(FightAssetsLoadTest, BodiesBringMeshBonesSkinAndPoseAndTheirMovesPoseTheSkinAsMade)
{
  // Fighter, bones, a move and a frame between its keys, with hips moved and turned far.
  const struct
  {
    const char* fighter;
    uint32_t bones;
    const char* move;
    int frame;
  } cases[] = {{"brute", 21, "hammer", 15}, {"brute", 21, "kobackwards", 40}, {"girl", 23, "spinkick", 13},
               {"girl", 23, "koforwards", 33}};
  for (const auto& test : cases)
  {
    SCOPED_TRACE(std::string(test.fighter) + " " + test.move + " frame " + std::to_string(test.frame));
    const std::string fighter = test.fighter;
    for (const std::string& file : {fighter + "_body.fbx", fighter + "_skin.png", fighter + "_" + test.move + ".fbx"})
      Copy(file);
    GRPOBJECT* object = LoadGraphics(fighter + "_body.fbx");
    ASSERT_NE(nullptr, object) << filetest::TraceLines();
    std::unique_ptr<GRPOBJECT> owner(object);

    // The maker's own figures: the triangles, then the skinned control points of the pose.
    const std::vector<std::vector<double>> reference = Reference(
        "import fightassets.fighters as f, fightassets.moves as m, fightassets.posing as p\n"
        "fighter = {x.name: x for x in f.FIGHTERS}[\"" + fighter + "\"]\n"
        "mesh = fighter.mesh()\n"
        "print(len(mesh.triangles))\n"
        "pose = m.sample(m.repertoire(fighter).moves[\"" + std::string(test.move) + "\"], " +
        std::to_string(test.frame) + ")\n"
        "for q in p.skinned_points(fighter, mesh, pose): print(*q)\n");
    ASSERT_FALSE(reference.empty()) << "python3 could not run the maker's code";

    ASSERT_EQ(1u, object->GetElements()->GetSize());
    GRPELEMENT* element = object->GetElements()->Get(0);
    GRPMESH* mesh = element->GetMesh();
    EXPECT_EQ(static_cast<int32_t>(reference[0][0]) * 3, mesh->GetNumVertex());
    GRPSKIN* skin = element->GetSkin();
    ASSERT_NE(nullptr, skin);
    ASSERT_EQ(test.bones, skin->GetClusters().GetSize());
    for (uint32_t index = 0; index < skin->GetClusters().GetSize(); index++)
      ASSERT_EQ(1u, skin->GetClusters().Get(index)->GetLimbs().GetSize()) << index;
    // The bind pose lists the mesh and every bone.
    EXPECT_EQ(test.bones + 1, skin->GetPoses().GetSize());
    GRPMATERIAL* material = element->GetNode()->GetMaterial();
    ASSERT_NE(nullptr, material);
    EXPECT_EQ("Material::" + std::string(fighter == "brute" ? "Brute" : "Girl") + "Skin", Name(material));
    EXPECT_NE(nullptr, material->GetLayer(0));

    // The move's nulls take the body's bones by name: no new limb, and every curve node finds its bone.
    const uint32_t nodes = object->GetNodes()->GetSize();
    ASSERT_EQ(object, LoadGraphics(fighter + "_" + test.move + ".fbx", GRPFILE3D_LOADFLAG_ANIMATION, object, 50))
        << filetest::TraceLines();
    EXPECT_EQ(nodes, object->GetNodes()->GetSize());
    ASSERT_TRUE(object->LinkAnimations());
    GRPANIMATIONSTACK* stack = object->GetAnimationControl()->GetStack(50);
    ASSERT_NE(nullptr, stack);
    GRPANIMATIONLAYER* layer = stack->GetLayer(0);
    ASSERT_NE(nullptr, layer);
    // Rotations of every bone and the hips' translation.
    EXPECT_EQ(test.bones + 1, layer->GetNodes()->GetSize());
    for (uint32_t index = 0; index < layer->GetNodes()->GetSize(); index++)
    {
      GRPANIMATIONNODE* node = layer->GetNodes()->Get(index);
      ASSERT_NE(nullptr, node->GetTarget()) << Narrow(node->GetTargetName()->Get());
    }

    Pose(object, stack, test.frame);
    const std::vector<std::vector<double>> points(reference.begin() + 1, reference.end());
    double worst = 0.0;
    for (int32_t vertex = 0; vertex < mesh->GetNumVertex(); vertex++)
    {
      const GRPVERTEX& record = mesh->GetVertexData()[vertex];
      double skinned[3] = {0.0, 0.0, 0.0};
      for (int influence = 0; influence < 4; influence++)
      {
        const float weight = record.boneweights[influence];
        if (weight == 0.0f)
          continue;
        GRPSKINCLUSTER* cluster = skin->GetClusters().Get(static_cast<uint32_t>(record.boneindices[influence]));
        GRPMATRIX matrix;
        matrix.GetMultiplication(*cluster->GetLimbs().Get(0)->GetWorldMatrixPointer(), cluster->GetLink());
        const float* m = matrix.GetData();
        for (int axis = 0; axis < 3; axis++)
          skinned[axis] += weight * (m[axis] * record.position[0] + m[4 + axis] * record.position[1] +
                                     m[8 + axis] * record.position[2] + m[12 + axis]);
      }
      const int point = mesh->GetFaces().Get(static_cast<uint32_t>(vertex / 3))->vertexindices[vertex % 3];
      ASSERT_LT(static_cast<size_t>(point), points.size());
      for (int axis = 0; axis < 3; axis++)
        worst = std::max(worst, std::abs(skinned[axis] - points[static_cast<size_t>(point)][axis]));
    }
    // Single-precision matrices over a chain of up to eight bones of a figure 190 tall (190 x 2^-24 a step,
    // some 1e-4 at worst) and keys written with six decimals: well below a thousandth.
    EXPECT_LT(worst, 1e-3);
    RecordProperty(fighter + " " + test.move + " largest difference", std::to_string(worst));
    std::filesystem::remove_all(Graphics());
    std::filesystem::create_directories(Graphics());
  }
}

TEST_F(FightAssetsLoadTest, ArenaBringsItsMeshesCameraAimedAtTheFightAndLight)
{
  for (const char* file : {"bg.fbx", "arena_floor.png", "arena_wall.png", "arena_skyline.png", "arena_wood.png",
                           "arena_metal.png"})
    Copy(file);
  GRPOBJECT* object = LoadGraphics("bg.fbx");
  ASSERT_NE(nullptr, object) << filetest::TraceLines();
  std::unique_ptr<GRPOBJECT> owner(object);
  const std::vector<std::vector<double>> reference = Reference(
      "import fightassets.arena as a\n"
      "print(*a.CAMERA_EYE)\n"
      "print(*a.CAMERA_TARGET)\n"
      "print(*a.light_position(), a.light_intensity())\n"
      "print(204.838326 / ((a.FOCAL_LENGTH / 14.30451) ** 1.180062 + 1.0) + 1.595374)\n");
  ASSERT_EQ(4u, reference.size()) << "python3 could not run the maker's code";

  // Floor, parapet, skyline, wood and metal, each with its textured material.
  ASSERT_EQ(5u, object->GetElements()->GetSize());
  for (uint32_t index = 0; index < object->GetElements()->GetSize(); index++)
  {
    GRPELEMENT* element = object->GetElements()->Get(index);
    EXPECT_GT(element->GetMesh()->GetNumVertex(), 0);
    ASSERT_NE(nullptr, element->GetNode()->GetMaterial());
    EXPECT_NE(nullptr, element->GetNode()->GetMaterial()->GetLayer(0)) << Name(element->GetNode());
  }

  // The camera the object makes current, aimed at its target, seen as the scene sees it when it takes
  // the camera on: under the root scaled as the game scales the arena.
  GRPCAMERA* camera = object->GetCurrentCamera();
  ASSERT_NE(nullptr, camera);
  EXPECT_EQ("Model::ArenaCamera", Name(camera));
  ASSERT_NE(nullptr, camera->GetTarget());
  EXPECT_EQ("Model::ArenaCameraTarget", Name(camera->GetTarget()));
  EXPECT_EQ(1, camera->GetMode());
  object->GetNode()->SetScale(0.12f, 0.12f, 0.12f);
  XVECTOR<GRPNODE*>* nodes = object->GetNodes();
  for (uint32_t index = 0; index < nodes->GetSize(); index++)
    nodes->Get(index)->Update();
  for (uint32_t index = 0; index < nodes->GetSize(); index++)
    nodes->Get(index)->UpdateWorldMatrix();
  camera->UpdateFieldOfView();
  const GRPVECTOR& eye = camera->GetEye();
  const GRPVECTOR& target = camera->GetTargetPoint();
  const float eyes[3] = {eye.x, eye.y, eye.z};
  const float targets[3] = {target.x, target.y, target.z};
  for (int axis = 0; axis < 3; axis++)
  {
    EXPECT_NEAR(reference[0][axis], eyes[axis], 0.01) << axis;
    EXPECT_NEAR(reference[1][axis], targets[axis], 0.01) << axis;
  }
  EXPECT_NEAR(reference[3][0], camera->GetFieldOfView(), 1e-3);

  ASSERT_EQ(1u, object->GetLights()->GetSize());
  GRPLIGHT* light = object->GetLights()->Get(0);
  EXPECT_EQ(0, light->GetType());
  EXPECT_NEAR(reference[2][3], light->GetIntensity(), reference[2][3] * 1e-6);
  const GRPVECTOR* position = light->GetPosition();
  const float places[3] = {position->x, position->y, position->z};
  for (int axis = 0; axis < 3; axis++)
    EXPECT_NEAR(reference[2][axis], places[axis], 0.01) << axis;
}
} // namespace
