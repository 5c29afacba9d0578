/*
 * Draws one mesh at the place of its scene node, with the program, material and deformers that
 * apply to it. A draw through a pass computes the matrices, sends them as uniforms, applies the
 * material, updates the deformers and then issues the indexed draw, uploading the buffers first
 * when the mesh is not on the GPU. The mesh is either the element's own or shared, and the
 * meshshared flag decides whether it may be written to and whether the deformers are deleted with
 * the element. Edits to vertices clear the mesh's uploaded mark, which makes the next draw send
 * them again.
 */
#include "GRPElement.h"

#include "GRPDeformer.h"
#include "GRPFrameStatistics.h"
#include "GRPMaterial.h"
#include "GRPMesh.h"
#include "GRPNode.h"
#include "GRPOpenGLState.h"
#include "GRPPass.h"
#include "GRPShaderLibrary.h"
#include "GRPShaderProgram.h"
#include "GRPSkin.h"
#include "GRPTexture.h"
#include "XTrace.h"

#include <GL/glew.h>

#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace
{
// What the renderer tells program selection.
struct LIGHTINGSETTINGS
{
  // While this is false, SelectProgram treats every element as unlit, whatever its own lit flag
  // says.
  bool lightspresent = false;
  // 1 and 2 select per-vertex lighting, 3 to 5 per-fragment; other values give a lit element no
  // lighting program.
  int32_t quality = 5;
};

// One set for all elements. SelectProgram reads it when called, so a change does not touch a
// program that an element already holds.
LIGHTINGSETTINGS lighting;

// Locations whose pointers a buffer change re-specifies: the fixed attributes and morph targets 1 to 8.
constexpr uint32_t DRAWNLOCATIONS = 15;

// With a buffer bound, OpenGL reads the pointer argument of an attribute as a byte offset into
// that buffer, hence the cast from a number.
const void* AttributeOffset(uint32_t channel)
{
  return reinterpret_cast<const void*>(static_cast<uintptr_t>(GRPVERTEX_ATTRIBUTES[channel].offset));
}

// Location -1 means the program has no such uniform, so the upload is skipped. The program must be
// current, because glUniformMatrix4fv writes to the one in use.
void SendMatrix(int32_t location, const GRPMATRIX& matrix)
{
  if (location != -1)
    glUniformMatrix4fv(location, 1, GL_FALSE, matrix.GetData());
}
} // namespace

// Goes from the strongest key to the weakest: priority, vertex buffer, program, base texture. A
// negative result puts a first, so priority 10 comes before priority 5. The later keys bring
// elements with equal GL state next to each other, which lets DrawMesh skip its rebinding.
int32_t GRPELEMENT::COMPARATOR::Compare(GRPELEMENT* a, GRPELEMENT* b)
{
  if (a->priority != b->priority)
    return a->priority < b->priority ? 1 : -1;
  // Buffer handles are compared only when both meshes are uploaded. The lower handle goes first:
  // buffers 3 and 7 give -1.
  if (a->IsUploaded() && b->IsUploaded())
  {
    const uint32_t abuffer = a->mesh->GetVertexBuffer();
    const uint32_t bbuffer = b->mesh->GetVertexBuffer();
    if (abuffer != bbuffer)
      return abuffer > bbuffer ? 1 : -1;
  }
  // Here the higher program index goes first, the opposite direction to the buffer handles.
  if (a->program && b->program)
  {
    const int32_t aindex = a->program->GetIndex();
    const int32_t bindex = b->program->GetIndex();
    if (aindex != bindex)
      return aindex < bindex ? 1 : -1;
  }
  if (!a->node || !b->node)
    return -1;
  GRPMATERIAL* amaterial = a->node->GetMaterial();
  GRPMATERIAL* bmaterial = b->node->GetMaterial();
  if (!amaterial || !bmaterial)
    return amaterial ? 1 : -1;
  GRPTEXTURE* atexture = amaterial->GetLayer(GRPMATERIAL_LAYER_BASE);
  GRPTEXTURE* btexture = bmaterial->GetLayer(GRPMATERIAL_LAYER_BASE);
  if (!atexture || !btexture)
    return atexture ? 1 : -1;
  if (!atexture->IsUploaded() || !btexture->IsUploaded())
    return -1;
  return atexture->GetHandle() < btexture->GetHandle() ? 1 : -1;
}

GRPELEMENT::GRPELEMENT()
{
  SetClassTag(GRPNAMEDCLASSTAG_ELEMENT);
  node = nullptr;
  GRPELEMENT::Clean();
}

// The order matters. Observers are told while the members are still intact, the deformers go while
// meshshared still tells who owns them, and Detach needs the node pointer that Clean sets to null.
GRPELEMENT::~GRPELEMENT()
{
  Publish(GRPMSG_DESTROYED);
  LetGoOfDeformers();
  mesh.reset();
  UnsubscribeAll();
  if (node)
    Detach();
  GRPELEMENT::Clean();
}

void GRPELEMENT::LetGoOfDeformers()
{
  // Off the list and told first that the element is gone, so that none comes back to it when it is
  // deleted, here or later by its owner.
  std::vector<GRPDEFORMER*> listed;
  for (uint32_t index = 0; index < deformers.GetSize(); index++)
    listed.push_back(deformers.Get(index));
  deformers.DeleteAll();
  deformer = nullptr;
  skin = nullptr;
  // A deformer that has meanwhile been bound to another element keeps that binding.
  for (GRPDEFORMER* going : listed)
    if (going->GetElement() == this)
      going->SetElement(nullptr);
  // With a shared mesh the deformers are only unlinked and stay alive; otherwise the element owns
  // them and deletes them below.
  if (meshshared)
    return;
  for (GRPDEFORMER* going : listed)
    delete going;
}

GRPELEMENT* GRPELEMENT::CreateWithMesh()
{
  GRPELEMENT* element = new (std::nothrow) GRPELEMENT();
  // The mesh is tried only if the element was allocated, so a single null test covers both
  // failures, and deleting a null element does nothing.
  GRPMESH* mesh = element ? new (std::nothrow) GRPMESH() : nullptr;
  if (!mesh)
  {
    delete element;
    return nullptr;
  }
  element->SetMesh(mesh);
  return element;
}

void GRPELEMENT::SetMesh(GRPMESH* value)
{
  // Wrapping the same raw pointer in a second shared_ptr would start a second count and free the
  // mesh twice.
  if (value == mesh.get())
    return;
  // A sharing element for which HoldsMesh is false goes on sharing: it points at the new mesh
  // without owning it, and meshshared stays set.
  if (meshshared && !HoldsMesh())
  {
    mesh = PointAt(value);
    return;
  }
  // From here the element owns the mesh, so the caller must not delete it or hand it to another
  // owner.
  mesh = value ? std::shared_ptr<GRPMESH>(value) : nullptr;
  meshshared = false;
}

// Copies the other element's handle, so a counted mesh lives as long as either element, while an
// uncounted pointer stays uncounted. The last test keeps an owner from swapping its counted handle
// for a bare pointer to the same mesh, which would free the mesh under both.
void GRPELEMENT::ShareMesh(GRPELEMENT* other)
{
  if (!other || other == this || (!meshshared && mesh && other->mesh.get() == mesh.get()))
    return;
  mesh = other->mesh;
  meshshared = true;
}

// A new mesh is held without a count, so the caller must keep it alive while the element uses it.
// If the mesh is already the current one, its handle, counted or not, is kept and only the flag
// changes.
void GRPELEMENT::SetSharedMesh(GRPMESH* value)
{
  if (value != mesh.get())
    mesh = PointAt(value);
  meshshared = true;
}

void GRPELEMENT::SetMeshHandle(std::shared_ptr<GRPMESH> handle)
{
  // The flag is read from the handle before the move, which leaves the handle empty.
  meshshared = handle != nullptr;
  mesh = std::move(handle);
}

std::shared_ptr<GRPMESH> GRPELEMENT::PointAt(GRPMESH* value)
{
  // The aliasing form with an empty share: the pointer without a count, so that nothing frees it.
  return std::shared_ptr<GRPMESH>(std::shared_ptr<GRPMESH>(), value);
}

int32_t GRPELEMENT::GetNumFaces() const
{
  return mesh ? static_cast<int32_t>(mesh->GetFaces().GetSize()) : 0;
}

bool GRPELEMENT::SetFaceBuffers()
{
  return mesh && mesh->SetFaceBuffers();
}

bool GRPELEMENT::IsUploaded() const
{
  return mesh && mesh->IsUploaded();
}

// Leaves the box alone when it is fixed or the mesh has no vertices. Both corners start at vertex
// 0 and the loop runs from the last vertex down to 1. For x values 2, -1, 5 the range starts as
// 2..2, becomes 2..5 and ends as -1..5.
void GRPELEMENT::UpdateBoundingBox()
{
  if (boundingbox.fixed || !mesh || mesh->GetNumVertex() <= 0 || !mesh->GetVertexData())
    return;
  const GRPVERTEX* vertices = mesh->GetVertexData();
  float* minimum[3] = {&boundingbox.minpoint.x, &boundingbox.minpoint.y, &boundingbox.minpoint.z};
  float* maximum[3] = {&boundingbox.maxpoint.x, &boundingbox.maxpoint.y, &boundingbox.maxpoint.z};
  for (int axis = 0; axis < 3; axis++)
    *minimum[axis] = *maximum[axis] = vertices[0].position[axis];
  for (int32_t vertex = mesh->GetNumVertex() - 1; vertex > 0; vertex--)
  {
    for (int axis = 0; axis < 3; axis++)
    {
      const float value = vertices[vertex].position[axis];
      if (value > *maximum[axis])
        *maximum[axis] = value;
      else if (value < *minimum[axis])
        *minimum[axis] = value;
    }
  }
  boundingbox.UpdateExtents();
}

// Copies vertices, indices and their counts into arrays that target then owns. A source without
// usable arrays counts as success and leaves target untouched; false means only that memory ran
// out.
bool GRPELEMENT::CopyArrays(const GRPMESH& source, GRPMESH& target)
{
  const int32_t vertexcount = source.GetNumVertex();
  const int32_t indexcount = source.GetNumIndex();
  if (vertexcount <= 0 || indexcount <= 0 || !source.GetVertexData() || !source.GetIndexData())
    return true;
  std::unique_ptr<uint16_t[]> indices(new (std::nothrow) uint16_t[static_cast<size_t>(indexcount)]);
  // The vertices are allocated only if the indices were, so testing the vertices alone covers
  // both.
  std::unique_ptr<GRPVERTEX[]> vertices(
      indices ? new (std::nothrow) GRPVERTEX[static_cast<size_t>(vertexcount)] : nullptr);
  if (!vertices)
    return false;
  std::memcpy(vertices.get(), source.GetVertexData(), static_cast<size_t>(vertexcount) * sizeof(GRPVERTEX));
  std::memcpy(indices.get(), source.GetIndexData(), static_cast<size_t>(indexcount) * sizeof(uint16_t));
  target.SetVertexData(std::move(vertices));
  target.SetIndexData(std::move(indices));
  target.SetNumVertex(vertexcount);
  target.SetNumIndex(indexcount);
  target.SetUploaded(false);
  return true;
}

// Also returns false when there is nothing to do because the mesh is not shared or is null. A
// caller that needs to know whether the mesh is private must look at meshshared, as
// BakeFullTransform does.
bool GRPELEMENT::MakeMeshOwn()
{
  if (!meshshared || !mesh)
    return false;
  // The copy is complete before it replaces the shared mesh: a failure leaves the element as it was.
  GRPMESH* own = new (std::nothrow) GRPMESH();
  if (!own || !CopyArrays(*mesh, *own))
  {
    delete own;
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("GRPELEMENT::MakeMeshOwn: not enough memory"));
    return false;
  }
  mesh = std::shared_ptr<GRPMESH>(own);
  meshshared = false;
  return true;
}

bool GRPELEMENT::Merge(GRPELEMENT* other)
{
  if (!other || other == this || !mesh || !other->mesh)
    return false;
  // Added as 64-bit values, so that two large counts cannot overflow before the limit is tested.
  const int64_t vertexcount = static_cast<int64_t>(mesh->GetNumVertex()) + other->mesh->GetNumVertex();
  const int64_t indexcount = static_cast<int64_t>(mesh->GetNumIndex()) + other->mesh->GetNumIndex();
  if (vertexcount > GRPMESH_MAXVERTICES)
  {
    // Indices past 65535 would wrap onto the first vertices.
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("GRPELEMENT::Merge: %ld vertices do not fit 16-bit indices"),
                       vertexcount);
    return false;
  }
  const GRPMESH* meshes[2] = {mesh.get(), other->mesh.get()};
  for (const GRPMESH* part : meshes)
  {
    if (part->GetNumVertex() < 0 || part->GetNumIndex() < 0 ||
        (part->GetNumVertex() && !part->GetVertexData()) || (part->GetNumIndex() && !part->GetIndexData()))
    {
      XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("GRPELEMENT::Merge: a mesh's counts do not match its arrays"));
      return false;
    }
  }
  // Owned here until the mesh takes them, so that every early return frees them.
  std::unique_ptr<GRPVERTEX[]> vertices(new (std::nothrow) GRPVERTEX[static_cast<size_t>(vertexcount)]);
  std::unique_ptr<uint16_t[]> indices(new (std::nothrow) uint16_t[static_cast<size_t>(indexcount)]);
  if (!vertices || !indices)
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("GRPELEMENT::Merge: not enough memory"));
    return false;
  }

  // A shared mesh is baked through a private copy, so that the elements sharing it keep theirs.
  GRPELEMENT* source = other;
  std::unique_ptr<GRPELEMENT> temporary;
  // The temporary element takes the other's node and mesh, and its bake replaces that mesh with a
  // private, transformed copy. It has to live until the copying below is done, because source
  // points at it.
  if (other->meshshared)
  {
    temporary.reset(new (std::nothrow) GRPELEMENT());
    if (temporary)
    {
      temporary->SetNode(other->node);
      temporary->SetSharedMesh(other->mesh.get());
      temporary->BakeFullTransform();
    }
    source = temporary.get();
  }
  // Only a shared mesh is baked here. A mesh that the element already owns is joined with its
  // vertices as they stand.
  if (meshshared)
    BakeFullTransform();
  if (!source || source->meshshared || meshshared)
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("GRPELEMENT::Merge: no private copy of a shared mesh"));
    return false;
  }

  const int32_t ownvertices = mesh->GetNumVertex();
  const int32_t ownindices = mesh->GetNumIndex();
  // Taken after the bakes, since those may have replaced either mesh.
  const GRPMESH* added = source->mesh.get();
  if (ownvertices)
    std::memcpy(vertices.get(), mesh->GetVertexData(), static_cast<size_t>(ownvertices) * sizeof(GRPVERTEX));
  if (added->GetNumVertex())
    std::memcpy(vertices.get() + ownvertices, added->GetVertexData(),
                static_cast<size_t>(added->GetNumVertex()) * sizeof(GRPVERTEX));
  if (ownindices)
    std::memcpy(indices.get(), mesh->GetIndexData(), static_cast<size_t>(ownindices) * sizeof(uint16_t));
  // The added vertices follow the element's own, so their indices move up by that number: with 100
  // own vertices, added index 7 becomes 107. The vertex limit tested above keeps the sum within 16
  // bits.
  for (int32_t index = 0; index < added->GetNumIndex(); index++)
    indices[ownindices + index] = static_cast<uint16_t>(added->GetIndexData()[index] + ownvertices);

  // The old arrays are the source of the copies above, so they are replaced only now.
  mesh->SetVertexData(std::move(vertices));
  mesh->SetIndexData(std::move(indices));
  mesh->SetNumVertex(static_cast<int32_t>(vertexcount));
  mesh->SetNumIndex(static_cast<int32_t>(indexcount));
  meshshared = false;
  mesh->SetUploaded(false);
  return true;
}

bool GRPELEMENT::BakeTransform(bool translationonly)
{
  return translationonly ? BakePosition() : BakeFullTransform();
}

// Adds the node's position to every vertex and then zeroes that position: vertex x 2 with node x 3
// is stored as 5. Rotation is neither baked nor reset. A shared mesh is made private first, so
// that the other elements drawing it do not move.
bool GRPELEMENT::BakePosition()
{
  if (meshshared && !MakeMeshOwn())
    return false;
  if (!node || !mesh)
    return false;
  const GRPVECTOR* position = node->GetPosition();
  GRPVERTEX* vertices = mesh->GetVertexData();
  for (int32_t vertex = 0; vertices && vertex < mesh->GetNumVertex(); vertex++)
  {
    vertices[vertex].position[0] += position->x;
    vertices[vertex].position[1] += position->y;
    vertices[vertex].position[2] += position->z;
  }
  node->SetPosition(0.0f, 0.0f, 0.0f);
  node->SetScale(1.0f, 1.0f, 1.0f);
  mesh->SetUploaded(false);
  return true;
}

bool GRPELEMENT::BakeFullTransform()
{
  if (meshshared)
    MakeMeshOwn();
  // Baking into a mesh that others draw would move them too.
  if (meshshared)
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR,
                       XT("GRPELEMENT::BakeFullTransform: the shared mesh could not be made private"));
    return false;
  }
  if (!node || !mesh)
    return false;

  // The node is brought up to date before its matrices are read.
  node->Update();
  GRPMATRIX* local = node->GetLocalMatrix();
  // Multiplies in place, so local now holds the local matrix times the geometric one: a point goes
  // through the geometric transform first.
  local->GetMultiplication(*local, *node->GetGeometricMatrix());
  // The rotation and the y scale are copied out now, because the resets below overwrite them in
  // the node. Normals get the rotation alone, so translation and scale do not alter them.
  const GRPMATRIX rotation = *node->GetRotationMatrix();
  const float scaley = node->GetScale()->y;

  GRPVERTEX* vertices = mesh->GetVertexData();
  for (int32_t vertex = 0; vertices && vertex < mesh->GetNumVertex(); vertex++)
  {
    float* position = vertices[vertex].position;
    float* normal = vertices[vertex].normal;
    const GRPVECTOR point = local->TransformPoint(position[0], position[1], position[2]);
    const GRPVECTOR direction = rotation.TransformDirection(normal[0], normal[1], normal[2]);
    position[0] = point.x;
    position[1] = point.y;
    position[2] = point.z;
    normal[0] = direction.x;
    normal[1] = direction.y;
    normal[2] = direction.z;
  }

  // The vertices now contain the transform, so the node's own is set to identity; otherwise the
  // next draw would apply it a second time.
  node->GetGeometricMatrix()->LoadIdentity();
  node->SetPosition(0.0f, 0.0f, 0.0f);
  node->SetRotation(0.0f, 0.0f, 0.0f);
  node->SetScale(1.0f, 1.0f, 1.0f);
  node->SetChanged(true, true, true);
  node->SetHasGeometricTransform(false);

  mesh->SetUploaded(false);
  UpdateBoundingBox();
  // Uses the y scale saved before the node's scale was reset to 1.
  for (int value = 4; value < 8; value++)
    boundingbox.lastnine[value] *= scaley;
  return true;
}

// An element that already has a node only lets go of it here, whatever value is passed. Moving to
// another node therefore takes two calls, the first to release and the second to set.
void GRPELEMENT::SetNode(GRPNODE* value)
{
  if (node)
  {
    Detach();
    node = nullptr;
    return;
  }
  // Watching the node is what lets the element forget it when it is deleted first: no node is kept
  // without it.
  if (value && !value->AddObserver(this))
    return;
  node = value;
  if (node)
    node->SetDirty(true);
}

// Subscribers hear only of a real change. The program is one of the keys Compare sorts by, so a
// sorted list may need ordering again.
void GRPELEMENT::SetProgram(GRPSHADERPROGRAM* value)
{
  if (value == program)
    return;
  program = value;
  Publish(GRPMSG_DRAWABLECHANGED);
}

// Returns a program and leaves the element's own one alone. Later choices override earlier ones:
// lighting, base texture, reflection layer, deformers. With lights present and quality 5, a lit
// element gets "DOTDiffPerFragment", with a base texture "DOT3PerFragment", and with a skin
// "Skinning". The result is null without a node, or when no name was chosen, as for a lit element
// at quality 0 with neither reflection nor deformers.
GRPSHADERPROGRAM* GRPELEMENT::SelectProgram()
{
  if (!node)
    return nullptr;
  const bool litnow = lit && lighting.lightspresent;
  const int32_t quality = lighting.quality;
  const bool pervertex = quality == 1 || quality == 2;
  const bool perfragment = quality >= 3 && quality <= 5;

  const XCHAR* name = nullptr;
  if (!litnow)
    name = XT("Diffuse");
  else if (pervertex)
    name = XT("DOTDiff");
  else if (perfragment)
    name = XT("DOTDiffPerFragment");

  GRPMATERIAL* material = node->GetMaterial();
  const bool basetexture = material && material->GetLayer(GRPMATERIAL_LAYER_BASE);
  if (basetexture)
  {
    if (!litnow)
      name = XT("Texture");
    else if (pervertex)
      name = XT("DOT3");
    else if (perfragment)
      name = XT("DOT3PerFragment");
  }
  if (material && material->GetLayer(GRPMATERIAL_LAYER_REFLECTION))
    name = basetexture ? XT("ReflectiveTexture") : XT("ReflectiveDiffuse");
  if (!deformers.IsEmpty())
    name = skin ? XT("Skinning") : XT("Morph");
  return name ? GRPSHADERLIBRARY::GetInstance()->GetProgramByName(name) : nullptr;
}

void GRPELEMENT::SetPriority(int32_t value)
{
  priority = value;
  Publish(GRPMSG_DRAWABLECHANGED);
}

// The limit is exclusive: alpha 0.5 is already invisible, and both Draw methods then skip the
// element.
bool GRPELEMENT::IsVisible() const
{
  return node && node->IsVisible() && alpha > 0.5f;
}

bool GRPELEMENT::IsTransparent() const
{
  if (transparent)
    return true;
  GRPMATERIAL* material = node ? node->GetMaterial() : nullptr;
  return material && material->GetAttributes().GetOpacity() < 1.0f;
}

// Turning blending off also clears the transparent flag, but a material with opacity below 1 still
// makes IsTransparent answer true.
void GRPELEMENT::SetBlendingMode(int32_t mode)
{
  blendingmode = mode;
  if (mode == GRPBLENDINGMODE_NONE)
    transparent = false;
}

// The last one added becomes deformer. A non-null deformer is also what makes UploadBuffers enable
// the morph attributes.
void GRPELEMENT::AddDeformer(GRPDEFORMER* value)
{
  if (!value)
    return;
  deformer = value;
  // Listed once: an owner deletes what its list holds.
  if (deformers.Find(value) < 0)
    deformers.Add(value);
}

// The previous skin is unlinked but not deleted, so whoever replaces it must see to it. The new
// one is listed at most once, which keeps LetGoOfDeformers from deleting it twice.
void GRPELEMENT::SetSkin(GRPSKIN* value)
{
  if (value == skin)
    return;
  if (skin)
  {
    deformers.Delete(skin);
    skin->SetElement(nullptr);
  }
  skin = value;
  if (skin)
  {
    skin->SetElement(this);
    if (deformers.Find(skin) < 0)
      deformers.Add(skin);
  }
}

void GRPELEMENT::RemoveDeformer(GRPDEFORMER* value)
{
  if (!value)
    return;
  // Delete is repeated until it finds nothing, so no entry for this deformer remains. The deformer
  // itself is not freed.
  while (deformers.Delete(value))
  {
  }
  if (deformer == value)
    deformer = nullptr;
  if (skin && static_cast<GRPDEFORMER*>(skin) == value)
    skin = nullptr;
}

void GRPELEMENT::UpdateDeformers(GRPSHADERPROGRAM* target)
{
  for (uint32_t index = 0; index < deformers.GetSize(); index++)
    deformers.Get(index)->Update(target);
}

// Points pass through the geometric matrix first, then world, view and projection, so each product
// has the later step on its left. Stores the results in the members that SetMatrixUniforms sends.
void GRPELEMENT::UpdateMatrices(const GRPMATRIX& view, const GRPMATRIX&, const GRPMATRIX& projection)
{
  if (!node)
    return;
  modelmatrix = *node->GetWorldMatrixPointer();
  if (node->HasGeometricTransform())
    modelmatrix.GetMultiplication(modelmatrix, *node->GetGeometricMatrix());
  modelviewmatrix.GetMultiplication(view, modelmatrix);
  modelviewprojectionmatrix.GetMultiplication(projection, modelviewmatrix);

  if (node->IsTextureTransformEnabled())
  {
    GRPMATRIX translation;
    GRPMATRIX rotationx;
    GRPMATRIX rotationy;
    GRPMATRIX rotationz;
    GRPMATRIX scale;
    const GRPVECTOR* angles = node->GetTextureRotation();
    translation.BuildTranslation(*node->GetTextureTranslation());
    rotationx.BuildRotationX(angles->x);
    rotationy.BuildRotationY(angles->y);
    rotationz.BuildRotationZ(angles->z);
    scale.BuildScale(*node->GetTextureScale());
    // Texture coordinates are scaled first, then rotated about z, y and x, and translated last.
    // Without rotation, scale 2 and translation 0.5 turn 0.25 into 1.0.
    texturematrix = translation * rotationx * rotationy * rotationz * scale;
  }
}

// Sends the matrices left by the last UpdateMatrices, which must therefore have run before. The
// inverses are computed only for programs that have a uniform for them.
void GRPELEMENT::SetMatrixUniforms(const GRPMATRIX& view, const GRPMATRIX&, const GRPMATRIX& projection,
                                   GRPSHADERPROGRAM* target)
{
  if (!target)
    return;
  const GRPSHADERLOCATIONS& locations = target->GetLocations();
  SendMatrix(locations.modelmat, modelmatrix);
  SendMatrix(locations.modelviewmat, modelviewmatrix);
  SendMatrix(locations.modelviewprojectionmat, modelviewprojectionmatrix);
  if (locations.invviewmat != -1)
  {
    // The view's rotation alone: the programs turn directions back into world space with it.
    GRPMATRIX inverse = view;
    // Elements 12 to 14 hold the translation in OpenGL's column-major layout.
    inverse.GetData()[12] = 0.0f;
    inverse.GetData()[13] = 0.0f;
    inverse.GetData()[14] = 0.0f;
    inverse.Inverse();
    SendMatrix(locations.invviewmat, inverse);
  }
  if (locations.invprojectionmat != -1)
  {
    GRPMATRIX inverse = projection;
    inverse.Inverse();
    SendMatrix(locations.invprojectionmat, inverse);
  }
  SendMatrix(locations.texturemat, texturematrix);
}

// A pass's program takes precedence over the element's own. With a material, its layers are
// selected even if the program has no material uniform. Without one, the node's attributes are
// uploaded with the element's colour as diffuse. The node's diffuse factor is used in both cases.
void GRPELEMENT::ApplyMaterial(GRPSHADERPROGRAM* passprogram)
{
  GRPSHADERPROGRAM* target = passprogram ? passprogram : program;
  if (!target || !node)
    return;
  const int32_t location = target->GetLocations().materialdatamat;
  GRPMATERIALATTRIBUTES* attributes = node->GetMaterialAttributes();
  if (GRPMATERIAL* material = node->GetMaterial())
  {
    if (material->GetLayers().GetSize())
    {
      // The time is set before Select, so that the texture has it when the material is selected.
      if (GRPTEXTURE* base = material->GetLayer(GRPMATERIAL_LAYER_BASE))
        base->SetTime(texturetime);
      material->Select();
    }
    if (location != -1)
      material->GetAttributes().Upload(attributes->GetDiffuseFactor(), location);
    return;
  }
  attributes->SetDiffuse(color);
  if (location != -1)
    attributes->Upload(attributes->GetDiffuseFactor(), location);
}

// Returns true even if nothing is drawn because the element is hidden or suppressed, or a matrix
// is missing. Uniforms go to the current program, so the element's own is put in use before the
// first upload; a program supplied by the pass is not made current here.
bool GRPELEMENT::Draw(GRPPASS* pass)
{
  if (!pass || !IsVisible() || drawsuppressed)
    return true;
  GRPMATRIX* view = pass->GetViewMatrix();
  GRPMATRIX* projection = pass->GetProjectionMatrix();
  if (!view || !projection)
    return true;
  UpdateMatrices(*view, pass->GetViewProjectionMatrix(), *projection);
  GRPSHADERPROGRAM* passprogram = pass->GetProgram();
  if (!passprogram)
    GRPSHADERPROGRAM::Use(program);
  GRPSHADERPROGRAM* target = passprogram ? passprogram : program;
  SetMatrixUniforms(*view, pass->GetViewProjectionMatrix(), *projection, target);
  ApplyMaterial(passprogram);
  UpdateDeformers(target);
  DrawMesh(rendermode);
  return true;
}

// Does not recompute the model matrices or switch programs: those from the last UpdateMatrices are
// sent, and the element's program must already be current.
bool GRPELEMENT::Draw(GRPMATRIX* view, GRPMATRIX* ignored, GRPMATRIX* projection)
{
  if (!IsVisible() || drawsuppressed)
    return true;
  if (view && projection)
    SetMatrixUniforms(*view, ignored ? *ignored : *view, *projection, program);
  ApplyMaterial(nullptr);
  UpdateDeformers(program);
  DrawMesh(rendermode);
  return true;
}

void GRPELEMENT::DrawMesh(int32_t mode)
{
  // Uploads on first use and after any edit that cleared the uploaded mark. If the upload fails,
  // nothing is drawn and the next draw tries again.
  if (!IsUploaded())
  {
    if (mesh)
      UploadBuffers();
    if (!IsUploaded())
      return;
  }
  if (mesh->GetNumVertex() <= 0)
    return;
  const uint32_t vertexbuffer = mesh->GetVertexBuffer();
  // Consecutive elements on the same vertex buffer skip the binds and pointer setup. The array
  // buffer must be bound before the pointers are set, because each pointer refers to the buffer
  // bound at that moment.
  if (GRPOPENGLSTATE::GetArrayBuffer() != vertexbuffer)
  {
    GRPOPENGLSTATE::SetArrayBuffer(vertexbuffer);
    glBindBuffer(GL_ARRAY_BUFFER, vertexbuffer);
    GRPFRAMESTATISTICS::GetCounters().bufferbinds++;
    for (uint32_t channel = 0; channel < DRAWNLOCATIONS; channel++)
      GRPOPENGLSTATE::SetVertexAttribPointer(channel, GRPVERTEX_ATTRIBUTES[channel].components, GL_FLOAT,
                                             false, sizeof(GRPVERTEX), AttributeOffset(channel));
    GRPOPENGLSTATE::SetElementArrayBuffer(mesh->GetIndexBuffer());
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh->GetIndexBuffer());
  }
  // The null pointer is offset 0 in the bound index buffer, so the whole index list is drawn.
  glDrawElements(static_cast<GLenum>(mode), mesh->GetNumIndex(), GL_UNSIGNED_SHORT, nullptr);
  GRPFRAMECOUNTERS& statistics = GRPFRAMESTATISTICS::GetCounters();
  statistics.drawcalls++;
  // Three indices make a triangle: 36 indices count as 12 faces.
  statistics.faces += mesh->GetNumIndex() / 3;
}

bool GRPELEMENT::UploadBuffers()
{
  if (!mesh || mesh->GetNumVertex() <= 0 || mesh->GetNumIndex() <= 0 || !mesh->GetVertexData() ||
      !mesh->GetIndexData())
    return false;

  // Buffer names that already exist are used again, so a later upload replaces their contents
  // instead of creating further buffers.
  GLuint vertexbuffer = mesh->GetVertexBuffer();
  if (!vertexbuffer)
  {
    glGenBuffers(1, &vertexbuffer);
    if (!vertexbuffer)
      return false;
    mesh->SetVertexBuffer(vertexbuffer);
  }
  glBindBuffer(GL_ARRAY_BUFFER, vertexbuffer);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh->GetNumVertex()) * sizeof(GRPVERTEX),
               mesh->GetVertexData(), GL_STATIC_DRAW);

  GLuint indexbuffer = mesh->GetIndexBuffer();
  if (!indexbuffer)
  {
    glGenBuffers(1, &indexbuffer);
    if (!indexbuffer)
      return false;
    mesh->SetIndexBuffer(indexbuffer);
  }
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexbuffer);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh->GetNumIndex()) * sizeof(uint16_t),
               mesh->GetIndexData(), GL_STATIC_DRAW);
  GRPOPENGLSTATE::SetElementArrayBuffer(indexbuffer);

  // Sets the pointer for the buffer bound above and enables the location. DrawMesh later sets
  // pointers but does not enable any, so what an element needs must be enabled here.
  auto Enable = [](uint32_t channel)
  {
    glVertexAttribPointer(channel, GRPVERTEX_ATTRIBUTES[channel].components, GL_FLOAT, GL_FALSE,
                          sizeof(GRPVERTEX), AttributeOffset(channel));
    GRPOPENGLSTATE::EnableVertexAttribArray(channel);
  };
  for (uint32_t channel = GRPVERTEX_CHANNEL_POSITION; channel <= GRPVERTEX_CHANNEL_TANGENT; channel++)
    Enable(channel);
  // Texture coordinates, bone data and morph targets are enabled only if the element has a
  // material, a skin or a deformer at the time of the upload.
  if (node && node->GetMaterial())
    Enable(GRPVERTEX_CHANNEL_TEXCOORD);
  if (skin)
  {
    Enable(GRPVERTEX_CHANNEL_BONEINDICES);
    Enable(GRPVERTEX_CHANNEL_BONEWEIGHTS);
  }
  if (deformer)
  {
    // A location at or past the GL's count does not exist: the driver would refuse the call.
    for (uint32_t channel = GRPVERTEX_CHANNEL_MORPH1; channel <= GRPVERTEX_CHANNEL_MORPH12; channel++)
      if (static_cast<int64_t>(channel) < GRPOPENGLSTATE::GetMaxVertexAttribs())
        Enable(channel);
  }

  mesh->SetUploaded(true);
  // The attribute pointers now name this buffer: the next draw binds and sets them again.
  GRPOPENGLSTATE::SetArrayBuffer(-1);
  return true;
}

bool GRPELEMENT::Notify(int32_t code, GRPSUBJECT* subject)
{
  if (!subject)
    return true;
  // The node goes: the element is left without one, and draws nothing until it is given another.
  if (code == GRPMSG_DESTROYED && node && subject == static_cast<GRPSUBJECT*>(node))
  {
    node = nullptr;
    return true;
  }
  // When an element reports a change, it is taken off this element's observers. The type test
  // comes first, so the cast is tried only on elements.
  if (code == GRPMSG_CHANGED && subject->GetSubjectType() == GRPSUBJECTTYPE_ELEMENT)
    if (GRPELEMENT* element = dynamic_cast<GRPELEMENT*>(subject))
      RemoveObserver(element);
  return true;
}

int32_t GRPELEMENT::GetSubjectType()
{
  return GRPSUBJECTTYPE_ELEMENT;
}

// Resets the fields without releasing what they refer to: the node pointer is dropped without
// Detach and the deformers are not deleted. An element in use needs Detach and LetGoOfDeformers
// first, as in the destructor.
void GRPELEMENT::Clean()
{
  GRPATTACHEABLE::Clean();
  priority = GRPELEMENTPRIORITY_DEFAULT;
  boundingbox = GRPBB(-1.0f, -1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
  mesh.reset();
  meshshared = false;
  texturetime = 0.0f;
  modelmatrix.LoadIdentity();
  modelviewmatrix.LoadIdentity();
  modelviewprojectionmatrix.LoadIdentity();
  texturematrix.LoadIdentity();
  node = nullptr;
  alpha = 1.0f;
  transparent = false;
  blendingmode = GRPBLENDINGMODE_ADDITIVE;
  reflective = false;
  castsshadows = true;
  formatflag1 = true;
  formatflag2 = false;
  lit = true;
  deformer = nullptr;
  deformers.DeleteAll();
  skin = nullptr;
  rendermode = GL_TRIANGLES;
  flags = 31;
  color = GRPCOLOR::WHITE;
  program = nullptr;
  drawsuppressed = false;
}

void GRPELEMENT::SetLightsPresent(bool on)
{
  lighting.lightspresent = on;
}

bool GRPELEMENT::GetLightsPresent()
{
  return lighting.lightspresent;
}

void GRPELEMENT::SetLightingQuality(int32_t quality)
{
  lighting.quality = quality;
}

int32_t GRPELEMENT::GetLightingQuality()
{
  return lighting.quality;
}
