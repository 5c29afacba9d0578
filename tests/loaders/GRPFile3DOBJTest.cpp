// The Wavefront OBJ and MTL reader: elements per object line, relative and global indices, quads,
// renaming groups, materials with their colours and diffuse map, the program of every element, and
// the files it refuses.
#include "LoaderTestSupport.h"

#include "GRPFile3DOBJ.h"
#include "GRPMaterial.h"
#include "GRPShaderProgram.h"
#include "GRPTexture.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>

using namespace loadertest;

namespace
{
using VEC3 = std::array<float, 3>;

VEC3 Position(GRPELEMENT* element, int vertex)
{
  const float* position = element->GetMesh()->GetVertexData()[vertex].position;
  return {position[0], position[1], position[2]};
}

class GRPFile3DOBJTest : public LoaderFixture
{
protected:
  void SetUp() override
  {
    LoaderFixture::SetUp();
    CopyData("loaders/relative.obj", "model/relative.obj");
    CopyData("loaders/relative.mtl", "model/relative.mtl");
    CopyData("loaders/tile.png", "model/tile.png");
  }
};
} // namespace

TEST_F(GRPFile3DOBJTest, ObjectsIndicesQuadsAndGroupsBuildTheElements)
{
  std::unique_ptr<GRPOBJECT> object(Load(Path("model/relative.obj")));
  ASSERT_TRUE(object) << filetest::TraceLines();
  ASSERT_EQ(2u, object->GetElements()->GetSize());
  ASSERT_NE(nullptr, object->GetNode());

  // Relative indices take the last points read; the quad keeps its first three corners.
  GRPELEMENT* body = object->GetElements()->Get(0);
  EXPECT_EQ(u"Renamed", std::u16string(body->GetName()->Get()));
  ASSERT_EQ(2u, body->GetMesh()->GetFaces().GetSize());
  ASSERT_EQ(6, body->GetMesh()->GetNumVertex());
  const VEC3 expected[6] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  for (int vertex = 0; vertex < 6; vertex++)
    EXPECT_EQ(expected[vertex], Position(body, vertex)) << vertex;
  EXPECT_EQ(1.0f, body->GetMesh()->GetVertexData()[4].texcoord[1]);
  EXPECT_EQ(1.0f, body->GetMesh()->GetVertexData()[4].normal[2]);

  // Global indices count from the file's first point: 5 is the second object's first.
  GRPELEMENT* second = object->GetElements()->Get(1);
  EXPECT_EQ(u"Second", std::u16string(second->GetName()->Get()));
  ASSERT_EQ(3, second->GetMesh()->GetNumVertex());
  EXPECT_EQ((VEC3{5, 5, 5}), Position(second, 0));
  EXPECT_EQ((VEC3{5, 6, 5}), Position(second, 2));
  EXPECT_EQ(0.25f, second->GetMesh()->GetVertexData()[1].texcoord[1]);

  // Every element draws with the simple texture program.
  for (uint32_t index = 0; index < 2; index++)
  {
    GRPSHADERPROGRAM* program = object->GetElements()->Get(index)->GetProgram();
    ASSERT_NE(nullptr, program);
    EXPECT_EQ(u"Texture", std::u16string(program->GetName()->Get()));
  }
}

TEST_F(GRPFile3DOBJTest, MaterialLibraryGivesColoursIlluminationAndTheDiffuseMap)
{
  std::unique_ptr<GRPOBJECT> object(Load(Path("model/relative.obj")));
  ASSERT_TRUE(object) << filetest::TraceLines();
  GRPMATERIAL* painted = object->GetElements()->Get(0)->GetNode()->GetMaterial();
  ASSERT_NE(nullptr, painted);
  EXPECT_EQ(u"Painted", std::u16string(painted->GetName()->Get()));
  GRPMATERIALATTRIBUTES& attributes = painted->GetAttributes();
  EXPECT_FLOAT_EQ(0.2f, attributes.GetAmbient().GetGreen());
  // Two numbers: blue reads 0, alpha is 1.
  EXPECT_FLOAT_EQ(0.5f, attributes.GetDiffuse().GetRed());
  EXPECT_FLOAT_EQ(0.0f, attributes.GetDiffuse().GetBlue());
  EXPECT_FLOAT_EQ(1.0f, attributes.GetDiffuse().GetAlpha());
  EXPECT_FLOAT_EQ(1.0f, attributes.GetSpecular().GetBlue());
  EXPECT_FLOAT_EQ(0.5f, attributes.GetEmissive().GetGreen());
  EXPECT_FLOAT_EQ(0.75f, attributes.GetShininess());
  EXPECT_TRUE(attributes.GetIllumination());
  GRPTEXTURE* map = painted->GetLayer(0);
  ASSERT_NE(nullptr, map);
  EXPECT_EQ(4.0f, map->GetWidth());
  EXPECT_EQ(2.0f, map->GetHeight());

  GRPMATERIAL* dull = GRPMATERIALLIBRARY::GetInstance()->FindMaterial(XT("Dull"));
  ASSERT_NE(nullptr, dull);
  EXPECT_FALSE(dull->GetAttributes().GetIllumination());
  // A material the library lacks leaves the node without one.
  EXPECT_EQ(nullptr, object->GetElements()->Get(1)->GetNode()->GetMaterial());
}

TEST_F(GRPFile3DOBJTest, FacesAndNamesThatCannotBeReadAreRefused)
{
  struct CASE
  {
    const char* name;
    const char* text;
    const char* trace;
  };
  const CASE cases[] = {
      {"index past its list", "# object A\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvn 0 0 1\nf 1/1/1 2/1/1 4/1/1\n",
       "index 4 names no point"},
      {"index zero", "# object A\nv 0 0 0\nvt 0 0\nvn 0 0 1\nf 0/1/1 1/1/1 1/1/1\n", "index 0 names no point"},
      {"relative past the object", "# object A\nv 0 0 0\nvt 0 0\nvn 0 0 1\nf -2/1/1 -1/1/1 -1/1/1\n",
       "index -2 names no point"},
      {"global index of an earlier object",
       "# object A\nv 0 0 0\nvt 0 0\nvn 0 0 1\n# object B\nv 1 1 1\nvt 0 0\nvn 0 0 1\nf 1/1/1 2/2/2 2/2/2\n",
       "index 1 names no point"},
      {"corner without normal", "# object A\nv 0 0 0\nvt 0 0\nvn 0 0 1\nf 1//1 1//1 1//1\n", "not position/texture/normal"},
      {"two corners", "# object A\nv 0 0 0\nvt 0 0\nvn 0 0 1\nf 1/1/1 1/1/1\n", "fewer than three corners"},
      {"index beyond 64 bits", "# object A\nv 0 0 0\nvt 0 0\nvn 0 0 1\nf 99999999999999999999/1/1 1/1/1 1/1/1\n",
       "not position/texture/normal"},
      {"coordinate beyond a float", "# object A\nv 0 1e39 0\n", "cannot be read"},
  };
  for (const CASE& item : cases)
  {
    filetest::TraceLines().clear();
    EXPECT_EQ(nullptr, Load(WriteText("bad.obj", item.text))) << item.name;
    EXPECT_TRUE(Traced(item.trace)) << item.name << ": " << filetest::TraceLines();
  }
  EXPECT_EQ(nullptr, LoadData("loaders/pastlist.obj"));

  // Library and image names that leave the OBJ file's folder are not opened.
  CopyData("loaders/relative.mtl", "elsewhere.mtl");
  filetest::TraceLines().clear();
  std::unique_ptr<GRPOBJECT> object(
      Load(WriteText("model/escape.obj", "mtllib ../elsewhere.mtl\nmtllib /etc/passwd\n# object A\nusemtl Painted\n")));
  ASSERT_TRUE(object);
  EXPECT_TRUE(Traced("../elsewhere.mtl is not a name beside the OBJ file"));
  EXPECT_TRUE(Traced("/etc/passwd is not a name beside the OBJ file"));
  EXPECT_EQ(nullptr, GRPMATERIALLIBRARY::GetInstance()->FindMaterial(XT("Painted")));

  // A file without object lines gives an object without elements; a missing one nothing.
  object.reset(Load(WriteText("plain.obj", "o Cube\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvn 0 0 1\nf 1/1/1 2/1/1 3/1/1\n")));
  ASSERT_TRUE(object);
  EXPECT_TRUE(object->GetElements()->IsEmpty());
  EXPECT_EQ(nullptr, Load(Path("absent.obj")));
}
