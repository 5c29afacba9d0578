#include "GRPWidgetWordMeshes.h"

#include "GRPElement.h"
#include "GRPFont.h"

#include <functional>
#include <utility>

GRPWIDGETWORDMESHES::GRPWIDGETWORDMESHES() : table(std::make_shared<TABLE>()) {}

GRPWIDGETWORDMESHES::~GRPWIDGETWORDMESHES()
{
  // The handles still out find no table from here on: their meshes go with the last of them.
  table.reset();
}

size_t GRPWIDGETWORDMESHES::KEYHASH::operator()(const KEY& key) const
{
  return (std::hash<std::u16string>()(key.text) * 31 + std::hash<uint64_t>()(key.font)) * 31 + key.size;
}

uint32_t GRPWIDGETWORDMESHES::TABLE::KeepUntil() const
{
  const UPDATE now = clock();
  return now.running ? now.serial : now.serial + 1;
}

void GRPWIDGETWORDMESHES::TABLE::Settle()
{
  // Kept meshes are kept to the same end: what is let go now is kept to it as well. Compared for
  // equality, so that the count may wrap.
  if (!keptcount || (clock && keptupdate == KeepUntil()))
    return;
  // Deleting a mesh no handle holds tells nobody: the walk sees the map as it leaves it.
  for (auto entry = entries.begin(); entry != entries.end();)
    entry = entry->second.kept ? entries.erase(entry) : std::next(entry);
  keptcount = 0;
}

void GRPWIDGETWORDMESHES::SHOWN::operator()(GRPMESH*)
{
  // Deleted at the end of this call unless the entry keeps it.
  const std::shared_ptr<GRPMESH> last = std::move(mesh);
  const std::shared_ptr<TABLE> words = table.lock();
  if (!words)
    return;
  const auto found = words->entries.find(key);
  // The entry sees this handle's mesh only: a mesh made since for the same words has an entry of its own.
  if (found == words->entries.end() || found->second.shown.lock() || found->second.kept)
    return;
  if (!words->clock)
  {
    words->entries.erase(found);
    return;
  }
  // Kept for the words the update makes again; what an update that ended kept goes first.
  words->Settle();
  found->second.kept = last;
  words->keptupdate = words->KeepUntil();
  words->keptcount++;
}

GRPWIDGETWORDMESHES::KEY GRPWIDGETWORDMESHES::MakeKey(const GRPFONT* font, uint32_t size, const XSTRING& text)
{
  return KEY{font ? font->GetSerial() : 0, size,
             std::u16string(text.Get(), static_cast<size_t>(text.GetSize()))};
}

std::shared_ptr<GRPMESH> GRPWIDGETWORDMESHES::Show(const KEY& key, ENTRY& entry,
                                                   std::shared_ptr<GRPMESH> mesh)
{
  GRPMESH* shown = mesh.get();
  std::shared_ptr<GRPMESH> handle(shown, SHOWN{table, key, std::move(mesh)});
  entry.shown = handle;
  return handle;
}

void GRPWIDGETWORDMESHES::SetUpdateClock(UPDATECLOCK clock)
{
  table->clock = clock;
}

std::shared_ptr<GRPMESH> GRPWIDGETWORDMESHES::Share(const GRPFONT* font, uint32_t size, const XSTRING& text,
                                                    GRPBB& box)
{
  table->Settle();
  const KEY key = MakeKey(font, size, text);
  const auto found = table->entries.find(key);
  if (found == table->entries.end())
    return nullptr;
  ENTRY& entry = found->second;
  std::shared_ptr<GRPMESH> mesh = entry.shown.lock();
  if (!mesh && entry.kept)
  {
    // Kept since its last word went: words show it again.
    mesh = Show(key, entry, std::move(entry.kept));
    table->keptcount--;
  }
  if (mesh)
    box = entry.box;
  return mesh;
}

bool GRPWIDGETWORDMESHES::Keep(const GRPFONT* font, uint32_t size, const XSTRING& text, GRPELEMENT* element)
{
  GRPMESH* mesh = element ? element->GetMesh() : nullptr;
  if (!mesh || element->IsMeshShared())
    return false;
  table->Settle();
  const KEY key = MakeKey(font, size, text);
  ENTRY& entry = table->entries[key];
  if (!entry.shown.expired() || entry.kept)
    return false;
  // The element hands the share it holds its mesh by to the store's handle, which it then shows: a
  // second share made from the mesh itself would free it twice, once for elements that shared it
  // before.
  entry.box = *element->GetBoundingBox();
  element->SetMeshHandle(Show(key, entry, element->GetMeshHandle()));
  return true;
}

uint32_t GRPWIDGETWORDMESHES::GetSize()
{
  table->Settle();
  return static_cast<uint32_t>(table->entries.size());
}
