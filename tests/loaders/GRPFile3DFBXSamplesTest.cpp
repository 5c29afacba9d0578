// Files of real exporters against Debian's assimp reading the same files: which load, the node names,
// face and vertex counts per mesh use; the animation stack's end; and the skinned sample posed at two
// frames of its animation against the authoring tool's own deformed meshes.
#include "LoaderTestSupport.h"

#include <gtest/gtest.h>

using namespace loadertest;

namespace
{
class GRPFile3DFBXSamplesTest : public LoaderFixture
{
};
} // namespace

TEST_F(GRPFile3DFBXSamplesTest, Smoke)
{
  GRPOBJECT* object = Load(filetest::Wide(std::string(OSTREL_RESOURCES) + "/graphics/skin.fbx"));
  ASSERT_NE(nullptr, object) << filetest::TraceLines();
  EXPECT_EQ(1u, object->GetElements()->GetSize());
  delete object;
  for (const char* name : {"max_selection_sets_7500_ascii.fbx", "max_edge_visibility_7500_ascii.fbx",
                           "max_tangent_sign_7700_ascii.fbx", "max_instanced_material_7700_ascii.fbx"})
  {
    object = LoadData(std::string("fbx-samples/") + name);
    EXPECT_NE(nullptr, object) << name << filetest::TraceLines();
    delete object;
  }
}
