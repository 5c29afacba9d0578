// The writer and reader of one ZEF section type. Each section type has one builder class; the file
// keeps one builder per type and hands every section to the builder of its type, so a further section
// kind joins by adding its builder class to the file's registry.
#pragma once

#include "XBase.h"
#include "XMap.h"
#include "XString.h"
#include "ZEFSectionType.h"

#include <cstdint>
#include <memory>

class GRPFILE3DZEF;
class GRPNAMED;
class ZEFCURSOR;
class ZEFSECTIONBLOCK;

class ZEFSECTIONBUILDER
{
public:
  ZEFSECTIONBUILDER() = default;
  virtual ~ZEFSECTIONBUILDER() = default;
  ZEFSECTIONBUILDER(const ZEFSECTIONBUILDER&) = delete;
  ZEFSECTIONBUILDER& operator=(const ZEFSECTIONBUILDER&) = delete;

  // A new block holding the section for the object, with its children attached; the caller owns it.
  // Null, with a trace line, when the object is not the kind the section describes, when a size, count
  // or text does not fit its field, or when memory runs out. The file gives ids and keeps the
  // dictionary and the link records.
  virtual ZEFSECTIONBLOCK* WriteBlock(GRPFILE3DZEF* file, GRPNAMED* object) = 0;
  // Reads one section and its children at the cursor and builds what it describes; parent is what the
  // enclosing section hands down (the element of a skin, the stack of a layer ...), checked by its type.
  // False, with a trace line, on a section that is not well formed; what was built before the failure
  // stays where it was added.
  virtual bool ReadBlock(GRPFILE3DZEF* file, ZEFCURSOR& cursor, GRPNAMED* parent) = 0;

protected:
  // A block of the type holding its type byte and its size field; null, with a trace line naming the
  // section and the text given (a name, usually), when the size passes what the field holds or memory
  // runs out. A section without a size field gets its type byte alone.
  static ZEFSECTIONBLOCK* CreateBlock(ZEF_SECTION_TYPE type, uint64_t size, ZEF_SIZEFIELD field,
                                      const XSTRING& name);
  // Whether every byte of the block was put; otherwise deletes it (null afterwards) with a trace line:
  // a size computed apart from the bytes put never leaves unwritten bytes in a file.
  static bool CompleteBlock(std::unique_ptr<ZEFSECTIONBLOCK>& block, const XSTRING& name);
  // Whether the count fits a field whose largest value is maximum; a trace line when not.
  static bool CountFits(uint64_t count, uint64_t maximum, const XCHAR* what, const XSTRING& name);
  // Whether the text fits a 16-bit count; a trace line when not.
  static bool TextFits(const XSTRING& text);
  // Bytes of a STR: the count and the code units.
  static uint64_t StringSize(const XSTRING& text);
  // The section type a link record gives a target, by its class tag: a node, camera, light, material or
  // morph target; 0, which no link acts on, for anything else and for null.
  static uint32_t GetLinkType(GRPNAMED* target);
  // The file name of a stored path, "/" and "\" both separators (files written on Windows use the
  // latter); empty when it has none or would name a folder ("." or ".."). A reader puts it in its own
  // resource folder, so that no file can reach outside it.
  static XSTRING GetSafeFileName(const XSTRING& stored);

  // Adds count pairs of u32 key and u32 value at the cursor to the map; a key met again keeps its first
  // value. False when the pairs pass the section. Linear in the pairs, however many the file holds.
  static bool ReadPairs(ZEFCURSOR& cursor, uint32_t count, XMAP<uint32_t, uint32_t>& map);

  // Reads the type byte; another type logs the message with the type read (the message may use %d)
  // and fails.
  static bool ReadType(ZEFCURSOR& cursor, ZEF_SECTION_TYPE type, const XCHAR* message);
  // Reads the size field and limits the following reads to the section that began at start; false,
  // with a trace line, for a size that does not cover what was read or passes the file's end.
  static bool OpenSection(ZEFCURSOR& cursor, uint64_t start, ZEF_SIZEFIELD field, ZEF_SECTION_TYPE type);
  // Ends the open section: the cursor goes to its end, past the bytes its reader does not know.
  static void CloseSection(ZEFCURSOR& cursor);
  // Logs that a section was cut short or holds a value out of range, naming the section type; false.
  static bool Malformed(ZEF_SECTION_TYPE type, const XCHAR* what);
};
