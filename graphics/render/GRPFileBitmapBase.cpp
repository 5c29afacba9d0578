/*
 * Gives the image formats one file object, made in the constructor and reused by each operation.
 * ReadFile opens, loads and closes in a single call. A writer calls Create, writes, then calls
 * Close itself.
 */
#include "GRPFileBitmapBase.h"

#include "XFile.h"
#include "XTrace.h"

GRPFILEBITMAPBASE::GRPFILEBITMAPBASE()
{
  CreateFileObject();
}

GRPFILEBITMAPBASE::~GRPFILEBITMAPBASE()
{
  if (GetFileObject() && GetFileObject()->IsOpen())
    GetFileObject()->Close();
  ReleaseFileObject();
}

bool GRPFILEBITMAPBASE::Open(const XCHAR* path, bool readOnly)
{
  XFILE* file = GetFileObject();
  return file && path && file->Open(path, readOnly);
}

bool GRPFILEBITMAPBASE::Create(const XCHAR* path)
{
  XFILE* file = GetFileObject();
  return file && path && file->Create(path);
}

bool GRPFILEBITMAPBASE::Close()
{
  XFILE* file = GetFileObject();
  return file && file->Close();
}

bool GRPFILEBITMAPBASE::ReadFile(const XCHAR* path, const XCHAR* className, std::vector<uint8_t>& data)
{
  if (!Open(path, true))
    return false;
  XFILE* file = GetFileObject();
  bool read = file && file->IsOpen() && file->GetSize() >= 0 && file->SetPosition(0);
  if (read)
  {
    data.resize(static_cast<size_t>(file->GetSize()));
    // An empty file counts as read and leaves the vector empty; refusing it falls to the decoder.
    read = data.empty() || file->Read(data.data(), file->GetSize());
  }
  Close();
  if (!read)
    XTRACE::PrintLevel(XTRACELEVEL_NOTICE, XT("%s::CreateBitmapFromFile: the file cannot be read"),
                       className);
  return read;
}

bool GRPFILEBITMAPBASE::WriteAll(const uint8_t* data, uint64_t size)
{
  XFILE* file = GetFileObject();
  // Write gets a signed 32-bit count, so a larger size is refused before the cast could change it.
  if (!file || !file->IsOpen() || size > INT32_MAX)
    return false;
  return file->Write(data, static_cast<int32_t>(size));
}
