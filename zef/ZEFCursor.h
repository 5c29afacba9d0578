// The read position in a whole ZEF file held in memory. Every read is checked against the end of the
// buffer and, while a section's own fields are read, against the end its size field gives; a read that
// would pass that end fails and leaves the position where it was, so a reader can never run past the
// file or into the section that follows.
#pragma once

#include "XBase.h"

#include <cstdint>

class ZEFCURSOR
{
public:
  // The bytes stay the caller's and must outlive the cursor.
  ZEFCURSOR(const uint8_t* data, uint64_t size);

  uint64_t GetPosition() const { return position; }
  uint64_t GetSize() const { return size; }
  // Bytes between the position and the current end: the open section's end, else the buffer's.
  uint64_t GetRemaining() const { return end - position; }
  // Whether count records of recordsize bytes each fit in the remaining bytes. Counts read from the
  // file must pass it before they size a list or an allocation.
  bool Fits(uint64_t count, uint64_t recordsize) const;
  // The count, or the number of records of recordsize bytes that fit in the remaining bytes when that
  // is smaller: a list is sized by it before records follow that the file may not hold.
  uint32_t Cap(uint64_t count, uint64_t recordsize) const;

  // Limits reads to the size bytes of the section that began at start, the type byte and size field
  // included. False, nothing changed, when a section is open already, when the section would pass the
  // buffer or when the position already lies past its end (a size smaller than what was read).
  bool OpenSection(uint64_t start, uint64_t size);
  // Moves to the end of the open section, where its children begin, and lifts its limit; nothing when
  // no section is open.
  void CloseSection();
  bool IsSectionOpen() const { return sectionopen; }

  bool ReadU8(uint8_t& value);
  bool ReadU16(uint16_t& value);
  bool ReadU32(uint32_t& value);
  bool ReadI64(int64_t& value);
  // Bit for bit, NaNs included.
  bool ReadF32(float& value);
  bool ReadF64(double& value);
  // count UTF-16LE code units into out, which holds count units.
  bool ReadUnits(XCHAR* out, uint64_t count);
  // Moves on by count bytes.
  bool Skip(uint64_t count);

private:
  // The little-endian integer of width bytes at the position; false past the end.
  bool ReadLittleEndian(uint64_t& value, uint32_t width);

  const uint8_t* data;
  uint64_t size;
  uint64_t position;
  uint64_t end;
  bool sectionopen;
};
