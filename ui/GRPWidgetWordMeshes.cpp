#include "GRPWidgetWordMeshes.h"

#include "GRPElement.h"

#include <functional>

GRPWIDGETWORDMESHES::~GRPWIDGETWORDMESHES() = default;

size_t GRPWIDGETWORDMESHES::KEYHASH::operator()(const KEY& key) const
{
  return (std::hash<std::u16string>()(key.text) * 31 + std::hash<const GRPFONT*>()(key.font)) * 31 + key.size;
}

GRPWIDGETWORDMESHES::KEY GRPWIDGETWORDMESHES::MakeKey(const GRPFONT* font, uint32_t size, const XSTRING& text)
{
  return KEY{font, size, std::u16string(text.Get(), static_cast<size_t>(text.GetSize()))};
}

GRPMESH* GRPWIDGETWORDMESHES::Share(const GRPFONT* font, uint32_t size, const XSTRING& text, GRPBB& box)
{
  const auto found = words.find(MakeKey(font, size, text));
  if (found == words.end())
    return nullptr;
  found->second.users++;
  box = found->second.box;
  return found->second.mesh.get();
}

bool GRPWIDGETWORDMESHES::Keep(const GRPFONT* font, uint32_t size, const XSTRING& text, GRPELEMENT* element)
{
  GRPMESH* mesh = element ? element->GetMesh() : nullptr;
  if (!mesh || element->IsMeshShared())
    return false;
  WORD word;
  word.box = *element->GetBoundingBox();
  word.users = 1;
  const auto added = words.try_emplace(MakeKey(font, size, text), std::move(word));
  if (!added.second)
    return false;
  keys[mesh] = &added.first->first;
  // The element gives the mesh up without deleting it: the page owns it now.
  added.first->second.mesh.reset(mesh);
  element->SetSharedMesh(mesh);
  return true;
}

void GRPWIDGETWORDMESHES::Release(const GRPMESH* mesh)
{
  const auto key = keys.find(mesh);
  if (key == keys.end())
    return;
  const auto word = words.find(*key->second);
  if (--word->second.users > 0)
    return;
  keys.erase(key);
  words.erase(word);
}
