#include "XLinuxFile.h"

#include <cerrno>     // Required for: errno
#include <cstdio>     // Required for: renameat2, RENAME_NOREPLACE, fdopen, fflush, fclose
#include <cstring>    // Required for: memset
#include <fcntl.h>    // Required for: open, fcntl, O_* flags, AT_FDCWD
#include <limits>     // Required for: std::numeric_limits
#include <sys/stat.h> // Required for: fstat, S_ISREG
#include <unistd.h>   // Required for: read, write, lseek, ftruncate, close, unlink, link, fdatasync

#include "XTrace.h"

namespace
{
constexpr int32_t MAXSIZE = std::numeric_limits<int32_t>::max();
// Bytes of zeros written at a time when a file is overwritten before erasure.
constexpr int32_t ERASEBLOCKSIZE = 1024;

bool IsHighSurrogate(uint32_t c)
{
  return c >= 0xD800 && c <= 0xDBFF;
}

bool IsLowSurrogate(uint32_t c)
{
  return c >= 0xDC00 && c <= 0xDFFF;
}

bool IsContinuation(unsigned char b)
{
  return (b & 0xC0) == 0x80;
}
} // namespace

XLINUXFILE::XLINUXFILE()
{
  Clean();
}

XLINUXFILE::~XLINUXFILE()
{
  if (isOpen)
    Close();
  Clean();
}

void XLINUXFILE::Clean()
{
  handle = -1;
  openMode = 0;
  stream = nullptr;
}

bool XLINUXFILE::Exist(const XCHAR* path)
{
  if (!OpenMode(path, isReadOnly ? 0 : 1))
    return false;
  Close();
  return true;
}

bool XLINUXFILE::Open(const XCHAR* path, bool readOnly)
{
  isReadOnly = readOnly;
  return OpenMode(path, readOnly ? 0 : 1);
}

bool XLINUXFILE::Create(const XCHAR* path)
{
  isReadOnly = false;
  return OpenMode(path, 2);
}

bool XLINUXFILE::OpenMode(const XCHAR* path, int32_t mode)
{
  if (isOpen)
    Close();

  // The name is taken before the path is stored: the caller may pass the stored path itself.
  std::string native;
  const bool named = ToNativeName(path, native) && !native.empty();
  pathFile.Set(path);
  openFailure = XFILEOPENFAILURE_OTHER;
  if (!named)
    return false;

  // O_NONBLOCK keeps a FIFO from blocking the open; such a file is refused just below.
  int flags = O_CLOEXEC | O_NONBLOCK | (mode == 0 ? O_RDONLY : O_RDWR);
  if (mode == 2)
    flags |= O_CREAT | O_TRUNC;
  const int fd = open(native.c_str(), flags, 0666);
  if (fd < 0)
  {
    openFailure = FailureOf(errno);
    return false;
  }

  // Only regular files: a folder or a device would otherwise open where the file calls of
  // other systems fail.
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
  {
    if (fstat(fd, &info) == 0)
      openFailure = S_ISDIR(info.st_mode) ? XFILEOPENFAILURE_FOLDER : XFILEOPENFAILURE_NOTREGULAR;
    close(fd);
    return false;
  }

  handle = fd;
  openMode = mode;
  isOpen = true;
  if (!RefreshSize())
  {
    Close();
    return false;
  }
  openFailure = XFILEOPENFAILURE_NONE;
  return true;
}

XFILEOPENFAILURE XLINUXFILE::FailureOf(int error)
{
  switch (error)
  {
  case ENOENT:
  case ENOTDIR:
    return XFILEOPENFAILURE_MISSING;
  case EISDIR:
    return XFILEOPENFAILURE_FOLDER;
  case ENXIO:
    // A FIFO opened for writing that no one reads.
    return XFILEOPENFAILURE_NOTREGULAR;
  case EACCES:
  case EPERM:
  case EROFS:
    return XFILEOPENFAILURE_NOPERMISSION;
  default:
    return XFILEOPENFAILURE_OTHER;
  }
}

bool XLINUXFILE::SetSize(int32_t size)
{
  if (!isOpen || size < 0 || !SetPosition(size))
    return false;
  if (ftruncate(handle, size) != 0)
    return false;
  return RefreshSize();
}

bool XLINUXFILE::GetPosition(int32_t& position)
{
  if (!isOpen)
    return false;
  const off_t current = lseek(handle, 0, SEEK_CUR);
  if (current < 0 || current > MAXSIZE)
    return false;
  position = static_cast<int32_t>(current);
  return true;
}

bool XLINUXFILE::SetPosition(int32_t position)
{
  if (!isOpen)
    return false;
  if (position == -1)
    position = cachedSize;
  if (position < 0 || position > cachedSize)
    return false;
  return lseek(handle, position, SEEK_SET) == position;
}

int32_t XLINUXFILE::ReadFully(uint8_t* buffer, int32_t count)
{
  int32_t done = 0;
  while (done < count)
  {
    const ssize_t got = read(handle, buffer + done, static_cast<size_t>(count - done));
    if (got < 0 && errno == EINTR)
      continue;
    if (got <= 0)
      break;
    done += static_cast<int32_t>(got);
  }
  return done;
}

bool XLINUXFILE::Read(uint8_t* buffer, int32_t* size)
{
  if (!size)
    return false;
  const int32_t wanted = *size;
  *size = 0;
  if (!isOpen || wanted < 0 || (!buffer && wanted > 0))
    return false;
  *size = ReadFully(buffer, wanted);
  return *size == wanted;
}

bool XLINUXFILE::Read(uint8_t* buffer, int32_t size)
{
  if (!isOpen || size < 0 || (!buffer && size > 0))
    return false;
  return ReadFully(buffer, size) == size;
}

bool XLINUXFILE::Write(const uint8_t* buffer, int32_t size)
{
  int32_t position = 0;
  if (!isOpen || size < 0 || (!buffer && size > 0) || !GetPosition(position))
    return false;
  if (size > MAXSIZE - position)
  {
    XTRACE::PrintLevel(XTRACELEVEL_NOTICE, XT("XLINUXFILE::Write: %d bytes at %d would pass 2 GiB in %s"),
                       size, position, pathFile.Get());
    return false;
  }

  int32_t done = 0;
  while (done < size)
  {
    const ssize_t put = write(handle, buffer + done, static_cast<size_t>(size - done));
    if (put < 0 && errno == EINTR)
      continue;
    if (put <= 0)
      break;
    done += static_cast<int32_t>(put);
  }
  const bool refreshed = RefreshSize();
  return done == size && refreshed;
}

bool XLINUXFILE::Flush()
{
  if (!isOpen)
    return false;
  // write() leaves nothing in user space; only a codec's stream can hold bytes back.
  return !stream || fflush(stream) == 0;
}

bool XLINUXFILE::Close()
{
  if (!isOpen)
    return false;
  bool closed = true;
  if (stream && fclose(stream) != 0)
    closed = false;
  // On Linux the descriptor is released even when close reports an error, so it is not retried.
  if (close(handle) != 0)
    closed = false;
  stream = nullptr;
  handle = -1;
  isOpen = false;
  return closed;
}

bool XLINUXFILE::Erase(const XCHAR* path, bool overwrite)
{
  if (!Exist(path))
    return false;

  if (overwrite)
  {
    if (!Open(path, false))
      return false;
    uint8_t zeros[ERASEBLOCKSIZE];
    memset(zeros, 0, sizeof(zeros));
    const int32_t size = cachedSize;
    bool written = SetPosition(0);
    for (int32_t block = 0; written && block < size / ERASEBLOCKSIZE; block++)
      written = Write(zeros, ERASEBLOCKSIZE);
    if (written)
      written = Write(zeros, size % ERASEBLOCKSIZE);
    // Pages of a deleted file may never be written back, so the zeros are synced before the
    // name goes; otherwise the old content would stay on the disk.
    if (written)
      written = fdatasync(handle) == 0;
    if (!Close() || !written)
      return false;
  }

  std::string native;
  return ToNativeName(path, native) && unlink(native.c_str()) == 0;
}

bool XLINUXFILE::Rename(const XCHAR* oldPath, const XCHAR* newPath)
{
  std::string from;
  std::string to;
  if (!ToNativeName(oldPath, from) || !ToNativeName(newPath, to) || from.empty() || to.empty())
    return false;
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
    return true;
  // File systems without the no-replace flag: a hard link fails on an existing target too.
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
    return false;
  if (link(from.c_str(), to.c_str()) != 0)
    return false;
  if (unlink(from.c_str()) == 0)
    return true;
  unlink(to.c_str());
  return false;
}

FILE* XLINUXFILE::OpenCStream()
{
  if (!isOpen)
    return nullptr;
  if (stream)
    return stream;

  static const char* const modes[] = {"rb", "r+b", "w+b"};
  const int fd = fcntl(handle, F_DUPFD_CLOEXEC, 0);
  if (fd < 0)
    return nullptr;
  stream = fdopen(fd, modes[openMode]);
  if (!stream)
    close(fd);
  return stream;
}

bool XLINUXFILE::RefreshSize()
{
  if (!isOpen)
    return false;
  if (!isReadOnly && !Flush())
    return false;
  struct stat info;
  if (fstat(handle, &info) != 0)
    return false;
  // Sizes and positions are 32-bit: a larger file is refused rather than read with a cut size.
  if (info.st_size > MAXSIZE)
  {
    XTRACE::PrintLevel(XTRACELEVEL_NOTICE, XT("XLINUXFILE::RefreshSize: %s is larger than 2 GiB"),
                       pathFile.Get());
    return false;
  }
  cachedSize = static_cast<int32_t>(info.st_size);
  return true;
}

bool XLINUXFILE::ToNativeName(const XCHAR* path, std::string& native)
{
  native.clear();
  if (!path)
    return false;
  for (const XCHAR* p = path; *p; p++)
  {
    uint32_t c = *p;
    if (c == '\\')
      c = '/';
    if (IsHighSurrogate(c) && IsLowSurrogate(p[1]))
    {
      c = 0x10000 + ((c - 0xD800) << 10) + (p[1] - 0xDC00);
      p++;
      native += static_cast<char>(0xF0 | (c >> 18));
      native += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      native += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      native += static_cast<char>(0x80 | (c & 0x3F));
    }
    else if (c >= 0xDC80 && c <= 0xDCFF)
      native += static_cast<char>(c - 0xDC00);
    else if (IsHighSurrogate(c) || IsLowSurrogate(c))
      return false;
    else if (c < 0x80)
      native += static_cast<char>(c);
    else if (c < 0x800)
    {
      native += static_cast<char>(0xC0 | (c >> 6));
      native += static_cast<char>(0x80 | (c & 0x3F));
    }
    else
    {
      native += static_cast<char>(0xE0 | (c >> 12));
      native += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      native += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return true;
}

void XLINUXFILE::FromNativeName(const char* name, XSTRING& text)
{
  std::u16string decoded;
  const unsigned char* s = reinterpret_cast<const unsigned char*>(name);
  while (s && *s)
  {
    const unsigned char b = s[0];
    uint32_t c = 0;
    int length = 0;
    if (b < 0x80)
    {
      c = b;
      length = 1;
    }
    else if (b >= 0xC2 && b <= 0xDF && IsContinuation(s[1]))
    {
      c = ((b & 0x1Fu) << 6) | (s[1] & 0x3Fu);
      length = 2;
    }
    else if (b >= 0xE0 && b <= 0xEF && IsContinuation(s[1]) && IsContinuation(s[2]) &&
             !(b == 0xE0 && s[1] < 0xA0) && !(b == 0xED && s[1] > 0x9F))
    {
      c = ((b & 0x0Fu) << 12) | ((s[1] & 0x3Fu) << 6) | (s[2] & 0x3Fu);
      length = 3;
    }
    else if (b >= 0xF0 && b <= 0xF4 && IsContinuation(s[1]) && IsContinuation(s[2]) && IsContinuation(s[3]) &&
             !(b == 0xF0 && s[1] < 0x90) && !(b == 0xF4 && s[1] > 0x8F))
    {
      c = ((b & 0x07u) << 18) | ((s[1] & 0x3Fu) << 12) | ((s[2] & 0x3Fu) << 6) | (s[3] & 0x3Fu);
      length = 4;
    }

    if (length == 0)
    {
      decoded += static_cast<char16_t>(0xDC00 + b);
      length = 1;
    }
    else if (c >= 0x10000)
    {
      decoded += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      decoded += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
    else
      decoded += static_cast<char16_t>(c);
    s += length;
  }
  text.Set(decoded.c_str(), static_cast<int>(decoded.size()));
}
