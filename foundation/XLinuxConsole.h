// Console on the process's terminal: output to standard output, clearing and cursor placement
// by terminal escapes, keys polled from standard input. A terminal has no window of its own to
// size, maximise, minimise or hide.
#pragma once

#include "XConsole.h"

struct termios;

class XLINUXCONSOLE : public XCONSOLE
{
public:
  XLINUXCONSOLE();
  // Gives standard input back the mode it had before keys were polled.
  ~XLINUXCONSOLE() override;

  // Not supported: the terminal's window belongs to the terminal program.
  bool GetSize(int32_t& width, int32_t& height) override;
  bool SetSize(int32_t width, int32_t height) override;
  bool Maximize() override;
  bool Minimize() override;
  bool Hide() override;
  // True when standard output is a terminal, which is always shown.
  bool Show() override;
  // Writes the text as UTF-8 to standard output.
  bool Print(const XCHAR* text) override;
  // False when standard output is not a terminal: there is no screen to clear.
  bool Clear() override;
  // The first poll turns off line buffering and echo of standard input when it is a terminal.
  bool IsKeyWaiting() override;
  // One byte of input: a key that sends several bytes is read over several calls.
  int32_t ReadKey() override;
  // False when standard output is not a terminal or a coordinate is negative.
  bool SetCursorPosition(int32_t x, int32_t y) override;

private:
  void Clean();
  // Puts a terminal on standard input into key mode once, keeping its former mode.
  void EnterKeyMode();
  // Writes bytes to standard output; false when they could not all be written.
  bool WriteOutput(const char* bytes, size_t size);

  // Mode of the terminal on standard input before key mode; null while it is unchanged.
  termios* savedInputMode;
  // Set once key mode was tried, so that it is tried only once.
  bool keyModeTried;
};
