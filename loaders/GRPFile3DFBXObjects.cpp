// The FBX reader's objects: geometry and morph shapes, materials and textures, camera, light and
// skeleton attributes, animation stacks, layers, curve nodes and curves, skins, clusters, poses and
// morph deformers.
#include "GRPFile3DFBX.h"

#include "FBXData.h"
#include "FBXNode.h"
#include "GRPAnimationCurve.h"
#include "GRPAnimationLayer.h"
#include "GRPAnimationNode.h"
#include "GRPAnimationStack.h"
#include "GRPCamera.h"
#include "GRPColor.h"
#include "GRPDeformer.h"
#include "GRPElement.h"
#include "GRPFace.h"
#include "GRPLight.h"
#include "GRPLoadedSkin.h"
#include "GRPMaterial.h"
#include "GRPMaterialLibrary.h"
#include "GRPMesh.h"
#include "GRPNode.h"
#include "GRPObject.h"
#include "GRPSkinCluster.h"
#include "GRPSkinLimb.h"
#include "GRPSkinPose.h"
#include "GRPSubDeformer.h"
#include "GRPSubDeformerShape.h"
#include "GRPTexture.h"
#include "XFactory.h"
#include "XFile.h"
#include "XPath.h"
#include "XPathsManager.h"
#include "XTrace.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

namespace
{
// Triangles a mesh may have: three vertices each, addressed by 16-bit indices.
constexpr size_t MAXTRIANGLES = static_cast<size_t>(GRPMESH_MAXVERTICES - 1) / 3;

// Layer mappings and references of the geometry's layer elements.
enum MAPPING
{
  MAPPING_NONE = 0,
  MAPPING_BYPOLYGONVERTEX = 1,
  MAPPING_BYVERTICE = 2,
  // One entry serves the whole mesh: the corner loop leaves the entry at its starting value of 0.
  MAPPING_ALLSAME = 3,
};

enum REFERENCE
{
  REFERENCE_NONE = 0,
  REFERENCE_DIRECT = 1,
  REFERENCE_INDEXTODIRECT = 2,
};

// A layer element of the geometry. The table gives the first four fields and the reading of the
// node fills in the rest. A layer whose values stay null is absent: its points are not made and
// its channel is not listed. The two pointers borrow the node's own arrays, so the node has to
// outlive them.
struct LAYER
{
  const XCHAR* element;
  const XCHAR* array;
  // Doubles per entry: 3 for the vectors, 2 for texture coordinates. Entry 5 of a two-wide layer
  // is therefore at doubles 10 and 11.
  size_t width;
  GRPVERTEX_CHANNEL channel;
  int mapping = MAPPING_NONE;
  int reference = REFERENCE_NONE;
  const std::vector<double>* values = nullptr;
  const std::vector<int64_t>* indices = nullptr;
};

// Names of curve nodes after their class prefix, and the property each animates.
struct KIND
{
  const XCHAR* name;
  int32_t type;
};

// LoadAnimationNode takes the first row that matches and treats a type of 0 as no match, so a row
// added here needs a type other than 0. The last two rows are two spellings of the same type.
const KIND CURVENODEKINDS[] = {
    {XT("T"), GRPNODE_ANIMATION_TRANSLATION},
    {XT("R"), GRPNODE_ANIMATION_ROTATION},
    {XT("S"), GRPNODE_ANIMATION_SCALING},
    {XT("Visibility"), GRPNODE_ANIMATION_VISIBILITY},
    {XT("DiffuseColor"), GRPMATERIAL_ANIMATION_DIFFUSECOLOR},
    {XT("Color"), GRPLIGHT_ANIMATION_COLOR},
    {XT("DiffuseFactor"), GRPMATERIAL_ANIMATION_DIFFUSEFACTOR},
    {XT("SpecularColor"), GRPMATERIAL_ANIMATION_SPECULARCOLOR},
    {XT("EmissiveColor"), GRPMATERIAL_ANIMATION_EMISSIVECOLOR},
    {XT("AmbientColor"), GRPMATERIAL_ANIMATION_AMBIENTCOLOR},
    {XT("ShininessExponent"), GRPMATERIAL_ANIMATION_SHININESSEXPONENT},
    {XT("SpecularFactor"), GRPMATERIAL_ANIMATION_SPECULARFACTOR},
    {XT("TransparencyFactor"), GRPMATERIAL_ANIMATION_OPACITY},
    {XT("FieldOfView"), GRPCAMERA_ANIMATION_FIELDOFVIEW},
    {XT("FieldOfViewX"), GRPCAMERA_ANIMATION_FIELDOFVIEWX},
    {XT("FieldOfViewY"), GRPCAMERA_ANIMATION_FIELDOFVIEWY},
    {XT("Intensity"), GRPLIGHT_ANIMATION_INTENSITY},
    {XT("Roll"), GRPCAMERA_ANIMATION_ROLL},
    {XT("DeformPercent"), GRPSUBDEFORMER_ANIMATION_DEFORMPERCENT},
    {XT("UserValue"), GRPNODE_ANIMATION_USERVALUE},
    {XT("value"), GRPNODE_ANIMATION_USERVALUE},
};

// Length of the class prefix writers put before a curve node's name ("AnimCurveNode::").
constexpr int CURVENODEPREFIX = 15;

int MappingCode(const XSTRING& text)
{
  if (!text.Compare(XT("ByPolygonVertex"), false))
    return MAPPING_BYPOLYGONVERTEX;
  if (!text.Compare(XT("ByVertice"), false))
    return MAPPING_BYVERTICE;
  if (!text.Compare(XT("AllSame"), false))
    return MAPPING_ALLSAME;
  return MAPPING_NONE;
}

int ReferenceCode(const XSTRING& text)
{
  if (!text.Compare(XT("Direct"), false))
    return REFERENCE_DIRECT;
  if (!text.Compare(XT("IndexToDirect"), false))
    return REFERENCE_INDEXTODIRECT;
  return REFERENCE_NONE;
}

// Answers by opening the file and closing it again, so a file that is there but cannot be opened
// counts as missing. The same goes for a factory that is absent or gives no file object.
bool FileExists(const XSTRING& path)
{
  XFACTORY* factory = XFACTORY::GetInstance();
  XFILE* file = factory ? factory->CreateFile() : nullptr;
  if (!file)
    return false;
  const bool exists = file->Open(path, true);
  if (exists)
    file->Close();
  // The file object came from the factory and goes back to it, whether or not the open worked.
  factory->DeleteFile(file);
  return exists;
}

// The folder, a separator and the name.
XSTRING Join(const XSTRING& folder, const XSTRING& name)
{
  XPATH joined(folder);
  // An empty folder gets no separator, so the result is then the bare name and not a path from the
  // root.
  if (!joined.IsEmpty())
    joined.Slash_Add();
  joined.Add(name);
  return joined;
}

// Whether a control point number fits a non-negative int32_t: 0 and 2147483647 pass, -1 and
// 2147483648 do not.
bool Fits32(int64_t value)
{
  return value >= 0 && value <= INT32_MAX;
}
} // namespace

// ---- Geometry ----

bool GRPFILE3DFBX::LoadGeometryNode(uint64_t id, FBXNode* node)
{
  // The element is named after the object this geometry hangs from, and after the geometry node
  // itself when no parent or no label is known. The parent links must therefore be in
  // objectparents before geometry is read.
  const auto parent = objectparents.find(id);
  const XSTRING* parentlabel = parent == objectparents.end() ? nullptr : GetObjectLabel(parent->second);
  // An element of that name is already in the target, so this geometry is passed over and reported
  // as success. Nothing is entered in elements for the id, and a later lookup of it has to allow
  // for that.
  if (parentlabel && targetindex.FindElement(parentlabel->Get()))
    return true;

  GRPELEMENT* element = GRPELEMENT::CreateWithMesh();
  if (!element)
    return false;
  element->SetName(parentlabel ? parentlabel->Get() : node->data->name.Get());
  // Entered before it is filled: a failed return further down leaves the element here, partly
  // read, and does not delete it.
  elements.Add(id, element);

  FBXNode* found = nullptr;
  // The cursor is state kept in the node itself, so it is put back before the first lookup in case
  // an earlier reading moved it.
  node->cursor = 0;
  if (FindNode(XT("Color"), node, found))
  {
    GRPCOLOR colour;
    if (!GetValueColor(found, colour))
      return false;
    element->SetColor(colour);
  }
  if (!FindNode(XT("Vertices"), node, found) || !found->data->floats || found->data->floats->empty())
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("GRPFILE3DFBX::LoadGeometryNode : a mesh without vertices"));
    return false;
  }
  const std::vector<double>& vertices = *found->data->floats;
  // Three doubles make a control point, so 24 values give points 0 to 7. A remainder of one or two
  // doubles is not counted and so cannot be addressed.
  const size_t controlpoints = vertices.size() / 3;
  // The whole list is tested once here, so the corner loop can cast the coordinates to float
  // without testing them again for each triangle that shares a point.
  for (double value : vertices)
  {
    float converted;
    if (!ToFloat(value, converted))
      return false;
  }

  // The order of the rows matters: row 3 must stay the texture coordinates, which the corner loop
  // treats apart, and the array of the face's targets further down follows the same order.
  LAYER layers[] = {{XT("LayerElementNormal"), XT("Normals"), 3, GRPVERTEX_CHANNEL_NORMAL},
                    {XT("LayerElementBinormal"), XT("Binormals"), 3, GRPVERTEX_CHANNEL_BINORMAL},
                    {XT("LayerElementTangent"), XT("Tangents"), 3, GRPVERTEX_CHANNEL_TANGENT},
                    {XT("LayerElementUV"), XT("UV"), 2, GRPVERTEX_CHANNEL_TEXCOORD}};
  LAYER& uvlayer = layers[3];
  for (LAYER& layer : layers)
  {
    FBXNode* layernode = nullptr;
    // A missing layer is no error. Its values stay null and the loops below step over it.
    if (!FindNode(layer.element, node, layernode))
      continue;
    XSTRING text;
    FBXNode* field = nullptr;
    if (FindNode(XT("MappingInformationType"), layernode, field))
    {
      GetValueText(field, text);
      layer.mapping = MappingCode(text);
    }
    if (FindNode(XT("ReferenceInformationType"), layernode, field))
    {
      GetValueText(field, text);
      layer.reference = ReferenceCode(text);
    }
    FBXNode* data = nullptr;
    if (!FindNode(layer.array, layernode, data))
      continue;
    // At least one whole entry is asked for, so that entry 0, where the corner loop starts from,
    // exists.
    if (!data->data->floats || data->data->floats->size() < layer.width)
    {
      XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("GRPFILE3DFBX::LoadGeometryNode : %s without values"),
                         layer.array);
      return false;
    }
    // Tested up front for the same reason as the vertices: the casts at the corners rely on it.
    for (double value : *data->data->floats)
    {
      float converted;
      if (!ToFloat(value, converted))
        return false;
    }
    layer.values = data->data->floats.get();
    // The values pointer is taken first because this lookup reuses the data variable. Just the
    // texture coordinates get an index list here.
    if (&layer == &uvlayer && FindNode(XT("UVIndex"), layernode, data) && data->data->integers)
      layer.indices = data->data->integers.get();
  }

  GRPMESH* mesh = element->GetMesh();
  FBXNode* polygons = nullptr;
  // Geometry without a polygon list still loads: the mesh stays without faces and gets its
  // channels at the end.
  if (FindNode(XT("PolygonVertexIndex"), node, polygons) && polygons->data->integers)
  {
    const std::vector<int64_t>& indices = *polygons->data->integers;
    // Texture coordinates by corner are read through UVIndex at the polygon list's own position,
    // with no length test in the loop. This test is what keeps that read inside the list, so
    // UVIndex must be at least as long as the polygon list.
    if (uvlayer.values && uvlayer.mapping == MAPPING_BYPOLYGONVERTEX &&
        (!uvlayer.indices || uvlayer.indices->size() < indices.size()))
    {
      XTRACE::PrintLevel(
          XTRACELEVEL_ERROR,
          XT("GRPFILE3DFBX::LoadGeometryNode : texture coordinates by corner without UVIndex"));
      return false;
    }
    // A quick test of the count, not a proof of triangles: three quads also give 12 indices and
    // pass. The signs tested in the loop refuse them.
    if (indices.size() < 3 || indices.size() % 3)
    {
      XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("GRPFILE3DFBX::LoadGeometryNode : only triangles are read"));
      return false;
    }
    // Tested before memory is set aside for the faces, so a huge list is refused early and the
    // count below fits its cast to 32 bits.
    if (indices.size() / 3 > MAXTRIANGLES)
    {
      XTRACE::PrintLevel(XTRACELEVEL_ERROR,
                         XT("GRPFILE3DFBX::LoadGeometryNode : more triangles than 16-bit indices address"));
      return false;
    }
    // One allocation for the whole face list.
    mesh->GetFaces().SetStep(static_cast<uint32_t>(indices.size() / 3));

    for (size_t k = 0; k + 2 < indices.size(); k += 3)
    {
      // Every polygon must be a triangle: two plain indices, then the complement of the third.
      if (indices[k] < 0 || indices[k + 1] < 0 || indices[k + 2] >= 0)
      {
        XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("GRPFILE3DFBX::LoadGeometryNode : only triangles are read"));
        return false;
      }
      // The last corner of a polygon is stored as its complement, which marks the end. The triple
      // 0, 1, -3 is the triangle 0, 1, 2, since ~(-3) is 2.
      const int64_t points[3] = {indices[k], indices[k + 1], ~indices[k + 2]};
      // The upper bound is enough: the first two are known not to be negative, and the complement
      // of a negative number is not negative either.
      for (int64_t point : points)
        if (point >= static_cast<int64_t>(controlpoints))
        {
          XTRACE::PrintLevel(XTRACELEVEL_ERROR,
                             XT("GRPFILE3DFBX::LoadGeometryNode : index %ld past the control points"), point);
          return false;
        }

      // The entry of each layer at each corner.
      int64_t entries[4][3];
      // Set when a corner has no texture coordinate. The whole triangle is then left out, so the
      // mesh can end up with fewer faces than the polygon list has triples.
      bool dropped = false;
      for (int layerindex = 0; layerindex < 4; layerindex++)
      {
        const LAYER& layer = layers[layerindex];
        if (!layer.values)
          continue;
        // Whole entries in the layer: 9 doubles give 3 normals, and 9 doubles of texture
        // coordinates give 4 with one double left over.
        const int64_t count = static_cast<int64_t>(layer.values->size() / layer.width);
        for (int corner = 0; corner < 3; corner++)
        {
          int64_t entry = 0;
          if (layerindex == 3)
          {
            // With k = 3 and corner 2, the mapping by corner takes the entry written at
            // UVIndex[5], while the mapping by control point takes the number of the corner's
            // point. Other mappings stay at entry 0.
            if (layer.mapping == MAPPING_BYPOLYGONVERTEX)
              entry = (*layer.indices)[k + static_cast<size_t>(corner)];
            else if (layer.mapping == MAPPING_BYVERTICE)
              entry = points[corner];
            // The value -1 can come from UVIndex but not from a point, as points are known to be
            // non-negative here. The texture coordinates are the last layer, so the other layers
            // of this triangle have had their range test by now.
            if (entry == -1)
              dropped = true;
          }
          else if (layer.reference == REFERENCE_DIRECT)
          {
            // Direct values by corner lie in the order of the polygon list: corner 1 of the third
            // triangle (k = 6) has entry 7.
            if (layer.mapping == MAPPING_BYPOLYGONVERTEX)
              entry = static_cast<int64_t>(k) + corner;
            else if (layer.mapping == MAPPING_BYVERTICE)
              entry = points[corner];
          }
          // The range test that the reads at the corners depend on. It is waived once the triangle
          // is dropped, because -1 would fail it and the entries of a dropped triangle are not
          // read.
          if (!dropped && (entry < 0 || entry >= count))
          {
            XTRACE::PrintLevel(XTRACELEVEL_ERROR,
                               XT("GRPFILE3DFBX::LoadGeometryNode : %s entry %ld past its list"), layer.array,
                               entry);
            return false;
          }
          entries[layerindex][corner] = entry;
        }
      }
      if (dropped)
        continue;

      // Held here until the mesh takes it, so the failed returns in between free the face.
      std::unique_ptr<GRPFACE> face(new (std::nothrow) GRPFACE());
      if (!face)
        return false;
      for (int corner = 0; corner < 3; corner++)
      {
        const size_t point = static_cast<size_t>(points[corner]);
        // The point also carries its control point number, which ties the corner back to the list
        // the file's other objects index.
        GRPPOINT* position = new (std::nothrow)
            GRPPOINT(static_cast<float>(vertices[point * 3]), static_cast<float>(vertices[point * 3 + 1]),
                     static_cast<float>(vertices[point * 3 + 2]), static_cast<int32_t>(point));
        // A position the face has refused belongs to nobody yet, so it is deleted here. Deleting
        // null, when the allocation failed, does nothing.
        if (!position || !face->AddPoint(position))
        {
          delete position;
          return false;
        }
        // One target per row of the layer table, in the same order; swapping two would put, say,
        // tangents among the binormals.
        GRPPOINT** targets[4] = {face->normals, face->binormals, face->tangents, face->texturecoordinates};
        for (int layerindex = 0; layerindex < 4; layerindex++)
        {
          const LAYER& layer = layers[layerindex];
          if (!layer.values)
            continue;
          const size_t entry = static_cast<size_t>(entries[layerindex][corner]);
          const double* value = layer.values->data() + entry * layer.width;
          // Put straight into the face's array, so no loose pointer is left if a later corner
          // fails. A two-wide layer has no third double to read and gets 0 in its place.
          targets[layerindex][corner] = new (std::nothrow)
              GRPPOINT(static_cast<float>(value[0]), static_cast<float>(value[1]),
                       layer.width == 3 ? static_cast<float>(value[2]) : 0.0f, static_cast<int32_t>(entry));
          if (!targets[layerindex][corner])
            return false;
        }
        face->vertexindices[corner] = static_cast<int32_t>(point);
      }
      // Added first and released after: if the list refuses the face, the unique pointer still
      // holds it and frees it.
      if (!mesh->GetFaces().Add(face.get()))
        return false;
      face.release();
    }
    // The buffers are built once, from the finished face list. If every triangle was dropped there
    // is nothing to build from, and that is not a failure.
    if (!mesh->GetFaces().IsEmpty() && !mesh->SetFaceBuffers())
      return false;
  }

  // The channels say what was read: position, then the layers that had values, in table order. A
  // mesh with normals and texture coordinates but no tangents lists three channels.
  mesh->GetChannels().DeleteAll();
  mesh->GetChannels().Add(GRPVERTEX_CHANNEL_POSITION);
  for (const LAYER& layer : layers)
    if (layer.values)
      mesh->GetChannels().Add(layer.channel);
  mesh->SetChannelsKept(false);
  return true;
}

// Reads a morph shape, stored as offsets for the control points it moves and not for the whole
// mesh. The shape is entered in morphshapes before it is filled, so a failed read leaves it there
// with the vertices added so far.
bool GRPFILE3DFBX::LoadMorpherShapeNode(uint64_t id, FBXNode* node)
{
  GRPSUBDEFORMERSHAPE* shape = new (std::nothrow) GRPSUBDEFORMERSHAPE();
  if (!shape)
    return false;
  // If morphshapes refuses the entry, the new shape is deleted and the node passed over as a
  // success.
  if (!morphshapes.Add(id, shape))
  {
    delete shape;
    return true;
  }
  FBXNode* indexes = nullptr;
  FBXNode* vertices = nullptr;
  FBXNode* normals = nullptr;
  node->cursor = 0;
  if (!FindNode(XT("Indexes"), node, indexes) || !indexes->data->integers ||
      !FindNode(XT("Vertices"), node, vertices) || !vertices->data->floats)
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR,
                       XT("GRPFILE3DFBX::LoadMorpherShapeNode : a shape needs Indexes and Vertices"));
    return false;
  }
  // The arrays go together by position. With Indexes {5, 9}, doubles 0 to 2 are the offset of
  // control point 5 and doubles 3 to 5 that of point 9; two points need exactly 6 offsets and, if
  // there are normals, at least 6 of those.
  const std::vector<int64_t>& points = *indexes->data->integers;
  const std::vector<double>& offsets = *vertices->data->floats;
  const std::vector<double>* normalvalues = nullptr;
  if (FindNode(XT("Normals"), node, normals) && normals->data->floats)
    normalvalues = normals->data->floats.get();
  // One offset (and one normal, when given) per listed control point.
  if (offsets.size() != points.size() * 3 || (normalvalues && normalvalues->size() < points.size() * 3))
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR,
                       XT("GRPFILE3DFBX::LoadMorpherShapeNode : the shape's arrays do not match"));
    return false;
  }
  for (size_t index = 0; index < points.size(); index++)
  {
    float position[3];
    // Stays zero when the shape gives no normals.
    float normal[3] = {0.0f, 0.0f, 0.0f};
    // Converted before the vertex is allocated, so a value that does not fit leaves nothing to
    // free.
    for (size_t axis = 0; axis < 3; axis++)
      if (!ToFloat(offsets[index * 3 + axis], position[axis]) ||
          (normalvalues && !ToFloat((*normalvalues)[index * 3 + axis], normal[axis])))
        return false;
    if (!Fits32(points[index]))
      return false;
    GRPVERTEX* vertex = new (std::nothrow) GRPVERTEX();
    if (!vertex)
      return false;
    for (size_t axis = 0; axis < 3; axis++)
    {
      vertex->position[axis] = position[axis];
      vertex->normal[axis] = normal[axis];
    }
    // The control point number is the key, not the position in the arrays. A vertex the shape
    // refuses is still this function's to delete.
    if (!shape->Add(points[index], vertex))
    {
      delete vertex;
      return false;
    }
  }
  return true;
}

// ---- Materials and textures ----

bool GRPFILE3DFBX::LoadMaterial(uint64_t id, FBXNode* node)
{
  // Materials live in the library, which finds them by label, and the reader notes under the
  // file's id which one is meant. Without a library nothing can be loaded.
  GRPMATERIALLIBRARY* library = GRPMATERIALLIBRARY::GetInstance();
  if (!library)
    return false;
  const XSTRING& label = node->data->label;
  // A material of this label is used as it stands, and the values in the file are not written over
  // it. Two files that use the same label therefore share the material that was loaded first.
  if (GRPMATERIAL* existing = library->FindMaterial(label.Get()))
  {
    materials.Set(id, existing);
    return true;
  }
  // Kept out of the library until it is complete, so a value that cannot be read discards the
  // material and leaves no half-filled one to be found by its label.
  std::unique_ptr<GRPMATERIAL> material(new (std::nothrow) GRPMATERIAL(label.Get()));
  if (!material)
    return false;
  GRPMATERIALATTRIBUTES& attributes = material->GetAttributes();
  FBXNode* found = nullptr;
  node->cursor = 0;
  GRPCOLOR colour;
  float factor = 0.0f;
  if (FindNode(XT("ShadingModel"), node, found))
  {
    XSTRING model;
    GetValueText(found, model);
    material->SetShadingModel(model);
  }
  // Pairs a property's name with the setter for its value. A property the node lacks leaves the
  // attribute as the constructor set it; one that is present but cannot be read fails the
  // material.
  struct COLOURPROPERTY
  {
    const XCHAR* name;
    void (GRPMATERIALATTRIBUTES::*set)(GRPCOLOR);
  };
  const COLOURPROPERTY colours[] = {{XT("AmbientColor"), &GRPMATERIALATTRIBUTES::SetAmbient},
                                    {XT("DiffuseColor"), &GRPMATERIALATTRIBUTES::SetDiffuse},
                                    {XT("EmissiveColor"), &GRPMATERIALATTRIBUTES::SetEmissive},
                                    {XT("SpecularColor"), &GRPMATERIALATTRIBUTES::SetSpecular}};
  // Calls out to nothing: the material attributes' setters of the table above.
  for (const COLOURPROPERTY& property : colours)
    if (FindNode(property.name, node, found))
    {
      if (!GetValueColor(found, colour))
        return false;
      (attributes.*property.set)(colour);
    }
  struct FACTORPROPERTY
  {
    const XCHAR* name;
    void (GRPMATERIALATTRIBUTES::*set)(float);
  };
  const FACTORPROPERTY factors[] = {{XT("SpecularFactor"), &GRPMATERIALATTRIBUTES::SetSpecularFactor},
                                    {XT("ShininessExponent"), &GRPMATERIALATTRIBUTES::SetShininessExponent}};
  // Calls out to nothing: the material attributes' setters of the table above.
  for (const FACTORPROPERTY& property : factors)
    if (FindNode(property.name, node, found))
    {
      if (!GetValueFloat(found, factor))
        return false;
      (attributes.*property.set)(factor);
    }
  // Read after EmissiveColor, so when a node has both this one stands.
  if (FindNode(XT("Emissive"), node, found))
  {
    if (!GetValueColor(found, colour))
      return false;
    attributes.SetEmissive(colour);
  }
  const FACTORPROPERTY later[] = {{XT("Opacity"), &GRPMATERIALATTRIBUTES::SetOpacity},
                                  {XT("BumpFactor"), &GRPMATERIALATTRIBUTES::SetBumpFactor}};
  // Calls out to nothing: the material attributes' setters of the table above.
  for (const FACTORPROPERTY& property : later)
    if (FindNode(property.name, node, found))
    {
      if (!GetValueFloat(found, factor))
        return false;
      (attributes.*property.set)(factor);
    }
  // The variable still holds the last factor read above, so it is set again first. Unlike the
  // other factors this one is written even when the node lacks it, and is then 1.
  factor = 1.0f;
  if (FindNode(XT("DiffuseFactor"), node, found) && !GetValueFloat(found, factor))
    return false;
  attributes.SetDiffuseFactor(factor);
  // Called once, after the last setter.
  attributes.Update();

  // Filled before the library shows it to other threads.
  GRPMATERIAL* added = material.get();
  if (!library->AddMaterial(added))
    return false;
  // The library has taken the material, so the unique pointer must let go. A refusal above returns
  // while it still owns it.
  material.release();
  materials.Add(id, added);
  return true;
}

// Tries three places in turn and gives the first file that opens. For "maps/wood.png" these are
// wood.png in the library's folder, maps/wood.png in the graphics folder, and wood.png in the
// graphics folder. On failure found is left as it was.
bool GRPFILE3DFBX::FindTextureFile(const XSTRING& written, XSTRING& found)
{
  XSTRING base;
  GetBaseName(written, base);
  if (base.IsEmpty())
    return false;
  XSTRING graphics;
  if (XPATHSMANAGER* paths = XPATHSMANAGER::GetInstance())
    paths->GetPathOfSection(XPATHSMANAGERSECTIONTYPE_GRAPHICS, graphics);
  GRPMATERIALLIBRARY* library = GRPMATERIALLIBRARY::GetInstance();
  XSTRING candidates[3];
  // A place counts only when its folder is known. Joined to an empty folder the name would stand
  // alone and be looked for wherever the program happens to run.
  bool usable[3] = {false, false, false};
  if (library)
  {
    const XPATH folder = library->GetPath();
    candidates[0] = Join(folder, base);
    usable[0] = !folder.IsEmpty();
  }
  // The name as written only below the graphics folder: a name of another machine's folders or one
  // that climbs out with ".." is still found by its file name.
  candidates[1] = Join(graphics, written);
  usable[1] = !graphics.IsEmpty() && IsContainedName(written);
  candidates[2] = Join(graphics, base);
  usable[2] = !graphics.IsEmpty();
  for (int index = 0; index < 3; index++)
    if (usable[index] && FileExists(candidates[index]))
    {
      found.Set(candidates[index]);
      return true;
    }
  return false;
}

// Loads a texture through the material library and notes its base layer under the file's id. A
// node that names no file is passed over as a success; a named file that is not found or not
// loaded is a failure.
bool GRPFILE3DFBX::LoadTexture(uint64_t id, FBXNode* node)
{
  GRPMATERIALLIBRARY* library = GRPMATERIALLIBRARY::GetInstance();
  if (!library)
    return false;
  FBXNode* found = nullptr;
  node->cursor = 0;
  if (!FindNode(XT("FileName"), node, found))
    return true;
  XSTRING written;
  GetValueText(found, written);
  XSTRING name;
  // An empty FileName can mean a cube map, whose images are named one by one in other properties.
  // The first of these decides: if it is missing or empty, there is no texture to load.
  if (written.IsEmpty())
  {
    XSTRING first;
    if (!FindNode(XT("3dsMax|parameters|bitmapName|bitmapName[0]"), node, found))
      return true;
    GetValueText(found, first);
    if (first.IsEmpty())
      return true;
    // The faces of a cube in the order the cube map takes them.
    const int order[6] = {2, 3, 1, 0, 5, 4};
    XVECTOR<XSTRING*> files;
    const XPATH folder = library->GetPath();
    bool ok = true;
    // An image without an entry is passed over, so the list can be shorter than six.
    for (int index : order)
    {
      XSTRING key;
      key.Format(XT("3dsMax|parameters|bitmapName|bitmapName[%d]"), index);
      if (!FindNode(key.Get(), node, found))
        continue;
      XSTRING text;
      XSTRING base;
      GetValueText(found, text);
      GetBaseName(text, base);
      // Image 2 comes first in the order, and its file name becomes the name the library keeps the
      // cube under and the lookup at the end uses.
      if (index == 2)
        name.Set(base);
      XSTRING* file = new (std::nothrow) XSTRING(Join(folder, base));
      if (!file || !files.Add(file))
      {
        delete file;
        ok = false;
        break;
      }
    }
    // Not tried after a failed step above, since the list would then be cut short.
    ok = ok && library->LoadSequenceFromFiles(files, name.Get());
    // The strings were allocated here, so they are freed whether or not the load worked, and
    // before the failed return.
    files.DeleteContents();
    if (!ok)
    {
      XTRACE::PrintLevel(XTRACELEVEL_ERROR,
                         XT("GRPFILE3DFBX::LoadTexture : the cube images of %s cannot be loaded"),
                         name.Get());
      return false;
    }
  }
  else
  {
    XSTRING file;
    GetBaseName(written, name);
    // The file may be found in another folder than the one written, but the library knows it by
    // its bare file name.
    if (!FindTextureFile(written, file))
    {
      XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("GRPFILE3DFBX::LoadTexture : texture %s not found"),
                         written.Get());
      return false;
    }
    if (library->Load(file.Get(), name.Get(), 1, -1) == GRPMATERIALLIBRARY_LOAD_FAILED)
      return false;
  }
  // Both ways of loading come together here. The texture is fetched by name, as the loads report
  // just success or failure. A material without a base layer enters nothing, and the node still
  // counts as read.
  GRPMATERIAL* material = library->FindMaterial(name.Get());
  if (GRPTEXTURE* texture = material ? material->GetLayer(GRPMATERIAL_LAYER_BASE) : nullptr)
    textures.Add(id, texture);
  return true;
}

// ---- Node attributes ----

bool GRPFILE3DFBX::LoadNodeAttribute(uint64_t id, FBXNode* node)
{
  // Picks the reader for the attribute by its TypeFlags, or by the node's subtype when there are
  // none. A kind that matches nothing is passed over as a success, with no type noted for the id.
  XSTRING kind;
  FBXNode* found = nullptr;
  node->cursor = 0;
  if (FindNode(XT("TypeFlags"), node, found))
    GetValueText(found, kind);
  else
    kind.Set(node->data->subtype);
  if (!kind.Compare(XT("Camera"), false))
    return LoadNodeAttributeCamera(id, node);
  if (!kind.Compare(XT("Light"), false))
    return LoadNodeAttributeLight(id, node);
  if (!kind.Compare(XT("Skeleton"), false))
    return LoadNodeAttributeLimb(id, node);
  // This test goes by the node's label, not by the kind found above. Nothing is created; the type
  // noted for the id is the whole result.
  if (!node->data->label.Compare(XT("Null"), false))
    objecttypes[id] = GRPFILE3DFBX_TYPE_NULLATTRIBUTE;
  return true;
}

// Reads a camera attribute. Properties the node lacks leave the camera as its constructor set it,
// and one that cannot be read ends the reading. The camera is entered in cameraattributes first,
// so it stays there on failure, but without a type in objecttypes.
bool GRPFILE3DFBX::LoadNodeAttributeCamera(uint64_t id, FBXNode* node)
{
  node->cursor = 0;
  GRPCAMERA* camera = new (std::nothrow) GRPCAMERA();
  if (!camera)
    return false;
  camera->SetName(XT("Camera Attribute"));
  cameraattributes.Add(id, camera);

  FBXNode* found = nullptr;
  GRPVECTOR vector;
  float value = 0.0f;
  if (FindNode(XT("Position"), node, found))
  {
    if (!GetValueVector(found, vector))
      return false;
    camera->SetPosition(vector.x, vector.y, vector.z);
  }
  // Width and height are set together, so both start from the camera's present values. If the node
  // gives just a width, the height stays as it was.
  float width = camera->GetAspectWidth();
  float height = camera->GetAspectHeight();
  if (FindNode(XT("AspectWidth"), node, found) && !GetValueFloat(found, width))
    return false;
  if (FindNode(XT("AspectHeight"), node, found) && !GetValueFloat(found, height))
    return false;
  camera->SetAspect(width, height);
  if (FindNode(XT("FieldOfView"), node, found))
  {
    if (!GetValueFloat(found, value))
      return false;
    camera->SetFieldOfView(value);
  }
  // InterestPosition is preferred: LookAt is searched for when the first is missing, and found
  // then points at whichever was there. Either one also switches the camera to free mode.
  if (FindNode(XT("InterestPosition"), node, found) || FindNode(XT("LookAt"), node, found))
  {
    if (!GetValueVector(found, vector))
      return false;
    camera->GetInterestPosition()->Set(vector.x, vector.y, vector.z);
    camera->SetMode(GRPCAMERA_MODE_FREE);
  }
  if (FindNode(XT("FocalLength"), node, found))
  {
    if (!GetValueFloat(found, value))
      return false;
    camera->SetFocalLength(value);
    // Noted beside the value, so that a focal length from the file can be told from the camera's
    // default.
    camera->SetFocalLengthGiven(true);
  }
  if (FindNode(XT("Up"), node, found))
  {
    if (!GetValueVector(found, vector))
      return false;
    camera->SetUpVector(vector.x, vector.y, vector.z);
  }
  objecttypes[id] = GRPFILE3DFBX_TYPE_CAMERAATTRIBUTE;
  return true;
}

// Reads a light attribute from its Properties70 block. Without the block the light keeps its
// defaults and still counts as read. The order inside matters: the attenuation depends on the
// decay type, so DecayType has to be read before it.
bool GRPFILE3DFBX::LoadNodeAttributeLight(uint64_t id, FBXNode* node)
{
  node->cursor = 0;
  GRPLIGHT* light = new (std::nothrow) GRPLIGHT();
  if (!light)
    return false;
  light->SetName(XT("Light Attribute"));
  lightattributes.Add(id, light);

  FBXNode* properties = nullptr;
  if (FindNode(XT("Properties70"), node, properties))
  {
    FBXNode* found = nullptr;
    GRPCOLOR colour;
    int64_t integer = 0;
    float value = 0.0f;
    if (FindNode(XT("Color"), properties, found))
    {
      if (!GetValueColor(found, colour))
        return false;
      light->SetColor(colour);
    }
    if (FindNode(XT("DecayType"), properties, found))
    {
      if (!GetValueInt(found, integer) || integer < INT32_MIN || integer > INT32_MAX)
        return false;
      // The file's codes 0 to 3 are turned into the light's own values, so 2 becomes 8. A number
      // outside that range is passed on unchanged, which is why it must fit 32 bits first.
      const int32_t decays[4] = {0, 4, 8, 16};
      light->SetDecayType(integer >= 0 && integer <= 3 ? decays[integer] : static_cast<int32_t>(integer));
    }
    // The attenuation goes by the program that wrote the file. For Max it depends on whether the
    // light decays, for Maya it is zero, and for other writers the light's own stands.
    if (application == GRPFILE3DFBX_APPLICATION_MAX)
    {
      if (light->GetDecayType() != 0)
        light->SetAttenuation(1.0f, 0.3f, 0.1f, 0.1f);
      else
        light->SetAttenuation(0.0f, 0.0f, 0.0f, 0.0f);
    }
    else if (application == GRPFILE3DFBX_APPLICATION_MAYA)
      light->SetAttenuation(0.0f, 0.0f, 0.0f, 0.0f);

    // Brightness is an intensity times a multiplier as the file gives it: an Intensity is used
    // with a multiplier of 1, otherwise Max's multiplier goes with an intensity of 100. A
    // multiplier of 0.5 is stored as 100 and 0.5, and a light with neither as 100 and 1.
    if (FindNode(XT("Intensity"), properties, found))
    {
      if (!GetValueFloat(found, value))
        return false;
      light->SetIntensity(value);
      light->SetMultiplier(1.0f);
    }
    else if (FindNode(XT("3dsMax|ParamBlock_0|Multiplier"), properties, found))
    {
      if (!GetValueFloat(found, value))
        return false;
      light->SetIntensity(100.0f);
      light->SetMultiplier(value);
    }
    else
    {
      light->SetIntensity(100.0f);
      light->SetMultiplier(1.0f);
    }
    // A unit factor of 0 makes this infinite, or not a number when both are 0. Such a result is
    // not handed on, and the light keeps the scale it had.
    const float scale = originalunitscalefactor / unitscalefactor;
    if (std::isfinite(scale))
      light->SetScaleFactor(scale);

    if (FindNode(XT("LightType"), properties, found))
    {
      if (!GetValueInt(found, integer))
        return false;
      // A type other than the three handled here leaves the light's type as it was. A point light
      // needs no direction and gets no helper nodes.
      if (integer == GRPLIGHT_TYPE_POINT)
        light->SetType(GRPLIGHT_TYPE_POINT);
      else if (integer == GRPLIGHT_TYPE_DIRECTIONAL || integer == GRPLIGHT_TYPE_SPOT)
      {
        light->SetType(static_cast<int32_t>(integer));
        if (integer == GRPLIGHT_TYPE_SPOT)
        {
          if (FindNode(XT("InnerAngle"), properties, found))
          {
            if (!GetValueFloat(found, value))
              return false;
            light->SetInnerAngle(value);
          }
          if (FindNode(XT("OuterAngle"), properties, found))
          {
            if (!GetValueFloat(found, value))
              return false;
            light->SetOuterAngle(value);
          }
        }
        // Made through the index, so the node is listed in the target object and found by later
        // lookups as well; null keeps the default name. It sits at (0, 1, 0) and is linked to the
        // light.
        GRPNODE* up = targetindex.CreateNode(nullptr);
        if (!up)
          return false;
        up->SetPosition(0.0f, 1.0f, 0.0f);
        up->LinkTo(light);
        light->SetUpNode(up);
        if (integer == GRPLIGHT_TYPE_DIRECTIONAL)
        {
          light->SetUpVector(0.0f, 1.0f, 0.0f);
          GRPNODE* target = targetindex.CreateNode(nullptr);
          if (!target)
            return false;
          // Used when the file gives no distance. The target goes down the negative z axis, so 250
          // puts it at (0, 0, -250).
          float distance = 100.0f;
          if (FindNode(XT("3dsMax|ParamBlock_0|Target Distance"), properties, found) &&
              !GetValueFloat(found, distance))
            return false;
          target->SetPosition(0.0f, 0.0f, -distance);
          target->LinkTo(light);
          light->SetTarget(target);
        }
      }
    }
  }
  // Noted last, so the id has this type once the light has been read to its end.
  objecttypes[id] = GRPFILE3DFBX_TYPE_LIGHTATTRIBUTE;
  return true;
}

// ---- Animation ----

bool GRPFILE3DFBX::LoadAnimationStackNode(uint64_t id, FBXNode* node)
{
  GRPANIMATIONSTACK* stack = new (std::nothrow) GRPANIMATIONSTACK();
  if (!stack)
    return false;
  XSTRING name;
  // Named after the file being read and not after the node, so the stacks of one file share a name
  // and the id tells them apart.
  XPATH(filename).GetNamefile(name);
  stack->SetName(name.Get());
  stack->SetGUID(id);
  stacks.Add(id, stack);
  // Both start from 0 because the file may leave out LocalStart or LocalStop.
  stack->SetTimeOffset(0);
  stack->SetStopTime(0);
  FBXNode* found = nullptr;
  int64_t ticks = 0;
  node->cursor = 0;
  // The start sets the offset and the lower limit, and LocalStop sets the upper limit and the stop
  // time. The values go on in the file's own ticks, without conversion.
  if (FindNode(XT("LocalStart"), node, found))
  {
    if (!GetValueInt(found, ticks))
      return false;
    stack->SetTimeOffset(ticks);
    stack->SetMinTime(ticks);
  }
  if (FindNode(XT("LocalStop"), node, found))
  {
    if (!GetValueInt(found, ticks))
      return false;
    stack->SetMaxTime(ticks);
    stack->SetStopTime(ticks);
  }
  return true;
}

// Makes an empty layer under its id; the curve nodes are read on their own by LoadAnimationNode.
bool GRPFILE3DFBX::LoadAnimationLayerNode(uint64_t id, FBXNode* node)
{
  GRPANIMATIONLAYER* layer = new (std::nothrow) GRPANIMATIONLAYER();
  if (!layer)
    return false;
  layer->SetName(node->data->label.Get());
  layer->SetGUID(id);
  layers.Add(id, layer);
  return true;
}

// Makes a curve node whose type comes from its label. A label that is too short or of an unknown
// kind returns false before anything is allocated, so nothing is entered for the id.
bool GRPFILE3DFBX::LoadAnimationNode(uint64_t id, FBXNode* node)
{
  const XSTRING& label = node->data->label;
  // The label must go on after the prefix: "AnimCurveNode::T" has 16 characters and leaves "T",
  // while the bare 15 are refused.
  if (label.GetSize() <= CURVENODEPREFIX)
    return false;
  XSTRING kind;
  label.Copy(CURVENODEPREFIX, kind);
  int32_t type = 0;
  for (const KIND& candidate : CURVENODEKINDS)
    if (!kind.Compare(candidate.name, false))
    {
      type = candidate.type;
      break;
    }
  if (!type)
    return false;
  GRPANIMATIONNODE* animationnode = new (std::nothrow) GRPANIMATIONNODE();
  if (!animationnode)
    return false;
  animationnode->SetName(label.Get());
  animationnode->SetGUID(id);
  parsedlabels[id] = animationnode->GetName();
  animationnodes.Add(id, animationnode);
  animationnode->SetType(type);

  // Default values are taken from the first child, and just when its name contains "Properties". A
  // node without that block is still complete.
  FBXNode* properties = node->GetChild(0);
  if (properties && properties->data->name.Find(XT("Properties"), false) != -1)
    for (uint32_t index = 0; index < properties->GetChildCount(); index++)
    {
      FBXNode* property = properties->GetChild(index);
      float value = 0.0f;
      // GetCurveChannel gives NONE for "d|Visibility", so that value becomes a default of the
      // node. A name missing from its table gives the unsupported code instead and is passed over,
      // as is a value that cannot be read.
      if (GetCurveChannel(property->data->name) == GRPANIMATIONCHANNEL_NONE && GetValueFloat(property, value))
        animationnode->GetDefaultValues()->Add(GRPANIMATIONCHANNEL_NONE, value);
    }
  return true;
}

// Reads a curve's key times and values and the attributes that go with them. The curve is entered
// in curves before its keys are read, so a failed read leaves it there partly filled.
bool GRPFILE3DFBX::LoadAnimationCurve(uint64_t id, FBXNode* node)
{
  GRPANIMATIONCURVE* curve = new (std::nothrow) GRPANIMATIONCURVE();
  if (!curve)
    return false;
  curve->SetName(node->data->label.Get());
  curve->SetGUID(id);
  curves.Add(id, curve);

  FBXNode* found = nullptr;
  // A missing list counts as 0, so a curve with neither times nor values is accepted and one with
  // just one of them is refused.
  size_t times = 0;
  size_t values = 0;
  if (FindChild(XT("KeyTime"), node, found) && found->data->integers)
  {
    times = found->data->integers->size();
    for (int64_t time : *found->data->integers)
      curve->GetKeyTimes().Add(time);
  }
  if (FindChild(XT("KeyValueFloat"), node, found) && found->data->floats)
  {
    values = found->data->floats->size();
    for (double value : *found->data->floats)
    {
      // The nodes send values on as floats.
      float converted;
      // The conversion serves as a test: the double itself is stored, not the converted value.
      if (!ToFloat(value, converted))
        return false;
      curve->GetKeyValues().Add(value);
    }
  }
  // Times and values belong together by position, so 10 times with 9 values would leave a key
  // without a value.
  if (times != values)
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("GRPFILE3DFBX::LoadAnimationCurve : %d key times for %d values"),
                       static_cast<int32_t>(times), static_cast<int32_t>(values));
    return false;
  }
  // The attribute lists are optional, and their lengths are not compared with the number of keys.
  if (FindChild(XT("KeyAttrFlags"), node, found) && found->data->integers)
    for (int64_t flags : *found->data->integers)
      curve->GetKeyAttrFlags().Add(flags);
  if (FindChild(XT("KeyAttrDataFloat"), node, found) && found->data->integers)
    for (int64_t data : *found->data->integers)
      curve->GetKeyAttrData().Add(data);
  if (FindChild(XT("KeyAttrRefCount"), node, found) && found->data->integers)
    for (int64_t count : *found->data->integers)
      curve->GetKeyAttrRefCount().Add(static_cast<uint32_t>(count));
  return true;
}

// Turns a property's name into the channel it drives. Names that mean the same share a code, as
// the X and Y fields of view do. An unknown name gives a code of its own and not NONE, so callers
// can tell it from "d|Visibility".
uint32_t GRPFILE3DFBX::GetCurveChannel(const XSTRING& name)
{
  struct CHANNEL
  {
    const XCHAR* name;
    uint32_t code;
  };
  static const CHANNEL CHANNELS[] = {
      {XT("d|Visibility"), GRPANIMATIONCHANNEL_NONE},
      {XT("d|X"), GRPANIMATIONCHANNEL_X},
      {XT("d|Y"), GRPANIMATIONCHANNEL_Y},
      {XT("d|Z"), GRPANIMATIONCHANNEL_Z},
      {XT("d|R"), GRPANIMATIONCHANNEL_RED},
      {XT("d|G"), GRPANIMATIONCHANNEL_GREEN},
      {XT("d|B"), GRPANIMATIONCHANNEL_BLUE},
      {XT("d|DiffuseFactor"), GRPANIMATIONCHANNEL_DIFFUSEFACTOR},
      {XT("d|SpecularFactor"), GRPANIMATIONCHANNEL_SPECULARFACTOR},
      {XT("d|TransparencyFactor"), GRPANIMATIONCHANNEL_TRANSPARENCYFACTOR},
      {XT("d|Intensity"), GRPANIMATIONCHANNEL_INTENSITY},
      {XT("d|FieldOfView"), GRPANIMATIONCHANNEL_FIELDOFVIEW},
      {XT("d|FieldOfViewX"), GRPANIMATIONCHANNEL_FIELDOFVIEWXY},
      {XT("d|FieldOfViewY"), GRPANIMATIONCHANNEL_FIELDOFVIEWXY},
      {XT("d|ShininessExponent"), GRPANIMATIONCHANNEL_SHININESSEXPONENT},
      {XT("d|DeformPercent"), GRPSUBDEFORMER_CHANNEL_DEFORMPERCENT},
      {XT("d|UserValue"), GRPANIMATIONCHANNEL_USERVALUE},
      {XT("d|value"), GRPANIMATIONCHANNEL_USERVALUE},
  };
  for (const CHANNEL& channel : CHANNELS)
    if (!name.Compare(channel.name, false))
      return channel.code;
  return GRPFILE3DFBX_UNSUPPORTEDCHANNEL;
}

// ---- Deformers and poses ----

bool GRPFILE3DFBX::LoadSkinDeformer(uint64_t id, FBXNode* node)
{
  // The skin is entered with its label and id and no clusters; those are read by LoadSkinCluster
  // under ids of their own.
  GRPLOADEDSKIN* skin = new (std::nothrow) GRPLOADEDSKIN();
  if (!skin)
    return false;
  skin->SetName(node->data->label.Get());
  skin->SetGUID(id);
  skins.Add(id, skin);
  objecttypes[id] = GRPFILE3DFBX_TYPE_SKIN;
  return true;
}

// Reads which control points a limb moves and how strongly. The cluster is entered in clusters at
// the very end, so a failed read frees it and leaves nothing under the id.
bool GRPFILE3DFBX::LoadSkinCluster(uint64_t id, FBXNode* node)
{
  FBXNode* indexes = nullptr;
  FBXNode* weights = nullptr;
  FBXNode* transform = nullptr;
  node->cursor = 0;
  const std::vector<int64_t>* points = FindNode(XT("Indexes"), node, indexes) && indexes->data->integers
                                           ? indexes->data->integers.get()
                                           : nullptr;
  const std::vector<double>* amounts =
      FindNode(XT("Weights"), node, weights) && weights->data->floats ? weights->data->floats.get() : nullptr;
  GRPMATRIX matrix;
  // The transform may be absent, and the cluster then keeps its own matrices. One that is there
  // but cannot be read as a matrix fails the cluster.
  const bool hastransform = FindNode(XT("Transform"), node, transform) && transform->data->floats;
  if (hastransform && !GetValueMatrix(transform, matrix))
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR,
                       XT("GRPFILE3DFBX::LoadSkinCluster : a Transform that is no matrix"));
    return false;
  }

  std::unique_ptr<GRPSKINCLUSTER> cluster(new (std::nothrow) GRPSKINCLUSTER());
  if (!cluster)
    return false;
  cluster->SetName(node->data->label.Get());
  cluster->SetGUID(id);
  // Indexes and weights pair up by position and the shorter list sets the count: 10 indexes with 8
  // weights give 8 pairs. If either list is missing, the cluster has no points.
  const size_t pairs = points && amounts ? std::min(points->size(), amounts->size()) : 0;
  for (size_t index = 0; index < pairs; index++)
  {
    const double weight = (*amounts)[index];
    // A weight of zero has no effect and is not stored. Its control point is not tested either, as
    // this comes before the range test.
    if (weight == 0.0)
      continue;
    float rounded;
    if (!ToFloat(weight, rounded) || (*points)[index] < 0 || (*points)[index] > UINT32_MAX)
    {
      XTRACE::PrintLevel(XTRACELEVEL_ERROR,
                         XT("GRPFILE3DFBX::LoadSkinCluster : a control point or weight that does not fit"));
      return false;
    }
    // Both lists grow together, so that a place in one means the same place in the other. The
    // weight is stored as a double but with float precision: 0.1 is kept as about 0.1000000015.
    if (!cluster->GetIndices().Add(static_cast<uint32_t>((*points)[index])) ||
        !cluster->GetWeights().Add(static_cast<double>(rounded)))
      return false;
  }
  if (hastransform)
  {
    cluster->GetTransform() = matrix;
    cluster->GetLink() = matrix;
  }
  clusters.Add(id, cluster.release());
  return true;
}

// Reads the matrices a pose gives for its nodes. Poses are treated as optional, so the result is
// true even when the count is missing or a block is passed over. The pose's own id is not used:
// entries go by the node they belong to.
bool GRPFILE3DFBX::LoadSkinPose(uint64_t id, FBXNode* node)
{
  (void)id;
  FBXNode* found = nullptr;
  int64_t count = 0;
  node->cursor = 0;
  if (!node->GetChildCount() || !FindNode(XT("NbPoseNodes"), node, found) || !GetValueInt(found, count))
    return true;
  // Each PoseNode block is taken once, however large the count says it is.
  for (uint32_t index = 0; index < node->GetChildCount() && count > 0; index++)
  {
    FBXNode* posenode = node->GetChild(index);
    // Children of another name do not use up the count.
    if (posenode->data->name.Compare(XT("PoseNode"), false))
      continue;
    // Counted before the matrix is looked at, so a block without a usable matrix still uses up
    // one. With a count of 3 and five blocks, the first three are looked at.
    count--;
    FBXNode* matrixnode = nullptr;
    GRPMATRIX matrix;
    if (!FindNode(XT("Matrix"), posenode, matrixnode) || !GetValueMatrix(matrixnode, matrix))
      continue;
    GRPSKINPOSE* pose = new (std::nothrow) GRPSKINPOSE();
    // Ends the reading but not the load: the poses entered so far are kept.
    if (!pose)
      break;
    pose->GetMatrix() = matrix;
    int64_t nodeid = 0;
    FBXNode* nodefield = nullptr;
    // The pose stores the node's id in 32 bits, so a larger or negative id is not used. The pose
    // is then entered without a node.
    if (FindNode(XT("Node"), posenode, nodefield) && GetValueInt(nodefield, nodeid) && nodeid >= 0 &&
        nodeid <= UINT32_MAX)
    {
      const uint64_t key = static_cast<uint64_t>(nodeid);
      pose->SetNodeID(static_cast<uint32_t>(nodeid));
      // Looked for among the limbs, then the null nodes, then the mesh nodes. These must have been
      // made before the pose is read, or it is left without its node and has just the id.
      GRPNODE* target = modellimbs.Get(key);
      if (!target)
        target = nullnodes.Get(key);
      if (!target)
        target = meshnodes.Get(key);
      pose->SetNode(target);
    }
    poses.Add(static_cast<uint64_t>(pose->GetNodeID()), pose);
  }
  return true;
}

// Enters a morph deformer with its label and id alone. Its channels come from LoadSubdeformer and
// their shapes from LoadMorpherShapeNode, under their own ids.
bool GRPFILE3DFBX::LoadDeformer(uint64_t id, FBXNode* node)
{
  GRPDEFORMER* deformer = new (std::nothrow) GRPDEFORMER();
  if (!deformer)
    return false;
  deformer->SetName(node->data->label.Get());
  deformer->SetGUID(id);
  morphdeformers.Add(id, deformer);
  return true;
}

// Enters a morph channel under its id, not yet tied to a deformer or a shape.
bool GRPFILE3DFBX::LoadSubdeformer(uint64_t id, FBXNode* node)
{
  GRPSUBDEFORMER* channel = new (std::nothrow) GRPSUBDEFORMER();
  if (!channel)
    return false;
  channel->SetName(node->data->label.Get());
  channel->SetGUID(id);
  morphchannels.Add(id, channel);
  return true;
}

// Reads a skeleton attribute, of which just the size is taken. Without a Properties70 block or a
// Size in it the limb keeps its default size; a Size that cannot be read is a failure, and the id
// then gets no type.
bool GRPFILE3DFBX::LoadNodeAttributeLimb(uint64_t id, FBXNode* node)
{
  node->cursor = 0;
  GRPSKINLIMB* limb = new (std::nothrow) GRPSKINLIMB();
  if (!limb)
    return false;
  limbattributes.Add(id, limb);
  FBXNode* properties = nullptr;
  FBXNode* size = nullptr;
  if (FindNode(XT("Properties70"), node, properties) && FindNode(XT("Size"), properties, size))
  {
    float value = 0.0f;
    if (!GetValueFloat(size, value))
      return false;
    limb->SetSize(value);
  }
  objecttypes[id] = GRPFILE3DFBX_TYPE_LIMBATTRIBUTE;
  return true;
}
