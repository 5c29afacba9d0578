/*
 * Reads a page in one go: the bytes after the byte order mark become text that the inherited Parse
 * turns into a tree. The timer is fetched before any content is dropped, so a call refused early
 * leaves the old lines and tree alone.
 */
#include "XFileXML2.h"

#include "XFactory.h"
#include "XFile.h"
#include "XTimer.h"
#include "XTrace.h"

#include <new>

bool XFILEXML2::ReadAndParse()
{
  XFILE* file = GetFileObject();
  if (!file || !IsOpen())
  {
    XTRACE::PrintLevel(XTRACELEVEL_NOTICE, XT("XFILEXML2::ReadAndParse: no file is open"));
    return false;
  }
  XFACTORY* factory = XFACTORY::GetInstance();
  XTIMER* timer = factory ? factory->CreateTimer() : nullptr;
  if (!timer)
  {
    XTRACE::PrintLevel(XTRACELEVEL_NOTICE, XT("XFILEXML2::ReadAndParse: no timer from the platform factory"));
    return false;
  }

  DeleteAllLines();
  int32_t bomSize = 0;
  const XFILETXTFORMAT detected = DetectFormat(&bomSize);
  // A format already set is kept, yet the bytes below are decoded as the detected one.
  if (!GetFormat())
  {
    SetFormat(detected);
  }
  const int32_t characterSize = GetCharSize(detected);
  const int32_t size = file->GetSize() - bomSize;
  // At least one whole character must follow the mark; with 2-byte characters and 7 bytes left,
  // the count passed on is 3.
  bool result = characterSize > 0 && size >= characterSize && file->SetPosition(bomSize);
  if (result)
  {
    uint8_t* bytes = new (std::nothrow) uint8_t[size];
    result = bytes && file->Read(bytes, size) && AddLineFromBytes(detected, bytes, size / characterSize);
    delete[] bytes;
  }
  // Runs after a failed read too, so no earlier tree survives it.
  DeleteAllElements();
  if (!result || !GetLineCount())
  {
    XTRACE::PrintLevel(XTRACELEVEL_NOTICE,
                       XT("XFILEXML2::ReadAndParse: the file is empty or cannot be read"));
    DeleteAllLines();
    factory->DeleteTimer(timer);
    return false;
  }
  result = Parse(true, nullptr);
  // A failed parse has said why in its one line.
  if (result)
  {
    XTRACE::PrintLevel(XTRACELEVEL_PROGRESS, XT("XML Decoded in %d"),
                       static_cast<int32_t>(timer->GetMeasureMilliSeconds()));
  }
  factory->DeleteTimer(timer);
  return result;
}
