/*
 * Builds whole-file operations on the basic open, position, read, write and resize calls: size by
 * path, removing or inserting bytes in the middle, and writing a buffer. RemoveBytes and
 * InsertBytes shift the tail in blocks through one heap buffer. Both first read the whole tail
 * once with CanReadRange, so an unreadable block is found before anything is changed.
 */
#include "XFile.h"

#include <algorithm> // Required for: std::min
#include <cstring>   // Required for: memset
#include <limits>    // Required for: std::numeric_limits
#include <memory>    // Required for: std::unique_ptr
#include <new>       // Required for: std::nothrow

#include "XBuffer.h"
#include "XFactory.h"
#include "XTrace.h"

namespace
{
// Bytes moved at a time by RemoveBytes and InsertBytes.
constexpr int32_t MOVEBLOCKSIZE = 8192;
constexpr int32_t MAXSIZE = std::numeric_limits<int32_t>::max();
} // namespace

XFILE::XFILE()
{
  Clean();
}

XFILE::~XFILE()
{
  Clean();
}

void XFILE::Clean()
{
  isOpen = false;
  isReadOnly = false;
  cachedSize = 0;
  openFailure = XFILEOPENFAILURE_NONE;
}

// The answer 0 stands for an empty file, a file that does not open and a missing factory alike.
int32_t XFILE::GetFileSize(const XCHAR* path)
{
  XFACTORY* factory = XFACTORY::GetInstance();
  if (!factory)
    return 0;
  XFILE* file = factory->CreateFile();
  if (!file)
    return 0;
  int32_t size = 0;
  if (file->Open(path, true))
  {
    size = file->GetSize();
    file->Close();
  }
  factory->DeleteFile(file);
  return size;
}

// Reads the range only to prove it readable; the bytes are dropped. It moves the file position, so
// callers restore it on failure. An empty range succeeds without a read.
bool XFILE::CanReadRange(uint8_t* block, int32_t start, int32_t end)
{
  for (int32_t from = start; from < end; from += MOVEBLOCKSIZE)
  {
    const int32_t count = std::min(MOVEBLOCKSIZE, end - from);
    if (!SetPosition(from) || !Read(block, count))
      return false;
  }
  return true;
}

bool XFILE::RemoveBytes(int32_t length)
{
  int32_t position = 0;
  if (!isOpen || !GetPosition(position))
    return false;

  const int32_t size = cachedSize;
  // Subtracting avoids the overflow that position + length could cause, and testing position first
  // keeps the difference from going negative. With size 100 and position 90, a length of 20 is
  // refused because only 10 bytes remain.
  if (length < 0 || position > size || length > size - position)
  {
    XTRACE::PrintLevel(XTRACELEVEL_NOTICE, XT("XFILE::RemoveBytes: %d bytes at %d go past the end (%d)"),
                       length, position, size);
    return false;
  }

  if (length == 0)
    return true;

  std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[MOVEBLOCKSIZE]);
  if (!block)
    return false;

  if (!CanReadRange(block.get(), position + length, size))
  {
    SetPosition(position);
    XTRACE::PrintLevel(XTRACELEVEL_NOTICE, XT("XFILE::RemoveBytes: unreadable block, %s left unchanged"),
                       pathFile.Get());
    return false;
  }

  // Front block first: every block is read before the write that could cover it.
  for (int32_t from = position + length; from < size; from += MOVEBLOCKSIZE)
  {
    const int32_t count = std::min(MOVEBLOCKSIZE, size - from);
    // With size 20000, position 1000 and length 500, blocks of 8192, 8192 and 2116 bytes move from
    // 1500, 9692 and 17884 to 1000, 9192 and 17384.
    if (!SetPosition(from) || !Read(block.get(), count) || !SetPosition(from - length) ||
        !Write(block.get(), count))
    {
      XTRACE::PrintLevel(XTRACELEVEL_NOTICE, XT("XFILE::RemoveBytes: block move failed at %d in %s"), from,
                         pathFile.Get());
      return false;
    }
  }

  // The last length bytes are leftovers of the moved tail; when the removed range reaches the end,
  // this cut is the only change.
  return SetSize(size - length);
}

bool XFILE::InsertBytes(const uint8_t* data, int32_t length)
{
  int32_t position = 0;
  if (!isOpen || !RefreshSize() || !GetPosition(position))
    return false;
  if (length < 0 || (length > 0 && !data))
    return false;

  const int32_t size = cachedSize;
  // The grown size must still fit int32_t; comparing against the room left keeps the check itself
  // from overflowing.
  if (position > size || length > MAXSIZE - size)
  {
    XTRACE::PrintLevel(XTRACELEVEL_NOTICE, XT("XFILE::InsertBytes: %d bytes at %d do not fit a file of %d"),
                       length, position, size);
    return false;
  }
  if (length == 0)
    return true;

  std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[MOVEBLOCKSIZE]);
  if (!block)
    return false;

  if (!CanReadRange(block.get(), position, size))
  {
    SetPosition(position);
    XTRACE::PrintLevel(XTRACELEVEL_NOTICE, XT("XFILE::InsertBytes: unreadable block, %s left unchanged"),
                       pathFile.Get());
    return false;
  }

  // The file grows first, so positions past the old end become valid and a full disk shows up
  // before any byte of the tail has moved; on failure the file is cut back to its old size.
  memset(block.get(), 0, MOVEBLOCKSIZE);
  for (int32_t grown = 0; grown < length; grown += MOVEBLOCKSIZE)
  {
    const int32_t count = std::min(MOVEBLOCKSIZE, length - grown);
    // Position -1 is the end of the file, so each write appends. The zeros are placeholders that
    // the moved tail and the new data overwrite.
    if (!SetPosition(-1) || !Write(block.get(), count))
    {
      SetSize(size);
      SetPosition(position);
      XTRACE::PrintLevel(XTRACELEVEL_NOTICE, XT("XFILE::InsertBytes: cannot grow %s"), pathFile.Get());
      return false;
    }
  }

  // Last block first, so no block is overwritten before it has been read.
  for (int32_t end = size; end > position;)
  {
    // With size 20000, position 1000 and length 500, blocks start at 11808, 3616 and 1000, the
    // last holding 2616 bytes, and each lands 500 bytes higher.
    const int32_t count = std::min(MOVEBLOCKSIZE, end - position);
    const int32_t from = end - count;
    if (!SetPosition(from) || !Read(block.get(), count) || !SetPosition(from + length) ||
        !Write(block.get(), count))
    {
      XTRACE::PrintLevel(XTRACELEVEL_NOTICE, XT("XFILE::InsertBytes: block move failed at %d in %s"), from,
                         pathFile.Get());
      return false;
    }
    end = from;
  }

  // The old bytes in this gap have been copied higher by now, so the new data can replace them.
  if (!SetPosition(position) || !Write(data, length))
    return false;
  return RefreshSize();
}

bool XFILE::Write(XBUFFER& buffer)
{
  const uint32_t size = buffer.GetSize();
  // A larger size would turn negative in the cast to int32_t.
  if (size > static_cast<uint32_t>(MAXSIZE))
    return false;
  return Write(buffer.Get(), static_cast<int32_t>(size));
}
