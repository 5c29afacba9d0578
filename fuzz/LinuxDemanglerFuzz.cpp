// Fuzz program of the crash report's demangler: any bytes as a mangled name (up to their first 0), in a
// buffer of exactly its size, so that a read past its end is caught. Where the demangler gives a
// readable name, the C++ library's demangler must give the same text; where the library refuses the
// name, the demangler must refuse it too. Names the library reads and the demangler does not are left
// mangled by the report, so they are no failure. A readable name is written again into an output of
// exactly its size, which holds it, and of one byte less, which is refused.
#include "LinuxDemangler.h"

#include <cxxabi.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace
{
// Room for any line of the report.
constexpr size_t OUTSIZE = 1024;

bool Read(const char* name, size_t capacity, std::unique_ptr<char[]>& out)
{
  out.reset(new char[capacity]);
  memset(out.get(), 'x', capacity);
  const bool read = LINUXDEMANGLER::Demangle(name, out.get(), capacity);
  // A refusal leaves an empty text.
  if (!read && capacity && out[0] != 0)
    __builtin_trap();
  return read;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  std::unique_ptr<char[]> name(new char[size + 1]);
  memcpy(name.get(), data, size);
  name[size] = 0;

  std::unique_ptr<char[]> out;
  const bool read = Read(name.get(), OUTSIZE, out);
  int status = 0;
  char* reference = abi::__cxa_demangle(name.get(), nullptr, nullptr, &status);
  const bool same = read && status == 0 && reference && strcmp(reference, out.get()) == 0;
  free(reference);
  if (read && !same)
    __builtin_trap();
  if (!read)
    return 0;

  const size_t length = strlen(out.get());
  std::unique_ptr<char[]> exact;
  if (!Read(name.get(), length + 1, exact) || strcmp(exact.get(), out.get()) != 0)
    __builtin_trap();
  std::unique_ptr<char[]> cut;
  if (Read(name.get(), length, cut))
    __builtin_trap();
  return 0;
}
