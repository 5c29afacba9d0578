// XML documents on disk: what the writer stores is accepted by xmllint and reads back the same,
// entities decode as xmllint decodes them, and real XML files of Debian packages read like
// Python's own XML reader reads them.
#include "XFileXML.h"
#include "XFileXML2.h"
#include "XLinuxFactory.h"
#include "XTrace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace
{
std::vector<std::string> traced;

void CaptureTrace(const char* text, size_t size)
{
  if (size != 1 || text[0] != '\n')
  {
    traced.emplace_back(text, size);
  }
}

std::u16string Text(const XSTRING* text)
{
  return text ? std::u16string(text->Get(), text->GetSize()) : std::u16string(u"<null>");
}

std::string UTF8(const std::u16string& text)
{
  XSTRING wide(text.c_str(), static_cast<int>(text.size()));
  std::string bytes(wide.GetUTF8Size() + 1, '\0');
  int count = 0;
  wide.ConvertToUTF8(reinterpret_cast<uint8_t*>(bytes.data()), count);
  bytes.resize(count);
  return bytes;
}

// Runs a harmless command of the test and answers its standard output and exit status.
std::string RunCommand(const std::string& command, int& status)
{
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe)
  {
    status = -1;
    return output;
  }
  char block[4096];
  size_t count;
  while ((count = fread(block, 1, sizeof(block), pipe)) > 0)
  {
    output.append(block, count);
  }
  status = pclose(pipe);
  return output;
}

std::string Quote(const std::string& text)
{
  std::string quoted = "'";
  for (char character : text)
  {
    quoted += character == '\'' ? std::string("'\\''") : std::string(1, character);
  }
  return quoted + "'";
}

bool HaveCommand(const char* name)
{
  int status;
  RunCommand(std::string("command -v ") + name + " >/dev/null 2>&1", status);
  return status == 0;
}

class XFileXMLFilesTest : public testing::Test
{
protected:
  void SetUp() override
  {
    XFACTORY::SetInstance(&factory);
    traced.clear();
    XTRACE::SetSink(CaptureTrace);
    char pattern[] = "/tmp/ostrel-xml-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
  }

  void TearDown() override
  {
    XTRACE::SetSink(nullptr);
    XFACTORY::SetInstance(nullptr);
    std::filesystem::remove_all(folder);
  }

  std::string Path(const char* name) const { return folder + "/" + name; }

  void WriteBytes(const std::string& path, const std::string& bytes) const
  {
    std::ofstream(path, std::ios::binary) << bytes;
  }

  // The document from the file, read as a caller does.
  bool Read(XFILEXML& xml, const std::string& path)
  {
    XPATH xpath(path.c_str());
    if (!xml.Open(xpath, true))
    {
      return false;
    }
    const bool result = xml.ReadAndParse();
    xml.Close();
    return result;
  }

  XLINUXFACTORY factory;
  std::string folder;
};

// A tree whose values hold every character the writer has to escape.
XFILEXMLELEMENT* MakeTree(const std::vector<std::u16string>& values)
{
  XFILEXMLELEMENT* root = new XFILEXMLELEMENT(XT("doc"), XFILEXMLELEMENTTYPE_NORMAL);
  root->AddAttribute(XT("title"), XT("\"all\" <of> & them"));
  for (const std::u16string& value : values)
  {
    XFILEXMLELEMENT* child = root->AddChild(XT("v"), value.c_str());
    child->AddAttribute(XT("a"), value.c_str());
    child->AddAttribute(XT("n"), XT("1"));
  }
  XFILEXMLELEMENT* comment = root->AddChild();
  comment->SetType(XFILEXMLELEMENTTYPE_COMMENT);
  comment->SetValue(XT("a -- b -"));
  XFILEXMLELEMENT* cdata = root->AddChild();
  cdata->SetType(XFILEXMLELEMENTTYPE_CDATA);
  cdata->SetValue(XT("if (a[b[0]]> c) x = \"<&>\";"));
  root->AddChild(XT("empty"));
  return root;
}

const std::vector<std::u16string> specialValues = {
    u"plain",
    u"a < b && c > d",
    u"\"quoted\" and 'single'",
    u"<tag attr=\"v\">&amp;</tag>",
    u"]]> and -->",
    u"two\r\nlines",
    u"tab\there",
    u"caf\u00e9 \u4e2d\u6587",
    u"&#65; &lt; &unknown;",
};
} // namespace

TEST_F(XFileXMLFilesTest, WrittenFilesAreWellFormedAndReadBackTheSame)
{
  if (!HaveCommand("xmllint"))
  {
    GTEST_SKIP() << "xmllint (libxml2-utils) is not installed";
  }
  // ASCII, UTF-8, UTF-16 big- and little-endian; LF and CR LF line ends.
  const struct
  {
    XFILETXTFORMAT format;
    XFILETXTTYPELF lineEnd;
  } formats[] = {{XFILETXTFORMAT_ASCII, XFILETXTTYPELF_0D0A},
                 {XFILETXTFORMAT_UTF8, XFILETXTTYPELF_0A},
                 {XFILETXTFORMAT_UTF16_BE, XFILETXTTYPELF_0D0A},
                 {XFILETXTFORMAT_UTF16_LE, XFILETXTTYPELF_0A}};
  for (const auto& format : formats)
  {
    for (bool indent : {false, true})
    {
      SCOPED_TRACE(testing::Message() << "format " << format.format << " indent " << indent);
      const std::string path = Path("written.xml");
      {
        XFILEXML xml;
        XPATH xpath(path.c_str());
        ASSERT_TRUE(xml.Create(xpath, format.format, format.lineEnd));
        ASSERT_TRUE(xml.SetRoot(MakeTree(specialValues)));
        ASSERT_TRUE(xml.WriteFile(indent));
        xml.Close();
      }
      int status;
      const std::string errors = RunCommand("xmllint --noout " + Quote(path) + " 2>&1", status);
      EXPECT_EQ(status, 0) << errors;

      XFILEXML back;
      ASSERT_TRUE(Read(back, path));
      XFILEXMLELEMENT* root = back.GetRoot();
      ASSERT_NE(root, nullptr);
      EXPECT_EQ(Text(root->GetName()), u"doc");
      EXPECT_EQ(std::u16string(root->GetAttributeValue(XT("title"))), u"\"all\" <of> & them");
      // The values, the comment, the CDATA section split at its "]]>" and the empty element.
      ASSERT_EQ(root->GetChildCount(), static_cast<int>(specialValues.size()) + 4);
      for (size_t index = 0; index < specialValues.size(); index++)
      {
        XFILEXMLELEMENT* child = root->GetChild(static_cast<int>(index));
        // The value touches its tags, so indentation adds nothing to it.
        EXPECT_EQ(Text(child->GetValue()), specialValues[index]);
        EXPECT_EQ(std::u16string(child->GetAttributeValue(XT("a"))), specialValues[index]);
      }
      const int count = static_cast<int>(specialValues.size());
      EXPECT_EQ(root->GetChild(count)->GetType(), XFILEXMLELEMENTTYPE_COMMENT);
      EXPECT_EQ(root->GetChild(count + 1)->GetType(), XFILEXMLELEMENTTYPE_CDATA);
      EXPECT_EQ(root->GetChild(count + 2)->GetType(), XFILEXMLELEMENTTYPE_CDATA);
      EXPECT_EQ(Text(root->GetChild(count + 1)->GetValue()) + Text(root->GetChild(count + 2)->GetValue()),
                u"if (a[b[0]]> c) x = \"<&>\";");
      EXPECT_EQ(Text(root->GetChild(count + 3)->GetName()), u"empty");
    }
  }
}

TEST_F(XFileXMLFilesTest, ReferencesDecodeAsXmllintDecodesThem)
{
  if (!HaveCommand("xmllint"))
  {
    GTEST_SKIP() << "xmllint (libxml2-utils) is not installed";
  }
  const std::string path = Path("entities.xml");
  WriteBytes(path, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                   "<r a=\"&lt;&#x41;&amp;&#66;&gt;&quot;&apos;\" s='&apos;x > \"y\"' n=\"2\">"
                   "<t>&lt;x&gt; &amp;amp; &#233;&#x4E2D; a&gt;b \"q\" 'p'</t></r>\n");
  int status;
  // xmllint ends what it prints with a line feed of its own.
  std::string attribute = RunCommand("xmllint --xpath 'string(/r/@a)' " + Quote(path), status);
  ASSERT_EQ(status, 0);
  ASSERT_EQ(attribute.back(), '\n');
  attribute.pop_back();
  std::string text = RunCommand("xmllint --xpath 'string(/r/t)' " + Quote(path), status);
  ASSERT_EQ(status, 0);
  ASSERT_EQ(text.back(), '\n');
  text.pop_back();
  // A single-quoted value, and the double-quoted one after it.
  std::string single = RunCommand("xmllint --xpath 'string(/r/@s)' " + Quote(path), status);
  ASSERT_EQ(status, 0);
  ASSERT_EQ(single.back(), '\n');
  single.pop_back();
  std::string next = RunCommand("xmllint --xpath 'string(/r/@n)' " + Quote(path), status);
  ASSERT_EQ(status, 0);
  ASSERT_EQ(next, "2\n");

  XFILEXML xml;
  ASSERT_TRUE(Read(xml, path));
  ASSERT_NE(xml.GetRoot(), nullptr);
  EXPECT_EQ(UTF8(xml.GetRoot()->GetAttributeValue(XT("a"))), attribute);
  XSTRING value;
  EXPECT_TRUE(xml.GetRoot()->GetAttributeValue(XT("s"), value));
  EXPECT_EQ(UTF8(Text(&value)), single);
  EXPECT_TRUE(xml.GetRoot()->GetAttributeValue(XT("n"), value));
  EXPECT_EQ(UTF8(Text(&value)), "2");
  ASSERT_EQ(xml.GetRoot()->GetChildCount(), 1);
  EXPECT_EQ(UTF8(Text(xml.GetRoot()->GetChild(0)->GetValue())), text);
}

TEST_F(XFileXMLFilesTest, ReadingFailsClearly)
{
  XFILEXML xml;
  EXPECT_FALSE(xml.ReadAndParse());
  EXPECT_FALSE(xml.WriteFile(false));
  XPATH missing(Path("missing.xml").c_str());
  EXPECT_FALSE(xml.Open(missing, true));

  // An empty file, and one of a byte order mark alone, hold no element.
  for (const char* bytes : {"", "\xEF\xBB\xBF"})
  {
    WriteBytes(Path("empty.xml"), bytes);
    traced.clear();
    EXPECT_FALSE(Read(xml, Path("empty.xml")));
    EXPECT_EQ(xml.GetRoot(), nullptr);
    ASSERT_EQ(traced.size(), 1u);
    EXPECT_EQ(traced.back().rfind("XFILEXML::ParseLines: the document holds no element", 0), 0u)
        << traced.back();
  }

  std::string deep;
  for (int level = 0; level <= XFILEXML::MAXDEPTH; level++)
  {
    deep += "<d>";
  }
  WriteBytes(Path("deep.xml"), deep);
  traced.clear();
  EXPECT_FALSE(Read(xml, Path("deep.xml")));
  EXPECT_EQ(xml.GetRoot(), nullptr);
  ASSERT_FALSE(traced.empty());
  EXPECT_NE(traced.back().find("XFILEXML::ParseLines"), std::string::npos) << traced.back();
}

// A text on one line of an outline: backslashes, carriage returns, line feeds and tabs as escapes.
std::string Escaped(const std::u16string& text)
{
  std::string escaped;
  for (char character : UTF8(text))
  {
    switch (character)
    {
    case '\\':
      escaped += "\\\\";
      break;
    case '\r':
      escaped += "\\r";
      break;
    case '\n':
      escaped += "\\n";
      break;
    case '\t':
      escaped += "\\t";
      break;
    default:
      escaped += character;
      break;
    }
  }
  return escaped;
}

// The element names and attributes of a document in document order, one element a line, as
// "name attribute=value ...", and the text of elements without children; a comment as a line
// "!--" and its text, a CDATA section as "![CDATA[" and its text.
std::string Outline(XFILEXMLELEMENT* element)
{
  std::string outline;
  if (element && element->GetType() == XFILEXMLELEMENTTYPE_COMMENT)
  {
    return "!--" + Escaped(Text(element->GetValue())) + "\n";
  }
  if (element && element->GetType() == XFILEXMLELEMENTTYPE_CDATA)
  {
    return "![CDATA[" + Escaped(Text(element->GetValue())) + "\n";
  }
  if (!element || element->GetType() != XFILEXMLELEMENTTYPE_NORMAL)
  {
    return outline;
  }
  outline += UTF8(Text(element->GetName()));
  std::vector<std::string> attributes;
  for (int index = 0; index < element->GetAttributeCount(); index++)
  {
    XFILEXMLATTRIBUTE* attribute = element->GetAttribute(index);
    attributes.push_back(UTF8(Text(attribute->GetName())) + "=" + Escaped(Text(attribute->GetValue())));
  }
  std::sort(attributes.begin(), attributes.end());
  for (const std::string& attribute : attributes)
  {
    outline += " " + attribute;
  }
  if (!element->GetChildCount())
  {
    outline += " |" + Escaped(Text(element->GetValue()));
  }
  outline += "\n";
  for (int index = 0; index < element->GetChildCount(); index++)
  {
    outline += Outline(element->GetChild(index));
  }
  return outline;
}

// The outline without its comment lines: a page skips comments.
std::string WithoutComments(const std::string& outline)
{
  std::istringstream lines(outline);
  std::string kept;
  std::string line;
  while (std::getline(lines, line))
  {
    if (line.compare(0, 3, "!--") != 0)
    {
      kept += line + "\n";
    }
  }
  return kept;
}

// The document as a failure shows it: a long one by its start and end.
std::string Shown(const std::string& text)
{
  const size_t kept = 60;
  if (text.size() <= 3 * kept)
  {
    return text;
  }
  return text.substr(0, kept) + " ... (" + std::to_string(text.size()) + " bytes) ... " +
         text.substr(text.size() - kept);
}

// The same outline made by Python's XML reader (expat), taking only the attributes the file
// writes (not the defaults of a DTD, which the reader does not know). Text, comments and CDATA
// sections keep their line breaks, CR LF read as one line feed.
const char* outlineScript = R"(
import sys, xml.parsers.expat
def escaped(text):
    return text.replace('\\', '\\\\').replace('\r', '\\r').replace('\n', '\\n').replace('\t', '\\t')
def outline(source):
    parser = xml.parsers.expat.ParserCreate()
    parser.specified_attributes = True
    out, stack, cdata = [], [], []
    def start(name, attributes):
        if stack:
            stack[-1]['leaf'] = False
        line = name + ''.join(' ' + a for a in sorted(k + '=' + escaped(v) for k, v in attributes.items()))
        stack.append({'line': len(out), 'leaf': True, 'text': ''})
        out.append(line)
    def end(name):
        element = stack.pop()
        if element['leaf']:
            text = element['text']
            out[element['line']] += ' |' + (escaped(text) if text.strip() else '')
    def data(text):
        if cdata:
            cdata[-1] += text
        elif stack:
            stack[-1]['text'] += text
    def comment(text):
        if stack:
            stack[-1]['leaf'] = False
            out.append('!--' + escaped(text))
    def startcdata():
        if stack:
            stack[-1]['leaf'] = False
            cdata.append('')
    def endcdata():
        if cdata:
            out.append('![CDATA[' + escaped(cdata.pop()))
    parser.StartElementHandler = start
    parser.EndElementHandler = end
    parser.CharacterDataHandler = data
    parser.CommentHandler = comment
    parser.StartCdataSectionHandler = startcdata
    parser.EndCdataSectionHandler = endcdata
    with open(source, 'rb') as file:
        parser.ParseFile(file)
    return '\n'.join(out) + '\n'
# Pairs of an XML file and the file that receives its outline.
for source, target in zip(sys.argv[1::2], sys.argv[2::2]):
    with open(target, 'wb') as file:
        file.write(outline(source).encode('utf-8'))
)";

// Python's outline of each file, from one run of Python for all of them (starting a process from a
// sanitized test is slow); none when Python fails.
std::vector<std::string> ExpatOutlines(const std::string& folder, const std::vector<std::string>& paths)
{
  const std::string script = folder + "/outline.py";
  std::ofstream(script, std::ios::binary) << outlineScript;
  std::string command = "python3 " + Quote(script);
  for (size_t file = 0; file < paths.size(); file++)
  {
    command += " " + Quote(paths[file]) + " " + Quote(folder + "/outline" + std::to_string(file));
  }
  int status;
  RunCommand(command, status);
  std::vector<std::string> outlines;
  for (size_t file = 0; status == 0 && file < paths.size(); file++)
  {
    std::ifstream in(folder + "/outline" + std::to_string(file), std::ios::binary);
    outlines.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return outlines;
}

// The outline of the tree is the expected one; compared line by line, since a whole-text difference
// of a large file is too slow to print.
void ExpectOutline(XFILEXMLELEMENT* root, const std::string& expected)
{
  std::istringstream ours(Outline(root));
  std::istringstream theirs(expected);
  std::string ourLine;
  std::string theirLine;
  int line = 1;
  bool more = true;
  while (more)
  {
    const bool haveOurs = static_cast<bool>(std::getline(ours, ourLine));
    const bool haveTheirs = static_cast<bool>(std::getline(theirs, theirLine));
    more = haveOurs && haveTheirs;
    if (haveOurs != haveTheirs || ourLine != theirLine)
    {
      ADD_FAILURE() << "element " << line << ": " << (haveOurs ? ourLine : "(none)") << "\n expected "
                    << (haveTheirs ? theirLine : "(none)");
      break;
    }
    line++;
  }
}

TEST_F(XFileXMLFilesTest, DebianPackageFilesReadLikePythonReadsThem)
{
  if (!HaveCommand("python3"))
  {
    GTEST_SKIP() << "python3 is not installed";
  }
  std::vector<std::string> paths = {"/etc/fonts/fonts.conf", "/usr/share/mime/packages/freedesktop.org.xml"};
  for (const char* folderName : {"/etc/fonts/conf.d", "/usr/share/fontconfig/conf.avail"})
  {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folderName, error))
    {
      if (entry.path().extension() == ".conf")
      {
        paths.push_back(entry.path().string());
      }
    }
  }
  std::vector<std::string> present;
  for (const std::string& path : paths)
  {
    if (std::filesystem::is_regular_file(path))
    {
      present.push_back(path);
    }
  }
  if (present.empty())
  {
    GTEST_SKIP() << "none of the packages' XML files is installed";
  }
  const std::vector<std::string> outlines = ExpatOutlines(folder, present);
  ASSERT_EQ(outlines.size(), present.size());
  for (size_t file = 0; file < present.size(); file++)
  {
    SCOPED_TRACE(present[file]);
    XFILEXML xml;
    ASSERT_TRUE(Read(xml, present[file]));
    ExpectOutline(xml.GetRoot(), outlines[file]);
  }
}

// A quote opens a value only where one starts, after an equals sign: apostrophes and quotes in
// processing instructions, comments, CDATA sections and text are no quotes, a quoted value holds the
// other quote and a '>', and a line break or a tab inside a tag, values included, reads as one blank.
// Line breaks in text, comments and CDATA sections stay, CR LF as one line feed and an LF followed by
// a CR as two, wherever the text file's read blocks split them. The document reader and, where the
// page reads the same (it keeps text as written and entities as they are), the page reader read each
// document as expat does, and the same reader reads it again the same.
TEST_F(XFileXMLFilesTest, QuotesOpenValuesOnlyWhereAValueStarts)
{
  if (!HaveCommand("python3"))
  {
    GTEST_SKIP() << "python3 is not installed";
  }
  const struct
  {
    std::string text;
    bool page;
  } documents[] = {
      {"<r><?pi don't?><a b=\"1\"/></r>", true},
      {"<?xml version=\"1.0\"?><?note it's fine?><r a=\"1\"/>", true},
      {"<?xml version=\"1.0\"\r\nencoding=\"UTF-8\"?>\n<r><?pi a > \"b ' c?><c d='1'/></r>", true},
      {"<r a=\"line1\nline2\" b='x\r\ny' c=\"\n\"><c/></r>", true},
      {"<r\na=\"1\"\r\nb='2'\n/>", true},
      {"<r a=\"x > y\" b='p > q'><c e=\">\"/></r>", true},
      {"<r a='say \"hi\"' b=\"it's\" c='' d=\"\"/>", true},
      {"<r><!-- it's \"odd --><a b=\"1\"/></r>", true},
      {"<r><![CDATA[it's \"x]]><a b='2'/></r>", true},
      {"<r><a>don't</a><b c=\"1\">it's \"q\"</b></r>", true},
      {"<r><t>hello\nworld</t></r>", true},
      {"<r><t>hello\r\nworld</t><u>a\rb\r\n\r\nc</u></r>", false},
      {"<r>\n  <t>\n    two\n    lines\n  </t>\n</r>\n", true},
      {"<r><!--a\nb\r\nc--><![CDATA[d\ne]]><x/></r>", false},
      {"<r><!--\n  note\n--><![CDATA[\n<x>\n]]><y>\n</y></r>", true},
      {"<r><t>line&#10;break&#13;&#10;</t></r>", false},
      {"<r a=\"x\ty\" b='\t' c=\"\t\n\t\"\td=\"1\"><c e=\"a\t\tb\"/></r>", true},
      {"<r\ta=\"1\"\t/>", true},
      {"<r a=\"x&#9;y\" b=\"p&#10;q\"/>", false},
      {"<?xml version=\"1.0\"\tencoding=\"UTF-8\"?><r/>", true},
      // An LF followed by a CR is two line breaks, the CR a lone one or the first of a CR LF.
      {"<r><t>a\n\rb</t><!--c\n\rd--><![CDATA[e\n\rf]]><u v=\"x\n\ry\"/></r>", false},
      {"<r><t>a\r\r\nb</t><u>a\n\r\nb</u><v>a\n\r\n\rb</v><w>a\n\r\r\nb</w><x>a\n\n\rb</x></r>", false},
      {"<r><t>a\r</t><u>\n\ra</u><v>a\n\r</v><w>\n\r</w><x>a\r\r</x></r>", false},
      {"<r><!--\n\r\n--><!--c\n\r--><![CDATA[\r\r\n]]><![CDATA[e\n\r]]><y/></r>\n\r", false},
      {"<r\n\ra=\"1\"\n\r\nb='2'\n\r/>\n\r", true},
      {"<r a=\"x\n\ry\" b=\"x\r\r\ny\" c=\"x\n\r\ny\" d=\"x\r\" e=\"\n\r\" f='\n\r\n\r'/>", true},
      {"<?xml version=\"1.0\"\n\rencoding=\"UTF-8\"?>\n\r<r a=\"1\n\r\"><?pi a\n\rb?><c/></r>\n\r", true},
      // A line end split between two read blocks of the text file.
      {"<r>" + std::string(XFILETXT::BLOCKSIZE - 8, ' ') + "<t>a\n\rb</t></r>", false},
      {"<r>" + std::string(XFILETXT::BLOCKSIZE - 8, ' ') + "<t>a\r\nb</t></r>", false},
      {"<r>" + std::string(XFILETXT::BLOCKSIZE - 8, ' ') + "<t>a\n\r\nb</t></r>", false},
      {"<r>" + std::string(XFILETXT::BLOCKSIZE - 9, ' ') + "<t>a\n\r\nb</t></r>", false},
      {"<r>" + std::string(XFILETXT::BLOCKSIZE - 11, ' ') + "<u v=\"x\n\ry\"/></r>", true},
  };
  std::vector<std::string> paths;
  for (size_t index = 0; index < std::size(documents); index++)
  {
    paths.push_back(Path(("quotes" + std::to_string(index) + ".xml").c_str()));
    WriteBytes(paths.back(), documents[index].text);
  }
  const std::vector<std::string> outlines = ExpatOutlines(folder, paths);
  ASSERT_EQ(outlines.size(), std::size(documents));
  for (size_t index = 0; index < std::size(documents); index++)
  {
    SCOPED_TRACE(Shown(documents[index].text));
    XFILEXML document;
    for (int time = 0; time < 2; time++)
    {
      EXPECT_TRUE(Read(document, paths[index]));
      ExpectOutline(document.GetRoot(), outlines[index]);
    }
    XFILEXML2 page;
    for (int time = 0; documents[index].page && time < 2; time++)
    {
      EXPECT_TRUE(Read(page, paths[index]));
      ExpectOutline(page.GetRoot(), WithoutComments(outlines[index]));
    }
  }
}
