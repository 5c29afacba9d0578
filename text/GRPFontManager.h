// The registry of loaded fonts, owned by the object builder: fonts registered under the names the
// scenes use, each with its own glyph-mesh attributes, and a family index of the fonts folder by family
// name and style flags. Shared by the loading thread and the main thread: its maps have one lock.
#pragma once

#include "XMap.h"
#include "XString.h"

#include <cstdint>
#include <mutex>

class GRPFONT;
class GRPFONTATTRIBUTES;

// Outcome of the last failing request (a failed load passes on the font's own status).
enum GRPFONTMANAGERSTATUS : int32_t
{
  GRPFONTMANAGERSTATUS_OK = 0,
  GRPFONTMANAGERSTATUS_NOMEMORY = 1,
  GRPFONTMANAGERSTATUS_NOTFOUND = 2,
};

class GRPFONTMANAGER
{
public:
  GRPFONTMANAGER();
  // Deletes every registered and every indexed font.
  virtual ~GRPFONTMANAGER();
  GRPFONTMANAGER(const GRPFONTMANAGER&) = delete;
  GRPFONTMANAGER& operator=(const GRPFONTMANAGER&) = delete;

  // Loads the font file and registers it under the name (the path text without one) with a copy of
  // the attributes (the defaults without any). A name already registered answers true at once and
  // leaves that font as it is. False, status set, when the file does not load.
  bool LoadFont(const XCHAR* path, const XCHAR* name, const GRPFONTATTRIBUTES* attributes);
  // The first font registered under the name (case counts); null, status 2, when none.
  GRPFONT* GetFont(const XCHAR* name);
  // The indexed font of the family (ASCII case ignored) with exactly the style flags, or the family's
  // first font; null for an unknown family. The index is filled by IndexFolder.
  GRPFONT* GetFontByFamily(const XCHAR* family, uint32_t style);
  // The registered fonts in registration order. Fonts are never removed while the manager lives, so
  // the entries stay valid; a list read while another thread registers may miss the newest font.
  XMAP<XSTRING*, GRPFONT*> GetFonts();
  const XSTRING& GetDefaultFontName() const { return defaultfont; }
  // Indexes every "*.ttf" file of the fonts folder by family and style. A file that does not load,
  // and a second font of a family with the same style flags, are passed over with a trace line; the
  // others are indexed. False only when the folder cannot be searched.
  bool IndexFolder();
  // Whether a search of the fonts folder has filled the family index.
  bool IsIndexed();
  // Indexes one font file; false when it does not load or its family already has its style flags.
  bool IndexFile(const XCHAR* path);
  int32_t GetStatus();

private:
  void Clean();

  XSTRING defaultfont;
  int32_t status;
  bool indexed;
  // Owns keys and fonts.
  XMAP<XSTRING*, GRPFONT*> fonts;
  // Family name to style flags to font; owns keys, inner maps and fonts.
  XMAP<XSTRING*, XMAP<uint32_t, GRPFONT*>*> families;
  // Around both maps and the status. Fonts load outside it, so a lookup never waits for a load.
  std::mutex lock;
};
