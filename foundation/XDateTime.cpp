/*
 * Keeps a date and a time in seven plain integers and does its arithmetic by turning them into
 * counts and back. The setters accept any value, so the fields may hold a date that does not exist
 * until IsValidDate or RepairDate looks at it. Day arithmetic goes through Gregorian day numbers,
 * while hours, minutes, seconds and the comparisons go through seconds counted from
 * Julian-calendar day numbers. Year and month arithmetic changes the fields directly and then
 * repairs the day. The text writer and reader follow the same flags, so a number text is read back
 * with the flags that wrote it.
 */
#include "XDateTime.h"

#include "XString.h"

#include <climits>

namespace
{
const XCHAR* const monthNames[12] = {XT("Enero"),      XT("Febrero"), XT("Marzo"),     XT("Abril"),
                                     XT("Mayo"),       XT("Junio"),   XT("Julio"),     XT("Agosto"),
                                     XT("Septiembre"), XT("Octubre"), XT("Noviembre"), XT("Diciembre")};

// Sunday comes first because GetDayOfWeek returns 0 for it and is used directly as the index.
const XCHAR* const weekdayNames[7] = {XT("Domingo"), XT("Lunes"),   XT("Martes"), XT("Miercoles"),
                                      XT("Jueves"),  XT("Viernes"), XT("Sabado")};

const XCHAR* const joiningWord = XT("de");

constexpr int64_t secondsPerDay = 86400;

// Day number of a date in either calendar. Both formulas divide with truncation, as the
// day numbers are defined; 64-bit arithmetic keeps any field values from overflowing.
int64_t DayNumberOf(int64_t year, int64_t month, int64_t day, bool julian)
{
  // January and February count as the last months of the previous year, so the leap day falls at
  // the end of the counted year and does not disturb the month lengths.
  const int64_t a = (month == 1 || month == 2) ? 1 : 0;
  if (julian)
  {
    const int64_t y = year + 4800 - a;
    // March becomes 0 and February 11. The term (153 * m + 2) / 5 then gives the days before the
    // month: 31 for April, where m is 1.
    const int64_t m = month + 12 * a - 3;
    return day + (153 * m + 2) / 5 + 365 * y + y / 4 - 32083;
  }
  // Adding 8000 keeps y positive for ordinary years, where truncating division equals rounding
  // down. For 1 January 2000, y is 9999 and the result is 2451545; the Julian branch gives 2451558
  // for the same fields, 13 more.
  const int64_t y = year - a + 8000;
  return day + (1836 * a + 153 * month + 3) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 1200913;
}

int64_t FloorMod(int64_t value, int64_t divisor)
{
  // The remainder takes the sign of value: -1 with divisor 7 leaves -1, which becomes 6.
  const int64_t rest = value % divisor;
  return rest < 0 ? rest + divisor : rest;
}

bool FitsInt32(int64_t value)
{
  // Tested on the 64-bit result before it is narrowed into a field.
  return value >= INT32_MIN && value <= INT32_MAX;
}

enum class DATEORDER
{
  DAYMONTHYEAR,
  MONTHDAYYEAR,
  YEARMONTHDAY
};

DATEORDER GetDateOrder(uint16_t flags)
{
  // The order of the tests settles conflicting flags: day first wins, then month first. With no
  // order flag the result is also day first.
  if (flags & XDATETIME_FORMAT_DAYMONTHYEAR)
  {
    return DATEORDER::DAYMONTHYEAR;
  }
  if (flags & XDATETIME_FORMAT_MONTHDAYYEAR)
  {
    return DATEORDER::MONTHDAYYEAR;
  }
  if (flags & XDATETIME_FORMAT_YEARMONTHDAY)
  {
    return DATEORDER::YEARMONTHDAY;
  }
  return DATEORDER::DAYMONTHYEAR;
}

// The parts a text can hold; the reader lists them in the order it expects to meet them.
enum class TEXTPIECE
{
  WEEKDAY,
  TIME,
  DATE
};
} // namespace

XDATETIME::XDATETIME()
{
  Clean();
}

XDATETIME::XDATETIME(const XDATETIME& other)
{
  // The fields have no initial values of their own, so they are set before the copy.
  Clean();
  CopyFrom(&other);
}

XDATETIME& XDATETIME::operator=(const XDATETIME& other)
{
  CopyFrom(&other);
  return *this;
}

bool XDATETIME::SetToZero()
{
  SetDateToZero();
  SetTimeToZero();
  return true;
}

bool XDATETIME::SetDateToZero()
{
  year = 0;
  month = 0;
  day = 0;
  return true;
}

bool XDATETIME::SetTimeToZero()
{
  hours = 0;
  minutes = 0;
  seconds = 0;
  milliseconds = 0;
  return true;
}

bool XDATETIME::IsZero() const
{
  return !year && !month && !day && !hours && !minutes && !seconds;
}

bool XDATETIME::IsLeapYear() const
{
  // This is the Gregorian rule: 1900 is not a leap year and 2000 is. It applies even to fields
  // that came from a Julian-calendar day number.
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

bool XDATETIME::IsValidDate() const
{
  static const int32_t monthLength[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month is tested first because it indexes the table below.
  if (month < 1 || month > 12 || day < 1)
  {
    return false;
  }
  const int32_t length = (month == 2 && IsLeapYear()) ? 29 : monthLength[month - 1];
  return day <= length;
}

int XDATETIME::GetDayOfWeek() const
{
  // The month-key rule only knows the centuries 1700 to 2099; every other date takes its
  // weekday from the Gregorian day number, whose day 0 was a Monday.
  if (year < 1700 || year > 2099 || month < 1 || month > 12)
  {
    // Adding 1 turns a Monday-based count into the Sunday-based result: 2451545 + 1 leaves 6
    // modulo 7, a Saturday. FloorMod keeps the result in 0-6 for negative day numbers too.
    return static_cast<int>(FloorMod(GetGregorianDayNumber() + 1, 7));
  }
  static const int32_t monthKey[12] = {6, 2, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  static const int32_t centuryCorrection[4] = {5, 3, 1, 0};
  // Adds the years of the century, their leap days, the day and the month's key. For 15 March 2024
  // that is 24 + 6 + 15 + 2 = 47, with a century correction of 0, and 47 modulo 7 is 5, a Friday.
  int64_t value = year % 100 + (year % 100) / 4 + static_cast<int64_t>(day) + monthKey[month - 1];
  value += centuryCorrection[year / 100 - 17];
  // The sums above already include the leap day of a leap year, but in January and February it has
  // not come yet.
  if (month <= 2 && IsLeapYear())
  {
    value -= 1;
  }
  return static_cast<int>(FloorMod(value, 7));
}

bool XDATETIME::GetMonthString(XSTRING& out) const
{
  if (month < 1 || month > 12)
  {
    return false;
  }
  out.Set(monthNames[month - 1]);
  return true;
}

bool XDATETIME::GetDayOfWeekString(XSTRING& out) const
{
  out.Empty();
  // The index needs no check, since both paths of GetDayOfWeek end in FloorMod with divisor 7.
  out.Set(weekdayNames[GetDayOfWeek()]);
  return true;
}

int64_t XDATETIME::GetJulianDayNumber() const
{
  return DayNumber(true);
}

int64_t XDATETIME::GetGregorianDayNumber() const
{
  return DayNumber(false);
}

bool XDATETIME::SetDateFromDayNumber(int64_t dayNumber, bool julian)
{
  // The upper limit is taken in the same calendar as the conversion, so the year found below fits
  // its 32-bit field and the products of the estimate stay far from overflow.
  if (dayNumber < 0 || dayNumber > DayNumberOf(INT32_MAX, 12, 31, julian))
  {
    return false;
  }
  // Start close below the year and walk to the last year whose 1 January is not after the
  // day; a search from far below would take millions of steps for large day numbers.
  int64_t y = julian ? dayNumber * 4 / 1461 - 4716 : dayNumber * 400 / 146097 - 4716;
  // The estimate uses 1461 days per 4 Julian years or 146097 per 400 Gregorian years. Day 2451545
  // in the Gregorian calendar starts at 1996, and the second loop walks up to 2000. This first
  // loop steps back if the estimate lies past the day.
  while (DayNumberOf(y, 1, 1, julian) > dayNumber)
  {
    y--;
  }
  while (DayNumberOf(y + 1, 1, 1, julian) <= dayNumber)
  {
    y++;
  }
  int64_t m = 1;
  // Stops at December, so month 13 is not asked for.
  while (m < 12 && DayNumberOf(y, m + 1, 1, julian) <= dayNumber)
  {
    m++;
  }
  // The fields are written only after the whole date is known, because the searches work on local
  // values.
  year = static_cast<int32_t>(y);
  month = static_cast<int32_t>(m);
  day = static_cast<int32_t>(dayNumber - DayNumberOf(y, m, 1, julian) + 1);
  return true;
}

int64_t XDATETIME::GetSecondsOfDay() const
{
  // Hours and minutes are widened before the multiplication. Out-of-range fields are counted as
  // they stand: 25 hours give 90000 seconds.
  return static_cast<int64_t>(hours) * 3600 + static_cast<int64_t>(minutes) * 60 + seconds;
}

uint64_t XDATETIME::GetSecondsFromDate(bool julian) const
{
  // A date before day number 0 has a negative count, which becomes a very large number in this
  // unsigned result. The comparisons work on the signed count instead.
  return static_cast<uint64_t>(SecondsFromDate(julian));
}

bool XDATETIME::SetDateFromSeconds(uint64_t count, bool julian)
{
  // The date is set first, so a refused count leaves the time untouched as well. Dividing by 86400
  // makes even the largest 64-bit count fit the signed argument.
  if (!SetDateFromDayNumber(static_cast<int64_t>(count / secondsPerDay), julian))
  {
    return false;
  }
  const int32_t rest = static_cast<int32_t>(count % secondsPerDay);
  // A rest of 86399 gives 23:59:59. The milliseconds keep their earlier value.
  hours = rest / 3600;
  minutes = (rest % 3600) / 60;
  seconds = rest % 60;
  return true;
}

bool XDATETIME::AddYears(int count)
{
  // The sum is made in 64 bits, so a year past the 32-bit range is seen and refused before the
  // field changes.
  const int64_t newYear = static_cast<int64_t>(year) + count;
  if (!FitsInt32(newYear))
  {
    return false;
  }
  year = static_cast<int32_t>(newYear);
  return RepairDate(count < 0 ? -1 : 1);
}

bool XDATETIME::SubtractYears(int count)
{
  // Subtracts directly instead of calling AddYears with -count, since the lowest int has no
  // positive counterpart.
  const int64_t newYear = static_cast<int64_t>(year) - count;
  if (!FitsInt32(newYear))
  {
    return false;
  }
  year = static_cast<int32_t>(newYear);
  return RepairDate(count < 0 ? -1 : 1);
}

bool XDATETIME::AddMonths(int count)
{
  // Whole years go first. AddYears may already repair the day and month, so the month is read only
  // afterwards. Division and remainder share the sign of count: -14 splits into -1 year and -2
  // months.
  if (count / 12 && !AddYears(count / 12))
  {
    return false;
  }
  int64_t newMonth = static_cast<int64_t>(month) + count % 12;
  int64_t newYear = year;
  // The remainder is at most 11 either way, so for a month in 1-12 one carry is enough: November
  // plus 3 gives 14, which is February of the next year.
  if (newMonth > 12)
  {
    newYear++;
    newMonth -= 12;
  }
  else if (newMonth < 1)
  {
    newYear--;
    newMonth += 12;
  }
  if (!FitsInt32(newYear) || !FitsInt32(newMonth))
  {
    return false;
  }
  year = static_cast<int32_t>(newYear);
  month = static_cast<int32_t>(newMonth);
  return RepairDate(count < 0 ? -1 : 1);
}

bool XDATETIME::SubtractMonths(int count)
{
  if (count / 12 && !SubtractYears(count / 12))
  {
    return false;
  }
  // Mirrors AddMonths with the remainder subtracted: February minus 3 gives -1, which becomes
  // November of the previous year.
  int64_t newMonth = static_cast<int64_t>(month) - count % 12;
  int64_t newYear = year;
  if (newMonth > 12)
  {
    newYear++;
    newMonth -= 12;
  }
  else if (newMonth < 1)
  {
    newYear--;
    newMonth += 12;
  }
  if (!FitsInt32(newYear) || !FitsInt32(newMonth))
  {
    return false;
  }
  year = static_cast<int32_t>(newYear);
  month = static_cast<int32_t>(newMonth);
  // The direction is the opposite of the one in AddMonths, so taking months away repairs the date
  // towards earlier days.
  return RepairDate(count < 0 ? 1 : -1);
}

bool XDATETIME::AddDays(int64_t count)
{
  int64_t dayNumber = 0;
  // The builtin reports an overflow, where a plain signed addition would be undefined behaviour.
  if (__builtin_add_overflow(GetGregorianDayNumber(), count, &dayNumber))
  {
    return false;
  }
  // Only the date changes; a result before day number 0 is refused and leaves the fields as they
  // were.
  return SetDateFromDayNumber(dayNumber, false);
}

bool XDATETIME::SubtractDays(int64_t count)
{
  int64_t dayNumber = 0;
  if (__builtin_sub_overflow(GetGregorianDayNumber(), count, &dayNumber))
  {
    return false;
  }
  return SetDateFromDayNumber(dayNumber, false);
}

bool XDATETIME::AddHours(int64_t count)
{
  int64_t delta = 0;
  // The && makes AddToSeconds run only when the product fits in 64 bits.
  return !__builtin_mul_overflow(count, 3600, &delta) && AddToSeconds(delta);
}

bool XDATETIME::AddMinutes(int64_t count)
{
  int64_t delta = 0;
  return !__builtin_mul_overflow(count, 60, &delta) && AddToSeconds(delta);
}

bool XDATETIME::AddSeconds(int64_t count)
{
  return AddToSeconds(count);
}

bool XDATETIME::SubtractHours(int64_t count)
{
  int64_t delta = 0;
  // The negative factor lets subtraction share AddToSeconds with the additions.
  return !__builtin_mul_overflow(count, -3600, &delta) && AddToSeconds(delta);
}

bool XDATETIME::SubtractMinutes(int64_t count)
{
  int64_t delta = 0;
  return !__builtin_mul_overflow(count, -60, &delta) && AddToSeconds(delta);
}

bool XDATETIME::SubtractSeconds(int64_t count)
{
  int64_t delta = 0;
  // Multiplying by -1 with the overflow check refuses the lowest 64-bit value, whose negation does
  // not fit.
  return !__builtin_mul_overflow(count, -1, &delta) && AddToSeconds(delta);
}

bool XDATETIME::operator==(const XDATETIME& other) const
{
  // Both sides use the same calendar, so the counts can be compared. Equal counts do not require
  // equal fields: 24:00:00 on one day equals 00:00:00 on the next.
  return SecondsFromDate(true) == other.SecondsFromDate(true);
}

bool XDATETIME::operator!=(const XDATETIME& other) const
{
  return SecondsFromDate(true) != other.SecondsFromDate(true);
}

bool XDATETIME::operator>(const XDATETIME& other) const
{
  return SecondsFromDate(true) > other.SecondsFromDate(true);
}

bool XDATETIME::operator>=(const XDATETIME& other) const
{
  return SecondsFromDate(true) >= other.SecondsFromDate(true);
}

bool XDATETIME::operator<(const XDATETIME& other) const
{
  return SecondsFromDate(true) < other.SecondsFromDate(true);
}

bool XDATETIME::operator<=(const XDATETIME& other) const
{
  return SecondsFromDate(true) <= other.SecondsFromDate(true);
}

bool XDATETIME::IsSameDate(const XDATETIME& other) const
{
  // Compares the fields and not day numbers, so 31 April and 1 May differ here although they share
  // a day number.
  return year == other.year && month == other.month && day == other.day;
}

bool XDATETIME::CopyFrom(const XDATETIME* other)
{
  if (!other)
  {
    return false;
  }
  SetYear(other->GetYear());
  SetMonth(other->GetMonth());
  SetDay(other->GetDay());
  SetHours(other->GetHours());
  SetMinutes(other->GetMinutes());
  SetSeconds(other->GetSeconds());
  SetMilliSeconds(other->GetMilliSeconds());
  return true;
}

bool XDATETIME::CopyTo(XDATETIME* other) const
{
  if (!other)
  {
    return false;
  }
  return other->CopyFrom(this);
}

bool XDATETIME::GetDateTimeToString(uint16_t flags, XSTRING& out) const
{
  out.Empty();
  const int separator = (flags & XDATETIME_FORMAT_DASH) ? '-' : '/';
  const DATEORDER order = GetDateOrder(flags);

  XSTRING date;
  if (flags & XDATETIME_FORMAT_MONTHTEXT)
  {
    XSTRING name;
    GetMonthString(name);
    switch (order)
    {
    case DATEORDER::DAYMONTHYEAR:
      // The fifth of March 2024 gives "05 de Marzo de 2024".
      date.Format(XT("%02d %s %s %s %04d"), day, joiningWord, name.Get(), joiningWord, year);
      break;
    case DATEORDER::MONTHDAYYEAR:
      date.Format(XT("%s, %s %02d %s %04d"), name.Get(), joiningWord, day, joiningWord, year);
      break;
    case DATEORDER::YEARMONTHDAY:
      date.Format(XT("%04d %s %s %s %02d"), year, joiningWord, name.Get(), joiningWord, day);
      break;
    }
  }
  else
  {
    switch (order)
    {
    case DATEORDER::DAYMONTHYEAR:
      date.Format(XT("%02d%c%02d%c%04d"), day, separator, month, separator, year);
      break;
    case DATEORDER::MONTHDAYYEAR:
      date.Format(XT("%02d%c%02d%c%04d"), month, separator, day, separator, year);
      break;
    case DATEORDER::YEARMONTHDAY:
      date.Format(XT("%04d%c%02d%c%02d"), year, separator, month, separator, day);
      break;
    }
  }

  XSTRING time;
  if (flags & XDATETIME_FORMAT_SECONDS)
  {
    time.Format(XT("%02d:%02d:%02d"), hours, minutes, seconds);
  }
  else
  {
    time.Format(XT("%02d:%02d"), hours, minutes);
  }
  if (flags & XDATETIME_FORMAT_MILLISECONDS)
  {
    // The number is padded with blanks, so 7 is written as ".  7". GetDateTimeFromString relies on
    // this form, so a change to the padding has to be made in both methods.
    time.AddFormat(XT(".%3d"), milliseconds);
  }

  // The blank goes in only when out already holds text, so a single part gets no stray blank and
  // the parts can come in either order.
  const auto append = [&out](const XSTRING& part)
  {
    if (!out.IsEmpty())
    {
      out.Add(XCHAR(' '));
    }
    out.Add(part);
  };
  if (flags & XDATETIME_FORMAT_TIMEFIRST)
  {
    if (flags & XDATETIME_FORMAT_ADDTIME)
    {
      append(time);
    }
    if (flags & XDATETIME_FORMAT_ADDDATE)
    {
      append(date);
    }
  }
  else
  {
    if (flags & XDATETIME_FORMAT_ADDDATE)
    {
      append(date);
    }
    if (flags & XDATETIME_FORMAT_ADDTIME)
    {
      append(time);
    }
  }

  if (flags & XDATETIME_FORMAT_ADDDAYOFWEEK)
  {
    XSTRING weekday;
    GetDayOfWeekString(weekday);
    // To come first, the weekday is joined with the finished text and the result replaces out.
    // This has to follow the date and time parts.
    if (flags & XDATETIME_FORMAT_DAYOFWEEKFIRST)
    {
      if (!out.IsEmpty())
      {
        weekday.Add(XCHAR(' '));
        weekday.Add(out);
      }
      out.Set(weekday);
    }
    else
    {
      append(weekday);
    }
  }
  return true;
}

bool XDATETIME::GetDateTimeFromString(const XSTRING& in, uint16_t flags)
{
  const XCHAR separator = (flags & XDATETIME_FORMAT_DASH) ? XCHAR('-') : XCHAR('/');
  // A millisecond text is written after a '.' and padded with spaces ("12:34:56.  7"), so
  // with that flag the '.' is allowed and the spaces after it belong to the time.
  const bool withMilliSeconds = (flags & XDATETIME_FORMAT_MILLISECONDS) != 0;
  XSTRING allowed(XT("0123456789 :"));
  allowed.Add(separator);
  if (withMilliSeconds)
  {
    allowed.Add(XCHAR('.'));
  }
  // Letters are refused here, so a text with a month or weekday name fails before a field has
  // changed.
  if (!in.AreValidCharacters(allowed.Get()))
  {
    return false;
  }

  // Lists the expected pieces in the order GetDateTimeToString writes them; a new part or a
  // changed order there has to be matched here.
  TEXTPIECE sequence[5];
  int count = 0;
  const bool addTime = (flags & XDATETIME_FORMAT_ADDTIME) != 0;
  const bool timeFirst = (flags & XDATETIME_FORMAT_TIMEFIRST) != 0;
  const bool addWeekday = (flags & XDATETIME_FORMAT_ADDDAYOFWEEK) != 0;
  const bool weekdayFirst = (flags & XDATETIME_FORMAT_DAYOFWEEKFIRST) != 0;
  if (addWeekday && weekdayFirst)
  {
    sequence[count++] = TEXTPIECE::WEEKDAY;
  }
  if (addTime && timeFirst)
  {
    sequence[count++] = TEXTPIECE::TIME;
  }
  if (flags & XDATETIME_FORMAT_ADDDATE)
  {
    sequence[count++] = TEXTPIECE::DATE;
  }
  if (addTime && !timeFirst)
  {
    sequence[count++] = TEXTPIECE::TIME;
  }
  if (addWeekday && !weekdayFirst)
  {
    sequence[count++] = TEXTPIECE::WEEKDAY;
  }

  const XCHAR* text = in.Get();
  const int size = static_cast<int>(in.GetSize());
  int next = 0;
  int index = 0;
  // Takes one blank-separated piece per expected part. Text left over after the last part is
  // ignored, and parts missing at the end leave their fields alone.
  while (index < size && next < count)
  {
    while (index < size && text[index] == ' ')
    {
      index++;
    }
    const int start = index;
    while (index < size && text[index] != ' ')
    {
      index++;
      // After a '.', the padding blanks are taken into the same piece, so the milliseconds are not
      // split off as a piece of their own.
      if (withMilliSeconds && text[index - 1] == '.')
      {
        while (index < size && text[index] == ' ')
        {
          index++;
        }
      }
    }
    // Only blanks were left, so there is no further piece.
    if (index == start)
    {
      break;
    }
    XSTRING piece;
    piece.Set(text + start, index - start);
    switch (sequence[next++])
    {
    // The weekday uses up its place in the sequence but sets no field, as it follows from the
    // date.
    case TEXTPIECE::WEEKDAY:
      break;
    case TEXTPIECE::TIME:
      ReadTimePiece(piece, flags);
      break;
    case TEXTPIECE::DATE:
      ReadDatePiece(piece, flags);
      break;
    }
  }
  // The answer depends on the date fields alone. For a text with only a time, the date already
  // held by the object decides it.
  return IsValidDate();
}

void XDATETIME::Clean()
{
  year = 0;
  month = 0;
  day = 0;
  hours = 0;
  minutes = 0;
  seconds = 0;
  milliseconds = 0;
}

int64_t XDATETIME::SecondsFromDate(bool julian) const
{
  // Stays signed, so dates before day number 0 still compare in the right order.
  return DayNumber(julian) * secondsPerDay + GetSecondsOfDay();
}

int64_t XDATETIME::DayNumber(bool julian) const
{
  return DayNumberOf(year, month, day, julian);
}

bool XDATETIME::AddToSeconds(int64_t count)
{
  // The clock arithmetic counts Julian-calendar day numbers both ways.
  int64_t total = 0;
  // Reading and writing have to use the same calendar: 1 January 2000 counted as Julian and
  // written back as Gregorian would become 14 January. A negative total is refused before the cast
  // to unsigned below.
  if (__builtin_add_overflow(SecondsFromDate(true), count, &total) || total < 0)
  {
    return false;
  }
  return SetDateFromSeconds(static_cast<uint64_t>(total), true);
}

bool XDATETIME::RepairDate(int direction)
{
  // Does nothing to a date that is already valid. Otherwise the day number carries the excess days
  // into the next month: 31 April has the number of 1 May, so direction -1 gives 30 April and
  // direction 1 gives 2 May.
  for (int step = 0; step < 6 && !IsValidDate(); step++)
  {
    // On failure the fields keep the invalid date the caller had set.
    if (!SetDateFromDayNumber(GetGregorianDayNumber() + direction, false))
    {
      return false;
    }
  }
  return IsValidDate();
}

bool XDATETIME::ReadTimePiece(XSTRING& piece, uint16_t flags)
{
  const bool withSeconds = (flags & XDATETIME_FORMAT_SECONDS) != 0;
  const bool withMilliSeconds = (flags & XDATETIME_FORMAT_MILLISECONDS) != 0;
  if (withSeconds && withMilliSeconds)
  {
    // The pointers follow the order of the numbers in the text, and the '.' matches the one
    // written before the milliseconds.
    return piece.UnFormat(XT("%d:%d:%d.%d"), &hours, &minutes, &seconds, &milliseconds);
  }
  if (withMilliSeconds)
  {
    // The writer gives "hh:mm.mmm" here, so the third number is the milliseconds after '.'.
    return piece.UnFormat(XT("%d:%d.%d"), &hours, &minutes, &milliseconds);
  }
  if (withSeconds)
  {
    return piece.UnFormat(XT("%d:%d:%d"), &hours, &minutes, &seconds);
  }
  return piece.UnFormat(XT("%d:%d"), &hours, &minutes);
}

bool XDATETIME::ReadDatePiece(XSTRING& piece, uint16_t flags)
{
  // The mask has to carry the separator the writer uses for the same flag.
  const XCHAR* mask = (flags & XDATETIME_FORMAT_DASH) ? XT("%d-%d-%d") : XT("%d/%d/%d");
  switch (GetDateOrder(flags))
  {
  case DATEORDER::MONTHDAYYEAR:
    // The mask is the same for all three orders; only the order of the pointers tells which number
    // is which field.
    return piece.UnFormat(mask, &month, &day, &year);
  case DATEORDER::YEARMONTHDAY:
    return piece.UnFormat(mask, &year, &month, &day);
  case DATEORDER::DAYMONTHYEAR:
    break;
  }
  return piece.UnFormat(mask, &day, &month, &year);
}
