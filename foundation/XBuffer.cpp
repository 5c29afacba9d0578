/*
 * Holds a growable block of bytes and reads or writes raw bytes, numbers, text, mask-described
 * records, padding, bit-packed values and base64 in it. The typed methods turn values into bytes
 * and go through Add, Insert, Extract, Get and Set, which take the mutex and hand over to an
 * unlocked twin; code already holding the mutex calls the twin directly. A requested position of
 * -1 stands for the current one. Adding, inserting and removing bytes rewind that position to 0,
 * while Get moves it past what was read. Integers follow a process-wide byte order flag; floats
 * keep the machine's order.
 */
#include "XBuffer.h"

#include "XByteOrder.h"
#include "XFactory.h"
#include "XMutex.h"
#include "XMutexLock.h"
#include "XRand.h"
#include "XString.h"
#include "XTrace.h"
#include "XVariant.h"

#include <algorithm> // Required for: std::reverse
#include <atomic>    // Required for: the process-wide swap flag
#include <cstring>   // Required for: memcpy, memmove, memset, memcmp
#include <new>       // Required for: std::nothrow
#include <vector>    // Required for: temporary copies of other buffers and records

namespace
{

// One flag serves the whole process, so changing it while buffers hold integers makes those read
// back reversed. Relaxed access is enough because no other data is published through it.
std::atomic<bool> swapIntegers{true};

// Swapping is its own inverse, so the same function serves writing and reading. With the flag set
// on little-endian hardware, 0x1234 is stored as 12 34.
uint16_t OrderWORD(uint16_t value)
{
  return swapIntegers.load(std::memory_order_relaxed) ? SwapWord(value) : value;
}

uint32_t OrderDWORD(uint32_t value)
{
  return swapIntegers.load(std::memory_order_relaxed) ? SwapDWord(value) : value;
}

uint64_t OrderQWORD(uint64_t value)
{
  return swapIntegers.load(std::memory_order_relaxed) ? SwapQWord(value) : value;
}

// Copied with memcpy since a field may start at any offset, where a direct 16-bit access could be
// misaligned; the other Put and Take helpers do the same.
void PutWORD(uint16_t value, uint8_t* bytes)
{
  value = OrderWORD(value);
  memcpy(bytes, &value, sizeof(value));
}

void PutDWORD(uint32_t value, uint8_t* bytes)
{
  value = OrderDWORD(value);
  memcpy(bytes, &value, sizeof(value));
}

void PutQWORD(uint64_t value, uint8_t* bytes)
{
  value = OrderQWORD(value);
  memcpy(bytes, &value, sizeof(value));
}

uint16_t TakeWORD(const uint8_t* bytes)
{
  uint16_t value;
  memcpy(&value, bytes, sizeof(value));
  return OrderWORD(value);
}

uint32_t TakeDWORD(const uint8_t* bytes)
{
  uint32_t value;
  memcpy(&value, bytes, sizeof(value));
  return OrderDWORD(value);
}

uint64_t TakeQWORD(const uint8_t* bytes)
{
  uint64_t value;
  memcpy(&value, bytes, sizeof(value));
  return OrderQWORD(value);
}

// Each character as a 32-bit integer in buffer byte order.
std::vector<uint8_t> EncodeXSTRING(const XSTRING& string)
{
  const uint32_t count = static_cast<uint32_t>(string.GetSize());
  const XCHAR* text = string.Get();
  // Four bytes per 16-bit character, so "AB" takes 8 bytes. An empty string gives no bytes, which
  // Add, Insert and Set refuse, so the XSTRING writers return false for it.
  std::vector<uint8_t> bytes(static_cast<size_t>(count) * 4);
  for (uint32_t index = 0; index < count; index++)
  {
    PutDWORD(text[index], &bytes[static_cast<size_t>(index) * 4]);
  }
  return bytes;
}

// Reads the decimal length that follows an A in a mask; false when it does not fit 32 bits.
bool ReadMaskLength(const XCHAR* mask, size_t& index, uint32_t& length)
{
  uint64_t value = 0;
  // Looks one character ahead and leaves index on the last digit, because the caller's loop steps
  // over it. An A without digits gives 0. Testing after every digit keeps value far below the
  // 64-bit limit.
  while (mask[index + 1] >= u'0' && mask[index + 1] <= u'9')
  {
    value = value * 10 + (mask[index + 1] - u'0');
    if (value > UINT32_MAX)
    {
      return false;
    }
    index++;
  }
  length = static_cast<uint32_t>(value);
  return true;
}

} // namespace

// The mutex is made only when thread safety is asked for and a global factory exists; otherwise it
// stays null.
XBUFFER::XBUFFER(bool threadSafe)
{
  Clean();
  XFACTORY* factory = XFACTORY::GetInstance();
  if (threadSafe && factory)
  {
    mutex = factory->CreateMutex();
  }
}

// A constructor cannot return the result of Resize; a failed allocation shows as a size of 0.
XBUFFER::XBUFFER(uint32_t size, bool threadSafe) : XBUFFER(threadSafe)
{
  Resize(size);
}

XBUFFER::~XBUFFER()
{
  {
    // The guard's scope closes before the mutex is deleted, since the guard still has to release
    // it.
    XMUTEXLOCK guard(mutex);
    delete[] data;
    data = nullptr;
  }
  if (mutex)
  {
    XFACTORY* factory = XFACTORY::GetInstance();
    // The factory may already be gone at shut-down, or may not take the mutex back; the mutex is
    // then deleted directly.
    if (!factory || !factory->DeleteMutex(mutex))
    {
      delete mutex;
    }
  }
  Clean();
}

// Resets the fields without freeing anything, so it fits only a new object or one whose block and
// mutex are already released.
void XBUFFER::Clean()
{
  data = nullptr;
  size = 0;
  capacity = 0;
  position = 0;
  nBits = 0;
  nBitsComplement = 0;
  nBitsFree = 0;
  padded = false;
  paddingBlock = 0;
  paddingCount = 0;
  mutex = nullptr;
}

bool XBUFFER::GetHardwareUseLittleEndian()
{
  return swapIntegers.load(std::memory_order_relaxed);
}

void XBUFFER::SetHardwareUseLittleEndian(bool swap)
{
  swapIntegers.store(swap, std::memory_order_relaxed);
}

uint32_t XBUFFER::GetSize()
{
  XMUTEXLOCK guard(mutex);
  return size;
}

// Moves the end within the allocated block without clearing bytes, moving the position or taking
// the lock. Growing beyond the capacity needs Resize.
bool XBUFFER::SetSize(uint32_t newSize)
{
  if (newSize > capacity)
  {
    return false;
  }
  size = newSize;
  return true;
}

// The pointer goes stale once the block is replaced or freed, as growing, inserting and deleting
// do.
uint8_t* XBUFFER::Get()
{
  return size ? data : nullptr;
}

bool XBUFFER::SetPosition(int32_t newPosition)
{
  // A position equal to size is allowed: it is where reading the last byte leaves it.
  if (newPosition < 0 || static_cast<uint32_t>(newPosition) > size)
  {
    return false;
  }
  position = newPosition;
  return true;
}

// Answers in 64 bits so that callers can add a 32-bit length without wrapping. Negative requests
// other than -1 come back unchanged and are refused by the range tests that follow.
int64_t XBUFFER::ResolvePosition(int32_t requested) const
{
  return requested == -1 ? position : requested;
}

// Pass lock as false only when the caller already holds the mutex or no other thread can reach the
// buffer.
bool XBUFFER::Resize(uint32_t newSize, bool lock)
{
  XMUTEXLOCK guard(lock ? mutex : nullptr);
  return ResizeUnlocked(newSize);
}

// Grows to exactly newSize, so appending in small pieces copies the content each time the capacity
// runs out. A failed allocation leaves everything as it was. Shrinking keeps the block, and
// success returns the position to 0 in either direction.
bool XBUFFER::ResizeUnlocked(uint32_t newSize)
{
  if (newSize > capacity)
  {
    uint8_t* block = new (std::nothrow) uint8_t[newSize]();
    if (!block)
    {
      return false;
    }
    if (data)
    {
      memcpy(block, data, size);
      delete[] data;
    }
    data = block;
    capacity = newSize;
  }
  else if (data)
  {
    // Clears what lies past the new end so that growing again within the capacity shows zeros: 4
    // bytes cut to 2 and resized to 4 end in two zero bytes.
    memset(data + newSize, 0, capacity - newSize);
  }
  size = newSize;
  position = 0;
  return true;
}

bool XBUFFER::Delete(bool lock)
{
  XMUTEXLOCK guard(lock ? mutex : nullptr);
  DeleteUnlocked();
  return true;
}

// Frees the block, unlike ResizeUnlocked(0), which keeps it for reuse. The padding and bit-packing
// state stay as they are.
void XBUFFER::DeleteUnlocked()
{
  delete[] data;
  data = nullptr;
  size = 0;
  capacity = 0;
  position = 0;
}

bool XBUFFER::Empty()
{
  return Delete(true);
}

bool XBUFFER::IsEmpty()
{
  return GetSize() == 0;
}

bool XBUFFER::Fill(uint8_t value)
{
  XMUTEXLOCK guard(mutex);
  if (!size)
  {
    return false;
  }
  memset(data, value, size);
  return true;
}

// An empty buffer counts as reversed, while Fill reports false for one.
bool XBUFFER::Reverse()
{
  XMUTEXLOCK guard(mutex);
  if (size)
  {
    std::reverse(data, data + size);
  }
  return true;
}

bool XBUFFER::Compare(const uint8_t* bytes, uint32_t length)
{
  XMUTEXLOCK guard(mutex);
  // Two empty contents do not compare equal: a zero length is refused here, and comparing a buffer
  // with itself follows the same rule.
  if (!bytes || !length || length != size)
  {
    return false;
  }
  return memcmp(data, bytes, length) == 0;
}

bool XBUFFER::Compare(XBUFFER& buffer)
{
  if (&buffer == this)
  {
    return GetSize() != 0;
  }
  // The other content is copied under its own mutex, which is released before this one is taken.
  // Holding both could deadlock two threads that compare the same pair in opposite order.
  std::vector<uint8_t> copy;
  {
    XMUTEXLOCK guard(buffer.mutex);
    copy.assign(buffer.data, buffer.data + buffer.size);
  }
  return Compare(copy.data(), static_cast<uint32_t>(copy.size()));
}

bool XBUFFER::Lock(bool lock)
{
  if (!mutex)
  {
    return false;
  }
  return lock ? mutex->Lock() : mutex->UnLock();
}

bool XBUFFER::IsBlocked()
{
  return mutex ? mutex->IsLocked() : false;
}

// ---------------------------------------------------------------------------------------------
// Raw bytes

bool XBUFFER::Add(const uint8_t* bytes, uint32_t length)
{
  XMUTEXLOCK guard(mutex);
  return AddUnlocked(bytes, length);
}

bool XBUFFER::AddUnlocked(const uint8_t* bytes, uint32_t length)
{
  // The subtraction detects a total above 32 bits without overflowing itself.
  if (!bytes || !length || length > UINT32_MAX - size)
  {
    return false;
  }
  const uint32_t oldSize = size;
  // Bytes taken from this buffer's own content survive the reallocation by their offset.
  const bool ownBytes = data && bytes >= data && bytes < data + size;
  const size_t ownOffset = ownBytes ? static_cast<size_t>(bytes - data) : 0;
  if (!ResizeUnlocked(oldSize + length))
  {
    return false;
  }
  // When 3 bytes at offset 4 of a full 10-byte buffer are added to it, the resize has already
  // freed the block that bytes points to, so they are taken from offset 4 of the new one.
  memcpy(data + oldSize, ownBytes ? data + ownOffset : bytes, length);
  return true;
}

bool XBUFFER::AddCopyOf(XBUFFER& buffer)
{
  // Another buffer without a mutex has nothing to lock and is read directly. Otherwise the bytes
  // are copied first, so that two mutexes are not held together and a buffer can be added to
  // itself.
  if (&buffer != this && !buffer.mutex)
  {
    return Add(buffer.data, buffer.size);
  }
  std::vector<uint8_t> copy;
  {
    XMUTEXLOCK guard(buffer.mutex);
    copy.assign(buffer.data, buffer.data + buffer.size);
  }
  return Add(copy.data(), static_cast<uint32_t>(copy.size()));
}

bool XBUFFER::Add(XBUFFER& buffer)
{
  return AddCopyOf(buffer);
}

bool XBUFFER::Add(XBUFFER* buffer)
{
  return buffer && AddCopyOf(*buffer);
}

bool XBUFFER::Insert(const uint8_t* bytes, uint32_t length, int32_t requested)
{
  XMUTEXLOCK guard(mutex);
  return InsertUnlocked(bytes, length, requested);
}

bool XBUFFER::InsertUnlocked(const uint8_t* bytes, uint32_t length, int32_t requested)
{
  const int64_t at = ResolvePosition(requested);
  // The position must name an existing byte, so inserting at the end or into an empty buffer is
  // refused; Add covers those cases.
  if (!bytes || !length || at < 0 || at >= size || length > UINT32_MAX - size)
  {
    return false;
  }
  const uint32_t newSize = size + length;
  // The result is assembled in a new block and the old one is freed after the copies, so bytes may
  // point into this buffer. Inserting 3 bytes at offset 2 of 5 copies 2 old, 3 new, then the last
  // 3 old ones. A failed allocation changes nothing.
  uint8_t* block = new (std::nothrow) uint8_t[newSize]();
  if (!block)
  {
    return false;
  }
  memcpy(block, data, at);
  memcpy(block + at, bytes, length);
  memcpy(block + at + length, data + at, size - at);
  delete[] data;
  data = block;
  size = newSize;
  capacity = newSize;
  position = 0;
  return true;
}

bool XBUFFER::InsertCopyOf(XBUFFER& buffer, int32_t requested)
{
  if (&buffer != this && !buffer.mutex)
  {
    return Insert(buffer.data, buffer.size, requested);
  }
  std::vector<uint8_t> copy;
  {
    XMUTEXLOCK guard(buffer.mutex);
    copy.assign(buffer.data, buffer.data + buffer.size);
  }
  return Insert(copy.data(), static_cast<uint32_t>(copy.size()), requested);
}

bool XBUFFER::Insert(XBUFFER& buffer, int32_t requested)
{
  return InsertCopyOf(buffer, requested);
}

bool XBUFFER::Insert(XBUFFER* buffer, int32_t requested)
{
  return buffer && InsertCopyOf(*buffer, requested);
}

uint32_t XBUFFER::Extract(uint8_t* destination, int32_t requested, uint32_t length)
{
  XMUTEXLOCK guard(mutex);
  return ExtractUnlocked(destination, requested, length);
}

// Removes up to length bytes and returns how many: asking for 4 at offset 8 of 10 gives 2. A null
// destination drops them.
uint32_t XBUFFER::ExtractUnlocked(uint8_t* destination, int32_t requested, uint32_t length)
{
  const int64_t at = ResolvePosition(requested);
  if (at < 0 || at >= size || !length)
  {
    return 0;
  }
  const uint32_t count = std::min<uint32_t>(length, size - static_cast<uint32_t>(at));
  if (destination)
  {
    memcpy(destination, data + at, count);
  }
  // Closing the gap moves bytes between overlapping ranges, hence memmove. The smaller size always
  // fits the capacity, so this resize cannot fail; it also zeroes the freed end.
  memmove(data + at, data + at + count, size - at - count);
  ResizeUnlocked(size - count);
  return count;
}

// Removes exactly length bytes or nothing.
bool XBUFFER::ExtractExact(uint8_t* destination, uint32_t length, int32_t requested)
{
  // The check and the removal share one lock, so another thread cannot shorten the content between
  // them.
  XMUTEXLOCK guard(mutex);
  const int64_t at = ResolvePosition(requested);
  if (at < 0 || at + length > size)
  {
    return false;
  }
  return ExtractUnlocked(destination, requested, length) == length;
}

bool XBUFFER::Get(uint8_t* destination, uint32_t length, int32_t requested)
{
  XMUTEXLOCK guard(mutex);
  return GetUnlocked(destination, length, requested);
}

bool XBUFFER::GetUnlocked(uint8_t* destination, uint32_t length, int32_t requested)
{
  const int64_t at = ResolvePosition(requested);
  if (!destination || !length || at < 0 || at + length > size)
  {
    return false;
  }
  memcpy(destination, data + at, length);
  // The position follows every successful read, also one at an explicit offset, so a later call
  // with -1 continues behind it.
  position = static_cast<int32_t>(at + length);
  return true;
}

uint8_t XBUFFER::GetByteAt(uint32_t index)
{
  XMUTEXLOCK guard(mutex);
  // A result of 0 may be a stored zero or an index past the end.
  const uint8_t value = index < size ? data[index] : 0;
  position++;
  return value;
}

bool XBUFFER::Set(const uint8_t* bytes, uint32_t length, int32_t requested)
{
  XMUTEXLOCK guard(mutex);
  return SetUnlocked(bytes, length, requested);
}

// Overwrites bytes inside the current size and never grows the buffer: a range that passes the end
// is refused whole. Null bytes write zeros.
bool XBUFFER::SetUnlocked(const uint8_t* bytes, uint32_t length, int32_t requested)
{
  const int64_t at = ResolvePosition(requested);
  if (!length || at < 0 || at + length > size)
  {
    return false;
  }
  if (bytes)
  {
    // The source may lie in this same buffer and overlap the target, which memcpy would not allow.
    memmove(data + at, bytes, length);
  }
  else
  {
    memset(data + at, 0, length);
  }
  // Only a write at the current position carries it along: from position 4, a DWORD written there
  // moves it to 8, while one written at 0 leaves it at 4.
  if (at == position)
  {
    position = static_cast<int32_t>(at + length);
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Typed values

bool XBUFFER::AddByte(uint8_t value)
{
  return Add(&value, 1);
}

bool XBUFFER::AddBool(bool value)
{
  return AddByte(value ? 1 : 0);
}

bool XBUFFER::AddWORD(uint16_t value)
{
  uint8_t bytes[2];
  PutWORD(value, bytes);
  return Add(bytes, sizeof(bytes));
}

bool XBUFFER::AddDWORD(uint32_t value)
{
  uint8_t bytes[4];
  PutDWORD(value, bytes);
  return Add(bytes, sizeof(bytes));
}

bool XBUFFER::AddQWORD(uint64_t value)
{
  uint8_t bytes[8];
  PutQWORD(value, bytes);
  return Add(bytes, sizeof(bytes));
}

// The bytes stay in the machine's own order; the swap flag has no effect on floats and doubles in
// any typed method.
bool XBUFFER::AddFloat(float value)
{
  uint8_t bytes[sizeof(float)];
  memcpy(bytes, &value, sizeof(bytes));
  return Add(bytes, sizeof(bytes));
}

bool XBUFFER::AddDouble(double value)
{
  uint8_t bytes[sizeof(double)];
  memcpy(bytes, &value, sizeof(bytes));
  return Add(bytes, sizeof(bytes));
}

bool XBUFFER::AddXSTRING(const XSTRING& string)
{
  const std::vector<uint8_t> bytes = EncodeXSTRING(string);
  return Add(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

bool XBUFFER::InsertByte(uint8_t value, int32_t requested)
{
  return Insert(&value, 1, requested);
}

bool XBUFFER::InsertBool(bool value, int32_t requested)
{
  return InsertByte(value ? 1 : 0, requested);
}

bool XBUFFER::InsertWORD(uint16_t value, int32_t requested)
{
  uint8_t bytes[2];
  PutWORD(value, bytes);
  return Insert(bytes, sizeof(bytes), requested);
}

bool XBUFFER::InsertDWORD(uint32_t value, int32_t requested)
{
  uint8_t bytes[4];
  PutDWORD(value, bytes);
  return Insert(bytes, sizeof(bytes), requested);
}

bool XBUFFER::InsertQWORD(uint64_t value, int32_t requested)
{
  uint8_t bytes[8];
  PutQWORD(value, bytes);
  return Insert(bytes, sizeof(bytes), requested);
}

bool XBUFFER::InsertFloat(float value, int32_t requested)
{
  uint8_t bytes[sizeof(float)];
  memcpy(bytes, &value, sizeof(bytes));
  return Insert(bytes, sizeof(bytes), requested);
}

bool XBUFFER::InsertDouble(double value, int32_t requested)
{
  uint8_t bytes[sizeof(double)];
  memcpy(bytes, &value, sizeof(bytes));
  return Insert(bytes, sizeof(bytes), requested);
}

bool XBUFFER::InsertXSTRING(const XSTRING& string, int32_t requested)
{
  const std::vector<uint8_t> bytes = EncodeXSTRING(string);
  return Insert(bytes.data(), static_cast<uint32_t>(bytes.size()), requested);
}

// The typed extractors build on ExtractExact, so value changes only when the whole field was
// present, and a field cut short by the end stays in the buffer.
bool XBUFFER::ExtractByte(uint8_t& value, int32_t requested)
{
  return ExtractExact(&value, 1, requested);
}

bool XBUFFER::ExtractBool(bool& value, int32_t requested)
{
  uint8_t byte;
  if (!ExtractExact(&byte, 1, requested))
  {
    return false;
  }
  value = byte != 0;
  return true;
}

bool XBUFFER::ExtractWORD(uint16_t& value, int32_t requested)
{
  uint8_t bytes[2];
  if (!ExtractExact(bytes, sizeof(bytes), requested))
  {
    return false;
  }
  value = TakeWORD(bytes);
  return true;
}

bool XBUFFER::ExtractDWORD(uint32_t& value, int32_t requested)
{
  uint8_t bytes[4];
  if (!ExtractExact(bytes, sizeof(bytes), requested))
  {
    return false;
  }
  value = TakeDWORD(bytes);
  return true;
}

bool XBUFFER::ExtractQWORD(uint64_t& value, int32_t requested)
{
  uint8_t bytes[8];
  if (!ExtractExact(bytes, sizeof(bytes), requested))
  {
    return false;
  }
  value = TakeQWORD(bytes);
  return true;
}

bool XBUFFER::ExtractFloat(float& value, int32_t requested)
{
  uint8_t bytes[sizeof(float)];
  if (!ExtractExact(bytes, sizeof(bytes), requested))
  {
    return false;
  }
  memcpy(&value, bytes, sizeof(bytes));
  return true;
}

bool XBUFFER::ExtractDouble(double& value, int32_t requested)
{
  uint8_t bytes[sizeof(double)];
  if (!ExtractExact(bytes, sizeof(bytes), requested))
  {
    return false;
  }
  memcpy(&value, bytes, sizeof(bytes));
  return true;
}

bool XBUFFER::ExtractXSTRING(XSTRING& string, int32_t requested, uint32_t count)
{
  // Emptied before any check, so a refused call does not leave the old text behind.
  string.Empty();
  XMUTEXLOCK guard(mutex);
  const int64_t at = ResolvePosition(requested);
  if (at < 0 || at >= size)
  {
    return false;
  }
  const uint64_t length = static_cast<uint64_t>(count) * 4;
  if (length > static_cast<uint64_t>(size - at))
  {
    // When fewer bytes remain than count needs, everything from the position to the end is removed
    // although the call fails: count 3 needs 12 bytes, and the 10 that are left are all dropped.
    ExtractUnlocked(nullptr, requested, size);
    return false;
  }
  std::vector<uint8_t> bytes(length);
  ExtractUnlocked(bytes.data(), requested, static_cast<uint32_t>(length));
  std::vector<XCHAR> text(count);
  for (uint32_t index = 0; index < count; index++)
  {
    // Each character was widened to 32 bits when written; the low 16 bits give it back.
    text[index] = static_cast<XCHAR>(TakeDWORD(&bytes[static_cast<size_t>(index) * 4]));
  }
  // A count of 0 removes nothing and returns false.
  return count && string.Set(text.data(), static_cast<int>(count));
}

bool XBUFFER::GetByte(uint8_t& value, int32_t requested)
{
  return Get(&value, 1, requested);
}

bool XBUFFER::GetBool(bool& value, int32_t requested)
{
  uint8_t byte;
  if (!Get(&byte, 1, requested))
  {
    return false;
  }
  value = byte != 0;
  return true;
}

bool XBUFFER::GetWORD(uint16_t& value, int32_t requested)
{
  uint8_t bytes[2];
  if (!Get(bytes, sizeof(bytes), requested))
  {
    return false;
  }
  value = TakeWORD(bytes);
  return true;
}

bool XBUFFER::GetDWORD(uint32_t& value, int32_t requested)
{
  uint8_t bytes[4];
  if (!Get(bytes, sizeof(bytes), requested))
  {
    return false;
  }
  value = TakeDWORD(bytes);
  return true;
}

bool XBUFFER::GetQWORD(uint64_t& value, int32_t requested)
{
  uint8_t bytes[8];
  if (!Get(bytes, sizeof(bytes), requested))
  {
    return false;
  }
  value = TakeQWORD(bytes);
  return true;
}

bool XBUFFER::GetFloat(float& value, int32_t requested)
{
  uint8_t bytes[sizeof(float)];
  if (!Get(bytes, sizeof(bytes), requested))
  {
    return false;
  }
  memcpy(&value, bytes, sizeof(bytes));
  return true;
}

bool XBUFFER::GetDouble(double& value, int32_t requested)
{
  uint8_t bytes[sizeof(double)];
  if (!Get(bytes, sizeof(bytes), requested))
  {
    return false;
  }
  memcpy(&value, bytes, sizeof(bytes));
  return true;
}

bool XBUFFER::GetXSTRING(XSTRING& string, uint32_t count, int32_t requested)
{
  // The characters replace the first count of the string, which must already hold them.
  const uint32_t stringSize = static_cast<uint32_t>(string.GetSize());
  // The last test keeps the byte count, four per character, within 32 bits.
  if (!count || stringSize < count || count > UINT32_MAX / 4)
  {
    return false;
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(count) * 4);
  if (!Get(bytes.data(), static_cast<uint32_t>(bytes.size()), requested))
  {
    return false;
  }
  // Starting from the whole old text keeps what follows count: in a string of 5 with count 3, the
  // last two characters stay and the size remains 5.
  std::vector<XCHAR> text(string.Get(), string.Get() + stringSize);
  for (uint32_t index = 0; index < count; index++)
  {
    text[index] = static_cast<XCHAR>(TakeDWORD(&bytes[static_cast<size_t>(index) * 4]));
  }
  return string.Set(text.data(), static_cast<int>(stringSize));
}

bool XBUFFER::SetByte(uint8_t value, int32_t requested)
{
  return Set(&value, 1, requested);
}

bool XBUFFER::SetBool(bool value, int32_t requested)
{
  return SetByte(value ? 1 : 0, requested);
}

bool XBUFFER::SetWORD(uint16_t value, int32_t requested)
{
  uint8_t bytes[2];
  PutWORD(value, bytes);
  return Set(bytes, sizeof(bytes), requested);
}

bool XBUFFER::SetDWORD(uint32_t value, int32_t requested)
{
  uint8_t bytes[4];
  PutDWORD(value, bytes);
  return Set(bytes, sizeof(bytes), requested);
}

bool XBUFFER::SetQWORD(uint64_t value, int32_t requested)
{
  uint8_t bytes[8];
  PutQWORD(value, bytes);
  return Set(bytes, sizeof(bytes), requested);
}

bool XBUFFER::SetFloat(float value, int32_t requested)
{
  uint8_t bytes[sizeof(float)];
  memcpy(bytes, &value, sizeof(bytes));
  return Set(bytes, sizeof(bytes), requested);
}

bool XBUFFER::SetDouble(double value, int32_t requested)
{
  uint8_t bytes[sizeof(double)];
  memcpy(bytes, &value, sizeof(bytes));
  return Set(bytes, sizeof(bytes), requested);
}

// Overwrites four bytes per character. They must all lie inside the current size, or nothing is
// written.
bool XBUFFER::SetXSTRING(const XSTRING& string, int32_t requested)
{
  const std::vector<uint8_t> bytes = EncodeXSTRING(string);
  return Set(bytes.data(), static_cast<uint32_t>(bytes.size()), requested);
}

// ---------------------------------------------------------------------------------------------
// Mask records

bool XBUFFER::BuildRecord(XBUFFER& record, const XCHAR* mask, va_list& arguments)
{
  // Each known letter takes its arguments in order and appends one field; other characters are
  // passed over without taking any. Argument types cannot be checked, so they must match the mask.
  // "WA4B" takes an integer, a pointer and an integer and writes 2 + 4 + 1 bytes.
  for (size_t index = 0; mask[index]; index++)
  {
    bool written = true;
    switch (mask[index])
    {
    case u'A':
    {
      const uint8_t* bytes = nullptr;
      uint32_t length = 0;
      // AX takes the length as a second argument after the pointer, while A with digits carries it
      // in the mask.
      if (mask[index + 1] == u'X')
      {
        index++;
        bytes = va_arg(arguments, const uint8_t*);
        length = va_arg(arguments, uint32_t);
      }
      else
      {
        if (!ReadMaskLength(mask, index, length))
        {
          return false;
        }
        bytes = va_arg(arguments, const uint8_t*);
      }
      // A null pointer or a zero length adds nothing and is no error, whereas a null S or V
      // argument fails the record.
      if (bytes && length)
      {
        written = record.Add(bytes, length);
      }
      break;
    }
    case u'B':
      // Variadic calls promote small integers and bool to int, and float to double, so va_arg must
      // name the promoted types here and in the cases below.
      written = record.AddByte(static_cast<uint8_t>(va_arg(arguments, int)));
      break;
    case u'D':
      written = record.AddDWORD(va_arg(arguments, uint32_t));
      break;
    case u'F':
      written = record.AddFloat(static_cast<float>(va_arg(arguments, double)));
      break;
    case u'L':
      written = record.AddDouble(va_arg(arguments, double));
      break;
    case u'O':
      written = record.AddBool(va_arg(arguments, int) != 0);
      break;
    case u'Q':
      written = record.AddQWORD(va_arg(arguments, uint64_t));
      break;
    case u'S':
    {
      // The characters go in as they are in memory, with their terminating zero.
      XSTRING* string = va_arg(arguments, XSTRING*);
      if (!string)
      {
        return false;
      }
      const uint32_t count = static_cast<uint32_t>(string->GetSize());
      // "Hi" gives 6 bytes: two per character plus the zero. This differs from AddXSTRING, which
      // writes four per character in the flag's byte order and no terminator.
      written = (!count || record.Add(reinterpret_cast<const uint8_t*>(string->Get()), count * 2));
      const XCHAR zero = 0;
      written = written && record.Add(reinterpret_cast<const uint8_t*>(&zero), sizeof(zero));
      break;
    }
    case u'V':
    {
      // Type, a null flag, the size of the value's byte form, then those bytes.
      const XVARIANT* variant = va_arg(arguments, const XVARIANT*);
      if (!variant)
      {
        return false;
      }
      const uint32_t length = variant->GetData() ? variant->GetSize() : 0;
      // Nine bytes precede the value: 4 for the type, 1 for the flag and 4 for the length.
      // ReadRecord depends on this layout.
      written = record.AddDWORD(static_cast<uint32_t>(variant->GetType())) &&
                record.AddByte(variant->IsNull() ? 1 : 0) && record.AddDWORD(length) &&
                (!length || record.Add(variant->GetData(), length));
      break;
    }
    case u'W':
      written = record.AddWORD(static_cast<uint16_t>(va_arg(arguments, int)));
      break;
    default:
      break;
    }
    if (!written)
    {
      return false;
    }
  }
  return true;
}

// Reads the fields from byte 0, whatever the current position, and stops at the first one that
// does not fit. Outputs filled before that keep their new values, so a false result does not mean
// they are untouched.
bool XBUFFER::ReadRecord(const XCHAR* mask, va_list& arguments, bool remove)
{
  XMUTEXLOCK guard(mutex);
  uint32_t offset = 0;
  bool complete = true;
  for (size_t index = 0; complete && mask[index]; index++)
  {
    // offset advances only by fields that fit, so this subtraction cannot wrap.
    const uint32_t left = size - offset;
    const uint8_t* field = data + offset;
    switch (mask[index])
    {
    case u'A':
    {
      uint8_t* destination = nullptr;
      uint32_t length = 0;
      if (mask[index + 1] == u'X')
      {
        index++;
        destination = va_arg(arguments, uint8_t*);
        const uint32_t* lengthPointer = va_arg(arguments, uint32_t*);
        length = lengthPointer ? *lengthPointer : 0;
      }
      else
      {
        complete = ReadMaskLength(mask, index, length);
        destination = va_arg(arguments, uint8_t*);
      }
      // A null destination or zero length takes no bytes, matching what BuildRecord writes for a
      // null pointer. For the other letters a null destination skips the field and still moves
      // offset past it.
      if (complete && destination && length)
      {
        complete = length <= left;
        if (complete)
        {
          memcpy(destination, field, length);
          offset += length;
        }
      }
      break;
    }
    case u'B':
    {
      uint8_t* destination = va_arg(arguments, uint8_t*);
      complete = left >= 1;
      if (complete && destination)
      {
        *destination = field[0];
      }
      offset += complete ? 1 : 0;
      break;
    }
    case u'O':
    {
      bool* destination = va_arg(arguments, bool*);
      complete = left >= 1;
      if (complete && destination)
      {
        *destination = field[0] != 0;
      }
      offset += complete ? 1 : 0;
      break;
    }
    case u'W':
    {
      uint16_t* destination = va_arg(arguments, uint16_t*);
      complete = left >= 2;
      if (complete && destination)
      {
        *destination = TakeWORD(field);
      }
      offset += complete ? 2 : 0;
      break;
    }
    case u'D':
    {
      uint32_t* destination = va_arg(arguments, uint32_t*);
      complete = left >= 4;
      if (complete && destination)
      {
        *destination = TakeDWORD(field);
      }
      offset += complete ? 4 : 0;
      break;
    }
    case u'Q':
    {
      uint64_t* destination = va_arg(arguments, uint64_t*);
      complete = left >= 8;
      if (complete && destination)
      {
        *destination = TakeQWORD(field);
      }
      offset += complete ? 8 : 0;
      break;
    }
    case u'F':
    {
      float* destination = va_arg(arguments, float*);
      complete = left >= sizeof(float);
      if (complete && destination)
      {
        memcpy(destination, field, sizeof(float));
      }
      offset += complete ? sizeof(float) : 0;
      break;
    }
    case u'L':
    {
      double* destination = va_arg(arguments, double*);
      complete = left >= sizeof(double);
      if (complete && destination)
      {
        memcpy(destination, field, sizeof(double));
      }
      offset += complete ? sizeof(double) : 0;
      break;
    }
    case u'S':
    {
      // The text runs to its terminating zero character, which must lie inside the buffer.
      XSTRING* destination = va_arg(arguments, XSTRING*);
      uint32_t count = 0;
      XCHAR character = 1;
      // Six bytes holding H, i and a zero end the loop with count 2, and offset moves on by 6. If
      // the data runs out first, character is still nonzero and the field fails. Copying by memcpy
      // allows text at an odd offset.
      while (character && (count + 1) * 2 <= left)
      {
        memcpy(&character, field + count * 2, sizeof(character));
        count += character ? 1 : 0;
      }
      complete = character == 0;
      if (complete && destination)
      {
        // The extra element gives Set a valid pointer for an empty text as well.
        std::vector<XCHAR> text(count + 1, 0);
        memcpy(text.data(), field, count * 2);
        destination->Set(text.data(), static_cast<int>(count));
      }
      offset += complete ? (count + 1) * 2 : 0;
      break;
    }
    case u'V':
    {
      // The type must be a known kind and the byte form must lie inside the data; the
      // variant itself refuses a byte form that does not fit its kind.
      XVARIANT* destination = va_arg(arguments, XVARIANT*);
      constexpr uint32_t head = 9;
      complete = left >= head;
      const uint32_t type = complete ? TakeDWORD(field) : 0;
      // The length sits behind the 4-byte type and the 1-byte flag.
      const uint32_t length = complete ? TakeDWORD(field + 5) : 0;
      // Comparing with left - head avoids the wrap that head + length could have with a huge
      // stored length; left is known to be at least head by then.
      complete = complete && type <= XVARIANTTYPE_DATETIME && length <= left - head;
      if (complete && destination)
      {
        complete = destination->Set(static_cast<XVARIANTTYPE>(type), length ? field + head : nullptr, length);
      }
      offset += complete ? head + length : 0;
      break;
    }
    default:
      break;
    }
    if (!complete)
    {
      XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("XBUFFER::%s : field %c at byte %u does not fit the data"),
                         remove ? XT("ExtractWithMask") : XT("GetWithMask"), mask[index], offset);
    }
  }
  // Fields read before a failure are removed all the same. Success also needs the mask to use up
  // the whole content: "BD" on 7 bytes fills both outputs and removes 5, yet returns false because
  // 2 remain.
  if (remove)
  {
    ExtractUnlocked(nullptr, 0, offset);
    return complete && size == 0;
  }
  // The same rule without removal: leftover bytes make the result false, and both content and
  // position stay as they were.
  return complete && offset == size;
}

bool XBUFFER::AddWithMask(const XCHAR* mask, ...)
{
  if (!mask || !mask[0])
  {
    return false;
  }
  // The record is built apart, so a field that fails leaves this buffer untouched; the insert and
  // set variants work the same way.
  XBUFFER record;
  va_list arguments;
  va_start(arguments, mask);
  const bool built = BuildRecord(record, mask, arguments);
  va_end(arguments);
  // Add refuses zero bytes, so a record that came out empty counts as success without calling it.
  return built && (record.IsEmpty() || Add(record));
}

bool XBUFFER::AddWithMask(const XSTRING* mask, ...)
{
  if (!mask || mask->IsEmpty())
  {
    return false;
  }
  XBUFFER record;
  va_list arguments;
  va_start(arguments, mask);
  const bool built = BuildRecord(record, mask->Get(), arguments);
  va_end(arguments);
  return built && (record.IsEmpty() || Add(record));
}

bool XBUFFER::InsertWithMask(const XCHAR* mask, int32_t requested, ...)
{
  if (!mask || !mask[0])
  {
    return false;
  }
  XBUFFER record;
  va_list arguments;
  // va_start must name the last named parameter, which is requested here and not the mask.
  va_start(arguments, requested);
  const bool built = BuildRecord(record, mask, arguments);
  va_end(arguments);
  return built && (record.IsEmpty() || Insert(record, requested));
}

bool XBUFFER::InsertWithMask(const XSTRING* mask, int32_t requested, ...)
{
  if (!mask || mask->IsEmpty())
  {
    return false;
  }
  XBUFFER record;
  va_list arguments;
  va_start(arguments, requested);
  const bool built = BuildRecord(record, mask->Get(), arguments);
  va_end(arguments);
  return built && (record.IsEmpty() || Insert(record, requested));
}

// Drops the old content but keeps its block, so a record within the capacity needs no allocation.
// If growing fails, the old content is already gone and the result is 0.
uint32_t XBUFFER::ReplaceWithRecord(XBUFFER& record)
{
  XMUTEXLOCK guard(mutex);
  ResizeUnlocked(0);
  if (!record.IsEmpty() && !AddUnlocked(record.data, record.size))
  {
    return 0;
  }
  return size;
}

uint32_t XBUFFER::SetWithMask(const XCHAR* mask, ...)
{
  if (!mask || !mask[0])
  {
    return 0;
  }
  XBUFFER record;
  va_list arguments;
  va_start(arguments, mask);
  const bool built = BuildRecord(record, mask, arguments);
  va_end(arguments);
  // A result of 0 has two outcomes: a failed build keeps the old content, while an empty record or
  // a failed replacement leaves the buffer empty.
  return built ? ReplaceWithRecord(record) : 0;
}

uint32_t XBUFFER::SetWithMask(const XSTRING* mask, ...)
{
  if (!mask || mask->IsEmpty())
  {
    return 0;
  }
  XBUFFER record;
  va_list arguments;
  va_start(arguments, mask);
  const bool built = BuildRecord(record, mask->Get(), arguments);
  va_end(arguments);
  return built ? ReplaceWithRecord(record) : 0;
}

bool XBUFFER::ExtractWithMask(const XCHAR* mask, ...)
{
  if (!mask || !mask[0])
  {
    return false;
  }
  va_list arguments;
  va_start(arguments, mask);
  const bool read = ReadRecord(mask, arguments, true);
  va_end(arguments);
  return read;
}

bool XBUFFER::ExtractWithMask(const XSTRING* mask, ...)
{
  if (!mask || mask->IsEmpty())
  {
    return false;
  }
  va_list arguments;
  va_start(arguments, mask);
  const bool read = ReadRecord(mask->Get(), arguments, true);
  va_end(arguments);
  return read;
}

bool XBUFFER::GetWithMask(const XSTRING* mask, ...)
{
  if (!mask || mask->IsEmpty())
  {
    return false;
  }
  va_list arguments;
  va_start(arguments, mask);
  const bool read = ReadRecord(mask->Get(), arguments, false);
  va_end(arguments);
  return read;
}

// ---------------------------------------------------------------------------------------------
// Padding

bool XBUFFER::Padding(uint8_t blockSize, int32_t kind)
{
  XMUTEXLOCK guard(mutex);
  // One count is remembered, so a second padding is refused until UnPadding has removed the first.
  if (padded || !blockSize)
  {
    return false;
  }
  // The count runs from 1 to blockSize: 13 bytes in blocks of 16 get 3, and 16 bytes get a whole
  // block of 16 more.
  const uint8_t count = static_cast<uint8_t>(blockSize - size % blockSize);
  std::vector<uint8_t> bytes(count, 0);
  switch (kind)
  {
  case XBUFFERPADDING_ZEROS:
    break;
  case XBUFFERPADDING_SPACES:
    std::fill(bytes.begin(), bytes.end(), 0x20);
    break;
  case XBUFFERPADDING_ANSIX923:
    // With a count of 3 this ends the data in 00 00 03. PKCS7 and PKCS5 give 03 03 03, and
    // ISOIEC7816_4 gives 80 00 00.
    bytes.back() = count;
    break;
  case XBUFFERPADDING_ISO10126:
  {
    XFACTORY* factory = XFACTORY::GetInstance();
    XRAND* random = factory ? factory->CreateRand() : nullptr;
    if (!random)
    {
      // Without a generator nothing has been added yet and the buffer is not marked as padded.
      return false;
    }
    // Fills all but the last byte, which is reserved for the count. The addition is done in int,
    // so it cannot wrap at 255.
    for (uint8_t index = 0; index + 1 < count; index++)
    {
      bytes[index] = static_cast<uint8_t>(random->Between(0, 255));
    }
    factory->DeleteRand(random);
    bytes.back() = count;
    break;
  }
  case XBUFFERPADDING_PKCS7:
  case XBUFFERPADDING_PKCS5:
    std::fill(bytes.begin(), bytes.end(), count);
    break;
  case XBUFFERPADDING_ISOIEC7816_4:
    bytes.front() = 0x80;
    break;
  default:
    // An unknown kind adds nothing but still marks the buffer as padded, and UnPadding then
    // removes 0 bytes.
    bytes.clear();
    break;
  }
  if (!bytes.empty() && !AddUnlocked(bytes.data(), static_cast<uint32_t>(bytes.size())))
  {
    return false;
  }
  padded = true;
  paddingBlock = blockSize;
  paddingCount = static_cast<uint8_t>(bytes.size());
  return true;
}

// Cuts the remembered count from the end without looking at the bytes, so the end must not change
// between Padding and this call. A buffer not marked by Padding is refused.
bool XBUFFER::UnPadding()
{
  XMUTEXLOCK guard(mutex);
  if (!padded || paddingCount > size)
  {
    return false;
  }
  ResizeUnlocked(size - paddingCount);
  padded = false;
  paddingBlock = 0;
  paddingCount = 0;
  return true;
}

// ---------------------------------------------------------------------------------------------
// Bit packing

bool XBUFFER::SetNBits(uint8_t bits)
{
  if (bits < 8 || bits > 16)
  {
    return false;
  }
  nBits = bits;
  // The bits that one value leaves unused in a 16-bit integer, such as 7 for a width of 9.
  nBitsComplement = static_cast<uint8_t>(16 - bits);
  return true;
}

// Presets how many low bits of the byte before the next write are still free; 0 starts the next
// value on a byte boundary.
bool XBUFFER::SetNBitsFree(uint8_t bits)
{
  if (bits > 8)
  {
    return false;
  }
  nBitsFree = bits;
  return true;
}

bool XBUFFER::AddNBits(uint16_t value)
{
  XMUTEXLOCK guard(mutex);
  return PackNBits(value, size, true);
}

bool XBUFFER::SetNBitsAt(uint16_t value, int32_t requested)
{
  XMUTEXLOCK guard(mutex);
  return PackNBits(value, ResolvePosition(requested), false);
}

// The values form one stream, most significant bit first. The pending free bits of the last
// byte take the value's top bits; the rest follows as one byte, or as a 16-bit integer when
// more than 8 bits remain (widths above 12).
bool XBUFFER::PackNBits(uint16_t value, int64_t writeAt, bool append)
{
  if (!nBits)
  {
    return false;
  }
  // Bits above the width are dropped so that they cannot spill into the value before.
  const uint32_t bits = value & ((1u << nBits) - 1);
  uint8_t head = 0;
  uint32_t tail = 0;
  uint32_t tailBytes = 2;
  uint8_t free = 0;
  if (!nBitsFree)
  {
    // With nothing pending the value is left-aligned in two new bytes: width 9 fills 9 of the 16
    // bits and leaves 7 free.
    tail = bits << nBitsComplement;
    free = nBitsComplement;
  }
  else
  {
    const uint32_t rest = nBits - nBitsFree;
    // Width 9 with 7 bits free has a rest of 2: head takes the top 7 bits, tail carries the last 2
    // at the top of one new byte, and 6 bits stay free. Two such values therefore take 3 bytes.
    if (rest <= 8)
    {
      const uint32_t shifted = bits << (8 - rest);
      head = static_cast<uint8_t>(shifted >> 8);
      tail = shifted & 0xFF;
      tailBytes = 1;
      free = static_cast<uint8_t>(8 - rest);
    }
    else
    {
      // Width 13 with 3 bits free has a rest of 10: head takes 3 bits, tail holds the other 10
      // left-aligned in 16, and 6 stay free.
      head = static_cast<uint8_t>(bits >> rest);
      tail = (bits << (16 - rest)) & 0xFFFF;
      free = static_cast<uint8_t>(16 - rest);
    }
  }
  // The head goes into the byte before writeAt, so that byte must exist.
  if (nBitsFree && (writeAt < 1 || writeAt > size))
  {
    return false;
  }
  uint8_t bytes[2];
  if (tailBytes == 2)
  {
    // The bit stream needs the high byte first, which the swap flag gives on little-endian
    // hardware.
    PutWORD(static_cast<uint16_t>(tail), bytes);
  }
  else
  {
    bytes[0] = static_cast<uint8_t>(tail);
  }
  if (append)
  {
    if (!AddUnlocked(bytes, tailBytes))
    {
      return false;
    }
  }
  else if (!SetUnlocked(bytes, tailBytes, static_cast<int32_t>(writeAt)))
  {
    return false;
  }
  if (nBitsFree)
  {
    // Done after the write, so that a failed write changes nothing, and through data because
    // adding may have moved the block. The OR relies on the free bits being zero, as the shifted
    // tail of the previous value leaves them.
    data[writeAt - 1] |= head;
  }
  nBitsFree = free;
  return true;
}

// ---------------------------------------------------------------------------------------------
// Packed decimal and base64

uint64_t XBUFFER::ReadBCD(uint32_t index, uint32_t byteCount)
{
  XMUTEXLOCK guard(mutex);
  // The sum is made in 64 bits so that a large index cannot wrap into range.
  if (!byteCount || static_cast<uint64_t>(index) + byteCount > size)
  {
    return 0;
  }
  // Each byte holds two decimal digits, so 0x12 0x34 gives 12 * 100 + 34 = 1234. A half-byte above
  // 9 makes the whole result 0, which callers cannot tell from a stored zero. Nine bytes, or 18
  // digits, always fit 64 bits.
  uint64_t value = 0;
  for (uint32_t offset = 0; offset < byteCount; offset++)
  {
    const uint8_t high = data[index + offset] >> 4;
    const uint8_t low = data[index + offset] & 0x0F;
    if (high > 9 || low > 9)
    {
      return 0;
    }
    value = value * 100 + high * 10 + low;
  }
  return value;
}

uint32_t XBUFFER::GetBCD(uint32_t index, uint32_t byteCount)
{
  // Four bytes reach at most 99999999, which fits; of a larger value only the low 32 bits remain.
  return static_cast<uint32_t>(ReadBCD(index, byteCount));
}

uint64_t XBUFFER::GetBCDQWORD(uint32_t index, uint32_t byteCount)
{
  return ReadBCD(index, byteCount);
}

bool XBUFFER::EncodeBase64(XSTRING& text)
{
  XSTRING bytes;
  {
    XMUTEXLOCK guard(mutex);
    if (!size)
    {
      text.Empty();
      return false;
    }
    // The bytes are handed to a local string under the lock, and the conversion then runs without
    // holding it.
    bytes.Set(data, static_cast<int>(size));
  }
  bytes.ConvertToBase64(text);
  return !text.IsEmpty();
}

// Decodes here rather than through a string, whose characters cannot carry zero bytes: every
// group of four characters gives three bytes, fewer at the '=' fill of the end.
bool XBUFFER::DecodeBase64(const XSTRING& text)
{
  const XCHAR* characters = text.Get();
  uint32_t count = text.GetSize();
  // The fill carries no data: the size of the last group already tells how many bytes it gives.
  while (count && characters[count - 1] == u'=')
  {
    count--;
  }
  std::vector<uint8_t> bytes;
  // Three bytes for each full group and up to two for a shorter last one.
  bytes.reserve(static_cast<size_t>(count) / 4 * 3 + 2);
  for (uint32_t start = 0; start < count; start += 4)
  {
    const uint32_t inGroup = std::min<uint32_t>(4, count - start);
    uint32_t group = 0;
    for (uint32_t index = 0; index < 4; index++)
    {
      // Missing characters count as 0, so a short group is still aligned to 24 bits.
      const uint32_t value = index < inGroup ? XSTRING::GetBase64Value(characters[start + index]) : 0;
      group = (group << 6) | (value & 0x3F);
    }
    // A group of n characters gives n - 1 bytes: "TWE=" has three, whose 18 bits give 0x4D 0x61
    // and 2 spare bits that are dropped. A single leftover character gives none.
    for (uint32_t index = 0; index + 1 < inGroup; index++)
    {
      bytes.push_back(static_cast<uint8_t>(group >> (16 - 8 * index)));
    }
  }
  XMUTEXLOCK guard(mutex);
  // The old content goes only after the whole text is decoded. A text without data therefore
  // leaves the buffer empty and returns false.
  DeleteUnlocked();
  return !bytes.empty() && AddUnlocked(bytes.data(), static_cast<uint32_t>(bytes.size()));
}
