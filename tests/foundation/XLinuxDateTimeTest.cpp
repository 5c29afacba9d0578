/*
 * Checks the Linux date and time class against the system clock, the modification times of real
 * files and POSIX time zone strings, with a look at its base class and factory. Tests whose result
 * depends on the zone set TZ for the whole process before they read anything, and that zone stays
 * in force for later tests. The file cases stamp a temporary file, pass its wide path and compare
 * the resulting local fields with fixed numbers.
 */
#include "XLinuxDateTime.h"
#include "XLinuxFactory.h"
#include "XString.h"
#include "XTrace.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace
{
std::string traced;

void CaptureTrace(const char* text, size_t size)
{
  traced.append(text, size);
}

// Every case that depends on the time zone sets it first.
void SetZone(const char* zone)
{
  setenv("TZ", zone, 1);
  // Setting TZ alone need not reach every C library time function; tzset makes the library read
  // the new zone.
  tzset();
}

// A file in a fresh temporary folder, removed with it.
class TEMPORARYFILE
{
public:
  TEMPORARYFILE()
  {
    // mkdtemp writes the chosen name over the X characters, so this must be a writable array.
    char pattern[] = "/tmp/xdatetimeXXXXXX";
    folder = mkdtemp(pattern);
    path = folder + "/stamp \xC3\xA9.txt";
    const int descriptor = open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    EXPECT_GE(descriptor, 0);
    close(descriptor);
  }
  ~TEMPORARYFILE()
  {
    unlink(path.c_str());
    rmdir(folder.c_str());
  }
  void SetModified(time_t seconds, long nanoseconds)
  {
    const struct timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  }
  // The path as the engine's wide text (the name holds an e with an acute accent).
  XSTRING WidePath() const
  {
    XSTRING wide;
    // The length is in bytes, not characters: the accented letter counts as two.
    wide.ConvertFromUTF8(reinterpret_cast<const uint8_t*>(path.c_str()), static_cast<int>(path.size()));
    return wide;
  }

  std::string folder;
  std::string path;
};

// Seconds since 1970 of the fields, as local time of a zone that is the given hours east of UTC.
int64_t UnixSeconds(const XDATETIME& date, int hoursEast)
{
  // 1 January 1970 is Gregorian day number 2440588.
  return static_cast<int64_t>(date.GetSecondsFromDate(false)) - 2440588LL * 86400 - hoursEast * 3600LL;
}
} // namespace

TEST(XLINUXDATETIMEClock, StartsAsTheCurrentLocalTime)
{
  SetZone("EST5");
  const time_t before = time(nullptr);
  XLINUXDATETIME date;
  const time_t after = time(nullptr);
  EXPECT_TRUE(date.IsValidDate());
  // At -5 hours UnixSeconds adds 18000 seconds to the local count, which brings it back to UTC.
  // The time calls before and after the construction allow for a second that ticks over meanwhile.
  EXPECT_GE(UnixSeconds(date, -5), before);
  EXPECT_LE(UnixSeconds(date, -5), after);
  EXPECT_GE(date.GetMilliSeconds(), 0);
  EXPECT_LE(date.GetMilliSeconds(), 999);

  // Cleared fields would give a count far below the present, so the last check passes only if Read
  // filled them again.
  date.SetToZero();
  const time_t again = time(nullptr);
  EXPECT_TRUE(date.Read());
  EXPECT_GE(UnixSeconds(date, -5), again);
}

TEST(XLINUXDATETIMEClock, SettingTheClockIsNotSupported)
{
  XLINUXDATETIME date;
  date.SetToZero();
  date.SetYear(1990);
  traced.clear();
  XTRACE::SetSink(CaptureTrace);
  EXPECT_FALSE(date.Write());
  XTRACE::SetSink(nullptr);
  EXPECT_NE(traced.find("XLINUXDATETIME::Write"), std::string::npos);
  // The month is still 0 as SetToZero left it, so the refused write did not refill the fields from
  // the clock.
  EXPECT_EQ(date.GetYear(), 1990);
  EXPECT_EQ(date.GetMonth(), 0);
}

TEST(XLINUXDATETIMEFiles, LastWriteTimeInLocalTime)
{
  SetZone("EST5");
  TEMPORARYFILE file;
  // 1700000000 is 14 November 2023 22:13:20 UTC (Python's datetime).
  file.SetModified(1700000000, 250000000);
  XLINUXDATETIME date;
  ASSERT_TRUE(date.GetFileDateTime(file.WidePath().Get()));
  EXPECT_EQ(date.GetYear(), 2023);
  EXPECT_EQ(date.GetMonth(), 11);
  EXPECT_EQ(date.GetDay(), 14);
  EXPECT_EQ(date.GetHours(), 17);
  EXPECT_EQ(date.GetMinutes(), 13);
  EXPECT_EQ(date.GetSeconds(), 20);
  EXPECT_EQ(date.GetMilliSeconds(), 250);

  // POSIX zone strings count westward, hence the minus sign for a zone east of UTC. The same
  // instant, 22:13:20 UTC, plus 5:30 is 03:43:20 on the next day.
  SetZone("IST-5:30");
  ASSERT_TRUE(date.GetFileDateTime(file.WidePath().Get()));
  EXPECT_EQ(date.GetDay(), 15);
  EXPECT_EQ(date.GetHours(), 3);
  EXPECT_EQ(date.GetMinutes(), 43);
}

TEST(XLINUXDATETIMEFiles, MsDosForm)
{
  SetZone("EST5");
  TEMPORARYFILE file;
  file.SetModified(1700000000, 0);
  XLINUXDATETIME date;
  uint16_t time = 0;
  uint16_t day = 0;
  // Python: (h << 11 | m << 5 | s / 2) and ((y - 1980) << 9 | month << 5 | day) of 2023-11-14 17:13:20.
  ASSERT_TRUE(date.GetFileDateTime(file.WidePath().Get(), nullptr, &time, &day));
  // The time is 34816 + 416 + 10 = 35242, with the seconds halved to fit; the day is 22016 + 352 +
  // 14 = 22382.
  EXPECT_EQ(time, 35242);
  EXPECT_EQ(day, 22382);

  // Before 1980 the form has no year.
  file.SetModified(86400 * 365, 0);
  EXPECT_FALSE(date.GetFileDateTime(file.WidePath().Get(), nullptr, &time, &day));
  EXPECT_FALSE(date.GetFileDateTime(file.WidePath().Get(), nullptr, nullptr, &day));
}

TEST(XLINUXDATETIMEFiles, MissingFiles)
{
  XLINUXDATETIME date;
  date.SetToZero();
  // Marker values: a failed call must leave the caller's variables, like the object's fields, as
  // they were.
  uint16_t time = 1;
  uint16_t day = 2;
  EXPECT_FALSE(date.GetFileDateTime(XT("/nonexistent/folder/file.txt")));
  EXPECT_FALSE(date.GetFileDateTime(XT("")));
  EXPECT_FALSE(date.GetFileDateTime(static_cast<const XCHAR*>(nullptr)));
  EXPECT_FALSE(date.GetFileDateTime(XT("/nonexistent/folder/file.txt"), nullptr, &time, &day));
  EXPECT_TRUE(date.IsZero());
  EXPECT_EQ(time, 1);
  EXPECT_EQ(day, 2);
}

// Daylight time is left out of the offset, so the last two zones give 1.0 in any season.
TEST(XLINUXDATETIMEZone, StandardOffsetInHours)
{
  const struct
  {
    const char* zone;
    float hours;
  } cases[] = {{"UTC0", 0.0f},
               {"EST5", -5.0f},
               {"IST-5:30", 5.5f},
               {"CET-1CEST,M3.5.0,M10.5.0/3", 1.0f},
               {"STD-1DST,0/0,J365/25", 1.0f}};
  for (const auto& entry : cases)
  {
    SCOPED_TRACE(entry.zone);
    SetZone(entry.zone);
    XLINUXDATETIME date;
    EXPECT_FLOAT_EQ(date.GetMeridianDifference(), entry.hours);
  }
}

TEST(XLINUXDATETIMEZone, DaylightSavingState)
{
  XLINUXDATETIME date;
  int bias = 99;
  // A zone whose daylight time lasts the whole year, one hour ahead of its standard time.
  SetZone("STD-1DST,0/0,J365/25");
  EXPECT_TRUE(date.IsDayLightSavingTime(&bias));
  // The bias is in seconds, negative when daylight time is ahead of standard time.
  EXPECT_EQ(bias, -3600);
  EXPECT_TRUE(date.IsDayLightSavingTime(nullptr));

  SetZone("UTC0");
  bias = 99;
  EXPECT_FALSE(date.IsDayLightSavingTime(&bias));
  EXPECT_EQ(bias, 0);
  EXPECT_FALSE(date.IsDayLightSavingTime(nullptr));
}

TEST(XLINUXDATETIMEFactory, MadeAndDeletedByThePlatformFactory)
{
  XLINUXFACTORY factory;
  XDATETIME* date = factory.CreateDateTime();
  ASSERT_NE(date, nullptr);
  EXPECT_TRUE(date->IsValidDate());
  EXPECT_TRUE(date->Read());
  EXPECT_TRUE(factory.DeleteDateTime(date));
  EXPECT_FALSE(factory.DeleteDateTime(nullptr));
}

TEST(XLINUXDATETIMEBase, BaseAnswersNothing)
{
  XDATETIME base;
  int bias = 5;
  uint16_t time = 0;
  uint16_t day = 0;
  EXPECT_FALSE(base.Read());
  EXPECT_FALSE(base.Write());
  EXPECT_FALSE(base.GetFileDateTime(XT("/")));
  EXPECT_FALSE(base.GetFileDateTime(XT("/"), nullptr, &time, &day));
  EXPECT_EQ(base.GetMeridianDifference(), 0.0f);
  EXPECT_FALSE(base.IsDayLightSavingTime(&bias));
  // The base leaves the bias alone, whereas the Linux class writes 0 when no daylight time
  // applies.
  EXPECT_EQ(bias, 5);
}
