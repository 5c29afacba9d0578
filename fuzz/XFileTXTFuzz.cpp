// Fuzz program of the text-file reader: any bytes as a file in memory, read in the format and line end the
// file itself gives, each line told with its line end, then written back; UTF-16 text must read back as
// the same lines. The same bytes are also split as a buffer.
#include "FuzzFile.h"

#include "XBuffer.h"
#include "XFileTXT.h"

#include <string>
#include <vector>

namespace
{
std::vector<std::u16string> Lines(const XFILETXT& text)
{
  std::vector<std::u16string> lines;
  for (int32_t index = 0; index < text.GetLineCount(); index++)
  {
    // The writer stops a line at its first 0 character, so the comparison does too.
    lines.emplace_back(text.GetLineText(index));
  }
  return lines;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzzfile::Start("input.txt");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  fuzzfile::MEMORYINPUT input(data, size);
  std::vector<std::u16string> read;
  XFILETXTFORMAT format = XFILETXTFORMAT_UNKNOWN;
  {
    XFILETXT text;
    if (!input.Get() || !text.Open(input.Get()))
    {
      return 0;
    }
    text.SetFormat(XFILETXTFORMAT_UNKNOWN);
    text.SetLineEndType(XFILETXTTYPELF_UNKNOWN);
    XVECTOR<XFILETXTTYPELF> lineEnds;
    if (!text.ReadAll(&lineEnds))
    {
      return 0;
    }
    format = text.GetFormat();
    read = Lines(text);
    // One line end a line, and only the last line may lack one.
    if (lineEnds.GetSize() != read.size())
    {
      __builtin_trap();
    }
    for (uint32_t index = 0; index + 1 < lineEnds.GetSize(); index++)
    {
      if (lineEnds.FastGet(index) == XFILETXTTYPELF_UNKNOWN)
      {
        __builtin_trap();
      }
    }
    XSTRING all;
    text.GetAllText(all, 1, 3);
    XBUFFER exported;
    text.ExportLines(exported, 0, 2);
    text.WriteAll();
    text.Close();
  }
  // UTF-16 decoding loses nothing, so what was written must read back line for line; a file of the
  // two-byte mark alone reads as ASCII, since the mark needs three readable bytes.
  const std::vector<uint8_t> written = input.Content();
  if ((format == XFILETXTFORMAT_UTF16_BE || format == XFILETXTFORMAT_UTF16_LE) && written.size() > 2)
  {
    fuzzfile::MEMORYINPUT copy(written.data(), written.size());
    XFILETXT again;
    if (copy.Get() && again.Open(copy.Get()) && again.ReadAll() && Lines(again) != read)
    {
      __builtin_trap();
    }
  }

  if (size)
  {
    XBUFFER buffer;
    buffer.Add(data, static_cast<uint32_t>(size));
    XFILETXT split;
    split.FillFromBuffer(static_cast<XFILETXTFORMAT>(1 + data[0] % 4), buffer);
  }
  return 0;
}
