// Hostile FBX files: counts that lie, indices past their lists, short matrices and key arrays, numbers
// that do not fit, deep nesting, a binary file, texture names that leave the resource folders, and
// every truncation of a real file. Each fails with a trace line or loads what is sound; the sanitizers
// of the test build report anything else.
#include "LoaderTestSupport.h"

#include "GRPAnimationControl.h"
#include "GRPFile3DFBX.h"
#include "GRPMaterial.h"
#include "GRPSkin.h"
#include "GRPTexture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

using namespace loadertest;

namespace
{
// One complete, balanced block that starts the generated files, so whatever a test breaks lies in
// the text it appends. The application name is neither "Maya" nor "3ds Max", the two names the
// parser tests tie to a special transform mode.
const std::string HEADER = "; FBX 7.4.0 project file\nFBXHeaderExtension:  {\n\tP: \"Original|ApplicationName\", "
                           "\"KString\", \"\", \"\", \"Hostile\"\n}\n";

// Both arrays are pasted in verbatim, so a caller may pass a malformed header such as "*9" in
// place of Array's output. The layers text must end in a newline, because the brace closing the
// Geometry follows it directly. The connections hang the model under the root (id 0) and the
// geometry under the model, so the mesh is reached when the scene is built.
std::string Mesh(const std::string& vertices, const std::string& polygons, const std::string& layers = "")
{
  return HEADER + "Objects:  {\n\tGeometry: 1, \"Geometry::M\", \"Mesh\" {\n\t\tVertices: " + vertices +
         "\n\t\tPolygonVertexIndex: " + polygons + "\n" + layers + "\t}\n\tModel: 2, \"Model::M\", \"Mesh\" {\n\t}\n}\n" +
         "Connections:  {\n\tC: \"OO\",2,0\n\tC: \"OO\",1,2\n}\n";
}

// The count is text and is never compared with the values, which is what lets a case lie about it
// or write a number no integer type holds.
std::string Array(const std::string& count, const std::string& values)
{
  return "*" + count + " {\n\t\t\ta: " + values + "\n\t\t}";
}

// Nine numbers make three control points: (0,0,0), (1,0,0) and (0,1,0). Valid indices are
// therefore 0 to 2.
const std::string TRIANGLE = Array("9", "0,0,0,1,0,0,0,1,0");
// FBX marks a polygon's last corner by storing its index as -index - 1, so -3 is corner 2 and
// closes the triangle 0, 1, 2.
const std::string FACE = Array("3", "0,1,-3");

// Wires a full animation chain around the given key arrays: curve 6 drives d|X of curve node 5,
// which sits in layer 4 of stack 3 and targets the translation of model 2. The arrays text needs
// its own final newline, as in Mesh.
std::string Curve(const std::string& arrays)
{
  return HEADER + "Objects:  {\n\tModel: 2, \"Model::N\", \"Null\" {\n\t}\n\tAnimationStack: 3, \"S\", \"\" {\n\t}\n"
                  "\tAnimationLayer: 4, \"L\", \"\" {\n\t}\n\tAnimationCurveNode: 5, \"AnimCurveNode::T\", \"\" {\n\t}\n"
                  "\tAnimationCurve: 6, \"AnimCurve::\", \"\" {\n" +
         arrays + "\t}\n}\nConnections:  {\n\tC: \"OO\",2,0\n\tC: \"OO\",4,3\n\tC: \"OO\",5,4\n\tC: \"OP\",5,2, \"Lcl "
                  "Translation\"\n\tC: \"OP\",6,5, \"d|X\"\n}\n";
}

class GRPFile3DFBXHostileTest : public LoaderFixture
{
protected:
  // Loads with all flags, since blocks left out by the flags would not have their damage read.
  // With no object supplied, the caller owns the one returned and has to delete it.
  GRPOBJECT* LoadText(const std::string& text, GRPOBJECT* object = nullptr)
  {
    return Load(WriteText("hostile.fbx", text), GRPFILE3D_LOADFLAG_ALL, object);
  }
};
} // namespace

TEST_F(GRPFile3DFBXHostileTest, LyingCountsIndicesAndNumbersAreRefused)
{
  struct CASE
  {
    const char* name;
    std::string text;
    const char* trace;
  };
  // Two numbers are a single UV pair, entry 0, while the second corner asks for entry 5.
  const std::string uvlayer = "\t\tLayerElementUV: 0 {\n\t\t\tMappingInformationType: \"ByPolygonVertex\"\n\t\t\tUV: " +
                              Array("2", "0,0") + "\n\t\t\tUVIndex: " + Array("3", "0,5,0") + "\n\t\t}\n";
  // Two normals for three control points: points 0 and 1 find theirs, point 2 asks for the missing
  // entry 2.
  const std::string normallayer = "\t\tLayerElementNormal: 0 {\n\t\t\tMappingInformationType: \"ByVertice\"\n\t\t\t"
                                  "ReferenceInformationType: \"Direct\"\n\t\t\tNormals: " +
                                  Array("6", "0,0,1,0,0,1") + "\n\t\t}\n";
  // One normal for three corners, so the second corner already runs past the list at entry 1.
  const std::string cornerlayer = "\t\tLayerElementNormal: 0 {\n\t\t\tMappingInformationType: \"ByPolygonVertex\"\n\t\t\t"
                                  "ReferenceInformationType: \"Direct\"\n\t\t\tNormals: " +
                                  Array("3", "0,0,1") + "\n\t\t}\n";
  // Each case breaks one thing and keeps the rest valid, so the expected trace can be pinned to
  // that check. Index -10 decodes to 9, past point 2. A leading -1 decodes to 0 and closes a
  // polygon of one corner. 1e39 fits a double but exceeds the largest float, about 3.4e38.
  const CASE cases[] = {
      {"huge count", Mesh(Array("99999999999", "0,0,0"), FACE), "an array count larger than the file"},
      {"count past the int64", Mesh(Array("99999999999999999999", "0,0,0"), FACE), "without its count"},
      {"negative count", Mesh(Array("-5", "0,0,0"), FACE), "negative count"},
      {"count above the values", Mesh(Array("12", "0,0,0,1,0,0,0,1,0"), FACE), "fewer values than its count"},
      {"polygon index past the points", Mesh(TRIANGLE, Array("3", "0,1,-10")), "past the control points"},
      {"polygon index far past", Mesh(TRIANGLE, Array("3", "0,2147483647,-3")), "past the control points"},
      {"negative corner", Mesh(TRIANGLE, Array("3", "-1,1,-3")), "only triangles"},
      {"normal by control point past its list", Mesh(TRIANGLE, FACE, normallayer), "Normals entry 2 past its list"},
      {"normal by corner past its list", Mesh(TRIANGLE, FACE, cornerlayer), "Normals entry 1 past its list"},
      {"texture index past its list", Mesh(TRIANGLE, FACE, uvlayer), "UV entry 5 past its list"},
      {"vertex beyond a float", Mesh(Array("9", "0,0,0,1e39,0,0,0,1,0"), FACE), "Geometry Geometry::M cannot be loaded"},
      {"integer beyond 64 bits", Mesh(TRIANGLE, Array("3", "0,1,-99999999999999999999")), "does not fit"},
      {"more triangles than 16 bits address",
       Mesh(TRIANGLE, Array("65538", [] {
              // The count is honest here: 21846 triangles times 3 give the 65538 indices
              // announced, so the count check passes and the triangle limit decides. One triangle
              // fewer would need 65535 corners.
              std::string values;
              for (int index = 0; index < 21846; index++)
                values += std::string(index ? "," : "") + "0,1,-3";
              return values;
            }())),
       "more triangles than 16-bit indices address"},
      {"key values shorter than key times", Curve("\t\tKeyTime: " + Array("3", "0,1,2") + "\n\t\tKeyValueFloat: " +
                                                  Array("2", "0,1") + "\n"),
       "3 key times for 2 values"},
      {"key value beyond a float", Curve("\t\tKeyTime: " + Array("1", "0") + "\n\t\tKeyValueFloat: " +
                                         Array("1", "4e38") + "\n"),
       "AnimationCurve AnimCurve:: cannot be loaded"},
      {"translation beyond a float",
       HEADER + "Objects:  {\n\tModel: 2, \"Model::N\", \"Null\" {\n\t\tP: \"Lcl Translation\", \"\", \"\", \"\",1,1e300,1\n\t}\n}\n"
                "Connections:  {\n\tC: \"OO\",2,0\n}\n",
       "Model Model::N cannot be loaded"},
      {"array header without brace", Mesh("*9", FACE), "without its count or brace"},
      {"array closed on its header's line", Mesh("*9 {}", FACE), "fewer values than its count"},
  };
  for (const CASE& item : cases)
  {
    // Several cases expect the same message, so a trace left by an earlier case could satisfy a
    // later one.
    filetest::TraceLines().clear();
    EXPECT_EQ(nullptr, LoadText(item.text)) << item.name;
    EXPECT_TRUE(Traced(item.trace)) << item.name << ": " << filetest::TraceLines();
  }
}

TEST_F(GRPFile3DFBXHostileTest, ShortMatricesAndKeyAttributesLoadWithoutThem)
{
  // A cluster whose Transform holds 15 values is dropped; a pose node with a short matrix too; a pose
  // that claims more nodes than it has takes each of its nodes once.
  const std::string skinned =
      HEADER + "Objects:  {\n\tGeometry: 1, \"Geometry::M\", \"Mesh\" {\n\t\tVertices: " + TRIANGLE +
      "\n\t\tPolygonVertexIndex: " + FACE +
      "\n\t}\n\tModel: 2, \"Model::M\", \"Mesh\" {\n\t}\n\tModel: 3, \"Model::B\", \"LimbNode\" {\n\t}\n"
      "\tDeformer: 4, \"Deformer::S\", \"Skin\" {\n\t}\n\tDeformer: 5, \"SubDeformer::C\", \"Cluster\" {\n\t\tIndexes: " +
      Array("3", "0,1,2") + "\n\t\tWeights: " + Array("3", "1,1,1") + "\n\t\tTransform: " +
      Array("15", "1,0,0,0,0,1,0,0,0,0,1,0,0,0,0") + "\n\t}\n\tDeformer: 6, \"SubDeformer::D\", \"Cluster\" {\n\t\tIndexes: " +
      Array("2", "0,4294967296") + "\n\t\tWeights: " + Array("2", "1,1") +
      "\n\t}\n\tPose: 7, \"Pose::P\", \"BindPose\" {\n\t\tNbPoseNodes: 1000000000\n\t\tPoseNode:  {\n\t\t\tNode: 3\n\t\t\tMatrix: " +
      Array("4", "1,0,0,0") + "\n\t\t}\n\t\tPoseNode:  {\n\t\t\tNode: 2\n\t\t\tMatrix: " +
      Array("16", "1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1") +
      "\n\t\t}\n\t}\n}\nConnections:  {\n\tC: \"OO\",2,0\n\tC: \"OO\",1,2\n\tC: \"OO\",3,0\n\tC: \"OO\",4,1\n\tC: "
      "\"OO\",5,4\n\tC: \"OO\",6,4\n\tC: \"OO\",3,5\n}\n";
  std::unique_ptr<GRPOBJECT> object(LoadText(skinned));
  ASSERT_TRUE(object) << filetest::TraceLines();
  GRPSKIN* skin = object->FindElementByNodeName(XT("Model::M"))->GetSkin();
  ASSERT_NE(nullptr, skin);
  // Both clusters are gone, each for its own reason: the first for its 15-value Transform, the
  // second for index 4294967296, which is 2^32 and would turn into 0 if cut to 32 bits. The skin
  // itself stays.
  EXPECT_TRUE(skin->GetClusters().IsEmpty());
  EXPECT_TRUE(Traced("a Transform that is no matrix"));
  EXPECT_TRUE(Traced("a control point or weight that does not fit"));
  // The pose outlives its bad node because the entry for node 2 still has all 16 values.
  EXPECT_EQ(1u, skin->GetPoses().GetSize());

  // Cubic keys whose attribute data is short: the curve loads and holds still.
  const std::string cubic = Curve("\t\tKeyTime: " + Array("2", "0,46186158000") + "\n\t\tKeyValueFloat: " +
                                  Array("2", "0,1") + "\n\t\tKeyAttrFlags: " + Array("1", "8") +
                                  "\n\t\tKeyAttrDataFloat: " + Array("1", "0") + "\n\t\tKeyAttrRefCount: " +
                                  Array("1", "2") + "\n");
  // The reset deletes the skinned object, so the skin pointer above must not be used from here on.
  object.reset(LoadText(cubic));
  ASSERT_TRUE(object) << filetest::TraceLines();
  EXPECT_TRUE(Traced("does not animate"));
}

TEST_F(GRPFile3DFBXHostileTest, DeepNestingAndBinaryFilesFailCleanly)
{
  std::string deep = HEADER + "Objects:  {\n";
  for (int level = 0; level < 100000; level++)
    deep += "A: {\n";
  // Objects is a block the parser keeps, so each unclosed "A" nests one level deeper until the
  // depth limit stops it.
  EXPECT_EQ(nullptr, LoadText(deep));
  EXPECT_TRUE(Traced("blocks nested too deep"));

  // A skipped block of the same depth is passed over by counting, not by recursion.
  std::string skipped = HEADER + "Takes:  {\n";
  for (int level = 0; level < 100000; level++)
    skipped += "T: {\n";
  filetest::TraceLines().clear();
  EXPECT_EQ(nullptr, LoadText(skipped));
  // The load still fails, but only for want of connections, which shows that the parser got past
  // the skipped blocks without meeting the depth limit.
  EXPECT_TRUE(Traced("GRPFILE3DFBX::LoadConnections"));

  // The explicit lengths, 23 and 13, are needed because the text holds zero bytes, at which a
  // plain C string would end. Adjust them with the literals.
  std::string binary("Kaydara FBX Binary  \x00\x1a\x00", 23);
  binary += std::string("\xe8\x1c\x00\x00{\n}\n\x00\xff{{{", 13);
  filetest::TraceLines().clear();
  EXPECT_EQ(nullptr, LoadText(binary));
  EXPECT_TRUE(Traced("binary file"));
}

TEST_F(GRPFile3DFBXHostileTest, TextureNamesNeverLeaveTheResourceFolders)
{
  // The image exists outside the graphics folder only: ".." and absolute names do not reach it.
  CopyData("loaders/tile.png", "outside/evil.png");
  const std::string outside = (root / "outside" / "evil.png").string();
  // Seen from the graphics folder, the relative names lead to the copied image, and so does the
  // absolute one. A "not found" therefore means the path was not followed, not that the file was
  // missing.
  for (const std::string& name : {std::string("../outside/evil.png"), outside, std::string("sub/../../outside/evil.png")})
  {
    const std::string text = HEADER + "Objects:  {\n\tTexture: 1, \"Texture::T\", \"\" {\n\t\tFileName: \"" + name +
                             "\"\n\t}\n}\nConnections:  {\n\tC: \"OO\",1,0\n}\n";
    filetest::TraceLines().clear();
    EXPECT_EQ(nullptr, LoadText(text)) << name;
    EXPECT_TRUE(Traced("not found")) << name;
  }
  // With a file of that name in the graphics folder, the texture is found there by its name.
  CopyData("loaders/tile.png", "graphics/evil.png");
  const std::string text = HEADER + "Objects:  {\n\tTexture: 1, \"Texture::T\", \"\" {\n\t\tFileName: \"../outside/evil.png\"\n\t}\n"
                                    "}\nConnections:  {\n\tC: \"OO\",1,0\n}\n";
  std::unique_ptr<GRPOBJECT> object(LoadText(text));
  ASSERT_TRUE(object) << filetest::TraceLines();
  GRPMATERIAL* material = GRPMATERIALLIBRARY::GetInstance()->FindMaterial(XT("evil.png"));
  ASSERT_NE(nullptr, material);
  // The full path tells the two copies apart: only the file name of "../outside/evil.png" was
  // used, and it was looked up in the graphics folder.
  EXPECT_EQ((Graphics() / "evil.png").string(), Narrow(material->GetLayer(0)->GetFileName().Get()));
}

TEST_F(GRPFile3DFBXHostileTest, EveryTruncationOfARealFileFailsOrLoadsCleanly)
{
  // Binary mode keeps the bytes as stored, so sizes and offsets match the file.
  std::ifstream in(DataFile("loaders/skinned_strip.fbx"), std::ios::binary);
  const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(whole.size(), 1000u);
  // One reader for every cut: each load starts from a clean state.
  GRPFILE3DFBX reader;
  const size_t connections = whole.find("Connections:");
  ASSERT_NE(std::string::npos, connections);
  // The upper bound is inclusive, so the last pass loads the uncut file.
  for (size_t size = 0; size <= whole.size(); size++)
  {
    GRPOBJECT supplied;
    // Must be repeated for each cut, because the previous object ends with its iteration. The
    // reader fills this local object, so the returned pointer is only compared with null and not
    // deleted.
    reader.SetObject(&supplied);
    const bool loaded =
        reader.LoadFromMemory(XT("cut.fbx"), reinterpret_cast<const uint8_t*>(whole.data()), size) != nullptr;
    // Before its connections a file can never load; the whole file always does.
    if (size <= connections + 14 || size == whole.size())
    {
      // The key "Connections:" has 12 characters, and the 14 also covers the two after it. Cuts
      // beyond that point may load or fail depending on where they fall, so they are run without
      // an expectation.
      EXPECT_EQ(size == whole.size(), loaded) << size;
    }
  }
}
