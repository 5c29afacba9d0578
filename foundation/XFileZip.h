// Writes a zip archive: opens an existing archive to add to it, or creates it, and adds files
// from disk, deflated. A closed archive has reached the disk (it is synchronised), since the
// log erases a backup once the archive holds it.
#pragma once

#include "XBase.h"
#include "XPath.h"

class XDATETIME;
class XFILE;
class XFILECMPZIP;

class XFILEZIP
{
public:
  // Takes a date-time object from the platform factory for the time stamps of added files.
  XFILEZIP();
  // Closes the archive and hands the date-time object back.
  virtual ~XFILEZIP();
  XFILEZIP(const XFILEZIP&) = delete;
  XFILEZIP& operator=(const XFILEZIP&) = delete;

  // Opens the archive to add to it, or creates it when no file is there. A file that is there
  // but is not an archive is left alone (false).
  bool Open(const XPATH& path);
  // A new written entry of that name (the caller deletes it); null when nothing is open.
  XFILECMPZIP* CreateFileCmp(const XCHAR* name);
  // CRC-32 of an open file from its position to its end; the position is put back. 0 for a
  // file that is not open.
  uint32_t GetCRC32(XFILE* file);
  // Adds a file from disk under the name (an empty or null name: the source's file name and
  // extension), encrypted when a password is given. True when the whole file went in.
  bool AddFile(const XPATH& source, const XCHAR* name, const XCHAR* password = nullptr);
  // Writes the archive's directory and synchronises the file; false when anything failed.
  bool Close();

private:
  void Clean();

  XDATETIME* dateTime;
  void* handle;
  XPATH path;
};
