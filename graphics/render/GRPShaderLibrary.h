// The process-wide list of the engine's built-in GLSL programs, made from a constant table when the
// renderer starts and found by three-character key, by name or by index. Making the list compiles
// nothing: each program compiles and links the first time it is used, on the main thread. Lookups make
// no GL call, so the loading thread may look programs up while the main thread draws; the list takes
// its own lock for that.
#pragma once

#include "GRPShaderProgram.h"
#include "XVector.h"

class XMUTEX;

class GRPSHADERLIBRARY : public XVECTOR<GRPSHADERPROGRAM*>
{
public:
  // Made empty on the first call.
  static GRPSHADERLIBRARY* GetInstance();
  // Deletes the library with every program in it; nothing when there is none. The programs are
  // borrowed by elements, objects, passes and the console, which read them no more once the library
  // goes: the renderer deletes its scenes before it, and nothing draws after the renderer.
  static void DelInstance();

  // Makes one program per row of the built-in table, in row order; a library that holds programs
  // already is left as it is. Always true.
  bool Ini();
  // Appends a program of the two stages under the index, key and name; the description is kept, not
  // copied. False for a missing key, name or source.
  bool AddProgram(int32_t index, const char* key, const char* name, const char* vertexsource,
                  const char* fragmentsource, const char* description);

  // The library itself, as the list of its programs.
  XVECTOR<GRPSHADERPROGRAM*>* GetPrograms() { return this; }
  // The program at the index, the last one for an index past the end; null when empty.
  GRPSHADERPROGRAM* GetProgram(uint32_t index) const;
  // The first program of exactly that name (case counts); null when none.
  GRPSHADERPROGRAM* GetProgramByName(const XCHAR* name) const;
  // The program of the first table row whose key matches the three characters; for a key no row
  // holds, traces the miss and answers program 0 ("NIL"), which draws nothing. Null when empty.
  GRPSHADERPROGRAM* GetProgramByKey(const char* key) const;

private:
  GRPSHADERLIBRARY();
  ~GRPSHADERLIBRARY() override;

  // Nothing without a platform factory to make the mutex.
  void Lock() const;
  void UnLock() const;

  static GRPSHADERLIBRARY* instance;
  XMUTEX* mutex = nullptr;
};
