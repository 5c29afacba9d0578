// One entry of a zip archive: either an entry being written into an archive (XFILEZIP) or an
// entry read from one (XFILEUNZIP). It uses the archive's library handle, which it does not own,
// and must not outlive it. Entries with a password use the traditional zip encryption, done
// here on the entry's raw data.
#pragma once

#include <string>

#include "XBase.h"
#include "XString.h"

// State of an entry whose data is encrypted: the cipher keys and the compression stream.
struct XFILECMPZIPCIPHER;

// Time stamp and attributes of a file added to an archive.
struct XFILECMPZIPINFO
{
  // MS-DOS date in the high 16 bits, MS-DOS time in the low 16 bits.
  uint32_t dosDateTime = 0;
  uint32_t internalAttributes = 0;
  uint32_t externalAttributes = 0;
  // The data goes in as it is instead of deflated (an empty file thus keeps sizes of 0).
  bool stored = false;
};

class XFILECMPZIP
{
public:
  // A written entry is valid at once; a read entry takes the information of the archive's
  // current entry and is valid only when that could be read.
  XFILECMPZIP(bool writing, void* archiveHandle);
  // Closes an open entry.
  virtual ~XFILECMPZIP();
  XFILECMPZIP(const XFILECMPZIP&) = delete;
  XFILECMPZIP& operator=(const XFILECMPZIP&) = delete;

  bool IsValid() const { return valid; }
  // The name inside the archive, folders separated by '/'; null when not valid.
  const XCHAR* GetName() const;
  // An empty or null name is ignored.
  bool SetName(const XCHAR* newName);
  // Sizes and CRC-32 from the archive's directory; 0 when not valid.
  uint32_t GetCompressedSize() const;
  uint32_t GetUncompressedSize() const;
  uint32_t GetCRC() const;
  // The name ends with '/' or '\' and both sizes are 0.
  bool IsDirectory() const;
  // The entry's data is encrypted with a password.
  bool IsEncrypted() const { return encrypted; }

  // Read entries: opens this entry's data for reading, decrypting with the password when it is
  // not empty.
  bool Open(const XSTRING& password);
  // Written entries: starts the entry in the archive, deflated at the default level unless the
  // information says stored. The CRC-32 of the whole data is needed to encrypt with a password
  // (null or empty: no encryption).
  bool Create(uint32_t crc, const XFILECMPZIPINFO& info, const XCHAR* password);

  // True when exactly length bytes came.
  bool Read(uint8_t* buffer, uint32_t length);
  // The length becomes the count read; true when all came.
  bool Read(uint8_t* buffer, uint32_t* length);
  bool Write(const uint8_t* buffer, uint32_t length);
  // Bytes read so far from an open read entry.
  bool GetPosition(uint32_t& position);
  // The end of an open read entry's data was reached.
  bool IsEOF();
  // Ends the entry; for a read entry false also when the data does not match its CRC-32.
  bool Close();

  // Text as the zip library takes it (names, paths, passwords): UTF-8, which for ASCII text is
  // the low byte of each character. False for a null text.
  static bool GetLibraryText(const XCHAR* text, std::string& out);

private:
  void Clean();
  // Fills the fields from the archive's current entry.
  bool ReadInformation();
  // The encrypted paths: opening checks the password against the entry's check byte.
  bool OpenEncrypted(const std::string& password);
  bool CreateEncrypted(const std::string& narrowName, const void* fileInfo, int storedMethod,
                       uint32_t nameFlags, const std::string& password);
  bool ReadEncrypted(uint8_t* buffer, uint32_t wanted, uint32_t& count);
  bool WriteEncrypted(const uint8_t* buffer, uint32_t length, bool finish);
  bool CloseEncrypted();

  void* handle;
  bool valid;
  bool writing;
  XSTRING name;
  XSTRING comment;
  uint32_t method;
  uint32_t uncompressedSize;
  uint32_t compressedSize;
  uint32_t entryCRC;
  // General-purpose flags and MS-DOS date and time from the directory (read entries only).
  uint32_t flags;
  uint32_t dosDateTime;
  bool encrypted;
  bool isOpen;
  // Set while an encrypted entry is open.
  XFILECMPZIPCIPHER* cipher;
  // Where the entry stands in the archive's directory, so that it is found again exactly even
  // when several entries share its name.
  uint64_t directoryPosition;
  uint64_t directoryIndex;
};
