// What the two kinds of 3D text share: the text, its font, the alignment and the tool that places the
// glyphs, the print format of animated values, a re-entrant lock, and the lookup of a character's
// glyph element in the font's cache. An animation curve of the user value shows a number as text.
#pragma once

#include "GRPArrayAlignTool.h"
#include "GRPInterfaceAnimable.h"
#include "XString.h"

#include <cstdint>

class GRPBB;
class GRPELEMENT;
class GRPFONT;
class XMUTEX;

// The animated property that sets a text from a number.
constexpr int32_t GRPTEXTCONTAINER_USERVALUE = 21;

class GRPTEXTCONTAINER : public GRPINTERFACEANIMABLE
{
public:
  // Class tag GRPNAMEDCLASSTAG_TEXTCONTAINER; the lock made through the platform factory (none without one).
  GRPTEXTCONTAINER();
  ~GRPTEXTCONTAINER() override;
  GRPTEXTCONTAINER(const GRPTEXTCONTAINER&) = delete;
  GRPTEXTCONTAINER& operator=(const GRPTEXTCONTAINER&) = delete;

  // Rebuilds the glyph elements from the text and lays them out.
  virtual bool Update(bool merge) = 0;
  // Removes the glyph elements the last update built.
  virtual void DeleteElements() = 0;

  // Replaces the text; nothing is laid out until the next Update.
  bool SetText(const XCHAR* value);
  bool SetText(const XSTRING& value) { return SetText(value.Get()); }
  const XSTRING& GetText() const { return text; }
  // Formats a new text and, when it differs from the current one, takes it and runs Update. True.
  bool Printf(const XCHAR* format, ...);
  // The print format of animated values. It comes from scene files, so it is never used as a format
  // string as such: only a text holding exactly one floating conversion (flags, width and precision
  // allowed) is taken; anything else (%s, %n, *, several conversions) is refused with a trace line and
  // the format stays as it was.
  bool SetFormat(const XCHAR* value);
  const XSTRING& GetFormat() const { return format; }
  // The font is borrowed; the container also notes which font it is (GRPFONT::GetSerial).
  void SetFont(GRPFONT* value);
  GRPFONT* GetFont() const { return font; }
  // Whether the text is set in this very font, not in one deleted before it was made at its address.
  bool IsSetIn(const GRPFONT* value) const;
  // 0 left, 1 centre, 2 right.
  void SetAlign(int32_t value) { align = value; }
  int32_t GetAlign() const { return align; }
  // 0 along x, 1 along y.
  void SetAxis(int32_t value) { axis = value; }
  void SetDistribution(uint32_t flags) { aligntool.distribution = flags; }
  // Lines wrap at the box's width (text elements); the box is borrowed: it outlives the text, or is
  // taken off (null) before it goes.
  void SetWrapBox(GRPBB* value) { wrapbox = value; }
  GRPARRAYALIGNTOOL* GetAlignTool() { return &aligntool; }
  // The font's glyph element for the character (built on first use, then shared), or null.
  GRPELEMENT* GetGlyphElement(XCHAR character);
  bool IsIdle() const { return idle; }
  XMUTEX* GetMutex() const { return mutex; }

protected:
  // The value through the print format into the text; true when the text changed from the one the
  // last value gave.
  bool FormatValue(double value);
  // Hands the alignment and axis to the tool.
  void ConfigureAlignTool();

  XSTRING lasttext;
  XSTRING format;
  GRPARRAYALIGNTOOL aligntool;
  int32_t align;
  int32_t axis;
  GRPFONT* font;
  uint64_t fontserial;
  XSTRING text;
  bool idle;
  XMUTEX* mutex;
  GRPBB* wrapbox;

private:
  void Clean();
};
