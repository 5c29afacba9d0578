// The glyph meshes of a page's words, found by font, size and text: a page shows many words of few
// texts, and the words that show one text draw one mesh instead of a copy of its glyphs each. The
// words' text elements hold the mesh through a handle (std::shared_ptr, GRPELEMENT::SetMeshHandle);
// the store only remembers it (std::weak_ptr). A mesh therefore goes with the last element that shows
// it, whatever deletes that element, and the store forgets it then; an element may outlive the store.
// Main thread only.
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
  GRPWIDGETWORDMESHES();
  // Forgets the meshes; those still shown stay with the elements that show them.
  ~GRPWIDGETWORDMESHES();
  GRPWIDGETWORDMESHES(const GRPWIDGETWORDMESHES&) = delete;
  GRPWIDGETWORDMESHES& operator=(const GRPWIDGETWORDMESHES&) = delete;

  // A handle on the mesh that words of the font, size and text show, with the box of the element it
  // was made for in box; null when no word shows one.
  std::shared_ptr<GRPMESH> Share(const GRPFONT* font, uint32_t size, const XSTRING& text, GRPBB& box);
  // The element's own mesh, made for a word of the font, size and text, becomes the one later words of
  // them are given: the element shows it through a handle from then on. False, nothing changed, when
  // the element has no mesh of its own or words show a mesh of that font, size and text already.
  bool Keep(const GRPFONT* font, uint32_t size, const XSTRING& text, GRPELEMENT* element);
  // The meshes words show.
  uint32_t GetSize() const { return static_cast<uint32_t>(table->words.size()); }

private:
  struct KEY
  {
    const GRPFONT* font;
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
  struct WORD
  {
    std::weak_ptr<GRPMESH> mesh;
    GRPBB box;
  };
  struct TABLE
  {
    std::unordered_map<KEY, WORD, KEYHASH> words;
  };
  // Deletes a mesh whose last handle went, and takes its entry out of the table when the store is
  // still there.
  struct FORGET
  {
    std::weak_ptr<TABLE> table;
    KEY key;
    void operator()(GRPMESH* mesh) const;
  };

  static KEY MakeKey(const GRPFONT* font, uint32_t size, const XSTRING& text);

  // Shared with the handles' deleters only as weak references, which die with the store.
  std::shared_ptr<TABLE> table;
};
