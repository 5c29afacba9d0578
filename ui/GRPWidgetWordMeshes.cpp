#include "GRPWidgetWordMeshes.h"

#include "GRPElement.h"
#include "GRPFont.h"

#include <algorithm>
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
  if (!clock)
    return 0;
  const UPDATE update = clock();
  return update.running ? update.serial : update.serial + 1;
}

bool GRPWIDGETWORDMESHES::TABLE::Ended(uint32_t update) const
{
  if (!clock)
    return true;
  const UPDATE now = clock();
  return update < now.serial || (update == now.serial && !now.running);
}

void GRPWIDGETWORDMESHES::TABLE::Settle()
{
  if (!keptcount || !Ended(keptupdate))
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
  const uint32_t until = words->KeepUntil();
  if (!until)
  {
    words->entries.erase(found);
    return;
  }
  // Kept for the words the update makes again; what an earlier one kept goes first.
  words->Settle();
  found->second.kept = last;
  words->keptupdate = words->keptcount ? std::max(words->keptupdate, until) : until;
  words->keptcount++;
}

GRPWIDGETWORDMESHES::KEY GRPWIDGETWORDMESHES::MakeKey(const GRPFONT* font, uint32_t size, const XSTRING& text)
{
  return KEY{font ? font->GetSerial() : 0, size, std::u16string(text.Get(), static_cast<size_t>(text.GetSize()))};
}

std::shared_ptr<GRPMESH> GRPWIDGETWORDMESHES::Show(const KEY& key, ENTRY& entry, std::shared_ptr<GRPMESH> mesh)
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
    // No word showed it since the last went, in this update: words show it again.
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
  // The element gives its mesh to the store's handle, which it then shows: the last handle deletes it.
  entry.box = *element->GetBoundingBox();
  element->SetMeshHandle(Show(key, entry, std::shared_ptr<GRPMESH>(mesh)));
  return true;
}

uint32_t GRPWIDGETWORDMESHES::GetSize()
{
  table->Settle();
  return static_cast<uint32_t>(table->entries.size());
}
