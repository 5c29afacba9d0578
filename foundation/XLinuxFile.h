// The platform file on Linux: a POSIX descriptor under the abstract file. Only regular files
// open; names go to the operating system as UTF-8.
#pragma once

#include <string>

#include "XFile.h"

class XLINUXFILE : public XFILE
{
public:
  XLINUXFILE();
  ~XLINUXFILE() override;

  using XFILE::Create;
  using XFILE::Erase;
  using XFILE::Exist;
  using XFILE::Open;
  using XFILE::Rename;
  using XFILE::Write;

  bool Exist(const XCHAR* path) override;
  bool Open(const XCHAR* path, bool readOnly = true) override;
  bool Create(const XCHAR* path) override;
  bool SetSize(int32_t size) override;
  bool GetPosition(int32_t& position) override;
  bool SetPosition(int32_t position) override;
  bool Read(uint8_t* buffer, int32_t* size) override;
  bool Read(uint8_t* buffer, int32_t size) override;
  bool Write(const uint8_t* buffer, int32_t size) override;
  bool Flush() override;
  // Also flushes and closes the stream that OpenCStream made.
  bool Close() override;
  // The zeros of the overwrite reach the disk before the name goes.
  bool Erase(const XCHAR* path, bool overwrite = false) override;
  bool Rename(const XCHAR* oldPath, const XCHAR* newPath) override;
  // A stream on its own duplicate of the descriptor, so closing either side leaves the other valid.
  FILE* OpenCStream() override;
  bool RefreshSize() override;

  // The UTF-8 form of a path for the operating system. '\' is a separator like '/'; a surrogate
  // pair becomes one four-byte sequence; U+DC80..U+DCFF give back the byte of a name that was
  // not UTF-8 (see FromNativeName). False for a null path or any other lone surrogate.
  static bool ToNativeName(const XCHAR* path, std::string& native);
  // A name from the operating system as text: UTF-8 decoded strictly, characters above U+FFFF as
  // surrogate pairs, and every byte that is not part of valid UTF-8 as U+DC00 plus the byte.
  static void FromNativeName(const char* name, XSTRING& text);

private:
  void Clean();
  // Open modes: 0 existing file read-only, 1 existing file read-write, 2 created or emptied.
  bool OpenMode(const XCHAR* path, int32_t mode);
  // The failure an open's errno tells.
  static XFILEOPENFAILURE FailureOf(int error);
  // Reads until count bytes came, the end of the file, or an error; returns the bytes read.
  int32_t ReadFully(uint8_t* buffer, int32_t count);

  int handle;
  int32_t openMode;
  FILE* stream;
};
