// What the font tests share: the Debian font files they read (installed by scripts/install-deps),
// fontTools as the independent reader of names, metrics and kerning, the builder and platform factory
// the glyph meshes need, and temporary files for hostile variants of a font.
#pragma once

#include "GRPObjectBuilder.h"
#include "XLinuxFactory.h"
#include "XString.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fonttest
{
const char* const DEJAVUSANS = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const DEJAVUSANSBOLD = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
const char* const DEJAVUSANSOBLIQUE = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Oblique.ttf";
const char* const LIBERATIONSANS = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
const char* const LIBERATIONMONO = "/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf";
const char* const FREESANS = "/usr/share/fonts/opentype/freefont/FreeSans.otf";
const std::string TINYTTF = std::string(OSTREL_TEST_DATA) + "/fonts/tiny.ttf";
const std::string TINYOTF = std::string(OSTREL_TEST_DATA) + "/fonts/tiny.otf";
const std::string COMPOSITETTF = std::string(OSTREL_TEST_DATA) + "/fonts/composite.ttf";
const std::string DEFAULTFONT = std::string(OSTREL_RESOURCES) + "/fonts/arial.ttf";

// The platform factory (files, mutexes) for the whole program; the builder goes after each test.
class FontEnvironment : public ::testing::Environment
{
public:
  void SetUp() override { XFACTORY::SetInstance(&factory); }
  void TearDown() override
  {
    GRPOBJECTBUILDER::DelInstance();
    XFACTORY::SetInstance(nullptr);
  }

private:
  XLINUXFACTORY factory;
};

inline XSTRING Wide(const std::string& text)
{
  return XSTRING(text.c_str());
}

inline std::vector<uint8_t> ReadBytes(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A file in the temporary folder holding the bytes, removed with the object.
class TEMPFILE
{
public:
  TEMPFILE(const std::vector<uint8_t>& bytes, const char* suffix = ".ttf")
  {
    char pattern[] = "/tmp/ostrel-fontXXXXXX";
    const int descriptor = mkstemp(pattern);
    path = std::string(pattern) + suffix;
    if (descriptor >= 0)
    {
      close(descriptor);
      unlink(pattern);
    }
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  ~TEMPFILE() { unlink(path.c_str()); }
  TEMPFILE(const TEMPFILE&) = delete;
  TEMPFILE& operator=(const TEMPFILE&) = delete;
  std::string path;
};

// What fontTools reads from a font, in font units: "name.<id>", "ascent", "descent", "linegap",
// "unitsPerEm", "advance.<code>", "bearing.<code>", "kern.<code>.<code>" (0 when the pair or the table
// is absent). Codes are decimal character codes.
inline std::map<std::string, std::string> FontToolsReference(const char* font, const std::u16string& characters,
                                                             const std::vector<std::u16string>& pairs)
{
  std::ostringstream script;
  script << "import sys\n"
            "from fontTools.ttLib import TTFont\n"
            "f = TTFont(sys.argv[1])\n"
            "cmap = f.getBestCmap()\n"
            "for i in (1, 2):\n"
            "    print('name.%d %s' % (i, f['name'].getDebugName(i)))\n"
            "print('ascent', f['hhea'].ascent)\n"
            "print('descent', f['hhea'].descent)\n"
            "print('linegap', f['hhea'].lineGap)\n"
            "print('unitsPerEm', f['head'].unitsPerEm)\n"
            "pairs = {}\n"
            "if 'kern' in f:\n"
            "    pairs = f['kern'].kernTables[0].kernTable\n"
            "for code in [int(c) for c in sys.argv[2].split(',')]:\n"
            "    advance, bearing = f['hmtx'][cmap.get(code, '.notdef')]\n"
            "    print('advance.%d %d' % (code, advance))\n"
            "    print('bearing.%d %d' % (code, bearing))\n"
            "for pair in sys.argv[3].split(','):\n"
            "    a, b = [int(c) for c in pair.split(':')]\n"
            "    print('kern.%d.%d %d' % (a, b, pairs.get((cmap.get(a), cmap.get(b)), 0)))\n";
  std::string codes;
  for (char16_t character : characters)
    codes += (codes.empty() ? "" : ",") + std::to_string(static_cast<int>(character));
  std::string pairlist;
  for (const std::u16string& pair : pairs)
    pairlist += (pairlist.empty() ? "" : ",") + std::to_string(static_cast<int>(pair[0])) + ":" +
                std::to_string(static_cast<int>(pair[1]));
  const std::string scriptpath = "/tmp/ostrel-fonttools-" + std::to_string(getpid()) + ".py";
  {
    std::ofstream out(scriptpath);
    out << script.str();
  }
  const std::string command = "/usr/bin/python3 " + scriptpath + " '" + font + "' " + codes + " " + pairlist;
  std::map<std::string, std::string> values;
  FILE* pipe = popen(command.c_str(), "r");
  char line[512];
  while (pipe && fgets(line, sizeof(line), pipe))
  {
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
      text.pop_back();
    const size_t blank = text.find(' ');
    if (blank != std::string::npos)
      values[text.substr(0, blank)] = text.substr(blank + 1);
  }
  if (pipe)
    pclose(pipe);
  unlink(scriptpath.c_str());
  return values;
}

inline std::string Narrow(const XSTRING& text)
{
  std::string result;
  for (int index = 0; index < text.GetSize(); index++)
    result += static_cast<char>(text.Get()[index]);
  return result;
}
} // namespace fonttest
