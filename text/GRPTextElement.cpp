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
// without owning or watching it (the merge makes private copies), with the glyph's box and kerning.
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

// The merged element's arrays moved into a new mesh; null without memory.
GRPMESH* TakeArrays(GRPMESH* merged)
{
  GRPMESH* mesh = new (std::nothrow) GRPMESH();
  if (!mesh)
    return nullptr;
  mesh->SetVertexData(merged->TakeVertexData());
  mesh->SetNumVertex(merged->GetNumVertex());
  mesh->SetIndexData(merged->TakeIndexData());
  mesh->SetNumIndex(merged->GetNumIndex());
  merged->SetNumVertex(0);
  merged->SetNumIndex(0);
  return mesh;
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
    else if (layout.MergeElements())
      mesh = TakeArrays(layout.GetElements()->Get(0)->GetMesh());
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
