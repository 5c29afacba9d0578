// The page reader: the whole file as one text, comments skipped whatever they hold, text and
// attribute values left as the file has them.
#include "XFileXML2.h"
#include "XLinuxFactory.h"
#include "XTrace.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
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

class XFileXML2Test : public testing::Test
{
protected:
  void SetUp() override
  {
    XFACTORY::SetInstance(&factory);
    traced.clear();
    XTRACE::SetSink(CaptureTrace);
    char pattern[] = "/tmp/ostrel-page-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
  }

  void TearDown() override
  {
    XTRACE::SetSink(nullptr);
    XFACTORY::SetInstance(nullptr);
    std::filesystem::remove_all(folder);
  }

  // Writes the bytes as a file and reads it with the reader given.
  bool Read(XFILEXML& xml, const std::string& bytes)
  {
    const std::string path = folder + "/page.html";
    std::ofstream(path, std::ios::binary) << bytes;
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

const char* page = "<html>\r\n"
                   "<!-- <div id=\"old\">x > y</div> -->\r\n"
                   "<body class=\"a&amp;b\">\r\n"
                   "<p>first\r\nsecond &lt;b&gt;</p><!----><!-->"
                   "<p>x<!-- no end</p>\r\n"
                   "</body>\r\n"
                   "</html>\r\n";
} // namespace

TEST_F(XFileXML2Test, PageCommentsAreSkippedAndTextStaysAsWritten)
{
  XFILEXML2 xml;
  ASSERT_TRUE(Read(xml, page));
  XFILEXMLELEMENT* root = xml.GetRoot();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(Text(root->GetName()), u"html");
  // The comment that holds a whole element is no node, nor is the element inside it.
  ASSERT_EQ(root->GetChildCount(), 1);
  XFILEXMLELEMENT* body = root->GetChild(0);
  EXPECT_EQ(Text(body->GetName()), u"body");
  // Entities are the page layer's to decode.
  EXPECT_EQ(std::u16string(body->GetAttributeValue(XT("class"))), u"a&amp;b");
  ASSERT_EQ(body->GetChildCount(), 2);
  // Line ends are part of the text.
  EXPECT_EQ(Text(body->GetChild(0)->GetValue()), u"first\r\nsecond &lt;b&gt;");
  // A comment without its end loses only its '<'.
  EXPECT_EQ(Text(body->GetChild(1)->GetValue()), u"x!-- no end");
  EXPECT_EQ(xml.GetLineCount(), 0);
  ASSERT_FALSE(traced.empty());
  EXPECT_EQ(traced.back().rfind("XML Decoded in ", 0), 0u) << traced.back();
}

TEST_F(XFileXML2Test, TheDocumentReaderKeepsThatCommentAsANode)
{
  XFILEXML xml;
  // To the document reader "<!-->" opens a comment that runs to the end: body and html are never
  // closed, and it refuses the page.
  EXPECT_FALSE(Read(xml, page));
  EXPECT_EQ(xml.GetRoot(), nullptr);
  const std::string text(page);
  ASSERT_TRUE(Read(xml, text.substr(0, text.find("<p>")) + "</body></html>"));
  XFILEXMLELEMENT* root = xml.GetRoot();
  ASSERT_NE(root, nullptr);
  ASSERT_EQ(root->GetChildCount(), 2);
  EXPECT_EQ(root->GetChild(0)->GetType(), XFILEXMLELEMENTTYPE_COMMENT);
  EXPECT_EQ(Text(root->GetChild(0)->GetValue()), u" <div id=\"old\">x > y</div> ");
  EXPECT_EQ(std::u16string(root->GetChild(1)->GetAttributeValue(XT("class"))), u"a&b");
}

// A page reads single-quoted values as written, as it reads double-quoted ones, and closes the open
// element with whatever end tag comes, as HTML pages may be written; the document reader refuses
// the mismatched end tag.
TEST_F(XFileXML2Test, SingleQuotesAndLooseEndTags)
{
  const std::string text = "<html><body id='b' title='x > \"y\" &amp;' class=\"c\">\r\n"
                           "<p>one</div><p a='1'b=\"2\">two</p></body></html>";
  XFILEXML2 xml;
  ASSERT_TRUE(Read(xml, text));
  XFILEXMLELEMENT* root = xml.GetRoot();
  ASSERT_NE(root, nullptr);
  ASSERT_EQ(root->GetChildCount(), 1);
  XFILEXMLELEMENT* body = root->GetChild(0);
  ASSERT_EQ(body->GetAttributeCount(), 3);
  EXPECT_EQ(std::u16string(body->GetAttributeValue(XT("id"))), u"b");
  EXPECT_EQ(std::u16string(body->GetAttributeValue(XT("title"))), u"x > \"y\" &amp;");
  EXPECT_EQ(std::u16string(body->GetAttributeValue(XT("class"))), u"c");
  ASSERT_EQ(body->GetChildCount(), 2);
  EXPECT_EQ(Text(body->GetChild(0)->GetValue()), u"one");
  EXPECT_EQ(std::u16string(body->GetChild(1)->GetAttributeValue(XT("a"))), u"1");
  EXPECT_EQ(std::u16string(body->GetChild(1)->GetAttributeValue(XT("b"))), u"2");
  EXPECT_EQ(Text(body->GetChild(1)->GetValue()), u"two");

  XFILEXML document;
  traced.clear();
  EXPECT_FALSE(Read(document, text));
  EXPECT_EQ(document.GetRoot(), nullptr);
  ASSERT_EQ(traced.size(), 1u);
  EXPECT_NE(traced.back().find("XFILEXML::ParseLines: the end tag </div>"), std::string::npos)
      << traced.back();
}

// An unquoted value runs to white space or the tag's end, apostrophes included, and what follows it
// stays markup; a line break in a quoted value reads as one blank, whichever way the page ends its
// lines; a page that ends inside a quoted value is refused.
TEST_F(XFileXML2Test, ApostrophesInUnquotedValuesAndLineBreaksInValues)
{
  XFILEXML2 xml;
  ASSERT_TRUE(Read(xml, "<html><body><img alt=don't src=\"a.png\"/>\r\n"
                        "<p id=x title=\"one\r\ntwo\rthree\nfour\">it's</p><p class=c'd>e</p></body></html>"));
  ASSERT_NE(xml.GetRoot(), nullptr);
  ASSERT_EQ(xml.GetRoot()->GetChildCount(), 1);
  XFILEXMLELEMENT* body = xml.GetRoot()->GetChild(0);
  ASSERT_EQ(body->GetChildCount(), 3);
  XFILEXMLELEMENT* img = body->GetChild(0);
  EXPECT_EQ(Text(img->GetName()), u"img");
  EXPECT_EQ(std::u16string(img->GetAttributeValue(XT("alt"))), u"don't");
  EXPECT_EQ(std::u16string(img->GetAttributeValue(XT("src"))), u"a.png");
  XFILEXMLELEMENT* p = body->GetChild(1);
  EXPECT_EQ(std::u16string(p->GetAttributeValue(XT("id"))), u"x");
  EXPECT_EQ(std::u16string(p->GetAttributeValue(XT("title"))), u"one two three four");
  EXPECT_EQ(Text(p->GetValue()), u"it's");
  EXPECT_EQ(std::u16string(body->GetChild(2)->GetAttributeValue(XT("class"))), u"c'd");
  EXPECT_EQ(Text(body->GetChild(2)->GetValue()), u"e");

  traced.clear();
  EXPECT_FALSE(Read(xml, "<html></html>\r\n<p title='x\r\n"));
  EXPECT_EQ(xml.GetRoot(), nullptr);
  ASSERT_EQ(traced.size(), 1u);
  EXPECT_NE(traced.back().find("XFILEXML::ParseLines: the document ends inside a quoted value"),
            std::string::npos)
      << traced.back();
}

TEST_F(XFileXML2Test, EncodingsFromTheByteOrderMark)
{
  const std::u16string text = u"<p a=\"\u00e9\">\u4e2d\n</p>";
  std::string utf8 = "\xEF\xBB\xBF<p a=\"\xC3\xA9\">\xE4\xB8\xAD\n</p>";
  std::string big = "\xFE\xFF";
  std::string little = "\xFF\xFE";
  for (XCHAR character : text)
  {
    big += static_cast<char>(character >> 8);
    big += static_cast<char>(character & 0xFF);
    little += static_cast<char>(character & 0xFF);
    little += static_cast<char>(character >> 8);
  }
  // A trailing odd byte of a 16-bit file is no character.
  for (const std::string& bytes : {utf8, big, little, little + "x"})
  {
    XFILEXML2 xml;
    ASSERT_TRUE(Read(xml, bytes));
    ASSERT_NE(xml.GetRoot(), nullptr);
    EXPECT_EQ(std::u16string(xml.GetRoot()->GetAttributeValue(XT("a"))), u"\u00e9");
    EXPECT_EQ(Text(xml.GetRoot()->GetValue()), u"\u4e2d\n");
  }
}

TEST_F(XFileXML2Test, FailuresAreClear)
{
  XFILEXML2 xml;
  EXPECT_FALSE(xml.ReadAndParse());
  ASSERT_FALSE(traced.empty());
  EXPECT_NE(traced.back().find("XFILEXML2::ReadAndParse"), std::string::npos);

  traced.clear();
  EXPECT_FALSE(Read(xml, ""));
  EXPECT_EQ(xml.GetRoot(), nullptr);
  ASSERT_FALSE(traced.empty());
  EXPECT_NE(traced.back().find("XFILEXML2::ReadAndParse"), std::string::npos);

  // A page cut short.
  traced.clear();
  EXPECT_FALSE(Read(xml, "<html>\r\n<body>\r\n<div id=\"hud\"></div>\r\n"));
  EXPECT_EQ(xml.GetRoot(), nullptr);
  ASSERT_EQ(traced.size(), 1u);
  EXPECT_NE(traced.back().find("XFILEXML::ParseLines"), std::string::npos);

  // Pages without any element.
  for (const char* bytes : {"hello", "</html>", "<!-- <html></html> -->", "<!DOCTYPE html>\r\n",
                            "<html class=\"x", "<html class='x>"})
  {
    SCOPED_TRACE(bytes);
    traced.clear();
    EXPECT_FALSE(Read(xml, bytes));
    EXPECT_EQ(xml.GetRoot(), nullptr);
    ASSERT_EQ(traced.size(), 1u);
    EXPECT_NE(traced.back().find("XFILEXML::ParseLines: the document holds no element"), std::string::npos)
        << traced.back();
  }

  std::string deep;
  for (int level = 0; level <= XFILEXML::MAXDEPTH; level++)
  {
    deep += "<div>";
  }
  EXPECT_FALSE(Read(xml, deep));
  EXPECT_EQ(xml.GetRoot(), nullptr);
}

TEST_F(XFileXML2Test, LargeRealFileHasTheElementsTheDocumentReaderFinds)
{
  const char* path = "/usr/share/mime/packages/freedesktop.org.xml";
  if (!std::filesystem::is_regular_file(path))
  {
    GTEST_SKIP() << path << " (shared-mime-info) is not installed";
  }
  XPATH xpath(path);
  XFILEXML document;
  ASSERT_TRUE(document.Open(xpath, true));
  ASSERT_TRUE(document.ReadAndParse());
  XFILEXML2 page;
  ASSERT_TRUE(page.Open(xpath, true));
  ASSERT_TRUE(page.ReadAndParse());
  ASSERT_TRUE(document.GetRoot() && page.GetRoot());
  EXPECT_EQ(Text(page.GetRoot()->GetName()), u"mime-info");
  int elements = 0;
  for (int index = 0; index < document.GetRoot()->GetChildCount(); index++)
  {
    elements += document.GetRoot()->GetChild(index)->GetType() == XFILEXMLELEMENTTYPE_NORMAL;
  }
  EXPECT_EQ(page.GetRoot()->GetChildCount(), elements);
}
