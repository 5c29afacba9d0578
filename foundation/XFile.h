// Abstract platform file: one open file of raw bytes at a time, a cached 32-bit size, exact
// positioned reads and writes, and block moves that cut bytes out of a file or insert them.
// Made and deleted only through the platform factory.
#pragma once

#include <cstdio>

#include "XBase.h"
#include "XPath.h"

class XBUFFER;

// Why the last open or create of a file object failed.
enum XFILEOPENFAILURE
{
  XFILEOPENFAILURE_NONE,        // it did not fail
  XFILEOPENFAILURE_MISSING,     // nothing has the name
  XFILEOPENFAILURE_FOLDER,      // a folder has the name
  XFILEOPENFAILURE_NOTREGULAR,  // a FIFO, a device or a socket has the name
  XFILEOPENFAILURE_NOPERMISSION,
  XFILEOPENFAILURE_OTHER,
};

// Calls out to nothing: the platform's file calls.
class XFILE
{
public:
  XFILE();
  virtual ~XFILE();
  XFILE(const XFILE&) = delete;
  XFILE& operator=(const XFILE&) = delete;

  // True when the path can be opened with the object's own access; closes it again (and closes
  // whatever file the object had open first).
  virtual bool Exist(const XCHAR* path) = 0;
  // Opens an existing file, read-only or read-write.
  virtual bool Open(const XCHAR* path, bool readOnly = true) = 0;
  // Creates the file for reading and writing, emptying one that exists.
  virtual bool Create(const XCHAR* path) = 0;
  // Cuts the file at the size; a size past the end is refused.
  virtual bool SetSize(int32_t size) = 0;
  virtual bool GetPosition(int32_t& position) = 0;
  // Absolute position from the start; -1 means the end. A position past the end is refused.
  virtual bool SetPosition(int32_t position) = 0;
  // Reads up to *size bytes; *size becomes the count read. True only when all of them came.
  virtual bool Read(uint8_t* buffer, int32_t* size) = 0;
  // True only when exactly size bytes were read.
  virtual bool Read(uint8_t* buffer, int32_t size) = 0;
  // True only when all bytes were written; the cached size is refreshed afterwards.
  virtual bool Write(const uint8_t* buffer, int32_t size) = 0;
  // Hands everything written so far to the operating system.
  virtual bool Flush() = 0;
  // False when nothing is open.
  virtual bool Close() { return false; }
  // Deletes the file; with the overwrite flag its content is first overwritten with zeros.
  virtual bool Erase(const XCHAR* path, bool overwrite = false) = 0;
  // Moves a file to a new path; never replaces an existing target.
  virtual bool Rename(const XCHAR* oldPath, const XCHAR* newPath) = 0;
  // A C stream over the open file for codecs that want one; the same stream on later calls.
  virtual FILE* OpenCStream() = 0;
  virtual void CloseCStream(FILE*) {}
  // Reads the size of the open file into the cache; false when it does not fit 32 bits.
  virtual bool RefreshSize() = 0;

  bool Exist(const XSTRING& path) { return Exist(path.Get()); }
  bool Open(const XSTRING& path, bool readOnly = true) { return Open(path.Get(), readOnly); }
  bool Create(const XSTRING& path) { return Create(path.Get()); }
  bool Erase(const XSTRING& path, bool overwrite = false) { return Erase(path.Get(), overwrite); }
  bool Rename(const XSTRING& oldPath, const XSTRING& newPath) { return Rename(oldPath.Get(), newPath.Get()); }

  bool IsOpen() const { return isOpen; }
  int32_t GetSize() const { return cachedSize; }
  // The path of the last open or create, also after a failed one.
  const XPATH& GetPathFile() const { return pathFile; }
  // Why the last open or create failed; none after one that succeeded.
  XFILEOPENFAILURE GetOpenFailure() const { return openFailure; }

  // Size of the file at the path; 0 when it cannot be opened.
  static int32_t GetFileSize(const XCHAR* path);

  // Removes length bytes at the current position. A length past the end is refused; a block
  // that cannot be read makes the call fail before the file is touched.
  bool RemoveBytes(int32_t length);
  // Inserts the bytes at the current position; an unreadable block fails as above.
  bool InsertBytes(const uint8_t* data, int32_t length);
  // Writes the whole content of a byte buffer.
  bool Write(XBUFFER& buffer);

protected:
  void Clean();

  bool isOpen;
  bool isReadOnly;
  XPATH pathFile;
  int32_t cachedSize;
  XFILEOPENFAILURE openFailure;

private:
  // Reads every block of [start, end) once, so that a move fails before it writes anything.
  bool CanReadRange(uint8_t* block, int32_t start, int32_t end);
};
