/*
 * Carries trace lines along two separate paths. The static one formats a line, turns it into UTF-8
 * and hands it to a process-wide sink kept in an atomic. The other belongs to an object: headers
 * and memory dumps are built as text and go through Print, which puts the name and version columns
 * in front and passes the line to a virtual sender chosen by the type of each target. The object's
 * own members have no lock.
 */
#include "XTrace.h"

#include "XBuffer.h"
#include "XDateTime.h"

#include <algorithm> // Required for: std::min
#include <atomic>    // Required for: the replaceable sink
#include <cerrno>    // Required for: EINTR
#include <cstdarg>   // Required for: va_list
#include <cstring>   // Required for: strncpy, strcmp
#include <unistd.h>  // Required for: write, STDERR_FILENO
#include <vector>    // Required for: the UTF-8 line

namespace
{

// Standard error takes every byte or gives up on a real error; a partial write is continued.
void WriteToStandardError(const char* text, size_t size)
{
  while (size)
  {
    const ssize_t written = write(STDERR_FILENO, text, size);
    if (written < 0)
    {
      // A signal interrupted the call before any byte was taken, so the same bytes are tried
      // again. Any other error drops the rest of the text.
      if (errno == EINTR)
      {
        continue;
      }
      return;
    }
    text += written;
    size -= static_cast<size_t>(written);
  }
}

std::atomic<XTRACESINK> traceSink{WriteToStandardError};

constexpr int XTRACE_HEADERWIDTH = 64;
constexpr uint32_t XTRACE_MAXDUMP = 10240;
// Bytes of a packet besides the line's characters.
constexpr uint32_t XTRACE_PACKETFIXED = 53;

} // namespace

void XTRACETARGET::Clean()
{
  type = 0;
  address[0] = 0;
  handle = 0;
}

void XTRACETARGET::SetAddress(const char* value)
{
  if (!value)
  {
    address[0] = 0;
    return;
  }
  // strncpy writes no terminator when the source fills the whole count, so the last byte is set by
  // hand; a longer address is cut to 255 characters.
  strncpy(address, value, XTRACE_MAXADDRESS - 1);
  address[XTRACE_MAXADDRESS - 1] = 0;
}

XTRACE::XTRACE()
{
  Clean();
}

void XTRACE::Clean()
{
  applicationVersion = 0;
  applicationSubVersion = 0;
  applicationSubVersionError = 0;
  headerOpen = false;
  lineCounter = 0;
}

void XTRACE::PrintLevel([[maybe_unused]] int level, const XCHAR* mask, ...)
{
  XSTRING line;
  va_list arguments;
  va_start(arguments, mask);
  line.FormatArg(mask, &arguments, false);
  va_end(arguments);

  // The extra byte keeps the vector from being empty, so data() is a usable pointer even for an
  // empty line. The count from the conversion, not the vector's size, says how much is sent.
  std::vector<uint8_t> utf8(static_cast<size_t>(line.GetUTF8Size()) + 1);
  int count = 0;
  line.ConvertToUTF8(utf8.data(), count);

  // Loaded once per line, so the text and its line feed reach the same sink even if SetSink runs
  // in between.
  const XTRACESINK sink = traceSink.load(std::memory_order_acquire);
  sink(reinterpret_cast<const char*>(utf8.data()), static_cast<size_t>(count));
  sink("\n", 1);
}

void XTRACE::SetSink(XTRACESINK sink)
{
  // Release here pairs with the acquire in PrintLevel: what the installing thread prepared for the
  // sink is visible to a thread that then calls it.
  traceSink.store(sink ? sink : WriteToStandardError, std::memory_order_release);
}

uint16_t XTRACE::CRC16(const uint8_t* bytes, uint32_t size)
{
  // Works a whole byte at a time without a table. For the single byte 0x00, x is 0xFF, then 0xF0
  // after the fold, and the result is 0xE1F0. Null bytes give the initial 0xFFFF, the same as size
  // 0.
  uint16_t crc = 0xFFFF;
  for (uint32_t index = 0; bytes && index < size; index++)
  {
    uint8_t x = static_cast<uint8_t>((crc >> 8) ^ bytes[index]);
    x ^= x >> 4;
    crc = static_cast<uint16_t>((crc << 8) ^ (x << 12) ^ (x << 5) ^ x);
  }
  return crc;
}

void XTRACE::SetApplicationName(const XCHAR* name)
{
  applicationName.Set(name);
}

void XTRACE::SetApplicationVersion(int32_t version, int32_t subVersion, int32_t subVersionError)
{
  applicationVersion = version;
  applicationSubVersion = subVersion;
  applicationSubVersionError = subVersionError;
}

void XTRACE::SetSecondName(const XCHAR* name)
{
  secondName.Set(name);
}

XTRACETARGET* XTRACE::GetTarget(int index)
{
  if (index < 0 || index >= XTRACE_MAXTARGETS)
  {
    return nullptr;
  }
  // Points into this object, so it is valid only as long as the object; a type set through it
  // takes or frees the slot.
  return &targets[index];
}

bool XTRACE::Print(uint8_t level, const XCHAR* mask, ...)
{
  XSTRING line;
  // An empty name leaves its column out altogether, while the version column is there even as
  // 0.0.0, so the place where the message begins depends on which names are set.
  if (!applicationName.IsEmpty())
  {
    XSTRING field(applicationName);
    field.AdjustSize(20, false, XT(" "), false);
    line.Add(field);
  }
  XSTRING version;
  version.Format(XT("%d.%d.%d"), applicationVersion, applicationSubVersion, applicationSubVersionError);
  version.AdjustSize(10, false, XT(" "), false);
  line.Add(version);
  if (!secondName.IsEmpty())
  {
    XSTRING field(secondName);
    field.AdjustSize(36, false, XT(" "), false);
    line.Add(field);
  }
  XSTRING message;
  va_list arguments;
  va_start(arguments, mask);
  message.FormatArg(mask, &arguments, false);
  va_end(arguments);
  line.Add(message);

  // Counts lines, not deliveries: one per call, even with no target set.
  lineCounter++;
  for (XTRACETARGET& target : targets)
  {
    // Free slots (type 0) and unknown types are passed over. The senders' answers are not looked
    // at, so true does not mean that the line arrived.
    switch (target.GetType())
    {
    case 1:
      SendType1(target, level, line.Get());
      break;
    case 2:
      SendType2(target, level, line.Get());
      break;
    case XTRACETARGETTYPE_NETWORK:
      SendNetwork(target, level, line.Get());
      break;
    default:
      break;
    }
  }
  return true;
}

bool XTRACE::PrintHeader(const XCHAR* title)
{
  const bool hasTitle = title && title[0];
  XSTRING header(XT("---"));
  if (hasTitle)
  {
    header.Add(XT(" "));
    header.Add(title);
    header.Add(XT(" "));
  }
  // The title "Load" makes "--- Load ", 9 characters, and 55 dashes follow. A title that already
  // passes the width is printed whole, without dashes.
  while (header.GetSize() < XTRACE_HEADERWIDTH)
  {
    header.Add(XT("-"));
  }
  // The title is outside text: it goes in as an argument, never as the format.
  Print(0, XT("%s"), header.Get());
  // A header with a title opens a section; a null or empty title prints a plain rule and closes
  // it.
  headerOpen = hasTitle;
  return true;
}

bool XTRACE::PrintDataBlock(uint8_t level, const uint8_t* data, uint32_t size, uint32_t marginSize,
                            uint32_t bytesPerLine, bool showOffset, bool showText)
{
  // With 0 bytes per line the offset would never advance and the loop would not end. Null data of
  // size 0 is accepted and prints nothing.
  if ((!data && size) || !bytesPerLine)
  {
    return false;
  }
  uint32_t offset = 0;
  while (offset < size)
  {
    const uint32_t count = std::min(bytesPerLine, size - offset);
    XSTRING line;
    for (uint32_t index = 0; index < marginSize; index++)
    {
      line.Add(XT(" "));
    }
    if (showOffset)
    {
      line.AddFormat(XT("%04X   "), offset);
    }
    for (uint32_t index = 0; index < count; index++)
    {
      line.AddFormat(XT("%02X "), data[offset + index]);
    }
    // Blank cells as wide as a printed byte keep the text column aligned on a short last line: 20
    // bytes at 16 per line leave 4 on the second, so 12 cells are filled.
    for (uint32_t index = count; index < bytesPerLine; index++)
    {
      line.Add(XT("   "));
    }
    if (showText)
    {
      // Control bytes, bytes above 128, '%' and the backslash show as '.'.
      line.Add(XT(" "));
      for (uint32_t index = 0; index < count; index++)
      {
        const uint8_t byte = data[offset + index];
        const bool shown = byte >= 32 && byte <= 128 && byte != '%' && byte != '\\';
        line.Add(static_cast<XCHAR>(shown ? byte : '.'));
      }
    }
    Print(level, XT("%s"), line.Get());
    offset += count;
    // Tested after the line is printed, and only beyond the limit: at 16 bytes per line a long
    // dump ends after 641 lines, 10256 bytes.
    if (offset > XTRACE_MAXDUMP)
    {
      break;
    }
  }
  return true;
}

bool XTRACE::PrintDataBlock(uint8_t level, XBUFFER& data, uint32_t marginSize, uint32_t bytesPerLine,
                            bool showOffset, bool showText)
{
  return PrintDataBlock(level, data.Get(), data.GetSize(), marginSize, bytesPerLine, showOffset, showText);
}

bool XTRACE::GenerateTab(int count, XSTRING& tab)
{
  tab.Empty();
  for (int index = 0; index < count; index++)
  {
    tab.Add(XT("  "));
  }
  return true;
}

bool XTRACE::AddTarget(int32_t type, const char* address)
{
  for (int index = 0; index < XTRACE_MAXTARGETS; index++)
  {
    // The type alone marks a slot as taken, so an override of SetTarget has to set it, or the next
    // call finds the same slot again.
    if (!targets[index].GetType())
    {
      return SetTarget(index, type, address);
    }
  }
  return false;
}

bool XTRACE::ResolveAllTargets(bool& changed)
{
  changed = false;
  for (XTRACETARGET& target : targets)
  {
    if (target.GetType() != XTRACETARGETTYPE_NETWORK)
    {
      continue;
    }
    // A copy, because GetAddress points into the record that ResolveTarget may rewrite: a kept
    // pointer would compare the new address with itself.
    char before[XTRACE_MAXADDRESS];
    memcpy(before, target.GetAddress(), sizeof(before));
    ResolveTarget(target);
    if (strcmp(before, target.GetAddress()))
    {
      changed = true;
    }
  }
  return true;
}

bool XTRACE::ReConnectAllTargets()
{
  for (XTRACETARGET& target : targets)
  {
    if (target.GetType() != XTRACETARGETTYPE_NETWORK)
    {
      continue;
    }
    // A connection still held is closed before a new one is opened over its record.
    if (target.GetHandle())
    {
      CloseNetwork(target);
    }
    OpenNetwork(target);
  }
  return true;
}

bool XTRACE::CreatePacket(uint32_t value1, uint32_t value2, uint8_t value3, uint32_t value4,
                          XDATETIME* dateTime, const XCHAR* text, XBUFFER& packet)
{
  if (!dateTime || !text)
  {
    return false;
  }
  XSTRING line(text);
  const uint32_t length = static_cast<uint32_t>(line.GetSize());
  // Computed in 64 bits so that a huge text is refused below and does not wrap to a small size.
  // The fixed 53 are eleven 32-bit fields, one byte, the terminator and the CRC. For "abc" the
  // packet has 59 bytes.
  const uint64_t packetSize = 2 * static_cast<uint64_t>(length) + XTRACE_PACKETFIXED;
  if (packetSize > UINT32_MAX)
  {
    return false;
  }
  // From here on the caller's buffer is changed, so a failed Resize leaves it without its former
  // content.
  packet.Empty();
  if (!packet.Resize(static_cast<uint32_t>(packetSize)))
  {
    return false;
  }
  packet.SetDWORD(XTRACE_PACKETMAGIC);
  packet.SetDWORD(static_cast<uint32_t>(packetSize));
  packet.SetDWORD(value1);
  packet.SetDWORD(value2);
  packet.SetByte(value3);
  packet.SetDWORD(value4);
  packet.SetDWORD(static_cast<uint32_t>(dateTime->GetYear()));
  packet.SetDWORD(static_cast<uint32_t>(dateTime->GetMonth()));
  packet.SetDWORD(static_cast<uint32_t>(dateTime->GetDay()));
  packet.SetDWORD(static_cast<uint32_t>(dateTime->GetHours()));
  packet.SetDWORD(static_cast<uint32_t>(dateTime->GetMinutes()));
  packet.SetDWORD(static_cast<uint32_t>(dateTime->GetSeconds()));
  packet.SetDWORD(static_cast<uint32_t>(dateTime->GetMilliSeconds()));
  const XCHAR* characters = line.Get();
  // Up to and including length, so the terminator is written too; the size above counts it.
  for (uint32_t index = 0; index <= length; index++)
  {
    packet.SetWORD(characters[index]);
  }
  // The CRC takes the last two bytes and covers all before them, the size field included. For
  // "abc" it stands at 57.
  const uint32_t crcAt = static_cast<uint32_t>(packetSize) - 2;
  packet.SetWORD(CRC16(packet.Get(), crcAt), static_cast<int32_t>(crcAt));
  return true;
}

// The hooks from here to the end are defaults for derived classes: they touch nothing and answer
// true, so their callers go on as after a success.
bool XTRACE::SetTarget(int, int32_t, const char*)
{
  return true;
}

bool XTRACE::ResolveTarget(XTRACETARGET&)
{
  return true;
}

bool XTRACE::SendType1(XTRACETARGET&, uint8_t, const XCHAR*)
{
  return true;
}

bool XTRACE::SendType2(XTRACETARGET&, uint8_t, const XCHAR*)
{
  return true;
}

bool XTRACE::SendNetwork(XTRACETARGET&, uint8_t, const XCHAR*)
{
  return true;
}

bool XTRACE::OpenNetwork(XTRACETARGET&)
{
  return true;
}

bool XTRACE::CloseNetwork(XTRACETARGET&)
{
  return true;
}
