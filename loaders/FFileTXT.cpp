/*
 * Loads a whole file into one buffer and records each non-empty line as offsets in two parallel
 * vectors.
 */
#include "FFileTXT.h"

#include "XFile.h"

#include <new>

FFILETXT::~FFILETXT()
{
  Close();
}

bool FFILETXT::ReadAllLines()
{
  XFILE* file = GetFileObject();
  if (!file || !file->IsOpen())
    return false;
  DeleteLines();
  int32_t bomsize = 0;
  const XFILETXTFORMAT detected = DetectFormat(&bomsize);
  // A format set beforehand wins over the detected one.
  if (GetFormat() == XFILETXTFORMAT_UNKNOWN)
    SetFormat(detected);
  const int32_t size = file->GetSize() - bomsize;
  if (size <= 0 || !file->SetPosition(bomsize))
    return false;
  text.resize(static_cast<size_t>(size));
  if (!file->Read(reinterpret_cast<uint8_t*>(text.data()), size))
  {
    DeleteLines();
    return false;
  }
  Split();
  return true;
}

void FFILETXT::DeleteLines()
{
  // Swapping with an empty vector releases the memory, which clear() need not do.
  std::vector<char>().swap(text);
  std::vector<uint32_t>().swap(starts);
  std::vector<uint32_t>().swap(ends);
}

void FFILETXT::Split()
{
  size_t start = 0;
  // The extra pass at text.size() closes a last line without a line feed: "a\n\nb" gives [0, 1)
  // and [3, 4).
  for (size_t index = 0; index <= text.size(); index++)
  {
    if (index < text.size() && text[index] != '\n')
      continue;
    if (index > start)
    {
      starts.push_back(static_cast<uint32_t>(start));
      ends.push_back(static_cast<uint32_t>(index));
    }
    start = index + 1;
  }
}
