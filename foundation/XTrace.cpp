#include "XTrace.h"

#include "XString.h"

#include <atomic>   // Required for: the replaceable sink
#include <cerrno>   // Required for: EINTR
#include <cstdarg>  // Required for: va_list
#include <unistd.h> // Required for: write, STDERR_FILENO
#include <vector>   // Required for: the UTF-8 line

namespace
{

// Standard error takes every byte or gives up on a real error; a partial write is continued.
void WriteToStandardError(const char* text, size_t size)
{
  while (size)
  {
    const ssize_t written = write(STDERR_FILENO, text, size);
    if (written < 0)
    {
      if (errno == EINTR)
      {
        continue;
      }
      return;
    }
    text += written;
    size -= static_cast<size_t>(written);
  }
}

std::atomic<XTRACESINK> traceSink{WriteToStandardError};

} // namespace

void XTRACE::PrintLevel([[maybe_unused]] int level, const XCHAR* mask, ...)
{
  XSTRING line;
  va_list arguments;
  va_start(arguments, mask);
  line.FormatArg(mask, &arguments, false);
  va_end(arguments);

  std::vector<uint8_t> utf8(static_cast<size_t>(line.GetUTF8Size()) + 1);
  int count = 0;
  line.ConvertToUTF8(utf8.data(), count);

  const XTRACESINK sink = traceSink.load(std::memory_order_acquire);
  sink(reinterpret_cast<const char*>(utf8.data()), static_cast<size_t>(count));
  sink("\n", 1);
}

void XTRACE::SetSink(XTRACESINK sink)
{
  traceSink.store(sink ? sink : WriteToStandardError, std::memory_order_release);
}
