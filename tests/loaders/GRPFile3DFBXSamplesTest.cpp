// Files of real exporters against Debian's assimp reading the same files: which load, the node names,
// face and vertex counts per mesh use; the animation stack's end; a morph target; and the skinned
// sample, triangulated by a script, posed at two frames of its animation against the authoring
// tool's own deformed meshes.
#include "LoaderTestSupport.h"
#include "SkinTestSupport.h"

#include "GRPAnimationControl.h"
#include "GRPAnimationCurve.h"
#include "GRPAnimationLayer.h"
#include "GRPAnimationNode.h"
#include "GRPAnimationStack.h"
#include "GRPDeformer.h"
#include "GRPSkin.h"
#include "GRPSkinCluster.h"
#include "GRPSkinLimb.h"
#include "GRPSubDeformer.h"
#include "GRPSubDeformerShape.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace loadertest;

namespace
{
// Faces and vertices drawn for one node, summed over the meshes it uses.
struct USE
{
  int64_t faces = 0;
  int64_t vertices = 0;
  bool operator==(const USE& other) const { return faces == other.faces && vertices == other.vertices; }
};

std::ostream& operator<<(std::ostream& out, const USE& use)
{
  return out << use.faces << " faces, " << use.vertices << " vertices";
}

// What "assimp info FILE -r" (no post-processing) reports: each node by its name with "Model::" in
// front, as the engine names it, and what it draws. RootNode and assimp's helper nodes are left out.
std::map<std::string, USE> AssimpReport(const std::string& file)
{
  std::map<std::string, USE> nodes;
  FILE* pipe = popen(("assimp info '" + file + "' -r 2>/dev/null").c_str(), "r");
  if (!pipe)
    return nodes;
  std::string text;
  char buffer[4096];
  while (size_t read = fread(buffer, 1, sizeof(buffer), pipe))
    text.append(buffer, read);
  pclose(pipe);

  std::map<int, USE> meshes;
  const std::regex mesh(R"(^\s+(\d+) \(.*\): \[(\d+) / \d+ / (\d+) \|)");
  const std::regex node(R"(^[\s│├└╴]*([^\s│├└╴][^(]*?)(?: \(mesh ([\d, ]+)\))?$)");
  std::istringstream lines(text);
  std::string line;
  bool hierarchy = false;
  std::smatch match;
  while (std::getline(lines, line))
  {
    if (line.rfind("Node hierarchy:", 0) == 0)
    {
      hierarchy = true;
      continue;
    }
    if (!hierarchy && std::regex_search(line, match, mesh))
      meshes[std::stoi(match[1])] = {std::stoll(match[3]), std::stoll(match[2])};
    if (!hierarchy || line.empty() || !std::regex_match(line, match, node))
      continue;
    const std::string name = match[1];
    if (name == "RootNode" || name.find("$AssimpFbx$") != std::string::npos)
      continue;
    USE& use = nodes["Model::" + name];
    std::istringstream used(match[2].str());
    std::string index;
    while (std::getline(used, index, ','))
    {
      use.faces += meshes[std::stoi(index)].faces;
      use.vertices += meshes[std::stoi(index)].vertices;
    }
  }
  return nodes;
}

// The same for a loaded object: every model node, with the faces and vertices of its elements.
std::map<std::string, USE> EngineReport(GRPOBJECT* object)
{
  std::map<std::string, USE> nodes;
  XVECTOR<GRPNODE*>* list = object->GetNodes();
  for (uint32_t index = 0; index < list->GetSize(); index++)
  {
    const std::string name = Narrow(list->Get(index)->GetName()->Get());
    if (name != "RootObject")
      nodes[name];
  }
  XVECTOR<GRPELEMENT*>* elements = object->GetElements();
  for (uint32_t index = 0; index < elements->GetSize(); index++)
  {
    GRPELEMENT* element = elements->Get(index);
    USE& use = nodes[Narrow(element->GetNode()->GetName()->Get())];
    use.faces += element->GetMesh()->GetFaces().GetSize();
    use.vertices += element->GetMesh()->GetNumVertex();
  }
  return nodes;
}

std::string ReadText(const std::filesystem::path& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The LocalStop of the file's animation stack (not the one of its property templates).
int64_t LocalStop(const std::string& text)
{
  const size_t stack = text.find("\tAnimationStack: ");
  const std::regex stop(R"re(P: "LocalStop", "KTime", "Time", "",(\d+))re");
  std::smatch match;
  const std::string rest = stack == std::string::npos ? "" : text.substr(stack);
  return std::regex_search(rest, match, stop) ? std::stoll(match[1]) : -1;
}

class GRPFile3DFBXSamplesTest : public LoaderFixture
{
protected:
  static std::string Sample(const std::string& name) { return DataFile("fbx-samples/" + name).string(); }

  // The sausage with its quads cut into triangles by the test's script.
  std::string TriangulatedSausage()
  {
    const std::string target = (root / "sausage_triangulated.fbx").string();
    const std::string script = TestScript("triangulate_fbx.py").string();
    EXPECT_EQ(0, filetest::RunCommand("python3 '" + script + "' '" + Sample("maya_game_sausage_7500_ascii.fbx") + "' '" +
                                      target + "'"));
    return target;
  }
};
} // namespace

TEST_F(GRPFile3DFBXSamplesTest, TriangleFilesLoadWithTheNodesAndCountsAssimpReports)
{
  std::vector<std::string> files;
  for (const char* name : {"max_selection_sets_7500_ascii.fbx", "max_edge_visibility_7500_ascii.fbx",
                           "max_tangent_sign_7700_ascii.fbx", "max_instanced_material_7700_ascii.fbx"})
    files.push_back(Sample(name));
  files.push_back(TriangulatedSausage());
  for (const std::string& file : files)
  {
    const std::map<std::string, USE> reference = AssimpReport(file);
    ASSERT_FALSE(reference.empty()) << "assimp read nothing of " << file;
    std::unique_ptr<GRPOBJECT> object(Load(filetest::Wide(file)));
    ASSERT_TRUE(object) << file << ": " << filetest::TraceLines();
    EXPECT_EQ(reference, EngineReport(object.get())) << file;
  }

  // One geometry on three models: three elements, one mesh.
  std::unique_ptr<GRPOBJECT> instanced(LoadData("fbx-samples/max_instanced_material_7700_ascii.fbx"));
  ASSERT_TRUE(instanced);
  ASSERT_EQ(3u, instanced->GetElements()->GetSize());
  GRPMESH* mesh = instanced->GetElements()->Get(0)->GetMesh();
  int shared = 0;
  for (uint32_t index = 0; index < 3; index++)
  {
    EXPECT_EQ(mesh, instanced->GetElements()->Get(index)->GetMesh());
    shared += instanced->GetElements()->Get(index)->IsMeshShared();
  }
  EXPECT_EQ(2, shared);
}

TEST_F(GRPFile3DFBXSamplesTest, QuadFilesAreRefusedAndTheirAnimationStillLoads)
{
  for (const char* name :
       {"maya_cube_7500_ascii.fbx", "maya_leading_comma_7500_ascii.fbx", "maya_game_sausage_7500_ascii.fbx"})
  {
    filetest::TraceLines().clear();
    EXPECT_EQ(nullptr, LoadData(std::string("fbx-samples/") + name)) << name;
    EXPECT_TRUE(Traced("only triangles")) << name << ": " << filetest::TraceLines();
  }

  // Animation-only loads: the stack ends at the file's LocalStop.
  for (const char* name : {"maya_game_sausage_7500_ascii_wiggle.fbx", "maya_game_sausage_7500_ascii_spin.fbx",
                           "maya_anim_linear_7700_ascii.fbx", "motionbuilder_tangent_linear_7700_ascii.fbx"})
  {
    std::unique_ptr<GRPOBJECT> object(
        LoadData(std::string("fbx-samples/") + name, GRPFILE3D_LOADFLAG_ANIMATION));
    ASSERT_TRUE(object) << name << ": " << filetest::TraceLines();
    GRPANIMATIONSTACK* stack = object->GetAnimationControl()->GetStack(0);
    ASSERT_NE(nullptr, stack) << name;
    const int64_t stop = LocalStop(ReadText(Sample(name)));
    ASSERT_GT(stop, 0) << name;
    EXPECT_EQ(stop, stack->GetMaxTime()) << name;
    EXPECT_EQ(stop, stack->GetStopTime()) << name;
    EXPECT_FALSE(stack->GetLayers()->IsEmpty()) << name;
  }
}

TEST_F(GRPFile3DFBXSamplesTest, LinearCurvesGiveTheirKeysAndInterpolateBetweenThem)
{
  std::unique_ptr<GRPOBJECT> object(
      LoadData("fbx-samples/maya_anim_linear_7700_ascii.fbx", GRPFILE3D_LOADFLAG_ANIMATION));
  ASSERT_TRUE(object) << filetest::TraceLines();
  GRPANIMATIONLAYER* layer = object->GetAnimationControl()->GetStack(0)->GetLayer(0);
  ASSERT_NE(nullptr, layer);
  int checked = 0;
  XVECTOR<GRPANIMATIONCURVE*>* curves = layer->GetCurves();
  for (uint32_t index = 0; index < curves->GetSize(); index++)
  {
    GRPANIMATIONCURVE* curve = curves->Get(index);
    // The curves whose keys the file marks linear (0x4); the others mix cubic and constant keys.
    bool linear = !curve->GetKeyAttrFlags().IsEmpty();
    for (uint32_t flag = 0; flag < curve->GetKeyAttrFlags().GetSize(); flag++)
      linear = linear && (curve->GetKeyAttrFlags().Get(flag) & 0x4);
    if (!linear)
      continue;
    XVECTOR<int64_t>& times = curve->GetKeyTimes();
    XVECTOR<double>& values = curve->GetKeyValues();
    for (uint32_t key = 0; key + 1 < times.GetSize(); key++)
    {
      ASSERT_TRUE(curve->Update(times.Get(key)));
      EXPECT_NEAR(values.Get(key), curve->GetValue(), 1e-4);
      const int64_t middle = (times.Get(key) + times.Get(key + 1)) / 2;
      ASSERT_TRUE(curve->Update(middle));
      EXPECT_NEAR((values.Get(key) + values.Get(key + 1)) / 2, curve->GetValue(), 1e-3);
      checked++;
    }
  }
  EXPECT_GT(checked, 0);
}

TEST_F(GRPFile3DFBXSamplesTest, BlendShapeSampleGivesItsShapeToTheElement)
{
  std::unique_ptr<GRPOBJECT> object(LoadData("fbx-samples/synthetic_blend_shape_order_7500_ascii.fbx"));
  ASSERT_TRUE(object) << filetest::TraceLines();
  ASSERT_EQ(1u, object->GetElements()->GetSize());
  GRPDEFORMER* deformer = object->GetElements()->Get(0)->GetDeformer();
  ASSERT_NE(nullptr, deformer);
  ASSERT_EQ(1u, deformer->GetSubDeformers().GetSize());
  GRPSUBDEFORMERSHAPE* shape = deformer->GetSubDeformers().GetElement(0)->GetShape();
  ASSERT_NE(nullptr, shape);
  // The file lists the twelve control points last to first.
  ASSERT_EQ(12u, shape->GetIndices().GetSize());
  EXPECT_EQ(11, shape->GetIndices().Get(0));
  EXPECT_EQ(0, shape->GetIndices().Get(11));
}

// The sausage posed by its wiggle at frames 10 and 18, skinned on the CPU with the skinning programs'
// formula (the sum over the four influences of weight x bone world matrix x bind matrix x position),
// against the authoring tool's deformed meshes. The keys lie on every frame, so the curves give exact
// key values there; what differs is the float arithmetic of the transform chain and the six decimals
// of the reference files.
TEST_F(GRPFile3DFBXSamplesTest, SkinnedSampleMatchesTheReferencePosesAtFramesTenAndEighteen)
{
  GRPOBJECT* object = Load(filetest::Wide(TriangulatedSausage()));
  ASSERT_NE(nullptr, object) << filetest::TraceLines();
  std::unique_ptr<GRPOBJECT> owner(object);
  ASSERT_EQ(object, LoadData("fbx-samples/maya_game_sausage_7500_ascii_wiggle.fbx",
                             GRPFILE3D_LOADFLAG_ANIMATION, object, 1))
      << filetest::TraceLines();
  ASSERT_TRUE(object->LinkAnimations());
  GRPELEMENT* element = object->GetElements()->Get(0);
  GRPSKIN* skin = element->GetSkin();
  ASSERT_NE(nullptr, skin);
  ASSERT_EQ(3u, skin->GetClusters().GetSize());
  // The bind pose of the body; the animation file brings its own as well.
  ASSERT_GE(skin->GetPoses().GetSize(), 4u);
  GRPANIMATIONSTACK* wiggle = object->GetAnimationControl()->GetStack(1);
  ASSERT_NE(nullptr, wiggle);
  EXPECT_EQ(20 * skintest::FRAMETICKS, wiggle->GetMaxTime());

  for (int frame : {10, 18})
  {
    const int64_t ticks = frame * skintest::FRAMETICKS;
    for (uint32_t index = 0; index < wiggle->GetLayers()->GetSize(); index++)
    {
      GRPANIMATIONLAYER* layer = wiggle->GetLayer(index);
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

    const std::vector<skintest::VEC3> reference =
        skintest::ObjPositions(DataFile("fbx-samples/maya_game_sausage_wiggle_" + std::to_string(frame) + ".obj"));
    ASSERT_EQ(24u, reference.size());
    const double worst = skintest::WorstSkinnedDifference(element, reference);
    EXPECT_LT(worst, skintest::TOLERANCE) << "frame " << frame;
    RecordProperty("largest difference at frame " + std::to_string(frame), std::to_string(worst));
  }
}
