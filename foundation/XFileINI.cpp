#include "XFileINI.h"

#include "XFile.h"
#include "XTrace.h"

#include <new>           // Required for: std::nothrow
#include <string>        // Required for: std::u16string
#include <unordered_map> // Required for: the name indexes of the parse

namespace
{
// Removes the spaces at both ends.
void TrimSpaces(XSTRING& text)
{
  text.DeleteCharacter(' ', 0);
  text.DeleteCharacter(' ', 1);
}

// The name with every character folded as comparisons that ignore case fold it, so that two names
// are equal ignoring case exactly when their folded forms are equal.
std::u16string FoldedName(const XSTRING& name)
{
  std::u16string folded(name.Get(), static_cast<size_t>(name.GetSize()));
  for (char16_t& character : folded)
  {
    character = XSTRING::Character_ToUpperCase(character);
  }
  return folded;
}
} // namespace

XFILEINI::XFILEINI()
{
  Clean();
}

XFILEINI::XFILEINI(const XPATH& path)
{
  Clean();
  Open(path, true);
}

XFILEINI::~XFILEINI()
{
  Close();
  DeleteAllSections();
  Clean();
}

void XFILEINI::Clean()
{
  currentSection = 0;
}

bool XFILEINI::Open(const XPATH& path, bool readOnly)
{
  return XFILETXT::Open(path, readOnly) && ReadSections();
}

bool XFILEINI::Open(XFILE* given)
{
  return XFILETXT::Open(given) && ReadSections();
}

bool XFILEINI::ReadSections()
{
  GetFileObject()->SetPosition(0);
  DeleteAllLines();
  if (!ReadAll())
  {
    XFILETXT::Close();
    return false;
  }
  const bool parsed = Parse();
  DeleteAllLines();
  if (!parsed)
  {
    // Half the sections would be a wrong file: none is kept.
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("XFILEINI::Open: not enough memory for the sections of %s"),
                       GetFileObject()->GetPathFile().Get());
    DeleteAllSections();
    XFILETXT::Close();
  }
  return parsed;
}

bool XFILEINI::Close()
{
  if (!IsOpen())
  {
    return false;
  }
  GetFileObject()->SetPosition(0);
  DeleteAllLines();
  bool written = false;
  if (!sections.IsEmpty())
  {
    written = true;
    XSTRING line;
    XSTRING key;
    XSTRING value;
    for (uint32_t index = 0; written && index < sections.GetSize(); index++)
    {
      XFILEINISECTION* section = sections.Get(index);
      written = AddLine(XT(" ")) && line.Format(XT("[%s]"), section->GetName().Get()) && AddLine(line);
      section->ResetEnumeration();
      while (written && section->GetNextKey(key, value))
      {
        written = line.Format(XT("%s=%s"), key.Get(), value.Get()) && AddLine(line);
      }
    }
    written = written && WriteAll();
    DeleteAllLines();
  }
  const bool closed = XFILETXT::Close();
  return written && closed;
}

bool XFILEINI::SelectSection(const XSTRING& section)
{
  const int32_t index = FindSection(section);
  if (index < 0)
  {
    return false;
  }
  currentSection = index;
  sections.Get(static_cast<uint32_t>(index))->ResetEnumeration();
  return true;
}

bool XFILEINI::CreateSection(const XSTRING& section)
{
  if (FindSection(section) >= 0)
  {
    return false;
  }
  return AppendSection(section) != nullptr;
}

bool XFILEINI::DeleteSection(const XSTRING& section)
{
  const int32_t index = FindSection(section);
  if (index < 0)
  {
    return false;
  }
  XFILEINISECTION* found = sections.Get(static_cast<uint32_t>(index));
  sections.DeleteIndex(static_cast<uint32_t>(index));
  delete found;
  currentSection = 0;
  return true;
}

bool XFILEINI::DeleteKey(const XSTRING& section, const XSTRING& key)
{
  if (!SelectSection(section))
  {
    return false;
  }
  return GetCurrentSection()->DeleteKey(key);
}

bool XFILEINI::ReadValue(const XSTRING& section, const XSTRING& key, XSTRING& value)
{
  value.Empty();
  if (!SelectSection(section))
  {
    return false;
  }
  return GetCurrentSection()->GetValue(key, value);
}

bool XFILEINI::ReadValue(const XSTRING& key, XSTRING& value)
{
  value.Empty();
  if (sections.IsEmpty())
  {
    return false;
  }
  currentSection = 0;
  return GetCurrentSection()->GetValue(key, value);
}

bool XFILEINI::WriteValue(const XSTRING& section, const XSTRING& key, const XSTRING& value)
{
  if (!SelectSection(section) && !CreateSection(section))
  {
    return false;
  }
  return GetCurrentSection()->SetValue(key, value);
}

bool XFILEINI::WriteValue(const XSTRING& key, const XSTRING& value)
{
  if (sections.IsEmpty())
  {
    return false;
  }
  currentSection = 0;
  return GetCurrentSection()->SetValue(key, value);
}

bool XFILEINI::ReadNextKey(XSTRING& key, XSTRING& value)
{
  if (sections.IsEmpty())
  {
    return false;
  }
  currentSection = 0;
  return GetCurrentSection()->GetNextKey(key, value);
}

bool XFILEINI::ReadNextKey(const XSTRING& section, XSTRING& key, XSTRING& value)
{
  const int32_t index = FindSection(section);
  if (index < 0)
  {
    return false;
  }
  currentSection = index;
  return GetCurrentSection()->GetNextKey(key, value);
}

bool XFILEINI::ReadValues(const XSTRING& section, XFILEINIKEY* records, int32_t count)
{
  if (!records || count <= 0 || !SelectSection(section))
  {
    return false;
  }
  const XFILEINISECTION* found = GetCurrentSection();
  for (int32_t index = 0; index < count; index++)
  {
    const XFILEINIKEY* key = found->FindKey(records[index].GetKey());
    if (key)
    {
      records[index].SetValue(key->GetValue());
    }
  }
  return true;
}

bool XFILEINI::DeleteAllSections()
{
  currentSection = 0;
  if (sections.IsEmpty())
  {
    return false;
  }
  sections.DeleteContents();
  sections.DeleteAll();
  return true;
}

bool XFILEINI::Parse()
{
  DeleteAllSections();
  // Sections and keys by their folded names: a file of many sections or keys must not cost a
  // search through all of them for every line.
  std::unordered_map<std::u16string, XFILEINISECTION*> sectionsByName;
  std::unordered_map<XFILEINISECTION*, std::unordered_map<std::u16string, XFILEINIKEY*>> keysBySection;
  XSTRING current;
  XFILEINISECTION* section = nullptr;
  XSTRING key;
  XSTRING value;
  // Finds or makes the section of the current name; a repeated header adds nothing.
  const auto selectCurrent = [&]() -> XFILEINISECTION*
  {
    XFILEINISECTION*& found = sectionsByName[FoldedName(current)];
    if (!found)
    {
      found = AppendSection(current);
    }
    return found;
  };

  for (int32_t index = 0; index < GetLineCount(); index++)
  {
    const XSTRING* line = GetLine(index);
    const int32_t size = line->GetSize();
    const int32_t bracket = line->FindCharacter('[');
    const int32_t equals = line->FindCharacter('=');
    // A '[' after the first '=' belongs to the value: a value such as "[y]" must read back as
    // the pair it was written as, not as a section header.
    if (bracket >= 0 && (equals < 0 || bracket < equals))
    {
      const int32_t closing = line->FindCharacter(']', bracket + 1);
      const int32_t end = closing < 0 ? size : closing;
      XSTRING name;
      if (end > bracket + 1 && line->Copy(bracket + 1, end, name) < 0)
      {
        return false;
      }
      // "[]" is how the section with the empty name is written, so it reads back as that
      // section; a '[' that ends a line names nothing.
      if (!name.IsEmpty() || closing >= 0)
      {
        name.ToUpperCase();
        TrimSpaces(name);
        section = current.Set(name) ? selectCurrent() : nullptr;
        if (!section)
        {
          return false;
        }
      }
      continue;
    }
    if (equals < 0)
    {
      continue;
    }
    key.Empty();
    value.Empty();
    if ((equals > 0 && line->Copy(0, equals, key) < 0) ||
        (equals + 1 < size && line->Copy(equals + 1, size, value) < 0))
    {
      return false;
    }
    TrimSpaces(key);
    TrimSpaces(value);
    if (key.IsEmpty())
    {
      continue;
    }
    // Pairs before the first header go into a section with the empty name.
    if (!section)
    {
      section = selectCurrent();
      if (!section)
      {
        return false;
      }
    }
    // A repeated key takes the later value and the later spelling.
    XFILEINIKEY*& found = keysBySection[section][FoldedName(key)];
    if (found)
    {
      if (!found->SetKey(key) || !found->SetValue(value))
      {
        return false;
      }
    }
    else
    {
      found = section->AppendKey(key, value);
      if (!found)
      {
        return false;
      }
    }
  }
  return true;
}

int32_t XFILEINI::FindSection(const XSTRING& section) const
{
  for (uint32_t index = 0; index < sections.GetSize(); index++)
  {
    const XFILEINISECTION* candidate = sections.Get(index);
    if (candidate && !candidate->GetName().Compare(section, true))
    {
      return static_cast<int32_t>(index);
    }
  }
  return -1;
}

XFILEINISECTION* XFILEINI::AppendSection(const XSTRING& section)
{
  XFILEINISECTION* created = new (std::nothrow) XFILEINISECTION();
  if (!created)
  {
    return nullptr;
  }
  // Growing by half the count keeps a file of many sections from copying the list every ten.
  sections.SetStep(sections.GetSize() / 2 + 10);
  if (!created->SetName(section) || !sections.Add(created))
  {
    delete created;
    return nullptr;
  }
  currentSection = static_cast<int32_t>(sections.GetSize()) - 1;
  return created;
}

XFILEINISECTION* XFILEINI::GetCurrentSection() const
{
  return sections.Get(static_cast<uint32_t>(currentSection));
}
