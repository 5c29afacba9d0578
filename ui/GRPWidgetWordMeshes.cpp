#include "GRPWidgetWordMeshes.h"

#include "GRPElement.h"

#include <functional>
#include <utility>

GRPWIDGETWORDMESHES::GRPWIDGETWORDMESHES() : table(std::make_shared<TABLE>()) {}

GRPWIDGETWORDMESHES::~GRPWIDGETWORDMESHES() = default;

size_t GRPWIDGETWORDMESHES::KEYHASH::operator()(const KEY& key) const
{
  return (std::hash<std::u16string>()(key.text) * 31 + std::hash<const GRPFONT*>()(key.font)) * 31 + key.size;
}

void GRPWIDGETWORDMESHES::FORGET::operator()(GRPMESH* mesh) const
{
  const std::shared_ptr<TABLE> words = table.lock();
  if (words)
  {
    const auto found = words->words.find(key);
    if (found != words->words.end() && found->second.mesh.expired())
      words->words.erase(found);
  }
  delete mesh;
}

GRPWIDGETWORDMESHES::KEY GRPWIDGETWORDMESHES::MakeKey(const GRPFONT* font, uint32_t size, const XSTRING& text)
{
  return KEY{font, size, std::u16string(text.Get(), static_cast<size_t>(text.GetSize()))};
}

std::shared_ptr<GRPMESH> GRPWIDGETWORDMESHES::Share(const GRPFONT* font, uint32_t size, const XSTRING& text,
                                                    GRPBB& box)
{
  const auto found = table->words.find(MakeKey(font, size, text));
  if (found == table->words.end())
    return nullptr;
  std::shared_ptr<GRPMESH> mesh = found->second.mesh.lock();
  if (mesh)
    box = found->second.box;
  return mesh;
}

bool GRPWIDGETWORDMESHES::Keep(const GRPFONT* font, uint32_t size, const XSTRING& text, GRPELEMENT* element)
{
  GRPMESH* mesh = element ? element->GetMesh() : nullptr;
  if (!mesh || element->IsMeshShared())
    return false;
  KEY key = MakeKey(font, size, text);
  WORD& word = table->words[key];
  if (!word.mesh.expired())
    return false;
  // The element gives its mesh to the handle, which it then shows: the last handle deletes it.
  std::shared_ptr<GRPMESH> handle(mesh, FORGET{table, std::move(key)});
  word.mesh = handle;
  word.box = *element->GetBoundingBox();
  element->SetMeshHandle(std::move(handle));
  return true;
}
