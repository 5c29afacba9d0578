/*
 * Turns an XML description into a GRPOBJECT in two stages: Parse reads the document into this
 * reader's own records, then Build makes the parts from them. Load drives both and hands the new
 * logic to the object only when both have succeeded; a failure in either clears the records.
 * ProcessDocument walks a fixed table of sections, so the order of reading is the table's and not
 * the document's. The section handlers share the definition lookup, through which later sections
 * turn names into numbers, and the attribute readers, which treat an absent attribute as "keep the
 * default" and a bad number as a failure.
 */
#include "GRPFile3DXML.h"

#include "AIController.h"
#include "AILogic.h"
#include "GRPFontManager.h"
#include "GRPObject.h"
#include "GRPObjectBuilder.h"
#include "XFileXML.h"
#include "XPath.h"
#include "XPathsManager.h"
#include "XTimer.h"
#include "XTrace.h"

#include <cstdarg>
#include <new>
#include <string>
#include <vector>

namespace
{
// The sections of a description in the order they are read, with the message of an absent one (none
// for three of them).
struct SECTION
{
  // Compared with the names of the root's direct children only.
  const XCHAR* name;
  // Called on the reader itself; false from it ends the whole parse.
  bool (GRPFILE3DXML::*handler)(XFILEXMLELEMENT*);
  // A format with one %s, filled with the file name; null means that the absence is passed over
  // silently.
  const XCHAR* absent;
  int level;
};

// The order matters: names are resolved while a section is read, so "definitions" and "strings",
// which can both add definitions, stand before the sections that may refer to them. A document
// that puts "elements" ahead of "definitions" is still read correctly.
const SECTION SECTIONS[] = {
    {XT("head"), &GRPFILE3DXML::ProcessHead, XT("No head present on document: %s"), 4},
    {XT("config"), &GRPFILE3DXML::ProcessConfig, XT("No config present on document: %s"), 4},
    {XT("definitions"), &GRPFILE3DXML::ProcessDefinitions, XT("No definitions present on document: %s"), 4},
    {XT("strings"), &GRPFILE3DXML::ProcessStrings, XT("No strings present on document: %s"), 4},
    {XT("layers"), &GRPFILE3DXML::ProcessLayers, XT("No layers present on document: %s"), 4},
    {XT("states"), &GRPFILE3DXML::ProcessStates, XT("No states present on document: %s"), 4},
    {XT("milestones"), &GRPFILE3DXML::ProcessMilestones, XT("No milestones present on document: %s"), 4},
    {XT("overlays"), &GRPFILE3DXML::ProcessOverlays, XT("No overlays present on document: %s"), 4},
    {XT("elements"), &GRPFILE3DXML::ProcessElements, nullptr, 0},
    {XT("texts"), &GRPFILE3DXML::ProcessTexts, XT("No texts present on document: %s"), 0},
    {XT("commands"), &GRPFILE3DXML::ProcessCommands, XT("No commands present on document: %s"), 0},
    {XT("materials"), &GRPFILE3DXML::ProcessMaterials, nullptr, 0},
    {XT("passes"), &GRPFILE3DXML::ProcessPasses, nullptr, 0},
    {XT("audio"), &GRPFILE3DXML::ProcessAudio, XT("No audio present on document: %s"), 4},
};

} // namespace

GRPFILE3DXML::GRPFILE3DXML()
{
  mastervolume = 1.0f;
  // Empty between sections; while a handler runs it holds the section's name for PrintRecord.
  section = XT("");
  partindex = 0;
}

GRPFILE3DXML::~GRPFILE3DXML()
{
  ReleaseRecords();
}

GRPOBJECT* GRPFILE3DXML::Load(const XCHAR* text)
{
  if (!text)
    return nullptr;
  // Put back for each load, so that a reader used twice does not carry the volume of the earlier
  // file into the next.
  mastervolume = 1.0f;
  if (timer)
    timer->Reset();
  // The object has to exist before Parse, which gives it to the new controller.
  if (!EnsureObject())
  {
    PrintTrace(4, XT("GRPFILE3DXML::Load : no object to load %s into"), text);
    return nullptr;
  }
  if (!Parse(text))
  {
    ReleaseRecords();
    DropOwnObject();
    return nullptr;
  }
  PrintTrace(0, XT("XML Parsed in %lld"), static_cast<int64_t>(timer ? timer->GetMeasureMilliSeconds() : 0));
  if (!Build())
  {
    ReleaseRecords();
    DropOwnObject();
    return nullptr;
  }
  // The file has been read and built: only now does the new logic replace the one the object had.
  GRPOBJECT* result = object;
  // The object owns its logic, so the old one is deleted before its pointer is overwritten;
  // deleting null does nothing.
  delete result->GetLogic();
  // The release gives up ownership, and so must come before ReleaseRecords, whose reset would
  // otherwise delete the logic that the object now points to.
  result->SetLogic(logic.release());
  PrintTrace(0, XT("-------------------------------------- loaded in  %lld"),
             static_cast<int64_t>(timer ? timer->GetMeasureMilliSeconds() : 0));
  ReleaseRecords();
  KeepOwnObject();
  return result;
}

// Fills the records from the file, starting from empty ones and leaving them empty again after any
// failure. The object must already be set, since the controller is bound to it here.
bool GRPFILE3DXML::Parse(const XCHAR* text)
{
  ReleaseRecords();
  if (!text)
    return false;
  std::unique_ptr<XFILEXML> xml(new (std::nothrow) XFILEXML());
  if (!xml || !xml->Open(XPATH(text), true))
  {
    PrintTrace(4, XT("Unable to open XML file %s"), text);
    ReleaseRecords();
    return false;
  }

  logic.reset(new (std::nothrow) AI::LOGIC());
  // Made only when the logic was, so one null test below covers a failed allocation of either.
  AI::CONTROLLER* controller = logic ? new (std::nothrow) AI::CONTROLLER() : nullptr;
  if (!controller || !logic->AddController(controller))
  {
    // A controller that was not added still belongs to this method; once added, it is reached
    // through the logic and must not be deleted here.
    delete controller;
    PrintTrace(4, XT("GRPFILE3DXML::Parse : no logic for %s"), text);
    ReleaseRecords();
    return false;
  }
  controller->SetObject(object);

  if (!xml->ReadAndParse())
  {
    PrintTrace(4, XT("Unable to decode XML file %s"), text);
    ReleaseRecords();
    return false;
  }
  // The file is closed before the sections are read: they work on the parsed tree, which stays
  // usable for as long as xml exists, that is until this method returns.
  if (!xml->Close())
  {
    PrintTrace(4, XT("Unable to close XML file %s"), text);
    ReleaseRecords();
    return false;
  }
  XFILEXMLELEMENT* root = xml->GetRoot();
  if (!root)
  {
    PrintTrace(4, XT("Unable to access XML root"));
    ReleaseRecords();
    return false;
  }
  if (!ProcessDocument(root))
  {
    PrintTrace(4, XT("Error parsing XML"));
    ReleaseRecords();
    return false;
  }
  return true;
}

bool GRPFILE3DXML::ProcessDocument(XFILEXMLELEMENT* root)
{
  if (!root)
    return false;
  // Calls out to nothing: each section's reader only fills the reader's own records; Build makes the parts.
  for (const SECTION& entry : SECTIONS)
  {
    XFILEXMLELEMENT* found = nullptr;
    // Stops at the first child of that name, so with two "layers" elements the second is never
    // read. Children whose names are not in the table are ignored without a message.
    for (int index = 0; index < root->GetChildCount() && !found; index++)
      if (IsNamed(root->GetChild(index), entry.name))
        found = root->GetChild(index);
    if (!found)
    {
      // A missing section is no failure, whether or not it has a message.
      if (entry.absent)
        PrintTrace(entry.level, entry.absent, filename.Get());
      continue;
    }
    section = entry.name;
    const bool taken = (this->*entry.handler)(found);
    // Reset before the result is tested, so that a failed handler does not leave its name behind
    // for later messages.
    section = XT("");
    if (!taken)
      return false;
  }
  return true;
}

void GRPFILE3DXML::Release()
{
  ReleaseRecords();
}

// Can be called at any time and repeatedly. The lookup tables are emptied together with their
// lists, so no id of one file is found while the next is read. The logic is deleted here unless
// Load has already given it to the object; the object itself is not touched.
void GRPFILE3DXML::ReleaseRecords()
{
  head.clear();
  definitions.clear();
  firstdefinitions.clear();
  layersattributes.clear();
  languages.clear();
  fonts.clear();
  textboxes.clear();
  lights.clear();
  elements.clear();
  media.clear();
  mediabyid.clear();
  musics.clear();
  layers.clear();
  layerbyid.clear();
  overlays.clear();
  overlayids.clear();
  materials.clear();
  passes.clear();
  sounds.clear();
  logic.reset();
}

void GRPFILE3DXML::PrintTrace(int level, const XCHAR* format, ...)
{
  va_list arguments;
  va_start(arguments, format);
  XSTRING line;
  line.FormatArg(format, &arguments);
  va_end(arguments);
  // The finished line goes through "%s" and not as the format, because it can hold text from the
  // file: a value such as "50%" would otherwise be read as a conversion.
  XTRACE::PrintLevel(level, XT("%s"), line.Get());
}

AI::CONTROLLER* GRPFILE3DXML::GetController() const
{
  // The controller added last; null before Parse has made a logic and after the logic has been
  // given away or released.
  return logic ? logic->GetControllers()->GetLast() : nullptr;
}

// ---- Definitions ----

bool GRPFILE3DXML::FindDefinition(const XSTRING& name, uint32_t& value)
{
  const auto found = firstdefinitions.find(std::u16string(name.Get()));
  if (found == firstdefinitions.end())
  {
    PrintTrace(4, XT("Definition name not found: %s"), name.Get());
    // A failed lookup still leaves a defined number in the caller's variable, but only the result
    // tells it from a definition whose value is 0.
    value = 0;
    return false;
  }
  value = found->second;
  return true;
}

bool GRPFILE3DXML::ProcessDefinitions(XFILEXMLELEMENT* element)
{
  for (int index = 0; index < element->GetChildCount(); index++)
  {
    XFILEXMLELEMENT* child = element->GetChild(index);
    if (!IsElement(child))
      continue;
    XSTRING name;
    child->GetAttributeValue(XT("name"), name);
    // Stays 0 when the element has no value attribute; a value that is present but does not fit
    // fails the section.
    uint32_t value = 0;
    if (!ReadUInt32(child, XT("value"), value))
      return false;
    // The list keeps each definition, repeats included, while the lookup keeps one per name. With
    // A=3 followed by A=7 the list has two entries and FindDefinition gives 3. This also holds
    // across sections, so a definition under "strings" cannot override one read earlier.
    definitions.emplace_back(name, value);
    // The first definition of a name keeps its value.
    firstdefinitions.emplace(std::u16string(name.Get()), value);
  }
  return true;
}

// The attribute holds the name of a definition, not a number. An unknown name gives two trace
// lines, the name and then the element it stands in, and fails.
bool GRPFILE3DXML::ReadId(XFILEXMLELEMENT* element, const XCHAR* attribute, uint32_t& value)
{
  XSTRING text;
  element->GetAttributeValue(attribute, text);
  if (FindDefinition(text, value))
    return true;
  PrintRecord(element, attribute, text);
  return false;
}

void GRPFILE3DXML::PrintRecord(XFILEXMLELEMENT* element, const XCHAR* attribute, const XSTRING& text)
{
  PrintTrace(4, XT("  in %s, section %s: <%s %s=\"%s\">"), filename.Get(), section, element->GetName()->Get(),
             attribute, text.Get());
}

// ---- Attributes and numbers ----

bool GRPFILE3DXML::IsElement(XFILEXMLELEMENT* node)
{
  // Accepts null, so callers can pass the result of GetChild untested.
  return node && node->GetType() == XFILEXMLELEMENTTYPE_NORMAL;
}

bool GRPFILE3DXML::IsNamed(XFILEXMLELEMENT* node, const XCHAR* name)
{
  // The type test comes first and guards the call through the node's name.
  return IsElement(node) && node->GetName()->Compare(name) == 0;
}

// Searches the children from index on, and all that lies below them, in document order. On success
// index becomes the direct child that holds the match; otherwise it is unchanged. To go on, a
// caller passes index + 1, which skips further matches under the same child: if child 1 holds two
// matches and child 2 one, a search from 0 gives the first with index 1, and one from 2 gives the
// last.
XFILEXMLELEMENT* GRPFILE3DXML::FindBelow(XFILEXMLELEMENT* element, const XCHAR* name, int& index)
{
  // A list, not a recursion: the document's depth comes from the file.
  std::vector<XFILEXMLELEMENT*> pending;
  for (int child = index < 0 ? 0 : index; child < element->GetChildCount(); child++)
  {
    pending.assign(1, element->GetChild(child));
    while (!pending.empty())
    {
      XFILEXMLELEMENT* node = pending.back();
      pending.pop_back();
      if (!node)
        continue;
      // Tested before the node's children are queued, so an outer match is returned ahead of one
      // nested in it.
      if (IsNamed(node, name))
      {
        index = child;
        return node;
      }
      // Pushed from last to first because the list is taken from its end: children 1, 2, 3 go in
      // as 3, 2, 1 and come out as 1, 2, 3.
      for (int inner = node->GetChildCount(); inner > 0; inner--)
        pending.push_back(node->GetChild(inner - 1));
    }
  }
  return nullptr;
}

bool GRPFILE3DXML::HasAttribute(XFILEXMLELEMENT* node, const XCHAR* attribute)
{
  return node && node->GetAttributeValue(attribute) != nullptr;
}

std::string GRPFILE3DXML::NarrowText(const XSTRING& text)
{
  std::string out;
  out.reserve(static_cast<size_t>(text.GetSize()));
  for (int index = 0; index < text.GetSize(); index++)
  {
    const XCHAR character = text.GetCharacter(index);
    // Characters outside 1 to 127 become byte 1, which is no digit, sign or point. A plain cast
    // would keep only the low byte and could turn U+0131 into 0x31, the digit 1.
    out.push_back(character > 0 && character < 0x80 ? static_cast<char>(character) : '\x01');
  }
  return out;
}

bool GRPFILE3DXML::TextToInteger(const XSTRING& text, int64_t low, int64_t high, int64_t& value)
{
  const std::string narrow = NarrowText(text);
  const char* cursor = narrow.data();
  int64_t read = 0;
  // Both bounds are inclusive, and value is written only after the number has passed them.
  if (!ParseInt64(cursor, narrow.data() + narrow.size(), read) || read < low || read > high)
    return false;
  value = read;
  return true;
}

bool GRPFILE3DXML::TextToFloat(const XSTRING& text, float& value)
{
  const std::string narrow = NarrowText(text);
  const char* cursor = narrow.data();
  double read = 0.0;
  return ParseDouble(cursor, narrow.data() + narrow.size(), read) && ToFloat(read, value);
}

bool GRPFILE3DXML::TextToFraction(const XSTRING& text, float& value, bool& relative)
{
  // Set even when the number then fails to parse. "50%" gives 0.5 with relative true; "50" gives
  // 50 with relative false.
  relative = text.FindCharacter('%') != -1;
  if (!relative)
    return TextToFloat(text, value);
  XSTRING number(text);
  number.DeleteCharacter('%', 2);
  if (!TextToFloat(number, value))
    return false;
  value /= 100.0f;
  return true;
}

// An absent attribute counts as success and leaves value alone, so callers put their default there
// first. Only a number that is present and does not parse or lies outside the bounds fails, with a
// trace of the element.
bool GRPFILE3DXML::ReadInteger(XFILEXMLELEMENT* element, const XCHAR* attribute, int64_t low, int64_t high,
                               int64_t& value)
{
  XSTRING text;
  if (!element->GetAttributeValue(attribute, text))
    return true;
  if (TextToInteger(text, low, high, value))
    return true;
  PrintTrace(4, XT("GRPFILE3DXML : the number %s does not fit"), text.Get());
  PrintRecord(element, attribute, text);
  return false;
}

bool GRPFILE3DXML::ReadInt32(XFILEXMLELEMENT* element, const XCHAR* attribute, int32_t& value)
{
  // Starts from the caller's value, so that an absent attribute writes the same number back.
  int64_t read = value;
  if (!ReadInteger(element, attribute, INT32_MIN, INT32_MAX, read))
    return false;
  value = static_cast<int32_t>(read);
  return true;
}

bool GRPFILE3DXML::ReadUInt32(XFILEXMLELEMENT* element, const XCHAR* attribute, uint32_t& value)
{
  int64_t read = value;
  // The lower bound lets negative numbers through, and the cast wraps them modulo 2^32: "-1" and
  // "4294967295" both give 0xFFFFFFFF.
  if (!ReadInteger(element, attribute, INT32_MIN, UINT32_MAX, read))
    return false;
  value = static_cast<uint32_t>(read);
  return true;
}

bool GRPFILE3DXML::ReadFloat(XFILEXMLELEMENT* element, const XCHAR* attribute, float& value)
{
  XSTRING text;
  // Same rule as for integers: no attribute, no change and no failure.
  if (!element->GetAttributeValue(attribute, text))
    return true;
  if (TextToFloat(text, value))
    return true;
  PrintTrace(4, XT("GRPFILE3DXML : the number %s does not fit"), text.Get());
  PrintRecord(element, attribute, text);
  return false;
}

bool GRPFILE3DXML::CheckFileName(const XSTRING& name, const XCHAR* caller)
{
  // A name of exactly MAXFILENAME characters still passes.
  if (name.GetSize() <= MAXFILENAME && IsContainedName(name))
    return true;
  PrintTrace(4, XT("%s : the file name \"%s\" is refused: it must stay inside its folder"), caller, name.Get());
  return false;
}

// The folder ends in '/' unless it is empty, which it is without a path manager. Nothing is added
// to an empty one, since a lone '/' would turn the file name into a path from the root; the test
// also keeps the look at the last character within the string.
XSTRING GRPFILE3DXML::SectionFolder(int32_t type)
{
  XSTRING folder;
  if (XPATHSMANAGER* paths = XPATHSMANAGER::GetInstance())
    paths->GetPathOfSection(static_cast<XPATHSMANAGERSECTIONTYPE>(type), folder, true);
  // The separator is put in here: the path builder joins a part that begins with '.' without one,
  // which would name a file beside the folder instead of in it.
  if (!folder.IsEmpty() && folder.GetCharacter(folder.GetSize() - 1) != '/')
    folder.Add(XT("/"));
  return folder;
}

// ---- Shared sections ----

bool GRPFILE3DXML::ProcessHead(XFILEXMLELEMENT* element)
{
  for (int index = 0; index < element->GetChildCount(); index++)
  {
    XFILEXMLELEMENT* child = element->GetChild(index);
    // Pairs of element name and text, in document order with repeats kept.
    if (IsElement(child))
      head.emplace_back(*child->GetName(), *child->GetValue());
  }
  return true;
}

// Reads all the fonts and lights first and loads the fonts afterwards, so a malformed entry fails
// the section before any font reaches the font manager.
bool GRPFILE3DXML::ProcessConfig(XFILEXMLELEMENT* element)
{
  for (int index = 0; index < element->GetChildCount(); index++)
  {
    XFILEXMLELEMENT* child = element->GetChild(index);
    if (IsNamed(child, XT("font")))
    {
      std::unique_ptr<FONT> font = MakeRecord<FONT>();
      if (!font)
        return false;
      // Both attributes are required; the file name is checked below because it is later joined to
      // the fonts folder.
      if (!child->GetAttributeValue(XT("name"), font->name) || !child->GetAttributeValue(XT("file"), font->file))
      {
        PrintTrace(4, XT("GRPFILE3DXML::ProcessConfig : a font needs a name and a file"));
        return false;
      }
      if (!CheckFileName(font->file, XT("GRPFILE3DXML::ProcessConfig")))
        return false;
      GRPFONTATTRIBUTES& attributes = font->attributes;
      if (!ReadInt32(child, XT("quality"), attributes.quality) || !ReadFloat(child, XT("extrude"), attributes.extrude))
        return false;
      // A bool result cannot show that the attribute was absent, so presence is tested first and
      // the record's default survives otherwise. The same goes for the three switches after it.
      if (HasAttribute(child, XT("back")))
        attributes.back = child->GetAttributeBool(XT("back"));
      if (HasAttribute(child, XT("front")))
        attributes.front = child->GetAttributeBool(XT("front"));
      if (HasAttribute(child, XT("reversenormals")))
        attributes.reversenormals = child->GetAttributeBool(XT("reversenormals"));
      if (HasAttribute(child, XT("unifynormals")))
        attributes.unifynormals = child->GetAttributeBool(XT("unifynormals"));
      fonts.push_back(std::move(font));
    }
    else if (IsNamed(child, XT("light")))
    {
      std::unique_ptr<LIGHT> light = MakeRecord<LIGHT>();
      if (!light)
        return false;
      child->GetAttributeValue(XT("name"), light->name);
      // The attribute names are spelt as the descriptions spell them.
      const struct
      {
        const XCHAR* attribute;
        uint32_t bit;
        // Points into the light record, so each row fills its own field directly.
        float* value;
      } corrections[] = {{XT("multiplier"), GRPFILE3DXML_LIGHT_MULTIPLIER, &light->multiplier},
                         {XT("constantattenuattion"), GRPFILE3DXML_LIGHT_CONSTANT, &light->constant},
                         {XT("linearattenuattion"), GRPFILE3DXML_LIGHT_LINEAR, &light->linear},
                         {XT("quadraticattenuattion"), GRPFILE3DXML_LIGHT_QUADRATIC, &light->quadratic},
                         {XT("cubicattenuattion"), GRPFILE3DXML_LIGHT_CUBIC, &light->cubic}};
      for (const auto& correction : corrections)
      {
        if (!HasAttribute(child, correction.attribute))
          continue;
        if (!ReadFloat(child, correction.attribute, *correction.value))
          return false;
        // Records that the attribute was given, which the number alone cannot tell: multiplier="1"
        // sets its bit, while a light without the attribute keeps its default and a clear bit.
        light->present |= correction.bit;
      }
      lights.push_back(std::move(light));
    }
  }

  // A missing builder or manager matters only when there are fonts: with none the loop below does
  // not run and the section succeeds.
  GRPOBJECTBUILDER* builder = GRPOBJECTBUILDER::GetInstance();
  GRPFONTMANAGER* manager = builder ? builder->GetFontManager() : nullptr;
  for (const std::unique_ptr<FONT>& font : fonts)
  {
    XSTRING path = SectionFolder(XPATHSMANAGERSECTIONTYPE_FONTS);
    path.Add(font->file);
    if (!manager || !manager->LoadFont(path.Get(), font->name.Get(), &font->attributes))
    {
      PrintTrace(1, XT("TTF file not loaded! %s"), path.Get());
      return false;
    }
  }
  return true;
}

// Keeps only languages whose name equals the "default" attribute: with default="en", "en" is read
// and "es" skipped. Nested definitions are read whichever language is chosen. If no language
// matches, the section still succeeds and the list stays empty.
bool GRPFILE3DXML::ProcessStrings(XFILEXMLELEMENT* element)
{
  XSTRING chosen;
  element->GetAttributeValue(XT("default"), chosen);
  for (int index = 0; index < element->GetChildCount(); index++)
  {
    XFILEXMLELEMENT* child = element->GetChild(index);
    if (IsNamed(child, XT("definitions")))
    {
      if (!ProcessDefinitions(child))
        return false;
      continue;
    }
    XSTRING name;
    if (!IsNamed(child, XT("language")) || !child->GetAttributeValue(XT("name"), name) || name.Compare(chosen) != 0)
      continue;
    std::unique_ptr<LANGUAGE> language = MakeRecord<LANGUAGE>();
    if (!language)
      return false;
    ProcessLanguage(child, language.get());
    languages.push_back(std::move(language));
  }
  return true;
}

bool GRPFILE3DXML::ProcessLanguage(XFILEXMLELEMENT* element, LANGUAGE* language)
{
  for (int index = 0; index < element->GetChildCount(); index++)
  {
    XFILEXMLELEMENT* child = element->GetChild(index);
    XSTRING id;
    // A string without an id is skipped and does not fail the section.
    if (!IsNamed(child, XT("string")) || !child->GetAttributeValue(XT("id"), id))
      continue;
    XSTRING value;
    child->GetAttributeValue(XT("value"), value);
    // The id is kept as text and not looked up here, so definitions that follow the language in
    // the same section can still supply it.
    language->strings.emplace_back(id, value);
  }
  return true;
}
