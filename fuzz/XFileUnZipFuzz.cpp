// The zip reader over hostile archives: each input is written to a file, opened as an archive,
// walked entry by entry, read, extracted and rebuilt without its first entry.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "XFactory.h"
#include "XFileCmpZip.h"
#include "XFileUnZip.h"
#include "XLinuxFactory.h"
#include "XPath.h"
#include "XTrace.h"

namespace
{
// Extraction and rebuild write what the entries announce: only small archives go that far.
constexpr uint64_t MAXEXTRACTED = 1 << 20;

void DropTrace(const char*, size_t) {}

XPATH PathOf(const std::filesystem::path& path)
{
  const std::string text = path.string();
  return XPATH(text.c_str());
}

// The input is read back as an archive, so the folder lives as long as the process.
const std::filesystem::path& Folder()
{
  static const std::filesystem::path folder = []
  {
    XFACTORY::SetInstance(new XLINUXFACTORY);
    XTRACE::SetSink(DropTrace);
    // Memory-backed when possible: the rebuild synchronises every archive it writes.
    char memory[] = "/dev/shm/ostrel-unzipfuzz-XXXXXX";
    char disk[] = "/tmp/ostrel-unzipfuzz-XXXXXX";
    const char* made = mkdtemp(memory);
    if (!made)
    {
      made = mkdtemp(disk);
    }
    return std::filesystem::path(made ? made : "/tmp");
  }();
  return folder;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const std::filesystem::path folder = Folder() / "work";
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  std::filesystem::create_directories(folder / "out", ignored);
  {
    std::ofstream out(folder / "input.zip", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }

  XFILEUNZIP archive;
  if (!archive.Open(PathOf(folder / "input.zip")))
  {
    return 0;
  }
  const XSTRING password(XT("pw"));
  uint64_t announced = 0;
  uint8_t block[4096];
  for (XFILECMPZIP* entry = archive.GotoFirstFile(); entry; entry = archive.GotoNextFile())
  {
    announced += entry->GetUncompressedSize();
    entry->IsDirectory();
    if (entry->Open(password))
    {
      uint32_t count = sizeof(block);
      for (int blocks = 0; blocks < 16 && entry->Read(block, &count); blocks++)
      {
        count = sizeof(block);
      }
      uint32_t position = 0;
      entry->GetPosition(position);
      entry->IsEOF();
      entry->Close();
    }
    delete entry;
  }
  const int count = archive.GetNFiles();
  if (XFILECMPZIP* first = archive.GotoFile(0))
  {
    delete archive.GotoFile(first->GetName());
    delete first;
  }
  if (count > 0 && announced <= MAXEXTRACTED)
  {
    archive.ExtractFile(count - 1, PathOf(folder / "out"), nullptr, XT("pw"));
    archive.ExtractFile(0, PathOf(folder / "out"), XT("named.bin"), XT("pw"));
    archive.DelFile(0, XT("pw"));
  }
  archive.Close();
  return 0;
}
