/*
 * Builds the bytes of a section in memory and lays a tree of sections out as one run. Alloc fixes
 * the size; the number and text puts then all end in PutLittleEndian, which moves a single write
 * position. A refused put leaves a mark that stays until the next Alloc, so callers check once at
 * the end. A parent owns its children, and sizing and serialising walk them recursively.
 */
#include "ZEFSectionBlock.h"

#include <cstring> // Required for: memcpy()
#include <new>

ZEFSECTIONBLOCK::ZEFSECTIONBLOCK(ZEF_SECTION_TYPE value) : type(value), size(0), put(0), failed(false) {}

ZEFSECTIONBLOCK::~ZEFSECTIONBLOCK() = default;

bool ZEFSECTIONBLOCK::Alloc(uint64_t count)
{
  data.reset();
  size = 0;
  put = 0;
  failed = false;
  if (count == 0)
    return true;
  // Value-initialised: a byte no put reaches is 0, never what the heap held before.
  data.reset(new (std::nothrow) uint8_t[count]());
  if (!data)
    return false;
  size = count;
  return true;
}

void ZEFSECTIONBLOCK::PutLittleEndian(uint64_t value, uint32_t width)
{
  // The put position never passes size, so the subtraction cannot wrap. With 5 bytes allocated and
  // 4 put, a PutU32 is refused, and so is a PutU8 after it although it would fit: no later field
  // can land in the wrong place.
  if (failed || size - put < width)
  {
    failed = true;
    return;
  }
  for (uint32_t index = 0; index < width; index++)
    data[put + index] = static_cast<uint8_t>(value >> (8 * index));
  put += width;
}

void ZEFSECTIONBLOCK::PutU8(uint8_t value)
{
  PutLittleEndian(value, 1);
}

void ZEFSECTIONBLOCK::PutU16(uint16_t value)
{
  PutLittleEndian(value, 2);
}

void ZEFSECTIONBLOCK::PutU32(uint32_t value)
{
  PutLittleEndian(value, 4);
}

void ZEFSECTIONBLOCK::PutI64(int64_t value)
{
  PutLittleEndian(static_cast<uint64_t>(value), 8);
}

void ZEFSECTIONBLOCK::PutF32(float value)
{
  uint32_t bits;
  memcpy(&bits, &value, sizeof(bits));
  PutU32(bits);
}

void ZEFSECTIONBLOCK::PutF64(double value)
{
  uint64_t bits;
  memcpy(&bits, &value, sizeof(bits));
  PutLittleEndian(bits, 8);
}

uint64_t ZEFSECTIONBLOCK::GetTextLength(const XSTRING& text)
{
  return static_cast<uint64_t>(XSTRING::GetTextSize(text.Get()));
}

void ZEFSECTIONBLOCK::PutString(const XSTRING& text)
{
  const uint64_t length = GetTextLength(text);
  // Tested before the cast, which would turn a length of 65536 into a count of 0.
  if (length > UINT16_MAX)
  {
    failed = true;
    return;
  }
  PutU16(static_cast<uint16_t>(length));
  PutUnits(text);
}

void ZEFSECTIONBLOCK::PutUnits(const XSTRING& text)
{
  const XCHAR* units = text.Get();
  const uint64_t length = GetTextLength(text);
  for (uint64_t index = 0; index < length; index++)
    PutU16(static_cast<uint16_t>(units[index]));
}

bool ZEFSECTIONBLOCK::AddChild(ZEFSECTIONBLOCK* child)
{
  return InsertChild(GetChildCount(), child);
}

bool ZEFSECTIONBLOCK::InsertChild(uint32_t index, ZEFSECTIONBLOCK* child)
{
  // Owned at once, so the child is freed even if the insert throws. Refusing null here lets
  // callers pass the result of a failed WriteSection straight in.
  std::unique_ptr<ZEFSECTIONBLOCK> owned(child);
  if (!owned)
    return false;
  if (index > children.size())
    index = GetChildCount();
  children.insert(children.begin() + index, std::move(owned));
  return true;
}

ZEFSECTIONBLOCK* ZEFSECTIONBLOCK::GetChild(uint32_t index) const
{
  return index < children.size() ? children[index].get() : nullptr;
}

uint64_t ZEFSECTIONBLOCK::GetTotalSize() const
{
  uint64_t total = size;
  for (const std::unique_ptr<ZEFSECTIONBLOCK>& child : children)
    total += child->GetTotalSize();
  return total;
}

bool ZEFSECTIONBLOCK::Serialize(uint8_t* buffer, uint64_t buffersize, uint64_t& position) const
{
  for (const std::unique_ptr<ZEFSECTIONBLOCK>& child : children)
  {
    // The first test keeps the subtraction from wrapping, and subtracting avoids a sum that could
    // overflow.
    if (position > buffersize || child->size > buffersize - position)
      return false;
    if (child->size)
      memcpy(buffer + position, child->data.get(), child->size);
    position += child->size;
    // Depth first: a child's own children go out before its next sibling.
    if (!child->Serialize(buffer, buffersize, position))
      return false;
  }
  return true;
}
