// One loaded font as the text layer sees it: the shapes of its glyphs and the glyph elements (front face,
// back face, walls, stroke, with the metrics in their boxes), each made on first use of a character,
// the elements shared by every text of the font through a cache. It also makes text boxes and
// text elements for itself and splits a text at a width.
#pragma once

#include "GRPFontAttributes.h"
#include "GRPNamed.h"
#include "XString.h"

#include <cstdarg>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

class GRPBB;
class GRPELEMENT;
class GRPFILETTF;
class GRPNODE;
class GRPSCENE;
class GRPSHAPE;
class GRPTEXTBOX;
class GRPTEXTELEMENT;

// Outcome of the font's last operation.
enum GRPFONTSTATUS : int32_t
{
  GRPFONTSTATUS_OK = 0,
  GRPFONTSTATUS_NOMEMORY = 1,
  GRPFONTSTATUS_LOADFAILED = 2,
  GRPFONTSTATUS_GLYPHMISSING = 3,
};

// Style flags.
constexpr uint32_t GRPFONTSTYLE_BOLD = 1;
constexpr uint32_t GRPFONTSTYLE_ITALIC = 2;

// Text alignments of the text containers.
enum GRPTEXTALIGN : int32_t
{
  GRPTEXTALIGN_LEFT = 0,
  GRPTEXTALIGN_CENTER = 1,
  GRPTEXTALIGN_RIGHT = 2,
};

class GRPFONT : public GRPNAMED
{
public:
  GRPFONT();
  // Deletes the shapes, the cached glyph elements and the file. A glyph mesh lives on in the texts
  // that share it (each holds a share); a text set in the font is not laid out once the font went.
  ~GRPFONT() override;

  // Reads the file and the space's metrics; the glyphs' shapes are made when asked for. False with
  // status 1 (no memory) or 2 (the file did not load).
  bool Load(const XCHAR* path);
  // The shape of the character's glyph (the missing-glyph shape for a character the font lacks), owned
  // by the font and made at the first call; null, status 3, when the glyph has none. Safe from any
  // thread.
  GRPSHAPE* GetGlyphShape(XCHAR character);
  // A new glyph element (the caller owns it) built with the font's attributes; for a character without
  // outline, an element with an empty mesh and only its advance. Null when the glyph has no shape or
  // its front, back or stroke cannot be built.
  GRPELEMENT* CreateGlyphElement(XCHAR character);
  // The cached glyph element of the character, built and cached on first use; a character whose
  // element cannot be built is cached as null and not tried again. The font owns it and deletes it
  // with itself; nobody else deletes it. Safe from any thread: the cache has its own lock.
  GRPELEMENT* GetGlyphElement(XCHAR character);
  // Whether the cache holds an entry (maybe null) for the character.
  bool IsGlyphElementCached(XCHAR character);

  void SetAttributes(const GRPFONTATTRIBUTES& value) { attributes.CopyFrom(value); }
  // The font's own attributes; changes apply to glyphs built afterwards.
  GRPFONTATTRIBUTES* GetAttributes() { return &attributes; }
  // 1 when the name holds "bold", plus 2 when it holds "italic" (ASCII case ignored); stored.
  uint32_t SetStyleFromName(const XCHAR* name);
  uint32_t GetStyle() const { return style; }

  // Splits the source where the sum of advances and kerning first exceeds the width: fitted takes the
  // characters up to and including the one that crosses it (or up to a line feed), rest the others
  // (starting with that line feed). Backspace characters are passed over. True.
  bool FitText(float width, const XSTRING* source, XSTRING* fitted, XSTRING* rest);

  // A new text box of the scene on the node (a new node of the scene for the forms without one), with
  // this font, the text and the alignment, not laid out until its Update. Null when it cannot be made.
  GRPTEXTBOX* CreateTextBox(GRPSCENE* scene, GRPNODE* node, const XCHAR* text, int32_t align);
  GRPTEXTBOX* CreateTextBox(GRPSCENE* scene, const XCHAR* text, int32_t align);
  // The text formatted first; right aligned unless an alignment is given.
  GRPTEXTBOX* CreateTextBoxPrintf(GRPSCENE* scene, const XCHAR* format, ...);
  GRPTEXTBOX* CreateTextBoxPrintf(GRPSCENE* scene, int32_t align, const XCHAR* format, ...);
  // A new text element on the node with this font, the text and the alignment, laid out and merged at
  // once; null when it cannot be made.
  GRPTEXTELEMENT* CreateTextElement(GRPNODE* node, const XCHAR* text, int32_t align);
  // The same, left aligned, wrapping lines at the box's width (the box is borrowed: it outlives the
  // element, or is taken off with SetWrapBox before it goes).
  GRPTEXTELEMENT* CreateTextElementWrapped(GRPNODE* node, const XCHAR* text, GRPBB* wrapbox);

  GRPFILETTF* GetFile() const { return file.get(); }
  const XSTRING& GetFileName() const { return filename; }
  float GetLineHeight() const { return lineheight; }
  float GetSpaceAdvance() const { return spaceadvance; }
  float GetSpaceBearing() const { return spacebearing; }
  float GetAscent() const { return ascent; }
  float GetDescent() const { return descent; }
  float GetLineGap() const { return linegap; }
  int32_t GetStatus() const { return status; }
  // A number no other font of the process has had or will have (from 1): what a cache that may
  // outlive the font keys its entries by, as a later font can take a deleted one's address.
  uint64_t GetSerial() const { return serial; }

private:
  void Clean();
  GRPTEXTBOX* CreateTextBoxFormatted(GRPSCENE* scene, int32_t align, const XCHAR* format, va_list* arguments);

  float lineheight;
  float spacebearing;
  float ascent;
  float descent;
  float linegap;
  uint32_t style;
  XSTRING filename;
  std::unique_ptr<GRPFILETTF> file;
  int32_t status;
  // Indexed by glyph, each made on first use (a shape that could not be made is tried again). Guarded
  // by shapelock.
  std::vector<std::unique_ptr<GRPSHAPE>> glyphshapes;
  std::mutex shapelock;
  // Keyed by character (null entries possible). Guarded by glyphlock.
  std::unordered_map<XCHAR, std::unique_ptr<GRPELEMENT>> glyphelements;
  std::mutex glyphlock;
  GRPFONTATTRIBUTES attributes;
  float spaceadvance;
  uint64_t serial;
};
