// Calendar date and time of day as plain numbers: leap-year and weekday rules, day numbers,
// seconds counts, date arithmetic, comparisons and text forms with Spanish names.
// The platform subclass (made only by the platform factory) reads the clock and file times.
#pragma once

#include "XBase.h"

class XSTRING;

// Text-form flags of GetDateTimeToString and GetDateTimeFromString.
constexpr uint16_t XDATETIME_FORMAT_ADDTIME = 0x0001;
constexpr uint16_t XDATETIME_FORMAT_ADDDATE = 0x0002;
constexpr uint16_t XDATETIME_FORMAT_ADDDAYOFWEEK = 0x0004;
constexpr uint16_t XDATETIME_FORMAT_DAYMONTHYEAR = 0x0010;
constexpr uint16_t XDATETIME_FORMAT_MONTHDAYYEAR = 0x0020;
constexpr uint16_t XDATETIME_FORMAT_YEARMONTHDAY = 0x0040;
constexpr uint16_t XDATETIME_FORMAT_TIMEFIRST = 0x0080;
constexpr uint16_t XDATETIME_FORMAT_DAYOFWEEKFIRST = 0x0100;
constexpr uint16_t XDATETIME_FORMAT_SECONDS = 0x0200;
constexpr uint16_t XDATETIME_FORMAT_MILLISECONDS = 0x0400;
constexpr uint16_t XDATETIME_FORMAT_DASH = 0x0800;
constexpr uint16_t XDATETIME_FORMAT_MONTHTEXT = 0x1000;

// Calls out to nothing: the platform's clock.
class XDATETIME
{
public:
  XDATETIME();
  XDATETIME(const XDATETIME& other);
  XDATETIME& operator=(const XDATETIME& other);
  virtual ~XDATETIME() = default;

  // Platform operations; this base answers false or 0 from all of them.
  // The seven fields from the local clock.
  virtual bool Read() { return false; }
  // Sets the machine's clock from the fields.
  virtual bool Write() { return false; }
  // The seven fields from the local last-write time of a file; false when it is not found.
  virtual bool GetFileDateTime(const XCHAR*) { return false; }
  // The local last-write time of a file as MS-DOS time and date words; the second argument
  // is not used.
  virtual bool GetFileDateTime(const XCHAR*, void*, uint16_t*, uint16_t*) { return false; }
  // Local standard-time offset from UTC in hours.
  virtual float GetMeridianDifference() { return 0.0f; }
  // True in daylight-saving time; the bias receives the daylight shift in seconds (the
  // standard shift, 0, outside it).
  virtual bool IsDayLightSavingTime(int* /*bias*/) { return false; }

  int32_t GetYear() const { return year; }
  int32_t GetMonth() const { return month; }
  int32_t GetDay() const { return day; }
  int32_t GetHours() const { return hours; }
  int32_t GetMinutes() const { return minutes; }
  int32_t GetSeconds() const { return seconds; }
  int32_t GetMilliSeconds() const { return milliseconds; }
  void SetYear(int32_t value) { year = value; }
  void SetMonth(int32_t value) { month = value; }
  void SetDay(int32_t value) { day = value; }
  void SetHours(int32_t value) { hours = value; }
  void SetMinutes(int32_t value) { minutes = value; }
  void SetSeconds(int32_t value) { seconds = value; }
  void SetMilliSeconds(int32_t value) { milliseconds = value; }

  bool SetToZero();
  bool SetDateToZero();
  bool SetTimeToZero();
  // Year, month, day, hours, minutes and seconds all 0; milliseconds do not count.
  bool IsZero() const;

  bool IsLeapYear() const;
  // Month in 1-12 and day within that month's length; the year and time are not tested.
  bool IsValidDate() const;
  // 0 Sunday to 6 Saturday.
  int GetDayOfWeek() const;
  // Spanish month name; false (output untouched) for a month outside 1-12.
  bool GetMonthString(XSTRING& out) const;
  // Spanish weekday name.
  bool GetDayOfWeekString(XSTRING& out) const;

  // Day number of the fields read as a Julian-calendar date.
  int64_t GetJulianDayNumber() const;
  // Day number of the fields read as a Gregorian date (the usual Julian Day Number).
  int64_t GetGregorianDayNumber() const;
  // Year, month and day from a day number in the calendar the flag selects; the time stays.
  // False, with nothing changed, for a negative number or one past the 32-bit years.
  bool SetDateFromDayNumber(int64_t dayNumber, bool julian);

  int64_t GetSecondsOfDay() const;
  // Day number x 86400 + seconds of the day; milliseconds are ignored.
  uint64_t GetSecondsFromDate(bool julian) const;
  // False, with nothing changed, when the seconds give a date outside the 32-bit years.
  bool SetDateFromSeconds(uint64_t count, bool julian);

  // Year and month arithmetic repair an invalid result by moving one day at a time.
  bool AddYears(int count);
  bool SubtractYears(int count);
  bool AddMonths(int count);
  bool SubtractMonths(int count);
  bool AddDays(int64_t count);
  bool SubtractDays(int64_t count);
  bool AddHours(int64_t count);
  bool AddMinutes(int64_t count);
  bool AddSeconds(int64_t count);
  bool SubtractHours(int64_t count);
  bool SubtractMinutes(int64_t count);
  bool SubtractSeconds(int64_t count);

  // Comparisons of the seconds counts; milliseconds do not count.
  bool operator==(const XDATETIME& other) const;
  bool operator!=(const XDATETIME& other) const;
  bool operator>(const XDATETIME& other) const;
  bool operator>=(const XDATETIME& other) const;
  bool operator<(const XDATETIME& other) const;
  bool operator<=(const XDATETIME& other) const;
  bool IsSameDate(const XDATETIME& other) const;

  bool CopyFrom(const XDATETIME* other);
  bool CopyTo(XDATETIME* other) const;

  // Text form of the fields by the XDATETIME_FORMAT flags.
  bool GetDateTimeToString(uint16_t flags, XSTRING& out) const;
  // Reads a number text form back; false for other characters or an invalid date.
  bool GetDateTimeFromString(const XSTRING& in, uint16_t flags);

private:
  void Clean();
  int64_t SecondsFromDate(bool julian) const;
  int64_t DayNumber(bool julian) const;
  bool AddToSeconds(int64_t count);
  bool RepairDate(int count);
  bool ReadTimePiece(XSTRING& piece, uint16_t flags);
  bool ReadDatePiece(XSTRING& piece, uint16_t flags);

  int32_t year;
  int32_t month;
  int32_t day;
  int32_t hours;
  int32_t minutes;
  int32_t seconds;
  int32_t milliseconds;
};
