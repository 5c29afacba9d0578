/*
 * Stores what identifies a named object; constructors and destructor run Clean, which zeroes GUID
 * and class tag but leaves the name alone.
 */
#include "GRPNamed.h"

GRPNAMED::GRPNAMED()
{
  Clean();
}

GRPNAMED::GRPNAMED(const XCHAR* text)
{
  Clean();
  name.Set(text);
}

GRPNAMED::~GRPNAMED()
{
  Clean();
}

uint64_t GRPNAMED::GetGUID()
{
  return guid;
}

void GRPNAMED::SetGUID(uint64_t value)
{
  guid = value;
}

XFSTRING* GRPNAMED::GetName()
{
  return &name;
}

bool GRPNAMED::SetName(const XCHAR* text)
{
  return name.Set(text);
}

void GRPNAMED::Clean()
{
  guid = 0;
  classtag = 0;
}
