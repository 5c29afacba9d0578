/*
 * Takes paths apart and puts them together as plain text, without asking the disk whether anything
 * exists. Reading rests on Locate, which finds the borders of the parts as indexes; Split copies
 * the ranges out, the part getters choose among them, and SetOnly writes a getter's result back
 * over the path. Building rests on AddParts, which both Create forms run on a separate path before
 * they replace this one. Reading keeps the separators as written, while building turns them into
 * '/'.
 */
#include "XPath.h"

#include "XPathsManager.h"

namespace
{
bool IsSeparator(XCHAR character)
{
  return character == '/' || character == '\\';
}

// Sets out to the characters [start, end) of text; empty for an empty range.
void SetRange(const XCHAR* text, int start, int end, XSTRING& out)
{
  // Split can ask for a range that ends before it starts: the folder of "x/a.b:c" is [6, 2), which
  // would give Set a count of -4.
  if (end > start)
  {
    out.Set(text + start, end - start);
  }
  else
  {
    out.Empty();
  }
}
} // namespace

XPATH::XPATH() = default;

XPATH::XPATH(int size) : XSTRING(size) {}

XPATH::XPATH(const char* text) : XSTRING(text) {}

XPATH::XPATH(const XCHAR* text) : XSTRING(text) {}

XPATH::XPATH(const XCHAR* text, int count) : XSTRING(text, count) {}

XPATH::XPATH(const XSTRING& text) : XSTRING(text) {}

XPATH::XPATH(const XPATH& other) : XSTRING(other) {}

XPATH::XPATH(const uint16_t* text) : XSTRING(text) {}

XPATH::~XPATH() = default;

XPATH& XPATH::operator=(const XPATH& other)
{
  Set(other);
  return *this;
}

XPATH& XPATH::operator=(const XSTRING& text)
{
  Set(text);
  return *this;
}

XPATH& XPATH::operator=(const XCHAR* text)
{
  Set(text);
  return *this;
}

XPATH& XPATH::operator=(const char* text)
{
  Set(text);
  return *this;
}

XPATH& XPATH::operator+=(const XCHAR* text)
{
  Add(text);
  return *this;
}

bool XPATH::Split(XSTRING* drive, XSTRING* path, XSTRING* name, XSTRING* extension) const
{
  PARTS parts;
  if (!Locate(parts))
  {
    return false;
  }
  const XCHAR* text = Get();
  if (drive && parts.driveEnd)
  {
    SetRange(text, 0, parts.driveEnd, *drive);
  }
  if (extension && parts.extensionStart >= 0)
  {
    SetRange(text, parts.extensionStart, parts.size, *extension);
  }
  if (name)
  {
    SetRange(text, parts.nameStart, parts.nameEnd, *name);
  }
  // A ':' behind the extension dot ends the drive after the name's start; the folder part is
  // then empty.
  if (path && parts.nameStart)
  {
    SetRange(text, parts.driveEnd, parts.nameStart, *path);
  }
  return true;
}

bool XPATH::GetDrive(XSTRING& out) const
{
  // Split does not touch the drive output when the path has none, so old text left here would make
  // the answer true.
  out.Empty();
  Split(&out, nullptr, nullptr, nullptr);
  return !out.IsEmpty();
}

bool XPATH::GetPath(XSTRING& out) const
{
  XPATH path;
  Split(nullptr, &path, nullptr, nullptr);
  // A folder part normally ends with its own separator already and keeps it as written. One that
  // ends at a second ':', as "b:" in "a:b:c.txt", gets one here.
  if (!path.IsEmpty())
  {
    path.Slash_Add();
  }
  out.Set(path);
  return !out.IsEmpty();
}

bool XPATH::GetDriveAndPath(XSTRING& out) const
{
  XSTRING path;
  out.Empty();
  Split(&out, &path, nullptr, nullptr);
  out.Add(path);
  return !out.IsEmpty();
}

bool XPATH::GetPathAndNamefile(XSTRING& out) const
{
  XSTRING name;
  // GetPath leaves the drive out, so "C:/img/a.png" gives "/img/a".
  GetPath(out);
  Split(nullptr, nullptr, &name, nullptr);
  out.Add(name);
  return !out.IsEmpty();
}

bool XPATH::GetNamefile(XSTRING& out) const
{
  out.Empty();
  Split(nullptr, nullptr, &out, nullptr);
  return !out.IsEmpty();
}

bool XPATH::GetNamefileExt(XSTRING& out) const
{
  // The extension always runs to the end, right after the name; a name that is its own
  // extension (".profile") is written once.
  PARTS parts;
  out.Empty();
  if (Locate(parts))
  {
    SetRange(Get(), parts.nameStart, parts.size, out);
  }
  return !out.IsEmpty();
}

bool XPATH::GetExt(XSTRING& out) const
{
  out.Empty();
  Split(nullptr, nullptr, nullptr, &out);
  return !out.IsEmpty();
}

bool XPATH::GetPathLevel(int index, XSTRING& out) const
{
  out.Empty();
  if (index < 0)
  {
    return false;
  }
  const XCHAR* text = Get();
  const int size = GetSize();
  int level = 0;
  int start = 0;
  for (int position = 0; position < size; position++)
  {
    if (!IsSeparator(text[position]))
    {
      continue;
    }
    // Empty names, from a leading or doubled separator, take no level. In "C:/img//tex/a.png"
    // level 0 is "C:", 1 is "img" and 2 is "tex"; "a.png" has no separator after it, so level 3
    // answers false.
    if (position > start)
    {
      if (level == index)
      {
        SetRange(text, start, position, out);
        return true;
      }
      level++;
    }
    start = position + 1;
  }
  return false;
}

const XCHAR* XPATH::SetOnlyDrive()
{
  return SetOnly(&XPATH::GetDrive);
}

const XCHAR* XPATH::SetOnlyPath()
{
  return SetOnly(&XPATH::GetPath);
}

const XCHAR* XPATH::SetOnlyDriveAndPath()
{
  return SetOnly(&XPATH::GetDriveAndPath);
}

const XCHAR* XPATH::SetOnlyPathAndNamefile()
{
  return SetOnly(&XPATH::GetPathAndNamefile);
}

const XCHAR* XPATH::SetOnlyNamefile()
{
  return SetOnly(&XPATH::GetNamefile);
}

const XCHAR* XPATH::SetOnlyNamefileExt()
{
  return SetOnly(&XPATH::GetNamefileExt);
}

const XCHAR* XPATH::SetOnlyExt()
{
  return SetOnly(&XPATH::GetExt);
}

bool XPATH::DeleteDrive()
{
  // The size is tested first so that index 1 exists. A bare "C:" stays as it is.
  if (GetSize() <= 2 || Get()[1] != ':')
  {
    return false;
  }
  return DeleteCharacters(0, 2);
}

bool XPATH::Slash_HaveAtLast() const
{
  const int size = GetSize();
  return size > 0 && IsSeparator(Get()[size - 1]);
}

bool XPATH::Slash_Add()
{
  // Returning here also skips the normalization: "a\b\" keeps its backslashes, while "a\b" becomes
  // "a/b/".
  if (Slash_HaveAtLast())
  {
    return false;
  }
  const XCHAR separator = CountCharacter('/') > CountCharacter('\\') ? XCHAR('/') : XCHAR('\\');
  Add(separator);
  Slash_Normalize(false);
  return true;
}

bool XPATH::Slash_Normalize(bool toBackslash)
{
  if (IsEmpty())
  {
    return false;
  }
  if (toBackslash)
  {
    ReplaceCharacters('/', '\\');
  }
  else
  {
    ReplaceCharacters('\\', '/');
  }
  return true;
}

bool XPATH::Slash_Delete()
{
  if (!Slash_HaveAtLast())
  {
    return false;
  }
  DeleteCharacter('\\', 1);
  DeleteCharacter('/', 1);
  return true;
}

// Splits the path, changes the name and joins the parts again: "_2" put after the name turns
// "C:/img/a.png" into "C:/img/a_2.png".
bool XPATH::AddToNameFile(bool before, const XCHAR* text)
{
  XSTRING drive;
  XPATH path;
  XSTRING name;
  XSTRING extension;
  if (!Split(&drive, &path, &name, &extension))
  {
    return false;
  }
  // A bare file name keeps no folder: a separator alone would make it a path at the root.
  if (!path.IsEmpty())
  {
    path.Slash_Add();
  }
  XSTRING newName;
  if (before)
  {
    newName.Set(text);
    newName.Add(name);
  }
  else
  {
    newName.Set(name);
    newName.Add(text);
  }
  PARTS parts;
  // Split does not tell where the extension began, so the borders are located again, while this
  // path still has its old text.
  Locate(parts);
  if (parts.extensionStart == 0)
  {
    // A name that is its own extension (".profile") is written once.
    extension.Empty();
  }
  Set(drive);
  Add(path);
  Add(newName);
  Add(extension);
  return true;
}

bool XPATH::Create(int count, ...)
{
  // Built apart and copied in at the end: a part may point into this path's own text.
  XPATH result;
  va_list parts;
  va_start(parts, count);
  result.AddParts(count, parts);
  va_end(parts);
  result.Slash_Normalize(false);
  Set(result);
  return true;
}

bool XPATH::Create(XPATHSMANAGERSECTIONTYPE section, int count, ...)
{
  // The section's folder goes in first, so the first part is joined to it with a separator as any
  // later part would be.
  XPATH result;
  XPATHSMANAGER::GetInstance()->GetPathOfSection(section, result, true);
  va_list parts;
  va_start(parts, count);
  result.AddParts(count, parts);
  va_end(parts);
  result.Slash_Normalize(false);
  Set(result);
  return true;
}

// Appends to what the path already holds: "data", "img" and ".png" on an empty path give
// "data/img.png". A part's own leading separator is kept, so "data" and "/img" give "data//img".
void XPATH::AddParts(int count, va_list parts)
{
  for (int index = 0; index < count; index++)
  {
    // Nothing checks the argument types: the caller must pass at least count pointers to XCHAR
    // text. A narrow literal or a string object here is undefined behaviour.
    const XCHAR* part = va_arg(parts, const XCHAR*);
    if (!part || !part[0])
    {
      continue;
    }
    // Only a part that follows something is joined with a separator, so that an empty start
    // never turns into the root folder.
    if (!IsEmpty() && part[0] != '.')
    {
      Slash_Add();
    }
    Add(part);
  }
}

// For "C:/img/a.png" the size is 12, driveEnd 2, extensionStart 8 and the name [7, 8), which
// leaves [2, 7), "/img/", as the folder.
bool XPATH::Locate(PARTS& parts) const
{
  parts.size = GetSize();
  if (!parts.size || IsEmpty())
  {
    return false;
  }
  const XCHAR* text = Get();

  parts.driveEnd = 0;
  // The first ':' ends the drive wherever it stands, so a drive may be longer than one letter.
  for (int index = 0; index < parts.size; index++)
  {
    if (text[index] == ':')
    {
      parts.driveEnd = index + 1;
      break;
    }
  }

  parts.extensionStart = -1;
  // Searching back from the end makes the last dot count, ".gz" in "a.tar.gz". Stopping at a
  // separator keeps the dot of a folder out, so "v1.2/readme" has no extension.
  for (int index = parts.size - 1; index >= 0 && !IsSeparator(text[index]); index--)
  {
    if (text[index] == '.')
    {
      parts.extensionStart = index;
      break;
    }
  }

  // A dot at the very start begins a name, not an extension that ends it.
  parts.nameEnd = parts.extensionStart > 0 ? parts.extensionStart : parts.size;
  // Walks back from the name's end to the nearest separator or ':'. In "dir/.profile" it stops at
  // once: the name is empty and ".profile" is the extension.
  parts.nameStart = parts.nameEnd;
  while (parts.nameStart > 0 && !IsSeparator(text[parts.nameStart - 1]) && text[parts.nameStart - 1] != ':')
  {
    parts.nameStart--;
  }
  return true;
}

const XCHAR* XPATH::SetOnly(bool (XPATH::*getter)(XSTRING&) const)
{
  // Getters such as GetDrive empty their output before they read the path, so the part needs a
  // string of its own; writing straight into this path would lose the text.
  XSTRING part;
  (this->*getter)(part);
  Set(part);
  return Get();
}
