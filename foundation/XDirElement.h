// One folder search and its current result: the record that XDIR::FindFirst and
// XDIR::FindNext fill. The caller constructs and destroys it.
#pragma once

#include "XBase.h"
#include "XPath.h"

// Platform state of a running search (the open folder listing); the directory class that
// starts the search defines it, and the element owns it until the search ends.
class XDIRSEARCH
{
public:
  XDIRSEARCH() = default;
  virtual ~XDIRSEARCH() = default;
  XDIRSEARCH(const XDIRSEARCH&) = delete;
  XDIRSEARCH& operator=(const XDIRSEARCH&) = delete;
};

// Kinds of a found entry.
enum XDIRELEMENTTYPE
{
  XDIRELEMENTTYPE_NONE = 0,
  XDIRELEMENTTYPE_FILE = 1,
  XDIRELEMENTTYPE_DIR = 2,
};

class XDIRELEMENT
{
public:
  XDIRELEMENT();
  virtual ~XDIRELEMENT();
  XDIRELEMENT(const XDIRELEMENT&) = delete;
  XDIRELEMENT& operator=(const XDIRELEMENT&) = delete;

  // 0 nothing found, 1 file, 2 folder.
  int32_t GetType() const { return type; }
  void SetType(int32_t value) { type = value; }
  // The folder given to the search.
  XPATH* GetPathSearch() { return &pathSearch; }
  // The pattern the running search matches names against.
  XSTRING* GetPatternSearch() { return &patternSearch; }
  // The bare name (no folder) of the current entry.
  XPATH* GetNameFile() { return &nameFile; }

  // The running search, or null when none runs.
  XDIRSEARCH* GetSearch() { return search; }
  // Takes ownership of a search state, ending the one that ran before.
  void SetSearch(XDIRSEARCH* state);
  // Ends the running search, if any.
  void ReleaseSearch();

  void Clean();

private:
  int32_t type;
  XPATH pathSearch;
  XSTRING patternSearch;
  XPATH nameFile;
  XDIRSEARCH* search;
};
