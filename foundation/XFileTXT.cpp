/*
 * Turns the bytes of a text file into a list of separately allocated lines and back again. ReadAll
 * goes through an open file block by block, FindLineEnd cuts the bytes into lines,
 * AddLineFromBytes decodes them and StoreLine hands them to the list; FillFromBuffer does the same
 * for bytes already in memory. WriteAll goes the other way, measuring with GetEncodedSize and
 * filling one buffer with Encode. The members format and typeLF steer the writing, while reading
 * decodes by the byte-order mark. A file must be open before ReadAll, WriteAll or
 * AppendLineToFile, and closing it leaves the lines in memory.
 */
#include "XFileTXT.h"

#include "XBuffer.h"
#include "XFile.h"
#include "XTrace.h"

#include <cstring> // Required for: memcpy
#include <new>     // Required for: std::nothrow

namespace
{
constexpr XCHAR CHARACTER_LF = 0x0A;
constexpr XCHAR CHARACTER_CR = 0x0D;

// The index-th character unit of encoded text: a byte, or a 16-bit value in the format's order.
XCHAR GetUnit(XFILETXTFORMAT format, const uint8_t* bytes, int32_t index)
{
  // The caller guarantees that the unit lies within the bytes. For the bytes 00 0A the big-endian
  // case gives 0x000A, a line feed, while the little-endian case gives 0x0A00, which is none.
  switch (format)
  {
  case XFILETXTFORMAT_UTF16_BE:
    return static_cast<XCHAR>((bytes[2 * index] << 8) | bytes[2 * index + 1]);
  case XFILETXTFORMAT_UTF16_LE:
    return static_cast<XCHAR>(bytes[2 * index] | (bytes[2 * index + 1] << 8));
  default:
    return bytes[index];
  }
}

// The one-character line end of a character, and the two-character one it starts when the other
// line-end character follows.
XFILETXTTYPELF SingleLineEnd(XCHAR unit)
{
  return unit == CHARACTER_CR ? XFILETXTTYPELF_0D : XFILETXTTYPELF_0A;
}

XFILETXTTYPELF PairLineEnd(XCHAR unit)
{
  return unit == CHARACTER_CR ? XFILETXTTYPELF_0D0A : XFILETXTTYPELF_0A0D;
}

// Notes the line end that closed the line just read, when the caller asked for them.
bool NoteLineEnd(XVECTOR<XFILETXTTYPELF>* lineEnds, XFILETXTTYPELF type)
{
  // No list means nothing to note, which counts as success so that callers can chain this call
  // with storing the line.
  if (!lineEnds)
  {
    return true;
  }
  // Growing by half the count, as the lines do, keeps a long file linear.
  lineEnds->SetStep(lineEnds->GetSize() / 2 + 10);
  return lineEnds->Add(type);
}

// Bytes of a line that runs on past the end of a block. It grows by doubling, so that a line of
// many blocks is not copied again for every block.
class LINECARRY
{
public:
  LINECARRY() = default;
  LINECARRY(const LINECARRY&) = delete;
  LINECARRY& operator=(const LINECARRY&) = delete;
  ~LINECARRY() { delete[] data; }

  // Appends the bytes, and on failure leaves those already held as they were: the new block is
  // allocated before the old one is freed.
  bool Add(const uint8_t* bytes, int32_t count)
  {
    if (count <= 0)
    {
      return true;
    }
    // Summed in 64 bits, because two large 32-bit sizes could overflow before the limit is tested.
    const int64_t needed = static_cast<int64_t>(size) + count;
    if (needed > INT32_MAX)
    {
      return false;
    }
    if (needed > capacity)
    {
      // Starts at one block and doubles until the bytes fit: 10 bytes take 262144, and adding
      // 300000 more raises that to 524288.
      int64_t grown = capacity ? static_cast<int64_t>(capacity) * 2 : XFILETXT::BLOCKSIZE;
      while (grown < needed)
      {
        grown *= 2;
      }
      // Doubling can pass the 32-bit range of capacity. The capped size still suffices, since
      // needed was tested against the same limit.
      if (grown > INT32_MAX)
      {
        grown = INT32_MAX;
      }
      uint8_t* block = new (std::nothrow) uint8_t[grown];
      if (!block)
      {
        return false;
      }
      if (size)
      {
        memcpy(block, data, size);
      }
      delete[] data;
      data = block;
      capacity = static_cast<int32_t>(grown);
    }
    memcpy(data + size, bytes, count);
    size += count;
    return true;
  }

  const uint8_t* Get() const { return data; }
  int32_t GetSize() const { return size; }
  // Keeps the allocation, so the next long line can reuse it.
  void Empty() { size = 0; }

private:
  uint8_t* data = nullptr;
  int32_t size = 0;
  int32_t capacity = 0;
};
} // namespace

XFILETXT::XFILETXT()
{
  // format and typeLF have no initializers in the class, so this gives them their first values.
  Clean();
  lines.SetIsMulti(true);
  CreateFileObject();
}

XFILETXT::~XFILETXT()
{
  ReleaseFileObject();
  // The lines go also when there is no factory left to take the file back.
  DeleteAllLines();
  Clean();
}

// Resets the format and line end alone; the lines are freed separately by DeleteAllLines.
void XFILETXT::Clean()
{
  format = XFILETXTFORMAT_UNKNOWN;
  typeLF = XFILETXTTYPELF_UNKNOWN;
}

bool XFILETXT::Open(const XPATH& path, bool readOnly)
{
  // A file given for an earlier read is the caller's, and has no path to open.
  if (GetFileObject() && !OwnsFileObject())
  {
    CreateFileObject();
  }
  XFILE* file = GetFileObject();
  // Tested again because CreateFileObject may have failed, leaving no file or still the caller's,
  // which must not be opened on another path.
  if (!file || !OwnsFileObject())
  {
    XTRACE::PrintLevel(XTRACELEVEL_NOTICE, XT("XFILETXT::Open: no file object for %s"), path.Get());
    return false;
  }
  if (!file->Open(path, readOnly))
  {
    XTRACE::PrintLevel(XTRACELEVEL_WARNING, XT("XFILETXT::Open: cannot open %s"), path.Get());
    return false;
  }
  StartReading();
  return true;
}

bool XFILETXT::Open(XFILE* given)
{
  // The order matters: a null or closed file is turned down before SetFileObject is called, so the
  // present file object stays in place.
  if (!given || !given->IsOpen() || !SetFileObject(given))
  {
    XTRACE::PrintLevel(XTRACELEVEL_NOTICE, XT("XFILETXT::Open: the file given is not open"));
    return false;
  }
  StartReading();
  return true;
}

// Since neither value is UNKNOWN afterwards, ReadAll leaves both alone. A caller who wants the
// file's own encoding and first line end in these members sets them to UNKNOWN between Open and
// ReadAll.
void XFILETXT::StartReading()
{
  if (format == XFILETXTFORMAT_UNKNOWN)
  {
    format = XFILETXTFORMAT_ASCII;
  }
  typeLF = XFILETXTTYPELF_0D0A;
}

bool XFILETXT::Create(const XPATH& path, XFILETXTFORMAT newFormat, XFILETXTTYPELF type)
{
  // Both are taken before the file is tried, so they change even when Create returns false. No
  // byte-order mark is written here; WriteAll does that.
  format = newFormat;
  typeLF = type;
  XFILE* file = GetFileObject();
  if (!file)
  {
    XTRACE::PrintLevel(XTRACELEVEL_NOTICE, XT("XFILETXT::Create: no file object for %s"), path.Get());
    return false;
  }
  if (!file->Create(path))
  {
    XTRACE::PrintLevel(XTRACELEVEL_NOTICE, XT("XFILETXT::Create: cannot create %s"), path.Get());
    return false;
  }
  return true;
}

bool XFILETXT::IsOpen()
{
  XFILE* file = GetFileObject();
  return file && file->IsOpen();
}

bool XFILETXT::Close()
{
  XFILE* file = GetFileObject();
  return file && file->Close();
}

// The lines in memory are already decoded, so changing the format converts nothing now; it decides
// how WriteAll and AppendLineToFile encode later.
bool XFILETXT::SetFormat(XFILETXTFORMAT newFormat)
{
  format = newFormat;
  return true;
}

bool XFILETXT::SetLineEndType(XFILETXTTYPELF type)
{
  typeLF = type;
  return true;
}

XFILETXTFORMAT XFILETXT::DetectFormat(int32_t* bomSize)
{
  if (bomSize)
  {
    *bomSize = 0;
  }
  XFILE* file = GetFileObject();
  if (!file || !file->IsOpen())
  {
    return XFILETXTFORMAT_UNKNOWN;
  }
  // The position is saved here and put back below, so detection can run in the middle of other
  // work on the file.
  int32_t position = 0;
  file->GetPosition(position);
  XFILETXTFORMAT detected = XFILETXTFORMAT_ASCII;
  int32_t size = 0;
  uint8_t start[3] = {};
  // If the seek or the read fails, the answer stays ASCII with a mark size of 0.
  if (file->SetPosition(0) && file->Read(start, 3))
  {
    if (start[0] == 0xEF && start[1] == 0xBB && start[2] == 0xBF)
    {
      detected = XFILETXTFORMAT_UTF8;
      size = 3;
    }
    else if (start[0] == 0xFE && start[1] == 0xFF)
    {
      detected = XFILETXTFORMAT_UTF16_BE;
      size = 2;
    }
    else if (start[0] == 0xFF && start[1] == 0xFE)
    {
      detected = XFILETXTFORMAT_UTF16_LE;
      size = 2;
    }
  }
  file->SetPosition(position);
  if (bomSize)
  {
    *bomSize = size;
  }
  return detected;
}

// The size is cleared first, so WriteAll can ignore the result: for ASCII it simply gets a mark of
// 0 bytes.
bool XFILETXT::GetBOM(XFILETXTFORMAT bomFormat, uint8_t* bytes, int32_t& size)
{
  size = 0;
  if (!bytes)
  {
    return false;
  }
  switch (bomFormat)
  {
  case XFILETXTFORMAT_UTF8:
    bytes[0] = 0xEF;
    bytes[1] = 0xBB;
    bytes[2] = 0xBF;
    size = 3;
    return true;
  case XFILETXTFORMAT_UTF16_BE:
    bytes[0] = 0xFE;
    bytes[1] = 0xFF;
    size = 2;
    return true;
  case XFILETXTFORMAT_UTF16_LE:
    bytes[0] = 0xFF;
    bytes[1] = 0xFE;
    size = 2;
    return true;
  default:
    return false;
  }
}

// Works in two steps: the kind gives one or two characters, then the format gives the bytes of
// each. CR LF becomes 0D 0A in UTF-8 and 0D 00 0A 00 in UTF-16 LE, the four bytes that
// MAXLINEENDSIZE allows for.
bool XFILETXT::GetLineEndBytes(XFILETXTFORMAT lineFormat, XFILETXTTYPELF type, uint8_t* bytes, int32_t& size)
{
  size = 0;
  if (!bytes)
  {
    return false;
  }
  XCHAR characters[2] = {};
  int32_t count = 0;
  switch (type)
  {
  case XFILETXTTYPELF_0A:
    characters[count++] = CHARACTER_LF;
    break;
  case XFILETXTTYPELF_0D:
    characters[count++] = CHARACTER_CR;
    break;
  case XFILETXTTYPELF_0A0D:
    characters[count++] = CHARACTER_LF;
    characters[count++] = CHARACTER_CR;
    break;
  case XFILETXTTYPELF_0D0A:
    characters[count++] = CHARACTER_CR;
    characters[count++] = CHARACTER_LF;
    break;
  default:
    // Having no line end is a valid choice, so this is success with size 0.
    return true;
  }
  for (int32_t index = 0; index < count; index++)
  {
    const uint8_t character = static_cast<uint8_t>(characters[index]);
    switch (lineFormat)
    {
    case XFILETXTFORMAT_ASCII:
    case XFILETXTFORMAT_UTF8:
      bytes[size++] = character;
      break;
    case XFILETXTFORMAT_UTF16_BE:
      bytes[size++] = 0;
      bytes[size++] = character;
      break;
    case XFILETXTFORMAT_UTF16_LE:
      bytes[size++] = character;
      bytes[size++] = 0;
      break;
    default:
      return true;
    }
  }
  return true;
}

// The object's text format plays no part here. Unlike GetLineEndBytes, this reports false when no
// line end is chosen.
bool XFILETXT::AppendLineEnd(XBUFFER& buffer)
{
  switch (typeLF)
  {
  case XFILETXTTYPELF_0A:
    return buffer.AddByte(10);
  case XFILETXTTYPELF_0D:
    return buffer.AddByte(13);
  case XFILETXTTYPELF_0A0D:
    return buffer.AddByte(10) && buffer.AddByte(13);
  case XFILETXTTYPELF_0D0A:
    return buffer.AddByte(13) && buffer.AddByte(10);
  default:
    return false;
  }
}

// The text lives in the member lineEndText, which the next call overwrites, so a caller who needs
// it longer must copy it.
const XCHAR* XFILETXT::GetLineEndText()
{
  switch (typeLF)
  {
  case XFILETXTTYPELF_0A:
    lineEndText.Set(XT("\n"));
    break;
  case XFILETXTTYPELF_0D:
    lineEndText.Set(XT("\r"));
    break;
  case XFILETXTTYPELF_0A0D:
    lineEndText.Set(XT("\n\r"));
    break;
  case XFILETXTTYPELF_0D0A:
    lineEndText.Set(XT("\r\n"));
    break;
  default:
    lineEndText.Empty();
    break;
  }
  return lineEndText.Get();
}

// ReadAll and FillFromBuffer divide by this size, so they must pass a known format. UNKNOWN counts
// as one byte, which is why WriteAll and AppendLineToFile test for it separately.
int32_t XFILETXT::GetCharSize(XFILETXTFORMAT charFormat)
{
  switch (charFormat)
  {
  case XFILETXTFORMAT_UNKNOWN:
  case XFILETXTFORMAT_ASCII:
  case XFILETXTFORMAT_UTF8:
    return 1;
  case XFILETXTFORMAT_UTF16_BE:
  case XFILETXTFORMAT_UTF16_LE:
    return 2;
  default:
    return 0;
  }
}

int32_t XFILETXT::GetLineCount() const
{
  return static_cast<int32_t>(lines.GetSize());
}

XSTRING* XFILETXT::GetLine(int32_t index) const
{
  // Tested before the cast, which would turn -1 into a huge unsigned index. The line returned
  // still belongs to the list.
  if (index < 0)
  {
    return nullptr;
  }
  return lines.Get(static_cast<uint32_t>(index));
}

const XCHAR* XFILETXT::GetLineText(int32_t index) const
{
  const XSTRING* line = GetLine(index);
  return line ? line->Get() : nullptr;
}

bool XFILETXT::GetAllText(XSTRING& text, int32_t first, int32_t end) const
{
  text.Empty();
  const int32_t count = GetLineCount();
  if (end < 0 || end > count)
  {
    end = count;
  }
  if (first < 0)
  {
    first = 0;
  }
  for (int32_t index = first; index < end; index++)
  {
    const XSTRING* line = GetLine(index);
    if (line)
    {
      text.Add(*line);
    }
  }
  return !text.IsEmpty();
}

bool XFILETXT::ExportLines(XBUFFER& buffer, int32_t first, int32_t end) const
{
  buffer.Empty();
  const int32_t count = GetLineCount();
  if (end < 0 || end > count)
  {
    end = count;
  }
  if (first < 0)
  {
    first = 0;
  }
  for (int32_t index = first; index < end; index++)
  {
    XSTRING* line = GetLine(index);
    // A failed add stops the export and leaves the lines added so far in the buffer.
    if (line && !buffer.AddXSTRING(*line))
    {
      return false;
    }
  }
  return !buffer.IsEmpty();
}

bool XFILETXT::ReadAll(XVECTOR<XFILETXTTYPELF>* lineEnds)
{
  XFILE* file = GetFileObject();
  if (!file || !file->IsOpen())
  {
    XTRACE::PrintLevel(XTRACELEVEL_NOTICE, XT("XFILETXT::ReadAll: no file is open"));
    return false;
  }
  // The old lines go before anything is read, so a later failure does not bring them back.
  DeleteAllLines();
  if (lineEnds)
  {
    lineEnds->DeleteAll();
  }

  int32_t bomSize = 0;
  // The bytes are decoded by what the mark says, even if format holds something else; format takes
  // the detected value only when none was set.
  const XFILETXTFORMAT detected = DetectFormat(&bomSize);
  if (format == XFILETXTFORMAT_UNKNOWN)
  {
    format = detected;
  }
  const int32_t charSize = GetCharSize(detected);
  if (!file->SetPosition(bomSize))
  {
    XTRACE::PrintLevel(XTRACELEVEL_NOTICE,
                       XT("XFILETXT::ReadAll: cannot move past the byte-order mark of %s"),
                       file->GetPathFile().Get());
    return false;
  }
  // Never more than the file held when it was opened, even if it grows meanwhile; and no larger
  // a block than a small file needs.
  int64_t remaining = static_cast<int64_t>(file->GetSize()) - bomSize;
  // At least 1, so that an empty file still gets a valid block. A file of 600000 bytes without a
  // mark is read as 262144, 262144 and 75712 bytes. BLOCKSIZE has to stay even, or a UTF-16
  // character would be split between two blocks.
  const int32_t blockSize =
      remaining < BLOCKSIZE ? static_cast<int32_t>(remaining > 1 ? remaining : 1) : BLOCKSIZE;
  uint8_t* block = new (std::nothrow) uint8_t[blockSize]();
  if (!block)
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("XFILETXT::ReadAll: not enough memory for the read block"));
    return false;
  }
  LINECARRY carry;
  // A one-character line end that closed the previous block: its partner may open the next one.
  XCHAR pendingEnd = 0;
  bool result = true;
  while (result)
  {
    int32_t size = remaining < blockSize ? static_cast<int32_t>(remaining > 0 ? remaining : 0) : blockSize;
    const int32_t requested = size;
    if (size > 0)
    {
      file->Read(block, &size);
    }
    remaining -= size;
    // A read that brings fewer bytes than requested also counts as the end, so the loop cannot
    // wait for bytes that do not come.
    const bool lastBlock = size < requested || remaining <= 0;

    int32_t offset = 0;
    // The line before this end is already stored. If a block closes with CR and this one opens
    // with LF, the LF is skipped here; otherwise it would be taken for the end of another, empty
    // line.
    if (pendingEnd)
    {
      XFILETXTTYPELF type = SingleLineEnd(pendingEnd);
      if (size >= charSize)
      {
        const XCHAR next = GetUnit(detected, block, 0);
        if ((next == CHARACTER_CR || next == CHARACTER_LF) && next != pendingEnd)
        {
          type = PairLineEnd(pendingEnd);
          offset = charSize;
          if (lineEnds)
          {
            // No line has been added since the pending end was noted, so the last entry is the one
            // to correct from single to pair.
            lineEnds->Set(lineEnds->GetSize() - 1, type);
          }
        }
      }
      // Decided now, not when the line was stored, because the kind was uncertain until this block
      // arrived.
      if (typeLF == XFILETXTTYPELF_UNKNOWN)
      {
        typeLF = type;
      }
      pendingEnd = 0;
    }

    while (offset < size)
    {
      XFILETXTTYPELF type = XFILETXTTYPELF_UNKNOWN;
      int32_t lineEndSize = 0;
      int32_t lineSize = 0;
      // No line end in the rest of the block: these bytes wait in the carry for the next block or
      // for the end of the file.
      if (!FindLineEnd(detected, block + offset, type, lineEndSize, lineSize, size - offset))
      {
        if (!carry.Add(block + offset, size - offset))
        {
          result = false;
        }
        break;
      }
      // FindLineEnd counts in characters, while offset and the carry count in bytes.
      const int32_t lineBytes = lineSize * charSize;
      const uint8_t* lineStart = block + offset;
      int32_t lineTotal = lineBytes;
      // The line began in an earlier block, so its parts are joined before decoding. Decoding them
      // apart would break a UTF-8 character whose bytes lie on both sides of the block edge.
      if (carry.GetSize())
      {
        if (!carry.Add(block + offset, lineBytes))
        {
          result = false;
          break;
        }
        lineStart = carry.Get();
        lineTotal = carry.GetSize();
      }
      if (!AddLineFromBytes(detected, lineStart, lineTotal / charSize) || !NoteLineEnd(lineEnds, type))
      {
        result = false;
        break;
      }
      carry.Empty();
      offset += lineBytes + lineEndSize * charSize;
      // A single CR or LF as the last character of a block may be half of a pair, so it is kept
      // for the next round. In the last block nothing can follow, and the kind is final.
      if (lineEndSize == 1 && offset == size && !lastBlock)
      {
        pendingEnd = GetUnit(detected, block + offset - charSize, 0);
      }
      else if (typeLF == XFILETXTTYPELF_UNKNOWN)
      {
        typeLF = type;
      }
    }
    if (lastBlock)
    {
      break;
    }
  }

  // What is left is a last line without a line end. Text that closes with a line end leaves the
  // carry empty and gets no extra line: "a\n" is one line, "a\nb" two. A lone byte of UTF-16 is
  // dropped.
  if (result && carry.GetSize() >= charSize)
  {
    result = AddLineFromBytes(detected, carry.Get(), carry.GetSize() / charSize) &&
             NoteLineEnd(lineEnds, XFILETXTTYPELF_UNKNOWN);
  }
  delete[] block;
  if (!result)
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("XFILETXT::ReadAll: not enough memory for the lines of %s"),
                       file->GetPathFile().Get());
  }
  return result;
}

bool XFILETXT::WriteAll()
{
  XFILE* file = GetFileObject();
  if (!file || !file->IsOpen())
  {
    XTRACE::PrintLevel(XTRACELEVEL_NOTICE, XT("XFILETXT::WriteAll: no file is open"));
    return false;
  }
  if (lines.IsEmpty())
  {
    return false;
  }
  // GetCharSize gives 1 for UNKNOWN, so that value needs its own test.
  if (!GetCharSize(format) || format == XFILETXTFORMAT_UNKNOWN)
  {
    XTRACE::PrintLevel(XTRACELEVEL_NOTICE, XT("XFILETXT::WriteAll: no text format set for %s"),
                       file->GetPathFile().Get());
    return false;
  }
  uint8_t bom[MAXBOMSIZE] = {};
  int32_t bomSize = 0;
  GetBOM(format, bom, bomSize);
  uint8_t lineEnd[MAXLINEENDSIZE] = {};
  int32_t lineEndSize = 0;
  GetLineEndBytes(format, typeLF, lineEnd, lineEndSize);

  // Added up in 64 bits, so that the limit below can be tested before anything is narrowed. As
  // UTF-8 with CR LF, the lines "ab" and U+00E9 take 4 bytes each, 11 with the mark.
  int64_t total = 0;
  for (uint32_t index = 0; index < lines.GetSize(); index++)
  {
    const XSTRING* line = lines.Get(index);
    if (line)
    {
      total += GetEncodedSize(*line) + lineEndSize;
    }
  }
  if (total + bomSize > INT32_MAX)
  {
    XTRACE::PrintLevel(XTRACELEVEL_NOTICE, XT("XFILETXT::WriteAll: the text is too large for %s"),
                       file->GetPathFile().Get());
    return false;
  }
  // The whole text is encoded first, so that a failed allocation leaves the file untouched.
  uint8_t* text = nullptr;
  // The total is 0 when the lines are all empty and no line end is chosen. Then no buffer is made,
  // and the file is cut down to its mark.
  if (total)
  {
    text = new (std::nothrow) uint8_t[total];
    if (!text)
    {
      XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("XFILETXT::WriteAll: not enough memory for the text of %s"),
                         file->GetPathFile().Get());
      return false;
    }
    uint8_t* target = text;
    // This pass must skip and measure exactly as the one above, because the buffer has no room
    // beyond that total.
    for (uint32_t index = 0; index < lines.GetSize(); index++)
    {
      const XSTRING* line = lines.Get(index);
      if (line)
      {
        Encode(*line, target);
        target += GetEncodedSize(*line);
        memcpy(target, lineEnd, lineEndSize);
        target += lineEndSize;
      }
    }
  }

  bool result = file->SetPosition(0);
  if (result && bomSize)
  {
    result = file->Write(bom, bomSize);
  }
  if (result && total)
  {
    result = file->Write(text, static_cast<int32_t>(total));
  }
  delete[] text;
  int32_t end = 0;
  // The cut comes last, at the position the writing reached, to remove the tail of a longer old
  // text. It is skipped if an earlier step failed.
  result = result && file->GetPosition(end) && file->SetSize(end);
  if (!result)
  {
    XTRACE::PrintLevel(XTRACELEVEL_NOTICE, XT("XFILETXT::WriteAll: cannot write %s"),
                       file->GetPathFile().Get());
  }
  return result;
}

bool XFILETXT::AddLine(const XCHAR* text)
{
  if (!text)
  {
    return false;
  }
  return AddLine(XSTRING(text));
}

bool XFILETXT::AddLine(const XSTRING& text)
{
  XSTRING* line = new (std::nothrow) XSTRING();
  if (!line)
  {
    return false;
  }
  // Set is left out for an empty text, so a blank line is stored whatever Set would return for it.
  // The line belongs to this method until StoreLine succeeds.
  if ((!text.IsEmpty() && !line->Set(text)) || !StoreLine(line, lines.GetSize()))
  {
    delete line;
    return false;
  }
  return true;
}

// The count is in units of the format: bytes for ASCII and UTF-8, pairs of bytes for UTF-16, where
// the caller must supply twice count bytes. A count of 0 adds an empty line, and bytes may then be
// null.
bool XFILETXT::AddLineFromBytes(XFILETXTFORMAT textFormat, const uint8_t* bytes, int32_t count)
{
  if (count < 0 || (count && !bytes))
  {
    return false;
  }
  XSTRING* line = new (std::nothrow) XSTRING();
  if (!line)
  {
    return false;
  }
  bool result = true;
  if (count)
  {
    switch (textFormat)
    {
    case XFILETXTFORMAT_ASCII:
    case XFILETXTFORMAT_UTF8:
      result = line->ConvertFromUTF8(bytes, count);
      break;
    case XFILETXTFORMAT_UTF16_BE:
    case XFILETXTFORMAT_UTF16_LE:
    {
      // The units are first gathered as XCHAR values, which settles the byte order. Set gets the
      // count, as the array has no terminator.
      XCHAR* characters = new (std::nothrow) XCHAR[count];
      result = characters != nullptr;
      if (result)
      {
        for (int32_t index = 0; index < count; index++)
        {
          characters[index] = GetUnit(textFormat, bytes, index);
        }
        result = line->Set(characters, count);
        delete[] characters;
      }
      break;
    }
    default:
      result = false;
      break;
    }
  }
  if (!result || !StoreLine(line, lines.GetSize()))
  {
    delete line;
    return false;
  }
  return true;
}

bool XFILETXT::InsertLine(int32_t index, const XCHAR* text)
{
  // A negative index is refused here, because the cast below would make it huge and the line would
  // be appended.
  if (!text || index < 0)
  {
    return false;
  }
  XSTRING* line = new (std::nothrow) XSTRING();
  if (!line)
  {
    return false;
  }
  if ((text[0] && !line->Set(text)) || !StoreLine(line, static_cast<uint32_t>(index)))
  {
    delete line;
    return false;
  }
  return true;
}

bool XFILETXT::DeleteLine(int32_t index)
{
  XSTRING* line = GetLine(index);
  if (!line)
  {
    return false;
  }
  // Taken out of the list first, then freed, so the list does not keep a pointer to a deleted
  // line.
  lines.DeleteIndex(static_cast<uint32_t>(index));
  delete line;
  return true;
}

bool XFILETXT::DeleteAllLines()
{
  // An already empty list gives false, which is no error; ReadAll and the destructor ignore the
  // result.
  if (lines.IsEmpty())
  {
    return false;
  }
  lines.DeleteContents();
  lines.DeleteAll();
  return true;
}

bool XFILETXT::AppendLineToFile(const XCHAR* text, int32_t* lineSize, int32_t* lineEndSize)
{
  // Cleared before the checks, so the early returns and a failed write all report 0 bytes.
  if (lineSize)
  {
    *lineSize = 0;
  }
  if (lineEndSize)
  {
    *lineEndSize = 0;
  }
  XFILE* file = GetFileObject();
  if (!file || !file->IsOpen())
  {
    XTRACE::PrintLevel(XTRACELEVEL_NOTICE, XT("XFILETXT::AppendLineToFile: no file is open"));
    return false;
  }
  if (!text || format == XFILETXTFORMAT_UNKNOWN || !GetCharSize(format))
  {
    XTRACE::PrintLevel(XTRACELEVEL_NOTICE, XT("XFILETXT::AppendLineToFile: no text or no text format for %s"),
                       file->GetPathFile().Get());
    return false;
  }
  const XSTRING line(text);
  const int64_t size = GetEncodedSize(line);
  // Not even the line end is written for an empty text, and both counts stay 0.
  if (!size)
  {
    return true;
  }
  uint8_t lineEnd[MAXLINEENDSIZE] = {};
  int32_t endSize = 0;
  GetLineEndBytes(format, typeLF, lineEnd, endSize);
  if (size + endSize > INT32_MAX)
  {
    XTRACE::PrintLevel(XTRACELEVEL_NOTICE, XT("XFILETXT::AppendLineToFile: the line is too large for %s"),
                       file->GetPathFile().Get());
    return false;
  }
  // Sized for this line, however long it is.
  uint8_t* bytes = new (std::nothrow) uint8_t[size + endSize];
  if (!bytes)
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR,
                       XT("XFILETXT::AppendLineToFile: not enough memory for a line of %s"),
                       file->GetPathFile().Get());
    return false;
  }
  Encode(line, bytes);
  memcpy(bytes + size, lineEnd, endSize);
  // Position -1 stands for the end of the file. Text and line end go out in one write: "abc" as
  // UTF-16 LE with CR LF is 6 + 4 bytes.
  const bool result = file->SetPosition(-1) && file->Write(bytes, static_cast<int32_t>(size + endSize));
  delete[] bytes;
  if (!result)
  {
    XTRACE::PrintLevel(XTRACELEVEL_NOTICE, XT("XFILETXT::AppendLineToFile: cannot write to %s"),
                       file->GetPathFile().Get());
    return false;
  }
  if (lineSize)
  {
    *lineSize = static_cast<int32_t>(size);
  }
  if (lineEndSize)
  {
    *lineEndSize = endSize;
  }
  return true;
}

bool XFILETXT::FillFromBuffer(XFILETXTFORMAT textFormat, XBUFFER& buffer)
{
  const uint8_t* data = buffer.Get();
  const uint32_t size = buffer.GetSize();
  if (!data || !size)
  {
    return false;
  }
  // The range test relies on the four usable formats having consecutive values. The size limit is
  // there because the offsets below are signed 32-bit numbers.
  if (textFormat < XFILETXTFORMAT_ASCII || textFormat > XFILETXTFORMAT_UTF16_LE || size > INT32_MAX)
  {
    XTRACE::PrintLevel(XTRACELEVEL_NOTICE,
                       XT("XFILETXT::FillFromBuffer: unknown text format %d or too many bytes"),
                       static_cast<int32_t>(textFormat));
    return false;
  }
  // The format comes from the caller; no byte-order mark is looked for in the buffer.
  format = textFormat;
  const int32_t charSize = GetCharSize(textFormat);
  const int32_t count = static_cast<int32_t>(size);
  int32_t offset = 0;
  while (offset < count)
  {
    XFILETXTTYPELF type = XFILETXTTYPELF_UNKNOWN;
    int32_t lineEndSize = 0;
    int32_t lineSize = 0;
    // For the ASCII bytes of "a\n\nb" the offset goes from 0 to 2, then to 3 after an empty line,
    // and "b" is left as the rest. Lines added before a failure stay in the list.
    if (!FindLineEnd(textFormat, data + offset, type, lineEndSize, lineSize, count - offset))
    {
      // The rest is the last line; a lone byte of UTF-16 is no character.
      const int32_t rest = (count - offset) / charSize;
      if (rest && !AddLineFromBytes(textFormat, data + offset, rest))
      {
        return false;
      }
      break;
    }
    // The first line end found sets the object's kind, unless one was chosen before; later ones of
    // another kind still split lines.
    if (typeLF == XFILETXTTYPELF_UNKNOWN)
    {
      typeLF = type;
    }
    if (!AddLineFromBytes(textFormat, data + offset, lineSize))
    {
      return false;
    }
    offset += (lineSize + lineEndSize) * charSize;
  }
  return true;
}

// Scans forward and stops at the first CR or LF. In UTF-8 a byte-wise scan is enough, since the
// bytes of a longer character are all 0x80 or above.
bool XFILETXT::FindLineEnd(XFILETXTFORMAT textFormat, const uint8_t* bytes, XFILETXTTYPELF& type,
                           int32_t& lineEndSize, int32_t& lineSize, int32_t count)
{
  type = XFILETXTTYPELF_UNKNOWN;
  lineEndSize = 0;
  lineSize = 0;
  if (!bytes || count <= 0)
  {
    return false;
  }
  int32_t units = 0;
  switch (textFormat)
  {
  case XFILETXTFORMAT_UNKNOWN:
  case XFILETXTFORMAT_ASCII:
  case XFILETXTFORMAT_UTF8:
    units = count;
    break;
  case XFILETXTFORMAT_UTF16_BE:
  case XFILETXTFORMAT_UTF16_LE:
    // Rounded down, so an odd last byte is not looked at.
    units = count / 2;
    break;
  default:
    return false;
  }
  for (int32_t index = 0; index < units; index++)
  {
    const XCHAR unit = GetUnit(textFormat, bytes, index);
    if (unit != CHARACTER_CR && unit != CHARACTER_LF)
    {
      continue;
    }
    type = SingleLineEnd(unit);
    lineEndSize = 1;
    // Two different characters make one line end, two equal ones make two. LF CR LF is therefore
    // the pair LF CR followed by a single LF. When the bytes stop right after the first character
    // it is reported as single, which ReadAll corrects across blocks.
    if (index + 1 < units)
    {
      const XCHAR next = GetUnit(textFormat, bytes, index + 1);
      if ((next == CHARACTER_CR || next == CHARACTER_LF) && next != unit)
      {
        type = PairLineEnd(unit);
        lineEndSize = 2;
      }
    }
    lineSize = index;
    return true;
  }
  return false;
}

bool XFILETXT::StoreLine(XSTRING* line, uint32_t index)
{
  // Growing by half the count, not by ten, keeps a file of many lines from copying the whole list
  // again every ten lines.
  lines.SetStep(lines.GetSize() / 2 + 10);
  // On false the line still belongs to the caller, who must free it.
  return lines.Insert(index, line);
}

int64_t XFILETXT::GetEncodedSize(const XSTRING& line) const
{
  const XCHAR* text = line.Get();
  const int64_t length = XSTRING::GetTextSize(text);
  switch (format)
  {
  case XFILETXTFORMAT_ASCII:
  case XFILETXTFORMAT_UTF8:
  {
    int64_t size = 0;
    for (int64_t index = 0; index < length; index++)
    {
      // These limits must match those in Encode, which writes without checking for room: U+0041
      // takes 1 byte, U+00E9 takes 2 and U+20AC takes 3.
      size += text[index] < 0x80 ? 1 : (text[index] < 0x800 ? 2 : 3);
    }
    return size;
  }
  case XFILETXTFORMAT_UTF16_BE:
  case XFILETXTFORMAT_UTF16_LE:
    return 2 * length;
  default:
    return 0;
  }
}

void XFILETXT::Encode(const XSTRING& line, uint8_t* target) const
{
  // Stops at the terminating zero and does not write it. The target moves on in this method's own
  // copy, so the caller advances its pointer by GetEncodedSize.
  for (const XCHAR* character = line.Get(); *character; character++)
  {
    const XCHAR value = *character;
    switch (format)
    {
    // Text without a mark is read as UTF-8, so a character beyond ASCII is written as UTF-8 too:
    // its low byte alone would not read back.
    case XFILETXTFORMAT_ASCII:
    case XFILETXTFORMAT_UTF8:
      // The character's bits are spread over lead and following bytes: U+20AC becomes E2 82 AC.
      if (value < 0x80)
      {
        *target++ = static_cast<uint8_t>(value);
      }
      else if (value < 0x800)
      {
        *target++ = static_cast<uint8_t>(0xC0 | (value >> 6));
        *target++ = static_cast<uint8_t>(0x80 | (value & 0x3F));
      }
      else
      {
        *target++ = static_cast<uint8_t>(0xE0 | (value >> 12));
        *target++ = static_cast<uint8_t>(0x80 | ((value >> 6) & 0x3F));
        *target++ = static_cast<uint8_t>(0x80 | (value & 0x3F));
      }
      break;
    // High byte first, so U+20AC is written as 20 AC; the little-endian case below writes AC 20.
    case XFILETXTFORMAT_UTF16_BE:
      *target++ = static_cast<uint8_t>(value >> 8);
      *target++ = static_cast<uint8_t>(value);
      break;
    case XFILETXTFORMAT_UTF16_LE:
      *target++ = static_cast<uint8_t>(value);
      *target++ = static_cast<uint8_t>(value >> 8);
      break;
    default:
      // Writes nothing for an unknown format, in step with the size 0 that GetEncodedSize gives.
      return;
    }
  }
}
