// A typed value that owns its data: null, a block of bytes, an integer, a character, a 16-bit
// number, a float, a text, or a date, time or date-time; copied deeply, with a text form.
#pragma once

#include "XBase.h"

class XBUFFER;
class XDATETIME;
class XSTRING;

// An object that writes itself into a byte buffer and reads itself back; a variant keeps it as
// a block of bytes.
class XSERIALIZABLE
{
public:
  virtual ~XSERIALIZABLE() = default;
  virtual bool Serialize(XBUFFER& buffer) const = 0;
  virtual bool Deserialize(XBUFFER& buffer) = 0;
};

enum XVARIANTTYPE : int32_t
{
  XVARIANTTYPE_NULL = 0,
  XVARIANTTYPE_OBJECT = 1,
  XVARIANTTYPE_INTEGER = 2,
  XVARIANTTYPE_CHAR = 3,
  XVARIANTTYPE_WORD = 4,
  XVARIANTTYPE_FLOAT = 5,
  XVARIANTTYPE_STRING = 6,
  XVARIANTTYPE_DATE = 7,
  XVARIANTTYPE_TIME = 8,
  XVARIANTTYPE_DATETIME = 9
};

// Every kind keeps its value as one owned block of bytes, so that GetData and GetSize always
// describe a self-contained byte form that Set takes back: a text is its UTF-16 characters
// with a terminating zero character, a date, time or date-time its seven 32-bit fields
// (year, month, day, hours, minutes, seconds, milliseconds), numbers their memory bytes.
// Calls out to nothing: an override stores or answers the value it holds.
class XVARIANT
{
public:
  XVARIANT();
  XVARIANT(const XVARIANT& other);
  virtual ~XVARIANT();

  // Bytes of the value's byte form.
  virtual uint32_t GetSize() const { return size; }
  virtual uint8_t* GetData() const { return data; }
  // Takes a value from its byte form (copied when bytes is given, zeros otherwise). A text
  // must be whole UTF-16 characters ending with a zero character and a date kind exactly
  // seven fields; other forms are refused (false, with a trace line) and leave it NULL.
  virtual bool Set(XVARIANTTYPE type, const void* bytes, uint32_t count);
  // Text form; false (output untouched) for 16-bit numbers and unknown kinds.
  virtual bool ToString(XSTRING& out) const;
  virtual bool Destroy();

  XVARIANT& SetInteger(int32_t value);
  XVARIANT& SetInteger(uint32_t value);
  XVARIANT& SetInteger(int64_t value);
  XVARIANT& SetCharacter(char value);
  XVARIANT& SetWord(uint16_t value);
  XVARIANT& SetFloat(float value);
  XVARIANT& SetString(const XCHAR* text);
  XVARIANT& SetString(const XSTRING& text);
  // Widens each byte as XSTRING::Set does from narrow text.
  XVARIANT& SetString(const char* text);
  XVARIANT& SetDateTime(const XDATETIME& value);
  // The bytes the object writes into a buffer, as a block; nothing is stored for none.
  XVARIANT& SetObject(const XSERIALIZABLE& object);
  XVARIANT& operator=(const XVARIANT& other);

  XVARIANTTYPE GetType() const { return type; }
  bool IsNull() const { return data == nullptr; }
  // The stored bytes read as the asked kind; bytes the value does not have read as 0.
  int32_t GetInteger() const;
  uint32_t GetDWord() const;
  uint64_t GetQWord() const;
  char GetCharacter() const;
  uint16_t GetWord() const;
  float GetFloat() const;
  // The held text; null unless the kind is a string.
  const XCHAR* GetString() const;
  // A copy of the held date, time or date-time; all fields 0 for any other kind.
  XDATETIME GetDateTime() const;
  // Lets the object read itself from a buffer holding the value's bytes; false when the
  // variant is NULL or the object refuses them.
  bool GetObject(XSERIALIZABLE& object) const;

private:
  void Clean();
  // Replaces the value with a copy of the bytes; the variant stays NULL when they cannot be
  // stored.
  void Store(XVARIANTTYPE newType, const void* bytes, uint32_t count);
  // Copies up to count leading bytes of the value into target, zero-filling the rest.
  void ReadBytes(void* target, uint32_t count) const;

  XVARIANTTYPE type;
  uint32_t size;
  uint8_t* data;
};
