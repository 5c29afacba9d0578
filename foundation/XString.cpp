/*
 * Implements a growable string of 16-bit characters with its searching, editing, number, encoding,
 * formatting and scanning operations. The state is one heap block with a length and a capacity,
 * and code that writes new text first sizes the block through ReAllocBuffer. The length, not a
 * terminating 0, bounds the text, so zeros may lie inside it, while a 0 is kept behind the last
 * character so that the block also reads as a terminated string. Sources that may point into the
 * block are copied out first, and larger conversions build a separate result and swap it in.
 * Masked number conversions check their mask with ParseMask, then hand narrow copies to the C
 * library.
 */
#include "XString.h"

#include "XBuffer.h"
#include "XByteOrder.h"
#include "XFString.h"
#include "XVector.h"

#include <cstdio>  // Required for: snprintf(), sscanf(), vsscanf()
#include <cstring> // Required for: memcpy(), memmove(), memset(), strlen()
#include <new>     // Required for: std::nothrow

namespace
{
// What Get answers for a string without storage.
const XCHAR emptyText[1] = {0};

// Capacity for n characters: the next multiple of 64 strictly above n.
uint32_t CapacityFor(uint32_t n)
{
  // 63 gives 64 and 64 gives 128. Because the result lies strictly above n, a later ReAllocBuffer
  // to the same n finds its count below the capacity and stays in place.
  return (n / 64 + 1) * 64;
}

// A narrow byte widened as a signed 8-bit value (0x80-0xFF become 0xFF80-0xFFFF).
XCHAR SignExtend(char byte)
{
  // Going through signed char first gives the same result on platforms where plain char is
  // unsigned: the byte 0xE9 becomes 0xFFE9, while 'A' stays 0x41.
  return static_cast<XCHAR>(static_cast<int16_t>(static_cast<signed char>(byte)));
}

// A null set holds nothing. The 0 that ends the set is not a member of it, so a 0 character is
// never found, whatever the set.
bool InSet(const XCHAR* set, XCHAR character)
{
  if (!set)
  {
    return false;
  }
  for (const XCHAR* item = set; *item; item++)
  {
    if (*item == character)
    {
      return true;
    }
  }
  return false;
}
} // namespace

// ---- Construction ----

XSTRING::XSTRING()
{
  Clean();
}

// The string starts as size zeros: GetSize answers size, yet IsEmpty is true until a character is
// written. A negative size or a failed allocation leaves it without storage.
XSTRING::XSTRING(int size)
{
  // ReAllocBuffer and FreeBuffer test text for null to tell whether there is a block, so the
  // fields have to be cleared before either is called.
  Clean();
  ReAllocBuffer(size);
}

XSTRING::XSTRING(const char* source)
{
  Clean();
  Set(source);
}

XSTRING::XSTRING(const XCHAR* source)
{
  Clean();
  Set(source);
}

XSTRING::XSTRING(const XCHAR* source, int count)
{
  Clean();
  Set(source, count);
}

XSTRING::XSTRING(const XSTRING& other)
{
  Clean();
  Set(other);
}

XSTRING::XSTRING(const uint16_t* source)
{
  Clean();
  Set(source);
}

XSTRING::~XSTRING()
{
  FreeBuffer();
  Clean();
}

XSTRING& XSTRING::operator=(const char* source)
{
  Set(source);
  return *this;
}

XSTRING& XSTRING::operator=(const XCHAR* source)
{
  Set(source);
  return *this;
}

XSTRING& XSTRING::operator=(const XSTRING& other)
{
  Set(other);
  return *this;
}

// Forgets the block without freeing it. On a string that still owns one, FreeBuffer has to come
// first, as in the destructor, or the block is lost.
void XSTRING::Clean()
{
  text = nullptr;
  size = 0;
  capacity = 0;
}

// ---- Storage ----

bool XSTRING::ReAllocBuffer(int n)
{
  // Sets the length to n, keeping the characters that fit and giving zeros for the growth. The
  // rule kept here is that everything from size through capacity is 0, which ends the text and has
  // zeros ready for later growth. A false answer leaves the string as it was, since a new block is
  // obtained before the old one is let go.
  if (n < 0)
  {
    return false;
  }
  // Length 0 gives the block back instead of keeping it for reuse, so a pointer taken from Get
  // earlier is no longer valid.
  if (n == 0)
  {
    FreeBuffer();
    return true;
  }
  const uint32_t count = static_cast<uint32_t>(n);
  if (!text)
  {
    const uint32_t newCapacity = CapacityFor(count);
    // One character more than the capacity is allocated, so that a 0 still follows a text that
    // fills the capacity.
    XCHAR* storage = new (std::nothrow) XCHAR[newCapacity + 1];
    if (!storage)
    {
      return false;
    }
    memset(storage, 0, (newCapacity + 1) * sizeof(XCHAR));
    text = storage;
    capacity = newCapacity;
  }
  else if (count < capacity)
  {
    // The block is reused in place. Shrinking clears the tail, while growing needs no clearing
    // because that part is 0 already. With a capacity of 64, going from 40 to 10 characters clears
    // positions 10 to 64, the spare last one included.
    if (count < size)
    {
      memset(text + count, 0, (capacity + 1 - count) * sizeof(XCHAR));
    }
  }
  else
  {
    // A count equal to the capacity moves too: a string with capacity 64 that is asked for 64
    // characters gets a block with capacity 128.
    const uint32_t newCapacity = CapacityFor(count);
    XCHAR* storage = new (std::nothrow) XCHAR[newCapacity + 1];
    if (!storage)
    {
      return false;
    }
    memset(storage, 0, (newCapacity + 1) * sizeof(XCHAR));
    memcpy(storage, text, (size < count ? size : count) * sizeof(XCHAR));
    delete[] text;
    text = storage;
    capacity = newCapacity;
  }
  size = count;
  return true;
}

// Answers whether there was a block to free; a second call in a row does nothing and answers
// false.
bool XSTRING::FreeBuffer()
{
  if (!text)
  {
    return false;
  }
  delete[] text;
  text = nullptr;
  size = 0;
  capacity = 0;
  return true;
}

// A string that already counts as empty answers false and keeps its block and length, which is the
// case for a string of zeros made by SetSize.
bool XSTRING::Empty()
{
  if (IsEmpty())
  {
    return false;
  }
  FreeBuffer();
  return true;
}

// Makes a string of exactly n zeros: the text that ReAllocBuffer carried over is wiped afterwards.
// With n of 0 there is no block left to wipe, hence the null test.
bool XSTRING::SetSize(int n)
{
  if (!ReAllocBuffer(n))
  {
    return false;
  }
  if (text)
  {
    memset(text, 0, size * sizeof(XCHAR));
  }
  return true;
}

bool XSTRING::Fill(XCHAR character)
{
  // A string of zeros made by SetSize is filled too: only a string without characters fails.
  if (GetSize() == 0)
  {
    return false;
  }
  for (uint32_t index = 0; index < size; index++)
  {
    text[index] = character;
  }
  return true;
}

// Cuts or lengthens the string to n characters. It answers false when n is negative and also when
// the length is n already. With multiCharacter the whole of fill is one unit and the growth counts
// units: going from 2 to 5 with a fill of five characters adds 3 units, so 15 characters. Without
// a usable fill the growth is zeros.
bool XSTRING::AdjustSize(int n, bool padLeft, const XCHAR* fill, bool multiCharacter)
{
  const int current = GetSize();
  if (n < 0 || n == current)
  {
    return false;
  }
  if (n < current)
  {
    // Cut directly, so that a string of zeros (which counts as empty) can be cut too.
    memset(text + n, 0, (current - n) * sizeof(XCHAR));
    size = static_cast<uint32_t>(n);
    return true;
  }
  // Without multiCharacter just the first character of fill is used. A null or empty fill gives
  // length 0 and so leads to the plain growth with zeros.
  const int fillLength = fill ? (multiCharacter ? GetTextSize(fill) : (fill[0] ? 1 : 0)) : 0;
  if (fillLength == 0)
  {
    return ReAllocBuffer(n);
  }
  const int fills = n - current;
  if (padLeft)
  {
    // Padding on the left moves the existing text to the right, so the result is put together in a
    // second string: first the units, then the old text. This string is untouched until the final
    // Set.
    XSTRING padded;
    if (!padded.ReAllocBuffer(fills * fillLength + current))
    {
      return false;
    }
    for (int index = 0; index < fills; index++)
    {
      memcpy(padded.text + index * fillLength, fill, fillLength * sizeof(XCHAR));
    }
    if (current)
    {
      memcpy(padded.text + fills * fillLength, text, current * sizeof(XCHAR));
    }
    return Set(padded);
  }
  // Padding on the right is appended unit by unit. If an append fails part way, the units already
  // added stay.
  for (int index = 0; index < fills; index++)
  {
    if (!AddCharacters(fill, fillLength))
    {
      return false;
    }
  }
  return true;
}

// Drops the unused zeros after a text written into a larger block: a string of length 100 whose
// first 0 is at 12 is cut to 12. It answers false when the text is empty or has no 0 within its
// length. The fill passed on plays no part in a cut.
bool XSTRING::AdjustSizeToText()
{
  const int length = GetTextSize(Get());
  const int current = GetSize();
  if (length == 0 || length >= current)
  {
    return false;
  }
  return AdjustSize(length, false, XT(" "));
}

// ---- Access and tests ----

const XCHAR* XSTRING::Get() const
{
  // Never answers null, so callers can read the result without a test. The pointer holds until the
  // next operation that resizes or frees the block.
  return text ? text : emptyText;
}

// Counts the full length, zeros included, whereas GetTextSize on the same block stops at the first
// 0. The two differ for strings grown with zeros.
int XSTRING::GetSize() const
{
  return text ? static_cast<int>(size) : 0;
}

int XSTRING::GetTextSize(const XCHAR* source)
{
  if (!source)
  {
    return 0;
  }
  int length = 0;
  while (source[length])
  {
    length++;
  }
  return length;
}

int XSTRING::GetTextSize(const uint16_t* source)
{
  if (!source)
  {
    return 0;
  }
  int length = 0;
  while (source[length])
  {
    length++;
  }
  return length;
}

// A string whose first character is 0 counts as empty whatever its length. Methods that start with
// this test thus refuse a string of zeros, while those that test GetSize accept it.
bool XSTRING::IsEmpty() const
{
  return !text || size == 0 || text[0] == 0;
}

// Tabs and line ends fail, being below 32, and so do bytes from 0x80 up that were widened by
// SignExtend. A string without characters passes.
bool XSTRING::IsOEM() const
{
  for (int index = 0; index < GetSize(); index++)
  {
    if (text[index] < 32 || text[index] > 127)
    {
      return false;
    }
  }
  return true;
}

bool XSTRING::HasNonWhiteSpace() const
{
  if (IsEmpty())
  {
    return false;
  }
  for (uint32_t index = 0; index < size && text[index]; index++)
  {
    if (!Character_IsWhiteSpace(text[index]))
    {
      return true;
    }
  }
  return false;
}

bool XSTRING::IsDigits() const
{
  if (IsEmpty())
  {
    return false;
  }
  for (uint32_t index = 0; index < size && text[index]; index++)
  {
    if (!Character_IsNumber(text[index]))
    {
      return false;
    }
  }
  return true;
}

// An index outside the string is clamped instead of refused: a negative one answers the first
// character, one past the end the last. An empty string answers 0.
XCHAR XSTRING::GetCharacter(int index) const
{
  if (IsEmpty())
  {
    return 0;
  }
  if (index < 0)
  {
    return text[0];
  }
  if (static_cast<uint32_t>(index) >= size)
  {
    return text[size - 1];
  }
  return text[index];
}

XCHAR XSTRING::GetFirstCharacter() const
{
  return IsEmpty() ? 0 : text[0];
}

// Finds the last character before the first 0, not the one at the end of the length. IsEmpty has
// excluded a 0 at the start, so length is at least 1 below and the index cannot go under 0.
XCHAR XSTRING::GetLastCharacter() const
{
  if (IsEmpty())
  {
    return 0;
  }
  uint32_t length = 0;
  while (length < size && text[length])
  {
    length++;
  }
  return text[length - 1];
}

// A string without characters passes. A 0 inside the length fails, because InSet does not find it
// in a set.
bool XSTRING::AreValidCharacters(const XCHAR* allowed) const
{
  if (!allowed)
  {
    return false;
  }
  for (int index = 0; index < GetSize(); index++)
  {
    if (!InSet(allowed, text[index]))
    {
      return false;
    }
  }
  return true;
}

// Addresses are compared as integers, because C++ gives no order for pointers into unrelated
// blocks. The range takes in the spare capacity and the closing 0, so a pointer to the end of the
// text is recognised too.
bool XSTRING::IsInside(const void* pointer) const
{
  if (!text || !pointer)
  {
    return false;
  }
  const uintptr_t address = reinterpret_cast<uintptr_t>(pointer);
  const uintptr_t begin = reinterpret_cast<uintptr_t>(text);
  const uintptr_t end = reinterpret_cast<uintptr_t>(text + capacity + 1);
  return address >= begin && address < end;
}

// ---- Assignment ----

bool XSTRING::Set(const char* source)
{
  // A null source and an empty one both leave no storage, but null answers false and an empty text
  // answers true.
  if (!source)
  {
    FreeBuffer();
    return false;
  }
  // Dropping the old text first spares ReAllocBuffer from copying it into a larger block where it
  // would be overwritten at once.
  Empty();
  const int length = static_cast<int>(strlen(source));
  if (!ReAllocBuffer(length))
  {
    return false;
  }
  for (int index = 0; index < length; index++)
  {
    text[index] = SignExtend(source[index]);
  }
  return true;
}

bool XSTRING::Set(const XCHAR* source)
{
  if (!source)
  {
    FreeBuffer();
    return false;
  }
  if (IsInside(source))
  {
    // Text taken from this string's own storage: copy it out before the storage is freed.
    const XSTRING copy(source);
    return Set(copy);
  }
  if (!source[0])
  {
    FreeBuffer();
    return true;
  }
  const int length = GetTextSize(source);
  FreeBuffer();
  if (!ReAllocBuffer(length))
  {
    return false;
  }
  memcpy(text, source, length * sizeof(XCHAR));
  return true;
}

// Takes exactly count characters and does not stop at a 0, so source must have that many readable.
// A count of 0 succeeds and leaves the string without storage.
bool XSTRING::Set(const XCHAR* source, int count)
{
  if (!source || count < 0)
  {
    FreeBuffer();
    return false;
  }
  if (IsInside(source))
  {
    // The constructor calls Set again, but on a new object whose storage cannot hold source, so
    // this goes one level deep.
    const XSTRING copy(source, count);
    return Set(copy);
  }
  Empty();
  if (!ReAllocBuffer(count))
  {
    return false;
  }
  if (count)
  {
    memcpy(text, source, count * sizeof(XCHAR));
  }
  return true;
}

// Copies the full length, zeros included. The old text is not dropped first, so a block that is
// large enough is reused and the string keeps its text when the allocation fails.
bool XSTRING::Set(const XSTRING& other)
{
  if (&other == this)
  {
    return true;
  }
  const int count = other.GetSize();
  if (!ReAllocBuffer(count))
  {
    return false;
  }
  if (count)
  {
    memcpy(text, other.text, count * sizeof(XCHAR));
  }
  return true;
}

bool XSTRING::Set(const uint16_t* source)
{
  if (!source)
  {
    FreeBuffer();
    return false;
  }
  if (IsInside(source))
  {
    const XSTRING copy(source);
    return Set(copy);
  }
  const int length = GetTextSize(source);
  FreeBuffer();
  if (!ReAllocBuffer(length))
  {
    return false;
  }
  for (int index = 0; index < length; index++)
  {
    text[index] = static_cast<XCHAR>(source[index]);
  }
  return true;
}

// Goes through the terminated form, so a 0 character reads as an empty text and leaves the string
// without storage, with true as the answer.
bool XSTRING::Set(XCHAR character)
{
  const XCHAR single[2] = {character, 0};
  return Set(single);
}

// Bytes are widened without a sign: 0xE9 becomes 0x00E9 here, but 0xFFE9 through the char
// overload. Text built in the two ways does not compare equal for bytes from 0x80 up. Zero bytes
// are stored.
bool XSTRING::Set(const uint8_t* bytes, int count)
{
  if (!bytes || count < 0)
  {
    FreeBuffer();
    return false;
  }
  if (IsInside(bytes))
  {
    XSTRING copy;
    copy.Set(bytes, count);
    return Set(copy);
  }
  Empty();
  if (!ReAllocBuffer(count))
  {
    return false;
  }
  for (int index = 0; index < count; index++)
  {
    text[index] = bytes[index];
  }
  return true;
}

// Keeps the low 16 bits of each value, so 0x00010041 is stored as 0x0041.
bool XSTRING::Set(const uint32_t* values, int count)
{
  if (!values || count < 0)
  {
    FreeBuffer();
    return false;
  }
  if (IsInside(values))
  {
    XSTRING copy;
    copy.Set(values, count);
    return Set(copy);
  }
  Empty();
  if (!ReAllocBuffer(count))
  {
    return false;
  }
  for (int index = 0; index < count; index++)
  {
    text[index] = static_cast<XCHAR>(values[index] & 0xFFFF);
  }
  return true;
}

// ---- Appending ----

int XSTRING::AppendPosition() const
{
  // A string grown with zeros (SetSize, AdjustSize) is written from its first 0 character.
  // Only then is the text scanned, so appending stays cheap on long strings.
  if (!text || size == 0 || text[size - 1] != 0)
  {
    return GetSize();
  }
  // For a string of 64 zeros in which "ab" was written this answers 2, so the next append
  // overwrites the first 0.
  return GetTextSize(text);
}

// The wide appends end here. The length grows by count even when writing starts at an earlier 0:
// with length 10 and the text "abc", adding two characters writes positions 3 and 4 and makes the
// length 12, leaving zeros behind the text.
bool XSTRING::AddCharacters(const XCHAR* characters, int count)
{
  if (count <= 0)
  {
    return false;
  }
  if (IsInside(characters))
  {
    // The resize below may move the block and free the one that characters points into, so the
    // part to add is copied out first.
    const XSTRING copy(characters, count);
    return AddCharacters(copy.text, count);
  }
  // This has to be read before the resize, which puts new zeros at the end. For the three
  // characters 'a', 0, 'b' it gives 3; afterwards the last character would be 0 and the scan would
  // answer 1, overwriting the 'b'.
  const int position = AppendPosition();
  if (!ReAllocBuffer(GetSize() + count))
  {
    return false;
  }
  memcpy(text + position, characters, count * sizeof(XCHAR));
  return true;
}

// Adds the full length of other, including zeros after its text. Adding a string to itself works,
// because AddCharacters recognises its own block and copies first.
bool XSTRING::Add(const XSTRING& other)
{
  if (other.IsEmpty())
  {
    return false;
  }
  return AddCharacters(other.text, other.GetSize());
}

bool XSTRING::Add(const XCHAR* source)
{
  if (!source || !source[0])
  {
    return false;
  }
  return AddCharacters(source, GetTextSize(source));
}

// A 0 is refused with false. Code that builds a result character by character relies on this to
// drop zeros.
bool XSTRING::Add(XCHAR character)
{
  if (!character)
  {
    return false;
  }
  return AddCharacters(&character, 1);
}

bool XSTRING::Add(const char* source)
{
  if (!source || !source[0])
  {
    return false;
  }
  const int length = static_cast<int>(strlen(source));
  const int position = AppendPosition();
  if (!ReAllocBuffer(GetSize() + length))
  {
    return false;
  }
  for (int index = 0; index < length; index++)
  {
    text[position + index] = SignExtend(source[index]);
  }
  return true;
}

bool XSTRING::Add(const uint8_t* bytes, int count)
{
  if (!bytes || count <= 0)
  {
    return false;
  }
  if (IsInside(bytes))
  {
    XSTRING copy;
    copy.Set(bytes, count);
    return AddCharacters(copy.text, count);
  }
  // Bytes go behind the full length rather than to AppendPosition, so zeros at the end of the
  // string stay in front of them and added zero bytes keep their place.
  const int old = GetSize();
  if (!AdjustSize(old + count))
  {
    return false;
  }
  for (int index = 0; index < count; index++)
  {
    text[old + index] = bytes[index];
  }
  return true;
}

XSTRING& XSTRING::operator+=(const XSTRING& other)
{
  Add(other);
  return *this;
}

XSTRING& XSTRING::operator+=(const XCHAR* source)
{
  Add(source);
  return *this;
}

XSTRING& XSTRING::operator+=(const char* source)
{
  Add(source);
  return *this;
}

XSTRING& XSTRING::operator+=(XCHAR character)
{
  Add(character);
  return *this;
}

// The text is taken by value, so a string can be inserted into itself. A negative index means the
// front and one beyond the length turns into Add. Inserting "XY" into "abcd" at 1 gives "aXYbcd".
// The result is built apart, so a failed allocation leaves this string as it was.
bool XSTRING::Insert(XSTRING inserted, int index)
{
  if (inserted.IsEmpty())
  {
    return false;
  }
  const int current = GetSize();
  if (index > current)
  {
    return Add(inserted);
  }
  if (index < 0)
  {
    index = 0;
  }
  const int count = inserted.GetSize();
  XSTRING result;
  if (!result.ReAllocBuffer(current + count))
  {
    return false;
  }
  if (index)
  {
    memcpy(result.text, text, index * sizeof(XCHAR));
  }
  memcpy(result.text + index, inserted.text, count * sizeof(XCHAR));
  if (current > index)
  {
    memcpy(result.text + index + count, text + index, (current - index) * sizeof(XCHAR));
  }
  return Set(result);
}

// ---- Deletion and trimming ----

bool XSTRING::DeleteCharacters(int index, int count)
{
  // Removing nothing succeeds even on an empty string, which lets callers pass a computed count
  // without testing it. A count that runs past the end is cut to what is there.
  if (count == 0)
  {
    return true;
  }
  if (IsEmpty() || index < 0 || count < 0 || static_cast<uint32_t>(index) >= size)
  {
    return false;
  }
  const uint32_t first = static_cast<uint32_t>(index);
  uint32_t removed = static_cast<uint32_t>(count);
  if (removed > size - first)
  {
    removed = size - first;
  }
  memmove(text + first, text + first + removed, (size - first - removed) * sizeof(XCHAR));
  // Clears the places the tail has left, so that everything behind the new length is 0 again, as
  // later growth expects. Removing 2 characters at 1 from "abcdef" moves "def" to position 1 and
  // clears positions 4 and 5.
  memset(text + size - removed, 0, removed * sizeof(XCHAR));
  size -= removed;
  return true;
}

// Mode 0 removes the run of the character at the front, mode 1 the run at the end and mode 2 each
// occurrence; other modes change nothing. True means that the string had text to work on, not that
// something was removed.
bool XSTRING::DeleteCharacter(XCHAR character, int mode)
{
  if (IsEmpty())
  {
    return false;
  }
  switch (mode)
  {
  case 0:
  {
    uint32_t run = 0;
    while (run < size && text[run] == character)
    {
      run++;
    }
    DeleteCharacters(0, static_cast<int>(run));
    break;
  }
  case 1:
  {
    // The first character is never tested, so a string made only of the character keeps one.
    uint32_t last = size - 1;
    while (last > 0 && text[last] == character)
    {
      last--;
    }
    if (last + 1 < size)
    {
      DeleteCharacters(static_cast<int>(last + 1), static_cast<int>(size - last - 1));
    }
    break;
  }
  case 2:
  {
    // The kept characters are moved down within the same block. kept never runs ahead of index, so
    // no character is overwritten before it has been read. "a-b-c" without '-' becomes "abc" and
    // the two places behind it are cleared.
    uint32_t kept = 0;
    for (uint32_t index = 0; index < size; index++)
    {
      if (text[index] != character)
      {
        text[kept++] = text[index];
      }
    }
    memset(text + kept, 0, (size - kept) * sizeof(XCHAR));
    size = kept;
    break;
  }
  default:
    break;
  }
  return true;
}

// Besides characters of the set, start characters at the worked end go too. Mode 0 on "12  ab"
// with start 2 and a set of one space removes four, leaving "ab", and answers 4, the count
// removed. Mode 1 on "ab  12" with the same arguments leaves "ab" and answers 1, the index of the
// last character kept, or -1 when none is. Mode 2 filters everything from start on and answers 1.
// An empty string answers 0.
int XSTRING::DeleteCharacters(const XCHAR* set, int start, int mode)
{
  const int current = GetSize();
  if (current == 0)
  {
    return 0;
  }
  if (start < 0)
  {
    start = 0;
  }
  if (start > current)
  {
    start = current;
  }
  switch (mode)
  {
  case 0:
  {
    int end = start;
    while (end < current && InSet(set, text[end]))
    {
      end++;
    }
    DeleteCharacters(0, end);
    return end;
  }
  case 1:
  {
    int keep = current - start;
    while (keep > 0 && InSet(set, text[keep - 1]))
    {
      keep--;
    }
    DeleteCharacters(keep, current - keep);
    return keep - 1;
  }
  case 2:
  {
    uint32_t kept = 0;
    for (int index = start; index < current; index++)
    {
      if (!InSet(set, text[index]))
      {
        text[kept++] = text[index];
      }
    }
    memset(text + kept, 0, (current - kept) * sizeof(XCHAR));
    size = kept;
    return 1;
  }
  default:
    return 1;
  }
}

// Makes one DeleteCharacter pass for each kind, in the order of the table: a tab followed by two
// spaces and "x" loses the tab first and the spaces in the last pass. When a pass leaves nothing,
// the next one finds an empty string and the answer is false.
bool XSTRING::TrimWhiteSpace(int mode)
{
  static const XCHAR kinds[] = {9, 10, 13, 32};
  for (XCHAR kind : kinds)
  {
    if (!DeleteCharacter(kind, mode))
    {
      return false;
    }
  }
  return true;
}

bool XSTRING::DeleteWhiteSpace(int mode)
{
  if (mode < 0 || mode > 2)
  {
    return true;
  }
  // The two trimming modes go kind by kind; mode 2 uses the set overload, which removes the four
  // kinds in one pass over the text.
  if (mode < 2)
  {
    return TrimWhiteSpace(mode);
  }
  DeleteCharacters(XT("\t\n\r "), 0, 2);
  return true;
}

// ---- Case ----

bool XSTRING::Character_IsAlpha(XCHAR character)
{
  return Character_IsUpperCase(character) || Character_IsLowerCase(character);
}

bool XSTRING::Character_IsUpperCase(XCHAR character)
{
  const XCHAR low = character & 0xFF;
  return low >= 'A' && low <= 'Z';
}

bool XSTRING::Character_IsLowerCase(XCHAR character)
{
  const XCHAR low = character & 0xFF;
  return low >= 'a' && low <= 'z';
}

bool XSTRING::Character_IsNumber(XCHAR character)
{
  const XCHAR low = character & 0xFF;
  return low >= '0' && low <= '9';
}

XCHAR XSTRING::Character_ToUpperCase(XCHAR character)
{
  return Character_IsLowerCase(character) ? static_cast<XCHAR>((character & 0xFF) - 32) : character;
}

XCHAR XSTRING::Character_ToLowerCase(XCHAR character)
{
  return Character_IsUpperCase(character) ? static_cast<XCHAR>((character & 0xFF) + 32) : character;
}

// Counts 0 as white space, unlike Character_IsSpace. That one takes 9 to 13 and 32 instead, the
// same characters as isspace in the C locale, and so matches what sscanf skips.
bool XSTRING::Character_IsWhiteSpace(XCHAR character)
{
  return character == 0 || character == 9 || character == 10 || character == 13 || character == 32;
}

bool XSTRING::Character_IsSpace(XCHAR character)
{
  return (character >= 9 && character <= 13) || character == 32;
}

// Tests the whole character, whereas Character_IsNumber looks at the low byte: 0x0130 is no digit
// here.
bool XSTRING::Character_IsDigit(XCHAR character)
{
  return character >= '0' && character <= '9';
}

bool XSTRING::ToUpperCase()
{
  if (IsEmpty())
  {
    return false;
  }
  for (uint32_t index = 0; index < size; index++)
  {
    if (Character_IsAlpha(text[index]))
    {
      text[index] = Character_ToUpperCase(text[index]);
    }
  }
  return true;
}

bool XSTRING::ToLowerCase()
{
  if (IsEmpty())
  {
    return false;
  }
  for (uint32_t index = 0; index < size; index++)
  {
    if (Character_IsAlpha(text[index]))
    {
      text[index] = Character_ToLowerCase(text[index]);
    }
  }
  return true;
}

// ---- Comparison ----

int XSTRING::Compare(const XCHAR* other, int length, bool ignoreCase) const
{
  // The order is not alphabetical. Length decides first, so "b" comes before "aa"; with equal
  // lengths the last differing character decides, so "ab" is greater than "ba". Anything sorted
  // with this has to be searched with it too. A null text counts as length 0. The answer is 0 only
  // when length and characters agree, apart from case when that is ignored.
  const uint32_t mine = static_cast<uint32_t>(GetSize());
  const uint32_t theirs = other ? static_cast<uint32_t>(length) : 0;
  if (mine > theirs)
  {
    return 1;
  }
  if (mine < theirs)
  {
    return -1;
  }
  for (uint32_t index = mine; index-- > 0;)
  {
    XCHAR own = text[index];
    XCHAR their = other[index];
    if (ignoreCase && Character_IsAlpha(their))
    {
      own = Character_ToUpperCase(own);
      their = Character_ToUpperCase(their);
    }
    if (their < own)
    {
      return 1;
    }
    if (their > own)
    {
      return -1;
    }
  }
  return 0;
}

int XSTRING::Compare(const XCHAR* other, bool ignoreCase) const
{
  return Compare(other, GetTextSize(other), ignoreCase);
}

int XSTRING::Compare(const XSTRING& other, bool ignoreCase) const
{
  return Compare(other.Get(), other.GetSize(), ignoreCase);
}

// The narrow text is widened with SignExtend, so bytes from 0x80 up match text that was set from
// char but not text set from uint8_t.
int XSTRING::Compare(const char* other, bool ignoreCase) const
{
  const XSTRING wide(other);
  return Compare(wide, ignoreCase);
}

int XSTRING::Compare(const XCHAR* first, const XCHAR* second, bool ignoreCase)
{
  const XSTRING wide(first);
  return wide.Compare(second, ignoreCase);
}

bool XSTRING::operator==(const XSTRING& other) const
{
  return Compare(other, false) == 0;
}

// ---- Search, extraction, replacement ----

int XSTRING::Find(const XCHAR* searched, bool ignoreCase, int start) const
{
  // An empty or null searched text is never found. The test below also ensures that current -
  // length is not negative, so the inner loop stays within the string. "abc" in "ababc" fails at 0
  // on the third character and is found at 2.
  const int length = GetTextSize(searched);
  const int current = GetSize();
  if (length == 0 || IsEmpty() || length > current || start < 0 || start > current - length)
  {
    return -1;
  }
  for (int position = start; position <= current - length; position++)
  {
    int index = 0;
    for (; index < length; index++)
    {
      XCHAR own = text[position + index];
      XCHAR their = searched[index];
      if (ignoreCase && Character_IsAlpha(their))
      {
        own = Character_ToUpperCase(own);
        their = Character_ToUpperCase(their);
      }
      if (own != their)
      {
        break;
      }
    }
    if (index == length)
    {
      return position;
    }
  }
  return -1;
}

int XSTRING::Find(const XSTRING& searched, bool ignoreCase, int start) const
{
  // The searched string is passed as terminated text, so it ends at its first 0 even if its length
  // goes further.
  return Find(searched.Get(), ignoreCase, start);
}

// When searching backwards start counts from the end, but the answer still counts from the front.
// In "a,b,c" the last comma is found at 3 with start 0; with start 2 the search begins at the 'b'
// and answers 1.
int XSTRING::FindCharacter(XCHAR character, int start, bool backwards) const
{
  const int current = GetSize();
  if (start < 0 || start >= current)
  {
    return -1;
  }
  if (backwards)
  {
    for (int index = current - start - 1; index >= 0; index--)
    {
      if (text[index] == character)
      {
        return index;
      }
    }
    return -1;
  }
  for (int index = start; index < current; index++)
  {
    if (text[index] == character)
    {
      return index;
    }
  }
  return -1;
}

int XSTRING::FindDifferentCharacter(XCHAR character, int start, bool backwards) const
{
  const int current = GetSize();
  if (start < 0 || start >= current)
  {
    return -1;
  }
  if (backwards)
  {
    for (int index = current - start - 1; index >= 0; index--)
    {
      if (text[index] != character)
      {
        return index;
      }
    }
    return -1;
  }
  for (int index = start; index < current; index++)
  {
    if (text[index] != character)
    {
      return index;
    }
  }
  return -1;
}

int XSTRING::CountCharacter(XCHAR character, int start, bool backwards) const
{
  const int current = GetSize();
  if (start < 0 || start >= current)
  {
    return 0;
  }
  // Backwards, start leaves out that many characters at the end and counting begins at the front:
  // with length 5 and start 2 positions 0 to 2 are looked at.
  const int first = backwards ? 0 : start;
  const int last = backwards ? current - start - 1 : current - 1;
  int count = 0;
  for (int index = first; index <= last; index++)
  {
    if (text[index] == character)
    {
      count++;
    }
  }
  return count;
}

int XSTRING::CountCharacter(XCHAR character) const
{
  return CountCharacter(character, 0, false);
}

// Answers the length of the text, not -1, when none of the characters occurs, so the result can
// serve directly as the end of a piece. The search stops at the first 0.
int XSTRING::FindFirstOfCharacters(const XCHAR* set) const
{
  const int length = GetTextSize(Get());
  for (int index = 0; index < length; index++)
  {
    if (InSet(set, text[index]))
    {
      return index;
    }
  }
  return length;
}

// Copies the characters from start up to, but not including, end. The answer is the length of this
// string, not of the piece; an empty or outlying range gives -1 and leaves output alone. When
// output is this string, the piece is taken out first, because resizing output would cut the
// source.
int XSTRING::Copy(int start, int end, XSTRING& output) const
{
  const int current = GetSize();
  if (start < 0 || start >= end || end > current)
  {
    return -1;
  }
  if (&output == this)
  {
    const XSTRING piece(text + start, end - start);
    output.Set(piece);
    return current;
  }
  if (!output.ReAllocBuffer(end - start))
  {
    return -1;
  }
  memcpy(output.text, text + start, (end - start) * sizeof(XCHAR));
  return current;
}

int XSTRING::Copy(int start, XSTRING& output) const
{
  return Copy(start, GetSize(), output);
}

namespace
{
// Appends [start, end) of a text to output one character at a time, skipping 0 characters.
void AppendRange(const XCHAR* source, int start, int end, XSTRING& output)
{
  for (int index = start; index < end; index++)
  {
    output.Add(source[index]);
  }
}
} // namespace

// Puts the text between opening and closing in output and answers the position behind closing, at
// most the length, which can be the start of the next call. "a[b]c" with the two brackets gives
// "b" and 4. Without an opening text the piece begins at 0; an opening that is not found gives -1
// with output emptied. A missing closing takes the rest of the string.
int XSTRING::GetStringBetween(const XCHAR* opening, const XCHAR* closing, bool ignoreCase, int start,
                              XSTRING& output) const
{
  // The output may be this string: then work on a copy of the text.
  const XSTRING copy(&output == this ? *this : XSTRING());
  const XSTRING& source = &output == this ? copy : *this;
  output.Empty();
  const int current = source.GetSize();
  int begin = 0;
  if (GetTextSize(opening))
  {
    const int found = source.Find(opening, ignoreCase, start);
    if (found == -1)
    {
      return -1;
    }
    begin = found + GetTextSize(opening);
  }
  int end = current;
  const int closingLength = GetTextSize(closing);
  if (closingLength)
  {
    const int found = source.Find(closing, ignoreCase, begin);
    if (found != -1)
    {
      end = found;
    }
  }
  AppendRange(source.Get(), begin, end, output);
  const int result = end + closingLength;
  return result < current ? result : current;
}

// Takes the text from start up to closing, or up to the end when closing does not occur. "ab;cd"
// from 0 with ";" gives "ab" and 3, the position behind the semicolon. An empty piece, as when
// closing stands right at start, answers -1.
int XSTRING::GetStringUntil(int start, const XCHAR* closing, bool ignoreCase, XSTRING& output) const
{
  const XSTRING copy(&output == this ? *this : XSTRING());
  const XSTRING& source = &output == this ? copy : *this;
  output.Empty();
  const int current = source.GetSize();
  const int found = source.Find(closing, ignoreCase, start);
  const int end = found == -1 ? current : found;
  if (start < 0 || start >= end)
  {
    return -1;
  }
  AppendRange(source.Get(), start, end, output);
  const int result = end + GetTextSize(closing);
  return result < current ? result : current;
}

// Here end is a position, clipped to the length, and the clipped value is the answer. It is -1
// when opening is not found or nothing lies between it and end.
int XSTRING::GetStringFrom(const XCHAR* opening, int end, bool ignoreCase, int start, XSTRING& output) const
{
  const XSTRING copy(&output == this ? *this : XSTRING());
  const XSTRING& source = &output == this ? copy : *this;
  output.Empty();
  const int current = source.GetSize();
  const int found = source.Find(opening, ignoreCase, start);
  if (found == -1)
  {
    return -1;
  }
  const int begin = found + GetTextSize(opening);
  if (end > current)
  {
    end = current;
  }
  if (begin >= end)
  {
    return -1;
  }
  AppendRange(source.Get(), begin, end, output);
  return end;
}

int XSTRING::ReplaceFirst(const XCHAR* searched, const XCHAR* replacement)
{
  // Either text may point into this string, which the replacement changes.
  const XSTRING what(searched);
  const XSTRING with(replacement);
  const int found = Find(what, false, 0);
  if (found == -1)
  {
    return -1;
  }
  // An empty or null replacement is refused by Insert, which leaves just the deletion.
  DeleteCharacters(found, what.GetSize());
  Insert(with, found);
  return found;
}

// Answers the number of replacements. Unless the replacement holds the searched text, occurrences
// formed by joining the two sides are replaced too: taking "ab" out of "aabb" leaves "ab", which
// goes in a second round, so the count is 2. An empty searched text is never found and gives 0.
int XSTRING::ReplaceAll(const XCHAR* searched, const XCHAR* replacement)
{
  const XSTRING what(searched);
  const XSTRING with(replacement);
  const int length = what.GetSize();
  // A replacement holding the searched text would be matched again forever: resume after it.
  const bool resumeAfter = with.Find(what, false, 0) != -1;
  int count = 0;
  int from = 0;
  for (;;)
  {
    const int found = Find(what, false, from);
    if (found == -1)
    {
      return count;
    }
    DeleteCharacters(found, length);
    Insert(with, found);
    count++;
    // Searching again from the start finds nothing before found - length + 1: the text there
    // is unchanged and held no occurrence, so the search may begin at that point.
    from = resumeAfter ? found + with.GetSize() : (found - length + 1 > 0 ? found - length + 1 : 0);
  }
}

bool XSTRING::ReplaceCharacters(XCHAR character, XCHAR replacement)
{
  if (IsEmpty())
  {
    return false;
  }
  bool replaced = false;
  for (uint32_t index = 0; index < size; index++)
  {
    if (text[index] == character)
    {
      text[index] = replacement;
      replaced = true;
    }
  }
  return replaced;
}

// Works on whole pairs, so with an odd length the last character stays: "abcde" becomes "badce".
bool XSTRING::SwapCharacterPairs()
{
  if (IsEmpty())
  {
    return false;
  }
  for (uint32_t index = 0; index + 1 < size; index += 2)
  {
    const XCHAR first = text[index];
    text[index] = text[index + 1];
    text[index + 1] = first;
  }
  return true;
}

namespace
{
// Adds each non-empty piece between separators to the vector as a new string of type T.
template <class T> bool SplitInto(const XSTRING& string, XCHAR separator, XVECTOR<T*>& pieces)
{
  // Neighbouring separators give no empty pieces: "a,,b" gives two strings. The strings are
  // allocated here with new and are left to the holder of the vector, except one that could not be
  // added, which is deleted at once. Pieces added before a failure remain in the vector.
  const int current = string.GetSize();
  int position = 0;
  // Calls out to nothing: the pieces are strings.
  while (position < current)
  {
    int end = string.FindCharacter(separator, position);
    if (end == -1)
    {
      end = current;
    }
    if (end > position)
    {
      T* piece = new (std::nothrow) T();
      if (!piece)
      {
        return false;
      }
      string.Copy(position, end, *piece);
      if (!pieces.Add(piece))
      {
        delete piece;
        return false;
      }
    }
    position = end + 1;
  }
  return true;
}
} // namespace

bool XSTRING::Split(XCHAR separator, XVECTOR<XSTRING*>& pieces) const
{
  return SplitInto(*this, separator, pieces);
}

bool XSTRING::Split(XCHAR separator, XVECTOR<XFSTRING*>& pieces) const
{
  return SplitInto(*this, separator, pieces);
}

// ---- Other text forms ----

bool XSTRING::CreateOEM(char*& oem) const
{
  // The caller owns the block and releases it with delete[]. Keeping the low byte undoes
  // SignExtend, so 0xFFE9 becomes 0xE9 again. On failure oem is null.
  const int current = GetSize();
  oem = new (std::nothrow) char[current + 1];
  if (!oem)
  {
    return false;
  }
  for (int index = 0; index < current; index++)
  {
    oem[index] = static_cast<char>(text[index] & 0xFF);
  }
  oem[current] = 0;
  return true;
}

bool XSTRING::CreateWideCopy(XCHAR*& copy, bool swap) const
{
  // The caller owns the block and releases it with delete[]. With swap the two bytes of each
  // character change places, 0x1234 becoming 0x3412, and the closing 0 is the same either way.
  const int current = GetSize();
  copy = new (std::nothrow) XCHAR[current + 1];
  if (!copy)
  {
    return false;
  }
  for (int index = 0; index < current; index++)
  {
    const XCHAR character = text[index];
    copy[index] = swap ? static_cast<XCHAR>((character >> 8) | (character << 8)) : character;
  }
  copy[current] = 0;
  return true;
}

// Decodes in two passes, first counting characters to size the block and then filling it. The
// bytes E2 82 AC give 2, then 2 * 64 + 2 = 0x82, then 0x82 * 64 + 0x2C = 0x20AC. A refused input
// leaves the old text in place.
bool XSTRING::ConvertFromUTF8(const uint8_t* bytes, int count)
{
  if (!bytes || count <= 0)
  {
    return false;
  }
  // The resize could overwrite or free the very bytes being decoded, so they are moved to a block
  // of their own and decoded from there.
  if (IsInside(bytes))
  {
    uint8_t* copy = new (std::nothrow) uint8_t[count];
    if (!copy)
    {
      return false;
    }
    memcpy(copy, bytes, count);
    const bool result = ConvertFromUTF8(copy, count);
    delete[] copy;
    return result;
  }
  const auto isContinuation = [](uint8_t byte) { return byte >= 0x80 && byte <= 0xBF; };
  // Each byte that is not a continuation byte begins one character, whether well formed or not, so
  // this count is the exact length. The loop further down produces one character for each of them.
  int characters = 0;
  for (int index = 0; index < count; index++)
  {
    if (!isContinuation(bytes[index]))
    {
      characters++;
    }
  }
  if (characters == 0 || !ReAllocBuffer(characters))
  {
    return false;
  }
  int produced = 0;
  int index = 0;
  while (index < count && produced < characters)
  {
    const uint8_t lead = bytes[index++];
    // Continuation bytes with no sequence to belong to, at the start of the data or after a
    // complete one, are passed over. They were not counted above either.
    if (isContinuation(lead))
    {
      continue;
    }
    int needed = 0;
    uint32_t value = lead;
    if (lead >= 0xC0 && lead <= 0xDF)
    {
      needed = 1;
      value = lead & 0x1F;
    }
    else if (lead >= 0xE0 && lead <= 0xEF)
    {
      needed = 2;
      value = lead & 0x0F;
    }
    else if (lead >= 0xF0 && lead <= 0xF7)
    {
      needed = 3;
    }
    else if (lead >= 0xF8)
    {
      value = '?';
    }
    // Only continuation bytes that are really there are taken: a sequence cut short by the end
    // of the data or by another lead byte gives '?'.
    int taken = 0;
    while (taken < needed && index < count && isContinuation(bytes[index]))
    {
      value = (value << 6) | (bytes[index] & 0x3F);
      index++;
      taken++;
    }
    // A four-byte sequence stands for a character beyond 16 bits, so it becomes a single '?' even
    // when complete.
    if (taken < needed || needed == 3)
    {
      value = '?';
    }
    text[produced++] = static_cast<XCHAR>(value);
  }
  return true;
}

// Counts the bytes up to the first 0 without the closing 0 that ConvertToUTF8 writes, so a buffer
// needs one byte more than the answer.
int XSTRING::GetUTF8Size() const
{
  int bytes = 0;
  for (const XCHAR* character = Get(); *character; character++)
  {
    bytes += *character < 128 ? 1 : (*character <= 2047 ? 2 : 3);
  }
  return bytes;
}

// The buffer must hold GetUTF8Size() + 1 bytes; the size is not checked here. count does not
// include the closing 0. The character 0xE9 gives 0xC0 | 3 and 0x80 | 0x29, thus the bytes C3 A9.
// For an empty string count is 0 and the buffer is not touched.
bool XSTRING::ConvertToUTF8(uint8_t* buffer, int& count) const
{
  count = 0;
  if (!buffer || IsEmpty())
  {
    return false;
  }
  for (const XCHAR* character = Get(); *character; character++)
  {
    const XCHAR value = *character;
    if (value < 128)
    {
      buffer[count++] = static_cast<uint8_t>(value);
    }
    else if (value <= 2047)
    {
      buffer[count++] = static_cast<uint8_t>(0xC0 | (value >> 6));
      buffer[count++] = static_cast<uint8_t>(0x80 | (value & 0x3F));
    }
    else
    {
      buffer[count++] = static_cast<uint8_t>(0xE0 | (value >> 12));
      buffer[count++] = static_cast<uint8_t>(0x80 | ((value >> 6) & 0x3F));
      buffer[count++] = static_cast<uint8_t>(0x80 | (value & 0x3F));
    }
  }
  buffer[count] = 0;
  return true;
}

// The record must have 256 bytes: the length and up to 255 characters, each cut to its low byte.
// Longer text is cut at 255, and the bytes left over are zeros.
bool XSTRING::ConvertToPascal(uint8_t* record) const
{
  if (!record)
  {
    return false;
  }
  memset(record, 0, 256);
  const int length = GetSize() < 255 ? GetSize() : 255;
  record[0] = static_cast<uint8_t>(length);
  for (int index = 0; index < length; index++)
  {
    record[1 + index] = static_cast<uint8_t>(text[index] & 0xFF);
  }
  return true;
}

bool XSTRING::ConvertFromPascal(const uint8_t* record)
{
  if (!record || record[0] == 0)
  {
    return false;
  }
  int length = 0;
  while (length < record[0] && record[1 + length])
  {
    length++;
  }
  // The length byte allows 255 characters at most, so with the closing 0 the array is just large
  // enough. Reading also stops at a 0 before the stated length. Being set from char, bytes from
  // 0x80 up are widened by SignExtend.
  char narrow[256];
  memcpy(narrow, record + 1, length);
  narrow[length] = 0;
  return Set(narrow);
}

// memmove lets the two texts overlap. The destination must have room for the text and its closing
// 0, which is copied as well.
bool XSTRING::CopyText(XCHAR* destination, const XCHAR* source)
{
  if (!destination || !source)
  {
    return false;
  }
  memmove(destination, source, (GetTextSize(source) + 1) * sizeof(XCHAR));
  return true;
}

bool XSTRING::AppendText(XCHAR* destination, const XCHAR* source)
{
  if (!destination || !source)
  {
    return false;
  }
  return CopyText(destination + GetTextSize(destination), source);
}

// Exchanges the blocks without copying or allocating, so it cannot fail. Conversions use it as
// their last step: the finished result moves in and the old block is freed with the local string.
void XSTRING::Swap(XSTRING& other)
{
  XCHAR* const otherText = other.text;
  const uint32_t otherSize = other.size;
  const uint32_t otherCapacity = other.capacity;
  other.text = text;
  other.size = size;
  other.capacity = capacity;
  text = otherText;
  size = otherSize;
  capacity = otherCapacity;
}

// ---- Number masks and narrow copies for the C library ----

namespace
{
// The number a mask converts: what the writers print and the readers read.
enum class MASKKIND
{
  INTEGER32,
  INTEGER64,
  REAL
};

// The one conversion found in a mask: where it stands, its narrow form and its parts.
struct MASKSPEC
{
  // begin is the place of the '%' and end lies just behind the conversion letter, so the literal
  // text is what comes before begin and from end on.
  int begin = 0;
  int end = 0;
  // The directive alone, ended with 0, in the form snprintf takes. ParseMask refuses one that does
  // not fit.
  char narrow[24] = {};
  char conversion = 0;
  // How many 'h' and 'l' letters the directive has, 0 to 2 of each. Together with the conversion
  // letter they fix the C type that is printed or read.
  int shorts = 0;
  int longs = 0;
};

// A 0 character is found in no set, so loops that step over characters of a set stop by themselves
// at the end of a mask.
bool IsIn(XCHAR character, const char* set)
{
  for (; *set; set++)
  {
    if (character == static_cast<XCHAR>(*set))
    {
      return true;
    }
  }
  return false;
}

// Checks that a mask holds exactly one conversion of the given kind and nothing else that
// the C library would treat as a conversion ("%%" is literal text). Writers take flags, width
// and precision; readers a width only. No '*', no positional '$', no %n, %p, %s, %c or %[.
bool ParseMask(const XCHAR* mask, bool reading, MASKKIND kind, MASKSPEC& spec)
{
  // For the writing mask "%05lld km" the 0 is taken as a flag and the 5 as width, longs becomes 2
  // and the conversion 'd'; begin is 0, end is 6 and narrow is "%05lld". The rest is literal text.
  // A mask without a conversion is refused, as the number would have no place in it.
  if (!mask)
  {
    return false;
  }
  bool found = false;
  int index = 0;
  while (mask[index])
  {
    if (mask[index] != '%')
    {
      index++;
      continue;
    }
    if (mask[index + 1] == '%')
    {
      index += 2;
      continue;
    }
    // A second conversion would make the C library fetch an argument that is not passed, so one is
    // the limit.
    if (found)
    {
      return false;
    }
    found = true;
    spec.begin = index;
    index++;
    if (!reading)
    {
      while (IsIn(mask[index], "-+ #0'"))
      {
        index++;
      }
    }
    int digits = 0;
    while (mask[index] >= '0' && mask[index] <= '9')
    {
      index++;
      digits++;
    }
    if (!reading && mask[index] == '.')
    {
      index++;
      while (mask[index] >= '0' && mask[index] <= '9')
      {
        index++;
        digits++;
      }
    }
    spec.shorts = 0;
    spec.longs = 0;
    while (mask[index] == 'h' && spec.shorts < 2)
    {
      index++;
      spec.shorts++;
    }
    // 'l' is looked for only where no 'h' came before. In "%hld" the 'l' is then taken for the
    // conversion letter and the mask is refused.
    while (spec.shorts == 0 && mask[index] == 'l' && spec.longs < 2)
    {
      index++;
      spec.longs++;
    }
    const XCHAR conversion = mask[index];
    const bool integer = IsIn(conversion, "diouxX");
    const bool real = IsIn(conversion, "fFeEgGaA");
    if (kind == MASKKIND::REAL)
    {
      // One 'l' is let through for real numbers: it changes nothing when printing, and when
      // reading it selects double instead of float.
      if (!real || spec.shorts || spec.longs > 1)
      {
        return false;
      }
    }
    else if (!integer || (!reading && (kind == MASKKIND::INTEGER64) != (spec.longs > 0)))
    {
      // When writing, the mask must have an 'l' exactly if the kind is INTEGER64, so "%d" is
      // refused for 64 bits and "%lld" for 32. When reading, the length is free, because
      // ScanInteger chooses its variable by it.
      return false;
    }
    index++;
    spec.end = index;
    const int length = spec.end - spec.begin;
    // Width and precision have 8 digits at most together, so each fits an int. The directive may
    // have up to 23 characters, which leaves the last of the 24 places for the closing 0.
    if (digits > 8 || length >= static_cast<int>(sizeof(spec.narrow)))
    {
      return false;
    }
    for (int copied = 0; copied < length; copied++)
    {
      spec.narrow[copied] = static_cast<char>(mask[spec.begin + copied]);
    }
    spec.narrow[length] = 0;
    spec.conversion = static_cast<char>(conversion);
  }
  return found;
}

// Narrow copy of wide text for the C library's scanf, kept on the stack when it is short.
// Characters above 0xFF become 0xFF, so that no wide character reads as an ASCII one.
class NARROWTEXT
{
public:
  NARROWTEXT() = default;
  // The object owns its heap block, and a copy would free the same block a second time.
  NARROWTEXT(const NARROWTEXT&) = delete;
  NARROWTEXT& operator=(const NARROWTEXT&) = delete;
  ~NARROWTEXT() { delete[] heap; }

  // Up to 255 characters stay in the local array; from 256 on the closing 0 would no longer fit
  // and the heap is used. It is meant to be called once for an object, as its users here do, since
  // it does not free an earlier block.
  bool Set(const XCHAR* source, int count)
  {
    char* target = local;
    if (count >= static_cast<int>(sizeof(local)))
    {
      heap = new (std::nothrow) char[count + 1];
      if (!heap)
      {
        return false;
      }
      target = heap;
    }
    for (int index = 0; index < count; index++)
    {
      target[index] = source[index] > 0xFF ? static_cast<char>(0xFF) : static_cast<char>(source[index]);
    }
    target[count] = 0;
    return true;
  }

  const char* Get() const { return heap ? heap : local; }

private:
  char local[256] = {};
  // Null as long as the text fits in local; Get uses that to tell which of the two holds it.
  char* heap = nullptr;
};

// Reads one integer with a checked narrow mask into the C type its length and conversion name,
// and answers it as 64 bits; 0 when nothing can be read.
uint64_t ScanInteger(const char* text, const char* mask, const MASKSPEC& spec)
{
  // sscanf writes as many bytes as the directive names, so the variable has to have exactly that
  // type; a smaller one would be written past its end. Signed values are widened with their sign:
  // "-1" read with "%hhd" gives 64 one bits, while "255" read with "%hhu" gives 255.
  const bool isSigned = spec.conversion == 'd' || spec.conversion == 'i';
  if (spec.shorts == 2)
  {
    signed char value = 0;
    unsigned char unsignedValue = 0;
    if (isSigned)
    {
      return sscanf(text, mask, &value) == 1 ? static_cast<uint64_t>(static_cast<int64_t>(value)) : 0;
    }
    return sscanf(text, mask, &unsignedValue) == 1 ? unsignedValue : 0;
  }
  if (spec.shorts == 1)
  {
    short value = 0;
    unsigned short unsignedValue = 0;
    if (isSigned)
    {
      return sscanf(text, mask, &value) == 1 ? static_cast<uint64_t>(static_cast<int64_t>(value)) : 0;
    }
    return sscanf(text, mask, &unsignedValue) == 1 ? unsignedValue : 0;
  }
  if (spec.longs == 2)
  {
    long long value = 0;
    unsigned long long unsignedValue = 0;
    if (isSigned)
    {
      return sscanf(text, mask, &value) == 1 ? static_cast<uint64_t>(value) : 0;
    }
    return sscanf(text, mask, &unsignedValue) == 1 ? unsignedValue : 0;
  }
  if (spec.longs == 1)
  {
    // long has 32 or 64 bits depending on the platform; the step through int64_t below keeps the
    // sign in both cases.
    long value = 0;
    unsigned long unsignedValue = 0;
    if (isSigned)
    {
      return sscanf(text, mask, &value) == 1 ? static_cast<uint64_t>(static_cast<int64_t>(value)) : 0;
    }
    return sscanf(text, mask, &unsignedValue) == 1 ? unsignedValue : 0;
  }
  int value = 0;
  unsigned int unsignedValue = 0;
  if (isSigned)
  {
    return sscanf(text, mask, &value) == 1 ? static_cast<uint64_t>(static_cast<int64_t>(value)) : 0;
  }
  return sscanf(text, mask, &unsignedValue) == 1 ? unsignedValue : 0;
}

// Reads one real number with a checked narrow mask: a float, or a double for an 'l' mask.
double ScanReal(const char* text, const char* mask, const MASKSPEC& spec)
{
  if (spec.longs)
  {
    double value = 0;
    return sscanf(text, mask, &value) == 1 ? value : 0;
  }
  float value = 0;
  return sscanf(text, mask, &value) == 1 ? value : 0;
}

// Appends a value printed with a checked mask: the conversion through the C library, the
// text around it as it stands ("%%" giving '%').
void PrintNumber(XSTRING& output, const XCHAR* mask, const MASKSPEC& spec, int64_t integer, double real)
{
  const auto addLiteral = [&output, mask](int begin, int end)
  {
    for (int index = begin; index < end; index++)
    {
      // Outside the directive ParseMask lets '%' stand only in pairs, so one is added here and its
      // partner is skipped below. "%d%%" with 50 gives "50%".
      output.Add(mask[index]);
      if (mask[index] == '%')
      {
        index++;
      }
    }
  };
  addLiteral(0, spec.begin);
  // snprintf cuts a longer result to 1023 characters and its closing 0, so a very large width in
  // the mask cannot run past the buffer.
  char buffer[1024];
  const bool isSigned = spec.conversion == 'd' || spec.conversion == 'i';
  if (IsIn(static_cast<XCHAR>(spec.conversion), "fFeEgGaA"))
  {
    snprintf(buffer, sizeof(buffer), spec.narrow, real);
  }
  else if (spec.longs == 2)
  {
    if (isSigned)
    {
      snprintf(buffer, sizeof(buffer), spec.narrow, static_cast<long long>(integer));
    }
    else
    {
      snprintf(buffer, sizeof(buffer), spec.narrow, static_cast<unsigned long long>(integer));
    }
  }
  else if (spec.longs == 1)
  {
    if (isSigned)
    {
      snprintf(buffer, sizeof(buffer), spec.narrow, static_cast<long>(integer));
    }
    else
    {
      snprintf(buffer, sizeof(buffer), spec.narrow, static_cast<unsigned long>(integer));
    }
  }
  else if (isSigned)
  {
    // Arguments passed through "..." must have the type the directive names, so the 64-bit value
    // is cut back to that type in each branch. Printed with "%x", -1 becomes the unsigned value
    // 4294967295 and gives "ffffffff".
    snprintf(buffer, sizeof(buffer), spec.narrow, static_cast<int>(integer));
  }
  else
  {
    snprintf(buffer, sizeof(buffer), spec.narrow, static_cast<unsigned int>(integer));
  }
  output.Add(buffer);
  addLiteral(spec.end, XSTRING::GetTextSize(mask));
}

// Writes a number into output (replacing it) with a mask, or a default mask when it is null.
bool WriteNumber(XSTRING& output, const XCHAR* mask, const XCHAR* defaultMask, MASKKIND kind, int64_t integer,
                 double real)
{
  MASKSPEC spec;
  const XCHAR* used = mask ? mask : defaultMask;
  // Built apart because the mask may point into output, and PrintNumber still reads the text
  // behind the directive after the number has been added. A refused mask leaves output without
  // storage.
  XSTRING result;
  if (!ParseMask(used, false, kind, spec))
  {
    output.FreeBuffer();
    return false;
  }
  PrintNumber(result, used, spec, integer, real);
  output.Set(result);
  return true;
}

// The characters the number readers accept when asked to check the whole text.
const XCHAR integerCharacters[] = u"0123456789-+";
const XCHAR realCharacters[] = u"0123456789-+.eE";
} // namespace

// ---- Byte buffer forms ----

bool XSTRING::Set(XBUFFER& buffer)
{
  const uint32_t count = buffer.GetSize();
  if (count == 0)
  {
    FreeBuffer();
    return true;
  }
  // Lengths are int in this class, so a larger buffer is refused before the old text is touched.
  if (count > static_cast<uint32_t>(INT32_MAX))
  {
    return false;
  }
  return Set(buffer.Get(), static_cast<int>(count));
}

bool XSTRING::Add(XBUFFER& buffer)
{
  const uint32_t count = buffer.GetSize();
  if (count == 0 || count > static_cast<uint32_t>(INT32_MAX))
  {
    return false;
  }
  return Add(buffer.Get(), static_cast<int>(count));
}

bool XSTRING::ConvertFromUTF8(XBUFFER& buffer)
{
  const uint32_t count = buffer.GetSize();
  if (count > static_cast<uint32_t>(INT32_MAX))
  {
    return false;
  }
  return ConvertFromUTF8(buffer.Get(), static_cast<int>(count));
}

bool XSTRING::ConvertToUTF8(XBUFFER& buffer) const
{
  if (IsEmpty())
  {
    return false;
  }
  buffer.Delete();
  // One byte more than the text needs is requested, because the overload called below writes a
  // closing 0.
  if (!buffer.Resize(static_cast<uint32_t>(GetUTF8Size()) + 1))
  {
    return false;
  }
  int count = 0;
  return ConvertToUTF8(buffer.Get(), count);
}

bool XSTRING::ConvertToXBuffer(XBUFFER& buffer) const
{
  const int current = GetSize();
  if (current == 0)
  {
    return true;
  }
  // Four bytes are requested for each character. The first test keeps that product within 32 bits.
  if (current > static_cast<int>(UINT32_MAX / 4) || !buffer.Resize(static_cast<uint32_t>(current) * 4))
  {
    return false;
  }
  return buffer.SetXSTRING(*this, 0);
}

bool XSTRING::ConvertFromXBuffer(XBUFFER& buffer)
{
  const uint32_t count = buffer.GetSize() / 4;
  if (count > static_cast<uint32_t>(INT32_MAX) || !AdjustSize(static_cast<int>(count)))
  {
    return false;
  }
  return count == 0 || buffer.GetXSTRING(*this, count, 0);
}

bool XSTRING::ConvertHexStringToBuffer(XBUFFER& buffer) const
{
  buffer.Delete();
  const int current = GetSize();
  // Takes two characters for each byte. With an odd length the last digit makes a byte by itself,
  // so "1AF" gives 0x1A and 0x0F. A pair that does not read as hexadecimal gives 0.
  for (int index = 0; index < current; index += 2)
  {
    const XSTRING pair(text + index, current - index < 2 ? current - index : 2);
    int32_t value = 0;
    pair.UnFormat(XT("%02X"), &value);
    if (!buffer.AddByte(static_cast<uint8_t>(value & 0xFF)))
    {
      return false;
    }
  }
  return true;
}

bool XSTRING::ConvertHexStringFromBuffer(XBUFFER& buffer, bool upperCase)
{
  XSTRING result;
  const uint32_t count = buffer.GetSize();
  const uint8_t* bytes = buffer.Get();
  char digits[4];
  for (uint32_t index = 0; index < count; index++)
  {
    // Small values are filled up to two digits, 0x0A giving "0A", so the text has exactly two
    // characters for each byte and can be split into pairs again.
    snprintf(digits, sizeof(digits), upperCase ? "%02X" : "%02x", static_cast<unsigned int>(bytes[index]));
    result.Add(digits);
  }
  Swap(result);
  return true;
}

// ---- Numbers to text ----

bool XSTRING::ConvertFromInt(int32_t value, const XCHAR* mask)
{
  return WriteNumber(*this, mask, XT("%d"), MASKKIND::INTEGER32, value, 0);
}

bool XSTRING::ConvertFromDWord(uint32_t value, const XCHAR* mask)
{
  return WriteNumber(*this, mask, XT("%u"), MASKKIND::INTEGER32, value, 0);
}

bool XSTRING::ConvertFromLongLong(int64_t value, const XCHAR* mask)
{
  return WriteNumber(*this, mask, XT("%lld"), MASKKIND::INTEGER64, value, 0);
}

bool XSTRING::ConvertFromFloat(float value, const XCHAR* mask)
{
  return WriteNumber(*this, mask, XT("%f"), MASKKIND::REAL, 0, value);
}

bool XSTRING::ConvertFromDouble(double value, const XCHAR* mask)
{
  // The default mask keeps six significant digits, so 1234567 becomes "1.23457e+06". Callers that
  // need more have to pass a mask with a precision.
  return WriteNumber(*this, mask, XT("%g"), MASKKIND::REAL, 0, value);
}

bool XSTRING::ConvertFromBoolean(bool value, bool upperCase)
{
  Set(value ? (upperCase ? XT("YES") : XT("yes")) : (upperCase ? XT("NO") : XT("no")));
  return true;
}

// ---- Text to numbers ----

namespace
{
// The common path of the checked readers: the mask's one conversion read from the narrow text
// from start. False when there is nothing to read or a check fails.
bool PrepareRead(const XSTRING& string, int start, const XCHAR* mask, const XCHAR* defaultMask, bool check,
                 const XCHAR* allowed, MASKKIND kind, MASKSPEC& spec, NARROWTEXT& text,
                 NARROWTEXT& narrowMask)
{
  const XCHAR* used = mask ? mask : defaultMask;
  if (string.IsEmpty() || start < 0 || start >= string.GetSize())
  {
    return false;
  }
  // The check covers the whole string, including what lies before start, so a text such as "a=12"
  // fails even when start points at the digits. White space is not in the allowed characters
  // either.
  if (check && !string.AreValidCharacters(allowed))
  {
    return false;
  }
  if (!ParseMask(used, true, kind, spec))
  {
    return false;
  }
  return text.Set(string.Get() + start, string.GetSize() - start) &&
         narrowMask.Set(used, XSTRING::GetTextSize(used));
}

uint64_t ReadInteger(const XSTRING& string, int start, const XCHAR* mask, const XCHAR* defaultMask,
                     bool check)
{
  MASKSPEC spec;
  NARROWTEXT text;
  NARROWTEXT narrowMask;
  // For reading, the kind only separates integers from reals, so INTEGER32 serves masks of each
  // length, 64-bit ones included.
  if (!PrepareRead(string, start, mask, defaultMask, check, integerCharacters, MASKKIND::INTEGER32, spec,
                   text, narrowMask))
  {
    return 0;
  }
  return ScanInteger(text.Get(), narrowMask.Get(), spec);
}

double ReadReal(const XSTRING& string, int start, const XCHAR* mask, const XCHAR* defaultMask, bool check)
{
  MASKSPEC spec;
  NARROWTEXT text;
  NARROWTEXT narrowMask;
  if (!PrepareRead(string, start, mask, defaultMask, check, realCharacters, MASKKIND::REAL, spec, text,
                   narrowMask))
  {
    return 0;
  }
  return ScanReal(text.Get(), narrowMask.Get(), spec);
}

// The leading number of a text for the fast readers, narrowed whole whatever its length: white
// space is skipped, then the run of characters that can belong to a number of the kind is taken
// (sign and digits for integers; for reals also '.', letters for exponents, hexadecimal digits,
// infinity and NaN, and NaN's parentheses and '_'). The C library stops inside that run where the
// number ends, so the run reads as the whole text would, and a text of separated numbers is
// never narrowed past the first. False when start lies outside the text or a long run cannot be
// allocated.
bool LeadingNumber(const XSTRING& string, int start, bool real, NARROWTEXT& token)
{
  const int current = string.GetSize();
  if (start < 0 || start >= current)
  {
    return false;
  }
  const XCHAR* text = string.Get();
  while (start < current && XSTRING::Character_IsSpace(text[start]))
  {
    start++;
  }
  const auto belongs = [real](XCHAR character)
  {
    if ((character >= '0' && character <= '9') || character == '+' || character == '-')
    {
      return true;
    }
    return real && ((character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z') ||
                    character == '.' || character == '(' || character == ')' || character == '_');
  };
  int length = 0;
  while (start + length < current && belongs(text[start + length]))
  {
    length++;
  }
  // For "  12,34" the token is "12", as the comma belongs to no number. An empty run still answers
  // true, but sscanf then converts nothing and the callers answer 0.
  return token.Set(text + start, length);
}
} // namespace

// The readers answer 0 both for a text that holds 0 and for one that cannot be read, is refused by
// the check or comes with a refused mask. A caller that must tell these apart has to test the text
// first.
int32_t XSTRING::ConvertToInt(int start, const XCHAR* mask, bool check) const
{
  return static_cast<int32_t>(ReadInteger(*this, start, mask, XT("%d"), check));
}

uint32_t XSTRING::ConvertToDWord(int start, const XCHAR* mask, bool check) const
{
  return static_cast<uint32_t>(ReadInteger(*this, start, mask, XT("%d"), check));
}

int64_t XSTRING::ConvertToLongLong(int start, const XCHAR* mask, bool check) const
{
  return static_cast<int64_t>(ReadInteger(*this, start, mask, XT("%lld"), check));
}

uint64_t XSTRING::ConvertToQWord(int start, const XCHAR* mask, bool check) const
{
  return ReadInteger(*this, start, mask, XT("%lld"), check);
}

float XSTRING::ConvertToFloat(int start, const XCHAR* mask, bool check) const
{
  return static_cast<float>(ReadReal(*this, start, mask, XT("%f"), check));
}

double XSTRING::ConvertToDouble(int start, const XCHAR* mask, bool check) const
{
  return ReadReal(*this, start, mask, XT("%lf"), check);
}

// Without a mask nothing has to be parsed, and only the leading number is narrowed instead of the
// rest of the string. Reading a long list number by number therefore does not copy the remainder
// each time.
int32_t XSTRING::ConvertToInt(int start) const
{
  NARROWTEXT token;
  int value = 0;
  return LeadingNumber(*this, start, false, token) && sscanf(token.Get(), "%d", &value) == 1 ? value : 0;
}

uint32_t XSTRING::ConvertToDWord(int start) const
{
  NARROWTEXT token;
  unsigned int value = 0;
  return LeadingNumber(*this, start, false, token) && sscanf(token.Get(), "%u", &value) == 1 ? value : 0;
}

int64_t XSTRING::ConvertToLongLong(int start) const
{
  NARROWTEXT token;
  long long value = 0;
  return LeadingNumber(*this, start, false, token) && sscanf(token.Get(), "%lld", &value) == 1 ? value : 0;
}

uint64_t XSTRING::ConvertToQWord(int start) const
{
  return static_cast<uint64_t>(ConvertToLongLong(start));
}

float XSTRING::ConvertToFloat(int start) const
{
  NARROWTEXT token;
  float value = 0;
  return LeadingNumber(*this, start, true, token) && sscanf(token.Get(), "%f", &value) == 1 ? value : 0;
}

double XSTRING::ConvertToDouble(int start) const
{
  NARROWTEXT token;
  double value = 0;
  return LeadingNumber(*this, start, true, token) && sscanf(token.Get(), "%lf", &value) == 1 ? value : 0;
}

// ---- Other conversions ----

bool XSTRING::ConvertToBoolean() const
{
  // Compare answers 0 for equal texts, hence the negations. Apart from the four words the string
  // is true unless it is exactly "0", so "00" and an empty string are true as well.
  if (!Compare(XT("yes"), true) || !Compare(XT("true"), true))
  {
    return true;
  }
  if (!Compare(XT("no"), true) || !Compare(XT("false"), true))
  {
    return false;
  }
  return Compare(XT("0")) != 0;
}

bool XSTRING::ConvertBaseToInt(int32_t& value, int base) const
{
  value = 0;
  const int current = GetSize();
  if (FindCharacter('.') != -1)
  {
    return false;
  }
  int index = 0;
  if (current >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
  {
    index = 2;
    base = 16;
  }
  // Unsigned arithmetic wraps by definition, so "FFFFFFFF" in base 16 ends as -1 and a longer
  // number keeps its low 32 bits. "1F" gives 1 * 16 + 15 = 31. On a wrong digit value stays 0 and
  // the answer is false; a "0x" in front has already replaced the caller's base by 16.
  uint32_t result = 0;
  for (; index < current; index++)
  {
    const XCHAR character = text[index];
    int digit = 0;
    if (character >= '0' && character <= '9')
    {
      digit = character - '0';
    }
    else if (character >= 'A' && character <= 'F')
    {
      digit = character - 'A' + 10;
    }
    else if (character >= 'a' && character <= 'f')
    {
      digit = character - 'a' + 10;
    }
    else
    {
      return false;
    }
    if (digit >= base)
    {
      return false;
    }
    result = result * static_cast<uint32_t>(base) + static_cast<uint32_t>(digit);
  }
  value = static_cast<int32_t>(result);
  return true;
}

bool XSTRING::ConvertToHexString(XSTRING& output, bool upperCase) const
{
  XSTRING result;
  char digits[8];
  for (int index = 0; index < GetSize(); index++)
  {
    // Two digits are the minimum, not the maximum: 0x41 gives "41", but 0x20AC gives "20AC". The
    // pairs line up with the characters only while these stay within 0xFF.
    snprintf(digits, sizeof(digits), upperCase ? "%02X" : "%02x", static_cast<unsigned int>(text[index]));
    result.Add(digits);
  }
  output.Swap(result);
  return true;
}

bool XSTRING::ConvertHexEscapes()
{
  if (IsEmpty())
  {
    return false;
  }
  XSTRING result;
  const int current = GetSize();
  for (int index = 0; index < current; index++)
  {
    if (text[index] == '\\' && index + 1 < current && text[index + 1] == 'x')
    {
      // The two characters after the 'x' (fewer at the end of the text) hold the code.
      const int digits = current - (index + 2) < 2 ? current - (index + 2) : 2;
      int32_t code = 0;
      if (digits > 0)
      {
        const XSTRING pair(text + index + 2, digits);
        code = pair.ConvertToInt(0, XT("%02X"), false);
      }
      // Add takes no 0 character, so an escape for code 0 leaves nothing in the result.
      result.Add(static_cast<XCHAR>(code & 0xFF));
      // Moves to the last digit used; the loop's own step then goes past it. In "\x41b" index goes
      // from 0 to 3 and the next character read is the 'b', giving "Ab".
      index += 1 + digits;
      continue;
    }
    result.Add(text[index]);
  }
  // When nothing is left of the text the string keeps its old content and the answer is false.
  if (result.IsEmpty())
  {
    return false;
  }
  Swap(result);
  return true;
}

namespace
{
// The position of a character in this table is its six-bit value, for writing and for reading, so
// the order must not change.
const char base64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
} // namespace

XCHAR XSTRING::GetBase64Character(int value)
{
  return value >= 0 && value < 64 ? static_cast<XCHAR>(base64Alphabet[value]) : 0;
}

// Characters outside the table answer 0, the same as 'A'. The '=' that fills up a text is one of
// them, and ConvertFromBase64 counts on it.
int XSTRING::GetBase64Value(XCHAR character)
{
  for (int value = 0; value < 64; value++)
  {
    if (static_cast<XCHAR>(base64Alphabet[value]) == character)
    {
      return value;
    }
  }
  return 0;
}

bool XSTRING::ConvertToBase64(XSTRING& output) const
{
  const int current = GetSize();
  // Four characters are needed for each group of three, an incomplete last group included: 5
  // characters give (5 + 2) / 3 * 4 = 8.
  XSTRING result((current + 2) / 3 * 4);
  for (int group = 0; group * 3 < current; group++)
  {
    const int first = group * 3;
    const uint32_t b0 = text[first] & 0xFF;
    // Places missing in the last group count as 0 bits, so that it too yields four characters; the
    // surplus ones are overwritten with '=' afterwards.
    const uint32_t b1 = first + 1 < current ? text[first + 1] & 0xFF : 0;
    const uint32_t b2 = first + 2 < current ? text[first + 2] & 0xFF : 0;
    const uint32_t bits = (b0 << 16) | (b1 << 8) | b2;
    for (int part = 0; part < 4; part++)
    {
      result.text[group * 4 + part] = GetBase64Character((bits >> (18 - 6 * part)) & 0x3F);
    }
  }
  // One character in the last group needs two '=', two need one. "Hi" has the bytes 48 69, so bits
  // is 0x486900 and gives the values 18, 6, 36 and 0, that is "SGkA", whose last character is
  // turned into '=' for "SGk=".
  const int fills = current % 3 == 0 ? 0 : (current % 3 == 1 ? 2 : 1);
  for (int fill = 0; fill < fills; fill++)
  {
    result.text[result.GetSize() - 1 - fill] = '=';
  }
  output.Swap(result);
  return true;
}

bool XSTRING::ConvertFromBase64(const XSTRING& input)
{
  // The input may be this string, which is emptied first.
  const XSTRING source(input);
  Empty();
  const int length = source.GetSize();
  if (source.IsEmpty())
  {
    return false;
  }
  XSTRING result;
  for (int group = 0; group == 0 || group * 4 < length; group++)
  {
    uint32_t bits = 0;
    for (int part = 0; part < 4; part++)
    {
      const int index = group * 4 + part;
      // Places beyond the end count as 0, just as '=' does, so a text without its closing '='
      // signs decodes to the same result.
      const XCHAR character = index < length ? static_cast<XCHAR>(source.text[index] & 0xFF) : 0;
      bits = (bits << 6) | static_cast<uint32_t>(GetBase64Value(character));
    }
    // Each group gives three bytes. The bytes that come from the filling are 0 and Add does not
    // take them, which is how "SGk=" ends as the two characters "Hi".
    result.Add(static_cast<XCHAR>((bits >> 16) & 0xFF));
    result.Add(static_cast<XCHAR>((bits >> 8) & 0xFF));
    result.Add(static_cast<XCHAR>(bits & 0xFF));
  }
  Swap(result);
  return true;
}

namespace
{
// The index is the number itself, 0 to 15. From 16 on the words are put together by
// AddNumberWords.
const XCHAR* const unitWords[] = {u"cero", u"uno",   u"dos",     u"tres",  u"cuatro", u"cinco",
                                  u"seis", u"siete", u"ocho",    u"nueve", u"diez",   u"once",
                                  u"doce", u"trece", u"catorce", u"quince"};
// The index is the tens digit. The first two entries are blanks that keep the positions right,
// since numbers below 20 are handled before this table is used.
const XCHAR* const tensWords[] = {u"",          u"",        u"veinte",  u"treinta", u"cuarenta",
                                  u"cincuenta", u"sesenta", u"setenta", u"ochenta", u"noventa"};

// Appends the Spanish words of a whole number.
void AddNumberWords(XSTRING& output, uint64_t value)
{
  // Goes down by size: each branch writes the words for the largest unit and calls itself for its
  // count and for the rest. 1234 gives "mil ", then 234 gives "doscientos", and the remaining 34
  // gives "treinta y cuatro".
  const uint64_t thousand = 1000;
  const uint64_t million = 1000000;
  // A million millions, as the Spanish word counts. A thousand millions has no word of its own and
  // comes out of the millions branch: 1000000000 gives "mil" and then " millones".
  const uint64_t billion = 1000000000000ull;
  // Adds the rest only when there is one. Without the test 2000 would read "dos mil cero", because
  // 0 by itself is written as "cero".
  const auto withRest = [&output](uint64_t rest)
  {
    if (rest)
    {
      output.Add(XT(" "));
      AddNumberWords(output, rest);
    }
  };
  if (value <= 15)
  {
    output.Add(unitWords[value]);
  }
  else if (value <= 19)
  {
    output.Add(XT("dieci"));
    AddNumberWords(output, value - 10);
  }
  else if (value == 20)
  {
    output.Add(XT("veinte"));
  }
  else if (value <= 29)
  {
    output.Add(XT("veinti"));
    AddNumberWords(output, value - 20);
  }
  else if (value < 100)
  {
    output.Add(tensWords[value / 10]);
    if (value % 10)
    {
      output.Add(XT(" y "));
      AddNumberWords(output, value % 10);
    }
  }
  else if (value == 100)
  {
    // Exactly 100 has a form of its own; from 101 to 199 the word is "ciento" followed by the
    // rest.
    output.Add(XT("cien"));
  }
  else if (value <= 199)
  {
    output.Add(XT("ciento "));
    AddNumberWords(output, value - 100);
  }
  else if (value < thousand && value % 100 == 0)
  {
    // The other hundreds are regular, the unit's word joined to "cientos", so 300 gives
    // "trescientos". These three are not and are written out.
    if (value == 500)
    {
      output.Add(XT("quinientos"));
    }
    else if (value == 700)
    {
      output.Add(XT("setecientos"));
    }
    else if (value == 900)
    {
      output.Add(XT("novecientos"));
    }
    else
    {
      AddNumberWords(output, value / 100);
      output.Add(XT("cientos"));
    }
  }
  else if (value < thousand)
  {
    // Rounds down to the full hundred, which the branch above handles: 742 gives 700,
    // "setecientos", and then the rest 42.
    AddNumberWords(output, value / 100 * 100);
    withRest(value % 100);
  }
  else if (value == thousand)
  {
    output.Add(XT("mil"));
  }
  else if (value <= 1999)
  {
    output.Add(XT("mil "));
    AddNumberWords(output, value % thousand);
  }
  else if (value < million)
  {
    AddNumberWords(output, value / thousand);
    output.Add(XT(" mil"));
    withRest(value % thousand);
  }
  else if (value < 2 * million)
  {
    output.Add(XT("un millon"));
    withRest(value % million);
  }
  else if (value < billion)
  {
    AddNumberWords(output, value / million);
    output.Add(XT(" millones"));
    withRest(value % million);
  }
  else if (value < 2 * billion)
  {
    output.Add(XT("un billon"));
    withRest(value % billion);
  }
  else
  {
    AddNumberWords(output, value / billion);
    output.Add(XT(" billones"));
    withRest(value % billion);
  }
}
} // namespace

bool XSTRING::ConvertNumberToWords(double value, bool integerPart, bool hundredths, double& integer,
                                   double& fraction)
{
  FreeBuffer();
  integer = GetIntegerPart(value);
  fraction = GetFractionalPart(value);
  // Whole numbers beyond 2^53 are no longer exact in a double.
  if (!(value >= 0) || value > 9007199254740992.0)
  {
    // Both parts have been answered by now, so the caller has them even when no words are made.
    // The first test is written as a negation so that NaN, which fails each comparison, is refused
    // along with negative numbers.
    return false;
  }
  if (integerPart)
  {
    if (integer == 0)
    {
      Set(XT("cero"));
      return false;
    }
    AddNumberWords(*this, static_cast<uint64_t>(integer));
  }
  if (hundredths)
  {
    // A binary fraction times 100 may come out slightly below the whole number, such as 28.99999
    // for 29. A remainder of about 0.9 or more is therefore raised to the next hundredth, while a
    // smaller one is dropped: 25.6 gives 25.
    const double scaled = fraction * 100;
    uint64_t cents = static_cast<uint64_t>(GetIntegerPart(scaled));
    if (GetFractionalPart(scaled) >= static_cast<double>(0.9f))
    {
      cents++;
    }
    if (cents == 0)
    {
      return false;
    }
    if (integerPart)
    {
      Add(XT(" con "));
    }
    AddNumberWords(*this, cents);
  }
  return true;
}

// ---- Formatting ----

namespace
{
// Longest conversion directive, the '%' included.
const int directiveLimit = 15;

// Field width of a text conversion: an optional sign and digits after the '%'; flags other
// than '-' and '+', a precision and length letters are ignored.
int TextFieldWidth(const XCHAR* directive)
{
  // Answers a negative width for left alignment: "%-12s" gives -12 and "%12s" gives 12. The bound
  // is tested before each further digit, so the result never exceeds 999999 and cannot overflow.
  int index = 1;
  bool left = false;
  if (directive[index] == '-' || directive[index] == '+')
  {
    left = directive[index] == '-';
    index++;
  }
  int width = 0;
  while (directive[index] >= '0' && directive[index] <= '9' && width < 100000)
  {
    width = width * 10 + (directive[index] - '0');
    index++;
  }
  return left ? -width : width;
}

// One 'l' is enough: formatting and scanning use a 64-bit argument for "%ld" as well as "%lld",
// whatever size long has on the platform. Callers must pass int64_t, or a pointer to one, for
// both.
bool HasLong(const XCHAR* directive)
{
  for (; *directive; directive++)
  {
    if (*directive == 'l')
    {
      return true;
    }
  }
  return false;
}
} // namespace

bool XSTRING::FormatArg(const XCHAR* format, va_list* args, bool html)
{
  // Built apart and swapped in at the end: the format and the text arguments may point into
  // this string.
  XSTRING result;
  // args is a pointer so that the caller's list itself moves on. Each supported directive must
  // take its argument, printed or not, or the ones after it would read the wrong values.
  if (!format || !args)
  {
    FreeBuffer();
    return false;
  }
  bool inTag = false;
  for (int index = 0; format[index]; index++)
  {
    const XCHAR character = format[index];
    if (character != '%')
    {
      // The translation for html applies to the characters of the format outside '<' and '>', so
      // the spaces between a tag's attributes stay. Text that comes from arguments is added as it
      // is.
      if (character == '\n' && html && !inTag)
      {
        result.Add(XT("<br />"));
      }
      else if (character == ' ' && html && !inTag)
      {
        result.Add(XT("&nbsp"));
      }
      else if (character > 128 && html && !inTag)
      {
        char entity[16];
        snprintf(entity, sizeof(entity), "&#%d", static_cast<int>(character));
        result.Add(entity);
      }
      else
      {
        if (character == '<')
        {
          inTag = true;
        }
        else if (character == '>')
        {
          inTag = false;
        }
        result.Add(character);
      }
      continue;
    }

    // The directive runs from the '%' through the first conversion character.
    int end = index + 1;
    while (format[end] && !IsIn(format[end], "%cCsSdiouxXgGfeEnp"))
    {
      end++;
    }
    // A '%' with no conversion letter behind it ends the formatting; what was built so far becomes
    // the result.
    if (!format[end])
    {
      break;
    }
    const XCHAR conversion = format[end];
    const int length = end - index + 1;
    XCHAR directive[directiveLimit + 1] = {};
    // An over-long directive prints nothing but still takes its argument.
    const bool usable = length <= directiveLimit;
    if (usable)
    {
      memcpy(directive, format + index, length * sizeof(XCHAR));
    }
    index = end;

    switch (conversion)
    {
    case '%':
      result.Add(XCHAR('%'));
      break;
    case 'c':
    case 'C':
    {
      // A 16-bit character is promoted to int when it is passed through "...", so it has to be
      // fetched as int.
      const XCHAR value = static_cast<XCHAR>(va_arg(*args, int) & 0xFFFF);
      if (usable)
      {
        result.Add(value);
      }
      break;
    }
    case 's':
    case 'S':
    {
      const XCHAR* value = va_arg(*args, const XCHAR*);
      if (!usable)
      {
        break;
      }
      XSTRING piece(value ? value : XT(""));
      // The sign gives the side and the size the length: "ab" gets three fills in front with "%5s"
      // and three behind with "%-5s". For html one fill is the whole entity text, which is why
      // AdjustSize is told to repeat all of it. A text longer than the width is not cut.
      const int width = TextFieldWidth(directive);
      const int wanted = width < 0 ? -width : width;
      if (wanted > piece.GetSize())
      {
        piece.AdjustSize(wanted, width > 0, html ? XT("&nbsp") : XT(" "), html);
      }
      result.Add(piece);
      break;
    }
    case 'd':
    case 'i':
    case 'o':
    case 'u':
    case 'x':
    case 'X':
    {
      MASKSPEC spec;
      if (HasLong(directive))
      {
        // Fetched before the directive is judged, so one that is over-long or refused by ParseMask
        // prints nothing but does not shift the arguments behind it.
        const int64_t value = va_arg(*args, int64_t);
        if (usable && ParseMask(directive, false, MASKKIND::INTEGER64, spec))
        {
          PrintNumber(result, directive, spec, value, 0);
        }
      }
      else
      {
        const int32_t value = va_arg(*args, int32_t);
        if (usable && ParseMask(directive, false, MASKKIND::INTEGER32, spec))
        {
          PrintNumber(result, directive, spec, value, 0);
        }
      }
      break;
    }
    case 'g':
    case 'G':
    case 'f':
    {
      double value = va_arg(*args, double);
      // %f prints at single precision.
      if (conversion == 'f')
      {
        value = static_cast<float>(value);
      }
      MASKSPEC spec;
      if (usable && ParseMask(directive, false, MASKKIND::REAL, spec))
      {
        PrintNumber(result, directive, spec, 0, value);
      }
      break;
    }
    default:
      // e, E, n and p are not supported: nothing printed, no argument taken.
      break;
    }
  }
  Swap(result);
  return true;
}

bool XSTRING::Format(const XCHAR* format, ...)
{
  va_list args;
  va_start(args, format);
  const bool result = FormatArg(format, &args, false);
  va_end(args);
  return result;
}

bool XSTRING::AddFormat(const XCHAR* format, ...)
{
  // The piece is finished before this string changes, so the format and the arguments may point
  // into it. The answer is that of the formatting; an empty piece adds nothing and still gives
  // true.
  XSTRING piece;
  va_list args;
  va_start(args, format);
  const bool result = piece.FormatArg(format, &args, false);
  va_end(args);
  Add(piece);
  return result;
}

// ---- Scanning ----

bool XSTRING::UnFormat(const XCHAR* format, ...) const
{
  // Walks through format and text side by side. For "12:34" and "%d:%d" the first number is read
  // at 0, the ':' ahead in the format moves position to 2, the literal steps over it to 3, and 34
  // is read there. Numbers that cannot be read are stored as 0 without making the answer false.
  if (IsEmpty() || !format || !format[0])
  {
    return false;
  }
  const int current = GetSize();
  bool refused = false;
  int position = 0;
  va_list args;
  va_start(args, format);
  int index = 0;
  while (format[index])
  {
    if (format[index] != '%')
    {
      // A literal format character stands for one text character, not compared.
      if (position < current)
      {
        position++;
      }
      index++;
      continue;
    }

    int end = index + 1;
    while (format[end] && !IsIn(format[end], "%cCdiouxXfgGsS[eEnp"))
    {
      end++;
    }
    if (!format[end])
    {
      break;
    }
    const XCHAR conversion = format[end];
    if (conversion == '[')
    {
      // The scan set runs to ']'; a ']' right after '[' or "[^" belongs to the set.
      end++;
      if (format[end] == '^')
      {
        end++;
      }
      if (format[end] == ']')
      {
        end++;
      }
      while (format[end] && format[end] != ']')
      {
        end++;
      }
      if (!format[end])
      {
        break;
      }
    }
    XCHAR directive[directiveLimit + 1] = {};
    const int length = end - index + 1;
    const bool usable = length <= directiveLimit;
    if (usable)
    {
      memcpy(directive, format + index, length * sizeof(XCHAR));
    }
    index = end + 1;
    if (conversion == '[')
    {
      // An 's' or "ls" written right behind a scan set counts as part of the directive; otherwise
      // it would be taken for a literal and use up a character of the text.
      if (format[index] == 's' || format[index] == 'S')
      {
        index++;
      }
      else if (format[index] == 'l' && (format[index + 1] == 's' || format[index + 1] == 'S'))
      {
        index += 2;
      }
    }

    switch (conversion)
    {
    case 'c':
    case 'C':
    {
      XCHAR* destination = va_arg(args, XCHAR*);
      if (destination && usable)
      {
        *destination = position < current ? text[position] : 0;
        if (position < current)
        {
          position++;
        }
      }
      break;
    }
    case 'd':
    case 'i':
    case 'o':
    case 'u':
    case 'x':
    case 'X':
      // A number leaves position where it is, since its reader does not tell how much it used. The
      // next literal in the format finds the place, so two numbers need a literal between them.
      if (HasLong(directive))
      {
        int64_t* destination = va_arg(args, int64_t*);
        if (destination && usable)
        {
          *destination = ConvertToLongLong(position, directive, false);
        }
      }
      else
      {
        int32_t* destination = va_arg(args, int32_t*);
        if (destination && usable)
        {
          *destination = ConvertToInt(position, directive, false);
        }
      }
      break;
    case 'f':
    {
      // The destination is a double, unlike with sscanf, where plain "%f" fills a float. The value
      // is read as a float and then widened.
      double* destination = va_arg(args, double*);
      if (destination && usable)
      {
        *destination = ConvertToFloat(position, directive, false);
      }
      break;
    }
    case 'g':
    case 'G':
    {
      double* destination = va_arg(args, double*);
      if (destination && usable)
      {
        *destination = ConvertToDouble(position, directive, false);
      }
      break;
    }
    case 's':
    case 'S':
    {
      XCHAR* destination = va_arg(args, XCHAR*);
      // The width is the only thing known about the destination, which must have room for that
      // many characters and a closing 0. An over-long directive counts as having no width.
      const int width = usable ? TextFieldWidth(directive) : 0;
      if (width <= 0)
      {
        // Without a width the destination's size is unknown: nothing is written.
        refused = true;
        break;
      }
      if (!destination)
      {
        break;
      }
      // The character that follows the directive in the format ends the field: "%10s;" on "ab;c"
      // takes "ab". White space does not end it, as it would with sscanf. With nothing behind the
      // directive the field runs to the width or the end of the text.
      const XCHAR stop = format[index];
      int taken = 0;
      while (taken < width && position + taken < current && (!stop || text[position + taken] != stop))
      {
        destination[taken] = text[position + taken];
        taken++;
      }
      destination[taken] = 0;
      position += taken;
      break;
    }
    case '[':
    {
      XCHAR* destination = va_arg(args, XCHAR*);
      const int width = usable ? TextFieldWidth(directive) : 0;
      // TextFieldWidth accepts a sign, but scanf directives have none, so it is refused before the
      // directive reaches sscanf.
      if (width <= 0 || directive[1] == '-' || directive[1] == '+')
      {
        refused = true;
        break;
      }
      if (!destination)
      {
        break;
      }
      // The set is matched by the C library on a narrow copy of at most width characters;
      // the characters matched are then copied from the wide text itself.
      const int available = current - position < width ? current - position : width;
      NARROWTEXT field;
      NARROWTEXT narrowDirective;
      XSTRING scanDirective(directive);
      // The added "%n" makes sscanf report how many characters the set matched. It is not counted
      // in sscanf's answer, so success is still 1. matched only gives sscanf a place to write; on
      // "abc123" a set of small letters reports 3, and "abc" is copied from the wide text.
      scanDirective.Add(XT("%n"));
      char* matched = new (std::nothrow) char[width + 1];
      if (!matched || !field.Set(text + position, available) ||
          !narrowDirective.Set(scanDirective.Get(), scanDirective.GetSize()))
      {
        delete[] matched;
        refused = true;
        break;
      }
      int count = 0;
      // When nothing matches, destination and position stay as they were.
      if (sscanf(field.Get(), narrowDirective.Get(), matched, &count) == 1 && count > 0)
      {
        memcpy(destination, text + position, count * sizeof(XCHAR));
        destination[count] = 0;
        position += count;
      }
      delete[] matched;
      break;
    }
    default:
      // %%, e, E, n and p take nothing.
      break;
    }

    // Resynchronise on the next literal format character: a number's length is not measured.
    if (format[index] && format[index] != '%')
    {
      // If the character does not occur any more, position stops at the end of the text; numbers
      // after that read as 0 and "%c" gives 0.
      while (position < current && text[position] != format[index])
      {
        position++;
      }
    }
  }
  va_end(args);
  return !refused;
}

// Hands the whole text and format to vsscanf after checking the format. The answer is the number
// of fields stored, or -1 for a refused format, in which case no argument was touched. Text
// destinations are char arrays here, not XCHAR ones as in UnFormat, and need room for the width
// and a closing 0.
int XSTRING::Scan(const XCHAR* format, ...) const
{
  if (!format)
  {
    return -1;
  }
  // Text conversions write char buffers and must carry a width; 'l' would make them write
  // 32-bit characters and 'm' would make the C library allocate.
  for (int index = 0; format[index]; index++)
  {
    if (format[index] != '%')
    {
      continue;
    }
    index++;
    if (format[index] == '%')
    {
      continue;
    }
    // With '*' nothing is stored, so such a conversion needs no width below.
    const bool suppressed = format[index] == '*';
    if (suppressed)
    {
      index++;
    }
    bool width = false;
    while (format[index] >= '0' && format[index] <= '9')
    {
      width = true;
      index++;
    }
    bool wide = false;
    while (IsIn(format[index], "hlLqjztm"))
    {
      if (format[index] == 'm')
      {
        return -1;
      }
      wide = wide || format[index] == 'l' || format[index] == 'L';
      index++;
    }
    const XCHAR conversion = format[index];
    if (!conversion)
    {
      break;
    }
    if (IsIn(conversion, "sScC[") && (wide || conversion == 'S' || conversion == 'C'))
    {
      return -1;
    }
    // "%c" is left out of this rule, because without a width it stores exactly one character.
    if ((conversion == 's' || conversion == '[') && !width && !suppressed)
    {
      return -1;
    }
    if (conversion == '[')
    {
      // Skip the set, which may hold '%'; a ']' right after '[' or "[^" belongs to it.
      index++;
      if (format[index] == '^')
      {
        index++;
      }
      if (format[index] == ']')
      {
        index++;
      }
      while (format[index] && format[index] != ']')
      {
        index++;
      }
      if (!format[index])
      {
        break;
      }
    }
  }
  // Both copies must live until vsscanf has returned, as it reads directly from them.
  NARROWTEXT narrowText;
  NARROWTEXT narrowFormat;
  if (!narrowText.Set(Get(), GetSize()) || !narrowFormat.Set(format, GetTextSize(format)))
  {
    return 0;
  }
  va_list args;
  va_start(args, format);
  const int fields = vsscanf(narrowText.Get(), narrowFormat.Get(), args);
  va_end(args);
  // vsscanf answers EOF, a negative value, when the text ends before the first conversion. That
  // becomes 0, which keeps -1 for a refused format.
  return fields < 0 ? 0 : fields;
}
