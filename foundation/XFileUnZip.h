// Reads a zip archive: walks and finds its entries, extracts them to disk, and removes an entry
// by rebuilding the archive without it. Archives are outside data: damaged ones give false or
// null, and an extraction never writes outside its target folder.
#pragma once

#include "XBase.h"
#include "XPath.h"

class XFILE;
class XFILECMPZIP;

class XFILEUNZIP
{
public:
  XFILEUNZIP();
  // Closes the archive.
  virtual ~XFILEUNZIP();
  XFILEUNZIP(const XFILEUNZIP&) = delete;
  XFILEUNZIP& operator=(const XFILEUNZIP&) = delete;

  // False for an empty path or a file that is not a readable archive.
  bool Open(const XPATH& path);
  // The same on an open file the caller made and keeps, such as a memory file of the factory: the
  // archive is read through it as through a file on the disk. Such an archive has no path, so it
  // cannot be rebuilt by DelFile.
  bool Open(XFILE* given);

  // Each answers a new read entry (the caller deletes it), or null at the end or on error.
  XFILECMPZIP* GotoFirstFile();
  XFILECMPZIP* GotoNextFile();
  // True when the last move answered null for damage or a lack of memory, not for the end of the
  // entries: a walk that stops early must not pass for the whole archive.
  bool IsDamaged() const { return damaged; }
  // The first entry of exactly that name.
  XFILECMPZIP* GotoFile(const XCHAR* name);
  // The entry at the index, counting from 0 in the archive's order.
  XFILECMPZIP* GotoFile(int index);
  // The number of entries that can be read.
  int GetNFiles();

  // Extracts one entry into the folder, under the target name or, when that is null or empty,
  // under the entry's own name. A name with a ".." part or a leading separator is refused.
  // True only when the whole entry came out and matched its CRC-32; a failed extraction leaves
  // no target file behind.
  bool ExtractFile(int index, const XPATH& folder, const XCHAR* targetName = nullptr,
                   const XCHAR* password = nullptr);
  bool ExtractFile(const XCHAR* name, const XPATH& folder, const XCHAR* targetName = nullptr,
                   const XCHAR* password = nullptr);

  // Removes the entry at the index by rebuilding the archive without it in a temporary archive
  // beside it ("#TEMPO#_" before its name), which then replaces the archive in one step. The
  // archive stays as it was unless the whole rebuild succeeded; false for a missing index or
  // any failure, and for an archive opened on a given file. The archive is open again afterwards.
  bool DelFile(int index, const XCHAR* password = nullptr);

  // False when nothing was open.
  bool Close();

  // True for an archive without entries: only its end record (and its comment), which the
  // library does not open.
  static bool IsEmptyArchive(const XPATH& path);

private:
  void Clean();
  // Opens the archive of the stored file through the library; the library reads it through the
  // file, never by a name.
  bool OpenArchive();
  // The end record alone (and its comment): an archive without entries.
  static bool IsEmptyArchive(XFILE* file);
  // A new read entry for the archive's current entry after a move with that library result;
  // null at the end of the entries or, with a trace line, for damage.
  XFILECMPZIP* CurrentEntry(int moved, const XCHAR* method);
  bool Extract(XFILECMPZIP* entry, const XPATH& folder, const XCHAR* targetName, const XCHAR* password);

  void* handle;
  // Open on an archive without entries, which has no library handle.
  bool openEmpty;
  // The last move met damage (see IsDamaged).
  bool damaged;
  // The library's last read came short of what it asked (see ReadStream).
  bool shortRead;
  XPATH path;
  // The archive's file: made through the factory for a path, or given by the caller (not owned).
  XFILE* file;
  bool ownsFile;
};
