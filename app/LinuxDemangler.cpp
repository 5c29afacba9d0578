#include "LinuxDemangler.h"

#include <cstdint>
#include <cstring>

namespace
{
// Limits of one name: what a crash report line can show and what a signal stack can hold.
constexpr size_t TEXTSIZE = 1024;
constexpr size_t ARENASIZE = 4096;
constexpr int MAXSUBSTITUTIONS = 128;
constexpr int MAXTEMPLATEARGUMENTS = 32;
constexpr int MAXDEPTH = 48;

// Text built in a fixed buffer; anything past its end marks it overflowed.
struct TEXT
{
  char* data;
  size_t capacity;
  size_t size;
  bool overflow;

  void Add(const char* part, size_t length)
  {
    if (overflow || size + length + 1 > capacity)
    {
      overflow = true;
      return;
    }
    memcpy(data + size, part, length);
    size += length;
    data[size] = 0;
  }
  void Add(const char* part) { Add(part, strlen(part)); }
  void Add(char character) { Add(&character, 1); }
  char Last() const { return size ? data[size - 1] : 0; }
};

// Which reference a type is: a reference to a reference collapses into one.
enum REFERENCE : uint8_t
{
  NOREFERENCE,
  LVALUE,
  RVALUE,
};

// Bits of the qualifiers a type ends with.
constexpr uint8_t RESTRICT = 1;
constexpr uint8_t VOLATILE = 2;
constexpr uint8_t CONST = 4;

// What a type made of a type needs to know of it.
struct TYPEKIND
{
  REFERENCE reference = NOREFERENCE;
  // Its outermost qualifiers, which a qualifier put on it must not repeat.
  uint8_t qualifiers = 0;
  // It is a template parameter, the one thing a reference may be made of when it stands for a
  // reference itself.
  bool parameter = false;
};

// A piece of text kept in the arena: a substitution or a template argument, with what it is when it
// is a type.
struct SPAN
{
  uint16_t offset;
  uint16_t length;
  TYPEKIND kind;
};

struct BUILTIN
{
  char code;
  const char* name;
};

constexpr BUILTIN BUILTINS[] = {
    {'v', "void"},        {'w', "wchar_t"},
    {'b', "bool"},        {'c', "char"},
    {'a', "signed char"}, {'h', "unsigned char"},
    {'s', "short"},       {'t', "unsigned short"},
    {'i', "int"},         {'j', "unsigned int"},
    {'l', "long"},        {'m', "unsigned long"},
    {'x', "long long"},   {'y', "unsigned long long"},
    {'n', "__int128"},    {'o', "unsigned __int128"},
    {'f', "float"},       {'d', "double"},
    {'e', "long double"}, {'g', "__float128"},
    {'z', "..."},
};

struct OPERATOR
{
  const char* code;
  const char* name;
};

constexpr OPERATOR OPERATORS[] = {
    {"nw", "new"}, {"na", "new[]"}, {"dl", "delete"}, {"da", "delete[]"}, {"ps", "+"},   {"ng", "-"},
    {"ad", "&"},   {"de", "*"},     {"co", "~"},      {"pl", "+"},        {"mi", "-"},   {"ml", "*"},
    {"dv", "/"},   {"rm", "%"},     {"an", "&"},      {"or", "|"},        {"eo", "^"},   {"aS", "="},
    {"pL", "+="},  {"mI", "-="},    {"mL", "*="},     {"dV", "/="},       {"rM", "%="},  {"aN", "&="},
    {"oR", "|="},  {"eO", "^="},    {"ls", "<<"},     {"rs", ">>"},       {"lS", "<<="}, {"rS", ">>="},
    {"eq", "=="},  {"ne", "!="},    {"lt", "<"},      {"gt", ">"},        {"le", "<="},  {"ge", ">="},
    {"ss", "<=>"}, {"nt", "!"},     {"aa", "&&"},     {"oo", "||"},       {"pp", "++"},  {"mm", "--"},
    {"cm", ","},   {"pm", "->*"},   {"pt", "->"},     {"cl", "()"},       {"ix", "[]"},  {"qu", "?"},
};

// What the name of an encoding says about how the encoding goes on.
struct NAMEINFO
{
  bool istemplate = false;     // its last part has template arguments: a return type follows
  bool isstructor = false;     // a constructor or destructor, which has none
  const char* qualifiers = ""; // of a member function, after its parameters
  const char* reference = "";
};

// A recursive-descent reader of the mangling's forms listed in the header, over the name's own
// characters, with every piece it must repeat (substitutions, template arguments) copied into an
// arena of its own.
class PARSER
{
public:
  explicit PARSER(const char* mangled) : at(mangled) {}

  bool Encoding(TEXT& text)
  {
    NAMEINFO info;
    if (!Name(text, info, true))
      return false;
    // Template parameters name the arguments of the function template only: not those of a class
    // the function is a member of, nor any before the name is read whole.
    argumentcount = info.istemplate ? recordedcount : 0;
    // Qualifiers belong to a member function: a name without parameters has none.
    if (AtEnd())
      return !*info.qualifiers && !*info.reference;
    if (info.istemplate && !info.isstructor)
    {
      // The return type goes before the name.
      char buffer[TEXTSIZE];
      TEXT type = {buffer, sizeof(buffer), 0, false};
      buffer[0] = 0;
      if (!Type(type) || type.overflow)
        return false;
      type.Add(' ');
      if (type.overflow || text.size + type.size + 1 > text.capacity)
        return false;
      memmove(text.data + type.size, text.data, text.size + 1);
      memcpy(text.data, type.data, type.size);
      text.size += type.size;
      // The parameters follow: at least one type, v for none.
      if (AtEnd())
        return false;
    }
    text.Add('(');
    if (*at == 'v' && AtEndAfter(1))
    {
      at++;
    }
    else
    {
      for (bool first = true; !AtEnd(); first = false)
      {
        if (!first)
          text.Add(", ");
        if (!Type(text))
          return false;
      }
    }
    text.Add(')');
    text.Add(info.qualifiers);
    text.Add(info.reference);
    return !text.overflow;
  }

  bool AtEnd() const { return *at == 0; }

private:
  bool AtEndAfter(int count) const { return at[count] == 0; }

  bool Name(TEXT& text, NAMEINFO& info, bool outermost)
  {
    const size_t start = text.size;
    if (*at == 'N')
      return Nested(text, info, outermost);
    if (*at == 'Z')
      return false;
    if (at[0] == 'S' && at[1] == 't')
    {
      at += 2;
      text.Add("std::");
      if (!Unqualified(text))
        return false;
    }
    else if (*at == 'S')
    {
      bool substitution = false;
      if (!NamedSubstitution(text, substitution) || *at != 'I')
        return false;
      info.istemplate = true;
      return TemplateArguments(text, outermost);
    }
    else if (!Unqualified(text))
    {
      return false;
    }
    if (*at == 'I')
    {
      if (!AddSubstitution(text, start, TYPEKIND()))
        return false;
      info.istemplate = true;
      return TemplateArguments(text, outermost);
    }
    return true;
  }

  bool Nested(TEXT& text, NAMEINFO& info, bool outermost)
  {
    at++;
    bool isconst = false;
    bool isvolatile = false;
    bool isrestrict = false;
    if (*at == 'r')
    {
      isrestrict = true;
      at++;
    }
    if (*at == 'V')
    {
      isvolatile = true;
      at++;
    }
    if (*at == 'K')
    {
      isconst = true;
      at++;
    }
    if (isrestrict)
      return false;
    info.qualifiers = isconst ? (isvolatile ? " const volatile" : " const") : (isvolatile ? " volatile" : "");
    if (*at == 'R' || *at == 'O')
    {
      info.reference = *at == 'R' ? " &" : " &&";
      at++;
    }

    const size_t start = text.size;
    // The last plain name, which constructors and destructors repeat.
    size_t lastname = 0;
    size_t lastlength = 0;
    bool first = true;
    // Whether the part before is template arguments.
    bool arguments = false;
    // What the name read so far is as a type.
    TYPEKIND prefix;
    while (*at != 'E')
    {
      if (!*at)
        return false;
      bool substitution = false;
      if (*at == 'I')
      {
        if (first)
          return false;
        // A second list of arguments after a constructor's or destructor's makes a template of a
        // template, which has a return type.
        if (arguments)
          info.isstructor = false;
        if (!TemplateArguments(text, outermost))
          return false;
        info.istemplate = *at == 'E';
        arguments = true;
      }
      else
      {
        if (!first)
          text.Add("::");
        // Whether the name is a template, or a constructor or destructor (which has no return type),
        // is told by its last part.
        info.istemplate = false;
        info.isstructor = false;
        arguments = false;
        if (at[0] == 'S' && at[1] == 't')
        {
          at += 2;
          text.Add("std");
          substitution = true;
        }
        else if (*at == 'S')
        {
          // The abbreviations of std::allocator and std::basic_string name their class, which a
          // constructor or destructor after them repeats; other substitutions leave the name before.
          const bool named = at[1] == 'a' || at[1] == 'b';
          if (!NamedSubstitution(text, substitution))
            return false;
          if (named)
          {
            lastlength = at[-1] == 'a' ? strlen("allocator") : strlen("basic_string");
            lastname = text.size - lastlength;
          }
        }
        else if (*at == 'T')
        {
          // A template parameter stands for a type, so it can only begin a nested name, and for a
          // class there (never qualified); as its first part it is a substitution of that type.
          if (!first || !TemplateParameter(text) || *at == 'E' || last.qualifiers)
            return false;
          prefix = last;
          prefix.parameter = true;
        }
        else if (*at == 'C')
        {
          if (at[1] < '1' || at[1] > '5' || !lastlength)
            return false;
          at += 2;
          AddFromText(text, lastname, lastlength);
          info.isstructor = true;
        }
        else if (*at == 'D')
        {
          if ((at[1] < '0' || at[1] > '2') || !lastlength)
            return false;
          at += 2;
          text.Add('~');
          AddFromText(text, lastname, lastlength);
          info.isstructor = true;
        }
        else
        {
          const size_t namestart = text.size;
          size_t namelength = 0;
          if (!Unqualified(text, &namelength))
            return false;
          if (namelength)
          {
            lastname = namestart;
            lastlength = namelength;
          }
        }
      }
      first = false;
      if (text.overflow)
        return false;
      if (*at != 'E' && !substitution && !AddSubstitution(text, start, prefix))
        return false;
      prefix = TYPEKIND();
    }
    at++;
    return !first;
  }

  // A source name (its length in plainlength) or an operator, then its ABI tags.
  bool Unqualified(TEXT& text, size_t* plainlength = nullptr)
  {
    // Internal linkage marks a source name, never an operator.
    const bool internal = *at == 'L';
    if (internal)
      at++;
    if (internal && (*at < '0' || *at > '9'))
      return false;
    if (*at >= '0' && *at <= '9')
    {
      const size_t start = text.size;
      if (!SourceName(text))
        return false;
      if (plainlength)
        *plainlength = text.size - start;
    }
    else if (*at >= 'a' && *at <= 'z')
    {
      const OPERATOR* found = nullptr;
      for (const OPERATOR& entry : OPERATORS)
      {
        if (at[0] == entry.code[0] && at[1] == entry.code[1])
          found = &entry;
      }
      if (!found)
        return false;
      at += 2;
      text.Add("operator");
      const char first = found->name[0];
      if (first >= 'a' && first <= 'z')
        text.Add(' ');
      text.Add(found->name);
    }
    else
    {
      return false;
    }
    while (*at == 'B')
    {
      at++;
      text.Add("[abi:");
      if (!SourceName(text))
        return false;
      text.Add(']');
    }
    return !text.overflow;
  }

  bool Number(size_t& value)
  {
    if (*at < '0' || *at > '9')
      return false;
    value = 0;
    while (*at >= '0' && *at <= '9')
    {
      value = value * 10 + static_cast<size_t>(*at - '0');
      if (value > TEXTSIZE)
        return false;
      at++;
    }
    return true;
  }

  bool SourceName(TEXT& text)
  {
    size_t length = 0;
    if (!Number(length) || !length || strnlen(at, length) < length)
      return false;
    // An anonymous namespace: "_GLOBAL_", one of '_', '.' or '$' (by target), 'N', and anything after.
    static const char ANONYMOUS[] = "_GLOBAL_";
    constexpr size_t PREFIX = sizeof(ANONYMOUS) - 1;
    if (length >= PREFIX + 2 && !memcmp(at, ANONYMOUS, PREFIX) &&
        (at[PREFIX] == '_' || at[PREFIX] == '.' || at[PREFIX] == '$') && at[PREFIX + 1] == 'N')
      text.Add("(anonymous namespace)");
    else
      text.Add(at, length);
    at += length;
    return !text.overflow;
  }

  // S_, S<n>_, Sa or Sb; whether it was a reference to an earlier piece goes to substitution.
  bool Substitution(TEXT& text, bool& substitution)
  {
    at++;
    substitution = true;
    if (*at == 'a' || *at == 'b')
    {
      text.Add(*at == 'a' ? "std::allocator" : "std::basic_string");
      at++;
      last = TYPEKIND();
      return true;
    }
    size_t index = 0;
    if (*at != '_')
    {
      size_t value = 0;
      while (*at != '_')
      {
        if (*at >= '0' && *at <= '9')
          value = value * 36 + static_cast<size_t>(*at - '0');
        else if (*at >= 'A' && *at <= 'Z')
          value = value * 36 + static_cast<size_t>(*at - 'A' + 10);
        else
          return false;
        if (value >= MAXSUBSTITUTIONS)
          return false;
        at++;
      }
      index = value + 1;
    }
    at++;
    if (index >= static_cast<size_t>(substitutioncount))
      return false;
    AddSpan(text, substitutions[index]);
    return !text.overflow;
  }

  // A substitution that names a class, a namespace or a template, which are never qualified.
  bool NamedSubstitution(TEXT& text, bool& substitution)
  {
    return Substitution(text, substitution) && !last.qualifiers;
  }

  bool TemplateParameter(TEXT& text)
  {
    at++;
    size_t index = 0;
    if (*at != '_')
    {
      size_t value = 0;
      if (!Number(value))
        return false;
      index = value + 1;
    }
    if (*at != '_')
      return false;
    at++;
    if (index >= static_cast<size_t>(argumentcount))
      return false;
    AddSpan(text, arguments[index]);
    return !text.overflow;
  }

  bool TemplateArguments(TEXT& text, bool record)
  {
    at++;
    if (++depth > MAXDEPTH)
      return false;
    if (text.Last() == '<')
      text.Add(' ');
    text.Add('<');
    SPAN recorded[MAXTEMPLATEARGUMENTS];
    int count = 0;
    for (bool first = true; *at != 'E'; first = false)
    {
      if (!*at)
        return false;
      if (!first)
        text.Add(", ");
      const size_t start = text.size;
      TYPEKIND kind;
      if (*at == 'L')
      {
        if (!Literal(text))
          return false;
      }
      else if (!Type(text))
      {
        return false;
      }
      else
      {
        kind = last;
      }
      if (record)
      {
        if (count >= MAXTEMPLATEARGUMENTS || !Keep(text, start, kind, recorded[count]))
          return false;
        count++;
      }
    }
    at++;
    if (text.Last() == '>')
      text.Add(' ');
    text.Add('>');
    if (record)
    {
      for (int index = 0; index < count; index++)
        arguments[index] = recorded[index];
      recordedcount = count;
    }
    depth--;
    return !text.overflow;
  }

  // An integer or boolean template argument.
  bool Literal(TEXT& text)
  {
    at++;
    // The name may end right after the marker: nothing is read past its end.
    if (!*at)
      return false;
    const char type = *at++;
    const bool negative = *at == 'n';
    if (negative)
      at++;
    const char* digits = at;
    while (*at >= '0' && *at <= '9')
      at++;
    const size_t length = static_cast<size_t>(at - digits);
    if (!length || *at != 'E')
      return false;
    at++;
    if (type == 'b')
    {
      if (negative || length != 1 || (digits[0] != '0' && digits[0] != '1'))
        return false;
      text.Add(digits[0] == '1' ? "true" : "false");
      return !text.overflow;
    }
    const char* suffix = nullptr;
    switch (type)
    {
    case 'i':
      suffix = "";
      break;
    case 'j':
      suffix = "u";
      break;
    case 'l':
      suffix = "l";
      break;
    case 'm':
      suffix = "ul";
      break;
    default:
      return false;
    }
    if (negative)
      text.Add('-');
    text.Add(digits, length);
    text.Add(suffix);
    return !text.overflow;
  }

  bool Type(TEXT& text)
  {
    if (++depth > MAXDEPTH)
      return false;
    const bool done = TypeBody(text);
    depth--;
    return done && !text.overflow;
  }

  // Reads one type and sets last to what it is.
  bool TypeBody(TEXT& text)
  {
    const size_t start = text.size;
    last = TYPEKIND();
    for (const BUILTIN& builtin : BUILTINS)
    {
      if (*at == builtin.code)
      {
        at++;
        text.Add(builtin.name);
        return true;
      }
    }
    switch (*at)
    {
    case 'D':
    {
      const char* name = nullptr;
      switch (at[1])
      {
      case 's':
        name = "char16_t";
        break;
      case 'i':
        name = "char32_t";
        break;
      case 'u':
        name = "char8_t";
        break;
      case 'n':
        name = "decltype(nullptr)";
        break;
      default:
        return false;
      }
      at += 2;
      text.Add(name);
      return true;
    }
    case 'r':
    case 'V':
    case 'K':
    {
      const char* qualifiers[3];
      int count = 0;
      // The mangling writes each qualifier at most once, in the order restrict, volatile, const:
      // any other sequence is malformed.
      uint8_t group = 0;
      for (; *at == 'r' || *at == 'V' || *at == 'K'; at++)
      {
        const uint8_t bit = *at == 'r' ? RESTRICT : (*at == 'V' ? VOLATILE : CONST);
        if (group >= bit)
          return false;
        group |= bit;
        qualifiers[count++] = *at == 'r' ? " restrict" : (*at == 'V' ? " volatile" : " const");
      }
      if (*at == 'F' || *at == 'A' || *at == 'M' || !Type(text))
        return false;
      // A substitution or a template parameter may stand for a type with some of these qualifiers
      // already: each is written once, where this group puts it.
      if (group & last.qualifiers)
        DropQualifiers(text, last.qualifiers, group);
      // The last read binds closest to the type.
      while (count)
        text.Add(qualifiers[--count]);
      last.qualifiers |= group;
      // A qualified reference is no reference a further one collapses with.
      last.reference = NOREFERENCE;
      return AddSubstitution(text, start, last);
    }
    case 'P':
    case 'R':
    case 'O':
    {
      const char kind = *at++;
      // Compilers collapse a reference to a reference before they mangle it: written out, directly or
      // through a substitution, it is malformed. Only a template parameter may stand for a reference,
      // itself or through a substitution of it.
      if (kind != 'P' && (*at == 'R' || *at == 'O'))
        return false;
      const bool substituted = at[0] == 'S' && at[1] != 't';
      if (*at == 'F' || *at == 'A' || *at == 'M' || !Type(text))
        return false;
      const REFERENCE inner = last.reference;
      if (kind != 'P' && substituted && inner != NOREFERENCE && !last.parameter)
        return false;
      last = TYPEKIND();
      if (kind == 'P')
      {
        text.Add('*');
      }
      else if (inner == NOREFERENCE)
      {
        text.Add(kind == 'R' ? "&" : "&&");
        last.reference = kind == 'R' ? LVALUE : RVALUE;
      }
      else if (kind == 'R' && inner == RVALUE)
      {
        // A reference to a reference is one: an lvalue one unless both are rvalue ones. The inner
        // one's text ends with its "&&".
        text.data[--text.size] = 0;
        last.reference = LVALUE;
      }
      else
      {
        last.reference = inner;
      }
      return AddSubstitution(text, start, last);
    }
    case 'T':
      if (!TemplateParameter(text) || *at == 'I')
        return false;
      last.parameter = true;
      return AddSubstitution(text, start, last);
    case 'S':
      if (at[1] != 't')
      {
        bool substitution = false;
        if (!Substitution(text, substitution))
          return false;
        if (*at != 'I')
          return true;
        // Followed by template arguments, it names a template, which is never qualified.
        if (last.qualifiers || !TemplateArguments(text, false))
          return false;
        last = TYPEKIND();
        return AddSubstitution(text, start, last);
      }
      break;
    case 'N':
      break;
    default:
      if (*at < '0' || *at > '9')
        return false;
      break;
    }
    NAMEINFO info;
    // A type names no member function: qualifiers of one are malformed here.
    if (!Name(text, info, false) || *info.qualifiers || *info.reference)
      return false;
    last = TYPEKIND();
    return AddSubstitution(text, start, last);
  }

  // Takes the words of the qualifiers in drop off the end of a type's text, whose outermost qualifiers
  // (all of them at its end) are those in held, keeping the others in their order.
  static void DropQualifiers(TEXT& text, uint8_t held, uint8_t drop)
  {
    static const struct
    {
      uint8_t bit;
      const char* word;
    } WORDS[] = {{RESTRICT, " restrict"}, {VOLATILE, " volatile"}, {CONST, " const"}};
    const char* kept[3];
    int count = 0;
    while (held)
    {
      bool found = false;
      for (const auto& each : WORDS)
      {
        const size_t length = strlen(each.word);
        if ((held & each.bit) && text.size >= length &&
            !memcmp(text.data + text.size - length, each.word, length))
        {
          text.size -= length;
          held &= static_cast<uint8_t>(~each.bit);
          if (!(drop & each.bit))
            kept[count++] = each.word;
          found = true;
          break;
        }
      }
      if (!found)
      {
        text.overflow = true;
        return;
      }
    }
    text.data[text.size] = 0;
    while (count)
      text.Add(kept[--count]);
  }

  // Copies the text from start into the arena.
  bool Keep(const TEXT& text, size_t start, TYPEKIND kind, SPAN& span)
  {
    const size_t length = text.size - start;
    if (text.overflow || arenasize + length > ARENASIZE)
      return false;
    memcpy(arena + arenasize, text.data + start, length);
    span.offset = static_cast<uint16_t>(arenasize);
    span.length = static_cast<uint16_t>(length);
    span.kind = kind;
    arenasize += length;
    return true;
  }

  // A name or a type just read becomes the next substitution, with what it is.
  bool AddSubstitution(const TEXT& text, size_t start, TYPEKIND kind)
  {
    if (substitutioncount >= MAXSUBSTITUTIONS)
      return false;
    if (!Keep(text, start, kind, substitutions[substitutioncount]))
      return false;
    substitutioncount++;
    return true;
  }

  // Repeats a kept piece; a type read this way is what the piece is.
  void AddSpan(TEXT& text, const SPAN& span)
  {
    text.Add(arena + span.offset, span.length);
    last = span.kind;
  }

  // Repeats a piece of the text itself (through a copy: the text may move while it grows).
  static void AddFromText(TEXT& text, size_t start, size_t length)
  {
    char piece[TEXTSIZE];
    if (length >= sizeof(piece) || start + length > text.size)
    {
      text.overflow = true;
      return;
    }
    memcpy(piece, text.data + start, length);
    text.Add(piece, length);
  }

  const char* at;
  int depth = 0;
  // What the type read last is.
  TYPEKIND last;
  char arena[ARENASIZE];
  size_t arenasize = 0;
  SPAN substitutions[MAXSUBSTITUTIONS];
  int substitutioncount = 0;
  // The last template arguments read in the outermost name, recordedcount of them; once the name is
  // read, template parameters stand for them (argumentcount) when they are the name's last part.
  SPAN arguments[MAXTEMPLATEARGUMENTS];
  int recordedcount = 0;
  int argumentcount = 0;
};
} // namespace

bool LINUXDEMANGLER::Demangle(const char* mangled, char* out, size_t capacity)
{
  if (!out || !capacity)
    return false;
  out[0] = 0;
  if (!mangled || mangled[0] != '_' || mangled[1] != 'Z')
    return false;
  char buffer[TEXTSIZE];
  buffer[0] = 0;
  TEXT text = {buffer, sizeof(buffer), 0, false};
  PARSER parser(mangled + 2);
  if (!parser.Encoding(text) || text.overflow || !parser.AtEnd() || text.size + 1 > capacity)
    return false;
  memcpy(out, buffer, text.size + 1);
  return true;
}
