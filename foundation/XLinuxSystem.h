// System services of a Linux machine: hardware and byte order, the user's language from the
// locale environment, memory from the kernel, commands through /bin/sh, programs started
// without a shell, processes found in /proc. Actions on the machine itself are refused.
#pragma once

#include "XSystem.h"

class XLINUXSYSTEM : public XSYSTEM
{
public:
  // 1, the little-endian PC type, on little-endian hardware (sub-type -1); 0 otherwise.
  int32_t GetTypeHardware(int32_t* subType = nullptr) override;
  // Language code from LC_ALL, LC_MESSAGES or LANG (the first that is set); 65 when unknown.
  int32_t GetLanguage() override;
  // MemTotal and MemAvailable of the kernel's memory figures, in KiB.
  bool GetMemoryInfo(uint32_t& total, uint32_t& free) override;
  // Runs the command through /bin/sh; a command ended by a signal reports 128 + the signal.
  bool MakeCommand(const XCHAR* command, int32_t* result = nullptr) override;
  // Starts the program directly (no shell reads the parameters), which must exist and be
  // executable; the parameters are one argument, passed unchanged.
  bool ExecuteApplication(const XCHAR* path, const XCHAR* params, bool unused = false) override;
  // The executable name must occur in name as a whole file name (at the start of the text or
  // after a '/' or backslash, not followed by a letter or digit), so that short names do not match
  // any text that happens to hold them.
  bool IsApplicationRunning(const XCHAR* name, int32_t* id = nullptr) override;
  // Not supported: a program must not shut down, reboot or log off the machine it runs on.
  bool ShutDown(int32_t type) override;
};
