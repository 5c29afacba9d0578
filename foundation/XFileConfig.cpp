#include "XFileConfig.h"

#include "XDir.h"
#include "XFactory.h"
#include "XFile.h"
#include "XFileINI.h"
#include "XPathsManager.h"
#include "XTrace.h"

#include <climits>
#include <initializer_list> // Required for: the words of a yes/no setting
#include <new>              // Required for: std::nothrow

namespace
{
// How much of a refused text a warning line shows.
constexpr int SHOWNCHARACTERS = 40;

// The text as a 32-bit whole number: blanks (spaces, tabs) around it, an optional sign, at least one
// decimal digit and nothing else. False for anything else, or a number out of range.
bool ReadWholeNumber(const XSTRING& text, int32_t& value)
{
  const XCHAR* characters = text.Get();
  const int size = text.GetSize();
  int index = 0;
  const auto blank = [&](int at) { return characters[at] == ' ' || characters[at] == '\t'; };
  while (index < size && blank(index))
    index++;
  bool negative = false;
  if (index < size && (characters[index] == '+' || characters[index] == '-'))
  {
    negative = characters[index] == '-';
    index++;
  }
  const int64_t limit = negative ? -static_cast<int64_t>(INT32_MIN) : INT32_MAX;
  int64_t magnitude = 0;
  int digits = 0;
  for (; index < size && characters[index] >= '0' && characters[index] <= '9'; index++, digits++)
  {
    magnitude = magnitude * 10 + (characters[index] - '0');
    if (magnitude > limit)
      return false;
  }
  while (index < size && blank(index))
    index++;
  if (!digits || index != size)
    return false;
  value = static_cast<int32_t>(negative ? -magnitude : magnitude);
  return true;
}

// The start of a refused text for a warning line, marked when cut.
XSTRING ShownText(const XSTRING& text)
{
  if (text.GetSize() <= SHOWNCHARACTERS)
    return text;
  XSTRING shown(text.Get(), SHOWNCHARACTERS);
  shown.Add(XT("..."));
  return shown;
}

// Whether a yes/no setting's text is one of the words it is written with or means plainly, ignoring
// case; any other text reads as yes.
bool IsYesOrNo(const XSTRING& text)
{
  for (const XCHAR* word : {XT("yes"), XT("true"), XT("1"), XT("no"), XT("false"), XT("0")})
  {
    if (!text.Compare(word, true))
      return true;
  }
  return false;
}

// The variable of the binding as its type writes it; false when it has no variable.
bool VariableText(const XFILECONFIGVALUE& value, XSTRING& text)
{
  const void* variable = value.GetVariable();
  if (!variable)
    return false;
  switch (value.GetType())
  {
  case XFILECONFIGVALUETYPE_INT:
    text.Format(XT("%d"), *static_cast<const int32_t*>(variable));
    break;
  case XFILECONFIGVALUETYPE_WORD:
    text.Format(XT("%04X"), static_cast<int32_t>(*static_cast<const uint16_t*>(variable)));
    break;
  case XFILECONFIGVALUETYPE_FLOAT:
    text.Format(XT("%f"), static_cast<double>(*static_cast<const float*>(variable)));
    break;
  case XFILECONFIGVALUETYPE_STRING:
    text.Set(*static_cast<const XSTRING*>(variable));
    break;
  case XFILECONFIGVALUETYPE_BOOLEAN:
    text.Set(*static_cast<const bool*>(variable) ? XT("yes") : XT("no"));
    break;
  default:
    text.Empty();
    break;
  }
  return true;
}

// Why something that has the file's name could not be opened, as words that follow a colon; false
// when the open did not fail or nothing has the name.
bool CauseOfFailedOpen(XFILEOPENFAILURE failure, XSTRING& cause)
{
  switch (failure)
  {
  case XFILEOPENFAILURE_NONE:
  case XFILEOPENFAILURE_MISSING:
    return false;
  case XFILEOPENFAILURE_FOLDER:
    cause.Set(XT("it is a folder"));
    break;
  case XFILEOPENFAILURE_NOTREGULAR:
    cause.Set(XT("it is not a regular file"));
    break;
  case XFILEOPENFAILURE_NOPERMISSION:
    cause.Set(XT("there is no permission to read it"));
    break;
  case XFILEOPENFAILURE_OTHER:
    cause.Set(XT("it cannot be opened"));
    break;
  }
  return true;
}
} // namespace

XFILECONFIGVALUE::XFILECONFIGVALUE()
{
  Clean();
}

XFILECONFIGVALUE::~XFILECONFIGVALUE()
{
  Clean();
}

void XFILECONFIGVALUE::Clean()
{
  type = XFILECONFIGVALUETYPE_UNKNOWN;
  section.Empty();
  key.Empty();
  variable = nullptr;
}

XFILECONFIG::XFILECONFIG(const XCHAR* name)
{
  Clean();
  if (!name || !name[0])
  {
    return;
  }
  nameFile.Set(name);
  XSTRING folder;
  XPATHSMANAGER* paths = XPATHSMANAGER::GetInstance();
  if (paths)
  {
    paths->GetPathOfSection(XPATHSMANAGERSECTIONTYPE_ROOT, folder, true);
  }
  xpathFile.Set(folder);
  if (!xpathFile.IsEmpty())
  {
    xpathFile.Slash_Add();
  }
  xpathFile.Add(nameFile);
  xpathFile.Add(XT(".ini"));
  fileINI = new (std::nothrow) XFILEINI();
}

XFILECONFIG::~XFILECONFIG()
{
  delete fileINI;
  DeleteAllValues();
  Clean();
}

void XFILECONFIG::Clean()
{
  fileINI = nullptr;
  nameFile.Empty();
}

bool XFILECONFIG::Ini()
{
  Default();
  if (nameFile.IsEmpty() || xpathFile.IsEmpty())
  {
    return false;
  }
  const bool loaded = Load(xpathFile);
  const bool saved = Save(xpathFile);
  return loaded && saved;
}

bool XFILECONFIG::Load(const XPATH& path)
{
  if (values.IsEmpty() || !OpenINI(path, false))
  {
    return false;
  }
  XSTRING text;
  bool anyread = false;
  for (uint32_t index = 0; index < values.GetSize(); index++)
  {
    XFILECONFIGVALUE* value = values.Get(index);
    if (!fileINI->ReadValue(*value->GetSection(), *value->GetKey(), text))
    {
      continue;
    }
    if (!value->GetVariable())
    {
      XTRACE::PrintLevel(XTRACELEVEL_NOTICE,
                         XT("XFILECONFIG::Load: the key %s of section %s has no variable"),
                         value->GetKey()->Get(), value->GetSection()->Get());
      AbandonINI();
      return false;
    }
    ReadVariable(path, *value, text);
    anyread = true;
  }
  TellWhatIsNotRead(path, anyread);
  // Reading needs no writing: the save that follows a load writes the file, and a file that can
  // only be read still gives its settings.
  AbandonINI();
  return true;
}

void XFILECONFIG::ReadVariable(const XPATH& path, XFILECONFIGVALUE& value, XSTRING& text)
{
  void* variable = value.GetVariable();
  switch (value.GetType())
  {
  case XFILECONFIGVALUETYPE_INT:
  {
    // A setting that is no number would turn into 0 or whatever the digits wrap to: the variable
    // keeps its value, so one bad line in a file cannot stop every later start.
    int32_t number = 0;
    int32_t* target = static_cast<int32_t*>(variable);
    if (ReadWholeNumber(text, number))
    {
      *target = number;
    }
    else
    {
      XTRACE::PrintLevel(XTRACELEVEL_WARNING,
                         XT("XFILECONFIG::Load: [%s] %s=%s is no 32-bit whole number; %d is taken instead"),
                         path.Get(), value.GetKey()->Get(), ShownText(text).Get(), *target);
    }
    break;
  }
  case XFILECONFIGVALUETYPE_WORD:
  {
    // Read through a 32-bit value: the variable itself has 16 bits only.
    int32_t word = 0;
    text.UnFormat(XT("%04X"), &word);
    *static_cast<uint16_t*>(variable) = static_cast<uint16_t>(word);
    break;
  }
  case XFILECONFIGVALUETYPE_FLOAT:
    *static_cast<float*>(variable) = text.ConvertToFloat();
    break;
  case XFILECONFIGVALUETYPE_STRING:
    text.DeleteCharacter('\t', 2);
    text.DeleteCharacter('\n', 2);
    text.DeleteCharacter('\r', 2);
    text.DeleteCharacter(' ', 1);
    static_cast<XSTRING*>(variable)->Set(text);
    break;
  case XFILECONFIGVALUETYPE_BOOLEAN:
    *static_cast<bool*>(variable) = text.ConvertToBoolean();
    // Any other text reads as yes, though "off" or "disabled" meant no: the user is told.
    if (!IsYesOrNo(text))
    {
      XTRACE::PrintLevel(XTRACELEVEL_WARNING,
                         XT("XFILECONFIG::Load: [%s] %s=%s is neither yes nor no; yes is taken instead"),
                         path.Get(), value.GetKey()->Get(), ShownText(text).Get());
    }
    break;
  default:
    break;
  }
}

void XFILECONFIG::TellWhatIsNotRead(const XPATH& path, bool anyread)
{
  // Keys outside any section are read by no binding, and the save that follows drops them: a user
  // who left out a header must know that those settings did nothing.
  const XSTRING nosection;
  XSTRING key;
  XSTRING text;
  XSTRING taken;
  if (fileINI->SelectSection(nosection))
  {
    while (fileINI->ReadNextKey(nosection, key, text))
    {
      const XFILECONFIGVALUE* binding = FindBinding(key);
      if (binding && VariableText(*binding, taken))
      {
        XTRACE::PrintLevel(XTRACELEVEL_WARNING,
                           XT("XFILECONFIG::Load: [%s] %s=%s stands outside any [section] and is not read; "
                              "%s is taken instead"),
                           path.Get(), key.Get(), ShownText(text).Get(), ShownText(taken).Get());
      }
      else
      {
        XTRACE::PrintLevel(XTRACELEVEL_WARNING,
                           XT("XFILECONFIG::Load: [%s] %s=%s stands outside any [section] and is not read"),
                           path.Get(), ShownText(key).Get(), ShownText(text).Get());
      }
    }
  }
  // A file with text and no key of this configuration is another file, or one written by hand in
  // another form: the save that follows replaces all of it with the settings.
  if (!anyread && fileINI->GetFileObject()->GetSize() > 0)
  {
    XTRACE::PrintLevel(XTRACELEVEL_WARNING,
                       XT("XFILECONFIG::Load: [%s] holds no key of this configuration; its text is not read "
                          "and the defaults stay"),
                       path.Get());
  }
}

const XFILECONFIGVALUE* XFILECONFIG::FindBinding(const XSTRING& key) const
{
  for (uint32_t index = 0; index < values.GetSize(); index++)
  {
    XFILECONFIGVALUE* value = values.Get(index);
    if (!value->GetKey()->Compare(key, true))
      return value;
  }
  return nullptr;
}

bool XFILECONFIG::Save(const XPATH& path)
{
  if (values.IsEmpty() || !OpenINI(path, true))
  {
    return false;
  }
  fileINI->DeleteAllSections();
  XSTRING text;
  for (uint32_t index = 0; index < values.GetSize(); index++)
  {
    XFILECONFIGVALUE* value = values.Get(index);
    const bool stored =
        VariableText(*value, text) && fileINI->WriteValue(*value->GetSection(), *value->GetKey(), text);
    if (!stored)
    {
      XTRACE::PrintLevel(XTRACELEVEL_NOTICE, XT("XFILECONFIG::Save: cannot store the key %s of section %s"),
                         value->GetKey()->Get(), value->GetSection()->Get());
      // Half the keys must not reach the file when the INI object is closed later.
      AbandonINI();
      return false;
    }
  }
  return fileINI->Close();
}

bool XFILECONFIG::Default()
{
  return true;
}

bool XFILECONFIG::End()
{
  return true;
}

bool XFILECONFIG::Load()
{
  if (xpathFile.IsEmpty())
  {
    return false;
  }
  return Load(xpathFile);
}

bool XFILECONFIG::Save()
{
  if (xpathFile.IsEmpty())
  {
    return false;
  }
  return Save(xpathFile);
}

bool XFILECONFIG::Exist()
{
  XFACTORY* factory = XFACTORY::GetInstance();
  XDIR* dir = (factory && !xpathFile.IsEmpty()) ? factory->CreateDir() : nullptr;
  if (!dir)
  {
    return false;
  }
  const bool exists = dir->Exist(xpathFile);
  factory->DeleteDir(dir);
  return exists;
}

bool XFILECONFIG::IsUnreadable(XSTRING& cause)
{
  cause.Empty();
  XFILE* file = fileINI ? fileINI->GetFileObject() : nullptr;
  if (!file || xpathFile.IsEmpty())
    return false;
  if (!file->Open(xpathFile, true))
    return CauseOfFailedOpen(file->GetOpenFailure(), cause);
  file->Close();
  // The INI reader itself has the last word.
  if (!OpenINI(xpathFile, false))
  {
    cause.Set(XT("its text cannot be read as INI sections"));
    return true;
  }
  AbandonINI();
  return false;
}

bool XFILECONFIG::AddValue(XFILECONFIGVALUETYPE type, const XSTRING& section, const XSTRING& key,
                           void* variable)
{
  XFILECONFIGVALUE* value = new (std::nothrow) XFILECONFIGVALUE();
  if (!value)
  {
    return false;
  }
  value->SetType(type);
  value->GetSection()->Set(section);
  value->GetKey()->Set(key);
  value->SetVariable(variable);
  if (!values.Add(value))
  {
    delete value;
    return false;
  }
  return true;
}

bool XFILECONFIG::DeleteAllValues()
{
  if (values.IsEmpty())
  {
    return false;
  }
  values.DeleteContents();
  values.DeleteAll();
  return true;
}

bool XFILECONFIG::OpenINI(const XPATH& path, bool forWriting)
{
  XSTRING cause;
  XFILE* file = fileINI ? fileINI->GetFileObject() : nullptr;
  if (!file || path.IsEmpty())
  {
    return false;
  }
  // The file is tried quietly, so that one that cannot be written is told once, here.
  if (file->Open(path, !forWriting))
  {
    if (!fileINI->Open(file))
    {
      return false;
    }
  }
  else if (!forWriting)
  {
    // Reading makes nothing: a file that is not there holds nothing to read.
    return false;
  }
  else if (file->Open(path, true))
  {
    file->Close();
    XTRACE::PrintLevel(XTRACELEVEL_WARNING,
                       XT("XFILECONFIG::Save: %s can be read but not written; it keeps what it holds"),
                       path.Get());
    return false;
  }
  else if (CauseOfFailedOpen(file->GetOpenFailure(), cause))
  {
    // Something that cannot be opened has the name: making a file there would fail, or replace it.
    XTRACE::PrintLevel(XTRACELEVEL_WARNING,
                       XT("XFILECONFIG::Save: [%s] cannot be written: %s; the settings are not kept"),
                       path.Get(), cause.Get());
    return false;
  }
  else
  {
    // A new file holds no sections, whatever the object held before.
    fileINI->DeleteAllSections();
    if (!file->Create(path))
    {
      XTRACE::PrintLevel(
          XTRACELEVEL_WARNING,
          XT("XFILECONFIG::Save: %s can be neither written nor made; the settings are not kept"), path.Get());
      return false;
    }
    fileINI->SetFormat(XFILETXTFORMAT_ASCII);
    fileINI->SetLineEndType(XFILETXTTYPELF_0D0A);
  }
  if (!fileINI->IsOpen())
  {
    return false;
  }
  if (fileINI->GetLineEndType() == XFILETXTTYPELF_UNKNOWN)
  {
    fileINI->SetLineEndType(XFILETXTTYPELF_0D0A);
  }
  return true;
}

void XFILECONFIG::AbandonINI()
{
  fileINI->XFILETXT::Close();
}
