/*
 * Keeps one value of any kind as a type, a size and a heap copy of its bytes in the machine's own
 * byte order. The typed setters go through Store, while Set takes raw bytes and checks the form of
 * texts and dates first. Number getters copy bytes out through ReadBytes without looking at the
 * type; text and date getters do check it. A null variant has no bytes and size 0, and each failed
 * store ends in that state.
 */
#include "XVariant.h"

#include "XBuffer.h"
#include "XDateTime.h"
#include "XString.h"
#include "XTrace.h"

#include <cstring>
#include <new>

namespace
{
// Year, month, day, hours, minutes, seconds and milliseconds, 28 bytes in all. SetDateTime and
// GetDateTime must keep the same order.
constexpr uint32_t dateFieldCount = 7;
constexpr uint32_t dateFormSize = dateFieldCount * sizeof(int32_t);

bool IsDateKind(XVARIANTTYPE type)
{
  return type == XVARIANTTYPE_DATE || type == XVARIANTTYPE_TIME || type == XVARIANTTYPE_DATETIME;
}
} // namespace

XVARIANT::XVARIANT()
{
  Clean();
}

XVARIANT::XVARIANT(const XVARIANT& other)
{
  // The assignment that follows may free the old bytes, so the pointer must be null before it and
  // not uninitialised.
  Clean();
  *this = other;
}

XVARIANT::~XVARIANT()
{
  if (data)
  {
    Destroy();
  }
  Clean();
}

bool XVARIANT::Set(XVARIANTTYPE newType, const void* bytes, uint32_t count)
{
  // The old value goes before the new one is checked: after a false answer the variant is null,
  // not what it was.
  Destroy();
  if (newType == XVARIANTTYPE_NULL || !count)
  {
    return true;
  }
  // A text or a date taken from outside bytes must have a form the getters can read whole.
  if (newType == XVARIANTTYPE_STRING)
  {
    // Stays 0 when bytes is null, so a request for a zero-filled text of whole characters passes
    // the test below. With 16-bit characters "ab" needs 6 bytes; 5 bytes, or 4 without the
    // terminator, are refused.
    XCHAR last = 0;
    if (count % sizeof(XCHAR) == 0 && bytes)
    {
      memcpy(&last, static_cast<const uint8_t*>(bytes) + count - sizeof(XCHAR), sizeof(XCHAR));
    }
    if (count % sizeof(XCHAR) != 0 || last != 0)
    {
      XTRACE::PrintLevel(XTRACELEVEL_NOTICE,
                         XT("XVARIANT::Set: a text of %u bytes is not zero-terminated UTF-16"), count);
      return false;
    }
  }
  else if (IsDateKind(newType) && count != dateFormSize)
  {
    XTRACE::PrintLevel(XTRACELEVEL_NOTICE, XT("XVARIANT::Set: a date of %u bytes is not seven 32-bit fields"),
                       count);
    return false;
  }
  // Zero-filled, which is the value the variant keeps when bytes is null.
  data = new (std::nothrow) uint8_t[count]();
  if (!data)
  {
    return false;
  }
  if (bytes)
  {
    memcpy(data, bytes, count);
  }
  type = newType;
  size = count;
  return true;
}

bool XVARIANT::ToString(XSTRING& out) const
{
  switch (type)
  {
  case XVARIANTTYPE_NULL:
    out.Set(XT("NULL"));
    return true;
  case XVARIANTTYPE_OBJECT:
    out.Set(XT("[Object]"));
    return true;
  case XVARIANTTYPE_INTEGER:
    // The size tells the widths apart, as both share one type. A 32-bit -1 read as 64 bits would
    // be filled up with zeros and, on a little-endian machine, print as 4294967295.
    if (size == sizeof(int64_t))
    {
      out.Format(XT("%lld"), static_cast<int64_t>(GetQWord()));
    }
    else
    {
      out.Format(XT("%d"), GetInteger());
    }
    return true;
  case XVARIANTTYPE_CHAR:
    // Through unsigned char, so that a character above 127 does not become negative where char is
    // signed: 0xE9 goes in as 233, not -23.
    out.Format(XT("%c"), static_cast<int>(static_cast<unsigned char>(GetCharacter())));
    return true;
  case XVARIANTTYPE_FLOAT:
    out.Format(XT("%f"), static_cast<double>(GetFloat()));
    return true;
  case XVARIANTTYPE_STRING:
    out.Format(XT("%s"), GetString());
    return true;
  case XVARIANTTYPE_DATE:
    return GetDateTime().GetDateTimeToString(XDATETIME_FORMAT_ADDDATE | XDATETIME_FORMAT_YEARMONTHDAY, out);
  case XVARIANTTYPE_TIME:
    return GetDateTime().GetDateTimeToString(XDATETIME_FORMAT_ADDTIME | XDATETIME_FORMAT_SECONDS, out);
  case XVARIANTTYPE_DATETIME:
    return GetDateTime().GetDateTimeToString(XDATETIME_FORMAT_ADDTIME | XDATETIME_FORMAT_ADDDATE |
                                                 XDATETIME_FORMAT_DAYMONTHYEAR | XDATETIME_FORMAT_SECONDS,
                                             out);
  // Kinds without a text form, a word among them, leave the output as it was.
  default:
    return false;
  }
}

bool XVARIANT::Destroy()
{
  delete[] data;
  type = XVARIANTTYPE_NULL;
  size = 0;
  data = nullptr;
  return true;
}

XVARIANT& XVARIANT::SetInteger(int32_t value)
{
  Store(XVARIANTTYPE_INTEGER, &value, sizeof(value));
  return *this;
}

XVARIANT& XVARIANT::SetInteger(uint32_t value)
{
  Store(XVARIANTTYPE_INTEGER, &value, sizeof(value));
  return *this;
}

XVARIANT& XVARIANT::SetInteger(int64_t value)
{
  Store(XVARIANTTYPE_INTEGER, &value, sizeof(value));
  return *this;
}

XVARIANT& XVARIANT::SetCharacter(char value)
{
  Store(XVARIANTTYPE_CHAR, &value, sizeof(value));
  return *this;
}

XVARIANT& XVARIANT::SetWord(uint16_t value)
{
  Store(XVARIANTTYPE_WORD, &value, sizeof(value));
  return *this;
}

XVARIANT& XVARIANT::SetFloat(float value)
{
  Store(XVARIANTTYPE_FLOAT, &value, sizeof(value));
  return *this;
}

XVARIANT& XVARIANT::SetString(const XCHAR* text)
{
  const XCHAR empty = 0;
  if (!text)
  {
    // A null text is stored as an empty one, a lone terminator, so the variant is a string and not
    // null.
    text = &empty;
  }
  const uint32_t length = static_cast<uint32_t>(XSTRING::GetTextSize(text));
  // The terminator is stored too, since GetString hands out the bytes as they are: "abc" counts 4
  // characters.
  Store(XVARIANTTYPE_STRING, text, (length + 1) * sizeof(XCHAR));
  return *this;
}

XVARIANT& XVARIANT::SetString(const XSTRING& text)
{
  return SetString(text.Get());
}

XVARIANT& XVARIANT::SetString(const char* text)
{
  const XSTRING wide(text);
  return SetString(wide.Get());
}

XVARIANT& XVARIANT::SetDateTime(const XDATETIME& value)
{
  const int32_t fields[dateFieldCount] = {value.GetYear(),        value.GetMonth(),   value.GetDay(),
                                          value.GetHours(),       value.GetMinutes(), value.GetSeconds(),
                                          value.GetMilliSeconds()};
  Store(XVARIANTTYPE_DATETIME, fields, sizeof(fields));
  return *this;
}

XVARIANT& XVARIANT::SetObject(const XSERIALIZABLE& object)
{
  // Done first, so that an object that fails to serialize leaves a null variant and not the
  // previous value.
  Destroy();
  XBUFFER buffer;
  if (object.Serialize(buffer))
  {
    Store(XVARIANTTYPE_OBJECT, buffer.Get(), buffer.GetSize());
  }
  return *this;
}

XVARIANT& XVARIANT::operator=(const XVARIANT& other)
{
  // Two variants never share bytes, so equal pointers in different objects mean that both are null
  // and there is nothing to copy.
  if (&other == this || other.data == data)
  {
    return *this;
  }
  // The byte form holds the whole value of every kind, so a copy keeps 64-bit integers whole
  // and dates keep their kind.
  Store(other.type, other.data, other.size);
  return *this;
}

int32_t XVARIANT::GetInteger() const
{
  int32_t value = 0;
  ReadBytes(&value, sizeof(value));
  return value;
}

uint32_t XVARIANT::GetDWord() const
{
  uint32_t value = 0;
  ReadBytes(&value, sizeof(value));
  return value;
}

uint64_t XVARIANT::GetQWord() const
{
  uint64_t value = 0;
  ReadBytes(&value, sizeof(value));
  return value;
}

char XVARIANT::GetCharacter() const
{
  char value = 0;
  ReadBytes(&value, sizeof(value));
  return value;
}

uint16_t XVARIANT::GetWord() const
{
  uint16_t value = 0;
  ReadBytes(&value, sizeof(value));
  return value;
}

float XVARIANT::GetFloat() const
{
  float value = 0.0f;
  ReadBytes(&value, sizeof(value));
  return value;
}

const XCHAR* XVARIANT::GetString() const
{
  if (type != XVARIANTTYPE_STRING || !data)
  {
    return nullptr;
  }
  // The variant's own bytes, not a copy: the pointer is good until the value is next set, assigned
  // or destroyed.
  return reinterpret_cast<const XCHAR*>(data);
}

XDATETIME XVARIANT::GetDateTime() const
{
  XDATETIME value;
  // Any other kind gives the date as XDATETIME constructs it, with no sign of failure.
  if (!IsDateKind(type) || size != dateFormSize)
  {
    return value;
  }
  int32_t fields[dateFieldCount];
  memcpy(fields, data, sizeof(fields));
  value.SetYear(fields[0]);
  value.SetMonth(fields[1]);
  value.SetDay(fields[2]);
  value.SetHours(fields[3]);
  value.SetMinutes(fields[4]);
  value.SetSeconds(fields[5]);
  value.SetMilliSeconds(fields[6]);
  return value;
}

bool XVARIANT::GetObject(XSERIALIZABLE& object) const
{
  // Only the presence of bytes is checked, not the kind: it is up to the object's Deserialize to
  // refuse bytes that are not its own.
  if (!data)
  {
    return false;
  }
  XBUFFER buffer;
  if (!buffer.Add(data, size))
  {
    return false;
  }
  return object.Deserialize(buffer);
}

void XVARIANT::Clean()
{
  // Frees nothing, unlike Destroy: for members not yet set or bytes already freed. Called on a
  // live value it would leak the bytes.
  type = XVARIANTTYPE_NULL;
  size = 0;
  data = nullptr;
}

void XVARIANT::Store(XVARIANTTYPE newType, const void* bytes, uint32_t count)
{
  // The old bytes are freed before the new ones are copied, so bytes must not point into this
  // variant, as a pointer from its own GetString does.
  Destroy();
  if (!bytes || !count)
  {
    return;
  }
  data = new (std::nothrow) uint8_t[count];
  if (!data)
  {
    return;
  }
  memcpy(data, bytes, count);
  // Set only once the bytes are in place, so a failed allocation leaves a null variant; no caller
  // is told.
  type = newType;
  size = count;
}

void XVARIANT::ReadBytes(void* target, uint32_t count) const
{
  // Cleared first, so a value shorter than the target is filled up with zeros and a null variant
  // reads as 0. A longer one is cut: on a little-endian machine the 64-bit 0x100000005 read by
  // GetInteger gives 5.
  memset(target, 0, count);
  if (data)
  {
    memcpy(target, data, count < size ? count : size);
  }
}
