// Failure sweeps of the readers. A reader is given as a small fixture and a load that reads bytes
// (from a file the sweep writes, or from memory) and describes what it loaded as text, equal texts
// meaning equal loads. Two sweeps run over it, each ending every load in a clean failure or a correct
// load, with nothing leaked (LeakSanitizer looks after each load that left more memory in use than
// before it):
//   SweepAllocations makes the n-th failable allocation of the load fail (see FailingAllocator.h), for
//   every n from 1 until a load completes without reaching its n-th; a load that still succeeds must
//   equal the load without failure;
//   SweepTruncations reads every cut of the fixture, from memory and from a file, which must agree;
//   for formats whose every byte counts, a cut that loads must equal the whole load.
// Trace lines are dropped while a sweep runs; standard error has them again afterwards.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class XMEMORYFILE;

namespace sweep
{
using BYTES = std::vector<uint8_t>;
// Nothing for a refusal, or the description of everything loaded.
using LOADED = std::optional<std::string>;
// Reads the bytes: from the file at the path when there is one (it holds them), else from memory.
// The reader runs while a FAILURES object lives; describing and freeing what it loaded come after its
// End.
using LOADER = std::function<LOADED(const BYTES& bytes, const std::string* path)>;

// What a cut of the fixture that loads must give.
enum TRUNCATION
{
  // The whole fixture's load: a format that refuses what it cannot read to its end.
  TRUNCATION_WHOLE,
  // Whatever the shorter file holds: a text format, whose every prefix can be a file of its own.
  TRUNCATION_PREFIX,
};

struct READER
{
  std::string name;
  // Where the sweep writes the bytes for a load from a file (the extension and folder the reader
  // needs).
  std::string file;
  BYTES fixture;
  LOADER load;
};

// The part of a load whose allocations may fail: from the construction to End (or the end of the
// object), with the count the sweep is at armed.
class FAILURES
{
public:
  FAILURES();
  ~FAILURES();
  FAILURES(const FAILURES&) = delete;
  FAILURES& operator=(const FAILURES&) = delete;
  void End();

private:
  bool armed;
};

// A memory file of the platform factory holding a copy of the bytes, handed back to the factory with
// the object; null when it cannot be made.
class MEMORYFILE
{
public:
  explicit MEMORYFILE(const BYTES& bytes);
  ~MEMORYFILE();
  MEMORYFILE(const MEMORYFILE&) = delete;
  MEMORYFILE& operator=(const MEMORYFILE&) = delete;
  XMEMORYFILE* Get() const { return file; }
  // What the file holds now.
  BYTES GetContent() const;

private:
  XMEMORYFILE* file;
};

// What a load that passed over a failed allocation and succeeded must give.
enum OUTCOME
{
  // The load without failure: every failure the reader meets is reported.
  OUTCOME_SAME,
  // Anything, as long as nothing leaks or breaks: for readers that build on parts whose own failures
  // are not reported yet (the names of scene objects).
  OUTCOME_SOUND,
};

// From the file when fromFile is set, else from memory.
void SweepAllocations(const READER& reader, bool fromFile, OUTCOME outcome = OUTCOME_SAME);
// The cuts of first to last - 1 bytes (every cut by default): a large fixture's cuts split over
// several tests run in parallel.
void SweepTruncations(const READER& reader, TRUNCATION truncation, size_t first = 0, size_t last = SIZE_MAX);

// The bytes of a file of the test data, or of any path.
BYTES ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const BYTES& bytes);
inline BYTES Bytes(const std::string& text)
{
  return BYTES(text.begin(), text.end());
}
} // namespace sweep
