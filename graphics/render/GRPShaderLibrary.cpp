/*
 * Builds the list of shader programs from a constant table and answers lookups by index, name or
 * key. Ini walks the table and AddProgram turns each row into a program with two uncompiled
 * stages, owned by the list from then on. Additions and reads go through one mutex, but a lookup
 * hands out a bare pointer that outlives the lock, so a program must stay in the list while anyone
 * uses it. The key lookup searches the table instead of the programs and takes the program at the
 * same position, which requires the list to stay in row order.
 */
#include "GRPShaderLibrary.h"

#include "GRPShaderLibraryTable.h"
#include "XFactory.h"
#include "XMutex.h"
#include "XTrace.h"

#include <cstring>

GRPSHADERLIBRARY* GRPSHADERLIBRARY::instance = nullptr;

GRPSHADERLIBRARY* GRPSHADERLIBRARY::GetInstance()
{
  if (!instance)
    instance = new GRPSHADERLIBRARY();
  return instance;
}

void GRPSHADERLIBRARY::DelInstance()
{
  delete instance;
  instance = nullptr;
}

GRPSHADERLIBRARY::GRPSHADERLIBRARY()
{
  SetStep(10);
  SetIsMulti(true);
  XFACTORY* factory = XFACTORY::GetInstance();
  if (factory)
    mutex = factory->CreateMutex();
}

GRPSHADERLIBRARY::~GRPSHADERLIBRARY()
{
  // The programs are deleted while the list still holds their pointers; the list is emptied after
  // that, and the mutex goes last.
  DeleteContents();
  DeleteAll();
  XFACTORY* factory = XFACTORY::GetInstance();
  if (mutex && factory)
    factory->DeleteMutex(mutex);
  if (instance == this)
    instance = nullptr;
}

void GRPSHADERLIBRARY::Lock() const
{
  if (mutex)
    mutex->Lock();
}

void GRPSHADERLIBRARY::UnLock() const
{
  if (mutex)
    mutex->UnLock();
}

bool GRPSHADERLIBRARY::Ini()
{
  Lock();
  if (!IsEmpty())
  {
    UnLock();
    return true;
  }
  for (int32_t row = 0; GRPSHADERLIBRARY_TABLE[row].key; row++)
  {
    const GRPSHADERLIBRARYROW& entry = GRPSHADERLIBRARY_TABLE[row];
    AddProgram(row, entry.key, entry.name, entry.vertexsource, entry.fragmentsource, entry.description);
  }
  UnLock();
  return true;
}

bool GRPSHADERLIBRARY::AddProgram(int32_t index, const char* key, const char* name, const char* vertexsource,
                                  const char* fragmentsource, const char* description)
{
  if (!key || !name || !vertexsource || !fragmentsource)
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR,
                       XT("GRPSHADERLIBRARY::AddProgram: program %d lacks its key, name or a source"), index);
    return false;
  }
  GRPSHADERPROGRAM* program = new GRPSHADERPROGRAM();
  const XSTRING vertex(vertexsource);
  const XSTRING fragment(fragmentsource);
  program->AddShader(new GRPSHADER(GRPSHADERPROGRAMTYPE_VERTEX, vertex.Get()));
  program->AddShader(new GRPSHADER(GRPSHADERPROGRAMTYPE_FRAGMENT, fragment.Get()));
  program->SetDescription(description);
  program->SetKey(key);
  const XSTRING widename(name);
  program->SetName(widename.Get());
  program->SetIndex(index);
  // Ini calls this method with the lock already held, so the mutex must let its own thread lock it
  // a second time.
  Lock();
  const bool added = Add(program);
  UnLock();
  // A program the list did not take has no other owner.
  if (!added)
    delete program;
  return added;
}

GRPSHADERPROGRAM* GRPSHADERLIBRARY::GetProgram(uint32_t index) const
{
  Lock();
  GRPSHADERPROGRAM* program = nullptr;
  if (!IsEmpty())
    program = index < GetSize() ? Get(index) : GetLast();
  UnLock();
  return program;
}

GRPSHADERPROGRAM* GRPSHADERLIBRARY::GetProgramByName(const XCHAR* name) const
{
  if (!name)
    return nullptr;
  GRPSHADERPROGRAM* found = nullptr;
  Lock();
  for (uint32_t position = 0; position < GetSize() && !found; position++)
  {
    GRPSHADERPROGRAM* program = Get(position);
    if (program && program->GetName()->Compare(name) == 0)
      found = program;
  }
  UnLock();
  return found;
}

GRPSHADERPROGRAM* GRPSHADERLIBRARY::GetProgramByKey(const char* key) const
{
  Lock();
  const uint32_t size = GetSize();
  UnLock();
  if (!size)
    return nullptr;
  // At most three characters are compared, and none past the end of a shorter text.
  if (key)
  {
    // The list size bounds the search too, so a list shorter than the table gives no match for a
    // row without a program.
    for (uint32_t row = 0; row < size && GRPSHADERLIBRARY_TABLE[row].key; row++)
    {
      if (!std::strncmp(GRPSHADERLIBRARY_TABLE[row].key, key, 3))
        return GetProgram(row);
    }
  }

  // Padded with blanks, so a short or null key still fills the three %c of the trace: "AB" is
  // shown as "AB" and one blank.
  char shown[3] = {' ', ' ', ' '};
  for (int position = 0; key && position < 3 && key[position]; position++)
    shown[position] = key[position];
  // The GL name only when program 0 has been linked already: a lookup never compiles, since it may
  // run where no GL context is current.
  GRPSHADERPROGRAM* fallback = GetProgram(0);
  const int32_t handle =
      fallback && (fallback->IsLinked() || fallback->HasFailed()) ? fallback->GetHandle() : 0;
  XTRACE::PrintLevel(XTRACELEVEL_PROGRESS,
                     XT("GRPSHADERLIBRARY::GetProgramByKey : Key not found %c%c%c, returning %d instead"),
                     static_cast<int>(static_cast<unsigned char>(shown[0])),
                     static_cast<int>(static_cast<unsigned char>(shown[1])),
                     static_cast<int>(static_cast<unsigned char>(shown[2])), handle);
  return fallback;
}
