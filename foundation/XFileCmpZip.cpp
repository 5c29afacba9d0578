#include "XFileCmpZip.h"

#include "XTrace.h"

#include <climits>         // Required for: INT_MAX
#include <cstring>         // Required for: memcpy
#include <minizip/unzip.h> // Required for: unzGetCurrentFileInfo64, unzOpenCurrentFile..., unzReadCurrentFile
#include <minizip/zip.h>   // Required for: zipOpenNewFileInZip4, zipWriteInFileInZip, zipCloseFileInZip...
#include <new>             // Required for: std::nothrow
#include <random>          // Required for: std::random_device
#include <vector>
#include <zlib.h> // Required for: inflate, deflate, crc32, get_crc_table

namespace
{
// General-purpose flags of an entry: encrypted, sizes in a descriptor after the data, UTF-8 name.
constexpr uint32_t FLAG_ENCRYPTED = 0x001;
constexpr uint32_t FLAG_DESCRIPTOR = 0x008;
constexpr uint32_t FLAG_UTF8 = 0x800;
// Bytes of the header that starts the data of an encrypted entry.
constexpr int HEADERSIZE = 12;
constexpr uint32_t CIPHERBLOCK = 4096;

bool IsASCII(const std::string& text)
{
  for (const char character : text)
  {
    if (static_cast<unsigned char>(character) >= 0x80)
    {
      return false;
    }
  }
  return true;
}

// UTF-8 bytes from the archive as text; an empty byte run, or one of continuation bytes alone,
// empties it. False when memory runs out: an entry must not lose its name without a word.
bool SetFromLibraryText(XSTRING& text, const char* bytes, uLong size)
{
  text.Empty();
  if (size == 0 || size > static_cast<uLong>(INT_MAX) ||
      text.ConvertFromUTF8(reinterpret_cast<const uint8_t*>(bytes), static_cast<int>(size)))
  {
    return true;
  }
  for (uLong index = 0; index < size; index++)
  {
    const uint8_t byte = static_cast<uint8_t>(bytes[index]);
    if (byte < 0x80 || byte > 0xBF)
    {
      return false;
    }
  }
  return true;
}

// Reads up to count bytes from the open entry; the count read, or -1 on a library error.
int ReadLibrary(void* handle, uint8_t* buffer, uint32_t count)
{
  uint32_t total = 0;
  while (total < count)
  {
    const int read = unzReadCurrentFile(handle, buffer + total, count - total);
    if (read < 0)
    {
      return -1;
    }
    if (read == 0)
    {
      break;
    }
    total += static_cast<uint32_t>(read);
  }
  return static_cast<int>(total);
}

// The traditional zip cipher: three keys driven by the plain bytes through the CRC-32 table.
uint32_t CRCByte(uint32_t crc, uint8_t byte)
{
  static const z_crc_t* const table = get_crc_table();
  return table[(crc ^ byte) & 0xFF] ^ (crc >> 8);
}

void UpdateKeys(uint32_t* keys, uint8_t plain)
{
  keys[0] = CRCByte(keys[0], plain);
  keys[1] = (keys[1] + (keys[0] & 0xFF)) * 134775813u + 1;
  keys[2] = CRCByte(keys[2], static_cast<uint8_t>(keys[1] >> 24));
}

uint8_t KeyStreamByte(const uint32_t* keys)
{
  const uint32_t temp = (keys[2] & 0xFFFF) | 2;
  return static_cast<uint8_t>((temp * (temp ^ 1)) >> 8);
}

void InitKeys(uint32_t* keys, const std::string& password)
{
  keys[0] = 305419896u;
  keys[1] = 591751049u;
  keys[2] = 878082192u;
  for (const char character : password)
  {
    UpdateKeys(keys, static_cast<uint8_t>(character));
  }
}

void Decrypt(uint32_t* keys, uint8_t* bytes, uint32_t count)
{
  for (uint32_t index = 0; index < count; index++)
  {
    bytes[index] ^= KeyStreamByte(keys);
    UpdateKeys(keys, bytes[index]);
  }
}

void Encrypt(uint32_t* keys, uint8_t* bytes, uint32_t count)
{
  for (uint32_t index = 0; index < count; index++)
  {
    const uint8_t mask = KeyStreamByte(keys);
    UpdateKeys(keys, bytes[index]);
    bytes[index] ^= mask;
  }
}
} // namespace

struct XFILECMPZIPCIPHER
{
  uint32_t keys[3] = {};
  z_stream stream = {};
  // The stream is set up (inflate for a read entry, deflate for a written one).
  bool streamReady = false;
  // Reading: 0 stored or Z_DEFLATED; the inflate stream reached its end.
  int method = 0;
  bool ended = false;
  // CRC-32 and count of the plain data so far; writing: the CRC-32 announced to Create.
  uint32_t crc = 0;
  uint64_t plainCount = 0;
  uint32_t announcedCRC = 0;
  uint8_t block[CIPHERBLOCK] = {};
};

XFILECMPZIP::XFILECMPZIP(bool writing, void* archiveHandle)
{
  Clean();
  handle = archiveHandle;
  this->writing = writing;
  valid = writing ? handle != nullptr : ReadInformation();
}

XFILECMPZIP::~XFILECMPZIP()
{
  if (isOpen)
  {
    Close();
  }
  Clean();
}

void XFILECMPZIP::Clean()
{
  handle = nullptr;
  valid = false;
  writing = false;
  method = 0;
  uncompressedSize = 0;
  compressedSize = 0;
  entryCRC = 0;
  flags = 0;
  dosDateTime = 0;
  encrypted = false;
  isOpen = false;
  cipher = nullptr;
  directoryPosition = 0;
  directoryIndex = 0;
}

bool XFILECMPZIP::GetLibraryText(const XCHAR* text, std::string& out)
{
  out.clear();
  if (!text)
  {
    return false;
  }
  const XSTRING copy(text);
  const int size = copy.GetUTF8Size();
  if (size == 0)
  {
    return true;
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(size) + 1);
  int count = 0;
  if (!copy.ConvertToUTF8(bytes.data(), count))
  {
    return false;
  }
  out.assign(reinterpret_cast<const char*>(bytes.data()), static_cast<size_t>(count));
  return true;
}

bool XFILECMPZIP::ReadInformation()
{
  if (!handle)
  {
    return false;
  }
  // First the sizes of name and comment, then exactly that much room, so that no name is cut.
  unz_file_info64 info;
  if (unzGetCurrentFileInfo64(handle, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
  {
    return false;
  }
  // The class keeps 32-bit sizes; a larger entry is not one it can handle.
  if (info.uncompressed_size > UINT32_MAX || info.compressed_size > UINT32_MAX)
  {
    XTRACE::PrintLevel(XTRACELEVEL_NOTICE, XT("XFILECMPZIP::ReadInformation : entry larger than 4 GiB"));
    return false;
  }
  std::vector<char> nameBytes(info.size_filename + 1);
  std::vector<char> commentBytes(info.size_file_comment + 1);
  if (unzGetCurrentFileInfo64(handle, &info, nameBytes.data(), static_cast<uLong>(nameBytes.size()), nullptr,
                              0, commentBytes.data(), static_cast<uLong>(commentBytes.size())) != UNZ_OK)
  {
    return false;
  }
  unz64_file_pos position;
  if (unzGetFilePos64(handle, &position) != UNZ_OK)
  {
    return false;
  }
  if (!SetFromLibraryText(name, nameBytes.data(), info.size_filename) ||
      !SetFromLibraryText(comment, commentBytes.data(), info.size_file_comment))
  {
    return false;
  }
  method = static_cast<uint32_t>(info.compression_method);
  uncompressedSize = static_cast<uint32_t>(info.uncompressed_size);
  compressedSize = static_cast<uint32_t>(info.compressed_size);
  entryCRC = static_cast<uint32_t>(info.crc);
  flags = static_cast<uint32_t>(info.flag);
  dosDateTime = static_cast<uint32_t>(info.dosDate);
  encrypted = (flags & FLAG_ENCRYPTED) != 0;
  directoryPosition = position.pos_in_zip_directory;
  directoryIndex = position.num_of_file;
  return true;
}

const XCHAR* XFILECMPZIP::GetName() const
{
  return valid ? name.Get() : nullptr;
}

bool XFILECMPZIP::SetName(const XCHAR* newName)
{
  if (!newName || !newName[0])
  {
    return false;
  }
  return name.Set(newName);
}

uint32_t XFILECMPZIP::GetCompressedSize() const
{
  return valid ? compressedSize : 0;
}

uint32_t XFILECMPZIP::GetUncompressedSize() const
{
  return valid ? uncompressedSize : 0;
}

uint32_t XFILECMPZIP::GetCRC() const
{
  return valid ? entryCRC : 0;
}

bool XFILECMPZIP::IsDirectory() const
{
  const XCHAR last = name.GetLastCharacter();
  return (last == '/' || last == '\\') && uncompressedSize == 0 && compressedSize == 0;
}

bool XFILECMPZIP::Open(const XSTRING& password)
{
  if (!valid || writing || isOpen)
  {
    return false;
  }
  // Back to this very entry: other entries may have moved the archive's current entry since.
  unz64_file_pos position;
  position.pos_in_zip_directory = directoryPosition;
  position.num_of_file = directoryIndex;
  if (unzGoToFilePos64(handle, &position) != UNZ_OK)
  {
    return false;
  }
  if (encrypted)
  {
    std::string narrow;
    if (password.IsEmpty() || !GetLibraryText(password.Get(), narrow))
    {
      XTRACE::PrintLevel(XTRACELEVEL_NOTICE, XT("XFILECMPZIP::Open : %s needs a password"), name.Get());
      return false;
    }
    return OpenEncrypted(narrow);
  }
  if (unzOpenCurrentFile(handle) != UNZ_OK)
  {
    XTRACE::PrintLevel(XTRACELEVEL_NOTICE, XT("XFILECMPZIP::Open : unable to open the entry %s"), name.Get());
    return false;
  }
  isOpen = true;
  return true;
}

bool XFILECMPZIP::OpenEncrypted(const std::string& password)
{
  // The data is taken raw, as stored, and decrypted and inflated here.
  int storedMethod = 0;
  int level = 0;
  if (unzOpenCurrentFile2(handle, &storedMethod, &level, 1) != UNZ_OK)
  {
    XTRACE::PrintLevel(XTRACELEVEL_NOTICE, XT("XFILECMPZIP::Open : unable to open the entry %s"), name.Get());
    return false;
  }
  cipher = new (std::nothrow) XFILECMPZIPCIPHER;
  bool result = cipher != nullptr;
  if (result && storedMethod != 0 && storedMethod != Z_DEFLATED)
  {
    XTRACE::PrintLevel(XTRACELEVEL_NOTICE,
                       XT("XFILECMPZIP::Open : compression method %d of %s not supported"), storedMethod,
                       name.Get());
    result = false;
  }
  if (result)
  {
    InitKeys(cipher->keys, password);
    uint8_t header[HEADERSIZE];
    result = ReadLibrary(handle, header, HEADERSIZE) == HEADERSIZE;
    if (result)
    {
      Decrypt(cipher->keys, header, HEADERSIZE);
      // The last header byte repeats the high byte of the CRC-32, or of the time when the sizes
      // follow the data.
      const uint8_t check =
          static_cast<uint8_t>((flags & FLAG_DESCRIPTOR) ? (dosDateTime >> 8) : (entryCRC >> 24));
      if (header[HEADERSIZE - 1] != check)
      {
        XTRACE::PrintLevel(XTRACELEVEL_NOTICE, XT("XFILECMPZIP::Open : wrong password for %s"), name.Get());
        result = false;
      }
    }
  }
  if (result)
  {
    cipher->method = storedMethod;
    cipher->crc = static_cast<uint32_t>(crc32(0, Z_NULL, 0));
    if (storedMethod == Z_DEFLATED)
    {
      result = inflateInit2(&cipher->stream, -MAX_WBITS) == Z_OK;
      cipher->streamReady = result;
    }
  }
  if (!result)
  {
    unzCloseCurrentFile(handle);
    delete cipher;
    cipher = nullptr;
    return false;
  }
  isOpen = true;
  return true;
}

bool XFILECMPZIP::Create(uint32_t crc, const XFILECMPZIPINFO& info, const XCHAR* password)
{
  if (!valid || !writing || isOpen || name.IsEmpty())
  {
    return false;
  }
  std::string narrowName;
  if (!GetLibraryText(name.Get(), narrowName))
  {
    return false;
  }
  zip_fileinfo fileInfo = {};
  fileInfo.dosDate = info.dosDateTime;
  fileInfo.internal_fa = info.internalAttributes;
  fileInfo.external_fa = info.externalAttributes;
  if (!info.dosDateTime)
  {
    // No time known: the first day MS-DOS dates can hold.
    fileInfo.tmz_date.tm_mday = 1;
    fileInfo.tmz_date.tm_year = 1980;
  }
  // Names beyond ASCII are marked as UTF-8, so that other readers decode them as such.
  const uint32_t nameFlags = IsASCII(narrowName) ? 0 : FLAG_UTF8;
  entryCRC = crc;

  const int storedMethod = info.stored ? 0 : Z_DEFLATED;
  std::string narrowPassword;
  if (password && password[0] && GetLibraryText(password, narrowPassword))
  {
    return CreateEncrypted(narrowName, &fileInfo, storedMethod, nameFlags, narrowPassword);
  }
  if (zipOpenNewFileInZip4(handle, narrowName.c_str(), &fileInfo, nullptr, 0, nullptr, 0, nullptr,
                           storedMethod, info.stored ? 0 : Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS,
                           DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, crc, 0, nameFlags) != ZIP_OK)
  {
    return false;
  }
  isOpen = true;
  return true;
}

bool XFILECMPZIP::CreateEncrypted(const std::string& narrowName, const void* fileInfo, int storedMethod,
                                  uint32_t nameFlags, const std::string& password)
{
  // The library's own cipher does not give data that other readers can decrypt: the entry is
  // written raw, deflated and encrypted here, and marked encrypted.
  if (zipOpenNewFileInZip4(handle, narrowName.c_str(), static_cast<const zip_fileinfo*>(fileInfo), nullptr, 0,
                           nullptr, 0, nullptr, storedMethod, Z_DEFAULT_COMPRESSION, 1, -MAX_WBITS,
                           DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, entryCRC, 0,
                           nameFlags | FLAG_ENCRYPTED) != ZIP_OK)
  {
    return false;
  }
  encrypted = true;
  isOpen = true;
  cipher = new (std::nothrow) XFILECMPZIPCIPHER;
  if (!cipher)
  {
    zipCloseFileInZipRaw64(handle, 0, 0);
    isOpen = false;
    return false;
  }
  cipher->method = storedMethod;
  cipher->announcedCRC = entryCRC;
  cipher->crc = static_cast<uint32_t>(crc32(0, Z_NULL, 0));
  bool result = true;
  if (storedMethod == Z_DEFLATED)
  {
    result = deflateInit2(&cipher->stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, DEF_MEM_LEVEL,
                          Z_DEFAULT_STRATEGY) == Z_OK;
    cipher->streamReady = result;
  }
  if (result)
  {
    InitKeys(cipher->keys, password);
    // Ten random bytes, then the CRC-32's two high bytes, which a reader checks the password by.
    uint8_t header[HEADERSIZE];
    std::random_device random;
    for (int index = 0; index < HEADERSIZE - 2; index++)
    {
      header[index] = static_cast<uint8_t>(random());
    }
    header[HEADERSIZE - 2] = static_cast<uint8_t>(entryCRC >> 16);
    header[HEADERSIZE - 1] = static_cast<uint8_t>(entryCRC >> 24);
    Encrypt(cipher->keys, header, HEADERSIZE);
    result = zipWriteInFileInZip(handle, header, HEADERSIZE) == ZIP_OK;
  }
  if (!result)
  {
    Close();
  }
  return result;
}

bool XFILECMPZIP::Read(uint8_t* buffer, uint32_t length)
{
  uint32_t size = length;
  return Read(buffer, &size) && size == length;
}

bool XFILECMPZIP::Read(uint8_t* buffer, uint32_t* length)
{
  if (!length)
  {
    return false;
  }
  const uint32_t wanted = *length;
  *length = 0;
  if (!isOpen || writing || !buffer || wanted > static_cast<uint32_t>(INT_MAX))
  {
    return false;
  }
  bool fine = true;
  if (cipher)
  {
    fine = ReadEncrypted(buffer, wanted, *length);
  }
  else
  {
    const int count = ReadLibrary(handle, buffer, wanted);
    fine = count >= 0;
    *length = fine ? static_cast<uint32_t>(count) : 0;
  }
  if (!fine)
  {
    XTRACE::PrintLevel(XTRACELEVEL_NOTICE, XT("XFILECMPZIP::Read : damaged data in the entry %s"),
                       name.Get());
  }
  return fine && *length == wanted;
}

bool XFILECMPZIP::ReadEncrypted(uint8_t* buffer, uint32_t wanted, uint32_t& count)
{
  count = 0;
  // Never more than the directory announces, whatever the data would give.
  const uint64_t left = uncompressedSize - cipher->plainCount;
  if (wanted > left)
  {
    wanted = static_cast<uint32_t>(left);
  }
  if (cipher->method != Z_DEFLATED)
  {
    const int read = ReadLibrary(handle, buffer, wanted);
    if (read < 0)
    {
      return false;
    }
    count = static_cast<uint32_t>(read);
    Decrypt(cipher->keys, buffer, count);
  }
  else
  {
    z_stream& stream = cipher->stream;
    stream.next_out = buffer;
    stream.avail_out = wanted;
    bool exhausted = false;
    while (stream.avail_out > 0 && !cipher->ended)
    {
      if (stream.avail_in == 0 && !exhausted)
      {
        const int read = ReadLibrary(handle, cipher->block, CIPHERBLOCK);
        if (read < 0)
        {
          return false;
        }
        exhausted = read == 0;
        Decrypt(cipher->keys, cipher->block, static_cast<uint32_t>(read));
        stream.next_in = cipher->block;
        stream.avail_in = static_cast<uInt>(read);
      }
      const uInt outBefore = stream.avail_out;
      const uInt inBefore = stream.avail_in;
      const int result = inflate(&stream, Z_NO_FLUSH);
      if (result == Z_STREAM_END)
      {
        cipher->ended = true;
      }
      else if (result != Z_OK && result != Z_BUF_ERROR)
      {
        return false;
      }
      else if (exhausted && stream.avail_out == outBefore && stream.avail_in == inBefore)
      {
        // The data ends before the stream does.
        break;
      }
    }
    count = wanted - stream.avail_out;
  }
  cipher->crc = static_cast<uint32_t>(crc32(cipher->crc, buffer, count));
  cipher->plainCount += count;
  return true;
}

bool XFILECMPZIP::Write(const uint8_t* buffer, uint32_t length)
{
  if (!isOpen || !writing || (!buffer && length))
  {
    return false;
  }
  if (cipher)
  {
    return WriteEncrypted(buffer, length, false);
  }
  return zipWriteInFileInZip(handle, buffer, length) == ZIP_OK;
}

bool XFILECMPZIP::WriteEncrypted(const uint8_t* buffer, uint32_t length, bool finish)
{
  if (length)
  {
    cipher->crc = static_cast<uint32_t>(crc32(cipher->crc, buffer, length));
    cipher->plainCount += length;
  }
  if (cipher->method != Z_DEFLATED)
  {
    // Stored data is encrypted as it comes, block by block.
    for (uint32_t done = 0; done < length;)
    {
      const uint32_t count = length - done < CIPHERBLOCK ? length - done : CIPHERBLOCK;
      memcpy(cipher->block, buffer + done, count);
      Encrypt(cipher->keys, cipher->block, count);
      if (zipWriteInFileInZip(handle, cipher->block, count) != ZIP_OK)
      {
        return false;
      }
      done += count;
    }
    return true;
  }
  z_stream& stream = cipher->stream;
  stream.next_in = const_cast<Bytef*>(buffer);
  stream.avail_in = length;
  int result = Z_OK;
  do
  {
    stream.next_out = cipher->block;
    stream.avail_out = CIPHERBLOCK;
    result = deflate(&stream, finish ? Z_FINISH : Z_NO_FLUSH);
    if (result == Z_STREAM_ERROR || (finish && result == Z_BUF_ERROR))
    {
      return false;
    }
    const uint32_t produced = CIPHERBLOCK - stream.avail_out;
    if (produced)
    {
      Encrypt(cipher->keys, cipher->block, produced);
      if (zipWriteInFileInZip(handle, cipher->block, produced) != ZIP_OK)
      {
        return false;
      }
    }
  } while (stream.avail_out == 0 || (finish && result != Z_STREAM_END));
  return true;
}

bool XFILECMPZIP::GetPosition(uint32_t& position)
{
  if (!isOpen || writing)
  {
    return false;
  }
  const uint64_t read = cipher ? cipher->plainCount : unztell64(handle);
  if (read > UINT32_MAX)
  {
    return false;
  }
  position = static_cast<uint32_t>(read);
  return true;
}

bool XFILECMPZIP::IsEOF()
{
  if (!isOpen || writing)
  {
    return false;
  }
  if (cipher)
  {
    return cipher->plainCount >= uncompressedSize;
  }
  return unzeof(handle) == 1;
}

bool XFILECMPZIP::Close()
{
  if (!isOpen)
  {
    return false;
  }
  if (cipher)
  {
    return CloseEncrypted();
  }
  isOpen = false;
  if (writing)
  {
    return zipCloseFileInZip(handle) == ZIP_OK;
  }
  const int result = unzCloseCurrentFile(handle);
  if (result == UNZ_CRCERROR)
  {
    XTRACE::PrintLevel(XTRACELEVEL_NOTICE,
                       XT("XFILECMPZIP::Close : the data of %s does not match its CRC-32"), name.Get());
  }
  return result == UNZ_OK;
}

bool XFILECMPZIP::CloseEncrypted()
{
  isOpen = false;
  bool result = true;
  if (writing)
  {
    result = (cipher->method != Z_DEFLATED || cipher->streamReady) && WriteEncrypted(nullptr, 0, true);
    // An entry whose data changed after its CRC-32 was taken has a header check byte that no
    // reader would accept.
    result = result && cipher->crc == cipher->announcedCRC;
    if (cipher->streamReady)
    {
      deflateEnd(&cipher->stream);
    }
    result = zipCloseFileInZipRaw64(handle, cipher->plainCount, cipher->crc) == ZIP_OK && result;
  }
  else
  {
    // As for unencrypted entries, the CRC-32 is checked once all the data was read.
    if (cipher->plainCount == uncompressedSize && cipher->crc != entryCRC)
    {
      XTRACE::PrintLevel(XTRACELEVEL_NOTICE,
                         XT("XFILECMPZIP::Close : the data of %s does not match its CRC-32"), name.Get());
      result = false;
    }
    if (cipher->streamReady)
    {
      inflateEnd(&cipher->stream);
    }
    result = unzCloseCurrentFile(handle) == UNZ_OK && result;
  }
  delete cipher;
  cipher = nullptr;
  return result;
}
