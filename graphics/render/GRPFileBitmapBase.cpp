#include "GRPFileBitmapBase.h"

#include "XFile.h"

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

bool GRPFILEBITMAPBASE::ReadAll(std::vector<uint8_t>& data)
{
  XFILE* file = GetFileObject();
  if (!file || !file->IsOpen() || file->GetSize() < 0 || !file->SetPosition(0))
    return false;
  data.resize(static_cast<size_t>(file->GetSize()));
  return data.empty() || file->Read(data.data(), file->GetSize());
}

bool GRPFILEBITMAPBASE::WriteAll(const uint8_t* data, uint64_t size)
{
  XFILE* file = GetFileObject();
  if (!file || !file->IsOpen() || size > INT32_MAX)
    return false;
  return file->Write(data, static_cast<int32_t>(size));
}
