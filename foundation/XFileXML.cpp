#include "XFileXML.h"

#include "XFile.h"
#include "XTrace.h"

#include <new>
#include <string>

namespace
{
bool IsWhiteSpace(XCHAR character)
{
  return character == ' ' || character == '\t' || character == '\r' || character == '\n';
}

bool HasNonWhiteSpace(const std::u16string& text)
{
  for (XCHAR character : text)
  {
    if (!IsWhiteSpace(character))
    {
      return true;
    }
  }
  return false;
}

bool EndsWith(const std::u16string& text, const XCHAR* tail, size_t tailSize)
{
  return text.size() >= tailSize && text.compare(text.size() - tailSize, tailSize, tail) == 0;
}

int FindCharacter(const XCHAR* text, int size, int start, XCHAR character)
{
  for (int index = start; index < size; index++)
  {
    if (text[index] == character)
    {
      return index;
    }
  }
  return -1;
}

// Lists grow by at least their own size, so that a declaration with a million attributes is
// read in linear time rather than by steps of ten slots.
template <class T> void WidenStep(XVECTOR<T>& list)
{
  if (list.GetSize() >= 10 && list.GetSize() == list.GetCapacity())
  {
    list.SetStep(list.GetSize());
  }
}

// The character of a reference "&name;" or "&#number;" whose name or number is the size
// characters at text; 0 when it is none the reader knows.
XCHAR ResolveReference(const XCHAR* text, int size)
{
  static const struct
  {
    const XCHAR* name;
    XCHAR character;
  } named[] = {{XT("lt"), '<'}, {XT("gt"), '>'}, {XT("amp"), '&'}, {XT("quot"), '"'}, {XT("apos"), '\''}};
  if (size <= 0)
  {
    return 0;
  }
  if (text[0] != '#')
  {
    for (const auto& entry : named)
    {
      if (std::u16string_view(text, size) == entry.name)
      {
        return entry.character;
      }
    }
    return 0;
  }
  const bool hexadecimal = size > 1 && (text[1] == 'x' || text[1] == 'X');
  int index = hexadecimal ? 2 : 1;
  if (index == size)
  {
    return 0;
  }
  uint32_t value = 0;
  for (; index < size; index++)
  {
    const XCHAR digit = text[index];
    uint32_t digitValue;
    if (digit >= '0' && digit <= '9')
    {
      digitValue = digit - '0';
    }
    else if (hexadecimal && digit >= 'a' && digit <= 'f')
    {
      digitValue = digit - 'a' + 10;
    }
    else if (hexadecimal && digit >= 'A' && digit <= 'F')
    {
      digitValue = digit - 'A' + 10;
    }
    else
    {
      return 0;
    }
    value = value * (hexadecimal ? 16 : 10) + digitValue;
    if (value > 0x10FFFF)
    {
      return 0;
    }
  }
  if (value == 0 || (value >= 0xD800 && value <= 0xDFFF))
  {
    return 0;
  }
  // A character is one 16-bit unit: one beyond them reads as '?', as in the UTF-8 decoder.
  return value > 0xFFFF ? u'?' : static_cast<XCHAR>(value);
}

// Replaces the entity and character references of the text; a reference the reader does not
// know stays as it is.
bool DecodeReferences(const XCHAR* text, int size, XSTRING& out)
{
  // Longest reference the reader knows: "&#x10FFFF;" and "&#1114111;" with leading zeros cut.
  const int longest = 16;
  std::u16string decoded;
  decoded.reserve(size);
  for (int index = 0; index < size; index++)
  {
    if (text[index] == '&')
    {
      const int end = FindCharacter(text, index + longest < size ? index + longest : size, index + 1, ';');
      const XCHAR character = end < 0 ? 0 : ResolveReference(text + index + 1, end - index - 1);
      if (character)
      {
        decoded.push_back(character);
        index = end;
        continue;
      }
    }
    decoded.push_back(text[index]);
  }
  return out.Set(decoded.data(), static_cast<int>(decoded.size()));
}

// The text of an attribute value as XML reads it: each line break, CR LF as one, and each tab is a
// blank. A reference to a line break or a tab is decoded later and stays one.
std::u16string WhiteSpaceAsBlanks(const XCHAR* text, int size)
{
  std::u16string value;
  value.reserve(size);
  for (int index = 0; index < size; index++)
  {
    if (text[index] == '\r' && index + 1 < size && text[index + 1] == '\n')
    {
      index++;
    }
    value.push_back(IsWhiteSpace(text[index]) ? u' ' : text[index]);
  }
  return value;
}

// Appends the text as XML character data: the characters that would end or change the markup
// become references, and so do line ends, which would end the line (and a CR LF read as one line
// feed), and in an attribute value tabs, which a reader takes for blanks there.
void AppendEscaped(std::u16string& line, const XSTRING& text, bool attribute = false)
{
  const XCHAR* characters = text.Get();
  const int size = text.GetSize();
  for (int index = 0; index < size && characters[index]; index++)
  {
    const XCHAR character = characters[index];
    switch (character)
    {
    case '&':
      line += XT("&amp;");
      break;
    case '<':
      line += XT("&lt;");
      break;
    case '>':
      line += XT("&gt;");
      break;
    case '"':
      line += XT("&quot;");
      break;
    case '\r':
      line += XT("&#13;");
      break;
    case '\n':
      line += XT("&#10;");
      break;
    case '\t':
      if (attribute)
      {
        line += XT("&#9;");
      }
      else
      {
        line.push_back(character);
      }
      break;
    default:
      line.push_back(character);
      break;
    }
  }
}

// Appends the text of a comment: "--" may not appear inside one and "-" may not end it, so a
// blank goes between such dashes and after a last one.
void AppendCommentText(std::u16string& line, const XSTRING& text)
{
  const XCHAR* characters = text.Get();
  const int size = text.GetSize();
  for (int index = 0; index < size && characters[index]; index++)
  {
    line.push_back(characters[index]);
    if (characters[index] == '-' &&
        (index + 1 == size || !characters[index + 1] || characters[index + 1] == '-'))
    {
      line.push_back(' ');
    }
  }
}

// Appends the text of a CDATA section: a "]]>" inside it is split across two sections.
void AppendCDATAText(std::u16string& line, const XSTRING& text)
{
  const XCHAR* characters = text.Get();
  const int size = text.GetSize();
  for (int index = 0; index < size && characters[index]; index++)
  {
    line.push_back(characters[index]);
    if (characters[index] == '>' && EndsWith(line, XT("]]>"), 3))
    {
      line.insert(line.size() - 1, XT("]]><![CDATA["));
    }
  }
}

bool AddAttributeText(std::u16string& line, XFILEXMLATTRIBUTE* attribute)
{
  if (!attribute)
  {
    return false;
  }
  line += attribute->GetName()->Get();
  line += XT("=\"");
  AppendEscaped(line, *attribute->GetValue(), true);
  line += XT("\"");
  return true;
}
} // namespace

// What the tokenizer carries from one line to the next.
struct XFILEXML::TOKENIZER
{
  enum KIND
  {
    TEXT,
    TAG,
    COMMENT,
    CDATA,
    INSTRUCTION
  };

  // Where the scan of a tag stands among its attributes.
  enum PLACE
  {
    NAMES,
    // After an equals sign, before the value: only here does a quote open one.
    VALUESTART,
    // A value without quotes, which runs to white space or the tag's end.
    UNQUOTEDVALUE
  };

  // Follows the attributes of the tag in pending over one more character; true when the character
  // belongs to a quoted value, its quotes included, where '<' and '>' are no markup.
  bool InValue(XCHAR character)
  {
    if (quote)
    {
      if (character == quote)
      {
        quote = 0;
        place = NAMES;
      }
      return true;
    }
    // A declaration such as DOCTYPE quotes its literals without equals signs.
    const bool declaration = pending.size() >= 2 && pending[1] == '!';
    if ((character == '"' || character == '\'') && (place == VALUESTART || declaration))
    {
      quote = character;
      return true;
    }
    if (place == VALUESTART && !IsWhiteSpace(character))
    {
      place = UNQUOTEDVALUE;
    }
    else if (place == UNQUOTEDVALUE && IsWhiteSpace(character))
    {
      place = NAMES;
    }
    else if (place == NAMES && character == '=')
    {
      place = VALUESTART;
    }
    return false;
  }

  // The line end between two lines of a document, taken character by character as XML takes
  // them: a CR LF, a lone CR or a lone LF is one line break. The text file reads an LF CR as one
  // line end, which holds two breaks here, and the LF after it as a line end of its own, which
  // pairs with that CR. A line end the lines do not record is one LF.
  void EndLine(XFILETXTTYPELF type)
  {
    uint8_t characters[XFILETXT::MAXLINEENDSIZE] = {'\n'};
    int32_t size = 0;
    XFILETXT::GetLineEndBytes(XFILETXTFORMAT_ASCII, type, characters, size);
    for (int32_t index = 0; index < (size ? size : 1); index++)
    {
      if (characters[index] != '\n' || !afterReturn)
      {
        BreakLine();
      }
      afterReturn = characters[index] == '\r';
    }
  }

  // One line break: a line feed in text, comments and CDATA sections; white space inside a tag
  // whose name has begun and in a processing instruction, one blank in a value.
  void BreakLine()
  {
    if (kind == TEXT || kind == COMMENT || kind == CDATA)
    {
      pending.push_back('\n');
    }
    else if (kind == INSTRUCTION || (kind == TAG && pending.size() > 1 && pending[1] != '!'))
    {
      InValue(' ');
      pending.push_back(' ');
    }
  }

  // A page: entities stay as they are and comments are skipped.
  bool page = false;
  // The text read since the last piece was handed on, and what it is.
  std::u16string pending;
  KIND kind = TEXT;
  // The quote, double or single, whose value the tag is in; 0 outside values.
  XCHAR quote = 0;
  PLACE place = NAMES;
  // Nesting level of the current element, 1 for the root.
  int depth = 0;
  // Elements opened and not yet closed: a document that ends with any is cut short.
  int open = 0;
  // A page's text holds no "-->" after a point already searched.
  bool noCommentEnd = false;
  // The last character read was the CR of a line end, which an LF right after it joins.
  bool afterReturn = false;
};

XFILEXML::XFILEXML()
{
  Clean();
}

XFILEXML::~XFILEXML()
{
  DeleteAllHeaderAttributes();
  DeleteAllElements();
  Clean();
}

bool XFILEXML::SetRoot(XFILEXMLELEMENT* element)
{
  if (!element)
  {
    return false;
  }
  if (element == root)
  {
    return true;
  }
  if (element->GetFather())
  {
    element->GetFather()->ReleaseChild(element);
  }
  DeleteAllElements();
  root = element;
  return true;
}

XFILEXMLELEMENT* XFILEXML::FindElement(const XSTRING& name)
{
  return FindElement(name.Get());
}

XFILEXMLELEMENT* XFILEXML::FindElement(const XCHAR* name)
{
  if (!root || !name)
  {
    return nullptr;
  }
  for (int index = 0; index < root->GetChildCount(); index++)
  {
    XFILEXMLELEMENT* child = root->GetChild(index);
    if (child && !child->GetName()->Compare(name))
    {
      return child;
    }
  }
  return nullptr;
}

XFILEXMLELEMENT* XFILEXML::FindElement(const XSTRING& name, int& index, XFILEXMLELEMENT* start)
{
  return FindElement(name.Get(), index, start);
}

XFILEXMLELEMENT* XFILEXML::FindElement(const XCHAR* name, int& index, XFILEXMLELEMENT* start)
{
  if (!start)
  {
    start = root;
  }
  if (!start || !name || index < 0)
  {
    return nullptr;
  }
  for (int position = index; position < start->GetChildCount(); position++)
  {
    XFILEXMLELEMENT* child = start->GetChild(position);
    if (!child)
    {
      continue;
    }
    if (!child->GetName()->Compare(name))
    {
      index = position;
      return child;
    }
    // Below each child the search covers every descendant, whatever the caller's index.
    XFILEXMLELEMENT* found = FindBelow(name, child, 2);
    if (found)
    {
      index = position;
      return found;
    }
  }
  return nullptr;
}

XFILEXMLELEMENT* XFILEXML::FindElement(const XCHAR* name, int& index, std::nullptr_t)
{
  return FindElement(name, index, static_cast<XFILEXMLELEMENT*>(nullptr));
}

XFILEXMLELEMENT* XFILEXML::FindElement(const XSTRING& name, int& index, const XSTRING& parentName)
{
  return FindElement(name.Get(), index, parentName.Get());
}

XFILEXMLELEMENT* XFILEXML::FindElement(const XCHAR* name, int& index, const XCHAR* parentName)
{
  int parentIndex = 0;
  XFILEXMLELEMENT* parent = FindElement(parentName, parentIndex, static_cast<XFILEXMLELEMENT*>(nullptr));
  if (!parent)
  {
    return nullptr;
  }
  return FindElement(name, index, parent);
}

bool XFILEXML::FindAttribute(XFILEXMLELEMENT* element, const XSTRING& name, XSTRING& out)
{
  return FindAttribute(element, name.Get(), out);
}

bool XFILEXML::FindAttribute(XFILEXMLELEMENT* element, const XCHAR* name, XSTRING& out)
{
  if (!element || !element->GetAttributeCount())
  {
    return false;
  }
  return element->GetAttributeValue(name, out);
}

bool XFILEXML::DeleteAllHeaderAttributes()
{
  if (headerAttributes.IsEmpty())
  {
    return false;
  }
  headerAttributes.DeleteContents();
  headerAttributes.DeleteAll();
  return true;
}

bool XFILEXML::DeleteAllElements()
{
  current = nullptr;
  delete root;
  root = nullptr;
  return true;
}

bool XFILEXML::ParseLines()
{
  return Parse(false, nullptr);
}

bool XFILEXML::WriteLines(bool indent)
{
  DeleteAllLines();
  // The declaration needs a version to be well-formed; a document built in memory has none.
  std::u16string header = XT("<?xml ");
  bool hasVersion = false;
  for (uint32_t index = 0; index < headerAttributes.GetSize(); index++)
  {
    XFILEXMLATTRIBUTE* attribute = headerAttributes.FastGet(index);
    hasVersion = hasVersion || (attribute && !attribute->GetName()->Compare(XT("version")));
  }
  if (!hasVersion)
  {
    header += XT("version=\"1.0\" ");
  }
  for (uint32_t index = 0; index < headerAttributes.GetSize(); index++)
  {
    if (AddAttributeText(header, headerAttributes.FastGet(index)))
    {
      header += XT(" ");
    }
  }
  header += XT("?>");
  AddLine(header.c_str());

  indentLevel = -1;
  bool result = true;
  if (root)
  {
    result = EncodeElement(indent, root, 1);
  }
  indentLevel = -1;
  if (!result)
  {
    XTRACE::PrintLevel(XTRACELEVEL_NOTICE, XT("XFILEXML::WriteLines: the tree is deeper than %d levels"),
                       MAXDEPTH);
    DeleteAllLines();
  }
  return result;
}

bool XFILEXML::ReadAndParse()
{
  if (!IsOpen())
  {
    XTRACE::PrintLevel(XTRACELEVEL_NOTICE, XT("XFILEXML::ReadAndParse: no file is open"));
    return false;
  }
  XVECTOR<XFILETXTTYPELF> lineEnds;
  if (!ReadAll(&lineEnds))
  {
    XTRACE::PrintLevel(XTRACELEVEL_NOTICE, XT("XFILEXML::ReadAndParse: the file cannot be read"));
    return false;
  }
  return Parse(false, &lineEnds);
}

bool XFILEXML::WriteFile(bool indent)
{
  XFILE* file = GetFileObject();
  if (!file || !IsOpen())
  {
    return false;
  }
  file->SetPosition(0);
  if (!WriteLines(indent))
  {
    return false;
  }
  return WriteAll();
}

bool XFILEXML::WriteFile(bool indent, XFILETXTFORMAT format, XFILETXTTYPELF lineEndType)
{
  SetFormat(format);
  SetLineEndType(lineEndType);
  return WriteFile(indent);
}

bool XFILEXML::Parse(bool page, const XVECTOR<XFILETXTTYPELF>* lineEnds)
{
  // The declaration of an earlier parse would otherwise be written out twice.
  DeleteAllHeaderAttributes();
  DeleteAllElements();
  TOKENIZER state;
  state.page = page;
  bool result = true;
  for (int line = 0; result && line < GetLineCount(); line++)
  {
    if (line > 0)
    {
      state.EndLine(lineEnds ? lineEnds->Get(line - 1) : XFILETXTTYPELF_0A);
    }
    const XSTRING* text = GetLine(line);
    if (!text)
    {
      continue;
    }
    const XCHAR* characters = text->Get();
    const int size = text->GetSize();
    if (size > 0)
    {
      state.afterReturn = false;
    }
    for (int index = 0; result && index < size; index++)
    {
      const XCHAR character = characters[index];
      switch (state.kind)
      {
      case TOKENIZER::TEXT:
      case TOKENIZER::TAG:
        if (state.kind == TOKENIZER::TAG && state.InValue(character))
        {
          state.pending.push_back(character);
        }
        else if (character == '<')
        {
          if (page && index + 3 < size && characters[index + 1] == '!' && characters[index + 2] == '-' &&
              characters[index + 3] == '-')
          {
            // A page's comment is skipped whatever it holds; without an end only its '<' is.
            const int end =
                state.noCommentEnd
                    ? -1
                    : static_cast<int>(std::u16string_view(characters + index, size - index).find(XT("-->")));
            if (end < 0)
            {
              state.noCommentEnd = true;
              continue;
            }
            index += end + 2;
            continue;
          }
          // Text before the tag, or a tag left without its '>', goes on as element text.
          if (HasNonWhiteSpace(state.pending))
          {
            result = ParseText(state, state.pending.data(), static_cast<int>(state.pending.size()));
          }
          state.pending.assign(1, character);
          state.kind = TOKENIZER::TAG;
          state.quote = 0;
          state.place = TOKENIZER::NAMES;
        }
        else if (character == '>' && state.kind == TOKENIZER::TAG)
        {
          state.pending.push_back(character);
          result = ParseTag(state, state.pending.data(), static_cast<int>(state.pending.size()));
          state.pending.clear();
          state.kind = TOKENIZER::TEXT;
        }
        else
        {
          state.pending.push_back(character);
          // Comments, CDATA sections and processing instructions run to their own end marks,
          // whatever they hold.
          if (state.kind == TOKENIZER::TAG && state.pending.size() == 2 && state.pending == XT("<?"))
          {
            state.kind = TOKENIZER::INSTRUCTION;
          }
          else if (state.kind == TOKENIZER::TAG && state.pending.size() == 4 && state.pending == XT("<!--"))
          {
            state.kind = TOKENIZER::COMMENT;
          }
          else if (state.kind == TOKENIZER::TAG && state.pending.size() == 9 &&
                   state.pending == XT("<![CDATA["))
          {
            state.kind = TOKENIZER::CDATA;
          }
        }
        break;
      case TOKENIZER::COMMENT:
      case TOKENIZER::CDATA:
      case TOKENIZER::INSTRUCTION:
        state.pending.push_back(character);
        if (character == '>' && ((state.kind == TOKENIZER::COMMENT && state.pending.size() >= 7 &&
                                  EndsWith(state.pending, XT("-->"), 3)) ||
                                 (state.kind == TOKENIZER::CDATA && state.pending.size() >= 12 &&
                                  EndsWith(state.pending, XT("]]>"), 3)) ||
                                 (state.kind == TOKENIZER::INSTRUCTION && state.pending.size() >= 4 &&
                                  EndsWith(state.pending, XT("?>"), 2))))
        {
          result = ParseTag(state, state.pending.data(), static_cast<int>(state.pending.size()));
          state.pending.clear();
          state.kind = TOKENIZER::TEXT;
        }
        break;
      }
    }
  }
  if (result && !root)
  {
    // Text, declarations or comments alone, or a first tag never finished, make no document.
    XTRACE::PrintLevel(XTRACELEVEL_NOTICE, XT("XFILEXML::ParseLines: the document holds no element"));
    result = false;
  }
  else if (result && state.open > 0)
  {
    // Elements never closed: the document was cut short, and what was read of it is no document.
    XTRACE::PrintLevel(XTRACELEVEL_NOTICE,
                       XT("XFILEXML::ParseLines: the document ends before %d of its elements are closed"),
                       state.open);
    result = false;
  }
  else if (result && state.quote)
  {
    // A value never closed: the document was cut short, and its last tag is unknown.
    XTRACE::PrintLevel(XTRACELEVEL_NOTICE, XT("XFILEXML::ParseLines: the document ends inside a quoted value"));
    result = false;
  }
  else if (result && state.kind != TOKENIZER::TEXT)
  {
    // Text after the last tag is dropped quietly; an unfinished tag is worth a line.
    XTRACE::PrintLevel(XTRACELEVEL_WARNING,
                       XT("XFILEXML::ParseLines: the document ends inside a tag, comment, CDATA section or "
                          "processing instruction; its last %d characters are dropped"),
                       static_cast<int32_t>(state.pending.size()));
  }
  DeleteAllLines();
  if (!result)
  {
    DeleteAllElements();
  }
  return result;
}

void XFILEXML::Clean()
{
  root = nullptr;
  current = nullptr;
  indentLevel = -1;
}

bool XFILEXML::ParseText(TOKENIZER& state, const XCHAR* text, int size)
{
  if (!current)
  {
    return true;
  }
  const bool kept =
      state.page ? current->GetValue()->Set(text, size) : DecodeReferences(text, size, *current->GetValue());
  if (!kept)
  {
    XTRACE::PrintLevel(XTRACELEVEL_NOTICE,
                       XT("XFILEXML::ParseLines: not enough memory for the text of an element"));
  }
  return kept;
}

bool XFILEXML::ParseTag(TOKENIZER& state, const XCHAR* text, int size)
{
  // Every tag handed on starts with '<' and ends with '>'.
  if (state.kind == TOKENIZER::COMMENT || state.kind == TOKENIZER::CDATA)
  {
    if (!current)
    {
      return true;
    }
    const bool comment = state.kind == TOKENIZER::COMMENT;
    const int opening = comment ? 4 : 9;
    if (state.depth + 1 > MAXDEPTH)
    {
      XTRACE::PrintLevel(XTRACELEVEL_NOTICE,
                         XT("XFILEXML::ParseLines: elements nested deeper than %d levels"), MAXDEPTH);
      return false;
    }
    XFILEXMLELEMENT* child = current->AddChild();
    if (!child)
    {
      XTRACE::PrintLevel(XTRACELEVEL_NOTICE, XT("XFILEXML::ParseLines: not enough memory for an element"));
      return false;
    }
    child->SetType(comment ? XFILEXMLELEMENTTYPE_COMMENT : XFILEXMLELEMENTTYPE_CDATA);
    if (!child->GetValue()->Set(text + opening, size - opening - 3))
    {
      XTRACE::PrintLevel(XTRACELEVEL_NOTICE,
                         XT("XFILEXML::ParseLines: not enough memory for a comment or CDATA section"));
      return false;
    }
    return true;
  }

  // The first and the last character of the tag that are not white space, inside "<" and ">".
  int first = 1;
  while (first < size - 1 && IsWhiteSpace(text[first]))
  {
    first++;
  }
  int last = size - 2;
  while (last >= first && IsWhiteSpace(text[last]))
  {
    last--;
  }
  if (last < first)
  {
    return true;
  }

  switch (text[first])
  {
  case '!':
    // A declaration such as DOCTYPE: nothing the tree keeps.
    return true;
  case '/':
    // A page may close its elements loosely, as HTML does; a document names the element each
    // end tag closes.
    if (!state.page && !EndTagCloses(state, text + first + 1, last - first))
    {
      return false;
    }
    if (state.open > 0)
    {
      state.open--;
    }
    if (current && current->GetFather())
    {
      current = current->GetFather();
      state.depth--;
    }
    return true;
  case '?':
  {
    // Only the XML declaration, once, before the root; other processing instructions are ignored.
    const std::u16string_view tag(text, size);
    if (text[last] != '?' || first != 1 || root || !headerAttributes.IsEmpty() || size < 7 ||
        tag.substr(0, 5) != XT("<?xml") || !(IsWhiteSpace(text[5]) || text[5] == '?'))
    {
      return true;
    }
    return ParseAttributes(text + 5, size - 7, !state.page, nullptr);
  }
  default:
    break;
  }

  // An opening or empty-element tag. The name ends at white space, at '/' or at the '>'.
  int nameEnd = 1;
  while (nameEnd < size - 1 && !IsWhiteSpace(text[nameEnd]) && text[nameEnd] != '/')
  {
    nameEnd++;
  }
  const bool empty = text[last] == '/';
  const int depth = root ? state.depth + 1 : 1;
  if (depth > MAXDEPTH)
  {
    XTRACE::PrintLevel(XTRACELEVEL_NOTICE, XT("XFILEXML::ParseLines: elements nested deeper than %d levels"),
                       MAXDEPTH);
    return false;
  }
  const bool isRoot = !root;
  XFILEXMLELEMENT* element = isRoot ? new (std::nothrow) XFILEXMLELEMENT() : current->AddChild();
  if (!element)
  {
    XTRACE::PrintLevel(XTRACELEVEL_NOTICE, XT("XFILEXML::ParseLines: not enough memory for an element"));
    return false;
  }
  // The tree owns the element from here, so a failure below deletes it with the tree.
  if (isRoot)
  {
    root = element;
  }
  element->SetType(XFILEXMLELEMENTTYPE_NORMAL);
  // The attributes run up to the '>', or to the slash of an empty-element tag.
  const int attributesEnd = empty ? last : size - 1;
  if (!element->GetName()->Set(text + 1, nameEnd - 1) ||
      !ParseAttributes(text + nameEnd, attributesEnd - nameEnd, !state.page, element))
  {
    XTRACE::PrintLevel(
        XTRACELEVEL_NOTICE,
        XT("XFILEXML::ParseLines: not enough memory for the name or attributes of an element"));
    return false;
  }
  // The first element is the root and current even when it is empty.
  if (isRoot || !empty)
  {
    current = element;
    state.depth = depth;
  }
  if (!empty)
  {
    state.open++;
  }
  return true;
}

bool XFILEXML::EndTagCloses(const TOKENIZER& state, const XCHAR* text, int size)
{
  // The name runs from the first character after the slash that is not white space to the next
  // one that is.
  int start = 0;
  while (start < size && IsWhiteSpace(text[start]))
  {
    start++;
  }
  int end = start;
  while (end < size && !IsWhiteSpace(text[end]))
  {
    end++;
  }
  const XSTRING name(text + start, end - start);
  if (!current || !state.open)
  {
    XTRACE::PrintLevel(XTRACELEVEL_NOTICE,
                       XT("XFILEXML::ParseLines: the end tag </%s> closes no open element"), name.Get());
    return false;
  }
  if (current->GetName()->Compare(text + start, end - start, false))
  {
    XTRACE::PrintLevel(XTRACELEVEL_NOTICE,
                       XT("XFILEXML::ParseLines: the end tag </%s> does not close the open element <%s>"),
                       name.Get(), current->GetName()->Get());
    return false;
  }
  return true;
}

bool XFILEXML::ParseAttributes(const XCHAR* text, int size, bool decode, XFILEXMLELEMENT* element)
{
  int position = 0;
  while (position < size)
  {
    const int equals = FindCharacter(text, size, position, '=');
    if (equals < 0)
    {
      return true;
    }
    // The value is quoted with either quote, or runs without quotes to the next white space; a
    // value never reaches into the attributes after it.
    int valueStart = equals + 1;
    while (valueStart < size && IsWhiteSpace(text[valueStart]))
    {
      valueStart++;
    }
    if (valueStart == size)
    {
      return true;
    }
    int valueEnd;
    int next;
    if (text[valueStart] == '"' || text[valueStart] == '\'')
    {
      valueEnd = FindCharacter(text, size, valueStart + 1, text[valueStart]);
      if (valueEnd < 0)
      {
        return true;
      }
      valueStart++;
      next = valueEnd + 1;
    }
    else
    {
      valueEnd = valueStart;
      while (valueEnd < size && !IsWhiteSpace(text[valueEnd]))
      {
        valueEnd++;
      }
      next = valueEnd;
    }
    std::u16string name;
    for (int index = position; index < equals; index++)
    {
      if (!IsWhiteSpace(text[index]))
      {
        name.push_back(text[index]);
      }
    }
    const std::u16string written = WhiteSpaceAsBlanks(text + valueStart, valueEnd - valueStart);
    const int writtenSize = static_cast<int>(written.size());
    XSTRING value;
    XSTRING attributeName;
    const bool copied = (decode ? DecodeReferences(written.data(), writtenSize, value)
                                : value.Set(written.data(), writtenSize)) &&
                        attributeName.Set(name.data(), static_cast<int>(name.size()));
    if (!copied)
    {
      return false;
    }
    if (element)
    {
      if (!element->AddAttribute(attributeName, value))
      {
        return false;
      }
    }
    else
    {
      XFILEXMLATTRIBUTE* attribute = new (std::nothrow) XFILEXMLATTRIBUTE();
      WidenStep(headerAttributes);
      if (!attribute || !attribute->SetName(attributeName) || !attribute->SetValue(value) ||
          !headerAttributes.Add(attribute))
      {
        delete attribute;
        return false;
      }
    }
    position = next;
  }
  return true;
}

XFILEXMLELEMENT* XFILEXML::FindBelow(const XCHAR* name, XFILEXMLELEMENT* start, int depth)
{
  // A tree built in memory may be deeper than a parsed one: the search does not go below the
  // depth the reader allows.
  if (depth > MAXDEPTH)
  {
    return nullptr;
  }
  for (int position = 0; position < start->GetChildCount(); position++)
  {
    XFILEXMLELEMENT* child = start->GetChild(position);
    if (!child)
    {
      continue;
    }
    if (!child->GetName()->Compare(name))
    {
      return child;
    }
    XFILEXMLELEMENT* found = FindBelow(name, child, depth + 1);
    if (found)
    {
      return found;
    }
  }
  return nullptr;
}

bool XFILEXML::EncodeElement(bool indent, XFILEXMLELEMENT* element, int depth)
{
  if (!element)
  {
    return true;
  }
  if (depth > MAXDEPTH)
  {
    return false;
  }
  if (indent)
  {
    indentLevel++;
  }
  const int blanks = indent ? 2 * indentLevel : 0;
  bool result = true;
  std::u16string line(blanks, u' ');
  switch (element->GetType())
  {
  case XFILEXMLELEMENTTYPE_COMMENT:
    line += XT("<!--");
    AppendCommentText(line, *element->GetValue());
    line += XT("-->");
    AddLine(line.c_str());
    break;
  case XFILEXMLELEMENTTYPE_CDATA:
    line += XT("<![CDATA[");
    AppendCDATAText(line, *element->GetValue());
    line += XT("]]>");
    AddLine(line.c_str());
    break;
  case XFILEXMLELEMENTTYPE_NORMAL:
  {
    line += XT("<");
    line += element->GetName()->Get();
    for (int index = 0; index < element->GetAttributeCount(); index++)
    {
      line += XT(" ");
      AddAttributeText(line, element->GetAttribute(index));
    }
    const bool hasValue = !element->GetValue()->IsEmpty();
    if (!element->GetChildCount() && !hasValue)
    {
      line += XT("/>");
      AddLine(line.c_str());
      break;
    }
    line += XT(">");
    // The value touches its end tag, and the tag before it, or the reader would take the line
    // breaks and the indentation around it for part of it: on the line of the start tag without
    // children, else after the last child, where the reader's last text of an element wins.
    std::u16string end;
    if (hasValue)
    {
      AppendEscaped(end, *element->GetValue());
    }
    end += XT("</");
    end += element->GetName()->Get();
    end += XT(">");
    if (!element->GetChildCount())
    {
      line += end;
      AddLine(line.c_str());
      break;
    }
    AddLine(line.c_str());
    for (int index = 0; result && index < element->GetChildCount(); index++)
    {
      result = EncodeElement(indent, element->GetChild(index), depth + 1);
    }
    XSTRING* last = GetLine(GetLineCount() - 1);
    if (hasValue && last)
    {
      last->Add(end.c_str());
    }
    else
    {
      line.assign(blanks, u' ');
      line += end;
      AddLine(line.c_str());
    }
    break;
  }
  default:
    break;
  }
  if (indent)
  {
    indentLevel--;
  }
  return result;
}
