// Failure sweeps of the file-format readers of the foundation: the XML document, the INI file and the
// zip archive, each read from a small fixture with every failable allocation failing in turn and cut
// at every length, from a file and from a memory file (see tests/sweep/ReaderSweep.h). An archive cut
// short must be refused; the XML reader refuses a cut that leaves elements open and reads one after
// the root's end, and an INI file cut short is a shorter INI file, so a cut of either that loads
// loads what it holds, the same from a file and from memory.
#include "FileTestSupport.h"
#include "ReaderSweep.h"

#include "XFileCmpZip.h"
#include "XFileINI.h"
#include "XFileUnZip.h"
#include "XFileXML.h"
#include "XMemoryFile.h"

#include <memory>

namespace
{
using sweep::BYTES;
using sweep::LOADED;

// UTF-16 text as readable bytes for the descriptions: ASCII as it is, the rest as \uXXXX.
std::string Readable(const XCHAR* text)
{
  std::string out;
  for (; text && *text; text++)
  {
    if (*text < 0x80)
      out += static_cast<char>(*text);
    else
    {
      char code[8];
      snprintf(code, sizeof(code), "\\u%04x", static_cast<unsigned>(*text));
      out += code;
    }
  }
  return out;
}

XPATH PathOf(const std::string& path)
{
  return XPATH(filetest::Wide(path).c_str());
}

// ---- XML ----

// A byte-order mark, the declaration, a comment, nesting, attributes, entities in text and values, an
// empty element and text beyond ASCII.
const char* const XMLFIXTURE =
    "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
    "<!-- the roster of the demo -->\r\n"
    "<roster season=\"2\" place=\"Quai &amp; Pont\">\r\n"
    "  <fighter id=\"1\" name=\"Ada\">\r\n"
    "    <move key=\"jab\" frames=\"6\">left &lt;fast&gt;</move>\r\n"
    "    <move key=\"kick\" frames=\"12\"/>\r\n"
    "  </fighter>\r\n"
    "  <fighter id=\"2\" name=\"B\xC3\xA9x\"><note>caf\xC3\xA9 \xE2\x9C\x93</note></fighter>\r\n"
    "  <empty/>\r\n"
    "</roster>\r\n";

LOADED LoadXML(const BYTES& bytes, const std::string* path)
{
  // The file outlives the reader that reads it.
  std::unique_ptr<sweep::MEMORYFILE> memory;
  std::unique_ptr<XFILEXML> xml;
  sweep::FAILURES failures;
  xml = std::make_unique<XFILEXML>();
  bool read = false;
  if (path)
    read = xml->Open(PathOf(*path), true);
  else
  {
    memory = std::make_unique<sweep::MEMORYFILE>(bytes);
    read = memory->Get() && xml->Open(memory->Get());
  }
  read = read && xml->ReadAndParse();
  failures.End();
  if (!read)
    return std::nullopt;
  // The document as the writer lays it out holds every element, attribute and text.
  if (!xml->WriteLines(true))
    return "(not writable)";
  std::string description;
  for (int32_t line = 0; line < xml->GetLineCount(); line++)
    description += Readable(xml->GetLineText(line)) + "\n";
  return description;
}

// ---- INI ----

// Comments, blanks around names and values, an empty value, a section named twice (in two spellings),
// the section with the empty name and a line that is neither section nor key.
const char* const INIFIXTURE = "; settings of the demo\n"
                               "[SCREEN]\n"
                               "width=1280\n"
                               " height = 720 \n"
                               "\n"
                               "[Sound]\n"
                               "volume=0.8\n"
                               "muted=\n"
                               "just words\n"
                               "[]\n"
                               "orphan=yes\n"
                               "[screen]\n"
                               "depth=24\n";

LOADED LoadINI(const BYTES& bytes, const std::string* path)
{
  // The file outlives the reader that reads it.
  std::unique_ptr<sweep::MEMORYFILE> memory;
  std::unique_ptr<XFILEINI> ini;
  sweep::FAILURES failures;
  ini = std::make_unique<XFILEINI>();
  bool read = false;
  if (path)
    read = ini->Open(PathOf(*path), false);
  else
  {
    memory = std::make_unique<sweep::MEMORYFILE>(bytes);
    read = memory->Get() && ini->Open(memory->Get());
  }
  failures.End();
  if (!read)
    return std::nullopt;
  // Closing writes every section and key back in the file's own form.
  ini->Close();
  const BYTES written = path ? sweep::ReadBytes(*path) : memory->GetContent();
  return std::string(written.begin(), written.end());
}

// ---- Zip ----

// A deflated text, a folder and a stored binary entry, as Python's zipfile writes them.
BYTES ZipFixture(const std::filesystem::path& folder)
{
  const std::filesystem::path archive = folder / "fixture.zip";
  const std::string script = "import sys, zipfile\n"
                             "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                             "    stamp = (2024, 1, 2, 3, 4, 6)\n"
                             "    entry = zipfile.ZipInfo('readme.txt', stamp)\n"
                             "    entry.compress_type = zipfile.ZIP_DEFLATED\n"
                             "    z.writestr(entry, b'The quick brown fox jumps over the lazy dog. ' * 8)\n"
                             "    z.writestr(zipfile.ZipInfo('data/', stamp), b'')\n"
                             "    z.writestr(zipfile.ZipInfo('data/values.bin', stamp), bytes(range(64)))\n";
  if (filetest::RunCommand("python3 -c \"" + script + "\" '" + archive.string() + "'") != 0)
    return {};
  return sweep::ReadBytes(archive.string());
}

// Every entry walked, opened, read to its end and closed (which checks its CRC-32).
LOADED LoadZip(const BYTES& bytes, const std::string* path)
{
  // The file outlives the reader that reads it.
  std::unique_ptr<sweep::MEMORYFILE> memory;
  std::unique_ptr<XFILEUNZIP> archive;
  std::string description;
  sweep::FAILURES failures;
  archive = std::make_unique<XFILEUNZIP>();
  bool read = false;
  if (path)
    read = archive->Open(PathOf(*path));
  else
  {
    memory = std::make_unique<sweep::MEMORYFILE>(bytes);
    read = memory->Get() && archive->Open(memory->Get());
  }
  for (std::unique_ptr<XFILECMPZIP> entry(read ? archive->GotoFirstFile() : nullptr); read && entry;
       entry.reset(archive->GotoNextFile()))
  {
    description += Readable(entry->GetName()) + " " + std::to_string(entry->GetUncompressedSize()) +
                   (entry->IsDirectory() ? " folder" : "") + ":";
    read = entry->Open(XSTRING());
    uint8_t block[100];
    uint32_t count = sizeof(block);
    for (bool more = read; more; count = sizeof(block))
    {
      more = entry->Read(block, &count);
      description.append(reinterpret_cast<const char*>(block), count);
    }
    read = read && entry->IsEOF() && entry->Close();
    description += "\n";
  }
  read = read && !archive->IsDamaged();
  failures.End();
  if (!read)
    return std::nullopt;
  return description;
}

struct ROW
{
  const char* name;
  // The file name the reader is given, in the test's folder.
  const char* file;
  BYTES (*fixture)(const std::filesystem::path& folder);
  LOADED (*load)(const BYTES& bytes, const std::string* path);
  sweep::TRUNCATION truncation;
};

const ROW ROWS[] = {
    {"XML", "fixture.xml", [](const std::filesystem::path&) { return sweep::Bytes(XMLFIXTURE); }, LoadXML,
     sweep::TRUNCATION_PREFIX},
    {"INI", "fixture.ini", [](const std::filesystem::path&) { return sweep::Bytes(INIFIXTURE); }, LoadINI,
     sweep::TRUNCATION_PREFIX},
    {"Zip", "read.zip", ZipFixture, LoadZip, sweep::TRUNCATION_WHOLE},
};

class XFileSweepTest : public filetest::FilesFixture, public ::testing::WithParamInterface<ROW>
{
protected:
  void SetUp() override
  {
    FilesFixture::SetUp();
    const ROW& row = GetParam();
    reader = {row.name, Native(row.file).string(), row.fixture(root), row.load};
    ASSERT_FALSE(reader.fixture.empty());
    ASSERT_LT(reader.fixture.size(), 4096u) << "a fixture of a few hundred bytes keeps the sweep short";
  }

  sweep::READER reader;
};

TEST_P(XFileSweepTest, EveryFailedAllocationEndsInARefusalOrTheSameLoad)
{
  sweep::SweepAllocations(reader, true);
  sweep::SweepAllocations(reader, false);
}

TEST_P(XFileSweepTest, EveryCutIsRefusedOrLoadsWhatItHolds)
{
  sweep::SweepTruncations(reader, GetParam().truncation);
}

std::string RowName(const ::testing::TestParamInfo<ROW>& row)
{
  return row.param.name;
}

INSTANTIATE_TEST_SUITE_P(Readers, XFileSweepTest, ::testing::ValuesIn(ROWS), RowName);
} // namespace
