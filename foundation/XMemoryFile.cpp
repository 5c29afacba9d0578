/*
 * Serves positioned reads and writes from one heap block. The cachedSize member counts the bytes
 * that are content, capacity the bytes the block has room for, and position stays between 0 and
 * cachedSize. Write asks Reserve for room before it copies. Reading, writing and moving the
 * position are refused while the file is closed.
 */
#include "XMemoryFile.h"

#include <algorithm> // Required for: std::max, std::min
#include <cstring>   // Required for: memcpy
#include <limits>    // Required for: std::numeric_limits
#include <new>       // Required for: std::nothrow

namespace
{
constexpr int32_t MAXSIZE = std::numeric_limits<int32_t>::max();
// Smallest room a growing file takes, so that many small writes do not copy the content each time.
constexpr int32_t MINCAPACITY = 256;
} // namespace

XMEMORYFILE::XMEMORYFILE() : capacity(0), position(0) {}

XMEMORYFILE::~XMEMORYFILE()
{
  if (isOpen)
    Close();
}

bool XMEMORYFILE::Open(const uint8_t* data, int32_t size)
{
  if (isOpen)
    Close();
  content.reset();
  capacity = 0;
  position = 0;
  // Must be 0 before Reserve runs, which copies cachedSize bytes out of the content just released.
  cachedSize = 0;
  isReadOnly = false;
  if (size < 0 || (size > 0 && !data) || !Reserve(size))
    return false;
  if (size > 0)
    memcpy(content.get(), data, static_cast<size_t>(size));
  cachedSize = size;
  isOpen = true;
  return true;
}

bool XMEMORYFILE::Exist(const XCHAR*)
{
  return false;
}

bool XMEMORYFILE::Open(const XCHAR*, bool)
{
  return false;
}

bool XMEMORYFILE::Create(const XCHAR*)
{
  return false;
}

bool XMEMORYFILE::Erase(const XCHAR*, bool)
{
  return false;
}

bool XMEMORYFILE::Rename(const XCHAR*, const XCHAR*)
{
  return false;
}

bool XMEMORYFILE::SetSize(int32_t size)
{
  // Only cuts: growth comes from Write. The block keeps its capacity and the position moves to the
  // new end.
  if (!isOpen || size < 0 || size > cachedSize)
    return false;
  cachedSize = size;
  position = size;
  return true;
}

bool XMEMORYFILE::GetPosition(int32_t& value)
{
  if (!isOpen)
    return false;
  value = position;
  return true;
}

bool XMEMORYFILE::SetPosition(int32_t value)
{
  if (!isOpen)
    return false;
  if (value == -1)
    value = cachedSize;
  if (value < 0 || value > cachedSize)
    return false;
  position = value;
  return true;
}

bool XMEMORYFILE::Read(uint8_t* buffer, int32_t* size)
{
  if (!size)
    return false;
  const int32_t wanted = *size;
  *size = 0;
  if (!isOpen || wanted < 0 || (!buffer && wanted > 0))
    return false;
  // With 10 bytes, position 8 and 4 wanted, this copies 2, moves to 10 and answers false.
  const int32_t count = std::min(wanted, cachedSize - position);
  if (count > 0)
    memcpy(buffer, content.get() + position, static_cast<size_t>(count));
  position += count;
  *size = count;
  return count == wanted;
}

bool XMEMORYFILE::Read(uint8_t* buffer, int32_t size)
{
  int32_t count = size;
  return Read(buffer, &count);
}

bool XMEMORYFILE::Write(const uint8_t* buffer, int32_t size)
{
  // Subtracting avoids the overflow that position + size could reach.
  if (!isOpen || size < 0 || (!buffer && size > 0) || size > MAXSIZE - position)
    return false;
  if (!Reserve(position + size))
    return false;
  if (size > 0)
    memcpy(content.get() + position, buffer, static_cast<size_t>(size));
  position += size;
  // Writing inside the content does not shorten it: 3 bytes at position 4 of 10 leave the size at
  // 10.
  cachedSize = std::max(cachedSize, position);
  return true;
}

bool XMEMORYFILE::Flush()
{
  return isOpen;
}

bool XMEMORYFILE::Close()
{
  if (!isOpen)
    return false;
  isOpen = false;
  position = 0;
  return true;
}

FILE* XMEMORYFILE::OpenCStream()
{
  return nullptr;
}

bool XMEMORYFILE::RefreshSize()
{
  return isOpen;
}

bool XMEMORYFILE::Reserve(int32_t size)
{
  if (size <= capacity)
    return true;
  // Doubling, up to the largest size a file may have.
  int32_t room = std::max(size, MINCAPACITY);
  // From capacity 256, a need of 257 gives 512 and a need of 1000 gives just 1000. Above half of
  // MAXSIZE, doubling would overflow.
  if (capacity > room / 2)
    room = capacity > MAXSIZE / 2 ? MAXSIZE : capacity * 2;
  std::unique_ptr<uint8_t[]> grown(new (std::nothrow) uint8_t[static_cast<size_t>(room)]);
  if (!grown)
    return false;
  if (cachedSize > 0)
    memcpy(grown.get(), content.get(), static_cast<size_t>(cachedSize));
  // The old block goes only after the copy, so a failed allocation leaves the content as it was.
  content = std::move(grown);
  capacity = room;
  return true;
}
