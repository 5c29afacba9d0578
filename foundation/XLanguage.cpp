/*
 * Reads one XML file in two passes: Ini collects the languages on offer, and SetCurrent later
 * opens the same file again to load the texts of a single language. The link between the passes is
 * the language's ID, which is also the name of the element holding its translation. GetString then
 * searches the loaded texts. Ini has to come before SetCurrent, because it stores the path and
 * fills the list that codes are checked against.
 */
#include "XLanguage.h"

#include "XFileXML.h"
#include "XTrace.h"

#include <new>

XLANGUAGEAVAILABLE::XLANGUAGEAVAILABLE()
{
  // Nulls the pointers before the allocations; run after them, it would lose both strings.
  Clean();
  id = new (std::nothrow) XSTRING();
  name = new (std::nothrow) XSTRING();
}

XLANGUAGEAVAILABLE::~XLANGUAGEAVAILABLE()
{
  delete id;
  delete name;
  Clean();
}

void XLANGUAGEAVAILABLE::Clean()
{
  // A language whose entry has no code attribute keeps this value.
  code = -1;
  id = nullptr;
  name = nullptr;
}

XLANGUAGESTRING::XLANGUAGESTRING()
{
  Clean();
  id = new (std::nothrow) XSTRING();
  text = new (std::nothrow) XSTRING();
}

XLANGUAGESTRING::~XLANGUAGESTRING()
{
  delete id;
  delete text;
  Clean();
}

void XLANGUAGESTRING::Clean()
{
  // Stays false for a translation without a fixed attribute.
  fixed = false;
  id = nullptr;
  text = nullptr;
}

XLANGUAGE::XLANGUAGE()
{
  Clean();
}

XLANGUAGE::~XLANGUAGE()
{
  DeleteAll();
  Clean();
}

bool XLANGUAGE::Ini(const XPATH& languagesPath)
{
  // Kept for LoadTranslations, which opens the file again.
  path = languagesPath;
  // A second Ini reads the list again rather than adding it twice.
  languages.DeleteContents();
  // The old list is gone before the file is opened, so a failed Ini leaves no languages. The texts
  // and the current code are not touched.
  languages.DeleteAll();

  XFILEXML xml;
  if (!xml.Open(path, true))
  {
    XTRACE::PrintLevel(XTRACELEVEL_WARNING, XT("XLANGUAGE::Ini: cannot open %s"), path.Get());
    return false;
  }
  if (!xml.ReadAndParse())
  {
    XTRACE::PrintLevel(XTRACELEVEL_NOTICE, XT("XLANGUAGE::Ini: cannot read %s"), path.Get());
    xml.Close();
    return false;
  }
  int index = 0;
  XFILEXMLELEMENT* list = xml.FindElement(XT("languages"), index, nullptr);
  for (int position = 0; list && position < list->GetChildCount(); position++)
  {
    XFILEXMLELEMENT* child = list->GetChild(position);
    // Comments and CDATA sections among the languages are no languages.
    if (!child || child->GetType() != XFILEXMLELEMENTTYPE_NORMAL)
    {
      continue;
    }
    XLANGUAGEAVAILABLE* language = new (std::nothrow) XLANGUAGEAVAILABLE();
    // Add is tried last, so whatever failed, the language is not in the list and may be deleted.
    if (!language || !language->GetID() || !language->GetName() || !languages.Add(language))
    {
      delete language;
      XTRACE::PrintLevel(XTRACELEVEL_NOTICE, XT("XLANGUAGE::Ini: not enough memory for a language"));
      // Languages read so far are kept, and the result is still true if there is at least one.
      break;
    }
    XSTRING code;
    if (child->GetAttributeValue(XT("code"), code))
    {
      language->SetCode(code.ConvertToInt());
    }
    // A missing attribute leaves the string empty; LoadTranslations refuses a language with an
    // empty ID.
    child->GetAttributeValue(XT("ID"), *language->GetID());
    child->GetAttributeValue(XT("name"), *language->GetName());
  }
  xml.Close();
  return !languages.IsEmpty();
}

bool XLANGUAGE::DeleteAll()
{
  languages.DeleteContents();
  languages.DeleteAll();
  DeleteAllTexts();
  return true;
}

bool XLANGUAGE::SetCurrent(int32_t code)
{
  if (!IsAvailable(code))
  {
    return false;
  }
  // Set before the texts load, so false has two meanings: an unknown code, with nothing changed,
  // or a known code that is now current but gave no texts.
  currentCode = code;
  return LoadTranslations(code);
}

bool XLANGUAGE::IsAvailable(int32_t code) const
{
  return GetAvailable(code) != nullptr;
}

int32_t XLANGUAGE::GetAvailableCode(int index) const
{
  XLANGUAGEAVAILABLE* language = index < 0 ? nullptr : languages.Get(static_cast<uint32_t>(index));
  // The fallback need not be the code of a listed language, so callers should keep the index below
  // GetAvailableCount.
  return language ? language->GetCode() : 65;
}

bool XLANGUAGE::GetAvailableID(int32_t code, XSTRING& out) const
{
  XLANGUAGEAVAILABLE* language = GetAvailable(code);
  if (!language || !language->GetID())
  {
    return false;
  }
  out.Set(*language->GetID());
  return true;
}

bool XLANGUAGE::GetAvailableName(int32_t code, XSTRING& out) const
{
  XLANGUAGEAVAILABLE* language = GetAvailable(code);
  if (!language || !language->GetName())
  {
    return false;
  }
  out.Set(*language->GetName());
  return true;
}

const XCHAR* XLANGUAGE::GetString(const char* identifier) const
{
  if (!identifier)
  {
    return nullptr;
  }
  const XSTRING wide(identifier);
  // The result points into the stored texts, not into the local string, so it outlives this call.
  return GetString(wide.Get());
}

const XCHAR* XLANGUAGE::GetString(const XCHAR* identifier) const
{
  if (!identifier)
  {
    return nullptr;
  }
  for (uint32_t index = 0; index < texts.GetSize(); index++)
  {
    XLANGUAGESTRING* text = texts.FastGet(index);
    if (text && text->GetID() && text->GetText() && !text->GetID()->Compare(identifier, true))
    {
      // The text belongs to the table: loading another language or calling DeleteAll deletes it,
      // so callers must not hold the pointer across either.
      return text->GetText()->Get();
    }
  }
  return nullptr;
}

void XLANGUAGE::Clean()
{
  // Resets the code alone; the lists are emptied by DeleteAll, which the destructor calls first.
  currentCode = 0;
}

XLANGUAGEAVAILABLE* XLANGUAGE::GetAvailable(int32_t code) const
{
  for (uint32_t index = 0; index < languages.GetSize(); index++)
  {
    XLANGUAGEAVAILABLE* language = languages.FastGet(index);
    if (language && language->GetCode() == code)
    {
      return language;
    }
  }
  return nullptr;
}

bool XLANGUAGE::LoadTranslations(int32_t code)
{
  XLANGUAGEAVAILABLE* language = GetAvailable(code);
  if (!language || !language->GetID() || language->GetID()->IsEmpty())
  {
    return false;
  }
  // Past this point the old texts are gone, and a file that cannot be read leaves the table empty.
  // The checks above return with them intact.
  DeleteAllTexts();

  XFILEXML xml;
  if (!xml.Open(path, true))
  {
    XTRACE::PrintLevel(XTRACELEVEL_WARNING, XT("XLANGUAGE::LoadTranslations: cannot open %s"), path.Get());
    return false;
  }
  if (!xml.ReadAndParse())
  {
    XTRACE::PrintLevel(XTRACELEVEL_NOTICE, XT("XLANGUAGE::LoadTranslations: cannot read %s"), path.Get());
    xml.Close();
    return false;
  }
  int index = 0;
  XFILEXMLELEMENT* list = xml.FindElement(XT("translations"), index, nullptr);
  // Each search goes on after the child where the last one stopped, so that a comment between
  // two translations does not make the next search find the same translation twice.
  int next = 0;
  while (list)
  {
    int position = next;
    XFILEXMLELEMENT* translation = xml.FindElement(XT("translation"), position, list);
    if (!translation)
    {
      break;
    }
    // FindElement moves position to the match. With comments at 0 and 2 and translations at 1 and
    // 3, the searches start at 0, 2 and 4, and the last finds nothing.
    next = position + 1;
    int inner = 0;
    XFILEXMLELEMENT* entry = xml.FindElement(language->GetID()->Get(), inner, translation);
    const XCHAR* string = entry ? entry->GetAttributeValue(XT("string")) : nullptr;
    // No translation in this language: the text is left out and GetString answers null for it.
    // Since next has already moved on, the loop still advances.
    if (!string)
    {
      continue;
    }
    XLANGUAGESTRING* text = new (std::nothrow) XLANGUAGESTRING();
    if (!text || !text->GetID() || !text->GetText() || !texts.Add(text))
    {
      delete text;
      XTRACE::PrintLevel(XTRACELEVEL_NOTICE, XT("XLANGUAGE::LoadTranslations: not enough memory for a text"));
      break;
    }
    // Copied because the string belongs to the parsed document, which ends with this method.
    text->GetText()->Set(string);
    translation->GetAttributeValue(XT("ID"), *text->GetID());
    const XCHAR* fixed = translation->GetAttributeValue(XT("fixed"));
    if (fixed)
    {
      // A value of 0 gives false, 1 or 2 gives true.
      text->SetFixed(XSTRING(fixed).ConvertToInt() != 0);
    }
  }
  xml.Close();
  return !texts.IsEmpty();
}

bool XLANGUAGE::DeleteAllTexts()
{
  if (texts.IsEmpty())
  {
    return false;
  }
  texts.DeleteContents();
  texts.DeleteAll();
  return true;
}
