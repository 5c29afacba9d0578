/*
 * Keeps the result of one folder search and deletes the search state it owns on replacement,
 * cleaning or destruction.
 */
#include "XDirElement.h"

XDIRELEMENT::XDIRELEMENT()
{
  // Clean deletes whatever search points to, so it must be null first.
  search = nullptr;
  Clean();
}

XDIRELEMENT::~XDIRELEMENT()
{
  Clean();
}

void XDIRELEMENT::Clean()
{
  type = XDIRELEMENTTYPE_NONE;
  ReleaseSearch();
}

void XDIRELEMENT::SetSearch(XDIRSEARCH* state)
{
  if (state != search)
    ReleaseSearch();
  search = state;
}

void XDIRELEMENT::ReleaseSearch()
{
  delete search;
  search = nullptr;
}
