/*
 * Builds text output and a timed key wait on top of a few virtual console operations, which do
 * nothing here and are left for a derived console to override. Printf, the dump, the messages and
 * the title each compose an XSTRING first and then hand it to Print. WaitKey joins the pieces: it
 * checks its text as a format, polls IsKeyWaiting against a timer, redraws one line through
 * PrintMessage and drains the keys with ReadKey. Timers and date objects come from the factory and
 * go back to it before the method that asked for them returns.
 */
#include "XConsole.h"

#include "XBuffer.h"
#include "XDateTime.h"
#include "XFactory.h"
#include "XSleep.h"
#include "XString.h"
#include "XTimer.h"
#include "XTrace.h"

#include <cstdarg> // Required for: va_list

namespace
{
// A dump stops after the line during which the bytes printed pass this count.
const uint32_t dumpLimit = 10240;

// True when text is safe as the countdown format: '%%' and at most one conversion, of a 32-bit
// integer, with flags, width and precision only. Anything else would read an argument that
// WaitKey never passes.
bool IsCountdownFormat(const XCHAR* text)
{
  int conversions = 0;
  for (const XCHAR* cursor = text; *cursor; cursor++)
  {
    if (*cursor != '%')
    {
      continue;
    }
    // Steps past the '%'. If the text ends here, the terminator reaches the switch below and is
    // refused, so the loop does not run beyond the end.
    cursor++;
    if (*cursor == '%')
    {
      continue;
    }
    while (*cursor == '-' || *cursor == '+' || *cursor == ' ' || *cursor == '#' || *cursor == '0')
    {
      cursor++;
    }
    while (*cursor >= '0' && *cursor <= '9')
    {
      cursor++;
    }
    if (*cursor == '.')
    {
      cursor++;
      while (*cursor >= '0' && *cursor <= '9')
      {
        cursor++;
      }
    }
    // Length modifiers such as 'l' are not skipped, so "%ld" ends in the default case: the
    // argument passed later is a plain 32-bit integer.
    switch (*cursor)
    {
    case 'd':
    case 'i':
    case 'u':
    case 'x':
    case 'X':
    case 'o':
      conversions++;
      break;
    default:
      return false;
    }
  }
  // Text without a conversion is accepted too; it is shown as a fixed message.
  return conversions <= 1;
}
} // namespace

bool XCONSOLE::GetSize(int32_t& width, int32_t& height)
{
  // Both outputs are set even though the answer is false, so the caller does not read
  // uninitialised values.
  width = 0;
  height = 0;
  return false;
}

bool XCONSOLE::SetSize(int32_t, int32_t)
{
  return false;
}

bool XCONSOLE::Maximize()
{
  return false;
}

bool XCONSOLE::Minimize()
{
  return false;
}

bool XCONSOLE::Hide()
{
  return false;
}

bool XCONSOLE::IsHidden()
{
  return false;
}

bool XCONSOLE::Show()
{
  return false;
}

bool XCONSOLE::Print(const XCHAR*)
{
  return false;
}

bool XCONSOLE::Clear()
{
  return false;
}

bool XCONSOLE::IsKeyWaiting()
{
  return false;
}

int32_t XCONSOLE::ReadKey()
{
  return 0;
}

bool XCONSOLE::SetCursorPosition(int32_t, int32_t)
{
  return true;
}

bool XCONSOLE::Printf(const XCHAR* format, ...)
{
  if (!format)
  {
    return false;
  }
  XSTRING text;
  va_list arguments;
  va_start(arguments, format);
  text.FormatArg(format, &arguments, false);
  va_end(arguments);
  // The finished text goes to Print, not back through a format, so percent signs that came from
  // the arguments stay as they are.
  Print(text.Get());
  return true;
}

bool XCONSOLE::PrintDataBlock(const uint8_t* data, uint32_t size, int32_t margin, int32_t columns,
                              bool withOffset, bool withText)
{
  // Without bytes to show or with no room on a line, there is no dump to make.
  if ((!data && size) || columns <= 0)
  {
    return false;
  }
  uint32_t lineSize = static_cast<uint32_t>(columns);
  uint32_t printed = 0;
  XSTRING line;
  XSTRING piece;
  for (uint32_t start = 0; start < size && printed <= dumpLimit; start += lineSize)
  {
    // The last line may be short. Subtracting start from size cannot wrap, because the loop
    // condition keeps start below size.
    uint32_t count = (size - start < lineSize) ? size - start : lineSize;
    line.Empty();
    for (int32_t blank = 0; blank < margin; blank++)
    {
      line.Add(XCHAR(' '));
    }
    if (withOffset)
    {
      // The limit keeps start at or below 10240 (0x2800), so four hexadecimal digits are enough.
      piece.Format(XT("%04X   "), static_cast<int32_t>(start));
      line.Add(piece);
    }
    for (uint32_t index = 0; index < count; index++)
    {
      piece.Format(XT("%02X "), static_cast<int32_t>(data[start + index]));
      line.Add(piece);
    }
    // Each absent byte takes three blanks, the width of "%02X ", so the characters of a short last
    // line stay in their column.
    for (uint32_t missing = count; missing < lineSize; missing++)
    {
      line.Add(XT("   "));
    }
    if (withText)
    {
      line.Add(XCHAR(' '));
      for (uint32_t index = 0; index < count; index++)
      {
        uint8_t byte = data[start + index];
        // Control characters become dots; a line feed among the data would otherwise break the
        // layout.
        line.Add((byte < 32 || byte > 128 || byte == '%' || byte == '\\') ? XCHAR('.') : XCHAR(byte));
      }
    }
    Print(line.Get());
    Print(XT("\n"));
    printed += count;
  }
  return true;
}

bool XCONSOLE::PrintDataBlock(XBUFFER& buffer, int32_t margin, int32_t columns, bool withOffset,
                              bool withText)
{
  return PrintDataBlock(buffer.Get(), buffer.GetSize(), margin, columns, withOffset, withText);
}

bool XCONSOLE::FormatMessage(const XCHAR* text, int32_t indent, bool withPrompt, bool withLineFeed,
                             XSTRING& out)
{
  if (!text)
  {
    return false;
  }
  // Emptied only after the null test, so a refused call leaves out as it was.
  out.Empty();
  for (int32_t blank = 0; blank < indent; blank++)
  {
    out.Add(XCHAR(' '));
  }
  if (withPrompt)
  {
    out.Add(XT("> "));
  }
  out.Add(text);
  if (withLineFeed)
  {
    out.Add(XT("\n"));
  }
  return true;
}

bool XCONSOLE::PrintMessage(const XCHAR* text, int32_t indent, bool withPrompt, bool withLineFeed)
{
  XSTRING message;
  if (!FormatMessage(text, indent, withPrompt, withLineFeed, message))
  {
    return false;
  }
  return Print(message.Get());
}

bool XCONSOLE::FormatTitle(int32_t firstYear, const XCHAR* name, int32_t major, int32_t minor, int32_t build,
                           const XCHAR* owner, XSTRING& out)
{
  if (!name || !owner)
  {
    return false;
  }
  XFACTORY* factory = XFACTORY::GetInstance();
  if (!factory)
  {
    return false;
  }
  XDATETIME* now = factory->CreateDateTime();
  if (!now)
  {
    return false;
  }
  int32_t year = now->GetYear();
  // The year has been copied out, so the object can go back to the factory before the text is
  // built.
  factory->DeleteDateTime(now);

  out.Format(XT(" %s %d.%d.%d "), name, major, minor, build);
  if (major < 1)
  {
    out.Add(XT("(Beta) "));
  }
  out.Add(XT("Copyright (C) "));
  // A firstYear of 2015 in 2024 gives "2015-2024 "; a firstYear equal to or after the current year
  // is printed alone.
  if (firstYear < year)
  {
    out.AddFormat(XT("%d-%d "), firstYear, year);
  }
  else
  {
    out.AddFormat(XT("%d "), firstYear);
  }
  out.Add(owner);
  return true;
}

bool XCONSOLE::PrintTitle(int32_t firstYear, const XCHAR* name, int32_t major, int32_t minor, int32_t build,
                          const XCHAR* owner)
{
  XSTRING title;
  if (!FormatTitle(firstYear, name, major, minor, build, owner, title))
  {
    return false;
  }
  Print(title.Get());
  return true;
}

bool XCONSOLE::WaitKey(const XCHAR* text, int32_t indent, bool withPrompt, int32_t seconds)
{
  // The text becomes the format of the countdown below, which supplies a single integer, so it has
  // to be checked before use.
  if (!text || !IsCountdownFormat(text))
  {
    XTRACE::PrintLevel(XTRACELEVEL_NOTICE,
                       XT("XCONSOLE::WaitKey: the text must hold one integer placeholder at most"));
    return false;
  }
  XFACTORY* factory = XFACTORY::GetInstance();
  XSLEEP* sleep = XSLEEP::GetInstance();
  if (!factory || !sleep)
  {
    return false;
  }
  XTIMER* timer = factory->CreateTimer();
  if (!timer)
  {
    return false;
  }
  timer->Reset();

  XSTRING format(text);
  // The blanks cover what a longer previous line left behind, as when 10 becomes 9, and the
  // carriage return makes the next print start on the same line.
  for (int blank = 0; blank < 28; blank++)
  {
    format.Add(XCHAR(' '));
  }
  format.Add(XCHAR('\r'));

  bool inTime = true;
  XSTRING countdown;
  while (!IsKeyWaiting())
  {
    int32_t elapsed = static_cast<int32_t>(timer->GetMeasureSeconds());
    // The comparison is strict: with 5 seconds the countdown shows 5 down to 0 and ends once
    // elapsed reaches 6. With seconds 0 this test is skipped.
    if (seconds && elapsed > seconds)
    {
      inTime = false;
      break;
    }
    countdown.Format(format.Get(), seconds - elapsed);
    // Pauses between polls, so the loop does not keep the processor busy.
    sleep->MilliSeconds(100);
    PrintMessage(countdown.Get(), indent, withPrompt, false);
  }
  // Removes the key that ended the wait and others queued behind it, so a later ReadKey does not
  // receive them.
  while (IsKeyWaiting())
  {
    ReadKey();
  }

  // Blanks out the countdown line and returns the cursor to its start, whether a key or the time
  // limit ended the wait.
  XSTRING wipe;
  for (int blank = 0; blank < 78; blank++)
  {
    wipe.Add(XCHAR(' '));
  }
  wipe.Add(XCHAR('\r'));
  Print(wipe.Get());

  factory->DeleteTimer(timer);
  return inTime;
}
