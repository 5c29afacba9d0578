// The folder operations on Linux, over POSIX calls, with the project's own wildcard matcher
// for searches; names go to the operating system as UTF-8.
#pragma once

#include "XDir.h"

class XLINUXDIR : public XDIR
{
public:
  XLINUXDIR() = default;
  ~XLINUXDIR() override = default;

  using XDIR::CreatePath;
  using XDIR::Delete;
  using XDIR::Exist;
  using XDIR::FindFirst;
  using XDIR::SetCurrent;

  bool Exist(const XCHAR* path) override;
  bool CreatePath(const XCHAR* path) override;
  bool SetCurrent(const XCHAR* path) override;
  bool Delete(const XCHAR* path, bool recursive) override;
  // An empty folder means the current folder.
  bool FindFirst(const XCHAR* folder, const XCHAR* pattern, XDIRELEMENT* element) override;
  bool FindNext(XDIRELEMENT* element) override;

  // True when the whole name matches the pattern: '*' matches any run of characters (also
  // none), '?' exactly one, every other character itself, ASCII letters in either case.
  // Brackets have no special meaning.
  static bool MatchPattern(const XCHAR* name, const XCHAR* pattern);
};
