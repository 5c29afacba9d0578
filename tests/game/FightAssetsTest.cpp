// The fight's own assets as the engine reads them: the character descriptions and the overlay page
// go through the engine's XML readers and come out as Python's XML reader (expat) reads them, so no
// quote, entity or empty element of theirs is read otherwise than written.
#include "GameTestSupport.h"
#include "XFileXML.h"
#include "XFileXML2.h"
#include "XLinuxFactory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
std::string UTF8(const XSTRING* text)
{
  if (!text)
    return "<null>";
  std::string bytes(text->GetUTF8Size() + 1, '\0');
  int count = 0;
  text->ConvertToUTF8(reinterpret_cast<uint8_t*>(bytes.data()), count);
  bytes.resize(count);
  return bytes;
}

// Line ends are dropped: the description reader joins the lines of a file, the page reader keeps them.
std::string WithoutLineEnds(std::string text)
{
  text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r'; }), text.end());
  return text;
}

// Element names with their sorted attributes, one element a line in document order, and the text of
// elements without children.
std::string Outline(XFILEXMLELEMENT* element)
{
  if (!element || element->GetType() != XFILEXMLELEMENTTYPE_NORMAL)
    return "";
  std::string outline = UTF8(element->GetName());
  std::vector<std::string> attributes;
  for (int index = 0; index < element->GetAttributeCount(); index++)
  {
    XFILEXMLATTRIBUTE* attribute = element->GetAttribute(index);
    attributes.push_back(UTF8(attribute->GetName()) + "=" + UTF8(attribute->GetValue()));
  }
  std::sort(attributes.begin(), attributes.end());
  for (const std::string& attribute : attributes)
    outline += " " + attribute;
  if (!element->GetChildCount())
    outline += " |" + WithoutLineEnds(UTF8(element->GetValue()));
  outline += "\n";
  for (int index = 0; index < element->GetChildCount(); index++)
    outline += Outline(element->GetChild(index));
  return outline;
}

// The same outline from expat. Comments are no elements; an element holding one is no leaf.
const char* const OUTLINE_SCRIPT = R"(
import sys, xml.parsers.expat
def outline(source):
    parser = xml.parsers.expat.ParserCreate()
    out, stack = [], []
    def start(name, attributes):
        if stack:
            stack[-1]['leaf'] = False
        out.append(name + ''.join(' ' + a for a in sorted(k + '=' + v for k, v in attributes.items())))
        stack.append({'line': len(out) - 1, 'leaf': True, 'text': ''})
    def end(name):
        element = stack.pop()
        if element['leaf']:
            text = element['text'].replace('\n', '')
            out[element['line']] += ' |' + (text if text.strip() else '')
    def data(text):
        if stack:
            stack[-1]['text'] += text
    def other(*arguments):
        if stack:
            stack[-1]['leaf'] = False
    parser.StartElementHandler = start
    parser.EndElementHandler = end
    parser.CharacterDataHandler = data
    parser.CommentHandler = other
    with open(source, 'rb') as file:
        parser.ParseFile(file)
    return '\n'.join(out) + '\n'
sys.stdout.write(outline(sys.argv[1]))
)";

std::string Capture(const std::string& command, int& status)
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
    output.append(block, count);
  status = pclose(pipe);
  return output;
}

class FightAssetsTest : public testing::Test
{
protected:
  void SetUp() override { XFACTORY::SetInstance(&factory); }
  void TearDown() override { XFACTORY::SetInstance(nullptr); }

  std::string PythonOutline(const std::filesystem::path& path)
  {
    const std::filesystem::path script = std::filesystem::temp_directory_path() / "fight-assets-outline.py";
    std::ofstream(script) << OUTLINE_SCRIPT;
    int status;
    std::string outline = Capture("python3 '" + script.string() + "' '" + path.string() + "'", status);
    std::filesystem::remove(script);
    EXPECT_EQ(status, 0) << path;
    return outline;
  }

  static bool Read(XFILEXML& xml, const std::filesystem::path& path)
  {
    XPATH xpath(path.string().c_str());
    if (!xml.Open(xpath, true))
      return false;
    const bool read = xml.ReadAndParse();
    xml.Close();
    return read;
  }

  XLINUXFACTORY factory;
};

TEST_F(FightAssetsTest, DescriptionsAndPageReadLikePythonReadsThem)
{
  const struct
  {
    const char* name;
    bool page;
  } files[] = {{"brute.xml", false}, {"girl.xml", false}, {"interface.html", true}};
  for (const auto& file : files)
  {
    SCOPED_TRACE(file.name);
    const std::filesystem::path path = gametest::RepositoryGraphics() / file.name;
    XFILEXML description;
    XFILEXML2 page;
    XFILEXML& xml = file.page ? page : description;
    ASSERT_TRUE(Read(xml, path));
    std::istringstream ours(Outline(xml.GetRoot()));
    std::istringstream theirs(PythonOutline(path));
    std::string ourLine;
    std::string theirLine;
    int element = 1;
    while (std::getline(theirs, theirLine))
    {
      ASSERT_TRUE(std::getline(ours, ourLine)) << "element " << element << " missing: " << theirLine;
      ASSERT_EQ(ourLine, theirLine) << "element " << element;
      element++;
    }
    EXPECT_FALSE(std::getline(ours, ourLine)) << "more elements than Python reads: " << ourLine;
  }
}
} // namespace
