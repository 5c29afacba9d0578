// Text console: window placement and visibility, printing, clearing, key polling and cursor
// placement, plus formatted printing, hexadecimal dumps, messages, a title banner and a
// wait-for-key countdown built on them. Consoles are made through the platform factory.
#pragma once

#include "XBase.h"

class XSTRING;
class XBUFFER;

class XCONSOLE
{
public:
  XCONSOLE() = default;
  virtual ~XCONSOLE() = default;
  XCONSOLE(const XCONSOLE&) = delete;
  XCONSOLE& operator=(const XCONSOLE&) = delete;

  // Outer size of the console window in pixels.
  virtual bool GetSize(int32_t& width, int32_t& height);
  // Centres the console window on the desktop with that size.
  virtual bool SetSize(int32_t width, int32_t height);
  virtual bool Maximize();
  virtual bool Minimize();
  virtual bool Hide();
  virtual bool IsHidden();
  virtual bool Show();
  // Writes the text unchanged; a console without output of its own prints nothing.
  virtual bool Print(const XCHAR* text);
  virtual bool Clear();
  virtual bool IsKeyWaiting();
  // One waiting key, read without echo; 0 when none is waiting.
  virtual int32_t ReadKey();
  // Moves the output cursor to column x, row y (both from 0).
  virtual bool SetCursorPosition(int32_t x, int32_t y);

  // Formats like XSTRING::Format and prints the result.
  bool Printf(const XCHAR* format, ...);
  // Hexadecimal dump, one line per columns bytes: margin blanks, the offset when asked, the
  // bytes, and their characters when asked. Stops after the line that passes 10,240 bytes.
  bool PrintDataBlock(const uint8_t* data, uint32_t size, int32_t margin, int32_t columns, bool withOffset,
                      bool withText);
  bool PrintDataBlock(XBUFFER& buffer, int32_t margin, int32_t columns, bool withOffset, bool withText);
  // out = indent blanks, "> " with a prompt, the text, "\n" with a line feed.
  bool FormatMessage(const XCHAR* text, int32_t indent, bool withPrompt, bool withLineFeed, XSTRING& out);
  bool PrintMessage(const XCHAR* text, int32_t indent, bool withPrompt, bool withLineFeed);
  // " name major.minor.build " ("(Beta) " before version 1), then the ownership notice with
  // the years from firstYear to the current year and the owner.
  bool FormatTitle(int32_t firstYear, const XCHAR* name, int32_t major, int32_t minor, int32_t build,
                   const XCHAR* owner, XSTRING& out);
  bool PrintTitle(int32_t firstYear, const XCHAR* name, int32_t major, int32_t minor, int32_t build,
                  const XCHAR* owner);
  // Counts down until a key is pressed, printing text with the seconds left in its one integer
  // placeholder; seconds 0 waits without limit. False when the time runs out.
  bool WaitKey(const XCHAR* text, int32_t indent, bool withPrompt, int32_t seconds);
};
