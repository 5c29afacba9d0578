/*
 * Holds a text with its font and layout settings and decides when a change calls for a new layout;
 * building the glyphs is left to the derived class's Update. SetText only stores, while Printf
 * compares and runs Update itself. FormatValue takes no lock and only reports a change, so its
 * caller locks and lays out. Alignment and axis wait in the container until ConfigureAlignTool
 * copies them to the tool.
 */
#include "GRPTextContainer.h"

#include "GRPFont.h"
#include "XFactory.h"
#include "XMutex.h"
#include "XMutexLock.h"
#include "XTrace.h"

#include <cstdarg>

namespace
{
// Class tag of the text containers.
} // namespace

GRPTEXTCONTAINER::GRPTEXTCONTAINER()
{
  // Comes before the mutex is made, since Clean sets the pointer to null.
  Clean();
  SetClassTag(GRPNAMEDCLASSTAG_TEXTCONTAINER);
  if (XFACTORY* factory = XFACTORY::GetInstance())
    mutex = factory->CreateMutex();
}

GRPTEXTCONTAINER::~GRPTEXTCONTAINER()
{
  XFACTORY* factory = XFACTORY::GetInstance();
  if (mutex && factory)
    factory->DeleteMutex(mutex);
  Clean();
}

void GRPTEXTCONTAINER::Clean()
{
  lasttext.Empty();
  format.Set(XT("%.02f"));
  aligntool.distribution = GRPARRAYALIGNTOOL_ADVANCE;
  align = GRPTEXTALIGN_CENTER;
  axis = GRPARRAYALIGNTOOL_AXIS_X;
  font = nullptr;
  fontserial = 0;
  text.Empty();
  idle = true;
  mutex = nullptr;
  wrapbox = nullptr;
}

void GRPTEXTCONTAINER::SetFont(GRPFONT* value)
{
  font = value;
  fontserial = value ? value->GetSerial() : 0;
}

bool GRPTEXTCONTAINER::IsSetIn(const GRPFONT* value) const
{
  // The serial is read from the caller's font, never through the stored pointer, whose font may be
  // gone.
  return value && value == font && value->GetSerial() == fontserial;
}

bool GRPTEXTCONTAINER::SetText(const XCHAR* value)
{
  const XMUTEXLOCK lock(mutex);
  text.Set(value ? value : XT(""));
  return true;
}

bool GRPTEXTCONTAINER::Printf(const XCHAR* mask, ...)
{
  XSTRING formatted;
  va_list arguments;
  va_start(arguments, mask);
  formatted.FormatArg(mask, &arguments);
  va_end(arguments);
  {
    const XMUTEXLOCK lock(mutex);
    if (formatted.Compare(text) == 0)
      return true;
    text.Set(formatted);
  }
  // Laid out without the lock: the update announces the new glyphs, and an observer may delete the text.
  Update(true);
  return true;
}

bool GRPTEXTCONTAINER::SetFormat(const XCHAR* value)
{
  XSTRING probe;
  if (!value || !probe.ConvertFromDouble(0.0, value))
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR,
                       XT("GRPTEXTCONTAINER::SetFormat: refused, not one floating conversion: %s"),
                       value ? value : XT(""));
    return false;
  }
  const XMUTEXLOCK lock(mutex);
  format.Set(value);
  return true;
}

bool GRPTEXTCONTAINER::FormatValue(double value)
{
  text.ConvertFromDouble(value, format.Get());
  // Compared as text, so a change the format rounds away costs no layout: with %.02f, 1.001 and
  // then 1.004 both give 1.00, and the second returns false.
  if (text.Compare(lasttext) == 0)
    return false;
  lasttext.Set(text);
  return true;
}

GRPELEMENT* GRPTEXTCONTAINER::GetGlyphElement(XCHAR character)
{
  return font ? font->GetGlyphElement(character) : nullptr;
}

void GRPTEXTCONTAINER::ConfigureAlignTool()
{
  if (align == GRPTEXTALIGN_LEFT)
    aligntool.alignment = GRPARRAYALIGNTOOL_ALIGNMENT_NONE;
  else if (align == GRPTEXTALIGN_CENTER)
    aligntool.alignment = GRPARRAYALIGNTOOL_ALIGNMENT_CENTER;
  else if (align == GRPTEXTALIGN_RIGHT)
    aligntool.alignment = GRPARRAYALIGNTOOL_ALIGNMENT_END;
  // Any other axis leaves the tool on the one it had.
  if (axis == 0 || axis == 1)
    aligntool.axis = axis;
}
