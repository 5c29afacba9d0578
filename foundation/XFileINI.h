// INI file: named sections of key/value pairs. Opening reads and parses the file; closing writes
// the sections back (a line holding one space, "[section]", then "key=value" lines). Section and
// key names are looked up ignoring the case of ASCII letters.
#pragma once

#include "XFileINIKey.h"
#include "XFileINISection.h"
#include "XFileTXT.h"
#include "XString.h"
#include "XVector.h"

class XFILEINI : public XFILETXT
{
public:
  XFILEINI();
  // Opens the file read-only at once.
  explicit XFILEINI(const XPATH& path);
  // Closes (and so writes back) the file, then deletes the sections.
  ~XFILEINI() override;

  // Opens the file and parses its lines into sections.
  bool Open(const XPATH& path, bool readOnly = true) override;
  // The same on an open file the caller made and keeps (see XFILETXT::Open); the sections are
  // written back to that file.
  bool Open(XFILE* given) override;
  // Writes the sections back and closes the file; true when both succeed. Nothing is written when
  // there are no sections.
  bool Close() override;

  // Makes the first section of that name current and resets its key enumeration.
  bool SelectSection(const XSTRING& section);
  // Appends a new section and makes it current; false when one of that name exists.
  bool CreateSection(const XSTRING& section);
  bool DeleteSection(const XSTRING& section);
  bool DeleteKey(const XSTRING& section, const XSTRING& key);
  // The value is emptied first; false when the section or the key is missing.
  bool ReadValue(const XSTRING& section, const XSTRING& key, XSTRING& value);
  // In the first section.
  bool ReadValue(const XSTRING& key, XSTRING& value);
  // Creates the section when it is missing.
  bool WriteValue(const XSTRING& section, const XSTRING& key, const XSTRING& value);
  // In the first section; false when there is none.
  bool WriteValue(const XSTRING& key, const XSTRING& value);
  // The next key of the first section, by that section's enumeration.
  bool ReadNextKey(XSTRING& key, XSTRING& value);
  // The next key of that section (which becomes current), by its enumeration, which SelectSection
  // starts again; false at the end or when the section is missing.
  bool ReadNextKey(const XSTRING& section, XSTRING& key, XSTRING& value);
  // For each record (key name in), stores the value of the key when the section has it.
  bool ReadValues(const XSTRING& section, XFILEINIKEY* records, int32_t count);
  bool DeleteAllSections();

private:
  void Clean();
  // Reads the open file and turns its lines into sections; closes the file when it cannot be read.
  bool ReadSections();
  // Turns the lines in memory into sections; false when memory runs out.
  bool Parse();
  // Index of the first section of that name; -1 when none.
  int32_t FindSection(const XSTRING& section) const;
  // Appends a section the caller knows to be missing and makes it current; null when it cannot be made.
  XFILEINISECTION* AppendSection(const XSTRING& section);
  XFILEINISECTION* GetCurrentSection() const;

  XVECTOR<XFILEINISECTION*> sections;
  int32_t currentSection;
};
