#include "XPathsManager.h"

#include "XDir.h"
#include "XFactory.h"
#include "XTrace.h"

#include <new>

namespace
{
XPATHSMANAGER* instance = nullptr;
}

XPATHSMANAGERSECTION::XPATHSMANAGERSECTION()
{
  Clean();
}

void XPATHSMANAGERSECTION::Clean()
{
  type = static_cast<XPATHSMANAGERSECTIONTYPE>(0);
}

XPATHSMANAGER* XPATHSMANAGER::GetInstance()
{
  if (!instance)
  {
    instance = new (std::nothrow) XPATHSMANAGER();
  }
  return instance;
}

bool XPATHSMANAGER::DelInstance()
{
  if (!instance)
  {
    return false;
  }
  delete instance;
  instance = nullptr;
  return true;
}

XPATHSMANAGERSECTION* XPATHSMANAGER::GetSection(XPATHSMANAGERSECTIONTYPE type)
{
  for (uint32_t index = 0; index < sections.GetSize(); index++)
  {
    XPATHSMANAGERSECTION* section = sections.Get(index);
    if (section && section->type == type)
    {
      return section;
    }
  }
  return nullptr;
}

bool XPATHSMANAGER::GetPathOfSection(XPATHSMANAGERSECTIONTYPE type, XSTRING& out, bool addRoot)
{
  XPATH path;
  if (addRoot && type != XPATHSMANAGERSECTIONTYPE_ROOT)
  {
    XPATHSMANAGERSECTION* root = GetSection(XPATHSMANAGERSECTIONTYPE_ROOT);
    // An empty root stays empty: a separator alone would put the section at the top of the
    // file system instead of under the current folder.
    if (root && !root->path.IsEmpty())
    {
      path.Set(root->path);
      path.Slash_Add();
    }
  }
  XPATHSMANAGERSECTION* section = GetSection(type);
  if (section)
  {
    path.Add(section->path);
  }
  out.Set(path);
  return !out.IsEmpty();
}

bool XPATHSMANAGER::AddPathSection(XPATHSMANAGERSECTIONTYPE type, const XSTRING& path)
{
  XPATHSMANAGERSECTION* section = GetSection(type);
  if (section)
  {
    section->path.Set(path);
    section->path.Slash_Add();
    section->path.Slash_Normalize(false);
    return true;
  }
  section = new (std::nothrow) XPATHSMANAGERSECTION();
  if (!section)
  {
    return false;
  }
  section->type = type;
  section->path.Set(path);
  if (!section->path.IsEmpty())
  {
    section->path.Slash_Add();
    section->path.Slash_Normalize(false);
  }
  if (!sections.Add(section))
  {
    delete section;
    return false;
  }
  return true;
}

bool XPATHSMANAGER::AddPathSection(XPATHSMANAGERSECTIONTYPE type, const XCHAR* path)
{
  return AddPathSection(type, XSTRING(path));
}

bool XPATHSMANAGER::DeleteAllSections()
{
  if (sections.IsEmpty())
  {
    return false;
  }
  sections.DeleteContents();
  sections.DeleteAll();
  return true;
}

bool XPATHSMANAGER::CreateAllPathSectionOnDisk()
{
  XFACTORY* factory = XFACTORY::GetInstance();
  XDIR* dir = factory ? factory->CreateDir() : nullptr;
  if (!dir)
  {
    XTRACE::PrintLevel(XTRACELEVEL_NOTICE,
                       XT("XPATHSMANAGER::CreateAllPathSectionOnDisk: no directory object"));
    return false;
  }
  bool result = true;
  for (uint32_t index = 0; index < sections.GetSize(); index++)
  {
    XPATH path;
    if (GetPathOfSection(sections.Get(index)->type, path, true) && !dir->Exist(path.Get()) &&
        !dir->CreatePath(path.Get()))
    {
      result = false;
    }
  }
  factory->DeleteDir(dir);
  return result;
}

bool XPATHSMANAGER::AdjustRootPathDefault(const XCHAR* subfolder)
{
  XFACTORY* factory = XFACTORY::GetInstance();
  XDIR* dir = factory ? factory->CreateDir() : nullptr;
  if (!dir)
  {
    XTRACE::PrintLevel(XTRACELEVEL_NOTICE, XT("XPATHSMANAGER::AdjustRootPathDefault: no directory object"));
    return false;
  }
  const bool withSubfolder = subfolder && subfolder[0];
  XPATH root;
  GetPathOfSection(XPATHSMANAGERSECTIONTYPE_ROOT, root, true);

  XPATH candidate(root);
  bool found = dir->Exist(candidate.Get());
  if (found && withSubfolder)
  {
    candidate.Add(subfolder);
    candidate.Slash_Add();
    found = dir->Exist(candidate.Get());
  }
  if (!found)
  {
    // Three folders up; the ".." steps stay in the stored text.
    candidate.Set(root);
    candidate.Add(XT("../../"));
    candidate.Add(XT("../"));
    if (withSubfolder)
    {
      candidate.Add(subfolder);
      candidate.Slash_Add();
    }
    found = dir->Exist(candidate.Get());
  }
  if (found)
  {
    AddPathSection(XPATHSMANAGERSECTIONTYPE_ROOT, candidate);
  }
  factory->DeleteDir(dir);
  return found;
}

XPATHSMANAGER::XPATHSMANAGER()
{
  Clean();
}

XPATHSMANAGER::~XPATHSMANAGER()
{
  DeleteAllSections();
  Clean();
}

void XPATHSMANAGER::Clean()
{
  appExecPath.Empty();
}
