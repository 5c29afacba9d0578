#include "XDir.h"

#include <cstring> // Required for: memset

#include "XFactory.h"
#include "XFile.h"

namespace
{
// Bytes copied at a time by XDIR::Copy.
constexpr int32_t COPYBLOCKSIZE = 2048;

bool CopyContent(XFILE& from, XFILE& to, const XCHAR* source, const XCHAR* target)
{
  if (!from.Open(source, true))
    return false;
  // An existing target is overwritten in place and cut afterwards rather than emptied first:
  // when it is the source itself (the same name, a link), emptying would destroy the data.
  if (!to.Open(target, false) && !to.Create(target))
  {
    from.Close();
    return false;
  }

  uint8_t block[COPYBLOCKSIZE];
  memset(block, 0, sizeof(block));
  int32_t total = 0;
  bool copied = true;
  int32_t size = COPYBLOCKSIZE;
  while (copied && size == COPYBLOCKSIZE)
  {
    size = COPYBLOCKSIZE;
    from.Read(block, &size);
    if (size > 0)
      copied = to.Write(block, size);
    total += size;
  }
  // A read that stopped early (an error rather than the end) leaves fewer bytes than the size.
  if (copied)
    copied = total == from.GetSize() && to.SetSize(total);

  const bool closed = to.Close();
  from.Close();
  return copied && closed;
}
} // namespace

bool XDIR::Copy(const XCHAR* source, const XCHAR* target)
{
  XFACTORY* factory = XFACTORY::GetInstance();
  if (!factory)
    return false;
  XFILE* from = factory->CreateFile();
  XFILE* to = factory->CreateFile();
  const bool copied = from && to && CopyContent(*from, *to, source, target);
  if (from)
    factory->DeleteFile(from);
  if (to)
    factory->DeleteFile(to);
  return copied;
}
