// XML document: element and attribute tree, the tokenizer on lines held in memory, searching,
// the writer's lines and escaping.
#include "XFileXML.h"
#include "TraceCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <string>

namespace
{
// A null pointer turns into the text "<null>", so an absent name or value shows up as a readable
// mismatch and not as a crash. The length comes from GetSize and not from a terminator, so
// characters after an embedded zero would be compared too.
std::u16string Text(const XSTRING* text)
{
  return text ? std::u16string(text->Get(), text->GetSize()) : std::u16string(u"<null>");
}

// This overload serves plain literals such as the expected values in the case tables. It reads up
// to the terminating zero and gives null the same "<null>" text, so both overloads can stand on
// either side of one comparison.
std::u16string Text(const XCHAR* text)
{
  return text ? std::u16string(text) : std::u16string(u"<null>");
}

// Parses the lines as the file's lines.
bool Parse(XFILEXML& xml, std::initializer_list<const XCHAR*> lines)
{
  // The lines are added to whatever the document already holds. The tests can call this repeatedly
  // on one object because ParseLines uses up the lines, whether it succeeds or fails.
  for (const XCHAR* line : lines)
  {
    xml.AddLine(line);
  }
  return xml.ParseLines();
}

// Each line gets a closing '\n', the last one too, so expected texts must end in a line break. A
// document without lines gives an empty string.
std::u16string Lines(XFILEXML& xml)
{
  std::u16string all;
  for (int index = 0; index < xml.GetLineCount(); index++)
  {
    all += Text(xml.GetLine(index));
    all += u"\n";
  }
  return all;
}
} // namespace

TEST(XFileXMLParseTest, OneLineDocument)
{
  XFILEXML xml;
  ASSERT_TRUE(Parse(xml, {XT("<root a=\"1\" b=\"x > y\"><item>text</item><empty/></root>")}));
  EXPECT_EQ(xml.GetLineCount(), 0);
  XFILEXMLELEMENT* root = xml.GetRoot();
  // ASSERT is used where the following statements dereference the result. It leaves the test at
  // once, whereas EXPECT would go on into a null pointer.
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(Text(root->GetName()), u"root");
  EXPECT_EQ(root->GetType(), XFILEXMLELEMENTTYPE_NORMAL);
  ASSERT_EQ(root->GetAttributeCount(), 2);
  EXPECT_EQ(Text(root->GetAttributeValue(XT("a"))), u"1");
  // The '>' inside quotes does not end the tag.
  EXPECT_EQ(Text(root->GetAttributeValue(XT("b"))), u"x > y");
  ASSERT_EQ(root->GetChildCount(), 2);
  EXPECT_EQ(Text(root->GetChild(0)->GetName()), u"item");
  EXPECT_EQ(Text(root->GetChild(0)->GetValue()), u"text");
  EXPECT_EQ(root->GetChild(0)->GetFather(), root);
  // An empty-element tag without a blank before its slash is named without the slash.
  EXPECT_EQ(Text(root->GetChild(1)->GetName()), u"empty");
  EXPECT_EQ(root->GetChild(1)->GetChildCount(), 0);
}

TEST(XFileXMLParseTest, TokenizerCases)
{
  struct CASE
  {
    const char* what;
    // An initializer_list does not own its elements. The arrays behind it live as long as the
    // table, because the rows are brace-initialised in place. A row copied out to something that
    // outlives the table would be left pointing at dead arrays.
    std::initializer_list<const XCHAR*> lines;
    // The root's first child: name, type and value.
    const XCHAR* name;
    XFILEXMLELEMENTTYPE type;
    const XCHAR* value;
    // The count shows that the tokenizer took up reading at the right place after the first child.
    // In the row with markup in a comment it is 2: the comment is one child and the <b/> behind it
    // the other, while the <a> inside it adds none.
    int rootChildren;
  };
  // For references, &#65; is decimal and &#x42; and &#X43; are hexadecimal, giving "ABC".
  // &#x1F600; is a valid code point but does not fit one 16-bit unit, so it becomes a single '?'.
  // 1114112 is 0x110000, one past the last Unicode code point, so that reference stays as written,
  // like the zero and the surrogate 0xD800 in the row before.
  const CASE cases[] = {
      {"a line break in text stays",
       {XT("<r><v>ab"), XT("cd</v></r>")},
       XT("v"),
       XFILEXMLELEMENTTYPE_NORMAL,
       XT("ab\ncd"),
       1},
      {"a line break in a comment stays",
       {XT("<r><!--a"), XT(""), XT("b--></r>")},
       XT(""),
       XFILEXMLELEMENTTYPE_COMMENT,
       XT("a\n\nb"),
       1},
      {"a line break in a CDATA section stays",
       {XT("<r><![CDATA["), XT("x]]></r>")},
       XT(""),
       XFILEXMLELEMENTTYPE_CDATA,
       XT("\nx"),
       1},
      {"comment inside the root",
       {XT("<!-- before --><r><!-- note --></r>")},
       XT(""),
       XFILEXMLELEMENTTYPE_COMMENT,
       XT(" note "),
       1},
      {"comment holding markup and quotes",
       {XT("<r><!-- <a x=\"1\">it's \"odd</a> --><b/></r>")},
       XT(""),
       XFILEXMLELEMENTTYPE_COMMENT,
       XT(" <a x=\"1\">it's \"odd</a> "),
       2},
      {"CDATA holding a tag",
       {XT("<r><![CDATA[<b>]]></r>")},
       XT(""),
       XFILEXMLELEMENTTYPE_CDATA,
       XT("<b>"),
       1},
      {"CDATA holding only a '>'",
       {XT("<r><![CDATA[a>b]]><c/></r>")},
       XT(""),
       XFILEXMLELEMENTTYPE_CDATA,
       XT("a>b"),
       2},
      {"quote in element text",
       {XT("<r><a>6\" tall</a><b>x</b></r>")},
       XT("a"),
       XFILEXMLELEMENTTYPE_NORMAL,
       XT("6\" tall"),
       2},
      {"'>' in element text",
       {XT("<r><a>x > y</a><b/></r>")},
       XT("a"),
       XFILEXMLELEMENTTYPE_NORMAL,
       XT("x > y"),
       2},
      {"entities decoded",
       {XT("<r><a>&lt;&amp;&gt;&quot;&apos;&#65;&#x42;&#X43;</a></r>")},
       XT("a"),
       XFILEXMLELEMENTTYPE_NORMAL,
       XT("<&>\"'ABC"),
       1},
      {"unknown references kept",
       {XT("<r><a>&nbsp; & &#; &#xZ; &#0; &#xD800; &amp</a></r>")},
       XT("a"),
       XFILEXMLELEMENTTYPE_NORMAL,
       XT("&nbsp; & &#; &#xZ; &#0; &#xD800; &amp"),
       1},
      {"reference beyond 16 bits",
       {XT("<r><a>&#x1F600;&#1114112;</a></r>")},
       XT("a"),
       XFILEXMLELEMENTTYPE_NORMAL,
       XT("?&#1114112;"),
       1},
      {"white space kept around text",
       {XT("<r><a>  t  </a></r>")},
       XT("a"),
       XFILEXMLELEMENTTYPE_NORMAL,
       XT("  t  "),
       1},
      {"later text replaces earlier",
       {XT("<r><a>x<b/>y</a></r>")},
       XT("a"),
       XFILEXMLELEMENTTYPE_NORMAL,
       XT("y"),
       1},
      {"declarations and instructions ignored",
       {XT("<?xml version=\"1.0\"?><!DOCTYPE r SYSTEM \"r.dtd\"><?style href=\"s\"?><r><a/></r>")},
       XT("a"),
       XFILEXMLELEMENTTYPE_NORMAL,
       XT(""),
       1},
      {"a tab ends a name", {XT("<r><a\tk=\"1\"/></r>")}, XT("a"), XFILEXMLELEMENTTYPE_NORMAL, XT(""), 1},
  };
  for (const CASE& test : cases)
  {
    // The label is added to every failure message in this round, which is the only way to tell
    // which row failed. A failing ASSERT below leaves the whole test, so the later rows then do
    // not run.
    SCOPED_TRACE(test.what);
    XFILEXML xml;
    ASSERT_TRUE(Parse(xml, test.lines));
    ASSERT_NE(xml.GetRoot(), nullptr);
    EXPECT_EQ(Text(xml.GetRoot()->GetName()), u"r");
    ASSERT_EQ(xml.GetRoot()->GetChildCount(), test.rootChildren);
    XFILEXMLELEMENT* child = xml.GetRoot()->GetChild(0);
    EXPECT_EQ(Text(child->GetName()), Text(test.name));
    EXPECT_EQ(child->GetType(), test.type);
    EXPECT_EQ(Text(child->GetValue()), Text(test.value));
  }
}

TEST(XFileXMLParseTest, AttributesAndDeclaration)
{
  XFILEXML xml;
  ASSERT_TRUE(Parse(xml, {XT("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"),
                          XT("<r plain=\"a b\" coded=\"&lt;x&gt; &amp; &quot;y&quot;\" spaced = \"s\"/>")}));
  // The pointer is fetched once and read again after the second parse. That works only while
  // parsing refills this same vector and does not put another in its place.
  XVECTOR<XFILEXMLATTRIBUTE*>* header = xml.GetHeaderAttributes();
  ASSERT_EQ(header->GetSize(), 2u);
  EXPECT_EQ(Text(header->Get(0)->GetName()), u"version");
  EXPECT_EQ(Text(header->Get(0)->GetValue()), u"1.0");
  EXPECT_EQ(Text(header->Get(1)->GetName()), u"encoding");
  EXPECT_EQ(Text(header->Get(1)->GetValue()), u"UTF-8");

  XFILEXMLELEMENT* root = xml.GetRoot();
  ASSERT_NE(root, nullptr);
  ASSERT_EQ(root->GetAttributeCount(), 3);
  EXPECT_EQ(Text(root->GetAttributeValue(XT("plain"))), u"a b");
  EXPECT_EQ(Text(root->GetAttributeValue(XT("coded"))), u"<x> & \"y\"");
  EXPECT_EQ(Text(root->GetAttributeValue(XT("spaced"))), u"s");
  XSTRING out;
  EXPECT_TRUE(xml.FindAttribute(root, XT("plain"), out));
  EXPECT_EQ(Text(&out), u"a b");
  // Attribute names are compared with their case, so "Plain" does not find "plain". This call also
  // goes through the XSTRING overload, while the others pass a literal.
  EXPECT_FALSE(xml.FindAttribute(root, XSTRING(XT("Plain")), out));
  EXPECT_FALSE(xml.FindAttribute(nullptr, XT("plain"), out));

  // Parsing again replaces the declaration; a second declaration adds nothing.
  ASSERT_TRUE(Parse(xml, {XT("<?xml version=\"1.1\"?><?xml encoding=\"x\"?><r/>")}));
  ASSERT_EQ(header->GetSize(), 1u);
  EXPECT_EQ(Text(header->Get(0)->GetValue()), u"1.1");

  // The result tells whether there was anything to delete: the first call removes the one
  // remaining attribute, and the second finds none.
  EXPECT_TRUE(xml.DeleteAllHeaderAttributes());
  EXPECT_FALSE(xml.DeleteAllHeaderAttributes());
}

TEST(XFileXMLParseTest, UnbalancedAndUnfinishedInput)
{
  struct CASE
  {
    const char* what;
    const XCHAR* line;
    // The names of the root's children, in order.
    std::u16string children;
  };
  // In "<r><a <b/></r>" the second '<' arrives before the first tag has its '>', so "<a " yields
  // no element and only b becomes a child. In the first row the root is already closed, yet a and
  // b are still added below it and do not replace it.
  const CASE cases[] = {
      {"elements after the closed root go into it", XT("<r></r><a></a><b/>"), u"a,b,"},
      {"text outside any element is dropped", XT("text<r><a/></r>more"), u"a,"},
      {"an unfinished tag becomes text", XT("<r><a <b/></r>"), u"b,"},
      {"an empty root holds what follows", XT("<r/><a/>"), u"a,"},
  };
  for (const CASE& test : cases)
  {
    SCOPED_TRACE(test.what);
    XFILEXML xml;
    ASSERT_TRUE(Parse(xml, {test.line}));
    ASSERT_NE(xml.GetRoot(), nullptr);
    std::u16string names;
    for (int index = 0; index < xml.GetRoot()->GetChildCount(); index++)
    {
      // A comma follows each name, so one comparison checks the number, the order and the names of
      // the children. "a,b," means exactly two.
      names += Text(xml.GetRoot()->GetChild(index)->GetName()) + u",";
    }
    EXPECT_EQ(names, test.children);
  }
}

// A document cut short, with elements opened and never closed, is no document: the parse fails with
// one line naming the class and leaves no tree; the rest of the same document makes it parse.
TEST(XFileXMLParseTest, UnclosedDocumentsFail)
{
  struct CASE
  {
    const char* what;
    std::initializer_list<const XCHAR*> lines;
    // This is the text that completes the row's lines. It shows that the cut alone made the parse
    // fail and not something earlier in the row.
    const XCHAR* rest;
  };
  const CASE cases[] = {
      {"a description cut after its first section's opening",
       {XT("<?xml version=\"1.0\"?>"), XT("<character>"), XT("<definitions>")},
       XT("</definitions></character>")},
      {"only the root opened", {XT("<r>")}, XT("</r>")},
      {"the root with text", {XT("<r>text")}, XT("</r>")},
      {"a child closed, the root not", {XT("<r><a>x</a>")}, XT("</r>")},
      {"an empty child, the root not", {XT("<r><a/>")}, XT("</r>")},
      {"a comment, the root not", {XT("<r><!-- c -->")}, XT("</r>")},
      {"cut inside a closing tag", {XT("<r><a></a></r")}, XT(">")},
      {"cut inside a quoted value", {XT("<r><a b=\"1")}, XT("\"/></r>")},
      {"cut inside a comment", {XT("<r><!-- c")}, XT(" --></r>")},
      {"cut inside a CDATA section", {XT("<r><![CDATA[x")}, XT("]]></r>")},
      {"an element opened after the root", {XT("<r></r><a>")}, XT("</a>")},
  };
  for (const CASE& test : cases)
  {
    SCOPED_TRACE(test.what);
    XFILEXML xml;
    // Capturing has to start before the parse, and the sink is taken off right after it, so only
    // what the parse itself traces is collected. The text can still be read once the sink is gone.
    tracecapture::StartCapture();
    EXPECT_FALSE(Parse(xml, test.lines));
    XTRACE::SetSink(nullptr);
    EXPECT_EQ(xml.GetRoot(), nullptr);
    EXPECT_EQ(xml.GetLineCount(), 0);
    // rfind with position 0 can match only at the very start, so this is a "starts with" test. A
    // match further on gives npos, which is not 0.
    EXPECT_EQ(tracecapture::TracedText().rfind("XFILEXML::ParseLines: the document ends before ", 0), 0u)
        << tracecapture::TracedText();
    EXPECT_EQ(std::count(tracecapture::TracedText().begin(), tracecapture::TracedText().end(), '\n'), 1)
        << tracecapture::TracedText();

    for (const XCHAR* line : test.lines)
    {
      // The failed parse used up the lines, so they must be added again before the rest. The rest
      // goes in as a line of its own, which puts a line break at the cut: "</r" and ">" still form
      // one end tag.
      xml.AddLine(line);
    }
    xml.AddLine(test.rest);
    EXPECT_TRUE(xml.ParseLines());
    EXPECT_NE(xml.GetRoot(), nullptr);
  }
}

namespace
{
// A document given as its lines, and what it shows.
struct LINESCASE
{
  const char* what;
  std::initializer_list<const XCHAR*> lines;
};

// Parses the lines, expecting a failure told in one trace line of the class, and no tree left.
void ExpectRefused(XFILEXML& xml, std::initializer_list<const XCHAR*> lines, const char* traceStart)
{
  // The checks here are all EXPECT, so the caller's loop goes on to its next row after a failure,
  // and the caller can look at the captured text again afterwards. Counting exactly one line break
  // in each round relies on StartCapture dropping the text of the round before.
  tracecapture::StartCapture();
  EXPECT_FALSE(Parse(xml, lines));
  XTRACE::SetSink(nullptr);
  EXPECT_EQ(xml.GetRoot(), nullptr);
  EXPECT_EQ(xml.GetLineCount(), 0);
  EXPECT_EQ(tracecapture::TracedText().rfind(traceStart, 0), 0u) << tracecapture::TracedText();
  EXPECT_EQ(std::count(tracecapture::TracedText().begin(), tracecapture::TracedText().end(), '\n'), 1)
      << tracecapture::TracedText();
}
} // namespace

// Text without any element is no document, whatever else it holds.
TEST(XFileXMLParseTest, DocumentsWithoutAnElementFail)
{
  // Two of the cut rows end inside an open quoted value, but they must still be reported as having
  // no element. That reason comes before the one about quoted values, as no tag was completed.
  const LINESCASE cases[] = {
      {"no line", {}},
      {"an empty line", {XT("")}},
      {"white space", {XT("  "), XT("\t")}},
      {"text", {XT("hello")}},
      {"a declaration", {XT("<?xml version=\"1.0\"?>")}},
      {"a comment", {XT("<!-- only -->")}},
      {"a DOCTYPE", {XT("<!DOCTYPE r>")}},
      {"cut inside the root tag", {XT("<a b=\"x")}},
      {"cut inside the root tag's single-quoted value", {XT("<a b='x")}},
      {"cut inside the root's name", {XT("<a")}},
  };
  for (const LINESCASE& test : cases)
  {
    SCOPED_TRACE(test.what);
    XFILEXML xml;
    ExpectRefused(xml, test.lines, "XFILEXML::ParseLines: ");
    EXPECT_NE(tracecapture::TracedText().find("no element"), std::string::npos) << tracecapture::TracedText();
  }
}

// Every end tag names the element it closes: one that names another, or comes when nothing is
// open, makes the document fail.
TEST(XFileXMLParseTest, EndTagsMustCloseTheOpenElement)
{
  // In "<r><a></r></a>" the innermost open element is a when </r> arrives, so the parse fails
  // there, although r is open further out. In the row over two lines the name follows a line
  // break: "</", then "b>", is read as the end tag of b while a is open.
  const LINESCASE cases[] = {
      {"the root closed by another name", {XT("<r></s>")}},
      {"a child closed by another name", {XT("<r><a>x</b><c/></r>")}},
      {"crossed end tags", {XT("<r><a></r></a>")}},
      {"an end tag after the closed root", {XT("<r></r></r><a/>")}},
      {"an end tag after an empty root", {XT("<r/></r>")}},
      {"an end tag alone", {XT("</r>")}},
      {"the case differs", {XT("<r></R>")}},
      {"a longer name", {XT("<r></rr>")}},
      {"a shorter name", {XT("<rr></r>")}},
      {"an end tag without name", {XT("<r></>")}},
      {"an end tag over two lines", {XT("<r><a></"), XT("b></r>")}},
  };
  for (const LINESCASE& test : cases)
  {
    SCOPED_TRACE(test.what);
    XFILEXML xml;
    ExpectRefused(xml, test.lines, "XFILEXML::ParseLines: ");
    EXPECT_NE(tracecapture::TracedText().find("end tag"), std::string::npos) << tracecapture::TracedText();
  }

  // White space after the name, and end tags spread over lines, still close their element.
  XFILEXML xml;
  // The lines are joined with line breaks, so the last end tag reads as "</", break, "r", break,
  // ">". White space is therefore accepted before the name as well as after it.
  ASSERT_TRUE(Parse(xml, {XT("<r><a >x</a \t></"), XT("r"), XT(">")}));
  ASSERT_EQ(xml.GetRoot()->GetChildCount(), 1);
  EXPECT_EQ(Text(xml.GetRoot()->GetChild(0)->GetValue()), u"x");
}

// Attribute values in single quotes read as written, like those in double quotes; each quote
// holds the other kind, and a '>' inside either does not end the tag.
TEST(XFileXMLParseTest, SingleQuotedAttributes)
{
  struct CASE
  {
    const char* what;
    const XCHAR* line;
    // The root's attributes as "name=value;" in order, and its children's names.
    std::u16string attributes;
    std::u16string children;
  };
  // A quote opens a value only as the first character after the equals sign, blanks aside. In
  // c=x'y' the value starts with x, so both apostrophes belong to it. In a'b="1" the apostrophe
  // comes before the equals sign and is part of the name a'b. An apostrophe taken as an opening
  // quote in don't would swallow the attributes behind it.
  const CASE cases[] = {
      {"between double-quoted neighbours", XT("<r b=\"2\" a='1' c=\"3\"/>"), u"b=2;a=1;c=3;", u""},
      {"a '>' inside", XT("<r a='x > y' b=\"2\"><c/></r>"), u"a=x > y;b=2;", u"c,"},
      {"a '<' and an end tag inside", XT("<r a='<b></b>'><c/></r>"), u"a=<b></b>;", u"c,"},
      {"each kind holds the other", XT("<r a='say \"hi\"' b=\"it's\"><c/></r>"), u"a=say \"hi\";b=it's;",
       u"c,"},
      {"references decoded", XT("<r a='&lt;&apos;&quot;'/>"), u"a=<'\";", u""},
      {"blanks around the equals sign", XT("<r a = 'v' b\t=\t\"w\"/>"), u"a=v;b=w;", u""},
      {"empty values", XT("<r a='' b=\"\"/>"), u"a=;b=;", u""},
      {"no blank before the slash", XT("<r a='1'/>"), u"a=1;", u""},
      {"an unquoted value stays with its name", XT("<r a=1 b=\"2\" c='3'/>"), u"a=1;b=2;c=3;", u""},
      {"an apostrophe inside an unquoted value", XT("<r a=don't b=\"2\" c=x'y'><d e='it'/></r>"),
       u"a=don't;b=2;c=x'y';", u"d,"},
      {"a quote after the name is no value", XT("<r a'b=\"1\"><c/></r>"), u"a'b=1;", u"c,"},
  };
  for (const CASE& test : cases)
  {
    SCOPED_TRACE(test.what);
    XFILEXML xml;
    ASSERT_TRUE(Parse(xml, {test.line}));
    XFILEXMLELEMENT* root = xml.GetRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(Text(root->GetName()), u"r");
    std::u16string attributes;
    for (int index = 0; index < root->GetAttributeCount(); index++)
    {
      attributes += Text(root->GetAttribute(index)->GetName()) + u"=" +
                    Text(root->GetAttribute(index)->GetValue()) + u";";
    }
    EXPECT_EQ(attributes, test.attributes);
    std::u16string children;
    for (int index = 0; index < root->GetChildCount(); index++)
    {
      children += Text(root->GetChild(index)->GetName()) + u",";
    }
    EXPECT_EQ(children, test.children);
  }

  XFILEXML xml;
  ASSERT_TRUE(Parse(xml, {XT("<?xml version='1.0' encoding=\"UTF-8\"?><r/>")}));
  XVECTOR<XFILEXMLATTRIBUTE*>* header = xml.GetHeaderAttributes();
  ASSERT_EQ(header->GetSize(), 2u);
  EXPECT_EQ(Text(header->Get(0)->GetValue()), u"1.0");
  EXPECT_EQ(Text(header->Get(1)->GetValue()), u"UTF-8");
}

// A document that ends inside a quoted value was cut short: it fails with one line, also when all
// its elements are closed, and nothing past its end is read.
TEST(XFileXMLParseTest, DocumentsEndingInsideAQuotedValueFail)
{
  // Every row has a finished and closed root, since the other failures are reported first: without
  // any element the trace says "no element", and with an element still open it says that the
  // document ends before something. Only when neither applies does the quoted value become the
  // reason.
  const LINESCASE cases[] = {
      {"double quotes after the root", {XT("<r/><a b=\"x")}},
      {"an apostrophe after the closed root", {XT("<r></r><a b='x y")}},
      {"an empty value opened at the very end", {XT("<r/><a b=\"")}},
      {"a value over lines", {XT("<r/><a b='x"), XT("y"), XT("")}},
  };
  for (const LINESCASE& test : cases)
  {
    SCOPED_TRACE(test.what);
    XFILEXML xml;
    ExpectRefused(xml, test.lines, "XFILEXML::ParseLines: the document ends inside a quoted value");
  }
}

TEST(XFileXMLParseTest, NestingDepthIsBounded)
{
  // Both sides of the limit are tried: MAXDEPTH nested elements, with the root as level 1, must
  // parse, and one more must fail.
  for (int depth : {XFILEXML::MAXDEPTH, XFILEXML::MAXDEPTH + 1})
  {
    std::u16string text;
    std::u16string ends;
    for (int level = 0; level < depth; level++)
    {
      // The tags' lengths matter below: substr(3) takes away one "<d>" and substr(4) one "</d>".
      // That leaves depth - 1 elements with the comment as the innermost level, so the total is
      // again depth.
      text += u"<d>";
      ends += u"</d>";
    }
    XFILEXML xml;
    xml.AddLine((text + ends).c_str());
    EXPECT_EQ(xml.ParseLines(), depth <= XFILEXML::MAXDEPTH) << depth;
    EXPECT_EQ(xml.GetRoot() != nullptr, depth <= XFILEXML::MAXDEPTH) << depth;
    // A comment counts as a level of its own.
    xml.AddLine((text.substr(3) + u"<!-- c -->" + ends.substr(4)).c_str());
    EXPECT_EQ(xml.ParseLines(), depth <= XFILEXML::MAXDEPTH) << depth;
  }
}

TEST(XFileXMLParseTest, ParsingReplacesTheTree)
{
  XFILEXML xml;
  ASSERT_TRUE(Parse(xml, {XT("<a><x/></a>")}));
  ASSERT_TRUE(Parse(xml, {XT("<b/>")}));
  EXPECT_EQ(Text(xml.GetRoot()->GetName()), u"b");
  EXPECT_EQ(xml.GetRoot()->GetChildCount(), 0);
  EXPECT_TRUE(xml.DeleteAllElements());
  EXPECT_EQ(xml.GetRoot(), nullptr);
  EXPECT_FALSE(Parse(xml, {XT("   ")}));
  EXPECT_EQ(xml.GetRoot(), nullptr);
}

TEST(XFileXMLFindTest, FindElement)
{
  XFILEXML xml;
  EXPECT_EQ(xml.FindElement(XT("a")), nullptr);
  ASSERT_TRUE(Parse(xml, {XT("<r><list><item n=\"1\"/><item n=\"2\"><item n=\"3\"/></item></list>"),
                          XT("<other/><list><item n=\"4\"/></list><item n=\"5\"/></r>")}));
  // The root's own children win over deeper ones: n=5 is the last item in the document, but the
  // only one directly below the root.
  EXPECT_EQ(xml.FindElement(XT("item"))->GetAttributeInt(XT("n")), 5);
  // The root is where the search starts and is not itself a candidate.
  EXPECT_EQ(xml.FindElement(XSTRING(XT("r"))), nullptr);

  // Calling again with index + 1 goes on with the root's next child; below each child the
  // whole subtree is searched, whatever the index.
  const int expected[][2] = {{1, 0}, {4, 2}, {5, 3}};
  // The index is read as the starting child and set to the child where the hit was found. The
  // root's children are list, other, list, item. Starting at 0 gives n=1 in child 0; starting at 1
  // passes over other and gives n=4 in child 2; starting at 3 gives n=5. Each child yields one
  // hit, so n=2 and n=3 are never returned here.
  int index = 0;
  for (const auto& hit : expected)
  {
    XFILEXMLELEMENT* found = xml.FindElement(XT("item"), index, nullptr);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->GetAttributeInt(XT("n")), hit[0]);
    EXPECT_EQ(index, hit[1]);
    index++;
  }
  // The index is now 4, one past the root's last child, which is how such a loop ends.
  EXPECT_EQ(xml.FindElement(XT("item"), index, nullptr), nullptr);

  // Below a parent found by name, the index counts that parent's children.
  XFILEXMLELEMENT* list = xml.FindElement(XT("list"));
  index = 1;
  XFILEXMLELEMENT* second = xml.FindElement(XSTRING(XT("item")), index, list);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->GetAttributeInt(XT("n")), 2);
  index = 0;
  EXPECT_EQ(xml.FindElement(XT("item"), index, XT("list")), list->GetChild(0));
  index = 2;
  EXPECT_EQ(xml.FindElement(XSTRING(XT("item")), index, XSTRING(XT("list"))), nullptr);
  index = 0;
  // An unknown parent name gives no result. It does not fall back to the root as a null parent
  // does.
  EXPECT_EQ(xml.FindElement(XT("item"), index, XT("missing")), nullptr);
  index = -1;
  EXPECT_EQ(xml.FindElement(XT("item"), index, nullptr), nullptr);
}

TEST(XFileXMLTreeTest, SetRootOwnsTheElementAndDropsTheOldTree)
{
  XFILEXML xml;
  EXPECT_FALSE(xml.SetRoot(nullptr));
  // The document takes over the element, so it must come from new and must not be deleted by the
  // caller.
  ASSERT_TRUE(xml.SetRoot(new XFILEXMLELEMENT(XT("a"), XFILEXMLELEMENTTYPE_NORMAL)));
  XFILEXMLELEMENT* child = xml.GetRoot()->AddChild(XT("b"));
  child->AddChild(XT("c"));
  // A child of the old root becomes the root: it is taken out of the old tree first.
  ASSERT_TRUE(xml.SetRoot(child));
  EXPECT_EQ(xml.GetRoot(), child);
  EXPECT_EQ(child->GetFather(), nullptr);
  EXPECT_EQ(child->GetChildCount(), 1);
  // Setting the current root again must be accepted and must not delete it as the old tree.
  EXPECT_TRUE(xml.SetRoot(child));
  // The tree that child belongs to is dropped here, so the pointer must not be used after this
  // line.
  ASSERT_TRUE(xml.SetRoot(new XFILEXMLELEMENT(XT("d"), XFILEXMLELEMENTTYPE_NORMAL)));
  EXPECT_EQ(Text(xml.GetRoot()->GetName()), u"d");
}

TEST(XFileXMLWriteTest, IndentedLines)
{
  XFILEXML xml;
  XFILEXMLELEMENT* root = new XFILEXMLELEMENT(XT("a"), XFILEXMLELEMENTTYPE_NORMAL);
  root->AddAttribute(XT("k"), XT("v"));
  root->AddChild(XT("b"), XT("t"));
  ASSERT_TRUE(xml.SetRoot(root));
  ASSERT_TRUE(xml.WriteLines(true));
  // A text touches its tags: on lines of its own, the line breaks and blanks around it would be read
  // as part of it.
  EXPECT_EQ(Lines(xml), XT("<?xml version=\"1.0\" ?>\n"
                           "<a k=\"v\">\n"
                           "  <b>t</b>\n"
                           "</a>\n"));
  // Without indentation the line breaks stay and only the leading blanks go.
  ASSERT_TRUE(xml.WriteLines(false));
  EXPECT_EQ(Lines(xml), XT("<?xml version=\"1.0\" ?>\n<a k=\"v\">\n<b>t</b>\n</a>\n"));
  // The text of an element with children follows the last of them.
  root->SetValue(XT("u"));
  // Now b has both a child and a text, and so does the root. When a text comes in pieces, the
  // reader keeps the last one, so a text placed after the last child and right against the end tag
  // is the one that survives: "<c/>t</b>" and then "u</a>".
  root->GetChild(0)->AddChild(XT("c"));
  ASSERT_TRUE(xml.WriteLines(true));
  EXPECT_EQ(Lines(xml), XT("<?xml version=\"1.0\" ?>\n"
                           "<a k=\"v\">\n"
                           "  <b>\n"
                           "    <c/>t</b>u</a>\n"));
}

TEST(XFileXMLWriteTest, NodeKindsAndEscaping)
{
  XFILEXML xml;
  ASSERT_TRUE(Parse(
      xml, {XT("<?xml version=\"1.0\" encoding=\"UTF-8\"?><r><e/><e x=\"1\"/><!--c--><![CDATA[d]]></r>")}));
  XFILEXMLELEMENT* root = xml.GetRoot();
  // This child has neither name nor content, and the writer leaves it out: the expected lines have
  // nothing between the CDATA section and <t>.
  root->AddChild();
  // Text and attribute values are escaped differently. Line breaks become references in both, but
  // the tab stays as it is in the text and becomes &#9; in the attribute. XML readers may turn a
  // raw tab or break in an attribute into a blank.
  root->AddChild(XT("t"), XT("a<b & c>\"d\"\r\n\u00e9\t"))->AddAttribute(XT("q"), XT("<&\">\n\t"));
  XFILEXMLELEMENT* comment = root->AddChild();
  comment->SetType(XFILEXMLELEMENTTYPE_COMMENT);
  // XML allows neither "--" inside a comment nor a '-' right before its end. The writer puts a
  // blank after each such hyphen, so "a--b-" becomes "a- -b- ", which is not the same text when
  // read back.
  comment->SetValue(XT("a--b-"));
  XFILEXMLELEMENT* cdata = root->AddChild();
  cdata->SetType(XFILEXMLELEMENTTYPE_CDATA);
  // A CDATA section has no escapes and ends at the first "]]>". The writer therefore splits the
  // value inside that sequence: one section ends with "]]" and the next starts with ">".
  cdata->SetValue(XT("x]]>y"));

  ASSERT_TRUE(xml.WriteLines(false));
  EXPECT_EQ(Lines(xml), XT("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
                           "<r>\n"
                           "<e/>\n"
                           "<e x=\"1\"/>\n"
                           "<!--c-->\n"
                           "<![CDATA[d]]>\n"
                           "<t q=\"&lt;&amp;&quot;&gt;&#10;&#9;\">"
                           "a&lt;b &amp; c&gt;&quot;d&quot;&#13;&#10;\u00e9\t</t>\n"
                           "<!--a- -b- -->\n"
                           "<![CDATA[x]]]]><![CDATA[>y]]>\n"
                           "</r>\n"));
}

// With and without indentation: texts keep their line breaks, blanks and tabs, and so do the texts
// of elements with children; attribute values keep theirs.
TEST(XFileXMLWriteTest, WrittenLinesReadBackTheSame)
{
  XFILEXML xml;
  XFILEXMLELEMENT* root = new XFILEXMLELEMENT(XT("r"), XFILEXMLELEMENTTYPE_NORMAL);
  ASSERT_TRUE(xml.SetRoot(root));
  // Each value stresses one rule. "&#65; &lt;" must come back letter for letter and not as "A <",
  // so the writer has to escape the ampersand of something that already looks like a reference.
  // The padded value and the one starting with a break would change if the writer put any white
  // space between a text and its tags.
  const XCHAR* values[] = {XT("plain"),          XT("<tag attr=\"v\">&amp;</tag>"),
                           XT("a > b & c < d"),  XT("\"q\" 'a'"),
                           XT("two\r\nlines\n"), XT("\u00e9\u4e2d"),
                           XT("&#65; &lt;"),     XT("tab\there"),
                           XT("  padded  "),     XT("\nbreak first")};
  for (const XCHAR* value : values)
  {
    root->AddChild(XT("v"), value)->AddAttribute(XT("a"), value);
  }
  ASSERT_TRUE(root->SetValue(XT("text of the root")));
  XFILEXMLELEMENT* holder = root->AddChild(XT("holder"), XT(" text and a child "));
  holder->AddChild(XT("inner"), XT("i"));
  for (bool indent : {false, true})
  {
    SCOPED_TRACE(indent ? "indented" : "not indented");
    ASSERT_TRUE(xml.WriteLines(indent));
    XFILEXML back;
    for (int index = 0; index < xml.GetLineCount(); index++)
    {
      // Every written line is added separately, and the reader puts a break between lines. Breaks
      // that belong to a value survive because they were written as references.
      back.AddLine(*xml.GetLine(index));
    }
    ASSERT_TRUE(back.ParseLines());
    ASSERT_NE(back.GetRoot(), nullptr);
    EXPECT_EQ(Text(back.GetRoot()->GetValue()), XT("text of the root"));
    // The extra child is holder, added after the values, so its index equals their number.
    ASSERT_EQ(back.GetRoot()->GetChildCount(), static_cast<int>(std::size(values)) + 1);
    for (int index = 0; index < static_cast<int>(std::size(values)); index++)
    {
      XFILEXMLELEMENT* child = back.GetRoot()->GetChild(index);
      EXPECT_EQ(Text(child->GetValue()), Text(values[index]));
      EXPECT_EQ(Text(child->GetAttributeValue(XT("a"))), Text(values[index]));
    }
    XFILEXMLELEMENT* holderBack = back.GetRoot()->GetChild(static_cast<int>(std::size(values)));
    EXPECT_EQ(Text(holderBack->GetValue()), XT(" text and a child "));
    ASSERT_EQ(holderBack->GetChildCount(), 1);
    EXPECT_EQ(Text(holderBack->GetChild(0)->GetValue()), XT("i"));
  }
}

TEST(XFileXMLWriteTest, ATreeTooDeepToReadBackIsNotWritten)
{
  XFILEXML xml;
  XFILEXMLELEMENT* element = new XFILEXMLELEMENT(XT("d"), XFILEXMLELEMENTTYPE_NORMAL);
  ASSERT_TRUE(xml.SetRoot(element));
  // The root is level 1, so the loop adds MAXDEPTH - 1 elements and leaves the pointer on the
  // deepest permitted one.
  for (int level = 1; level < XFILEXML::MAXDEPTH; level++)
  {
    element = element->AddChild(XT("d"));
  }
  EXPECT_TRUE(xml.WriteLines(true));
  // One line is the declaration; the innermost element takes one line as an empty tag and each of
  // the others two. With a limit of 3 that would be 1 + 2 * 3 - 1 = 6: the declaration, two start
  // tags, <d/> and two end tags.
  EXPECT_EQ(xml.GetLineCount(), 1 + 2 * XFILEXML::MAXDEPTH - 1);
  element->AddChild(XT("d"));
  EXPECT_FALSE(xml.WriteLines(true));
  // A refused write also clears the lines of the earlier successful one, so no partial or outdated
  // output is left behind.
  EXPECT_EQ(xml.GetLineCount(), 0);
  // The search does not go below that depth either.
  int index = 0;
  EXPECT_EQ(xml.FindElement(XT("x"), index, nullptr), nullptr);
}
