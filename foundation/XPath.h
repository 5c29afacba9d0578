// The framework's path string: splits a path into drive, folder path, file name and extension,
// keeps parts of it, adds or removes trailing separators, and builds paths from a path section
// and further parts. '/' and '\' both separate when a path is read; built paths use '/'.
#pragma once

#include "XString.h"

enum XPATHSMANAGERSECTIONTYPE : int32_t;

class XPATH : public XSTRING
{
public:
  XPATH();
  // Storage for size characters, all 0.
  explicit XPATH(int size);
  XPATH(const char* text);
  XPATH(const XCHAR* text);
  XPATH(const XCHAR* text, int count);
  XPATH(const XSTRING& text);
  XPATH(const XPATH& other);
  XPATH(const uint16_t* text);
  ~XPATH() override;

  XPATH& operator=(const XPATH& other);
  XPATH& operator=(const XSTRING& text);
  XPATH& operator=(const XCHAR* text);
  XPATH& operator=(const char* text);
  XPATH& operator+=(const XCHAR* text);

  // Splits the path; any output may be null, and a part the path lacks leaves its output
  // untouched. False only for an empty path.
  bool Split(XSTRING* drive, XSTRING* path, XSTRING* name, XSTRING* extension) const;

  // Each getter empties the output, fills it with its part and answers whether it is not empty.
  // The drive with its ':' ("C:").
  bool GetDrive(XSTRING& out) const;
  // The folder path without drive, ending with a separator.
  bool GetPath(XSTRING& out) const;
  bool GetDriveAndPath(XSTRING& out) const;
  // The folder path (ending with a separator when there is one) and the name without extension.
  bool GetPathAndNamefile(XSTRING& out) const;
  bool GetNamefile(XSTRING& out) const;
  bool GetNamefileExt(XSTRING& out) const;
  // The extension with its dot (".png").
  bool GetExt(XSTRING& out) const;
  // The index-th folder name, counting from 0 the names followed by a separator.
  bool GetPathLevel(int index, XSTRING& out) const;

  // Each replaces the path by the part of the same name (empty when there is none) and answers
  // the new text.
  const XCHAR* SetOnlyDrive();
  const XCHAR* SetOnlyPath();
  const XCHAR* SetOnlyDriveAndPath();
  const XCHAR* SetOnlyPathAndNamefile();
  const XCHAR* SetOnlyNamefile();
  const XCHAR* SetOnlyNamefileExt();
  const XCHAR* SetOnlyExt();

  // Removes a leading "X:" from a path longer than two characters.
  bool DeleteDrive();
  bool Slash_HaveAtLast() const;
  // Appends a separator unless there is one, then turns every separator into '/'; an empty
  // path becomes "/". False when the path already ends with a separator.
  bool Slash_Add();
  // Turns every '/' into '\' (toBackslash) or every '\' into '/'; false for an empty path.
  bool Slash_Normalize(bool toBackslash = false);
  // Removes trailing '\' and then trailing '/' characters; false when there were none.
  bool Slash_Delete();

  // Puts text before (before set) or after the file name, keeping drive, folder and extension.
  bool AddToNameFile(bool before, const XCHAR* text);

  // The count wide-text parts joined in order (empty ones skipped), a separator put before a
  // part that does not begin with '.', every separator made '/'. A part may point into this
  // path's own text: it reads as the path was before the call.
  bool Create(int count, ...);
  // As the other form, starting from the folder of the path section (the root folder first).
  bool Create(XPATHSMANAGERSECTIONTYPE section, int count, ...);

private:
  // Positions of the parts in the text: the drive ends before driveEnd (0 without one), the
  // extension starts at extensionStart (-1 without one), the name is [nameStart, nameEnd) and
  // the folder path [driveEnd, nameStart).
  struct PARTS
  {
    int size = 0;
    int driveEnd = 0;
    int extensionStart = -1;
    int nameStart = 0;
    int nameEnd = 0;
  };
  // False for an empty path.
  bool Locate(PARTS& parts) const;
  // Appends the count parts of the list.
  void AddParts(int count, va_list parts);
  // Replaces the path by the output of one of the getters.
  const XCHAR* SetOnly(bool (XPATH::*getter)(XSTRING&) const);
};
