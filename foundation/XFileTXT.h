// Text file held in memory as a list of lines: the encoding comes from the byte-order mark, the file
// is read in 256 KB blocks and split at any of four line ends, and the lines are written back with
// a chosen encoding and line end. Base of the INI and XML files.
#pragma once

#include "XBase.h"
#include "XFileContainer.h"
#include "XPath.h"
#include "XString.h"
#include "XVector.h"

class XBUFFER;
class XFILE;

// Encoding of the text in the file.
enum XFILETXTFORMAT : int32_t
{
  XFILETXTFORMAT_UNKNOWN = 0,  // none set yet
  XFILETXTFORMAT_ASCII = 1,    // no BOM; read as UTF-8, and written so beyond ASCII
  XFILETXTFORMAT_UTF8 = 2,     // BOM EF BB BF
  XFILETXTFORMAT_UTF16_BE = 3, // BOM FE FF
  XFILETXTFORMAT_UTF16_LE = 4  // BOM FF FE
};

// Line end, named by its characters.
enum XFILETXTTYPELF : int32_t
{
  XFILETXTTYPELF_UNKNOWN = 0, // none chosen yet: writes nothing
  XFILETXTTYPELF_0A = 1,      // LF
  XFILETXTTYPELF_0D = 2,      // CR
  XFILETXTTYPELF_0A0D = 3,    // LF CR
  XFILETXTTYPELF_0D0A = 4     // CR LF
};

// Calls out to nothing: the text file's own lines and the platform's file.
class XFILETXT : public XFILECONTAINER
{
public:
  // Bytes read per block; a line is copied out of a block once it is complete.
  static constexpr int32_t BLOCKSIZE = 0x40000;
  // Longest byte-order mark and longest line end in bytes.
  static constexpr int32_t MAXBOMSIZE = 3;
  static constexpr int32_t MAXLINEENDSIZE = 4;

  XFILETXT();
  ~XFILETXT() override;
  XFILETXT(const XFILETXT&) = delete;
  XFILETXT& operator=(const XFILETXT&) = delete;

  // Opens an existing file; reads nothing (see ReadAll). Sets ASCII when no format is set yet
  // and always the CR LF line end.
  virtual bool Open(const XPATH& path, bool readOnly = true);
  // The same on an open file the caller made and keeps, such as a memory file of the factory, which
  // the object then reads and writes in place of a file on the disk (see
  // XFILECONTAINER::SetFileObject); the next Open of a path makes the object's own file again.
  virtual bool Open(XFILE* given);
  // Creates (or empties) the file and keeps the format and line end for writing.
  virtual bool Create(const XPATH& path, XFILETXTFORMAT format, XFILETXTTYPELF type);
  virtual bool IsOpen();
  // Closes the file without writing: call WriteAll first.
  virtual bool Close();

  XFILETXTFORMAT GetFormat() const { return format; }
  bool SetFormat(XFILETXTFORMAT newFormat);
  XFILETXTTYPELF GetLineEndType() const { return typeLF; }
  bool SetLineEndType(XFILETXTTYPELF type);

  // The format of the open file from its first three bytes, ASCII when they hold no BOM; the
  // BOM's size goes to bomSize. The file position is kept.
  XFILETXTFORMAT DetectFormat(int32_t* bomSize = nullptr);
  // The BOM of a format into bytes (room for MAXBOMSIZE); false, size 0, when it has none.
  static bool GetBOM(XFILETXTFORMAT format, uint8_t* bytes, int32_t& size);
  // The encoded line end into bytes (room for MAXLINEENDSIZE); size 0 for no line end or an
  // unknown format.
  static bool GetLineEndBytes(XFILETXTFORMAT format, XFILETXTTYPELF type, uint8_t* bytes, int32_t& size);
  // Appends the object's line end to the buffer, one byte per character (10 LF, 13 CR).
  bool AppendLineEnd(XBUFFER& buffer);
  // The object's line end as text ("\r\n" ...); empty for none.
  const XCHAR* GetLineEndText();
  // Bytes per character in the file: 1 for formats 0 to 2, 2 for UTF-16, 0 otherwise.
  static int32_t GetCharSize(XFILETXTFORMAT format);

  int32_t GetLineCount() const;
  // Null for an index outside the lines.
  XSTRING* GetLine(int32_t index) const;
  const XCHAR* GetLineText(int32_t index) const;
  // Lines first to end - 1 (end -1: up to the last) joined without separators; true when not empty.
  bool GetAllText(XSTRING& text, int32_t first = 0, int32_t end = -1) const;
  // Empties the buffer and adds the lines first to end - 1, each character as a 32-bit integer;
  // true when the buffer is not empty.
  bool ExportLines(XBUFFER& buffer, int32_t first = 0, int32_t end = -1) const;

  // Reads the whole open file into lines, replacing those in memory. With lineEnds, that list is
  // replaced by the line end that closed each line, one a line in order (none for a last line that
  // the file ends without one), for a reader whose format counts line ends otherwise.
  bool ReadAll(XVECTOR<XFILETXTTYPELF>* lineEnds = nullptr);
  // Writes every line, each followed by the line end, from the start of the file and cuts the
  // file after them. False (file untouched) when there are no lines or no format is set.
  bool WriteAll();

  bool AddLine(const XCHAR* text);
  bool AddLine(const XSTRING& text);
  // Decodes count characters of encoded text into a new last line.
  bool AddLineFromBytes(XFILETXTFORMAT textFormat, const uint8_t* bytes, int32_t count);
  // Inserts before the index; an index past the end appends.
  bool InsertLine(int32_t index, const XCHAR* text);
  bool DeleteLine(int32_t index);
  bool DeleteAllLines();

  // Encodes one line and writes it and the line end at the end of the open file, leaving the lines
  // in memory alone; the byte counts written go to the optional outputs. An empty text writes
  // nothing.
  bool AppendLineToFile(const XCHAR* text, int32_t* lineSize = nullptr, int32_t* lineEndSize = nullptr);
  // Splits encoded text (format 1 to 4) into lines added after those already there and takes the
  // format; the disk is not touched.
  bool FillFromBuffer(XFILETXTFORMAT textFormat, XBUFFER& buffer);

  // Finds the first line end in count bytes of encoded text: its kind, its length and the line's
  // length before it, both in characters. False when there is none.
  static bool FindLineEnd(XFILETXTFORMAT textFormat, const uint8_t* bytes, XFILETXTTYPELF& type,
                          int32_t& lineEndSize, int32_t& lineSize, int32_t count);

private:
  void Clean();
  // The format and line end an opened file starts with.
  void StartReading();
  // Puts the line before the index (past the end: appends); the list then owns it.
  bool StoreLine(XSTRING* line, uint32_t index);
  // Bytes the line takes in the object's format; 0 for an unknown format.
  int64_t GetEncodedSize(const XSTRING& line) const;
  // Writes the line in the object's format; the target holds GetEncodedSize bytes.
  void Encode(const XSTRING& line, uint8_t* target) const;

  XFILETXTFORMAT format;
  XFILETXTTYPELF typeLF;
  XSTRING lineEndText;
  XVECTOR<XSTRING*> lines;
};
