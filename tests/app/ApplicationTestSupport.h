// What the application-chain tests share: a temporary program folder with a "resources" tree,
// reading its files back with the standard library, and running the entry on it.
#pragma once

#include "LinuxMain.h"
#include "XApplication.h"
#include "XPath.h"

#include <gtest/gtest.h>

#include <ctype.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

// A folder standing for the executable's folder, with "resources" and its three subfolders.
class ProgramFolder
{
public:
  ProgramFolder()
  {
    char pattern[] = "/tmp/ostrel-app-XXXXXX";
    if (mkdtemp(pattern))
      root = pattern;
    std::filesystem::create_directories(Resources() / "graphics");
    std::filesystem::create_directories(Resources() / "fonts");
    std::filesystem::create_directories(Resources() / "sounds");
  }
  ~ProgramFolder()
  {
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }
  ProgramFolder(const ProgramFolder&) = delete;
  ProgramFolder& operator=(const ProgramFolder&) = delete;

  std::filesystem::path Root() const { return root; }
  std::filesystem::path Resources() const { return root / "resources"; }
  // The folder as the entry gets it: ending with a separator.
  XPATH ExecPath() const { return XPATH((root.string() + "/").c_str()); }

  void Write(const std::string& name, const std::string& text) const
  {
    std::ofstream out(Resources() / name, std::ios::binary | std::ios::trunc);
    out << text;
  }
  std::string Read(const std::string& name) const
  {
    std::ifstream in(Resources() / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  bool Exists(const std::string& name) const { return std::filesystem::exists(Resources() / name); }
  // The lines of a CR LF text file, without their line ends.
  std::vector<std::string> ReadLines(const std::string& name) const
  {
    std::vector<std::string> lines;
    std::istringstream in(Read(name));
    std::string line;
    while (std::getline(in, line))
    {
      if (!line.empty() && line.back() == '\r')
        line.pop_back();
      lines.push_back(line);
    }
    return lines;
  }

private:
  std::filesystem::path root;
};

// Runs the entry on the folder as the program's main function does, frame after frame until the program
// ends or goon, asked after each frame, answers false (a guard against a hang); the exit type the
// application recorded, -1 without an application.
template <typename GOON> int32_t RunEntry(const ProgramFolder& folder, bool& started, GOON goon)
{
  LINUXMAIN entry;
  const XPATH exec = folder.ExecPath();
  started = entry.Ini(&exec);
  if (started)
  {
    while (entry.Update() && goon())
    {
    }
  }
  const int32_t exittype = entry.GetApplication() ? entry.GetApplication()->GetExitType() : -1;
  entry.End();
  return exittype;
}

// The configuration file as every start writes it back.
inline std::string ConfigText(const std::string& full, int x, int y, int width, int height,
                              const std::string& sound, int volume)
{
  return " \r\n[screen]\r\nisfull=" + full + "\r\npositionx=" + std::to_string(x) +
         "\r\npositiony=" + std::to_string(y) + "\r\nresolutionx=" + std::to_string(width) +
         "\r\nresolutiony=" + std::to_string(height) + "\r\n \r\n[sound]\r\nisactive=" + sound +
         "\r\ngeneralvolume=" + std::to_string(volume) + "\r\n";
}

// The text in upper case: the INI file's section headers come back in the case the INI reader
// folds them to, and names compare without case.
inline std::string Upper(std::string text)
{
  for (char& character : text)
    character = static_cast<char>(toupper(static_cast<unsigned char>(character)));
  return text;
}

// The position of the first log line holding the text, or -1.
inline int FindLine(const std::vector<std::string>& lines, const std::string& text)
{
  for (size_t index = 0; index < lines.size(); index++)
  {
    if (lines[index].find(text) != std::string::npos)
      return static_cast<int>(index);
  }
  return -1;
}
