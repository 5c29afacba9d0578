// The glyph meshes of a page's words, kept by font, size and text: a page shows many words of few
// texts, and the words that show one text draw one mesh instead of a copy of its glyphs each. A mesh
// goes with the last word that shows it.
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
  GRPWIDGETWORDMESHES() = default;
  // Deletes the meshes still kept.
  ~GRPWIDGETWORDMESHES();
  GRPWIDGETWORDMESHES(const GRPWIDGETWORDMESHES&) = delete;
  GRPWIDGETWORDMESHES& operator=(const GRPWIDGETWORDMESHES&) = delete;

  // The mesh kept for a word of the font, size and text, with the box of the element it was made for
  // in box; null when none is kept. Each mesh handed out counts one more word that shows it.
  GRPMESH* Share(const GRPFONT* font, uint32_t size, const XSTRING& text, GRPBB& box);
  // Keeps the element's own mesh and its box, made for a word of the font, size and text, for the words
  // that follow; the element shares the mesh from then on, as the first word that shows it. False,
  // nothing changed, when the element has no mesh of its own or one is kept for that word already.
  bool Keep(const GRPFONT* font, uint32_t size, const XSTRING& text, GRPELEMENT* element);
  // One word fewer shows the mesh, which goes with the last one. A mesh not kept here is left alone.
  void Release(const GRPMESH* mesh);
  // The meshes kept.
  uint32_t GetSize() const { return static_cast<uint32_t>(words.size()); }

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
    std::unique_ptr<GRPMESH> mesh;
    GRPBB box;
    uint32_t users = 0;
  };

  static KEY MakeKey(const GRPFONT* font, uint32_t size, const XSTRING& text);

  std::unordered_map<KEY, WORD, KEYHASH> words;
  // The key of each kept mesh; map nodes stay where they are while the map grows.
  std::unordered_map<const GRPMESH*, const KEY*> keys;
};
