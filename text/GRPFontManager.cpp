/*
 * Keeps two separate stores of fonts behind one mutex: fonts registered by name, and fonts indexed
 * by family and style flags. Both are filled the same way: the font is loaded unlocked, then added
 * under the lock, and its ownership passes to the map only once the add has succeeded. Lookups are
 * linear scans under the lock and hand out pointers that the manager still owns.
 */
#include "GRPFontManager.h"

#include "GRPFileTTF.h"
#include "GRPFont.h"
#include "GRPFontAttributes.h"
#include "XDir.h"
#include "XDirElement.h"
#include "XFactory.h"
#include "XPath.h"
#include "XPathsManager.h"
#include "XTrace.h"

#include <memory>
#include <new>

namespace
{
using LOCK = std::lock_guard<std::mutex>;

// The first font whose key equals the name (case counts), or null.
GRPFONT* FindByName(XMAP<XSTRING*, GRPFONT*>& fonts, const XCHAR* name)
{
  // A null name matches nothing. The callers hold the lock.
  for (uint32_t index = 0; name && index < fonts.GetSize(); index++)
    if (fonts.GetKey(index)->Compare(name) == 0)
      return fonts.GetElement(index);
  return nullptr;
}
} // namespace

GRPFONTMANAGER::GRPFONTMANAGER()
{
  Clean();
}

GRPFONTMANAGER::~GRPFONTMANAGER()
{
  // The maps hold plain pointers, so what they point to is deleted before they are emptied. Each
  // font sits in just one of the two stores, as LoadFont and IndexFile each make their own, so
  // none is deleted twice.
  fonts.DeleteKeyContents();
  fonts.DeleteElementContents();
  fonts.DeleteAll();
  for (uint32_t index = 0; index < families.GetSize(); index++)
  {
    XMAP<uint32_t, GRPFONT*>* styles = families.GetElement(index);
    styles->DeleteElementContents();
    delete styles;
  }
  families.DeleteKeyContents();
  families.DeleteAll();
  Clean();
}

void GRPFONTMANAGER::Clean()
{
  status = GRPFONTMANAGERSTATUS_OK;
  indexed = false;
  defaultfont.Set(XT("arial.ttf"));
}

int32_t GRPFONTMANAGER::GetStatus()
{
  const LOCK guard(lock);
  // A success does not set the status back to OK: it still tells of the last failure recorded.
  return status;
}

bool GRPFONTMANAGER::LoadFont(const XCHAR* path, const XCHAR* name, const GRPFONTATTRIBUTES* attributes)
{
  {
    const LOCK guard(lock);
    if (name && FindByName(fonts, name))
      return true;
  }
  std::unique_ptr<GRPFONT> font(new (std::nothrow) GRPFONT());
  // Without a name the path becomes the key, and neither search for an existing entry is made.
  std::unique_ptr<XSTRING> key(new (std::nothrow) XSTRING(name ? name : (path ? path : XT(""))));
  if (!font || !key)
  {
    const LOCK guard(lock);
    status = GRPFONTMANAGERSTATUS_NOMEMORY;
    return false;
  }
  // Loading takes long: it runs unlocked, so that other threads go on finding fonts meanwhile.
  if (!font->Load(path))
  {
    const LOCK guard(lock);
    // The font's number is passed on as it is: a file that did not load gives 2, the same value as
    // NOTFOUND.
    status = font->GetStatus();
    return false;
  }
  // Attributes and name are set before the font is registered, as other threads can find it from
  // then on.
  font->SetAttributes(attributes ? *attributes : GRPFONTATTRIBUTES());
  font->SetName(key->Get());

  const LOCK guard(lock);
  // Another thread may have registered the name while this one loaded.
  if (name && FindByName(fonts, name))
    return true;
  XTRACE::PrintLevel(XTRACELEVEL_INFO, XT("[%d] Font loaded: %s"), static_cast<int32_t>(fonts.GetSize()),
                     key->Get());
  XSTRING* registered = key.get();
  if (!fonts.Add(registered, font.get()))
  {
    status = GRPFONTMANAGERSTATUS_NOMEMORY;
    return false;
  }
  key.release();
  font.release();
  return true;
}

GRPFONT* GRPFONTMANAGER::GetFont(const XCHAR* name)
{
  const LOCK guard(lock);
  GRPFONT* font = FindByName(fonts, name);
  if (!font)
    status = GRPFONTMANAGERSTATUS_NOTFOUND;
  return font;
}

GRPFONT* GRPFONTMANAGER::GetFontByFamily(const XCHAR* family, uint32_t style)
{
  const LOCK guard(lock);
  for (uint32_t index = 0; family && index < families.GetSize(); index++)
  {
    if (families.GetKey(index)->Compare(family, true) != 0)
      continue;
    XMAP<uint32_t, GRPFONT*>* styles = families.GetElement(index);
    for (uint32_t entry = 0; entry < styles->GetSize(); entry++)
      if (styles->GetKey(entry) == style)
        return styles->GetElement(entry);
    // No exact match: with styles 0 and 1 indexed, asking for 3 gives whichever was indexed first.
    return styles->GetSize() ? styles->GetElement(0) : nullptr;
  }
  return nullptr;
}

XMAP<XSTRING*, GRPFONT*> GRPFONTMANAGER::GetFonts()
{
  const LOCK guard(lock);
  // The map is copied while locked; the copy's keys and fonts still belong to the manager.
  return fonts;
}

// Must run without the lock: IndexFile takes it for each file, and the mutex is not recursive.
bool GRPFONTMANAGER::IndexFolder()
{
  XSTRING folder;
  XPATHSMANAGER* paths = XPATHSMANAGER::GetInstance();
  XFACTORY* factory = XFACTORY::GetInstance();
  XDIR* dir = factory ? factory->CreateDir() : nullptr;
  if (!paths || !dir || !paths->GetPathOfSection(XPATHSMANAGERSECTIONTYPE_FONTS, folder))
  {
    if (dir)
      factory->DeleteDir(dir);
    XTRACE::PrintLevel(XTRACELEVEL_ERROR,
                       XT("GRPFONTMANAGER::IndexFolder: the fonts folder cannot be searched"));
    return false;
  }
  XDIRELEMENT found;
  // Every file is tried: one font that fails to index (broken, or a second face of a family with the
  // same style flags) must not hide the files after it, whose order is the system's.
  for (bool more = dir->FindFirst(folder, XT("*.ttf"), &found); more; more = dir->FindNext(&found))
  {
    if (found.GetType() != XDIRELEMENTTYPE_FILE)
      continue;
    XPATH path;
    path.Create(XPATHSMANAGERSECTIONTYPE_FONTS, 1, found.GetNameFile()->Get());
    if (!IndexFile(path.Get()))
      XTRACE::PrintLevel(XTRACELEVEL_INFO, XT("GRPFONTMANAGER::IndexFolder: %s not indexed"), path.Get());
  }
  factory->DeleteDir(dir);
  const LOCK guard(lock);
  // Set once the search has run, even if no file could be indexed.
  indexed = true;
  return true;
}

bool GRPFONTMANAGER::IsIndexed()
{
  const LOCK guard(lock);
  return indexed;
}

// Reports failure by its result alone and leaves the status untouched. An indexed font keeps its
// default attributes.
bool GRPFONTMANAGER::IndexFile(const XCHAR* path)
{
  std::unique_ptr<GRPFONT> font(new (std::nothrow) GRPFONT());
  if (!font || !font->Load(path))
    return false;
  const XSTRING family = font->GetFile()->GetName(GRPFILETTF_NAME_FAMILY);
  const XSTRING stylename = font->GetFile()->GetName(GRPFILETTF_NAME_STYLE);
  // "Bold Italic" gives 1 + 2 = 3; a name with neither word gives 0.
  const uint32_t style = font->SetStyleFromName(stylename.Get());
  XTRACE::PrintLevel(XTRACELEVEL_PROGRESS, XT("FontManager: Indexing font Family(%s) style(%s)"),
                     family.Get(), stylename.Get());

  const LOCK guard(lock);
  for (uint32_t index = 0; index < families.GetSize(); index++)
  {
    if (families.GetKey(index)->Compare(family) != 0)
      continue;
    // The style map refuses a second font of the same flags.
    if (!families.GetElement(index)->Add(style, font.get()))
      return false;
    font.release();
    return true;
  }
  std::unique_ptr<XMAP<uint32_t, GRPFONT*>> styles(new (std::nothrow) XMAP<uint32_t, GRPFONT*>());
  std::unique_ptr<XSTRING> key(new (std::nothrow) XSTRING(family));
  // The style map gets its font before the family is added, so the index never holds a family
  // without a font. On failure the smart pointers still own all three objects.
  if (!styles || !key || !styles->Add(style, font.get()))
    return false;
  if (!families.Add(key.get(), styles.get()))
    return false;
  key.release();
  styles.release();
  font.release();
  return true;
}
