#include "GRPTextElement.h"

#include "GRPFileTTF.h"
#include "GRPFont.h"
#include "GRPMaterial.h"
#include "GRPMaterialAttributes.h"
#include "GRPMesh.h"
#include "GRPNode.h"
#include "GRPPoint.h"
#include "GRPWatch.h"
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

// A glyph of the text: the font's element, whose mesh is copied, and where the layout puts it.
struct PLACEDGLYPH
{
  GRPELEMENT* glyph = nullptr;
  GRPPOINT position;
};

// The glyphs' meshes copied once into one new mesh, each moved by the position the layout gave it
// less the row's shift; null when the meshes hold no indices, when a mesh's counts have no arrays, or
// without memory.
GRPMESH* MergeGlyphs(const PLACEDGLYPH* glyphs, uint32_t count, float shift, int64_t vertexcount)
{
  int64_t indexcount = 0;
  for (uint32_t index = 0; index < count; index++)
  {
    const GRPMESH* mesh = glyphs[index].glyph->GetMesh();
    if (!mesh || (mesh->GetNumVertex() && !mesh->GetVertexData()) || mesh->GetNumIndex() < 0 ||
        (mesh->GetNumIndex() && !mesh->GetIndexData()))
    {
      XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("GRPTEXTELEMENT::Update: a glyph without mesh"));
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
  for (uint32_t index = 0; index < count; index++)
  {
    const GRPMESH* mesh = glyphs[index].glyph->GetMesh();
    // Where a glyph's node would stand once the row is shifted, as the merge of laid-out elements has it.
    const GRPPOINT position(glyphs[index].position.x - shift, glyphs[index].position.y,
                            glyphs[index].position.z);
    GRPVERTEX* target = vertices.get() + vertexbase;
    if (mesh->GetNumVertex())
      std::memcpy(target, mesh->GetVertexData(),
                  static_cast<size_t>(mesh->GetNumVertex()) * sizeof(GRPVERTEX));
    for (int32_t vertex = 0; vertex < mesh->GetNumVertex(); vertex++)
    {
      target[vertex].position[0] += position.x;
      target[vertex].position[1] += position.y;
      target[vertex].position[2] += position.z;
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
  const bool done = Remake();
  // Announced without the lock, which an observer that deletes the text would take along; the text
  // stays busy (animated values are not taken) until the announcement is over.
  GRPWATCH watch(this);
  SetPriority(GRPELEMENTPRIORITY_TEXT);
  if (!watch.IsGone())
    idle = true;
  return done;
}

bool GRPTEXTELEMENT::Remake()
{
  const XMUTEXLOCK lock(GetMutex());
  idle = false;
  GRPNODE* own = GetNode();
  GRPMATERIAL* material = own ? own->GetMaterial() : nullptr;
  GRPMATERIALATTRIBUTES attributes;
  if (own)
    attributes = *own->GetMaterialAttributes();

  // Each glyph is placed as it is read, one step of the tool, so that the text's cost grows with its
  // length: no node or element is made for a glyph.
  const int size = text.GetSize();
  std::unique_ptr<PLACEDGLYPH[]> glyphs(size > 0 ? new (std::nothrow) PLACEDGLYPH[static_cast<size_t>(size)]
                                                 : nullptr);
  bool done = size == 0 || glyphs != nullptr;
  if (!done)
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("GRPTEXTELEMENT::Update: no memory for %d characters"), size);
  LASTGLYPH last;
  uint32_t count = 0;
  int64_t vertices = 0;
  ConfigureAlignTool();
  GRPPOINT cursor = wrapbox ? GRPPOINT() : aligntool.Start();
  for (int index = 0; done && font && index < size; index++)
  {
    const XCHAR character = text.Get()[index];
    GRPELEMENT* glyph = GetGlyphElement(character);
    if (!glyph)
      continue;
    GRPBB box = *glyph->GetBoundingBox();
    box.SetKerning(index + 1 < size && font->GetFile()
                       ? font->GetFile()->GetKerning(character, text.Get()[index + 1])
                       : 0.0f);
    box.SetLineHeight(font->GetLineHeight());
    glyphs[count].glyph = glyph;
    glyphs[count].position = wrapbox ? GRPARRAYALIGNTOOL::StepWrapped(cursor, box, wrapbox->GetWidth())
                                     : aligntool.Step(cursor, box, count == 0);
    count++;
    if (glyph->GetMesh())
      vertices += glyph->GetMesh()->GetNumVertex();
    const GRPBB* source = glyph->GetBoundingBox();
    last = {source->GetAscent(), source->GetDescent(), source->GetAdvance(), source->GetLineHeight()};
  }
  if (done)
  {
    // A row without glyphs is not shifted.
    const float shift = wrapbox || count == 0 ? 0.0f : aligntool.Finish(cursor);
    GRPMESH* mesh = nullptr;
    if (vertices == 0)
      mesh = new (std::nothrow) GRPMESH();
    else if (vertices > GRPMESH_MAXVERTICES)
      XTRACE::PrintLevel(XTRACELEVEL_ERROR,
                         XT("GRPTEXTELEMENT::Update: the text does not fit one mesh of 16-bit indices: %s"),
                         text.Get());
    else
      mesh = MergeGlyphs(glyphs.get(), count, shift, vertices);
    done = mesh != nullptr;
    if (mesh)
      SetMesh(mesh);
  }
  if (own)
  {
    own->SetMaterial(material);
    own->SetMaterialAttributes(attributes);
  }
  if (done)
  {
    UpdateBoundingBox();
    GRPBB* box = GetBoundingBox();
    box->SetAscent(last.ascent);
    box->SetDescent(last.descent);
    box->SetAdvance(last.advance);
    box->SetLineHeight(last.lineheight);
  }
  return done;
}

void GRPTEXTELEMENT::ShowMesh(std::shared_ptr<GRPMESH> shown, const GRPBB& box)
{
  {
    const XMUTEXLOCK lock(GetMutex());
    ConfigureAlignTool();
    SetMeshHandle(std::move(shown));
    *GetBoundingBox() = box;
  }
  // Announced without the lock, which an observer that deletes the text would take along.
  SetPriority(GRPELEMENTPRIORITY_TEXT);
}

bool GRPTEXTELEMENT::SetAnimationValue(int32_t type, int32_t channel, double value, double base)
{
  if (type == GRPTEXTCONTAINER_USERVALUE)
  {
    bool changed = false;
    {
      const XMUTEXLOCK lock(GetMutex());
      if (!idle)
        return true;
      changed = FormatValue(value);
    }
    if (changed)
      Update(true);
    return true;
  }
  GRPNODE* node = nullptr;
  {
    const XMUTEXLOCK lock(GetMutex());
    node = GetNode();
    if (!idle || !node)
      return true;
    idle = false;
  }
  // Without the lock: the node passes some values on to the texts linked to it, whose observers may
  // delete this text. Busy meanwhile, so that a value passed back to it is not taken again.
  GRPWATCH watch(this);
  node->SetAnimationValue(type, channel, value, base);
  if (!watch.IsGone())
    idle = true;
  return true;
}
