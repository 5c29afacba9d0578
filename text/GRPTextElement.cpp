#include "GRPTextElement.h"

#include "GRPFileTTF.h"
#include "GRPFont.h"
#include "GRPMaterial.h"
#include "GRPMaterialAttributes.h"
#include "GRPMesh.h"
#include "GRPNode.h"
#include "GRPObject.h"
#include "XMutexLock.h"
#include "XTrace.h"

#include <cstring>
#include <memory>
#include <new>

namespace
{
// The glyph metrics of the text's last glyph, which the merged element keeps.
struct LASTGLYPH
{
  float ascent = 0.0f;
  float descent = 0.0f;
  float advance = 0.0f;
  float lineheight = 0.0f;
};

// A new element of the object on a new node of the object under its root, using the glyph's mesh
// without owning or watching it (the merge only reads it), with the glyph's box and kerning.
bool AddGlyph(GRPOBJECT& object, GRPELEMENT* glyph, float kerning, float lineheight)
{
  std::unique_ptr<GRPELEMENT> element(new (std::nothrow) GRPELEMENT());
  GRPNODE* node = element ? object.CreateNode() : nullptr;
  if (!node)
    return false;
  element->SetSharedMesh(glyph->GetMesh());
  element->SetNode(node);
  element->SetParent(node);
  node->LinkTo(object.GetNode());
  node->SetDirty(true);
  node->SetWorldChanged(true);
  GRPBB* box = element->GetBoundingBox();
  const GRPBB* source = glyph->GetBoundingBox();
  *box = *source;
  box->SetKerning(kerning);
  box->SetLineHeight(lineheight);
  // The object owns only what its list took.
  if (!object.AddElement(element.get()))
    return false;
  element.release();
  return true;
}

// The glyphs' meshes copied once into one new mesh, each moved by the position the layout gave its
// node, as merging the laid-out elements would move them; null when the meshes hold no indices, when
// a glyph has no node (it could not watch one without memory) or a mesh's counts have no arrays, or
// without memory.
GRPMESH* MergeGlyphs(XVECTOR<GRPELEMENT*>& glyphs, int64_t vertexcount)
{
  int64_t indexcount = 0;
  for (uint32_t index = 0; index < glyphs.GetSize(); index++)
  {
    const GRPELEMENT* glyph = glyphs.FastGet(index);
    const GRPMESH* mesh = glyph->GetMesh();
    if (!glyph->GetNode() || !mesh || (mesh->GetNumVertex() && !mesh->GetVertexData()) ||
        mesh->GetNumIndex() < 0 || (mesh->GetNumIndex() && !mesh->GetIndexData()))
    {
      XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("GRPTEXTELEMENT::Update: a glyph without node or mesh"));
      return nullptr;
    }
    indexcount += mesh->GetNumIndex();
  }
  if (indexcount == 0)
    return nullptr;
  std::unique_ptr<GRPVERTEX[]> vertices(new (std::nothrow) GRPVERTEX[static_cast<size_t>(vertexcount)]);
  std::unique_ptr<uint16_t[]> indices(new (std::nothrow) uint16_t[static_cast<size_t>(indexcount)]);
  std::unique_ptr<GRPMESH> merged(new (std::nothrow) GRPMESH());
  if (!vertices || !indices || !merged)
    return nullptr;
  int32_t vertexbase = 0;
  int32_t indexbase = 0;
  for (uint32_t index = 0; index < glyphs.GetSize(); index++)
  {
    const GRPELEMENT* glyph = glyphs.FastGet(index);
    const GRPMESH* mesh = glyph->GetMesh();
    const GRPVECTOR* position = glyph->GetNode()->GetPosition();
    GRPVERTEX* target = vertices.get() + vertexbase;
    if (mesh->GetNumVertex())
      std::memcpy(target, mesh->GetVertexData(),
                  static_cast<size_t>(mesh->GetNumVertex()) * sizeof(GRPVERTEX));
    for (int32_t vertex = 0; vertex < mesh->GetNumVertex(); vertex++)
    {
      target[vertex].position[0] += position->x;
      target[vertex].position[1] += position->y;
      target[vertex].position[2] += position->z;
    }
    for (int32_t entry = 0; entry < mesh->GetNumIndex(); entry++)
      indices[indexbase + entry] = static_cast<uint16_t>(mesh->GetIndexData()[entry] + vertexbase);
    vertexbase += mesh->GetNumVertex();
    indexbase += mesh->GetNumIndex();
  }
  merged->SetVertexData(std::move(vertices));
  merged->SetNumVertex(vertexbase);
  merged->SetIndexData(std::move(indices));
  merged->SetNumIndex(indexbase);
  return merged.release();
}
} // namespace

GRPTEXTELEMENT::GRPTEXTELEMENT() {}

GRPTEXTELEMENT::~GRPTEXTELEMENT()
{
  // Told while still a text: the object listing it finds it among its texts.
  Publish(GRPMSG_DESTROYED);
}

bool GRPTEXTELEMENT::Update(bool)
{
  const XMUTEXLOCK lock(GetMutex());
  idle = false;
  GRPSHADERPROGRAM* program = GetProgram();
  GRPNODE* own = GetNode();
  GRPMATERIAL* material = own ? own->GetMaterial() : nullptr;
  GRPMATERIALATTRIBUTES attributes;
  if (own)
    attributes = *own->GetMaterialAttributes();

  GRPOBJECT layout;
  GRPNODE* root = layout.CreateNode();
  bool made = root != nullptr;
  if (root)
  {
    layout.SetNode(root);
    root->UpdateWorldMatrix();
  }
  LASTGLYPH last;
  const int size = text.GetSize();
  for (int index = 0; made && font && index < size; index++)
  {
    const XCHAR character = text.Get()[index];
    GRPELEMENT* glyph = GetGlyphElement(character);
    if (!glyph)
      continue;
    const float kerning = index + 1 < size && font->GetFile()
                              ? font->GetFile()->GetKerning(character, text.Get()[index + 1])
                              : 0.0f;
    made = AddGlyph(layout, glyph, kerning, font->GetLineHeight());
    const GRPBB* box = glyph->GetBoundingBox();
    last = {box->GetAscent(), box->GetDescent(), box->GetAdvance(), box->GetLineHeight()};
  }
  bool done = made;
  if (made)
  {
    ConfigureAlignTool();
    aligntool.AlignWrapped(&layout, wrapbox);
    int64_t vertices = 0;
    for (uint32_t index = 0; index < layout.GetElements()->GetSize(); index++)
      vertices += layout.GetElements()->Get(index)->GetMesh()->GetNumVertex();
    GRPMESH* mesh = nullptr;
    if (vertices == 0)
      mesh = new (std::nothrow) GRPMESH();
    else if (vertices > GRPMESH_MAXVERTICES)
      XTRACE::PrintLevel(XTRACELEVEL_ERROR,
                         XT("GRPTEXTELEMENT::Update: the text does not fit one mesh of 16-bit indices: %s"),
                         text.Get());
    else
      mesh = MergeGlyphs(*layout.GetElements(), vertices);
    done = mesh != nullptr;
    if (mesh)
      SetMesh(mesh);
  }
  if (own)
  {
    own->SetMaterial(material);
    own->SetMaterialAttributes(attributes);
  }
  SetProgram(program);
  SetPriority(GRPELEMENTPRIORITY_TEXT);
  if (done)
  {
    UpdateBoundingBox();
    GRPBB* box = GetBoundingBox();
    box->SetAscent(last.ascent);
    box->SetDescent(last.descent);
    box->SetAdvance(last.advance);
    box->SetLineHeight(last.lineheight);
  }
  idle = true;
  return done;
}

void GRPTEXTELEMENT::ShowMesh(std::shared_ptr<GRPMESH> shown, const GRPBB& box)
{
  const XMUTEXLOCK lock(GetMutex());
  ConfigureAlignTool();
  SetMeshHandle(std::move(shown));
  *GetBoundingBox() = box;
  SetPriority(GRPELEMENTPRIORITY_TEXT);
}

bool GRPTEXTELEMENT::SetAnimationValue(int32_t type, int32_t channel, double value, double base)
{
  const XMUTEXLOCK lock(GetMutex());
  if (!idle)
    return true;
  idle = false;
  if (type == GRPTEXTCONTAINER_USERVALUE)
  {
    if (FormatValue(value))
    {
      idle = true;
      Update(true);
      idle = false;
    }
  }
  else if (GetNode())
  {
    GetNode()->SetAnimationValue(type, channel, value, base);
  }
  idle = true;
  return true;
}
