// Shared fixture of the text, INI and configuration file tests: the file tests' fixture (a fresh
// temporary folder, the Linux factory, captured trace lines, byte helpers) plus text conversions by
// iconv, independent of the classes under test.
#pragma once

#include "FileTestSupport.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace textfiletest
{
using BYTES = std::vector<uint8_t>;
using filetest::CaptureTrace;
using filetest::ReadBytes;
using filetest::TraceLines;
using filetest::WriteBytes;

inline BYTES Bytes(const std::string& text)
{
  return BYTES(text.begin(), text.end());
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

// The file tests' fixture, with the temporary folder under the name these tests use.
class TextFileFixture : public filetest::FilesFixture
{
protected:
  void SetUp() override
  {
    FilesFixture::SetUp();
    folder = root;
  }

  // The path as the wide text the classes take.
  static std::u16string Wide(const std::filesystem::path& path) { return filetest::Wide(path.string()); }

  std::filesystem::path folder;
};
} // namespace textfiletest
