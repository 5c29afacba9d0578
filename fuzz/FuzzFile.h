// What the file-reader fuzz programs share: the Linux factory, a silent trace channel, the input as
// a memory file (read through the same calls as a file on the disk), and one scratch file per fuzzing
// process for what needs a path.
#pragma once

#include "XFactory.h"
#include "XLinuxFactory.h"
#include "XMemoryFile.h"
#include "XPath.h"
#include "XTrace.h"

#include <unistd.h> // Required for: unlink, rmdir

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace fuzzfile
{
inline std::string& Folder()
{
  static std::string folder;
  return folder;
}

inline std::string& File()
{
  static std::string file;
  return file;
}

inline void RemoveScratch()
{
  unlink(File().c_str());
  rmdir(Folder().c_str());
}

// Failures of hostile input are expected: their trace lines would only slow the fuzzer down.
inline void DiscardTrace(const char*, size_t) {}

// Sets up the factory, the trace channel and the scratch file; the file is named after the input's
// kind ("input.ini").
inline void Start(const char* name)
{
  XFACTORY::SetInstance(new XLINUXFACTORY());
  XTRACE::SetSink(DiscardTrace);
  char pattern[] = "/tmp/ostrel-fuzz-XXXXXX";
  if (!mkdtemp(pattern))
  {
    abort();
  }
  Folder() = pattern;
  File() = Folder() + "/" + name;
  atexit(RemoveScratch);
}

inline XPATH Path()
{
  const std::string& file = File();
  return XPATH(std::u16string(file.begin(), file.end()).c_str());
}

// The bytes as an open memory file of the factory, handed back with the object; null when they
// cannot be held.
class MEMORYINPUT
{
public:
  MEMORYINPUT(const uint8_t* data, size_t size)
      : file(size <= INT32_MAX ? XFACTORY::GetInstance()->CreateMemoryFile(data, static_cast<int32_t>(size))
                               : nullptr)
  {
  }
  ~MEMORYINPUT()
  {
    if (file)
      XFACTORY::GetInstance()->DeleteFile(file);
  }
  MEMORYINPUT(const MEMORYINPUT&) = delete;
  MEMORYINPUT& operator=(const MEMORYINPUT&) = delete;
  XMEMORYFILE* Get() const { return file; }
  // What the file holds now.
  std::vector<uint8_t> Content() const
  {
    if (!file || !file->GetData())
      return {};
    return std::vector<uint8_t>(file->GetData(), file->GetData() + file->GetSize());
  }

private:
  XMEMORYFILE* file;
};

inline void WriteFile(const uint8_t* data, size_t size)
{
  std::ofstream out(File(), std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

inline std::vector<uint8_t> ReadFile()
{
  std::ifstream in(File(), std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
} // namespace fuzzfile
