// The glyph meshes of a page's words, found by font, size and text: a page shows many words of few
// texts, and the words that show one text draw one mesh instead of a copy of its glyphs each.
//
// The words' text elements hold a mesh through a handle (std::shared_ptr, GRPELEMENT::SetMeshHandle).
// When the last handle on a mesh goes, the store keeps the mesh to the end of the widget update that
// runs, or of the next one when none runs (new text deletes the old words just before its update), so
// that the words an update makes again (a text split anew by a white-space change, words moved into a
// holder, the same words in new text) find their glyphs laid out instead of laying them out anew.
// The widgets tell the store which update runs (SetUpdateClock); without a clock a mesh goes with its
// last handle. What an update kept is let go the next time the store is used after that update ended,
// or with the store: the store holds no more than the meshes words show and those the last update let
// go of. An element may outlive the store: its handle keeps its mesh, which goes with the last handle.
//
// Fonts are told apart by their serial (GRPFONT::GetSerial): a font deleted with the object builder
// leaves entries that no later font finds, even one made at the same address.
//
// Nothing here asks for itself again: a handle that goes only looks its entry up, and letting go of
// what an update kept deletes meshes no handle holds, which tells nobody. Main thread only.
#pragma once

#include "GRPBB.h"
#include "GRPMesh.h"
#include "XString.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

class GRPELEMENT;
class GRPFONT;

class GRPWIDGETWORDMESHES
{
public:
  // The outermost widget update that runs, or the last that ran: its number, one more for each (it may
  // wrap), and whether it runs.
  struct UPDATE
  {
    uint32_t serial;
    bool running;
  };
  using UPDATECLOCK = UPDATE (*)();

  GRPWIDGETWORDMESHES();
  // Lets go of the meshes no word shows; those still shown stay with the elements that show them.
  ~GRPWIDGETWORDMESHES();
  GRPWIDGETWORDMESHES(const GRPWIDGETWORDMESHES&) = delete;
  GRPWIDGETWORDMESHES& operator=(const GRPWIDGETWORDMESHES&) = delete;

  // How the store learns which update runs.
  void SetUpdateClock(UPDATECLOCK clock);
  // A handle on the mesh that words of the font, size and text show, or that the store keeps after the
  // last of them went, with the box of the element it was made for in box; null when there is none.
  std::shared_ptr<GRPMESH> Share(const GRPFONT* font, uint32_t size, const XSTRING& text, GRPBB& box);
  // The element's own mesh, made for a word of the font, size and text, becomes the one later words of
  // them are given: the element shows it through a handle from then on. False, nothing changed, when
  // the element has no mesh of its own or the store has a mesh of that font, size and text already.
  bool Keep(const GRPFONT* font, uint32_t size, const XSTRING& text, GRPELEMENT* element);
  // The meshes words show, and those kept to the end of the update that runs or comes next.
  uint32_t GetSize();

private:
  struct KEY
  {
    uint64_t font;
    uint32_t size;
    std::u16string text;
    bool operator==(const KEY& other) const
    {
      return font == other.font && size == other.size && text == other.text;
    }
  };
  struct KEYHASH
  {
    size_t operator()(const KEY& key) const;
  };
  // A mesh of the store: while words show it, their handles hold it and the entry only sees it
  // (shown); once none does, the entry holds it to the end of an update (kept).
  struct ENTRY
  {
    std::weak_ptr<GRPMESH> shown;
    std::shared_ptr<GRPMESH> kept;
    GRPBB box;
  };
  struct TABLE
  {
    // The update to whose end a mesh let go now is kept: the one that runs, else the next. With a
    // clock only.
    uint32_t KeepUntil() const;
    // Lets go of what was kept to the end of an update that ended.
    void Settle();

    std::unordered_map<KEY, ENTRY, KEYHASH> entries;
    UPDATECLOCK clock = nullptr;
    // How many entries keep their mesh, all to the end of the update keptupdate.
    uint32_t keptcount = 0;
    uint32_t keptupdate = 0;
  };
  // The deleter of the handles words hold: it holds the mesh, which it hands to the entry to keep, or
  // drops without a clock (deleting it unless an entry keeps it still).
  struct SHOWN
  {
    std::weak_ptr<TABLE> table;
    KEY key;
    std::shared_ptr<GRPMESH> mesh;
    void operator()(GRPMESH*);
  };

  static KEY MakeKey(const GRPFONT* font, uint32_t size, const XSTRING& text);
  // A new handle words show the mesh through, for the entry of the key.
  std::shared_ptr<GRPMESH> Show(const KEY& key, ENTRY& entry, std::shared_ptr<GRPMESH> mesh);

  // Shared with the handles' deleters only as weak references, which die with the store.
  std::shared_ptr<TABLE> table;
};
