// The sections that adjust what the layers bring and give the character its commands: elements, text
// boxes and commands.
#include "GRPFile3DXML.h"

#include "AICommand.h"
#include "AIController.h"
#include "AIOverlay.h"
#include "XFileXML.h"
#include "XVariant.h"

#include <memory>
#include <vector>

namespace
{
// Reads three sections of a character's XML description. Elements and text boxes become records
// kept in this object's lists, while commands go to the key command list of the AI controller. The
// command section settles a command's type first and, for overlay changes and property changes,
// passes the half-built command to a helper that fills it from the child nodes. An entry whose id
// ReadId rejects is skipped, but a number that does not fit ends the section with false. Entries
// stored before such a failure stay stored.
struct KEYWORD
{
  const XCHAR* text;
  uint32_t value;
};

// Distribution of a text box: each keyword found anywhere in the text adds its layout flag.
const KEYWORD DISTRIBUTIONS[] = {
    {XT("divideevenly"), 1},  {XT("objectsatend"), 2}, {XT("centered"), 4},
    {XT("startoffset"), 8},   {XT("endoffset"), 16},   {XT("specifyspacing"), 32},
    {XT("follow"), 64},       {XT("fixed"), 128},      {XT("margins"), 256},
};

// Overlay statuses a change-overlay command names by word; other texts are numbers.
const KEYWORD COMMANDSTATUSES[] = {
    {XT("started"), AI::OVERLAYSTATUS_STARTED}, {XT("playing"), AI::OVERLAYSTATUS_PLAYING},
    {XT("stopped"), AI::OVERLAYSTATUS_STOPPED}, {XT("finished"), AI::OVERLAYSTATUS_FINISHED},
    {XT("inactive"), AI::OVERLAYSTATUS_INACTIVE},
};

// The pieces of the text between colons, empty pieces left out.
std::vector<XSTRING> SplitAtColons(const XSTRING& text)
{
  // For "int:5" the colon at index 3 closes the piece "int" and moves start to 4, then the end at
  // index 5 closes "5". "a::b" gives just "a" and "b", and an empty text gives no pieces.
  std::vector<XSTRING> pieces;
  int start = 0;
  // Runs one step past the last character so that the end of the text closes the final piece as a
  // colon would. The size test comes first, so GetCharacter is not called for that extra position.
  for (int index = 0; index <= text.GetSize(); index++)
  {
    if (index < text.GetSize() && text.GetCharacter(index) != ':')
      continue;
    if (index > start)
      pieces.emplace_back(text.Get() + start, index - start);
    start = index + 1;
  }
  return pieces;
}
} // namespace

bool GRPFILE3DXML::ProcessElements(XFILEXMLELEMENT* element)
{
  for (int index = 0; index < element->GetChildCount(); index++)
  {
    XFILEXMLELEMENT* child = element->GetChild(index);
    if (!IsNamed(child, XT("element")))
      continue;
    std::unique_ptr<ELEMENT> record = MakeRecord<ELEMENT>();
    if (!record)
      return false;
    // An element without a name changes nothing.
    if (!child->GetAttributeValue(XT("name"), record->name))
      continue;
    if (HasAttribute(child, XT("priority")))
    {
      // The present bits tell an attribute that was written from one left out, which the value
      // alone cannot: a priority of 0 may be either.
      record->present |= GRPFILE3DXML_ELEMENT_PRIORITY;
      if (!ReadUInt32(child, XT("priority"), record->priority))
        return false;
    }
    if (HasAttribute(child, XT("visibility")))
    {
      record->present |= GRPFILE3DXML_ELEMENT_VISIBILITY;
      record->visibility = child->GetAttributeBool(XT("visibility"));
    }
    if (child->GetAttributeValue(XT("shader"), record->shader))
      record->present |= GRPFILE3DXML_ELEMENT_SHADER;
    if (child->GetAttributeValue(XT("material"), record->material))
      record->present |= GRPFILE3DXML_ELEMENT_MATERIAL;
    // A record with a name but none of the four attributes is still stored, with no present bit
    // added.
    elements.push_back(std::move(record));
  }
  return true;
}

bool GRPFILE3DXML::ProcessTexts(XFILEXMLELEMENT* element)
{
  for (int index = 0; index < element->GetChildCount(); index++)
  {
    XFILEXMLELEMENT* child = element->GetChild(index);
    if (!IsNamed(child, XT("text")))
      continue;
    std::unique_ptr<TEXTBOX> text = MakeRecord<TEXTBOX>();
    if (!text)
      return false;
    child->GetAttributeValue(XT("name"), text->name);
    child->GetAttributeValue(XT("value"), text->value);
    child->GetAttributeValue(XT("font"), text->font);
    child->GetAttributeValue(XT("align"), text->align);
    child->GetAttributeValue(XT("mask"), text->mask);
    child->GetAttributeValue(XT("material"), text->material);
    // Pairs each attribute with the two fields of this record that receive it, so one loop can
    // parse all four. The pointers stay valid because the record is moved into the list only after
    // the loop, and by pointer.
    const struct
    {
      const XCHAR* attribute;
      float* value;
      bool* relative;
    } cells[] = {{XT("cellwidth"), &text->cellwidth, &text->cellwidthrelative},
                 {XT("cellheight"), &text->cellheight, &text->cellheightrelative},
                 {XT("cellspacing"), &text->cellspacing, &text->cellspacingrelative},
                 {XT("cellpadding"), &text->cellpadding, &text->cellpaddingrelative}};
    for (const auto& cell : cells)
    {
      XSTRING value;
      // An absent attribute leaves both fields as MakeRecord set them.
      if (!child->GetAttributeValue(cell.attribute, value))
        continue;
      if (!TextToFraction(value, *cell.value, *cell.relative))
      {
        PrintTrace(4, XT("GRPFILE3DXML : the number %s does not fit"), value.Get());
        PrintRecord(child, cell.attribute, value);
        return false;
      }
    }
    XSTRING distribution;
    if (child->GetAttributeValue(XT("distribution"), distribution))
    {
      // Cleared only when the attribute is there, so an absent one keeps the record's initial
      // flags. "centered margins" gives 4 | 256 = 260, and a text without a known keyword gives 0.
      text->distribution = 0;
      for (const KEYWORD& keyword : DISTRIBUTIONS)
        if (distribution.Find(keyword.text, false) != -1)
          text->distribution |= keyword.value;
    }
    textboxes.push_back(std::move(text));
  }
  return true;
}

bool GRPFILE3DXML::ProcessCommands(XFILEXMLELEMENT* element)
{
  AI::CONTROLLER* controller = GetController();
  if (!controller)
    return false;
  for (int index = 0; index < element->GetChildCount(); index++)
  {
    XFILEXMLELEMENT* child = element->GetChild(index);
    // A layout child holds definitions, which are processed at the point where it stands among the
    // commands.
    if (IsNamed(child, XT("layout")))
    {
      if (!ProcessDefinitions(child))
        return false;
      continue;
    }
    if (!IsNamed(child, XT("command")))
      continue;
    std::unique_ptr<AI::COMMAND> command(new (std::nothrow) AI::COMMAND());
    if (!command)
      return false;
    // The type used when the attribute is missing or holds a word not handled below.
    command->SetType(AI::COMMANDTYPE_CHANGESTATE);
    // A command without an id gets 0, so of several such commands only the first can be kept.
    uint32_t id = 0;
    if (HasAttribute(child, XT("id")) && !ReadId(child, XT("id"), id))
      continue;
    command->SetID(id);

    XSTRING type;
    // Cleared only by a state change whose target cannot be resolved; the other types either
    // succeed or end the section.
    bool keep = true;
    if (child->GetAttributeValue(XT("type"), type))
    {
      if (!type.Compare(XT("changestate")) || !type.Compare(XT("pushstate")))
      {
        command->SetType(!type.Compare(XT("pushstate")) ? AI::COMMANDTYPE_PUSHSTATE : AI::COMMANDTYPE_CHANGESTATE);
        uint32_t target = 0;
        // A target defined nowhere makes no command: it would request state 0.
        keep = !HasAttribute(child, XT("command")) || ReadId(child, XT("command"), target);
        command->SetTarget(target);
      }
      else if (!type.Compare(XT("changeoverlay")))
      {
        command->SetType(AI::COMMANDTYPE_CHANGEOVERLAY);
        if (!ProcessChangeOverlayCommand(child, command.get()))
          return false;
      }
      else if (!type.Compare(XT("alterproperty")))
      {
        command->SetType(AI::COMMANDTYPE_ALTERPROPERTY);
        if (!ProcessAlterPropertyCommand(child, command.get()))
          return false;
      }
    }
    if (!keep)
      continue;
    // A repeated id keeps the first command.
    if (controller->GetKeyCommands()->Add(command->GetID(), command.get()))
      command.release();
  }
  return true;
}

bool GRPFILE3DXML::ProcessChangeOverlayCommand(XFILEXMLELEMENT* element, AI::COMMAND* command)
{
  for (int index = 0; index < element->GetChildCount(); index++)
  {
    XFILEXMLELEMENT* child = element->GetChild(index);
    uint32_t overlay = 0;
    if (!IsElement(child) || !ReadId(child, XT("name"), overlay))
      continue;
    XSTRING value;
    child->GetAttributeValue(XT("value"), value);
    // Zero doubles as "no keyword matched", which is what sends the text on to be parsed as a
    // number. An empty value skips both and is added as status 0.
    uint32_t status = 0;
    for (const KEYWORD& keyword : COMMANDSTATUSES)
      if (!value.Compare(keyword.text))
        status = keyword.value;
    int64_t number = 0;
    if (!status && !value.IsEmpty())
    {
      // The range spans signed and unsigned 32-bit numbers, so either spelling of a bit pattern is
      // accepted: -1 and 4294967295 both end up as 0xFFFFFFFF after the cast.
      if (!TextToInteger(value, INT32_MIN, UINT32_MAX, number))
      {
        PrintTrace(4, XT("GRPFILE3DXML : the number %s does not fit"), value.Get());
        PrintRecord(child, XT("value"), value);
        return false;
      }
      status = static_cast<uint32_t>(number);
    }
    command->GetOverlayStatuses()->Add(overlay, status);
  }
  return true;
}

bool GRPFILE3DXML::ProcessAlterPropertyCommand(XFILEXMLELEMENT* element, AI::COMMAND* command)
{
  for (int index = 0; index < element->GetChildCount(); index++)
  {
    XFILEXMLELEMENT* child = element->GetChild(index);
    XSTRING value;
    uint32_t variable = 0;
    if (!IsElement(child) || !HasAttribute(child, XT("name")) || !child->GetAttributeValue(XT("value"), value) ||
        !ReadId(child, XT("name"), variable))
      continue;
    // A type word, a colon and the text; anything else stores nothing.
    const std::vector<XSTRING> pieces = SplitAtColons(value);
    // Exactly two pieces are needed, so a string value that itself contains a colon, such as
    // "string:a:b", splits into three and is skipped.
    if (pieces.size() != 2)
      continue;
    const XSTRING& kind = pieces[0];
    const XSTRING& text = pieces[1];
    std::unique_ptr<XVARIANT> variant(new (std::nothrow) XVARIANT());
    if (!variant)
      return false;
    if (!kind.Compare(XT("bool")))
      variant->SetInteger(static_cast<int32_t>(text.ConvertToBoolean() ? 1 : 0));
    else if (!kind.Compare(XT("int")) || !kind.Compare(XT("float")))
    {
      int64_t integer = 0;
      float decimal = 0.0f;
      const bool isint = !kind.Compare(XT("int"));
      // One test serves both kinds: only the parser that matches the type word runs, and the other
      // variable keeps its zero.
      if (isint ? !TextToInteger(text, INT32_MIN, INT32_MAX, integer) : !TextToFloat(text, decimal))
      {
        PrintTrace(4, XT("GRPFILE3DXML : the number %s does not fit"), text.Get());
        PrintRecord(child, XT("value"), value);
        return false;
      }
      if (isint)
        variant->SetInteger(static_cast<int32_t>(integer));
      else
        variant->SetFloat(decimal);
    }
    else if (!kind.Compare(XT("string")))
      variant->SetString(text);
    else if (!kind.Compare(XT("color")))
    {
      // A colour may also be a defined name: the lookup reports one that is not.
      uint32_t unused = 0;
      // A failed lookup only adds a report. The text is stored as a string either way, and the
      // value found is not used.
      if (!FindDefinition(text, unused))
        PrintRecord(child, XT("value"), value);
      variant->SetString(text);
    }
    else
      continue;
    // As with commands, ownership passes on only when Add succeeds; a refused variant is freed
    // here.
    if (command->GetVariableValues()->Add(variable, variant.get()))
      variant.release();
  }
  return true;
}
