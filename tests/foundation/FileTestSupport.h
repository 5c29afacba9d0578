// Shared fixture of the file and folder tests: a fresh temporary folder per test, the Linux
// factory as the global instance, captured trace lines, and byte helpers built on the
// standard library, independent of the classes under test.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "XFactory.h"
#include "XLinuxFactory.h"
#include "XTrace.h"

namespace filetest
{
inline std::string& TraceLines()
{
  static std::string lines;
  return lines;
}

inline void CaptureTrace(const char* text, size_t size)
{
  TraceLines().append(text, size);
}

// ASCII or UTF-8 path as XCHAR text (the test paths hold only ASCII, or UTF-16 given as u"").
inline std::u16string Wide(const std::string& text)
{
  return std::u16string(text.begin(), text.end());
}

inline std::vector<uint8_t> Pattern(size_t size, uint32_t seed = 1)
{
  std::vector<uint8_t> bytes(size);
  uint32_t state = seed;
  for (uint8_t& byte : bytes)
  {
    state = state * 1103515245u + 12345u;
    byte = static_cast<uint8_t>(state >> 16);
  }
  return bytes;
}

inline void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<uint8_t> ReadBytes(const std::filesystem::path& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs a constant shell command of the test and answers its exit status.
inline int RunCommand(const std::string& command)
{
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class FilesFixture : public ::testing::Test
{
protected:
  void SetUp() override
  {
    char pattern[] = "/tmp/ostrel-files-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root = pattern;
    factory = new XLINUXFACTORY();
    XFACTORY::SetInstance(factory);
    TraceLines().clear();
    XTRACE::SetSink(CaptureTrace);
  }

  void TearDown() override
  {
    XTRACE::SetSink(nullptr);
    XFACTORY::SetInstance(nullptr);
    delete factory;
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }

  // Path of a name inside the temporary folder, as the OS and as XCHAR text.
  std::filesystem::path Native(const std::string& name) const { return root / name; }
  std::u16string Path(const std::string& name) const { return Wide((root / name).string()); }

  std::filesystem::path root;
  XLINUXFACTORY* factory = nullptr;
};
} // namespace filetest
