// Abstract folder operations: existence, creation of a whole folder chain, the current folder,
// recursive deletion, a search by wildcard pattern, and a file copy. Made and deleted only
// through the platform factory.
#pragma once

#include "XBase.h"
#include "XPath.h"

class XDIRELEMENT;

// Calls out to nothing: the platform's directory calls.
class XDIR
{
public:
  XDIR() = default;
  virtual ~XDIR() = default;
  XDIR(const XDIR&) = delete;
  XDIR& operator=(const XDIR&) = delete;

  // True when a folder or a file of that name exists; trailing separators are ignored.
  virtual bool Exist(const XCHAR* path) = 0;
  // Makes every missing folder of the path. Only names followed by a separator count, so a
  // folder path ends with one.
  virtual bool CreatePath(const XCHAR* path) = 0;
  virtual bool SetCurrent(const XCHAR* path) = 0;
  // Removes the folder; with the recursive flag its content goes first. Symbolic links are
  // removed, never followed; the root folder and an empty path are refused.
  virtual bool Delete(const XCHAR* path, bool recursive) = 0;
  // Starts a search of the folder for names matching the pattern ('*' any run, '?' one
  // character, everything else literal, ASCII case ignored) and fills the element with the
  // first entry. "." and ".." are never found; the order of entries is the system's.
  virtual bool FindFirst(const XCHAR* folder, const XCHAR* pattern, XDIRELEMENT* element) = 0;
  // Fills the element with the next entry; false, with the search ended, when there is none.
  virtual bool FindNext(XDIRELEMENT* element) = 0;

  bool Exist(const XSTRING& path) { return Exist(path.Get()); }
  bool CreatePath(const XSTRING& path) { return CreatePath(path.Get()); }
  bool SetCurrent(const XSTRING& path) { return SetCurrent(path.Get()); }
  bool Delete(const XSTRING& path, bool recursive) { return Delete(path.Get(), recursive); }
  bool FindFirst(const XSTRING& folder, const XSTRING& pattern, XDIRELEMENT* element)
  {
    return FindFirst(folder.Get(), pattern.Get(), element);
  }
  bool FindFirst(const XSTRING& folder, const XCHAR* pattern, XDIRELEMENT* element)
  {
    return FindFirst(folder.Get(), pattern, element);
  }
  bool FindFirst(const XCHAR* folder, const XSTRING& pattern, XDIRELEMENT* element)
  {
    return FindFirst(folder, pattern.Get(), element);
  }

  // Copies a file through two file objects of the platform factory. False when any read or
  // write fails; copying a file onto itself leaves it as it was.
  bool Copy(const XCHAR* source, const XCHAR* target);
  bool Copy(const XSTRING& source, const XCHAR* target) { return Copy(source.Get(), target); }
  bool Copy(const XCHAR* source, const XSTRING& target) { return Copy(source, target.Get()); }
};
