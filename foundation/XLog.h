// The application's log: a text file of one line per entry (date and time, level, section and a
// formatted message), written at once or buffered until the next flush, with a limit at which the
// file moves to a dated backup, collected in a zip archive of backups or kept beside the log.
// A singleton that any thread may write to.
#pragma once

#include "XBase.h"
#include "XPath.h"
#include "XString.h"

class XBUFFER;
class XDATETIME;
class XFILETXT;
class XMUTEX;
class XTIMER;

// Levels of an entry; the level mask of the filters is a set of them.
enum XLOGLEVEL : int32_t
{
  XLOGLEVEL_INFO = 1,
  XLOGLEVEL_WARNING = 2,
  XLOGLEVEL_ERROR = 4,
};

// What the limit counts; any other type sets no limit.
enum XLOGTYPELIMIT : int32_t
{
  XLOGTYPELIMIT_NONE = 0,
  XLOGTYPELIMIT_NUMBERENTRIES = 1,
  XLOGTYPELIMIT_SIZE = 2,
};

class XLOG
{
public:
  // The log, created on first use; null only when that allocation fails.
  static XLOG* GetInstance();
  // Deletes the log (writing its buffered entries); false when there was none.
  static bool DelInstance();

  XLOG(const XLOG&) = delete;
  XLOG& operator=(const XLOG&) = delete;

  // Opens the log file, or creates it (ASCII, CR LF), and reads its statistics. The name is kept
  // when given. False when the log is already active or the file can be neither opened nor made.
  bool Ini(const XSTRING& path, const XCHAR* name = nullptr, bool echo = false);
  bool Ini(const XCHAR* path, const XCHAR* name = nullptr, bool echo = false);
  // Type XLOGTYPELIMIT_NUMBERENTRIES counts entries, XLOGTYPELIMIT_SIZE bytes. The cut percentage
  // is kept but not applied.
  bool SetLimit(int32_t type, uint32_t limit, int32_t cutPercent = 50);
  // Reaching the limit moves the file to a backup; at most maximum backups are kept, in one zip
  // archive or as files beside the log.
  bool SetBackups(bool enabled, int32_t maximum, bool zip);
  // The sections to log (an empty text: all of them; a null one leaves them) and the level mask.
  bool SetFilters(const XCHAR* sections, uint8_t levelMask = 15);
  bool IsActive();

  // "INFO", "WARNING" or "ERROR", padded with blanks to the width when it is above 0; false and
  // an empty text for any other level.
  static bool GetLevelText(int32_t level, XSTRING& out, int width = 0);
  // The level is in the mask and the section (or, for none, the last one tested) is named in the
  // section filter, ignoring case; an empty filter takes every section.
  bool CheckFilters(int32_t level, const XCHAR* section);

  // One entry: the format and arguments formatted as XSTRING::Format does. Without a section the
  // line continues the entry before it and no filter applies. A message of several lines gives
  // continuation lines. Outside text belongs in an argument ("%s"), never in the format.
  bool AddEntry(int32_t level, const XCHAR* section, bool buffered, const XCHAR* format, ...);
  // A hexadecimal dump of the bytes as one entry and its continuation lines: bytesPerLine bytes a
  // line, each line with its offset and the bytes as characters when asked.
  bool AddDataBlock(int32_t level, const XCHAR* section, bool buffered, const uint8_t* data, uint32_t size,
                    uint32_t bytesPerLine = 16, bool withOffset = true, bool withText = true);
  bool AddDataBlock(int32_t level, const XCHAR* section, bool buffered, XBUFFER& data,
                    uint32_t bytesPerLine = 16, bool withOffset = true, bool withText = true);

  // Writes the buffered entries.
  bool Flush();
  // Closes the file, first writing the buffered entries when flush is set.
  bool Close(bool flush = true);

  // Counts the entries, lines and bytes of the open file.
  bool ReadStatistics();
  // Appends every buffered line to the file and empties the buffer; false when a line could not
  // be written.
  bool WriteBufferedLines();
  // The limit step before each entry: at the limit the buffered entries are written and, with
  // backups, the file moves to a new backup and starts again empty. True after a rotation.
  bool CheckLimits();
  // "[LOG]_" followed by the log's name without extension and ".zip", in the log's folder.
  bool GetZipPath(XPATH& out);
  // The backups of this log kept as files beside it.
  uint32_t CountBackups();
  // The path of the oldest of them; false when there is none.
  bool FindOldestBackup(XPATH& out);
  // Removes the first (oldest) backups of the archive until one more fits within the maximum.
  bool TrimZip();
  // Puts a new backup in the archive (then erases the file) or, without zip, erases the oldest
  // backup files beyond the maximum.
  bool ManageBackups(const XPATH& backup, bool zip);

private:
  XLOG();
  // Writes the buffered entries and closes the file.
  virtual ~XLOG();

  void Clean();
  // Appends one line to the file and counts it.
  bool AppendLine(const XSTRING& line);
  // Writes or buffers one line, echoing it to the trace when asked.
  bool PutLine(int32_t level, const XSTRING& line, bool buffered);
  // A backup path of the current time that neither a file nor an archive entry has yet.
  bool MakeBackupPath(XPATH& out);
  // Reads a file name back as a backup of this log: its time in seconds and its sequence number
  // within that second. False for any other name.
  bool ParseBackupName(const XSTRING& fileName, uint64_t& seconds, uint32_t& sequence) const;

  static XLOG* instance;

  XDATETIME* dateTime;
  XTIMER* timer;
  XMUTEX* mutex;
  XFILETXT* fileTXT;
  XPATH logPath;
  XSTRING name;
  bool echo;
  bool active;
  int32_t limitType;
  bool backups;
  int32_t maxBackups;
  bool zip;
  XPATH backupPath;
  uint32_t limit;
  int32_t cutPercent;
  XSTRING currentSection;
  XSTRING sectionFilter;
  uint8_t levelMask;
  uint32_t entryCount;
  uint32_t lineCount;
  uint32_t size;
  // The file's last line has no line end yet.
  bool openLine;
};
