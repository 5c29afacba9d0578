// A file held in memory: a copy of some bytes, read and written through the same positioned calls
// as a file on the disk, so that a reader fed from memory takes the very path it takes for a file.
// It has no name: the operations that take a path answer false. Made and deleted only through the
// platform factory (XFACTORY::CreateMemoryFile).
#pragma once

#include <memory>

#include "XFile.h"

class XMEMORYFILE : public XFILE
{
public:
  XMEMORYFILE();
  ~XMEMORYFILE() override;

  using XFILE::Create;
  using XFILE::Erase;
  using XFILE::Exist;
  using XFILE::Open;
  using XFILE::Rename;
  using XFILE::Write;

  // Opens a copy of the bytes for reading and writing, at position 0; false (closed) when the copy
  // cannot be made or the size is negative.
  bool Open(const uint8_t* data, int32_t size);
  // The content, also after the close: it stays until the next Open or the end of the object. Null
  // while empty.
  const uint8_t* GetData() const { return content.get(); }

  // A memory file has no name on the disk.
  bool Exist(const XCHAR* path) override;
  bool Open(const XCHAR* path, bool readOnly = true) override;
  bool Create(const XCHAR* path) override;
  bool Erase(const XCHAR* path, bool overwrite = false) override;
  bool Rename(const XCHAR* oldPath, const XCHAR* newPath) override;

  bool SetSize(int32_t size) override;
  bool GetPosition(int32_t& position) override;
  bool SetPosition(int32_t position) override;
  bool Read(uint8_t* buffer, int32_t* size) override;
  bool Read(uint8_t* buffer, int32_t size) override;
  // Grows the content as a disk file grows; false, nothing written, when memory runs out.
  bool Write(const uint8_t* buffer, int32_t size) override;
  bool Flush() override;
  bool Close() override;
  // No C stream is made over memory: null.
  FILE* OpenCStream() override;
  bool RefreshSize() override;

private:
  // Room for at least the size, keeping the content; false when memory runs out.
  bool Reserve(int32_t size);

  std::unique_ptr<uint8_t[]> content;
  int32_t capacity;
  int32_t position;
};
