// Growable byte buffer with a cursor: typed append, insert, extract, read and overwrite, records
// described by a mask of type letters, padding to a block size and packing of 8- to 16-bit values.
#pragma once

#include "XBase.h"

#include <cstdarg>

class XSTRING;
class XMUTEX;
class XVARIANT;

// Padding kinds of XBUFFER::Padding (count = bytes added, 1 to the block size).
enum XBUFFERPADDING
{
  XBUFFERPADDING_ZEROS = 1,       // count bytes 0x00
  XBUFFERPADDING_SPACES = 2,      // count bytes 0x20
  XBUFFERPADDING_ANSIX923 = 3,    // count - 1 bytes 0x00, then the count
  XBUFFERPADDING_ISO10126 = 4,    // count - 1 random bytes, then the count
  XBUFFERPADDING_PKCS7 = 5,       // count bytes holding the count
  XBUFFERPADDING_PKCS5 = 6,       // as PKCS7
  XBUFFERPADDING_ISOIEC7816_4 = 7 // 0x80, then count - 1 bytes 0x00
};

class XBUFFER
{
public:
  // With threadSafe set, a mutex made through the platform factory guards the buffer.
  explicit XBUFFER(bool threadSafe = false);
  // Starts at size bytes, all zero.
  XBUFFER(uint32_t size, bool threadSafe = false);
  virtual ~XBUFFER();
  XBUFFER(const XBUFFER&) = delete;
  XBUFFER& operator=(const XBUFFER&) = delete;

  // The process-wide swap flag: while set, 16-, 32- and 64-bit integers are byte-swapped on
  // their way in and out, so little-endian hardware stores them big-endian. Starts true.
  static bool GetHardwareUseLittleEndian();
  static void SetHardwareUseLittleEndian(bool swap);

  uint32_t GetSize();
  // Sets the size field without allocating; false when it would exceed the capacity.
  bool SetSize(uint32_t size);
  // The data, or null when the size is 0.
  uint8_t* Get();

  int32_t GetPosition() const { return position; }
  // False for a position outside 0 to the size.
  bool SetPosition(int32_t position);
  void ResetPosition() { position = 0; }

  // Exact growth; a smaller size keeps the allocation and zeroes the tail. Rewinds the cursor.
  bool Resize(uint32_t size, bool lock = true);
  // Frees the storage.
  bool Delete(bool lock = true);
  bool Empty();
  bool IsEmpty();

  bool Fill(uint8_t value);
  bool Reverse();
  // True when the length equals the size and the bytes are equal.
  bool Compare(const uint8_t* bytes, uint32_t length);
  bool Compare(XBUFFER& buffer);

  // Takes (true) or releases (false) the mutex; false without one.
  bool Lock(bool lock);
  bool IsBlocked();

  // Append at the end; the cursor goes back to 0.
  bool Add(const uint8_t* bytes, uint32_t length);
  bool Add(XBUFFER& buffer);
  bool Add(XBUFFER* buffer);
  bool AddByte(uint8_t value);
  bool AddBool(bool value);
  bool AddWORD(uint16_t value);
  bool AddDWORD(uint32_t value);
  bool AddQWORD(uint64_t value);
  bool AddFloat(float value);
  bool AddDouble(double value);
  // Each character as a 32-bit integer.
  bool AddXSTRING(const XSTRING& string);

  // Insert before a position inside the content (0 to size - 1; -1 is the cursor).
  bool Insert(const uint8_t* bytes, uint32_t length, int32_t position = -1);
  bool Insert(XBUFFER& buffer, int32_t position = -1);
  bool Insert(XBUFFER* buffer, int32_t position = -1);
  bool InsertByte(uint8_t value, int32_t position = -1);
  bool InsertBool(bool value, int32_t position = -1);
  bool InsertWORD(uint16_t value, int32_t position = -1);
  bool InsertDWORD(uint32_t value, int32_t position = -1);
  bool InsertQWORD(uint64_t value, int32_t position = -1);
  bool InsertFloat(float value, int32_t position = -1);
  bool InsertDouble(double value, int32_t position = -1);
  bool InsertXSTRING(const XSTRING& string, int32_t position = -1);

  // Removes up to length bytes at a position into the destination (or drops them when it is
  // null); returns the count removed, cut at the end, 0 when the position is outside.
  uint32_t Extract(uint8_t* destination, int32_t position, uint32_t length);
  bool ExtractByte(uint8_t& value, int32_t position = -1);
  bool ExtractBool(bool& value, int32_t position = -1);
  bool ExtractWORD(uint16_t& value, int32_t position = -1);
  bool ExtractDWORD(uint32_t& value, int32_t position = -1);
  bool ExtractQWORD(uint64_t& value, int32_t position = -1);
  bool ExtractFloat(float& value, int32_t position = -1);
  bool ExtractDouble(double& value, int32_t position = -1);
  // Empties the string and removes count characters of 4 bytes; when fewer bytes are there,
  // they are removed and the string stays empty (false).
  bool ExtractXSTRING(XSTRING& string, int32_t position, uint32_t count);

  // Copies without removing and leaves the cursor after what was read.
  bool Get(uint8_t* destination, uint32_t length, int32_t position = -1);
  bool GetByte(uint8_t& value, int32_t position = -1);
  bool GetBool(bool& value, int32_t position = -1);
  bool GetWORD(uint16_t& value, int32_t position = -1);
  bool GetDWORD(uint32_t& value, int32_t position = -1);
  bool GetQWORD(uint64_t& value, int32_t position = -1);
  bool GetFloat(float& value, int32_t position = -1);
  bool GetDouble(double& value, int32_t position = -1);
  // Overwrites the first count characters of the string; false when it holds fewer.
  bool GetXSTRING(XSTRING& string, uint32_t count, int32_t position = -1);
  // The byte at the index (0 past the end); the cursor advances by one.
  uint8_t GetByteAt(uint32_t index);

  // Overwrite inside the content; written at the cursor, the cursor moves past the bytes.
  // Null bytes write zeros.
  bool Set(const uint8_t* bytes, uint32_t length, int32_t position = -1);
  bool SetByte(uint8_t value, int32_t position = -1);
  bool SetBool(bool value, int32_t position = -1);
  bool SetWORD(uint16_t value, int32_t position = -1);
  bool SetDWORD(uint32_t value, int32_t position = -1);
  bool SetQWORD(uint64_t value, int32_t position = -1);
  bool SetFloat(float value, int32_t position = -1);
  bool SetDouble(double value, int32_t position = -1);
  bool SetXSTRING(const XSTRING& string, int32_t position = -1);

  // Records described by a mask of type letters: A<n> or AX bytes, B byte, D 32-bit, F float,
  // L double, O bool, Q 64-bit, S string, V variant, W 16-bit; other characters are skipped.
  // Writing takes values (F and L as double, Q as a 64-bit integer, S and V as pointers, AX a
  // pointer and a 32-bit length); reading takes pointers (AX a destination and a pointer to the
  // length to read). A read never runs past the end of the buffer.
  bool AddWithMask(const XCHAR* mask, ...);
  bool AddWithMask(const XSTRING* mask, ...);
  bool InsertWithMask(const XCHAR* mask, int32_t position, ...);
  bool InsertWithMask(const XSTRING* mask, int32_t position, ...);
  // Replaces the whole content with the record; returns the new size (0 on failure).
  uint32_t SetWithMask(const XCHAR* mask, ...);
  uint32_t SetWithMask(const XSTRING* mask, ...);
  // Reads and removes the record from the front; true when the buffer is empty afterwards.
  bool ExtractWithMask(const XCHAR* mask, ...);
  bool ExtractWithMask(const XSTRING* mask, ...);
  // Reads the record from the front without changing the buffer; true when it covers it all.
  bool GetWithMask(const XSTRING* mask, ...);

  // Pads to a multiple of the block size (1 to 255) with one of the XBUFFERPADDING kinds;
  // false when already padded.
  bool Padding(uint8_t blockSize, int32_t kind);
  bool UnPadding();
  bool IsPadded() const { return padded; }
  uint8_t GetPaddingCount() const { return paddingCount; }

  // Width of packed values, 8 to 16 bits.
  bool SetNBits(uint8_t bits);
  // Appends one packed value right after the previous one.
  bool AddNBits(uint16_t value);
  // Packs one value over existing bytes at the position (-1 the cursor).
  bool SetNBitsAt(uint16_t value, int32_t position = -1);
  uint8_t GetNBitsFree() const { return nBitsFree; }
  // Free bits of the last byte, 0 to 8; false for more.
  bool SetNBitsFree(uint8_t bits);

  // Packed decimal digits (two per byte, high nibble first); 0 when a digit is above 9 or
  // the bytes run past the end.
  uint32_t GetBCD(uint32_t index, uint32_t byteCount);
  uint64_t GetBCDQWORD(uint32_t index, uint32_t byteCount);

  // The bytes as base64 text, and the buffer refilled from a base64 text; false when the
  // result is empty.
  bool EncodeBase64(XSTRING& text);
  bool DecodeBase64(const XSTRING& text);

private:
  void Clean();
  // Resolves -1 to the cursor.
  int64_t ResolvePosition(int32_t requested) const;
  bool ResizeUnlocked(uint32_t newSize);
  void DeleteUnlocked();
  bool AddUnlocked(const uint8_t* bytes, uint32_t length);
  bool InsertUnlocked(const uint8_t* bytes, uint32_t length, int32_t requested);
  uint32_t ExtractUnlocked(uint8_t* destination, int32_t requested, uint32_t length);
  bool GetUnlocked(uint8_t* destination, uint32_t length, int32_t requested);
  bool SetUnlocked(const uint8_t* bytes, uint32_t length, int32_t requested);
  bool ExtractExact(uint8_t* destination, uint32_t length, int32_t requested);
  bool AddCopyOf(XBUFFER& buffer);
  bool InsertCopyOf(XBUFFER& buffer, int32_t requested);
  // Mask records: build one into record, or read one from the front.
  static bool BuildRecord(XBUFFER& record, const XCHAR* mask, va_list& arguments);
  bool ReadRecord(const XCHAR* mask, va_list& arguments, bool remove);
  uint32_t ReplaceWithRecord(XBUFFER& record);
  uint64_t ReadBCD(uint32_t index, uint32_t byteCount);
  bool PackNBits(uint16_t value, int64_t writeAt, bool append);

  uint8_t* data;
  uint32_t size;
  uint32_t capacity;
  int32_t position;
  uint8_t nBits;
  uint8_t nBitsComplement;
  uint8_t nBitsFree;
  bool padded;
  uint8_t paddingBlock;
  uint8_t paddingCount;
  XMUTEX* mutex;
};
