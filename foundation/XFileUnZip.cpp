#include "XFileUnZip.h"

#include "XFactory.h"
#include "XFile.h"
#include "XFileCmpZip.h"
#include "XFileZip.h"
#include "XTrace.h"

#include <climits>         // Required for: INT32_MAX
#include <cstdio>          // Required for: std::rename
#include <cstring>         // Required for: memset
#include <minizip/unzip.h> // Required for: unzOpen2_64, unzClose, unzGetGlobalInfo64, unzGoTo..., unzLocateFile
#include <new>             // Required for: std::nothrow
#include <string>

namespace
{
constexpr uint32_t BLOCKSIZE = 1024;
constexpr int32_t ENDRECORDSIZE = 22;
const XCHAR* const TEMPORARYPREFIX = XT("#TEMPO#_");

// A name stays inside the folder it is extracted to: it is not empty, does not begin with a
// separator and has no ".." part ('\' counts as a separator, as archives made elsewhere use it).
bool IsSafeName(const XCHAR* name)
{
  if (!name || !name[0] || name[0] == '/' || name[0] == '\\')
  {
    return false;
  }
  const XCHAR* part = name;
  for (const XCHAR* character = name;; character++)
  {
    if (*character == '/' || *character == '\\' || *character == 0)
    {
      if (character - part == 2 && part[0] == '.' && part[1] == '.')
      {
        return false;
      }
      if (*character == 0)
      {
        return true;
      }
      part = character + 1;
    }
  }
}

// The library reads an archive through these, over the archive's XFILE: the stream is the file itself,
// given to the library in place of a name.
voidpf ZCALLBACK OpenStream(voidpf, const void* file, int mode)
{
  return (mode & ZLIB_FILEFUNC_MODE_WRITE) ? nullptr : const_cast<void*>(file);
}

// The library takes a short read for the end of the file, and the end of the file for a run of zero
// bytes unless the error call says otherwise: a cut archive would then read as one without entries.
// So a short read is an error; the opaque pointer is the archive's flag for it.
uLong ZCALLBACK ReadStream(voidpf shortRead, voidpf stream, void* buffer, uLong size)
{
  int32_t count = size > static_cast<uLong>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(size);
  static_cast<XFILE*>(stream)->Read(static_cast<uint8_t*>(buffer), &count);
  *static_cast<bool*>(shortRead) = static_cast<uLong>(count) != size;
  return static_cast<uLong>(count);
}

uLong ZCALLBACK WriteStream(voidpf, voidpf, const void*, uLong)
{
  return 0;
}

ZPOS64_T ZCALLBACK TellStream(voidpf, voidpf stream)
{
  int32_t position = 0;
  return static_cast<XFILE*>(stream)->GetPosition(position) ? static_cast<ZPOS64_T>(position)
                                                            : static_cast<ZPOS64_T>(-1);
}

// Positions past the end of the file fail here, where a C stream would accept them and fail at the
// next read.
long ZCALLBACK SeekStream(voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
  XFILE* file = static_cast<XFILE*>(stream);
  int32_t base = 0;
  if (origin == ZLIB_FILEFUNC_SEEK_CUR && !file->GetPosition(base))
  {
    return -1;
  }
  if (origin == ZLIB_FILEFUNC_SEEK_END)
  {
    base = file->GetSize();
  }
  const ZPOS64_T target = static_cast<ZPOS64_T>(base) + offset;
  if (target < offset || target > static_cast<ZPOS64_T>(INT32_MAX))
  {
    return -1;
  }
  return file->SetPosition(static_cast<int32_t>(target)) ? 0 : -1;
}

// The file stays open: the archive object closes it.
int ZCALLBACK CloseStream(voidpf, voidpf)
{
  return 0;
}

int ZCALLBACK StreamError(voidpf shortRead, voidpf)
{
  return *static_cast<bool*>(shortRead) ? 1 : 0;
}
} // namespace

XFILEUNZIP::XFILEUNZIP()
{
  Clean();
}

XFILEUNZIP::~XFILEUNZIP()
{
  Close();
  Clean();
}

void XFILEUNZIP::Clean()
{
  handle = nullptr;
  openEmpty = false;
  damaged = false;
  shortRead = false;
  file = nullptr;
  ownsFile = false;
}

bool XFILEUNZIP::IsEmptyArchive(const XPATH& archivePath)
{
  XFACTORY* factory = XFACTORY::GetInstance();
  XFILE* archive = factory ? factory->CreateFile() : nullptr;
  if (!archive)
  {
    return false;
  }
  const bool result = archive->Open(archivePath, true) && IsEmptyArchive(archive);
  archive->Close();
  factory->DeleteFile(archive);
  return result;
}

bool XFILEUNZIP::IsEmptyArchive(XFILE* archive)
{
  // The end record: signature, two disk numbers, two entry counts, directory size and offset,
  // comment length; all zero but the signature and the comment length, which covers the rest.
  uint8_t record[ENDRECORDSIZE] = {};
  bool result = archive->GetSize() >= ENDRECORDSIZE && archive->SetPosition(0) &&
                archive->Read(record, ENDRECORDSIZE) && record[0] == 'P' && record[1] == 'K' &&
                record[2] == 5 && record[3] == 6;
  for (int index = 4; result && index < ENDRECORDSIZE - 2; index++)
  {
    result = record[index] == 0;
  }
  return result && ENDRECORDSIZE + (record[20] | (record[21] << 8)) == archive->GetSize();
}

bool XFILEUNZIP::Open(const XPATH& archivePath)
{
  Close();
  path = archivePath;
  XFACTORY* factory = XFACTORY::GetInstance();
  if (path.IsEmpty() || !factory)
  {
    return false;
  }
  file = factory->CreateFile();
  ownsFile = true;
  // A missing archive is an answer, not damage: only a file that is there gets a trace line.
  if (!file || !file->Open(path, true))
  {
    Close();
    return false;
  }
  return OpenArchive();
}

bool XFILEUNZIP::Open(XFILE* given)
{
  Close();
  path.Empty();
  if (!given || !given->IsOpen())
  {
    return false;
  }
  file = given;
  ownsFile = false;
  return OpenArchive();
}

bool XFILEUNZIP::OpenArchive()
{
  shortRead = false;
  zlib_filefunc64_def functions = {OpenStream, ReadStream,  WriteStream, TellStream,
                                   SeekStream, CloseStream, StreamError, &shortRead};
  handle = unzOpen2_64(file, &functions);
  if (!handle && IsEmptyArchive(file))
  {
    openEmpty = true;
    return true;
  }
  if (!handle)
  {
    XTRACE::PrintLevel(XTRACELEVEL_NOTICE, XT("XFILEUNZIP::Open : unable to open %s as a zip archive"),
                       path.Get());
    Close();
    return false;
  }
  return true;
}

XFILECMPZIP* XFILEUNZIP::GotoFirstFile()
{
  damaged = false;
  if (!handle)
  {
    return nullptr;
  }
  // The library reads an archive without entries as a damaged first entry.
  unz_global_info64 global;
  if (unzGetGlobalInfo64(handle, &global) != UNZ_OK)
  {
    damaged = true;
    return nullptr;
  }
  if (global.number_entry == 0)
  {
    return nullptr;
  }
  return CurrentEntry(unzGoToFirstFile(handle), XT("XFILEUNZIP::GotoFirstFile"));
}

XFILECMPZIP* XFILEUNZIP::GotoNextFile()
{
  damaged = false;
  if (!handle)
  {
    return nullptr;
  }
  return CurrentEntry(unzGoToNextFile(handle), XT("XFILEUNZIP::GotoNextFile"));
}

XFILECMPZIP* XFILEUNZIP::CurrentEntry(int moved, const XCHAR* method)
{
  if (moved == UNZ_END_OF_LIST_OF_FILE)
  {
    return nullptr;
  }
  XFILECMPZIP* entry = moved == UNZ_OK ? new (std::nothrow) XFILECMPZIP(false, handle) : nullptr;
  if (!entry || !entry->IsValid())
  {
    XTRACE::PrintLevel(XTRACELEVEL_NOTICE, XT("%s : damaged entry in %s"), method, path.Get());
    damaged = true;
    delete entry;
    return nullptr;
  }
  return entry;
}

XFILECMPZIP* XFILEUNZIP::GotoFile(const XCHAR* name)
{
  damaged = false;
  std::string narrow;
  if (!handle || !name || !XFILECMPZIP::GetLibraryText(name, narrow) || narrow.empty())
  {
    return nullptr;
  }
  // Case rule 0: the library's default, which is case-sensitive on this system.
  if (unzLocateFile(handle, narrow.c_str(), 0) != UNZ_OK)
  {
    return nullptr;
  }
  XFILECMPZIP* entry = new (std::nothrow) XFILECMPZIP(false, handle);
  if (entry && !entry->IsValid())
  {
    delete entry;
    return nullptr;
  }
  return entry;
}

XFILECMPZIP* XFILEUNZIP::GotoFile(int index)
{
  if (index < 0)
  {
    return nullptr;
  }
  XFILECMPZIP* entry = GotoFirstFile();
  for (int step = 0; entry && step < index; step++)
  {
    delete entry;
    entry = GotoNextFile();
  }
  return entry;
}

int XFILEUNZIP::GetNFiles()
{
  // One walk from the first entry; an entry that cannot be read ends the count.
  int count = 0;
  XFILECMPZIP* entry = GotoFirstFile();
  while (entry)
  {
    count++;
    delete entry;
    entry = GotoNextFile();
  }
  return count;
}

bool XFILEUNZIP::ExtractFile(int index, const XPATH& folder, const XCHAR* targetName, const XCHAR* password)
{
  XFILECMPZIP* entry = GotoFile(index);
  const bool result = entry && Extract(entry, folder, targetName, password);
  delete entry;
  return result;
}

bool XFILEUNZIP::ExtractFile(const XCHAR* name, const XPATH& folder, const XCHAR* targetName,
                             const XCHAR* password)
{
  XFILECMPZIP* entry = GotoFile(name);
  const bool result = entry && Extract(entry, folder, targetName, password);
  delete entry;
  return result;
}

bool XFILEUNZIP::Extract(XFILECMPZIP* entry, const XPATH& folder, const XCHAR* targetName,
                         const XCHAR* password)
{
  const XCHAR* name = (targetName && targetName[0]) ? targetName : entry->GetName();
  if (!IsSafeName(name))
  {
    XTRACE::PrintLevel(XTRACELEVEL_NOTICE,
                       XT("XFILEUNZIP::ExtractFile : refused to extract %s outside its folder"),
                       name ? name : XT(""));
    return false;
  }
  XFACTORY* factory = XFACTORY::GetInstance();
  if (!factory)
  {
    return false;
  }
  XPATH target(folder);
  if (!target.IsEmpty())
  {
    target.Slash_Add();
  }
  target += name;

  if (!entry->Open(XSTRING(password ? password : XT(""))))
  {
    return false;
  }
  XFILE* output = factory->CreateFile();
  uint8_t* block = new (std::nothrow) uint8_t[BLOCKSIZE];
  bool result = false;
  if (output && block && output->Create(target))
  {
    bool written = true;
    uint32_t size = BLOCKSIZE;
    do
    {
      memset(block, 0, BLOCKSIZE);
      size = BLOCKSIZE;
      entry->Read(block, &size);
      if (size > 0)
      {
        written = output->Write(block, static_cast<int32_t>(size));
      }
    } while (written && size == BLOCKSIZE);
    // The whole entry came only when its data ran to its end; closing checks its CRC-32.
    const bool complete = entry->IsEOF();
    const bool checked = entry->Close();
    result = written && complete && checked &&
             static_cast<int64_t>(output->GetSize()) == static_cast<int64_t>(entry->GetUncompressedSize());
    output->Close();
    if (!result)
    {
      output->Erase(target);
    }
  }
  if (!result)
  {
    XTRACE::PrintLevel(XTRACELEVEL_NOTICE, XT("XFILEUNZIP::ExtractFile : unable to extract %s to %s"),
                       entry->GetName(), target.Get());
  }
  entry->Close();
  delete[] block;
  if (output)
  {
    factory->DeleteFile(output);
  }
  return result;
}

bool XFILEUNZIP::DelFile(int index, const XCHAR* password)
{
  XFACTORY* factory = XFACTORY::GetInstance();
  unz_global_info64 global;
  if (!handle || !ownsFile || !factory || index < 0 || unzGetGlobalInfo64(handle, &global) != UNZ_OK ||
      static_cast<uint64_t>(index) >= global.number_entry)
  {
    return false;
  }
  XFILE* scratch = factory->CreateFile();
  if (!scratch)
  {
    return false;
  }
  XPATH temporary(path);
  temporary.AddToNameFile(true, TEMPORARYPREFIX);
  XPATH folder;
  path.GetDriveAndPath(folder);
  // A temporary archive left by an interrupted rebuild must not be added to.
  scratch->Erase(temporary);

  bool result = false;
  XFILEZIP* rebuilt = new (std::nothrow) XFILEZIP;
  if (rebuilt && rebuilt->Open(temporary))
  {
    // Every entry the directory announces is copied, except the one removed; an entry that
    // cannot be read stops the rebuild rather than being dropped with it.
    result = true;
    for (uint64_t current = 0; result && current < global.number_entry; current++)
    {
      if ((current == 0 ? unzGoToFirstFile(handle) : unzGoToNextFile(handle)) != UNZ_OK)
      {
        result = false;
        break;
      }
      if (current == static_cast<uint64_t>(index))
      {
        continue;
      }
      XFILECMPZIP* entry = new (std::nothrow) XFILECMPZIP(false, handle);
      if (!entry || !entry->IsValid())
      {
        delete entry;
        result = false;
        break;
      }
      // The entry goes through a temporary file beside the archive: "#TEMPO#_" before the
      // name part, and no separator left, so that it is one file in that folder.
      XPATH temporaryFile(entry->GetName());
      temporaryFile.AddToNameFile(true, TEMPORARYPREFIX);
      temporaryFile.DeleteCharacter('/', 2);
      temporaryFile.DeleteCharacter('\\', 2);
      XPATH extracted(folder);
      extracted += temporaryFile.Get();
      // An entry named so that its temporary file would be one of the two archives is refused.
      if (extracted.Compare(temporary) == 0 || extracted.Compare(path) == 0)
      {
        result = false;
      }
      else
      {
        result = Extract(entry, folder, temporaryFile.Get(), password) &&
                 rebuilt->AddFile(extracted, entry->GetName(), entry->IsEncrypted() ? password : nullptr);
        scratch->Erase(extracted);
      }
      delete entry;
    }
    result = rebuilt->Close() && result;
  }
  delete rebuilt;
  Close();

  // The rebuilt archive replaces the old one in a single rename, so that the path always holds
  // a whole archive: the old one until the new one is complete and on the disk.
  std::string nativeTemporary;
  std::string native;
  if (result)
  {
    result = XFILECMPZIP::GetLibraryText(temporary.Get(), nativeTemporary) &&
             XFILECMPZIP::GetLibraryText(path.Get(), native) &&
             std::rename(nativeTemporary.c_str(), native.c_str()) == 0;
  }
  if (!result)
  {
    XTRACE::PrintLevel(XTRACELEVEL_NOTICE, XT("XFILEUNZIP::DelFile : unable to remove entry %d of %s"), index,
                       path.Get());
    scratch->Erase(temporary);
  }
  factory->DeleteFile(scratch);
  const XPATH archive(path);
  return Open(archive) && result;
}

bool XFILEUNZIP::Close()
{
  const bool open = openEmpty || handle;
  if (handle)
  {
    unzClose(handle);
  }
  if (file && ownsFile)
  {
    file->Close();
    if (XFACTORY* factory = XFACTORY::GetInstance())
    {
      factory->DeleteFile(file);
    }
  }
  const XPATH kept(path);
  Clean();
  path = kept;
  return open;
}
