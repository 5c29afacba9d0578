// Debug trace channel. XTRACE::PrintLevel writes one formatted line as UTF-8 to standard error
// (or to the sink a test installs); an XTRACE object lays lines out for up to five targets,
// frames headers, dumps memory and packs a line into a network packet.
#pragma once

#include "XBase.h"
#include "XString.h"

class XBUFFER;
class XDATETIME;

// Receives the UTF-8 bytes of one trace line, then its line feed as a second call.
using XTRACESINK = void (*)(const char* text, size_t size);

// Levels of a trace line, carried for the reader only: nothing filters on them.
constexpr int XTRACELEVEL_PROGRESS = 0; // progress, indexing, start-up milestones
constexpr int XTRACELEVEL_INFO = 1;     // information and minor warnings
constexpr int XTRACELEVEL_NOTICE = 2;   // a refused request or a failed step, told to the caller as well
constexpr int XTRACELEVEL_WARNING = 3;  // warnings and timings
constexpr int XTRACELEVEL_ERROR = 4;    // errors

constexpr int XTRACE_MAXTARGETS = 5;
constexpr int XTRACE_MAXADDRESS = 256;
// Target type of a network target; 0 marks a free slot.
constexpr int32_t XTRACETARGETTYPE_NETWORK = 3;
constexpr uint32_t XTRACE_PACKETMAGIC = 0xAADEB055;

// One target record: a type, a narrow address (host:port for a network target) and the
// connection handle (0 while not connected).
class XTRACETARGET
{
public:
  XTRACETARGET() { Clean(); }

  int32_t GetType() const { return type; }
  void SetType(int32_t value) { type = value; }
  const char* GetAddress() const { return address; }
  // Copies at most XTRACE_MAXADDRESS - 1 characters; a null address clears it.
  void SetAddress(const char* value);
  uint64_t GetHandle() const { return handle; }
  void SetHandle(uint64_t value) { handle = value; }

private:
  void Clean();

  int32_t type;
  char address[XTRACE_MAXADDRESS];
  uint64_t handle;
};

// Calls out to nothing: the trace's own output.
class XTRACE
{
public:
  XTRACE();
  virtual ~XTRACE() = default;
  XTRACE(const XTRACE&) = delete;
  XTRACE& operator=(const XTRACE&) = delete;

  // Formats one line with XSTRING::FormatArg and hands it, then "\n", to the sink. The level
  // is carried for the reader only. Any thread, no lock.
  static void PrintLevel(int level, const XCHAR* mask, ...);
  // Replaces the destination of PrintLevel; null restores standard error.
  static void SetSink(XTRACESINK sink);
  // CRC-16/CCITT-FALSE (polynomial 0x1021, initial 0xFFFF, no reflection, no final XOR).
  static uint16_t CRC16(const uint8_t* bytes, uint32_t size);

  void SetApplicationName(const XCHAR* name);
  void SetApplicationVersion(int32_t version, int32_t subVersion, int32_t subVersionError);
  void SetSecondName(const XCHAR* name);
  XTRACETARGET* GetTarget(int index);
  bool IsHeaderOpen() const { return headerOpen; }
  uint32_t GetLineCounter() const { return lineCounter; }

  // Lays the line out (name, version, second name, message) and sends it to every target.
  bool Print(uint8_t level, const XCHAR* mask, ...);
  // "--- title " filled with '-' to 64 characters, printed at XTRACELEVEL_PROGRESS.
  bool PrintHeader(const XCHAR* title);
  // Hexadecimal dump, one Print per line; stops after the line that passes 10240 bytes.
  bool PrintDataBlock(uint8_t level, const uint8_t* data, uint32_t size, uint32_t marginSize,
                      uint32_t bytesPerLine, bool showOffset, bool showText);
  bool PrintDataBlock(uint8_t level, XBUFFER& data, uint32_t marginSize, uint32_t bytesPerLine,
                      bool showOffset, bool showText);
  // The output becomes count times two spaces.
  bool GenerateTab(int count, XSTRING& tab);

  // Fills the first free slot through SetTarget; false when all five are taken.
  bool AddTarget(int32_t type, const char* address);
  bool ResolveAllTargets(bool& changed);
  bool ReConnectAllTargets();

  // Packs a line for a network target: magic, size, the caller's values, the date and time,
  // the text as 16-bit characters with its terminator, then the CRC-16 of all that, every
  // integer in buffer byte order. False for a null date-time or text (the buffer untouched).
  bool CreatePacket(uint32_t value1, uint32_t value2, uint8_t value3, uint32_t value4, XDATETIME* dateTime,
                    const XCHAR* text, XBUFFER& packet);

  // Where targets attach; every one does nothing here.
  virtual bool SetTarget(int index, int32_t type, const char* address);
  virtual bool ResolveTarget(XTRACETARGET& target);

protected:
  virtual bool SendType1(XTRACETARGET& target, uint8_t level, const XCHAR* text);
  virtual bool SendType2(XTRACETARGET& target, uint8_t level, const XCHAR* text);
  virtual bool SendNetwork(XTRACETARGET& target, uint8_t level, const XCHAR* text);
  virtual bool OpenNetwork(XTRACETARGET& target);
  virtual bool CloseNetwork(XTRACETARGET& target);

private:
  void Clean();

  XTRACETARGET targets[XTRACE_MAXTARGETS];
  XSTRING applicationName;
  int32_t applicationVersion;
  int32_t applicationSubVersion;
  int32_t applicationSubVersionError;
  XSTRING secondName;
  bool headerOpen;
  uint32_t lineCounter;
};
