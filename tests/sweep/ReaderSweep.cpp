#include "ReaderSweep.h"

#include "FailingAllocator.h"

#include "XFactory.h"
#include "XMemoryFile.h"
#include "XTrace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <iterator>

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
// AddressSanitizer's count of the bytes in use (g++ ships no header for it).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace sweep
{
namespace
{
// The count FAILURES arms: 0 while nothing is to fail.
uint64_t current = 0;
// A load of a few KB never comes near it; a sweep that does has a load that never ends.
constexpr uint64_t MAXCOUNT = 2000000;

void DropTrace(const char*, size_t) {}

// Silences the trace for the life of a sweep: the refusals of thousands of loads would drown the
// test's own output.
class QUIET
{
public:
  QUIET() { XTRACE::SetSink(DropTrace); }
  ~QUIET() { XTRACE::SetSink(nullptr); }
};

size_t LiveBytes()
{
#ifdef __SANITIZE_ADDRESS__
  return __sanitizer_get_current_allocated_bytes();
#else
  return 0;
#endif
}

// False, with LeakSanitizer's report on standard error, when memory that nothing reaches has been
// left behind since the count of live bytes was before. Only a load that left more in use than it
// found pays for the search.
bool NoLeak(size_t before)
{
#ifdef __SANITIZE_ADDRESS__
  if (LiveBytes() != before)
    return __lsan_do_recoverable_leak_check() == 0;
#endif
  (void)before;
  return true;
}

const char* Source(bool fromFile)
{
  return fromFile ? "from a file" : "from memory";
}

// One load with the n-th failable allocation failing (none for 0); whether that failure came.
LOADED Attempt(const READER& reader, const BYTES& bytes, bool fromFile, uint64_t n, bool& failed)
{
  if (fromFile)
    WriteBytes(reader.file, bytes);
  current = n;
  LOADED loaded = reader.load(bytes, fromFile ? &reader.file : nullptr);
  current = 0;
  failed = failingallocator::Disarm();
  return loaded;
}
} // namespace

FAILURES::FAILURES() : armed(current != 0)
{
  if (armed)
    failingallocator::Arm(current);
}

FAILURES::~FAILURES()
{
  End();
}

void FAILURES::End()
{
  if (armed)
    failingallocator::Disarm();
  armed = false;
}

void SweepAllocations(const READER& reader, bool fromFile, OUTCOME outcome)
{
  QUIET quiet;
  bool failed = false;
  const LOADED whole = Attempt(reader, reader.fixture, fromFile, 0, failed);
  ASSERT_TRUE(whole) << reader.name << " does not load " << Source(fromFile) << " without failures";
  uint64_t n = 1;
  for (; n < MAXCOUNT; n++)
  {
    const size_t before = LiveBytes();
    {
      const LOADED loaded = Attempt(reader, reader.fixture, fromFile, n, failed);
      if (!failed)
      {
        EXPECT_EQ(loaded, whole) << reader.name << " " << Source(fromFile)
                                 << ": a load without failure differs from the first one";
        break;
      }
      // A failure the reader passed over must have cost nothing of what it loads.
      if (loaded && outcome == OUTCOME_SAME)
      {
        EXPECT_EQ(*loaded, *whole) << reader.name << " " << Source(fromFile) << ": allocation " << n
                                   << " failed and the load succeeded with something else";
      }
    }
    if (!NoLeak(before))
    {
      ADD_FAILURE() << reader.name << " " << Source(fromFile) << ": allocation " << n
                    << " failed and the load leaked (report above)";
      return;
    }
    if (::testing::Test::HasFailure())
      return;
  }
  EXPECT_LT(n, MAXCOUNT) << reader.name << ": the load never ends without failures";
  std::cout << "[ sweep    ] " << reader.name << " " << Source(fromFile) << ": " << n - 1
            << " failable allocations" << std::endl;
}

void SweepTruncations(const READER& reader, TRUNCATION truncation, size_t first, size_t last)
{
  QUIET quiet;
  bool failed = false;
  const LOADED whole = Attempt(reader, reader.fixture, false, 0, failed);
  ASSERT_TRUE(whole) << reader.name << " does not load from memory";
  ASSERT_EQ(Attempt(reader, reader.fixture, true, 0, failed), whole)
      << reader.name << " loads differently from a file and from memory";
  for (size_t length = first; length < std::min(last, reader.fixture.size()); length++)
  {
    const BYTES cut(reader.fixture.begin(), reader.fixture.begin() + static_cast<long>(length));
    const size_t before = LiveBytes();
    {
      const LOADED memory = Attempt(reader, cut, false, 0, failed);
      const LOADED file = Attempt(reader, cut, true, 0, failed);
      EXPECT_EQ(memory, file) << reader.name << " cut at " << length
                              << " bytes reads differently from a file and from memory";
      if (memory && truncation == TRUNCATION_WHOLE)
      {
        EXPECT_EQ(*memory, *whole) << reader.name << " cut at " << length << " bytes loads something else";
      }
    }
    if (!NoLeak(before))
    {
      ADD_FAILURE() << reader.name << " cut at " << length << " bytes leaked (report above)";
      return;
    }
    if (::testing::Test::HasFailure())
      return;
  }
}

MEMORYFILE::MEMORYFILE(const BYTES& bytes)
{
  XFACTORY* factory = XFACTORY::GetInstance();
  file = factory ? factory->CreateMemoryFile(bytes.data(), static_cast<int32_t>(bytes.size())) : nullptr;
}

MEMORYFILE::~MEMORYFILE()
{
  if (file)
    XFACTORY::GetInstance()->DeleteFile(file);
}

BYTES MEMORYFILE::GetContent() const
{
  if (!file || !file->GetData())
    return {};
  return BYTES(file->GetData(), file->GetData() + file->GetSize());
}

BYTES ReadBytes(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return BYTES(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const BYTES& bytes)
{
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}
} // namespace sweep
