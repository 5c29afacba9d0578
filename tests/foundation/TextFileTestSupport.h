// Shared fixture of the text, INI and configuration file tests: a fresh temporary folder per test,
// the Linux factory as the global instance, captured trace lines, and byte helpers built on the
// standard library and on iconv, independent of the classes under test.
#pragma once

#include "XFactory.h"
#include "XLinuxFactory.h"
#include "XTrace.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace textfiletest
{
using BYTES = std::vector<uint8_t>;

inline std::string& TraceLines()
{
  static std::string lines;
  return lines;
}

inline void CaptureTrace(const char* text, size_t size)
{
  TraceLines().append(text, size);
}

inline BYTES Bytes(const std::string& text)
{
  return BYTES(text.begin(), text.end());
}

inline void WriteBytes(const std::filesystem::path& path, const BYTES& bytes)
{
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline BYTES ReadBytes(const std::filesystem::path& path)
{
  std::ifstream in(path, std::ios::binary);
  return BYTES(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The UTF-8 text in another encoding, converted by the iconv tool ("UTF-16BE", "UTF-16LE", ...).
inline BYTES Iconv(const std::filesystem::path& folder, const std::string& utf8, const std::string& encoding)
{
  const std::filesystem::path source = folder / "iconv-source";
  const std::filesystem::path target = folder / "iconv-target";
  WriteBytes(source, Bytes(utf8));
  const std::string command =
      "iconv -f UTF-8 -t " + encoding + " '" + source.string() + "' > '" + target.string() + "'";
  const int status = std::system(command.c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
  return ReadBytes(target);
}

// A temporary folder, the Linux factory and a trace sink for every test.
class TextFileFixture : public ::testing::Test
{
protected:
  void SetUp() override
  {
    char pattern[] = "/tmp/ostrel-textfile-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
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
    std::filesystem::remove_all(folder);
  }

  // The path as the wide text the classes take.
  static std::u16string Wide(const std::filesystem::path& path)
  {
    const std::string text = path.string();
    return std::u16string(text.begin(), text.end());
  }

  std::filesystem::path folder;
  XFACTORY* factory = nullptr;
};
} // namespace textfiletest
