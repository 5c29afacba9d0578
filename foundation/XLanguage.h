// Translation table for user-visible texts: the languages an XML languages file offers (code,
// identifier, display name) and, for the language chosen, every text identifier with its
// translation.
#pragma once

#include "XPath.h"
#include "XString.h"
#include "XVector.h"

// One language of the languages file.
class XLANGUAGEAVAILABLE
{
public:
  XLANGUAGEAVAILABLE();
  virtual ~XLANGUAGEAVAILABLE();

  XLANGUAGEAVAILABLE(const XLANGUAGEAVAILABLE&) = delete;
  XLANGUAGEAVAILABLE& operator=(const XLANGUAGEAVAILABLE&) = delete;

  // -1 until set.
  int32_t GetCode() const { return code; }
  void SetCode(int32_t value) { code = value; }
  // Null only when the string could not be made.
  XSTRING* GetID() const { return id; }
  XSTRING* GetName() const { return name; }

private:
  void Clean();

  int32_t code;
  XSTRING* id;
  XSTRING* name;
};

// One translated text of the current language.
class XLANGUAGESTRING
{
public:
  XLANGUAGESTRING();
  virtual ~XLANGUAGESTRING();

  XLANGUAGESTRING(const XLANGUAGESTRING&) = delete;
  XLANGUAGESTRING& operator=(const XLANGUAGESTRING&) = delete;

  bool IsFixed() const { return fixed; }
  void SetFixed(bool value) { fixed = value; }
  // Null only when the string could not be made.
  XSTRING* GetID() const { return id; }
  XSTRING* GetText() const { return text; }

private:
  void Clean();

  bool fixed;
  XSTRING* id;
  XSTRING* text;
};

class XLANGUAGE
{
public:
  XLANGUAGE();
  // Deletes every language and text.
  virtual ~XLANGUAGE();

  XLANGUAGE(const XLANGUAGE&) = delete;
  XLANGUAGE& operator=(const XLANGUAGE&) = delete;

  // Stores the path of the languages file and reads its list of languages in place of the one
  // held; true when at least one language was read.
  bool Ini(const XPATH& path);
  // Deletes all languages and all texts; true.
  bool DeleteAll();

  int32_t GetCurrentCode() const { return currentCode; }
  // Makes the language of that code current and loads its texts; false, with the texts kept,
  // when no language has the code.
  virtual bool SetCurrent(int32_t code);

  bool IsAvailable(int32_t code) const;
  int GetAvailableCount() const { return static_cast<int>(languages.GetSize()); }
  // The code of the language at the index; 65 when there is none.
  int32_t GetAvailableCode(int index) const;
  // The identifier or name of the first language with that code; false when there is none.
  bool GetAvailableID(int32_t code, XSTRING& out) const;
  bool GetAvailableName(int32_t code, XSTRING& out) const;

  // The translation of the identifier, compared without regard to ASCII case; null when none.
  const XCHAR* GetString(const char* identifier) const;
  const XCHAR* GetString(const XCHAR* identifier) const;

private:
  void Clean();
  XLANGUAGEAVAILABLE* GetAvailable(int32_t code) const;
  // Replaces the texts by those of the language of that code; true when at least one was read.
  bool LoadTranslations(int32_t code);
  bool DeleteAllTexts();

  XPATH path;
  int32_t currentCode;
  XVECTOR<XLANGUAGEAVAILABLE*> languages;
  XVECTOR<XLANGUAGESTRING*> texts;
};
