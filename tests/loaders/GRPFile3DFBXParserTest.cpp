// The FBX text parser: how each line form fills its record, the number forms of arrays and
// properties, the blocks skipped by kind and load flags, the record pools and the cursor searches.
#include "LoaderTestSupport.h"

#include "FBXData.h"
#include "FBXNode.h"
#include "GRPFile3DFBX.h"
#include "GRPMaterial.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

using namespace loadertest;

namespace
{
class GRPFile3DFBXParserTest : public LoaderFixture
{
protected:
  // Parses the fixture with the flags; the tree stays with the reader whether the build worked or not.
  FBXNode* Parse(GRPFILE3DFBX& reader, const std::string& name, uint32_t flags = GRPFILE3D_LOADFLAG_ALL)
  {
    reader.SetLoadFlags(flags);
    reader.SetObject(&object);
    const std::u16string path = filetest::Wide(DataFile(name).string());
    reader.Load(path.c_str());
    return reader.GetRoot();
  }

  FBXNode* Find(GRPFILE3DFBX& reader, const XCHAR* key)
  {
    FBXNode* found = nullptr;
    return reader.FindNodeFromRoot(key, found) ? found : nullptr;
  }

  GRPOBJECT object;
};

std::string Text(const XSTRING& text)
{
  return Narrow(text.Get());
}
} // namespace

TEST_F(GRPFile3DFBXParserTest, EachLineFormFillsItsFields)
{
  GRPFILE3DFBX reader;
  ASSERT_NE(nullptr, Parse(reader, "loaders/forms.fbx"));

  struct CASE
  {
    const XCHAR* key;
    const char* value;
    const char* label;
    const char* subtype;
    const char* type;
  };
  const CASE cases[] = {
      // Block with a number first: value, label and subtype from the header.
      {XT("Model"), "20", "Model::Lone", "Null", ""},
      // Block whose first field is quoted.
      {XT("SceneInfo"), "SceneInfo::GlobalInfo", "UserData", "", ""},
      // Block without fields.
      {XT("Objects"), "", "", "", ""},
      // Property with numbers after the fourth field.
      {XT("Lcl Translation"), "1.5,0,-2", "A", "", "Lcl Translation"},
      // Property whose fifth field is quoted: braces in it open nothing.
      {XT("Note"), "a { brace and a } brace", "", "", "KString"},
      {XT("Original|ApplicationName"), "Forms {tool}", "", "", "KString"},
      // Plain key and value.
      {XT("Shading"), "T", "", "", ""},
      // An array header keeps its count as value.
      {XT("KeyTime"), "4", "", "", ""},
  };
  for (const CASE& item : cases)
  {
    FBXNode* node = Find(reader, item.key);
    ASSERT_NE(nullptr, node) << Narrow(item.key);
    EXPECT_EQ(item.value, Text(node->data->value)) << Narrow(item.key);
    EXPECT_EQ(item.label, Text(node->data->label)) << Narrow(item.key);
    EXPECT_EQ(item.subtype, Text(node->data->subtype)) << Narrow(item.key);
    EXPECT_EQ(item.type, Text(node->data->type)) << Narrow(item.key);
  }

  // Connections: kind, ids and property name, the last line ending in a carriage return.
  FBXNode* connections = Find(reader, XT("Connections"));
  ASSERT_NE(nullptr, connections);
  ASSERT_EQ(2u, connections->GetChildCount());
  FBXData* oo = connections->GetChild(0)->data;
  FBXData* op = connections->GetChild(1)->data;
  EXPECT_EQ("OO", Text(oo->name));
  EXPECT_EQ("20", Text(oo->value));
  EXPECT_EQ("0", Text(oo->label));
  EXPECT_EQ("OP", Text(op->name));
  EXPECT_EQ("30", Text(op->value));
  EXPECT_EQ("20", Text(op->label));
  EXPECT_EQ("DiffuseColor", Text(op->type));

  // The quoted braces did not unbalance the Model block: its siblings follow it.
  FBXNode* objects = Find(reader, XT("Objects"));
  ASSERT_NE(nullptr, objects);
  ASSERT_EQ(2u, objects->GetChildCount());
  EXPECT_EQ("AnimationCurve", Text(objects->GetChild(1)->data->name));
  EXPECT_EQ(GRPFILE3DFBX_APPLICATION_OTHER, reader.GetApplication());
}

TEST_F(GRPFile3DFBXParserTest, ArraysReadTheirNumberFormsAcrossLines)
{
  GRPFILE3DFBX reader;
  Parse(reader, "loaders/forms.fbx");
  FBXNode* times = Find(reader, XT("KeyTime"));
  FBXNode* values = Find(reader, XT("KeyValueFloat"));
  FBXNode* flags = Find(reader, XT("KeyAttrFlags"));
  FBXNode* counts = Find(reader, XT("KeyAttrRefCount"));
  ASSERT_TRUE(times && values && flags && counts);
  ASSERT_TRUE(times->data->integers);
  // Wrapped after a comma, the rest at column 0; negative and 64-bit values.
  EXPECT_EQ((std::vector<int64_t>{5, -42, 7, 46186158000}), *times->data->integers);
  // Exponents of either case, blanks before values, an exponent past 308 held at 308, a plus sign.
  ASSERT_TRUE(values->data->floats);
  EXPECT_EQ((std::vector<double>{1500.0, -0.025, 1e308, 7.0}), *values->data->floats);
  ASSERT_TRUE(flags->data->integers);
  EXPECT_TRUE(flags->data->integers->empty());
  ASSERT_TRUE(counts->data->integers);
  EXPECT_EQ((std::vector<int64_t>{4}), *counts->data->integers);
  // Edges are never read, and their lines do not leak into the block.
  FBXNode* edges = Find(reader, XT("Edges"));
  ASSERT_NE(nullptr, edges);
  EXPECT_FALSE(edges->data->integers);
  EXPECT_FALSE(edges->data->floats);
}

TEST_F(GRPFile3DFBXParserTest, NumberReadersMatchTheCLibraryAndRefuseWhatDoesNotFit)
{
  struct CASE
  {
    const char* text;
    bool fits;
  };
  // Decimals: compared with strtod where they fit.
  const CASE decimals[] = {{"1.5e3", true},  {"-2.5E-2", true}, {" +7", true},      {"\t0.125", true},
                           {"3.14159265358979", true}, {"1e-300", true}, {"123456789012345678901234", true},
                           {"1e400", true},  {"", true},        {"x", true},        {"9e307x", true}};
  for (const CASE& item : decimals)
  {
    const char* cursor = item.text;
    double value = -1.0;
    EXPECT_EQ(item.fits, GRPFILE3D::ParseDouble(cursor, item.text + std::strlen(item.text), value)) << item.text;
    const double reference = std::string(item.text) == "1e400" ? 1e308 : std::strtod(item.text, nullptr);
    EXPECT_NEAR(reference, value, std::abs(reference) * 1e-15) << item.text;
  }
  // A mantissa that overflows the exponent held at 308 is refused, not turned into infinity.
  const char overflow[] = "99e308";
  const char* cursor = overflow;
  double value = 0.0;
  EXPECT_FALSE(GRPFILE3D::ParseDouble(cursor, overflow + 6, value));

  struct INTEGER
  {
    const char* text;
    bool fits;
    int64_t value;
  };
  const INTEGER integers[] = {{"-42", true, -42},
                              {" 5", true, 5},
                              {"+7", true, 7},
                              {"9223372036854775807", true, INT64_MAX},
                              {"-9223372036854775808", true, INT64_MIN},
                              {"9223372036854775808", false, 0},
                              {"-99999999999999999999", false, 0}};
  for (const INTEGER& item : integers)
  {
    const char* start = item.text;
    int64_t read = -1;
    EXPECT_EQ(item.fits, GRPFILE3D::ParseInt64(start, item.text + std::strlen(item.text), read)) << item.text;
    if (item.fits)
    {
      EXPECT_EQ(item.value, read) << item.text;
    }
  }

  float converted = 0.0f;
  EXPECT_FALSE(GRPFILE3D::ToFloat(1e39, converted));
  EXPECT_FALSE(GRPFILE3D::ToFloat(std::numeric_limits<double>::quiet_NaN(), converted));
  EXPECT_TRUE(GRPFILE3D::ToFloat(-3.5, converted));
  EXPECT_EQ(-3.5f, converted);
}

TEST_F(GRPFile3DFBXParserTest, LoadFlagsDecideWhichBlocksAndArraysAreRead)
{
  struct CASE
  {
    uint32_t flags;
    bool geometry;
    bool weights;
  };
  const CASE cases[] = {{GRPFILE3D_LOADFLAG_ALL, true, true},
                        {GRPFILE3D_LOADFLAG_MATERIALS, false, false},
                        {GRPFILE3D_LOADFLAG_GEOMETRYOPTIONAL, true, false},
                        {GRPFILE3D_LOADFLAG_GEOMETRY | GRPFILE3D_LOADFLAG_DEFORMERS, true, true}};
  for (const CASE& item : cases)
  {
    GRPFILE3DFBX reader;
    Parse(reader, "loaders/skinned_strip.fbx", item.flags);
    EXPECT_EQ(item.geometry, Find(reader, XT("Geometry")) != nullptr) << item.flags;
    FBXNode* weights = Find(reader, XT("Weights"));
    ASSERT_NE(nullptr, weights) << item.flags;
    EXPECT_EQ(item.weights, weights->data->floats != nullptr) << item.flags;
    // Matrices are always read.
    FBXNode* transform = Find(reader, XT("Transform"));
    ASSERT_NE(nullptr, transform);
  }
  // Takes and Documents never reach the tree, whatever the flags.
  GRPFILE3DFBX reader;
  Parse(reader, "loaders/forms.fbx");
  EXPECT_EQ(nullptr, Find(reader, XT("Takes")));
  EXPECT_EQ(nullptr, Find(reader, XT("Documents")));
  EXPECT_EQ(nullptr, Find(reader, XT("Document")));
}

TEST_F(GRPFile3DFBXParserTest, SkippedMaterialStillResolvesALibraryMaterialOfItsName)
{
  GRPMATERIAL* known = new GRPMATERIAL(XT("Material::Plate"));
  ASSERT_TRUE(GRPMATERIALLIBRARY::GetInstance()->AddMaterial(known));
  GRPFILE3DFBX reader;
  const uint32_t nomaterials = GRPFILE3D_LOADFLAG_ALL & ~GRPFILE3D_LOADFLAG_MATERIALS;
  Parse(reader, "loaders/textures.fbx", nomaterials);
  EXPECT_EQ(nullptr, Find(reader, XT("Material")));
  EXPECT_EQ(uint64_t{GRPFILE3DFBX_TYPE_MATERIAL}, reader.GetObjectType(30));
  // And the model got it through its connection.
  GRPNODE* plate = object.FindNode(XT("Model::Plate"));
  ASSERT_NE(nullptr, plate);
  EXPECT_EQ(known, plate->GetMaterial());
}

TEST_F(GRPFile3DFBXParserTest, RecordsPastThePoolComeFromTheHeapAndGoWithTheReader)
{
  std::string text = "; FBX 7.4.0 project file\nObjects:  {\n";
  for (int index = 0; index < 13000; index++)
    text += "\tLine: " + std::to_string(index) + "\n";
  text += "}\n";
  GRPFILE3DFBX reader;
  reader.SetObject(&object);
  reader.LoadFromMemory(XT("big.fbx"), reinterpret_cast<const uint8_t*>(text.data()), text.size());
  EXPECT_GT(reader.GetNodeCount(), uint64_t{GRPFILE3DFBX::POOLSIZE});
  FBXNode* objects = Find(reader, XT("Objects"));
  ASSERT_NE(nullptr, objects);
  ASSERT_EQ(13000u, objects->GetChildCount());
  EXPECT_EQ("12999", Text(objects->GetChild(12999)->data->value));
}

TEST_F(GRPFile3DFBXParserTest, ConsecutiveChildLookupsResumeAtTheCursorAndWrapAround)
{
  GRPFILE3DFBX reader;
  Parse(reader, "loaders/forms.fbx");
  FBXNode* model = Find(reader, XT("Model"));
  ASSERT_NE(nullptr, model);
  FBXNode* found = nullptr;
  ASSERT_TRUE(reader.FindChild(XT("Version"), model, found));
  EXPECT_EQ(1u, model->cursor);
  ASSERT_TRUE(reader.FindChild(XT("Properties70"), model, found));
  EXPECT_EQ(2u, model->cursor);
  ASSERT_TRUE(reader.FindChild(XT("Shading"), model, found));
  EXPECT_EQ(3u, model->cursor);
  // Again from the first child.
  ASSERT_TRUE(reader.FindChild(XT("Version"), model, found));
  EXPECT_EQ(1u, model->cursor);
  EXPECT_FALSE(reader.FindChild(XT("Lcl Translation"), model, found));
  // Case folded when asked.
  EXPECT_TRUE(reader.FindChild(XT("shading"), model, found, true));
  EXPECT_FALSE(reader.FindChild(XT("shading"), model, found, false));
}

TEST_F(GRPFile3DFBXParserTest, ApplicationNameSetsTheTransformMode)
{
  struct CASE
  {
    const char* name;
    int32_t application;
    int32_t mode;
  };
  const CASE cases[] = {{"Maya", GRPFILE3DFBX_APPLICATION_MAYA, GRPNODE_TRANSFORMMODE_PIVOTS},
                        {"3ds Max", GRPFILE3DFBX_APPLICATION_MAX, GRPNODE_TRANSFORMMODE_GEOMETRIC},
                        {"maya", GRPFILE3DFBX_APPLICATION_OTHER, GRPNODE_TRANSFORMMODE_CACHED},
                        {"", GRPFILE3DFBX_APPLICATION_OTHER, GRPNODE_TRANSFORMMODE_CACHED}};
  for (const CASE& item : cases)
  {
    const std::string text = std::string("; FBX\nFBXHeaderExtension:  {\n\tP: \"Original|ApplicationName\", \"KString\", "
                                         "\"\", \"\", \"") +
                             item.name +
                             "\"\n}\nObjects:  {\n\tModel: 5, \"Model::N\", \"Null\" {\n\t}\n}\nConnections:  {\n\tC: "
                             "\"OO\",5,0\n}\n";
    GRPOBJECT target;
    GRPFILE3DFBX reader;
    reader.SetObject(&target);
    ASSERT_NE(nullptr, reader.LoadFromMemory(XT("mode.fbx"), reinterpret_cast<const uint8_t*>(text.data()), text.size()))
        << item.name;
    EXPECT_EQ(item.application, reader.GetApplication()) << item.name;
    GRPNODE* node = target.FindNode(XT("Model::N"));
    ASSERT_NE(nullptr, node);
    EXPECT_EQ(item.mode, node->GetTransformMode()) << item.name;
  }
}

// A property whose value is a block of binary data ("Blob", its base64 lines inside braces) keeps its
// byte count as value; the block is passed over, so the properties after it and the blocks after the
// object close where they should.
TEST_F(GRPFile3DFBXParserTest, BlobPropertiesPassOverTheirBinaryBlock)
{
  GRPFILE3DFBX reader;
  ASSERT_NE(nullptr, Parse(reader, "loaders/blob.fbx")) << filetest::TraceLines();
  FBXNode* root = reader.GetRoot();
  ASSERT_EQ(3u, root->GetChildCount());
  EXPECT_EQ("Connections", Text(root->GetChild(2)->data->name));
  EXPECT_EQ(3u, root->GetChild(2)->GetChildCount());
  FBXNode* objects = Find(reader, XT("Objects"));
  ASSERT_NE(nullptr, objects);
  EXPECT_EQ(3u, objects->GetChildCount());
  EXPECT_EQ(nullptr, Find(reader, XT("BinaryData")));

  struct CASE
  {
    const XCHAR* key;
    const char* value;
    const char* type;
  };
  const CASE cases[] = {{XT("Thumbnail"), "96", "Blob"},
                        {XT("ShaderGraph"), "34", "Blob"},
                        {XT("Lcl Translation"), "1,2,3", "Lcl Translation"},
                        {XT("DiffuseColor"), "0.5,0.25,1", "Color"}};
  for (const CASE& item : cases)
  {
    FBXNode* node = Find(reader, item.key);
    ASSERT_NE(nullptr, node) << Narrow(item.key);
    EXPECT_EQ(item.value, Text(node->data->value)) << Narrow(item.key);
    EXPECT_EQ(item.type, Text(node->data->type)) << Narrow(item.key);
    EXPECT_EQ(0u, node->GetChildCount()) << Narrow(item.key);
  }

  // The scene is built from what follows the blobs.
  GRPNODE* plate = object.FindNode(XT("Model::Plate"));
  ASSERT_NE(nullptr, plate) << filetest::TraceLines();
  EXPECT_EQ(2.0f, plate->GetPosition()->y);
  ASSERT_NE(nullptr, plate->GetMaterial());
  EXPECT_EQ(0.25f, plate->GetMaterial()->GetAttributes().GetDiffuse().GetGreen());
  EXPECT_NE(nullptr, object.FindElementByNodeName(XT("Model::Plate")));
}

// A block opened and closed on its header's line holds nothing and leaves the nesting as it was,
// whether it is kept, skipped by its key, or met more often than blocks may nest.
TEST_F(GRPFile3DFBXParserTest, OneLineBlocksOpenAndCloseNothing)
{
  // Far more one-line models than blocks may nest.
  const int models = 10 * GRPFILE3DFBX::MAXDEPTH;
  std::string text = "; FBX 7.4.0 project file\nFBXHeaderExtension:  {\n\tP: \"Original|ApplicationName\", "
                     "\"KString\", \"\", \"\", \"Many\"\n}\nObjects:  {\n";
  for (int index = 1; index <= models; index++)
    text += "\tModel: " + std::to_string(index) + ", \"Model::M" + std::to_string(index) + "\", \"Null\" {}\n";
  text += "}\nConnections:  {\n";
  for (int index = 1; index <= models; index++)
    text += "\tC: \"OO\"," + std::to_string(index) + ",0\n";
  text += "}\n";
  GRPOBJECT many;
  GRPFILE3DFBX manyreader;
  manyreader.SetObject(&many);
  EXPECT_NE(nullptr, manyreader.LoadFromMemory(XT("many.fbx"), reinterpret_cast<const uint8_t*>(text.data()),
                                               text.size()))
      << filetest::TraceLines();
  FBXNode* manyobjects = Find(manyreader, XT("Objects"));
  EXPECT_EQ(static_cast<uint32_t>(models), manyobjects ? manyobjects->GetChildCount() : 0u);
  EXPECT_NE(nullptr, many.FindNode(XT("Model::M1")));
  EXPECT_NE(nullptr, many.FindNode(filetest::Wide("Model::M" + std::to_string(models)).c_str()));

  GRPFILE3DFBX reader;
  ASSERT_NE(nullptr, Parse(reader, "loaders/oneline.fbx")) << filetest::TraceLines();
  FBXNode* root = reader.GetRoot();
  ASSERT_EQ(3u, root->GetChildCount());
  EXPECT_EQ("FBXHeaderExtension", Text(root->GetChild(0)->data->name));
  EXPECT_EQ("Objects", Text(root->GetChild(1)->data->name));
  EXPECT_EQ("Connections", Text(root->GetChild(2)->data->name));
  EXPECT_EQ(4u, root->GetChild(2)->GetChildCount());

  FBXNode* objects = root->GetChild(1);
  ASSERT_EQ(5u, objects->GetChildCount());
  const char* const labels[] = {"Model::A", "Model::B", "Model::C", "Model::D {}"};
  const uint32_t children[] = {0, 0, 2, 1};
  for (uint32_t index = 0; index < 4; index++)
  {
    FBXNode* model = objects->GetChild(index);
    EXPECT_EQ("Model", Text(model->data->name)) << index;
    EXPECT_EQ(labels[index], Text(model->data->label)) << index;
    EXPECT_EQ("Null", Text(model->data->subtype)) << index;
    EXPECT_EQ(std::to_string(20 + index), Text(model->data->value)) << index;
    EXPECT_EQ(children[index], model->GetChildCount()) << index;
  }
  FBXNode* found = nullptr;
  ASSERT_TRUE(reader.FindChild(XT("Shading"), objects->GetChild(2), found));
  EXPECT_EQ("T", Text(found->data->value));

  // Arrays too: an empty one is read as such, one that is never read skips nothing after it.
  FBXNode* curve = objects->GetChild(4);
  ASSERT_EQ(4u, curve->GetChildCount());
  for (uint32_t index = 0; index < 2; index++)
  {
    FBXData* empty = curve->GetChild(index)->data;
    EXPECT_TRUE(empty->integers ? empty->integers->empty() : empty->floats && empty->floats->empty())
        << Text(empty->name);
  }
  EXPECT_EQ("Edges", Text(curve->GetChild(2)->data->name));
  ASSERT_TRUE(reader.FindChild(XT("KeyAttrRefCount"), curve, found));
  ASSERT_TRUE(found->data->integers);
  EXPECT_EQ((std::vector<int64_t>{1}), *found->data->integers);

  GRPNODE* a = object.FindNode(XT("Model::A"));
  GRPNODE* b = object.FindNode(XT("Model::B"));
  GRPNODE* d = object.FindNode(XT("Model::D {}"));
  ASSERT_TRUE(a && b && d) << filetest::TraceLines();
  EXPECT_EQ(a, b->GetParent());
  EXPECT_EQ(object.FindNode(XT("Model::C")), d->GetParent());
}
