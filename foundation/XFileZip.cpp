#include "XFileZip.h"

#include "XDateTime.h"
#include "XFactory.h"
#include "XFile.h"
#include "XFileCmpZip.h"
#include "XFileUnZip.h"
#include "XTrace.h"

#include <cstdio>        // Required for: FILE, fflush, fclose, fileno
#include <fcntl.h>       // Required for: open, O_RDONLY, O_DIRECTORY
#include <minizip/zip.h> // Required for: zipOpen2_64, zipClose, fill_fopen64_filefunc
#include <new>           // Required for: std::nothrow
#include <string>
#include <unistd.h> // Required for: fsync, close
#include <zlib.h>   // Required for: crc32

namespace
{
constexpr int32_t BLOCKSIZE = 1024;

// Synchronises the folder that holds the archive, so that a newly made archive's name is on
// the disk as well as its bytes.
void SyncFolder(const XPATH& archive)
{
  XSTRING folder;
  archive.GetDriveAndPath(folder);
  std::string native;
  if (folder.IsEmpty())
  {
    native.push_back('.');
  }
  else if (!XFILECMPZIP::GetLibraryText(folder.Get(), native))
  {
    return;
  }
  const int descriptor = open(native.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor >= 0)
  {
    fsync(descriptor);
    close(descriptor);
  }
}

// Closing function given to the library in place of its own plain fclose: the archive's bytes
// and its folder entry reach the disk before the file is closed.
int ZCALLBACK SyncAndClose(voidpf opaque, voidpf stream)
{
  FILE* file = static_cast<FILE*>(stream);
  int result = fflush(file) == 0 && fsync(fileno(file)) == 0 ? 0 : -1;
  if (fclose(file) != 0)
  {
    result = -1;
  }
  if (result == 0 && opaque)
  {
    SyncFolder(*static_cast<const XPATH*>(opaque));
  }
  return result;
}
} // namespace

XFILEZIP::XFILEZIP()
{
  Clean();
  if (XFACTORY* factory = XFACTORY::GetInstance())
  {
    dateTime = factory->CreateDateTime();
  }
}

XFILEZIP::~XFILEZIP()
{
  Close();
  if (dateTime)
  {
    if (XFACTORY* factory = XFACTORY::GetInstance())
    {
      factory->DeleteDateTime(dateTime);
    }
  }
  Clean();
}

void XFILEZIP::Clean()
{
  dateTime = nullptr;
  handle = nullptr;
}

bool XFILEZIP::Open(const XPATH& archivePath)
{
  Close();
  path = archivePath;
  std::string native;
  if (path.IsEmpty() || !XFILECMPZIP::GetLibraryText(path.Get(), native))
  {
    return false;
  }
  XFACTORY* factory = XFACTORY::GetInstance();
  XFILE* file = factory ? factory->CreateFile() : nullptr;
  if (!file)
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("XFILEZIP::Open : no file object"));
    return false;
  }
  // Only a missing file, an empty one or an archive without entries (which the library cannot
  // add to) is created anew: a file that is there but cannot be read as an archive is not emptied.
  bool present = file->Open(path, true);
  if (present)
  {
    present = file->GetSize() > 0;
    file->Close();
  }
  factory->DeleteFile(file);
  if (present && XFILEUNZIP::IsEmptyArchive(path))
  {
    present = false;
  }

  zlib_filefunc64_def functions;
  fill_fopen64_filefunc(&functions);
  functions.zclose_file = SyncAndClose;
  functions.opaque = &path;
  handle = zipOpen2_64(native.c_str(), present ? APPEND_STATUS_ADDINZIP : APPEND_STATUS_CREATE, nullptr,
                       &functions);
  if (!handle)
  {
    XTRACE::PrintLevel(XTRACELEVEL_NOTICE, XT("XFILEZIP::Open : unable to open %s as a zip archive"),
                       path.Get());
    return false;
  }
  return true;
}

XFILECMPZIP* XFILEZIP::CreateFileCmp(const XCHAR* name)
{
  if (!handle)
  {
    return nullptr;
  }
  XFILECMPZIP* entry = new (std::nothrow) XFILECMPZIP(true, handle);
  if (entry)
  {
    entry->SetName(name);
  }
  return entry;
}

uint32_t XFILEZIP::GetCRC32(XFILE* file)
{
  if (!file || !file->IsOpen())
  {
    return 0;
  }
  int32_t position = 0;
  if (!file->GetPosition(position))
  {
    return 0;
  }
  uint8_t* block = new (std::nothrow) uint8_t[BLOCKSIZE];
  if (!block)
  {
    return 0;
  }
  uLong crc = crc32(0, Z_NULL, 0);
  int32_t size = BLOCKSIZE;
  do
  {
    size = BLOCKSIZE;
    file->Read(block, &size);
    if (size > 0)
    {
      crc = crc32(crc, block, static_cast<uInt>(size));
    }
  } while (size == BLOCKSIZE);
  delete[] block;
  file->SetPosition(position);
  return static_cast<uint32_t>(crc);
}

bool XFILEZIP::AddFile(const XPATH& source, const XCHAR* name, const XCHAR* password)
{
  XFACTORY* factory = XFACTORY::GetInstance();
  if (!handle || !factory)
  {
    return false;
  }
  XFILE* file = factory->CreateFile();
  if (!file)
  {
    return false;
  }
  if (!file->Open(source, true))
  {
    XTRACE::PrintLevel(XTRACELEVEL_NOTICE, XT("XFILEZIP::AddFile : unable to open %s"), source.Get());
    factory->DeleteFile(file);
    return false;
  }
  // The whole source path would put an absolute name in the archive, which an extraction
  // would then follow out of its folder: only the file name and extension are kept.
  XSTRING entryName;
  if (name && name[0])
  {
    entryName = name;
  }
  else
  {
    source.GetNamefileExt(entryName);
  }

  bool result = false;
  XFILECMPZIP* entry = CreateFileCmp(entryName.Get());
  uint8_t* block = new (std::nothrow) uint8_t[BLOCKSIZE];
  if (entry && block)
  {
    const uint32_t crc = GetCRC32(file);
    XFILECMPZIPINFO info;
    info.stored = file->GetSize() == 0;
    uint16_t dosTime = 0;
    uint16_t dosDate = 0;
    if (dateTime && dateTime->GetFileDateTime(source.Get(), nullptr, &dosTime, &dosDate))
    {
      info.dosDateTime = (static_cast<uint32_t>(dosDate) << 16) | dosTime;
    }
    if (entry->Create(crc, info, password))
    {
      // An empty source gives an empty entry; the entry is whole only when every byte of the
      // source went in and the entry closed cleanly.
      bool written = true;
      int64_t total = 0;
      int32_t size = BLOCKSIZE;
      do
      {
        size = BLOCKSIZE;
        file->Read(block, &size);
        if (size > 0)
        {
          written = entry->Write(block, static_cast<uint32_t>(size));
          total += size;
        }
      } while (written && size == BLOCKSIZE);
      const bool closed = entry->Close();
      result = written && closed && total == file->GetSize();
    }
  }
  if (!result)
  {
    XTRACE::PrintLevel(XTRACELEVEL_NOTICE, XT("XFILEZIP::AddFile : unable to add %s to %s"), source.Get(),
                       path.Get());
  }
  delete[] block;
  delete entry;
  file->Close();
  factory->DeleteFile(file);
  return result;
}

bool XFILEZIP::Close()
{
  if (!handle)
  {
    return false;
  }
  // The library frees the handle whatever the result.
  const bool result = zipClose(handle, nullptr) == ZIP_OK;
  handle = nullptr;
  return result;
}
