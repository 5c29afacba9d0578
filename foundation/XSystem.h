// System services: questions about the machine (hardware type and byte order, operating system,
// user language, memory) and actions on it (run a command, start a program, find a process).
// The base answers as an unknown machine; the platform class answers for the real one.
#pragma once

#include "XBase.h"

class XSYSTEM
{
public:
  XSYSTEM() = default;
  virtual ~XSYSTEM() = default;
  XSYSTEM(const XSYSTEM&) = delete;
  XSYSTEM& operator=(const XSYSTEM&) = delete;

  // Hardware type (0 unknown, 1 little-endian PC, ...); the sub-type is written when given.
  virtual int32_t GetTypeHardware(int32_t* subType = nullptr);
  // Operating-system identifier; 0 when the system has none in the table of identifiers.
  virtual uint16_t GetSO();
  // Language code of the user's language; 65 for a language without a code.
  virtual int32_t GetLanguage();
  // Total and free physical memory in KiB.
  virtual bool GetMemoryInfo(uint32_t& total, uint32_t& free);
  // Runs the command and waits for it; its exit code goes to result when given.
  virtual bool MakeCommand(const XCHAR* command, int32_t* result = nullptr);
  // Starts the program without waiting, with its own path and the parameters as its arguments.
  virtual bool ExecuteApplication(const XCHAR* path, const XCHAR* params, bool unused = false);
  // True when a running process's executable name occurs in name (ignoring case); the id of
  // the last match goes to id when given.
  virtual bool IsApplicationRunning(const XCHAR* name, int32_t* id = nullptr);
  // Shuts the computer down: 1 reboot, 2 log off, 3 power off.
  virtual bool ShutDown(int32_t type);

  // True for the hardware types that store integers little-endian (1, 2, 4, 5 and 7).
  bool HardwareUseLittleEndian();
  // True when the low 16 bits of mask share a bit with the operating-system identifier.
  bool IsSO(int32_t mask);
  // Free memory as a whole percentage of the total; 0 when the figures cannot be read.
  int32_t GetFreeMemoryPercent();
};
