#include "XFileContainer.h"

#include "XFactory.h"

XFILECONTAINER::XFILECONTAINER()
{
  Clean();
}

XFILECONTAINER::~XFILECONTAINER()
{
  Clean();
}

void XFILECONTAINER::Clean()
{
  file = nullptr;
  owned = false;
}

bool XFILECONTAINER::CreateFileObject()
{
  XFACTORY* factory = XFACTORY::GetInstance();
  if (!factory)
    return false;
  XFILE* made = factory->CreateFile();
  if (!made)
    return false;
  // A second call must not lose the file made by the first.
  ReleaseFileObject();
  file = made;
  owned = true;
  return true;
}

bool XFILECONTAINER::SetFileObject(XFILE* given)
{
  if (!given)
    return false;
  // The container's own file stays its own.
  if (given == file)
    return true;
  ReleaseFileObject();
  file = given;
  owned = false;
  return true;
}

bool XFILECONTAINER::ReleaseFileObject()
{
  XFACTORY* factory = XFACTORY::GetInstance();
  if (!factory || !file || !owned)
    return false;
  factory->DeleteFile(file);
  Clean();
  return true;
}
