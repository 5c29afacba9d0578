// The FBX reader's text file: the whole file read in one block and cut into lines at line feeds
// (empty lines dropped, a carriage return kept at the end of its line). The lines stay UTF-8 bytes:
// every character the FBX grammar looks at is ASCII, so only the texts the reader keeps are decoded.
#pragma once

#include "XFileTXT.h"

#include <cstdint>
#include <vector>

class FFILETXT : public XFILETXT
{
public:
  FFILETXT() = default;
  ~FFILETXT() override;

  // Reads the open file after its byte-order mark into lines; false without an open file or for an
  // empty one.
  bool ReadAllLines();
  void DeleteLines();

  int32_t GetTextLineCount() const { return static_cast<int32_t>(starts.size()); }
  // The bytes of the line [begin, end); index within the count.
  const char* GetLineBegin(int32_t index) const { return text.data() + starts[static_cast<size_t>(index)]; }
  const char* GetLineEnd(int32_t index) const { return text.data() + ends[static_cast<size_t>(index)]; }
  // Bytes of text from the start of the line to the end of the file.
  size_t GetBytesFrom(int32_t index) const { return text.size() - starts[static_cast<size_t>(index)]; }
  size_t GetSize() const { return text.size(); }
  const char* GetText() const { return text.data(); }

private:
  void Split();

  std::vector<char> text;
  std::vector<uint32_t> starts;
  std::vector<uint32_t> ends;
};
