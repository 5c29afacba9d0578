#include "GRPShaderLibrary.h"

#include "GRPShaderLibraryTable.h"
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
}

GRPSHADERLIBRARY::~GRPSHADERLIBRARY()
{
  DeleteContents();
  DeleteAll();
  if (instance == this)
    instance = nullptr;
}

bool GRPSHADERLIBRARY::Ini()
{
  if (!IsEmpty())
    return true;
  for (int32_t row = 0; GRPSHADERLIBRARY_TABLE[row].key; row++)
  {
    const GRPSHADERLIBRARYROW& entry = GRPSHADERLIBRARY_TABLE[row];
    AddProgram(row, entry.key, entry.name, entry.vertexsource, entry.fragmentsource, entry.description);
  }
  return true;
}

bool GRPSHADERLIBRARY::AddProgram(int32_t index, const char* key, const char* name, const char* vertexsource,
                                  const char* fragmentsource, const char* description)
{
  if (!key || !name || !vertexsource || !fragmentsource)
  {
    XTRACE::PrintLevel(4, XT("GRPSHADERLIBRARY::AddProgram: program %d lacks its key, name or a source"),
                       index);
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
  if (!Add(program))
  {
    delete program;
    return false;
  }
  return true;
}

GRPSHADERPROGRAM* GRPSHADERLIBRARY::GetProgram(uint32_t index) const
{
  if (IsEmpty())
    return nullptr;
  if (index < GetSize())
    return Get(index);
  return GetLast();
}

GRPSHADERPROGRAM* GRPSHADERLIBRARY::GetProgramByName(const XCHAR* name) const
{
  if (!name)
    return nullptr;
  for (uint32_t position = 0; position < GetSize(); position++)
  {
    GRPSHADERPROGRAM* program = Get(position);
    if (program && program->GetName()->Compare(name) == 0)
      return program;
  }
  return nullptr;
}

GRPSHADERPROGRAM* GRPSHADERLIBRARY::GetProgramByKey(const char* key) const
{
  if (IsEmpty())
    return nullptr;
  // At most three characters are compared, and none past the end of a shorter text.
  if (key)
  {
    for (uint32_t row = 0; row < GetSize() && GRPSHADERLIBRARY_TABLE[row].key; row++)
    {
      if (!std::strncmp(GRPSHADERLIBRARY_TABLE[row].key, key, 3))
        return GetProgram(row);
    }
  }

  char shown[3] = {' ', ' ', ' '};
  for (int position = 0; key && position < 3 && key[position]; position++)
    shown[position] = key[position];
  // The GL name only when program 0 has been linked already: a lookup never compiles, since it may
  // run where no GL context is current.
  GRPSHADERPROGRAM* fallback = GetProgram(0);
  const int32_t handle =
      fallback && (fallback->IsLinked() || fallback->HasFailed()) ? fallback->GetHandle() : 0;
  XTRACE::PrintLevel(0, XT("GRPSHADERLIBRARY::GetProgramByKey : Key not found %c%c%c, returning %d instead"),
                     static_cast<int>(static_cast<unsigned char>(shown[0])),
                     static_cast<int>(static_cast<unsigned char>(shown[1])),
                     static_cast<int>(static_cast<unsigned char>(shown[2])), handle);
  return fallback;
}
