/*
 * Keeps one text log file for the whole process and moves it aside to a dated backup once it
 * reaches a size or entry limit. An entry passes the filters, then the limit check, then is split
 * into lines that are echoed if wanted and either queued in memory or appended to the file. Ini
 * must succeed before entries are accepted, and Close ends that until the next Ini; limits,
 * filters and backup settings survive both. Public methods call one another while holding the one
 * mutex, so it must let the same thread lock it again.
 */
#include "XLog.h"

#include "XBuffer.h"
#include "XDateTime.h"
#include "XDir.h"
#include "XDirElement.h"
#include "XFactory.h"
#include "XFile.h"
#include "XFileCmpZip.h"
#include "XFileTXT.h"
#include "XFileUnZip.h"
#include "XFileZip.h"
#include "XMutex.h"
#include "XMutexLock.h"
#include "XTimer.h"
#include "XTrace.h"

#include <cstdarg> // Required for: va_list, va_start, va_end
#include <new>     // Required for: std::nothrow

namespace
{
// Columns of an entry line: date and time, level, section; then a blank and the message.
constexpr int DATETIMECOLUMNS = 20;
constexpr int LEVELCOLUMNS = 8;
constexpr int SECTIONCOLUMNS = 10;
// 20 + 8 + 10 = 38, so after the separating blank the message starts at column 39, counted from 1.
constexpr int HEADCOLUMNS = DATETIMECOLUMNS + LEVELCOLUMNS + SECTIONCOLUMNS;
// Day/month/year and the time with seconds.
constexpr uint16_t DATETIMEFLAGS = 0x0213;
// Must stay even: a two-byte character then never straddles two blocks in ReadStatistics.
constexpr int32_t STATISTICSBLOCK = 0x40000;
const XCHAR* const BACKUPPREFIX = XT("[LOG]_");
// Only a coarse filter for directory searches: it also matches the archive of a log whose name
// holds a dash. ParseBackupName decides what really is a backup.
const XCHAR* const BACKUPPATTERN = XT("[LOG]_*-*");
// "[LOG]_YYYY_MM_DD-hh_mm_ss": the part of a backup name before its sequence and the log's name.
constexpr int BACKUPSTAMPSIZE = 25;
// Rotations within one second that can each get a name of their own.
constexpr uint32_t MAXSEQUENCE = 10000;

// Reads count digits at text[start] into value; false when one of them is not a digit.
bool ReadDigits(const XCHAR* text, int start, int count, int32_t& value)
{
  // The caller makes sure that start + count characters exist; there is no length check here.
  // "0042" gives 42, and on a false return the value may hold the digits read so far.
  value = 0;
  for (int index = start; index < start + count; index++)
  {
    if (text[index] < '0' || text[index] > '9')
    {
      return false;
    }
    value = value * 10 + (text[index] - '0');
  }
  return true;
}
} // namespace

XLOG* XLOG::instance = nullptr;

// The instance is made at the first call without a lock, so that call has to come before several
// threads use the log. Null when memory runs out.
XLOG* XLOG::GetInstance()
{
  if (!instance)
  {
    instance = new (std::nothrow) XLOG;
  }
  return instance;
}

// Deletes the log, which flushes and closes its file; pointers from GetInstance are invalid
// afterwards, and the next GetInstance makes a new log that needs its own Ini.
bool XLOG::DelInstance()
{
  if (!instance)
  {
    return false;
  }
  delete instance;
  instance = nullptr;
  return true;
}

// A log without its mutex refuses entries and flushes, and one without its text file object
// refuses Ini, so neither failure needs to be reported here.
XLOG::XLOG()
{
  Clean();
  if (XFACTORY* factory = XFACTORY::GetInstance())
  {
    dateTime = factory->CreateDateTime();
    timer = factory->CreateTimer();
    mutex = factory->CreateMutex();
  }
  fileTXT = new (std::nothrow) XFILETXT;
}

XLOG::~XLOG()
{
  // Entries that were buffered are written: they would be lost otherwise.
  Close(true);
  // Comes after Close, which still needs both the text file object and the mutex. The factory has
  // to outlive the log, since it is what releases the mutex, timer and date object.
  delete fileTXT;
  if (XFACTORY* factory = XFACTORY::GetInstance())
  {
    factory->DeleteMutex(mutex);
    factory->DeleteTimer(timer);
    factory->DeleteDateTime(dateTime);
  }
  Clean();
}

// Only resets the fields and frees nothing, so it may run just before the objects are created or
// after they are released.
void XLOG::Clean()
{
  dateTime = nullptr;
  timer = nullptr;
  mutex = nullptr;
  fileTXT = nullptr;
  echo = false;
  active = false;
  limitType = XLOGTYPELIMIT_NONE;
  backups = false;
  maxBackups = 0;
  zip = false;
  limit = 0;
  cutPercent = 50;
  currentSection.Empty();
  sectionFilter.Empty();
  // Levels are tested as bits, so 15 lets the four lowest ones through.
  levelMask = 15;
  entryCount = 0;
  lineCount = 0;
  size = 0;
  openLine = false;
}

// Refuses a log that is already active: Close comes first, as in CheckLimits. A null logName keeps
// the name from before, which lets a rotation reopen the log without knowing it.
bool XLOG::Ini(const XSTRING& path, const XCHAR* logName, bool withEcho)
{
  XMUTEXLOCK guard(mutex);
  if (active || !fileTXT)
  {
    return false;
  }
  logPath = path;
  echo = withEcho;
  if (logName)
  {
    name = logName;
  }
  // An existing file is opened, a missing one created. The file is tried without the text file's
  // notices: a log that cannot be written is its caller's to report, once.
  XFILE* file = fileTXT->GetFileObject();
  if (!file)
  {
    return false;
  }
  if (file->Open(logPath, false))
  {
    if (!fileTXT->Open(file))
    {
      file->Close();
      return false;
    }
  }
  else
  {
    fileTXT->SetFormat(XFILETXTFORMAT_ASCII);
    fileTXT->SetLineEndType(XFILETXTTYPELF_0D0A);
    if (!file->Create(logPath))
    {
      return false;
    }
  }
  // Sets the size and counts the limits are compared with, so a log continued from an earlier run
  // rotates at the same point as one written in a single run. It also sets openLine, used just
  // below.
  ReadStatistics();
  // A last line left without its line end (a write cut short) gets one, so that the next entry
  // begins a line of its own.
  if (openLine)
  {
    uint8_t bytes[XFILETXT::MAXLINEENDSIZE];
    int32_t count = 0;
    if (XFILETXT::GetLineEndBytes(fileTXT->GetFormat(), fileTXT->GetLineEndType(), bytes, count) &&
        count > 0 && file->SetPosition(-1) && file->Write(bytes, count))
    {
      // Only the size grows: ReadStatistics has already counted the unfinished last line.
      size += static_cast<uint32_t>(count);
      openLine = false;
    }
  }
  active = true;
  return true;
}

bool XLOG::Ini(const XCHAR* path, const XCHAR* logName, bool withEcho)
{
  return path && Ini(XSTRING(path), logName, withEcho);
}

bool XLOG::SetLimit(int32_t type, uint32_t value, int32_t percent)
{
  XMUTEXLOCK guard(mutex);
  limitType = type;
  limit = value;
  cutPercent = percent;
  return true;
}

bool XLOG::SetBackups(bool enabled, int32_t maximum, bool withZip)
{
  XMUTEXLOCK guard(mutex);
  backups = enabled;
  maxBackups = maximum;
  zip = withZip;
  return true;
}

// Null sections leave the section filter as it is; an empty text removes it, so that every section
// passes. The mask is replaced either way.
bool XLOG::SetFilters(const XCHAR* sections, uint8_t mask)
{
  XMUTEXLOCK guard(mutex);
  if (sections)
  {
    sectionFilter = sections;
  }
  levelMask = mask;
  return true;
}

bool XLOG::IsActive()
{
  XMUTEXLOCK guard(mutex);
  return fileTXT && fileTXT->IsOpen() && active;
}

bool XLOG::GetLevelText(int32_t level, XSTRING& out, int width)
{
  out.Empty();
  switch (level)
  {
  case XLOGLEVEL_INFO:
    out = XT("INFO");
    break;
  case XLOGLEVEL_WARNING:
    out = XT("WARNING");
    break;
  case XLOGLEVEL_ERROR:
    out = XT("ERROR");
    break;
  default:
    return false;
  }
  // Padding only widens a short text. An unknown level returns false with an empty text, which
  // AddEntry then pads to a blank column.
  if (width > out.GetSize())
  {
    out.AdjustSize(width, false, XT(" "));
  }
  return true;
}

// Remembers a given section as the current one, even if the filter then rejects it; a null section
// is judged by the one remembered. The section passes when its name is found anywhere in the
// filter text, so one text can list several sections.
bool XLOG::CheckFilters(int32_t level, const XCHAR* section)
{
  XMUTEXLOCK guard(mutex);
  if ((levelMask & level) == 0)
  {
    return false;
  }
  if (section)
  {
    currentSection = section;
  }
  if (sectionFilter.IsEmpty())
  {
    return true;
  }
  return !currentSection.IsEmpty() && sectionFilter.Find(currentSection, true) != -1;
}

// Without a section the entry skips both filters, the level mask included, and gets a blank head.
// AddDataBlock relies on this for its later rows.
bool XLOG::AddEntry(int32_t level, const XCHAR* section, bool buffered, const XCHAR* format, ...)
{
  if (!format || !mutex)
  {
    return false;
  }
  XMUTEXLOCK guard(mutex);
  if (!IsActive())
  {
    return false;
  }
  if (section && !CheckFilters(level, section))
  {
    return false;
  }
  // Checked before the entry is written, so the entry that crosses the limit stays whole in the
  // old file and the next one triggers the rotation. With a size limit of 1000 and 990 bytes
  // written, a 50-byte line brings the file to 1040 before it is moved.
  CheckLimits();
  // A rotation that could not open the log again leaves nothing to write to.
  if (!IsActive())
  {
    return false;
  }

  XSTRING head;
  if (section)
  {
    XSTRING text;
    if (dateTime)
    {
      dateTime->Read();
      dateTime->GetDateTimeToString(DATETIMEFLAGS, text);
    }
    text.AdjustSize(DATETIMECOLUMNS, false, XT(" "));
    head = text;
    // "WARNING" fills all 7 characters asked for, so widening to 8 afterwards always leaves a
    // blank before the section.
    GetLevelText(level, text, LEVELCOLUMNS - 1);
    text.AdjustSize(LEVELCOLUMNS, false, XT(" "));
    head += text;
    text = section;
    text.AdjustSize(SECTIONCOLUMNS, false, XT(" "));
    head += text;
  }
  else
  {
    head.AdjustSize(HEADCOLUMNS, false, XT(" "));
  }
  head += XT(" ");

  XSTRING message;
  va_list arguments;
  va_start(arguments, format);
  message.FormatArg(format, &arguments);
  va_end(arguments);

  // Each line of the message is a line of the file: the first one after the head, the others as
  // continuation lines, so that no text can pass for an entry of its own.
  XSTRING blank;
  blank.AdjustSize(HEADCOLUMNS + 1, false, XT(" "));
  bool result = true;
  int start = 0;
  const XCHAR* characters = message.Get();
  const int length = message.GetSize();
  // Runs one step past the last character, so the end of the text closes the last line like a line
  // end does. "a\r\nb" gives "a" after the head and "b" after blanks; "a\n" gives just "a"; an
  // empty message still gives a line with the head alone.
  for (int index = 0; index <= length; index++)
  {
    const XCHAR character = index < length ? characters[index] : 0;
    if (character != 0 && character != '\r' && character != '\n')
    {
      continue;
    }
    // A message that ends with a line end gives no empty line after it.
    if (character == 0 && index == start && start > 0)
    {
      break;
    }
    XSTRING line(start == 0 ? head : blank);
    XSTRING piece;
    message.Copy(start, index, piece);
    line += piece;
    // PutLine stands first so that a failed line does not keep the following ones from being
    // written.
    result = PutLine(level, line, buffered) && result;
    if (character == '\r' && index + 1 < length && characters[index + 1] == '\n')
    {
      index++;
    }
    start = index + 1;
    if (character == 0)
    {
      break;
    }
  }
  return result;
}

bool XLOG::PutLine(int32_t level, const XSTRING& line, bool buffered)
{
  if (echo)
  {
    const int traceLevel = level == XLOGLEVEL_WARNING
                               ? XTRACELEVEL_WARNING
                               : (level == XLOGLEVEL_ERROR ? XTRACELEVEL_ERROR : XTRACELEVEL_PROGRESS);
    XTRACE::PrintLevel(traceLevel, XT("[Log] %s "), line.Get());
  }
  if (buffered)
  {
    // A queued line counts toward neither size nor entries until it is written, so buffered
    // entries alone never trigger a rotation.
    return fileTXT->AddLine(line);
  }
  bool result = true;
  // Lines queued earlier go to the file first, which keeps the file in the order the entries were
  // made.
  if (fileTXT->GetLineCount() > 0)
  {
    result = WriteBufferedLines();
  }
  return AppendLine(line) && result;
}

// Writes the bytes as rows of hexadecimal, each one an AddEntry call, so a rotation may fall
// between two rows. Null data is accepted with a count of 0 and then writes nothing and returns
// true.
bool XLOG::AddDataBlock(int32_t level, const XCHAR* section, bool buffered, const uint8_t* data,
                        uint32_t count, uint32_t bytesPerLine, bool withOffset, bool withText)
{
  if (!mutex || (!data && count) || bytesPerLine == 0)
  {
    return false;
  }
  // The lock is held across the lines, so that no other entry comes between them.
  XMUTEXLOCK guard(mutex);
  // The filters are asked here for the whole block, because rows after the first are passed
  // without a section and AddEntry does not filter those.
  if (!IsActive() || !CheckFilters(level, section))
  {
    return false;
  }
  bool result = true;
  for (uint32_t offset = 0; offset < count; offset += bytesPerLine)
  {
    const uint32_t available = count - offset < bytesPerLine ? count - offset : bytesPerLine;
    XSTRING line;
    if (withOffset)
    {
      line.AddFormat(XT("%04X   "), static_cast<int32_t>(offset));
    }
    for (uint32_t index = 0; index < bytesPerLine; index++)
    {
      if (index < available)
      {
        line.AddFormat(XT("%02X "), static_cast<int32_t>(data[offset + index]));
      }
      else
      {
        // Fills a short last row so that its text column lines up: 20 bytes at 16 per line leave 4
        // in the second row, padded with 12 x 3 blanks.
        line += XT("   ");
      }
    }
    if (withText)
    {
      line += XT(" ");
      for (uint32_t index = 0; index < available; index++)
      {
        const uint8_t byte = data[offset + index];
        const bool printable = byte >= 32 && byte <= 128 && byte != '%' && byte != '\\';
        line += static_cast<XCHAR>(printable ? byte : '.');
      }
    }
    // The row goes in as an argument of "%s", never as the format itself. Only the first row
    // carries the section, so the block counts as one entry.
    result = AddEntry(level, offset == 0 ? section : nullptr, buffered, XT("%s"), line.Get()) && result;
  }
  return result;
}

bool XLOG::AddDataBlock(int32_t level, const XCHAR* section, bool buffered, XBUFFER& data,
                        uint32_t bytesPerLine, bool withOffset, bool withText)
{
  return AddDataBlock(level, section, buffered, data.Get(), data.GetSize(), bytesPerLine, withOffset,
                      withText);
}

bool XLOG::Flush()
{
  if (!mutex)
  {
    return false;
  }
  XMUTEXLOCK guard(mutex);
  if (!IsActive())
  {
    return false;
  }
  return WriteBufferedLines();
}

bool XLOG::Close(bool flush)
{
  XMUTEXLOCK guard(mutex);
  if (!active || !fileTXT)
  {
    return false;
  }
  if (flush)
  {
    Flush();
  }
  fileTXT->Close();
  active = false;
  entryCount = 0;
  lineCount = 0;
  size = 0;
  return true;
}

// Recounts size, lines and entries from the file itself, by the same rule AppendLine uses: a line
// that starts with a blank is a continuation and no entry.
bool XLOG::ReadStatistics()
{
  XMUTEXLOCK guard(mutex);
  XFILE* file = fileTXT ? fileTXT->GetFileObject() : nullptr;
  if (!file || !file->IsOpen())
  {
    return false;
  }
  entryCount = 0;
  lineCount = 0;
  size = static_cast<uint32_t>(file->GetSize());
  int32_t bomSize = 0;
  const XFILETXTFORMAT format = fileTXT->DetectFormat(&bomSize);
  const int32_t characterSize = XFILETXT::GetCharSize(format);
  if (characterSize < 1 || !file->SetPosition(bomSize))
  {
    return false;
  }
  uint8_t* block = new (std::nothrow) uint8_t[STATISTICSBLOCK];
  if (!block)
  {
    return false;
  }
  // A line is counted at its line end (or at the end of the file), an entry at its first
  // character; a CR LF or LF CR pair split between two blocks still ends one line.
  bool inLine = false;
  uint16_t lastEnd = 0;
  int32_t count = STATISTICSBLOCK;
  do
  {
    count = STATISTICSBLOCK;
    file->Read(block, &count);
    for (int32_t offset = 0; offset + characterSize <= count; offset += characterSize)
    {
      uint16_t unit = block[offset];
      if (characterSize == 2)
      {
        unit = format == XFILETXTFORMAT_UTF16_BE
                   ? static_cast<uint16_t>((block[offset] << 8) | block[offset + 1])
                   : static_cast<uint16_t>(block[offset] | (block[offset + 1] << 8));
      }
      const bool isEnd = unit == '\r' || unit == '\n';
      // The second half of a pair is skipped, and clearing lastEnd lets the next line end count
      // again: "\r\n\r\n" is two lines, and so is "\n\n".
      if (lastEnd && isEnd && unit != lastEnd)
      {
        lastEnd = 0;
        continue;
      }
      lastEnd = 0;
      if (isEnd)
      {
        lineCount++;
        inLine = false;
        lastEnd = unit;
      }
      else if (!inLine)
      {
        inLine = true;
        if (unit != ' ')
        {
          entryCount++;
        }
      }
    }
  } while (count == STATISTICSBLOCK);
  if (inLine)
  {
    lineCount++;
  }
  openLine = inLine;
  delete[] block;
  return true;
}

bool XLOG::AppendLine(const XSTRING& line)
{
  int32_t lineBytes = 0;
  int32_t endBytes = 0;
  if (!fileTXT->AppendLineToFile(line.Get(), &lineBytes, &endBytes))
  {
    return false;
  }
  // The line end is included, so the size matches the bytes on disk without asking the file again.
  size += static_cast<uint32_t>(lineBytes + endBytes);
  lineCount++;
  // Entries are counted as they are written, so that a limit by entries is reached.
  if (line.GetFirstCharacter() != ' ')
  {
    entryCount++;
  }
  return true;
}

bool XLOG::WriteBufferedLines()
{
  XMUTEXLOCK guard(mutex);
  if (!fileTXT)
  {
    return false;
  }
  bool result = true;
  const int32_t count = fileTXT->GetLineCount();
  for (int32_t index = 0; index < count; index++)
  {
    if (const XSTRING* line = fileTXT->GetLine(index))
    {
      result = AppendLine(*line) && result;
    }
  }
  // The queue is emptied even when a line could not be written, so a failed line is not tried
  // again; the result only reports it.
  fileTXT->DeleteAllLines();
  return result;
}

// True only when the log was moved, reopened and its backups managed. AddEntry ignores the result
// and asks IsActive again, since most false returns leave the log usable.
bool XLOG::CheckLimits()
{
  XMUTEXLOCK guard(mutex);
  if (!IsActive())
  {
    return false;
  }
  bool reached = false;
  switch (limitType)
  {
  case XLOGTYPELIMIT_SIZE:
    reached = size >= limit;
    break;
  case XLOGTYPELIMIT_NUMBERENTRIES:
    reached = entryCount >= limit;
    break;
  default:
    // No limit: buffered entries stay buffered until a flush.
    break;
  }
  if (!reached)
  {
    return false;
  }
  // Queued lines belong to the file that is about to be moved, so they are written before it
  // closes. With backups off, reaching the limit does no more than this and the file keeps
  // growing.
  Flush();
  if (!backups)
  {
    return false;
  }

  XFACTORY* factory = XFACTORY::GetInstance();
  XPATH newBackup;
  // The name is found while the log is still open, so a failure here leaves it running and the
  // next entry tries again.
  if (!factory || !MakeBackupPath(newBackup))
  {
    XTRACE::PrintLevel(XTRACELEVEL_NOTICE, XT("XLOG::CheckLimits : no free backup name for %s"),
                       logPath.Get());
    return false;
  }
  // Ini refuses an active log, and the file is to be closed before it is renamed.
  Close(false);
  XFILE* file = factory->CreateFile();
  const bool renamed = file && file->Rename(logPath, newBackup);
  if (file)
  {
    factory->DeleteFile(file);
  }
  // The log goes on in a new file, or in the old one when it could not be moved.
  const XPATH path(logPath);
  if (!Ini(path, nullptr, echo))
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("XLOG::CheckLimits : unable to open %s again"), logPath.Get());
    return false;
  }
  if (!renamed)
  {
    XTRACE::PrintLevel(XTRACELEVEL_NOTICE, XT("XLOG::CheckLimits : unable to move %s to %s"), logPath.Get(),
                       newBackup.Get());
    return false;
  }
  backupPath = newBackup;
  if (!ManageBackups(backupPath, zip))
  {
    XTRACE::PrintLevel(XTRACELEVEL_NOTICE, XT("XLOG::CheckLimits : unable to manage the backup %s"),
                       backupPath.Get());
    return false;
  }
  return ReadStatistics();
}

// Finds a name that is free on disk and, with zip on, in the archive too, since archived backups
// are no longer in the folder. False when the clock cannot be read or the numbers of this second
// are used up.
bool XLOG::MakeBackupPath(XPATH& out)
{
  if (!dateTime || !dateTime->Read())
  {
    return false;
  }
  XFACTORY* factory = XFACTORY::GetInstance();
  XFILE* file = factory ? factory->CreateFile() : nullptr;
  if (!file)
  {
    return false;
  }
  XSTRING stamp;
  stamp.Format(XT("[LOG]_%04d_%02d_%02d-%02d_%02d_%02d"), dateTime->GetYear(), dateTime->GetMonth(),
               dateTime->GetDay(), dateTime->GetHours(), dateTime->GetMinutes(), dateTime->GetSeconds());
  XSTRING logName;
  logPath.GetNamefileExt(logName);
  XSTRING folder;
  logPath.GetDriveAndPath(folder);
  XFILEUNZIP archive;
  XPATH zipPath;
  const bool withArchive = zip && GetZipPath(zipPath) && archive.Open(zipPath);

  // Rotations within one second number their backups after the highest number of that second
  // already there, on disk or in the archive: no backup replaces another, and a later backup
  // never sorts before an earlier one.
  const uint64_t now = dateTime->GetSecondsFromDate(true);
  bool numbered = false;
  uint32_t highest = 0;
  const auto consider = [&](const XSTRING& candidate)
  {
    uint64_t seconds = 0;
    uint32_t sequence = 0;
    if (ParseBackupName(candidate, seconds, sequence) && seconds == now && (!numbered || sequence > highest))
    {
      numbered = true;
      highest = sequence;
    }
  };
  if (XDIR* dir = factory->CreateDir())
  {
    XDIRELEMENT element;
    for (bool more = dir->FindFirst(folder, BACKUPPATTERN, &element); more; more = dir->FindNext(&element))
    {
      if (element.GetType() == XDIRELEMENTTYPE_FILE)
      {
        consider(*element.GetNameFile());
      }
    }
    factory->DeleteDir(dir);
  }
  if (withArchive)
  {
    for (XFILECMPZIP* entry = archive.GotoFirstFile(); entry; entry = archive.GotoNextFile())
    {
      consider(XSTRING(entry->GetName()));
      delete entry;
    }
  }

  bool found = false;
  // The first backup of a second has no number. If the highest one found is 2, the search starts
  // at 3 and tries a name such as "[LOG]_2024_05_06-07_08_09-3_app.log".
  for (uint32_t sequence = numbered ? highest + 1 : 0; !found && sequence < MAXSEQUENCE; sequence++)
  {
    XSTRING backupName(stamp);
    if (sequence > 0)
    {
      backupName.AddFormat(XT("-%d"), static_cast<int32_t>(sequence));
    }
    backupName += XT("_");
    backupName += logName;
    out = folder;
    out += backupName.Get();
    bool taken = file->Open(out, true);
    if (taken)
    {
      file->Close();
    }
    else if (withArchive)
    {
      XFILECMPZIP* entry = archive.GotoFile(backupName.Get());
      taken = entry != nullptr;
      delete entry;
    }
    found = !taken;
  }
  factory->DeleteFile(file);
  return found;
}

// Derived from logPath each time, so a log opened again under the same path finds its earlier
// archive.
bool XLOG::GetZipPath(XPATH& out)
{
  out = logPath;
  out.SetOnlyPathAndNamefile();
  out += XT(".zip");
  out.AddToNameFile(true, BACKUPPREFIX);
  return true;
}

bool XLOG::ParseBackupName(const XSTRING& fileName, uint64_t& seconds, uint32_t& sequence) const
{
  // "[LOG]_YYYY_MM_DD-hh_mm_ss", then "-n" within a second, then "_" and the log's file name.
  const XCHAR* text = fileName.Get();
  const int length = fileName.GetSize();
  // A name longer than the stamp makes the fixed offsets below, and the character right after the
  // stamp, valid to read.
  if (length <= BACKUPSTAMPSIZE || fileName.Find(BACKUPPREFIX, false) != 0)
  {
    return false;
  }
  static const char separators[6] = {0, '_', '_', '-', '_', '_'};
  int32_t fields[6] = {};
  // The prefix takes positions 0 to 5, the year 6 to 9, its separator 10, and so on to the seconds
  // at 23 and 24. Field 0 needs no separator check, as the prefix has already matched.
  const int starts[6] = {6, 11, 14, 17, 20, 23};
  const int widths[6] = {4, 2, 2, 2, 2, 2};
  for (int field = 0; field < 6; field++)
  {
    if (!ReadDigits(text, starts[field], widths[field], fields[field]))
    {
      return false;
    }
    if (field > 0 && text[starts[field] - 1] != separators[field])
    {
      return false;
    }
  }
  int position = BACKUPSTAMPSIZE;
  sequence = 0;
  if (text[position] == '-')
  {
    position++;
    const int first = position;
    // Stopping at MAXSEQUENCE keeps the number from overflowing: "123456" stops at 12345, and the
    // remaining "6" then fails the check for "_".
    while (position < length && text[position] >= '0' && text[position] <= '9' && sequence < MAXSEQUENCE)
    {
      sequence = sequence * 10 + static_cast<uint32_t>(text[position] - '0');
      position++;
    }
    if (position == first)
    {
      return false;
    }
  }
  XSTRING logName;
  logPath.GetNamefileExt(logName);
  // The rest must equal this log's own file name, so backups of other logs in the same folder are
  // neither counted nor erased.
  if (text[position] != '_' || logName.Compare(text + position + 1) != 0)
  {
    return false;
  }
  XDATETIME stampTime;
  stampTime.SetYear(fields[0]);
  stampTime.SetMonth(fields[1]);
  stampTime.SetDay(fields[2]);
  stampTime.SetHours(fields[3]);
  stampTime.SetMinutes(fields[4]);
  stampTime.SetSeconds(fields[5]);
  seconds = stampTime.GetSecondsFromDate(true);
  return true;
}

uint32_t XLOG::CountBackups()
{
  XMUTEXLOCK guard(mutex);
  XFACTORY* factory = XFACTORY::GetInstance();
  XDIR* dir = factory ? factory->CreateDir() : nullptr;
  if (!dir)
  {
    return 0;
  }
  XSTRING folder;
  logPath.GetDriveAndPath(folder);
  uint32_t count = 0;
  XDIRELEMENT element;
  for (bool found = dir->FindFirst(folder, BACKUPPATTERN, &element); found; found = dir->FindNext(&element))
  {
    uint64_t seconds = 0;
    uint32_t sequence = 0;
    if (element.GetType() == XDIRELEMENTTYPE_FILE &&
        ParseBackupName(*element.GetNameFile(), seconds, sequence))
    {
      count++;
    }
  }
  factory->DeleteDir(dir);
  return count;
}

// Age is read from the name, not from the file's date; within one second the lower sequence is
// older, and a name without a number counts as 0.
bool XLOG::FindOldestBackup(XPATH& out)
{
  XMUTEXLOCK guard(mutex);
  XFACTORY* factory = XFACTORY::GetInstance();
  XDIR* dir = factory ? factory->CreateDir() : nullptr;
  if (!dir || !dateTime)
  {
    if (dir)
    {
      factory->DeleteDir(dir);
    }
    return false;
  }
  XSTRING folder;
  logPath.GetDriveAndPath(folder);
  bool found = false;
  uint64_t oldestSeconds = UINT64_MAX;
  uint32_t oldestSequence = UINT32_MAX;
  XDIRELEMENT element;
  for (bool more = dir->FindFirst(folder, BACKUPPATTERN, &element); more; more = dir->FindNext(&element))
  {
    uint64_t seconds = 0;
    uint32_t sequence = 0;
    if (element.GetType() != XDIRELEMENTTYPE_FILE ||
        !ParseBackupName(*element.GetNameFile(), seconds, sequence))
    {
      continue;
    }
    if (!found || seconds < oldestSeconds || (seconds == oldestSeconds && sequence < oldestSequence))
    {
      found = true;
      oldestSeconds = seconds;
      oldestSequence = sequence;
      out = folder;
      out += element.GetNameFile()->Get();
    }
  }
  factory->DeleteDir(dir);
  return found;
}

// Makes room for one more entry before ManageBackups adds it: with a maximum of 3 and 5 entries it
// deletes down to 2. A maximum of 0 empties the archive. A missing archive is no error.
bool XLOG::TrimZip()
{
  XMUTEXLOCK guard(mutex);
  XPATH zipPath;
  GetZipPath(zipPath);
  XFILEUNZIP archive;
  if (!archive.Open(zipPath))
  {
    return true;
  }
  for (int count = archive.GetNFiles(); count > 0 && count >= maxBackups; count = archive.GetNFiles())
  {
    // Without this stop, an entry that cannot be deleted would keep the loop running for ever.
    if (!archive.DelFile(0))
    {
      break;
    }
  }
  archive.Close();
  return true;
}

bool XLOG::ManageBackups(const XPATH& backup, bool withZip)
{
  XMUTEXLOCK guard(mutex);
  XFACTORY* factory = XFACTORY::GetInstance();
  XFILE* file = factory ? factory->CreateFile() : nullptr;
  if (!file)
  {
    return false;
  }
  bool result = true;
  if (withZip)
  {
    TrimZip();
    if (maxBackups > 0)
    {
      // The backup file goes only once the archive holding it is on the disk.
      XPATH zipPath;
      GetZipPath(zipPath);
      XSTRING entryName;
      backup.GetNamefileExt(entryName);
      XFILEZIP archive;
      result = archive.Open(zipPath);
      if (result)
      {
        result = archive.AddFile(backup, entryName.Get());
        result = archive.Close() && result;
      }
    }
    // With a maximum of 0 nothing is archived, and the backup is simply erased.
    result = result && file->Erase(backup);
  }
  else
  {
    const uint32_t keep = maxBackups > 0 ? static_cast<uint32_t>(maxBackups) : 0;
    // Counted once and then lowered with each erased file; a failed erase ends the loop. The new
    // backup is in the count: with a maximum of 3 and 5 files the two oldest go, and with 0 the
    // new one goes too.
    for (uint32_t count = CountBackups(); result && count > keep; count--)
    {
      XPATH oldest;
      result = FindOldestBackup(oldest) && file->Erase(oldest);
    }
  }
  factory->DeleteFile(file);
  return result;
}
