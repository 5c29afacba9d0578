// The framework's one text type: a growable array of 16-bit characters with its editing, search,
// number conversion, printf-like formatting and scanning operations.
#pragma once

#include "XBase.h"

#include <cstdarg>

template <class T> class XVECTOR;
class XFSTRING;
class XBUFFER;

class XSTRING
{
public:
  XSTRING();
  // Storage for size characters, all 0.
  explicit XSTRING(int size);
  XSTRING(const char* text);
  XSTRING(const XCHAR* text);
  XSTRING(const XCHAR* text, int count);
  XSTRING(const XSTRING& other);
  XSTRING(const uint16_t* text);
  virtual ~XSTRING();

  XSTRING& operator=(const char* text);
  XSTRING& operator=(const XCHAR* text);
  XSTRING& operator=(const XSTRING& other);

  // ---- Storage ----

  // The one resize primitive: capacity becomes the next multiple of 64 strictly above n and the
  // storage never shrinks; n = 0 frees it. False only when allocation fails (the string is unchanged).
  bool ReAllocBuffer(int n);
  // Frees the storage; false when there was none.
  bool FreeBuffer();
  // Frees the storage of a non-empty string; false (and no change) when it is already empty.
  bool Empty();
  // Resizes to n characters, all 0.
  bool SetSize(int n);
  // Sets every character of the current size; false on an empty string.
  bool Fill(XCHAR character);
  // Pads or cuts to n characters. Growing appends (or, with padLeft, prepends) copies of the fill
  // text, only its first character unless multiCharacter is set; without a fill text the new
  // characters are 0. False when n equals the size.
  bool AdjustSize(int n, bool padLeft = false, const XCHAR* fill = nullptr, bool multiCharacter = false);
  // Cuts the size to the characters before the first 0; false when that is 0 or the size.
  bool AdjustSizeToText();

  // ---- Access and tests ----

  // The characters, zero-terminated; a shared empty text when there is no storage (never null).
  const XCHAR* Get() const;
  int GetSize() const;
  // Characters before the terminator; 0 for null.
  static int GetTextSize(const XCHAR* text);
  static int GetTextSize(const uint16_t* text);
  // True without storage, with size 0, or when the first character is 0.
  bool IsEmpty() const;
  // Every character in 32..127.
  bool IsOEM() const;
  bool HasNonWhiteSpace() const;
  bool IsDigits() const;
  // A negative index gives the first character, one at or past the size the last; 0 when empty.
  XCHAR GetCharacter(int index) const;
  XCHAR GetFirstCharacter() const;
  // The last character before the first 0.
  XCHAR GetLastCharacter() const;
  // Every character occurs in the allowed set; false for a null set.
  bool AreValidCharacters(const XCHAR* allowed) const;

  // ---- Assignment (a null source empties the string and gives false) ----

  // Bytes are sign-extended: 0x80-0xFF become 0xFF80-0xFFFF.
  bool Set(const char* text);
  bool Set(const XCHAR* text);
  bool Set(const XCHAR* text, int count);
  bool Set(const XSTRING& other);
  bool Set(const uint16_t* text);
  // The character 0 empties the string.
  bool Set(XCHAR character);
  // Bytes are zero-extended: 0x80-0xFF stay 0x0080-0x00FF.
  bool Set(const uint8_t* bytes, int count);
  // Each value's low 16 bits.
  bool Set(const uint32_t* values, int count);

  // ---- Appending (written at the first 0 character) ----

  bool Add(const XSTRING& other);
  bool Add(const XCHAR* text);
  // The character 0 is never appended.
  bool Add(XCHAR character);
  // Bytes are sign-extended as in Set from a narrow text.
  bool Add(const char* text);
  // Grows the size by count and zero-extends the bytes into the new positions.
  bool Add(const uint8_t* bytes, int count);

  XSTRING& operator+=(const XSTRING& other);
  XSTRING& operator+=(const XCHAR* text);
  XSTRING& operator+=(const char* text);
  XSTRING& operator+=(XCHAR character);

  // Inserts the text before index; an index past the size appends it.
  bool Insert(XSTRING text, int index);

  // ---- Deletion and trimming ----

  // Removes count characters from index (count cut to what is available); count 0 is true.
  bool DeleteCharacters(int index, int count);
  // Mode 0 removes the leading run of the character, 1 the trailing run (never the first
  // character), 2 every occurrence.
  bool DeleteCharacter(XCHAR character, int mode);
  // Mode 0: drops the first start characters and the run of set members after them, answers the
  // count removed. Mode 1: drops the last start characters and the run of set members before them,
  // answers the index of the last character kept (-1 for none). Mode 2: drops the first start
  // characters and every set member of the rest, answers 1.
  int DeleteCharacters(const XCHAR* set, int start, int mode);
  // Removes tab, line feed, carriage return and space runs, one kind after the other
  // (mode 0 start, 1 end).
  bool TrimWhiteSpace(int mode);
  // Modes 0 and 1 as TrimWhiteSpace; mode 2 removes every white-space character.
  bool DeleteWhiteSpace(int mode);

  // ---- Case (only the low byte of a character is looked at) ----

  static bool Character_IsAlpha(XCHAR character);
  static bool Character_IsUpperCase(XCHAR character);
  static bool Character_IsLowerCase(XCHAR character);
  static bool Character_IsNumber(XCHAR character);
  static XCHAR Character_ToUpperCase(XCHAR character);
  static XCHAR Character_ToLowerCase(XCHAR character);
  // 0, tab, line feed, carriage return or space.
  static bool Character_IsWhiteSpace(XCHAR character);
  // 9..13 or space.
  static bool Character_IsSpace(XCHAR character);
  static bool Character_IsDigit(XCHAR character);
  bool ToUpperCase();
  bool ToLowerCase();

  // ---- Comparison: 1 when this string is greater, -1 smaller, 0 equal ----
  // Longer strings are greater; equal lengths compare characters from the last to the first.

  int Compare(const XCHAR* text, bool ignoreCase = false) const;
  int Compare(const XCHAR* text, int length, bool ignoreCase) const;
  int Compare(const XSTRING& other, bool ignoreCase = false) const;
  int Compare(const char* text, bool ignoreCase = false) const;
  static int Compare(const XCHAR* first, const XCHAR* second, bool ignoreCase);
  bool operator==(const XSTRING& other) const;

  // ---- Search, extraction, replacement ----

  // Index of the first occurrence at or after start, -1 when absent or out of range.
  int Find(const XCHAR* text, bool ignoreCase, int start = 0) const;
  int Find(const XSTRING& text, bool ignoreCase, int start = 0) const;
  // Backwards, start counts from the end.
  int FindCharacter(XCHAR character, int start = 0, bool backwards = false) const;
  int FindDifferentCharacter(XCHAR character, int start = 0, bool backwards = false) const;
  int CountCharacter(XCHAR character, int start, bool backwards) const;
  int CountCharacter(XCHAR character) const;
  // Index of the first character that occurs in the set; the set's length when none does.
  int FindFirstOfCharacters(const XCHAR* set) const;
  // Copies [start, end) into output and answers this string's size; -1 when the range is empty
  // or outside the string.
  int Copy(int start, int end, XSTRING& output) const;
  int Copy(int start, XSTRING& output) const;
  // Copies what lies between the opening text (searched from start) and the closing text;
  // answers the end of the copy plus the closing text's length, at most the size; -1 when the
  // opening text is absent.
  int GetStringBetween(const XCHAR* opening, const XCHAR* closing, bool ignoreCase, int start,
                       XSTRING& output) const;
  int GetStringUntil(int start, const XCHAR* closing, bool ignoreCase, XSTRING& output) const;
  int GetStringFrom(const XCHAR* opening, int end, bool ignoreCase, int start, XSTRING& output) const;
  // Replaces the first case-sensitive occurrence; its index, or -1 when absent.
  int ReplaceFirst(const XCHAR* text, const XCHAR* replacement);
  // Replaces until no occurrence is left, searching again from the start after each one; a
  // replacement that holds the searched text resumes after the inserted text instead.
  // Answers the number of replacements.
  int ReplaceAll(const XCHAR* text, const XCHAR* replacement);
  bool ReplaceCharacters(XCHAR character, XCHAR replacement);
  bool SwapCharacterPairs();
  // Adds each non-empty piece between separators as a new string the vector then owns.
  bool Split(XCHAR separator, XVECTOR<XSTRING*>& pieces) const;
  bool Split(XCHAR separator, XVECTOR<XFSTRING*>& pieces) const;

  // ---- Other text forms ----

  // New[] array of size + 1 bytes holding the low byte of each character; the caller deletes it.
  bool CreateOEM(char*& text) const;
  // New[] zero-terminated copy, bytes of each character exchanged when swap is set.
  bool CreateWideCopy(XCHAR*& text, bool swap = false) const;
  // Decodes one- to three-byte sequences; four-byte and broken ones give '?'. Never reads
  // past count.
  bool ConvertFromUTF8(const uint8_t* bytes, int count);
  int GetUTF8Size() const;
  // Writes the UTF-8 form and a 0 byte; the buffer must hold GetUTF8Size() + 1 bytes.
  bool ConvertToUTF8(uint8_t* buffer, int& count) const;
  // 256-byte record: length byte (at most 255) then low bytes.
  bool ConvertToPascal(uint8_t* record) const;
  bool ConvertFromPascal(const uint8_t* record);
  // The destination must have room for the result.
  static bool CopyText(XCHAR* destination, const XCHAR* source);
  static bool AppendText(XCHAR* destination, const XCHAR* source);

  // ---- Byte buffer forms ----

  // The buffer's bytes, zero-extended; an empty buffer empties the string.
  bool Set(XBUFFER& buffer);
  bool Add(XBUFFER& buffer);
  bool ConvertFromUTF8(XBUFFER& buffer);
  // The buffer is refilled with the UTF-8 form and a 0 byte; false (buffer untouched) on an
  // empty string.
  bool ConvertToUTF8(XBUFFER& buffer) const;
  // Each character as a 32-bit integer in the buffer's byte order, from the buffer's start.
  bool ConvertToXBuffer(XBUFFER& buffer) const;
  // Back from 32-bit integers (low 16 bits kept); false, reading nothing, when the string
  // already has the buffer's character count.
  bool ConvertFromXBuffer(XBUFFER& buffer);
  // Each pair of hexadecimal digits becomes one byte of the refilled buffer.
  bool ConvertHexStringToBuffer(XBUFFER& buffer) const;
  // Two hexadecimal digits per byte of the buffer.
  bool ConvertHexStringFromBuffer(XBUFFER& buffer, bool upperCase = true);

  // ---- Numbers to text (C library printf in the C locale) ----
  // A mask holds exactly one conversion of the writer's kind (flags, width and precision
  // allowed; no '*', no %n, %p or %s); any other mask empties the string and gives false.

  // Conversions d i o u x X, length h or hh at most.
  bool ConvertFromInt(int32_t value, const XCHAR* mask = nullptr);
  bool ConvertFromDWord(uint32_t value, const XCHAR* mask = nullptr);
  // Conversions d i o u x X with length l or ll.
  bool ConvertFromLongLong(int64_t value, const XCHAR* mask = nullptr);
  // Conversions f F e E g G a A, length l at most.
  bool ConvertFromFloat(float value, const XCHAR* mask = nullptr);
  bool ConvertFromDouble(double value, const XCHAR* mask = nullptr);
  bool ConvertFromBoolean(bool value, bool upperCase = true);

  // ---- Text to numbers ----
  // With a mask (null for the default) and a check flag: 0 on an empty string, with the check
  // flag when any character of the string lies outside the number's characters, when the mask
  // is not one conversion of the reader's kind, or when nothing can be read.

  int32_t ConvertToInt(int start, const XCHAR* mask, bool check) const;
  uint32_t ConvertToDWord(int start, const XCHAR* mask, bool check) const;
  int64_t ConvertToLongLong(int start, const XCHAR* mask, bool check) const;
  uint64_t ConvertToQWord(int start, const XCHAR* mask, bool check) const;
  float ConvertToFloat(int start, const XCHAR* mask, bool check) const;
  double ConvertToDouble(int start, const XCHAR* mask, bool check) const;

  // The fast readers of the scene loaders: the leading number from start, read whole whatever its
  // length (as the C library's %d, %u, %lld, %f and %lf read it), 0 when none.
  int32_t ConvertToInt(int start = 0) const;
  uint32_t ConvertToDWord(int start = 0) const;
  int64_t ConvertToLongLong(int start = 0) const;
  uint64_t ConvertToQWord(int start = 0) const;
  float ConvertToFloat(int start = 0) const;
  double ConvertToDouble(int start = 0) const;

  // "yes"/"true" true, "no"/"false" false, "0" false, anything else true.
  bool ConvertToBoolean() const;
  // Digits 0-9 A-F a-f below base; a leading "0x" forces base 16; '.' is refused.
  bool ConvertBaseToInt(int32_t& value, int base) const;
  bool ConvertToHexString(XSTRING& output, bool upperCase = true) const;
  // Replaces every backslash-x-two-hex-digits escape with its character.
  bool ConvertHexEscapes();
  bool ConvertToBase64(XSTRING& output) const;
  bool ConvertFromBase64(const XSTRING& input);
  // The alphabet character for 0..63, 0 otherwise.
  static XCHAR GetBase64Character(int value);
  // Position in the alphabet, 0 when absent (also for '=').
  static int GetBase64Value(XCHAR character);
  // Spanish words for the integer part and/or the hundredths of a value of 0 or more;
  // the two parts are stored in the outputs. False for "cero", for no hundredths when asked,
  // and for negative or inexact values.
  bool ConvertNumberToWords(double value, bool integerPart, bool hundredths, double& integer,
                            double& fraction);

  // ---- Formatting and scanning ----
  // Format contract: %s takes a const XCHAR* (field width, no precision), %c an int, d i o u x X
  // an int32_t or, when the conversion holds 'l', an int64_t; %f a double printed at single
  // precision, %g a double; %% gives '%'; e E n p print nothing and take nothing.

  // Replaces the content with the formatted text and leaves args advanced past what it took;
  // HTML mode turns line feeds, spaces and codes above 128 outside tags into entities.
  bool FormatArg(const XCHAR* format, va_list* args, bool html = false);
  bool Format(const XCHAR* format, ...);
  // Formats and appends.
  bool AddFormat(const XCHAR* format, ...);
  // Reads fields into destinations: %c an XCHAR*, d i o u x X an int32_t* (int64_t* with 'l'),
  // %f and %g a double*, %s and %[ an XCHAR buffer of width + 1 characters; a text field
  // without a width is refused (false).
  bool UnFormat(const XCHAR* format, ...) const;
  // C scanf over the whole text: numbers into their C types (%f a float*), text fields into
  // char buffers and only with a width. Answers the fields read, -1 for a refused format.
  int Scan(const XCHAR* format, ...) const;

private:
  void Clean();
  // Writes count characters at the first 0 character, growing the size by count.
  bool AddCharacters(const XCHAR* characters, int count);
  // Where appended text goes: the first 0 character of a text that ends in zeros, else its end.
  int AppendPosition() const;
  // True when the pointer lies inside this string's own storage.
  bool IsInside(const void* pointer) const;
  // Exchanges the storage of two strings.
  void Swap(XSTRING& other);

  XCHAR* text;
  uint32_t size;
  uint32_t capacity;
};
