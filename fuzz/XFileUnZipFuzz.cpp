// Fuzz program of the zip reader: any bytes as an archive file in memory, walked entry by entry, each
// entry read (decrypted with a fixed password when it is encrypted); then, when what the entries
// announce is small, written to the scratch file, extracted and rebuilt without its first entry (a
// rebuild needs a path).
#include "FuzzFile.h"

#include "XFileCmpZip.h"
#include "XFileUnZip.h"

#include <cstdlib> // Required for: atexit
#include <filesystem>

namespace
{
// Extraction and rebuild write what the entries announce: only small archives go that far.
constexpr uint64_t MAXEXTRACTED = 1 << 20;

std::string OutFolder()
{
  return fuzzfile::Folder() + "/out";
}

void RemoveOut()
{
  std::error_code ignored;
  std::filesystem::remove_all(OutFolder(), ignored);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzzfile::Start("input.zip");
  atexit(RemoveOut);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  fuzzfile::MEMORYINPUT input(data, size);
  XFILEUNZIP archive;
  if (!input.Get() || !archive.Open(input.Get()))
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
  archive.Close();
  if (count > 0 && announced <= MAXEXTRACTED)
  {
    fuzzfile::WriteFile(data, size);
    if (!archive.Open(fuzzfile::Path()))
    {
      __builtin_trap();
    }
    RemoveOut();
    std::filesystem::path out(OutFolder());
    std::error_code ignored;
    std::filesystem::create_directory(out, ignored);
    const std::string text = out.string();
    const XPATH folder(std::u16string(text.begin(), text.end()).c_str());
    archive.ExtractFile(count - 1, folder, nullptr, XT("pw"));
    archive.ExtractFile(0, folder, XT("named.bin"), XT("pw"));
    archive.DelFile(0, XT("pw"));
  }
  archive.Close();
  return 0;
}
