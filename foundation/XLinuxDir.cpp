#include "XLinuxDir.h"

#include <cerrno>     // Required for: errno
#include <dirent.h>   // Required for: opendir, fdopendir, readdir, closedir, dirfd
#include <fcntl.h>    // Required for: openat, O_* flags, AT_SYMLINK_NOFOLLOW, AT_REMOVEDIR
#include <new>        // Required for: std::nothrow
#include <string>     // Required for: std::string
#include <sys/stat.h> // Required for: lstat, stat, fstatat, mkdir, S_ISDIR
#include <unistd.h>   // Required for: chdir, rmdir, unlinkat, close

#include "XDirElement.h"
#include "XLinuxFile.h"
#include "XTrace.h"

namespace
{
// The open listing of a running search.
class XLINUXDIRSEARCH : public XDIRSEARCH
{
public:
  explicit XLINUXDIRSEARCH(DIR* listing) : dir(listing) {}
  ~XLINUXDIRSEARCH() override { closedir(dir); }

  DIR* const dir;
};

bool IsDotEntry(const char* name)
{
  return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

XCHAR FoldASCII(XCHAR c)
{
  return (c >= 'a' && c <= 'z') ? static_cast<XCHAR>(c - ('a' - 'A')) : c;
}

// Trailing separators name the same entry; the root keeps its one '/'.
void StripTrailingSeparators(std::string& native)
{
  while (native.size() > 1 && native.back() == '/')
    native.pop_back();
}

bool ExistNative(std::string native)
{
  StripTrailingSeparators(native);
  struct stat info;
  return lstat(native.c_str(), &info) == 0;
}

// Deletes everything inside the open folder, whose descriptor it takes over. Entries are
// looked at without following links, and sub-folders are opened with O_NOFOLLOW, so a link
// is removed as a name and what it points at stays.
void DeleteContent(int folder)
{
  DIR* dir = fdopendir(folder);
  if (!dir)
  {
    close(folder);
    return;
  }
  const int fd = dirfd(dir);
  while (const dirent* entry = readdir(dir))
  {
    if (IsDotEntry(entry->d_name))
      continue;
    struct stat info;
    if (fstatat(fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
      continue;
    if (S_ISDIR(info.st_mode))
    {
      const int sub = openat(fd, entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (sub >= 0)
        DeleteContent(sub);
      unlinkat(fd, entry->d_name, AT_REMOVEDIR);
    }
    else
      unlinkat(fd, entry->d_name, 0);
  }
  closedir(dir);
}
} // namespace

bool XLINUXDIR::Exist(const XCHAR* path)
{
  std::string native;
  if (!XLINUXFILE::ToNativeName(path, native) || native.empty())
    return false;
  return ExistNative(native);
}

bool XLINUXDIR::CreatePath(const XCHAR* path)
{
  if (!path || !path[0])
    return false;
  if (Exist(path))
    return true;
  std::string native;
  if (!XLINUXFILE::ToNativeName(path, native))
    return false;

  // Only names followed by a separator are folders; a leading separator makes the path absolute.
  std::string built = native[0] == '/' ? "/" : "";
  size_t start = 0;
  for (size_t end = native.find('/'); end != std::string::npos; end = native.find('/', start))
  {
    const std::string name = native.substr(start, end - start);
    start = end + 1;
    if (name.empty())
      continue;
    built += name;
    built += '/';
    // Another thread making the same folder at the same time is no failure.
    if (!ExistNative(built) && mkdir(built.c_str(), 0777) != 0 && errno != EEXIST)
      return false;
  }
  return true;
}

bool XLINUXDIR::SetCurrent(const XCHAR* path)
{
  std::string native;
  if (!XLINUXFILE::ToNativeName(path, native) || native.empty())
    return false;
  return chdir(native.c_str()) == 0;
}

bool XLINUXDIR::Delete(const XCHAR* path, bool recursive)
{
  std::string native;
  if (!XLINUXFILE::ToNativeName(path, native) || native.empty())
  {
    XTRACE::PrintLevel(XTRACELEVEL_NOTICE, XT("XLINUXDIR::Delete: no path given, nothing deleted"));
    return false;
  }
  // Without the trailing separator a link to a folder is the link itself, not its target.
  StripTrailingSeparators(native);

  struct stat target;
  struct stat root;
  if (lstat(native.c_str(), &target) == 0 && stat("/", &root) == 0 && target.st_dev == root.st_dev &&
      target.st_ino == root.st_ino)
  {
    XTRACE::PrintLevel(XTRACELEVEL_NOTICE, XT("XLINUXDIR::Delete: %s is the root folder, nothing deleted"),
                       path);
    return false;
  }

  if (recursive)
  {
    const int folder = open(native.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder >= 0)
      DeleteContent(folder);
  }
  return rmdir(native.c_str()) == 0;
}

bool XLINUXDIR::FindFirst(const XCHAR* folder, const XCHAR* pattern, XDIRELEMENT* element)
{
  if (!folder || !pattern || !element)
    return false;
  element->Clean();
  element->GetPathSearch()->Set(folder);
  element->GetPatternSearch()->Set(pattern);

  std::string native;
  if (!XLINUXFILE::ToNativeName(folder, native))
    return false;
  if (native.empty())
    native.push_back('.');
  DIR* dir = opendir(native.c_str());
  if (!dir)
    return false;
  XLINUXDIRSEARCH* search = new (std::nothrow) XLINUXDIRSEARCH(dir);
  if (!search)
  {
    closedir(dir);
    return false;
  }
  element->SetSearch(search);
  return FindNext(element);
}

bool XLINUXDIR::FindNext(XDIRELEMENT* element)
{
  if (!element)
    return false;
  XLINUXDIRSEARCH* search = dynamic_cast<XLINUXDIRSEARCH*>(element->GetSearch());
  if (!search)
    return false;

  const XCHAR* pattern = element->GetPatternSearch()->Get();
  XSTRING name;
  while (const dirent* entry = readdir(search->dir))
  {
    if (IsDotEntry(entry->d_name))
      continue;
    XLINUXFILE::FromNativeName(entry->d_name, name);
    if (!MatchPattern(name.Get(), pattern))
      continue;
    // The kind of the entry itself: a link to a folder is not a folder to descend into.
    struct stat info;
    if (fstatat(dirfd(search->dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
      continue;
    element->GetNameFile()->Set(name);
    element->SetType(S_ISDIR(info.st_mode) ? XDIRELEMENTTYPE_DIR : XDIRELEMENTTYPE_FILE);
    return true;
  }

  element->ReleaseSearch();
  element->SetType(XDIRELEMENTTYPE_NONE);
  return false;
}

bool XLINUXDIR::MatchPattern(const XCHAR* name, const XCHAR* pattern)
{
  if (!name || !pattern)
    return false;
  // Backtracks only to the last '*', so the cost stays at most name x pattern, never exponential.
  const XCHAR* star = nullptr;
  const XCHAR* retry = nullptr;
  while (*name)
  {
    if (*pattern == '*')
    {
      star = pattern++;
      retry = name;
    }
    else if (*pattern && (*pattern == '?' || FoldASCII(*pattern) == FoldASCII(*name)))
    {
      pattern++;
      name++;
    }
    else if (star)
    {
      pattern = star + 1;
      name = ++retry;
    }
    else
      return false;
  }
  while (*pattern == '*')
    pattern++;
  return *pattern == 0;
}
