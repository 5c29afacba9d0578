#include "XString.h"

#include <cstring> // Required for: memcpy(), memmove(), strlen()
#include <new>     // Required for: std::nothrow

namespace
{
// What Get answers for a string without storage.
const XCHAR emptyText[1] = {0};

// Capacity for n characters: the next multiple of 64 strictly above n.
uint32_t CapacityFor(uint32_t n)
{
  return (n / 64 + 1) * 64;
}

// A narrow byte widened as a signed 8-bit value (0x80-0xFF become 0xFF80-0xFFFF).
XCHAR SignExtend(char byte)
{
  return static_cast<XCHAR>(static_cast<int16_t>(static_cast<signed char>(byte)));
}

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

XSTRING::XSTRING(int size)
{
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

void XSTRING::Clean()
{
  text = nullptr;
  size = 0;
  capacity = 0;
}

// ---- Storage ----

bool XSTRING::ReAllocBuffer(int n)
{
  if (n < 0)
  {
    return false;
  }
  if (n == 0)
  {
    FreeBuffer();
    return true;
  }
  const uint32_t count = static_cast<uint32_t>(n);
  if (!text)
  {
    const uint32_t newCapacity = CapacityFor(count);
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
    if (count < size)
    {
      memset(text + count, 0, (capacity + 1 - count) * sizeof(XCHAR));
    }
  }
  else
  {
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

bool XSTRING::Empty()
{
  if (IsEmpty())
  {
    return false;
  }
  FreeBuffer();
  return true;
}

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

bool XSTRING::AdjustSize(int n, bool padLeft, const XCHAR* fill, bool multiCharacter)
{
  const int current = GetSize();
  if (n < 0 || n == current)
  {
    return false;
  }
  if (n < current)
  {
    return DeleteCharacters(n, current - n);
  }
  const int fillLength = fill ? (multiCharacter ? GetTextSize(fill) : (fill[0] ? 1 : 0)) : 0;
  if (fillLength == 0)
  {
    return ReAllocBuffer(n);
  }
  const int fills = n - current;
  if (padLeft)
  {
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
  for (int index = 0; index < fills; index++)
  {
    if (!AddCharacters(fill, fillLength))
    {
      return false;
    }
  }
  return true;
}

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
  return text ? text : emptyText;
}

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

bool XSTRING::IsEmpty() const
{
  return !text || size == 0 || text[0] == 0;
}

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

bool XSTRING::IsInside(const void* pointer) const
{
  if (!text || !pointer)
  {
    return false;
  }
  const char* address = static_cast<const char*>(pointer);
  const char* begin = reinterpret_cast<const char*>(text);
  const char* end = reinterpret_cast<const char*>(text + capacity + 1);
  return address >= begin && address < end;
}

// ---- Assignment ----

bool XSTRING::Set(const char* source)
{
  if (!source)
  {
    FreeBuffer();
    return false;
  }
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

bool XSTRING::Set(const XCHAR* source, int count)
{
  if (!source || count < 0)
  {
    FreeBuffer();
    return false;
  }
  if (IsInside(source))
  {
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

bool XSTRING::Set(XCHAR character)
{
  const XCHAR single[2] = {character, 0};
  return Set(single);
}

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

bool XSTRING::AddCharacters(const XCHAR* characters, int count)
{
  if (count <= 0)
  {
    return false;
  }
  if (IsInside(characters))
  {
    const XSTRING copy(characters, count);
    return AddCharacters(copy.text, count);
  }
  const int position = GetTextSize(Get()) < GetSize() ? GetTextSize(Get()) : GetSize();
  if (!ReAllocBuffer(GetSize() + count))
  {
    return false;
  }
  memcpy(text + position, characters, count * sizeof(XCHAR));
  return true;
}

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
  const int position = GetTextSize(Get());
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
  memset(text + size - removed, 0, removed * sizeof(XCHAR));
  size -= removed;
  return true;
}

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

bool XSTRING::Character_IsWhiteSpace(XCHAR character)
{
  return character == 0 || character == 9 || character == 10 || character == 13 || character == 32;
}

bool XSTRING::Character_IsSpace(XCHAR character)
{
  return (character >= 9 && character <= 13) || character == 32;
}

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
  return Find(searched.Get(), ignoreCase, start);
}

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
  DeleteCharacters(found, what.GetSize());
  Insert(with, found);
  return found;
}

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

// ---- Other text forms ----

bool XSTRING::CreateOEM(char*& oem) const
{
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

bool XSTRING::ConvertFromUTF8(const uint8_t* bytes, int count)
{
  if (!bytes || count <= 0)
  {
    return false;
  }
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
    if (taken < needed || needed == 3)
    {
      value = '?';
    }
    text[produced++] = static_cast<XCHAR>(value);
  }
  return true;
}

int XSTRING::GetUTF8Size() const
{
  int bytes = 0;
  for (const XCHAR* character = Get(); *character; character++)
  {
    bytes += *character < 128 ? 1 : (*character <= 2047 ? 2 : 3);
  }
  return bytes;
}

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
  char narrow[256];
  memcpy(narrow, record + 1, length);
  narrow[length] = 0;
  return Set(narrow);
}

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
