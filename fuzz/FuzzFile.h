// What the file-reader fuzz programs share: the Linux factory, a silent trace channel, and one
// scratch file per fuzzing process that each input is written to before it is read.
#pragma once

#include "XFactory.h"
#include "XLinuxFactory.h"
#include "XPath.h"
#include "XTrace.h"

#include <unistd.h> // Required for: unlink, rmdir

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
