#include "XLinuxDateTime.h"

#include "XString.h"
#include "XTrace.h"

#include <sys/stat.h> // stat
#include <time.h>     // clock_gettime, localtime_r, tzset, timezone

#include <memory>

namespace
{
// File-time reads need the path as UTF-8 for the system call.
bool GetFileLocalTime(const XCHAR* path, struct tm& local, int32_t& milliseconds)
{
  if (!path || !path[0])
  {
    return false;
  }
  XSTRING text(path);
  const int size = text.GetUTF8Size();
  std::unique_ptr<uint8_t[]> narrow(new (std::nothrow) uint8_t[size + 1]);
  int written = 0;
  if (!narrow || !text.ConvertToUTF8(narrow.get(), written))
  {
    return false;
  }
  struct stat status;
  if (stat(reinterpret_cast<const char*>(narrow.get()), &status) != 0)
  {
    return false;
  }
  if (!localtime_r(&status.st_mtim.tv_sec, &local))
  {
    return false;
  }
  milliseconds = static_cast<int32_t>(status.st_mtim.tv_nsec / 1000000);
  return true;
}
} // namespace

XLINUXDATETIME::XLINUXDATETIME()
{
  Read();
}

bool XLINUXDATETIME::Read()
{
  struct timespec now;
  struct tm local;
  if (clock_gettime(CLOCK_REALTIME, &now) != 0 || !localtime_r(&now.tv_sec, &local))
  {
    return false;
  }
  SetYear(local.tm_year + 1900);
  SetMonth(local.tm_mon + 1);
  SetDay(local.tm_mday);
  SetHours(local.tm_hour);
  SetMinutes(local.tm_min);
  SetSeconds(local.tm_sec);
  SetMilliSeconds(static_cast<int32_t>(now.tv_nsec / 1000000));
  return true;
}

bool XLINUXDATETIME::Write()
{
  XTRACE::PrintLevel(XTRACELEVEL_NOTICE,
                     XT("XLINUXDATETIME::Write: setting the system clock is not supported"));
  return false;
}

bool XLINUXDATETIME::GetFileDateTime(const XCHAR* path)
{
  struct tm local;
  int32_t milliseconds = 0;
  if (!GetFileLocalTime(path, local, milliseconds))
  {
    return false;
  }
  SetYear(local.tm_year + 1900);
  SetMonth(local.tm_mon + 1);
  SetDay(local.tm_mday);
  SetHours(local.tm_hour);
  SetMinutes(local.tm_min);
  SetSeconds(local.tm_sec);
  SetMilliSeconds(milliseconds);
  return true;
}

bool XLINUXDATETIME::GetFileDateTime(const XCHAR* path, void*, uint16_t* time, uint16_t* date)
{
  struct tm local;
  int32_t milliseconds = 0;
  if (!time || !date || !GetFileLocalTime(path, local, milliseconds))
  {
    return false;
  }
  // The MS-DOS form counts years from 1980 in seven bits and seconds in steps of two.
  const int year = local.tm_year + 1900;
  if (year < 1980 || year > 2107)
  {
    return false;
  }
  *time = static_cast<uint16_t>(local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2);
  *date = static_cast<uint16_t>((year - 1980) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday);
  return true;
}

float XLINUXDATETIME::GetMeridianDifference()
{
  // The standard-time offset, whatever the season, as the time-zone bias gives it.
  tzset();
  return static_cast<float>(-timezone) / 3600.0f;
}

bool XLINUXDATETIME::IsDayLightSavingTime(int* bias)
{
  tzset();
  const time_t now = ::time(nullptr);
  struct tm local;
  if (!localtime_r(&now, &local))
  {
    return false;
  }
  if (local.tm_isdst > 0)
  {
    // The daylight bias is what is added to the standard offset west of UTC: negative when
    // the clock is put forward.
    if (bias)
    {
      *bias = static_cast<int>(-(local.tm_gmtoff + timezone));
    }
    return true;
  }
  if (bias)
  {
    *bias = 0;
  }
  return false;
}
