// One section of a ZEF file being written: its own bytes and the blocks of its child sections, which
// follow it in the file. A writer allocates the exact size first (every byte zero) and then puts the
// fields in order; a put that would pass the size writes nothing and marks the block as failed, so a
// block is serialised only when every byte of it was put as intended.
#pragma once

#include "XString.h"
#include "ZEFSectionType.h"

#include <cstdint>
#include <memory>
#include <vector>

class ZEFSECTIONBLOCK
{
public:
  explicit ZEFSECTIONBLOCK(ZEF_SECTION_TYPE type);
  // Deletes the children.
  ~ZEFSECTIONBLOCK();
  ZEFSECTIONBLOCK(const ZEFSECTIONBLOCK&) = delete;
  ZEFSECTIONBLOCK& operator=(const ZEFSECTIONBLOCK&) = delete;

  // Replaces the data by size zero bytes and starts putting at its first byte; size 0 leaves no data.
  // False when memory runs out (the block then has no data).
  bool Alloc(uint64_t size);
  const uint8_t* GetData() const { return data.get(); }
  uint64_t GetSize() const { return size; }
  ZEF_SECTION_TYPE GetType() const { return type; }
  void SetType(ZEF_SECTION_TYPE value) { type = value; }

  // Little-endian, unaligned; floats bit for bit.
  void PutU8(uint8_t value);
  void PutU16(uint16_t value);
  void PutU32(uint32_t value);
  void PutI64(int64_t value);
  void PutF32(float value);
  void PutF64(double value);
  // The 16-bit count of the text's characters (those before its first 0), then the characters as
  // UTF-16LE code units.
  void PutString(const XSTRING& text);
  // The characters alone, without a count.
  void PutUnits(const XSTRING& text);
  // Every byte of the data was put and no put was refused.
  bool IsComplete() const { return !failed && put == size; }

  // Takes the child over and appends it; false (the child deleted) for null or when it cannot be
  // listed.
  bool AddChild(ZEFSECTIONBLOCK* child);
  // The same at index, clamped to the number of children.
  bool InsertChild(uint32_t index, ZEFSECTIONBLOCK* child);
  uint32_t GetChildCount() const { return static_cast<uint32_t>(children.size()); }
  ZEFSECTIONBLOCK* GetChild(uint32_t index) const;

  // The block's size plus the total size of every child, recursively.
  uint64_t GetTotalSize() const;
  // Copies every child's data, each followed by its own children, into buffer from position: the
  // block's own data is its parent's to copy. False, with position where the refused child would
  // begin, when the buffer of buffersize bytes is too small.
  bool Serialize(uint8_t* buffer, uint64_t buffersize, uint64_t& position) const;

  // Number of code units that PutString and PutUnits write for the text.
  static uint64_t GetTextLength(const XSTRING& text);

private:
  void PutLittleEndian(uint64_t value, uint32_t width);

  ZEF_SECTION_TYPE type;
  std::unique_ptr<uint8_t[]> data;
  uint64_t size;
  uint64_t put;
  bool failed;
  std::vector<std::unique_ptr<ZEFSECTIONBLOCK>> children;
};
