// XML document on a text file: reads the file's lines into a tree of elements, lets callers
// search and build the tree, and writes it back as (optionally indented) lines.
#pragma once

#include "XFileTXT.h"
#include "XFileXMLAttribute.h"
#include "XFileXMLElement.h"
#include "XVector.h"

class XFILEXML : public XFILETXT
{
public:
  // Deepest nesting of elements a document may have; a file that goes deeper is refused.
  static constexpr int MAXDEPTH = 256;

  XFILEXML();
  // Deletes the declaration's attributes and the whole tree.
  ~XFILEXML() override;

  XFILEXML(const XFILEXML&) = delete;
  XFILEXML& operator=(const XFILEXML&) = delete;

  XFILEXMLELEMENT* GetRoot() const { return root; }
  // The document owns the element given and deletes the tree it had; an element that hung in
  // that tree is taken out of it first. False for null.
  bool SetRoot(XFILEXMLELEMENT* element);

  // The attributes of the declaration "<?xml ... ?>".
  XVECTOR<XFILEXMLATTRIBUTE*>* GetHeaderAttributes() { return &headerAttributes; }

  // The first child of the root with exactly that name; null without a root.
  XFILEXMLELEMENT* FindElement(const XSTRING& name);
  XFILEXMLELEMENT* FindElement(const XCHAR* name);
  // Depth-first search below start (the root when null) for an element of exactly that name.
  // The search begins at the start's child number index and looks through the whole subtree of
  // each child it visits; on a hit, index becomes the number of the start's child that is or
  // holds the hit, so calling again with index + 1 goes on after it.
  XFILEXMLELEMENT* FindElement(const XSTRING& name, int& index, XFILEXMLELEMENT* start);
  XFILEXMLELEMENT* FindElement(const XCHAR* name, int& index, XFILEXMLELEMENT* start);
  // A literal null start: from the root.
  XFILEXMLELEMENT* FindElement(const XCHAR* name, int& index, std::nullptr_t start);
  // Finds the element named parentName (from the root, index 0), then name below it from index.
  XFILEXMLELEMENT* FindElement(const XSTRING& name, int& index, const XSTRING& parentName);
  XFILEXMLELEMENT* FindElement(const XCHAR* name, int& index, const XCHAR* parentName);

  // Copies the value of the element's first attribute of exactly that name; false for a null
  // element or no match.
  bool FindAttribute(XFILEXMLELEMENT* element, const XSTRING& name, XSTRING& out);
  bool FindAttribute(XFILEXMLELEMENT* element, const XCHAR* name, XSTRING& out);

  // False when there are none.
  bool DeleteAllHeaderAttributes();
  bool DeleteAllElements();

  // Builds the tree from the file's lines, then deletes the lines. Lines join with one line break
  // each: a line feed in text, comments and CDATA sections, and white space inside a tag, where it
  // and a tab read as one blank in an attribute value. A quote opens a value only after an equals
  // sign; processing instructions, comments, CDATA sections and text hold quotes as plain
  // characters. Entities in element text and attribute values are decoded. False, with the tree
  // deleted and one trace line, for a document without any element, one nested deeper than
  // MAXDEPTH, one that ends before its elements are closed or inside a quoted value, or one with
  // an end tag that does not name the element it closes (a page closes the open element whatever
  // its end tag names).
  virtual bool ParseLines();
  // Replaces the file's lines by the document: a declaration line, then the elements with two
  // blanks per level when indent is set. An element's text stands between its start and end tags
  // on one line, or after its last child, so that it reads back as it was. Text and attribute
  // values are escaped. False for a tree deeper than MAXDEPTH.
  virtual bool WriteLines(bool indent);
  // Reads the open file and parses its lines as ParseLines does, each line break as XML reads
  // the line end the file had there (an LF CR is two); false when nothing is open, the reading
  // fails or the parse fails.
  virtual bool ReadAndParse();

  // Writes the document from the start of the open file (format and line-end type set first
  // when given); false when nothing is open.
  bool WriteFile(bool indent);
  bool WriteFile(bool indent, XFILETXTFORMAT format, XFILETXTTYPELF lineEndType);

protected:
  // Tokenizes the file's lines into the tree, joined by the line ends the file had when given
  // (one a line), else by one LF each. A page keeps entities as they are and skips comments; a
  // document decodes entities and keeps comments as nodes.
  bool Parse(bool page, const XVECTOR<XFILETXTTYPELF>* lineEnds);

private:
  struct TOKENIZER;

  void Clean();
  // Hands one finished piece of the text on: element text or a whole tag.
  bool ParseText(TOKENIZER& state, const XCHAR* text, int size);
  bool ParseTag(TOKENIZER& state, const XCHAR* text, int size);
  // True when the end tag whose text after the slash is given closes the open element of that
  // name; otherwise false, with the reason traced.
  bool EndTagCloses(const TOKENIZER& state, const XCHAR* text, int size);
  // Scans name="value" and name='value' pairs (and unquoted values, up to white space) into the
  // element, or into the declaration when element is null; a line break (CR LF as one) or a tab in
  // a value reads as one blank. False when memory runs out.
  bool ParseAttributes(const XCHAR* text, int size, bool decode, XFILEXMLELEMENT* element);
  // The first element of that name in the whole subtree below start, depth levels down.
  XFILEXMLELEMENT* FindBelow(const XCHAR* name, XFILEXMLELEMENT* start, int depth);
  // Adds the lines of the element and its subtree; false below MAXDEPTH levels.
  bool EncodeElement(bool indent, XFILEXMLELEMENT* element, int depth);

  XVECTOR<XFILEXMLATTRIBUTE*> headerAttributes;
  XFILEXMLELEMENT* root;
  XFILEXMLELEMENT* current;
  int indentLevel;
};
