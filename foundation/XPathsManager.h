// The singleton that maps numbered path sections to folders: section 1 is the root folder of
// the resources, the others (6 fonts, 7 graphics, 8 sounds) are folders under it. It also
// keeps the folder of the running executable.
#pragma once

#include "XPath.h"
#include "XVector.h"

// Section numbers the system uses; the manager accepts any number.
enum XPATHSMANAGERSECTIONTYPE : int32_t
{
  XPATHSMANAGERSECTIONTYPE_ROOT = 1,
  XPATHSMANAGERSECTIONTYPE_FONTS = 6,
  XPATHSMANAGERSECTIONTYPE_GRAPHICS = 7,
  XPATHSMANAGERSECTIONTYPE_SOUNDS = 8
};

// One numbered folder.
class XPATHSMANAGERSECTION
{
public:
  XPATHSMANAGERSECTION();
  virtual ~XPATHSMANAGERSECTION() = default;
  XPATHSMANAGERSECTION(const XPATHSMANAGERSECTION&) = delete;
  XPATHSMANAGERSECTION& operator=(const XPATHSMANAGERSECTION&) = delete;

  XPATHSMANAGERSECTIONTYPE type;
  XPATH path;

private:
  void Clean();
};

class XPATHSMANAGER
{
public:
  // The one instance, made on first use; null only when it cannot be allocated.
  static XPATHSMANAGER* GetInstance();
  // Deletes the instance; false when there was none.
  static bool DelInstance();

  XPATHSMANAGER(const XPATHSMANAGER&) = delete;
  XPATHSMANAGER& operator=(const XPATHSMANAGER&) = delete;

  // The folder of the running executable, filled by the process entry.
  XPATH* GetAppExecPath() { return &appExecPath; }
  // The first section of that number; null when none.
  XPATHSMANAGERSECTION* GetSection(XPATHSMANAGERSECTIONTYPE type);
  // The section's folder, after the root folder when addRoot is set (and the section is not the
  // root); true when the output is not empty.
  bool GetPathOfSection(XPATHSMANAGERSECTIONTYPE type, XSTRING& out, bool addRoot = true);
  // Stores the folder of a section, made when missing; false only when it cannot be allocated.
  bool AddPathSection(XPATHSMANAGERSECTIONTYPE type, const XSTRING& path);
  bool AddPathSection(XPATHSMANAGERSECTIONTYPE type, const XCHAR* path);
  // False when there are no sections.
  bool DeleteAllSections();

  // Makes every section's folder that is missing on disk; false when any could not be made or
  // there is no directory object.
  bool CreateAllPathSectionOnDisk();
  // Makes the root the subfolder beside the current root or, failing that, the subfolder three
  // folders above it; false (root unchanged) when neither exists, with one trace line naming both
  // folders, or when there is no directory object.
  bool AdjustRootPathDefault(const XCHAR* subfolder);

private:
  XPATHSMANAGER();
  virtual ~XPATHSMANAGER();
  void Clean();

  XPATH appExecPath;
  XVECTOR<XPATHSMANAGERSECTION*> sections;
};
