/*
 * Keeps a list of numbered folders and joins the root's folder with another section's when a path
 * is asked for, not when it is stored, so changing the root moves them all. AddPathSection ends
 * non-empty folders with a separator, which lets GetPathOfSection join by appending.
 * AdjustRootPathDefault picks the root from what exists on disk, so it belongs before
 * CreateAllPathSectionOnDisk, which makes folders under the root of that moment.
 */
#include "XPathsManager.h"

#include "XBuffer.h"
#include "XDir.h"
#include "XFactory.h"
#include "XTrace.h"

#include <filesystem>
#include <new>
#include <string>

namespace
{
XPATHSMANAGER* instance = nullptr;

// The folder as a person would type it: ".." steps resolved, no separator at the end.
XSTRING Readable(const XPATH& folder)
{
  XBUFFER utf8;
  if (!folder.ConvertToUTF8(utf8))
    return XSTRING(folder);
  // Works on the text alone, so a folder missing on disk can be named too:
  // "/a/b/c/d/../../../res/" becomes "/a/res/", and the loop below leaves "/a/res".
  std::string text =
      std::filesystem::path(reinterpret_cast<const char*>(utf8.Get())).lexically_normal().string();
  while (text.size() > 1 && text.back() == '/')
    text.pop_back();
  XSTRING out;
  if (!out.ConvertFromUTF8(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int>(text.size())))
    return XSTRING(folder);
  return out;
}
} // namespace

XPATHSMANAGERSECTION::XPATHSMANAGERSECTION()
{
  Clean();
}

void XPATHSMANAGERSECTION::Clean()
{
  // Zero is none of the named section numbers, so an unfilled section does not pass for the root.
  type = static_cast<XPATHSMANAGERSECTIONTYPE>(0);
}

XPATHSMANAGER* XPATHSMANAGER::GetInstance()
{
  // After a failed allocation the pointer stays null, so the next call tries again.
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
  // The destructor frees the sections too: pointers from GetSection end here.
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
  // The root is not put before itself: "/res/" would otherwise come out as "/res//res/".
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
  // A number without a section adds nothing: with root "/res/" the result is "/res/" and true, so
  // true does not prove that the section exists.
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
  // Overwritten in place: the number stays unique in the list and pointers from GetSection stay
  // valid.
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
  // The list owns a section only once it is added; until then it is freed here.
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
  // Objects first, then the pointers to them: the other order would lose the only way to free
  // them.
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
    // Empty paths are skipped, and one failure does not stop the remaining folders from being
    // tried.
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

  XPATH beside(root);
  if (withSubfolder)
  {
    beside.Add(subfolder);
    beside.Slash_Add();
  }
  XPATH candidate(beside);
  // Without a subfolder both checks test the root itself. With root "/a/b/c/d/" and subfolder
  // "res", "/a/b/c/d/res/" is tried first, then "/a/b/c/d/../../../res/", which is "/a/res/".
  bool found = dir->Exist(root.Get()) && dir->Exist(beside.Get());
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
  factory->DeleteDir(dir);
  if (!found)
  {
    // The first start-up step of an application: no log is open yet, the line goes to standard error.
    XTRACE::PrintLevel(XTRACELEVEL_ERROR,
                       XT("XPATHSMANAGER::AdjustRootPathDefault: no %s folder found: looked in %s and %s"),
                       withSubfolder ? subfolder : XT("root"), Readable(beside).Get(),
                       Readable(candidate).Get());
    return false;
  }
  // Reached only with a folder that was found, so a failed search leaves the old root in place.
  AddPathSection(XPATHSMANAGERSECTIONTYPE_ROOT, candidate);
  return true;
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
