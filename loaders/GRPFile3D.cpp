#include "GRPFile3D.h"

#include "GRPFile3DFBX.h"
#include "GRPFile3DOBJ.h"
#include "GRPFile3DXML.h"
#include "GRPObject.h"
#include "GRPScene.h"
#include "GRPWatch.h"
#include "XFactory.h"
#include "XPath.h"
#include "XTimer.h"
#include "XTrace.h"

#include <cfloat>
#include <cmath>
#include <new>

GRPFILE3D::GRPFILE3D()
{
  ownobject = false;
  loading = false;
  timer = nullptr;
  GRPFILE3D::Clean();
  if (XFACTORY* factory = XFACTORY::GetInstance())
    timer = factory->CreateTimer();
  logflags = 1;
}

GRPFILE3D::~GRPFILE3D()
{
  // Told while still whole: an observer may ask what is going.
  Publish(GRPMSG_DESTROYED);
  if (timer)
    if (XFACTORY* factory = XFACTORY::GetInstance())
      factory->DeleteTimer(timer);
  timer = nullptr;
  // A reader still loading is its Load's, which deletes it when it returns.
  if (loading)
    reader = nullptr;
  DeleteReader();
  DropOwnObject();
}

void GRPFILE3D::Clean()
{
  reader = nullptr;
  object = nullptr;
  scene = nullptr;
  currentelement = nullptr;
  loadflags = GRPFILE3D_LOADFLAG_ALL;
  stackid = 0;
  logflags = 1;
  path.Empty();
  filename.Empty();
  stop = false;
  progress = 0.0f;
  partialprogress.DeleteAll();
}

bool GRPFILE3D::Notify(int32_t code, GRPSUBJECT* subject)
{
  if (code == GRPMSG_DESTROYED)
    UnsubscribeAll();
  PublishWithParam(code, subject);
  return true;
}

namespace
{
// Handed over before main by the ZEF reader's own translation unit, read by loading threads.
std::atomic<GRPFILE3DREADERMAKER> zefreadermaker{nullptr};
} // namespace

void GRPFILE3D::SetZEFReaderMaker(GRPFILE3DREADERMAKER maker)
{
  zefreadermaker = maker;
}

GRPFILE3D* GRPFILE3D::CreateReader(const XCHAR* text)
{
  const XSTRING searched(text);
  if (searched.Find(XT(".obj"), true) != -1)
    return new (std::nothrow) GRPFILE3DOBJ();
  if (searched.Find(XT(".fbx"), true) != -1)
    return new (std::nothrow) GRPFILE3DFBX();
  if (searched.Find(XT(".xml"), true) != -1)
    return new (std::nothrow) GRPFILE3DXML();
  const GRPFILE3DREADERMAKER maker = zefreadermaker;
  const bool zef = searched.Find(XT(".zef"), true) != -1;
  if (zef && maker)
    return maker();
  if (zef)
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("GRPFILE3D::Load : Error, no reader for this format yet: %s"),
                       text);
    return nullptr;
  }
  XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("GRPFILE3D::Load : Error, unknown format!"));
  return nullptr;
}

GRPOBJECT* GRPFILE3D::Load(const XCHAR* text)
{
  if (!text)
    return nullptr;
  if (loading)
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("GRPFILE3D::Load : refused, a load is in progress: %s"), text);
    return nullptr;
  }
  path.Set(text);
  {
    // The last load's reader tells of its end, relayed: an observer may delete the front end, the
    // object or the scene then.
    GRPWATCH watch(this);
    GRPWATCH objectwatch(object);
    GRPWATCH scenewatch(scene);
    DeleteReader();
    if (watch.IsGone() || !KeepTargets(objectwatch, scenewatch))
    {
      XTRACE::PrintLevel(
          XTRACELEVEL_ERROR,
          XT("GRPFILE3D::Load : the front end or what it loads into went: the load of %s stops"), text);
      return nullptr;
    }
  }

  reader = CreateReader(text);
  if (!reader)
    return nullptr;
  reader->Clear();

  const bool created = !object;
  if (created)
  {
    object = new (std::nothrow) GRPOBJECT();
    if (!object)
      return nullptr;
  }

  reader->AddObserver(this);
  reader->SetPath(text);
  XPATH named(text);
  named.GetNamefileExt(filename);
  reader->SetFileName(filename.Get());
  reader->SetObject(object);
  reader->SetScene(scene);
  reader->SetLoadFlags(loadflags);
  reader->SetLogFlags(logflags);
  reader->SetStackID(stackid);

  // The reader's notifications are relayed, and an observer may delete the front end: the load then
  // keeps the reader and deletes it when it returns, touching nothing of the front end. An observer
  // may delete the object or the scene too: the reader stops then, saying so, and what went is
  // nobody's to delete or to load into again.
  GRPFILE3D* working = reader;
  GRPOBJECT* target = object;
  GRPWATCH watch(this);
  GRPWATCH objectwatch(object);
  GRPWATCH scenewatch(scene);
  loading = true;
  GRPOBJECT* result = working->Load(text);
  if (!result && created && !objectwatch.IsGone())
    delete target;
  if (watch.IsGone())
  {
    delete working;
    return result;
  }
  loading = false;
  KeepTargets(objectwatch, scenewatch);
  object = result;
  return result;
}

bool GRPFILE3D::KeepTargets(const GRPWATCH& objectwatch, const GRPWATCH& scenewatch)
{
  if (objectwatch.IsGone())
  {
    object = nullptr;
    ownobject = false;
  }
  if (scenewatch.IsGone())
    scene = nullptr;
  return !objectwatch.IsGone() && !scenewatch.IsGone();
}

bool GRPFILE3D::PublishWhileBuilding(int32_t code, const XCHAR* caller)
{
  GRPWATCH objectwatch(object);
  GRPWATCH scenewatch(scene);
  if (!Publish(code))
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("%s : the reader went: its load stops"), caller);
    return false;
  }
  if (KeepTargets(objectwatch, scenewatch))
    return true;
  XTRACE::PrintLevel(XTRACELEVEL_ERROR,
                     XT("%s : the object or the scene loaded into went: the load of %s stops"), caller,
                     path.Get());
  return false;
}

bool GRPFILE3D::Save(const XCHAR*)
{
  XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("GRPFILE3D::Save : this reader does not write files"));
  return false;
}

float GRPFILE3D::GetProgress()
{
  // Every part weighs the same, the reader's own value with them, so the mean stays within 0 to 100.
  float sum = progress;
  for (uint32_t index = 0; index < partialprogress.GetSize(); index++)
    sum += partialprogress.FastGet(index);
  float mean = sum / static_cast<float>(partialprogress.GetSize() + 1);
  if (!(mean > 0.0f))
    return 0.0f;
  return mean < 100.0f ? mean : 100.0f;
}

bool GRPFILE3D::EnsureObject()
{
  if (object)
    return true;
  object = new (std::nothrow) GRPOBJECT();
  // An object that could not make its animation control is not whole: a file's animation would be
  // lost unseen.
  if (object && !object->GetAnimationControl())
  {
    delete object;
    object = nullptr;
  }
  ownobject = object != nullptr;
  return ownobject;
}

void GRPFILE3D::DropOwnObject()
{
  if (!ownobject)
    return;
  delete object;
  object = nullptr;
  ownobject = false;
}

void GRPFILE3D::DeleteReader()
{
  if (!reader)
    return;
  GRPFILE3D* going = reader;
  reader = nullptr;
  going->UnsubscribeAll();
  going->Publish(GRPMSG_DESTROYED);
  going->RemoveAllObservers();
  delete going;
}

namespace
{
bool IsBlank(char character)
{
  return character == ' ' || character == '\t';
}

bool IsDigit(char character)
{
  return character >= '0' && character <= '9';
}

// Powers of ten that doubles hold exactly.
constexpr double EXACTPOWERS[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                  1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

double PowerOfTen(int exponent)
{
  if (exponent >= 0 && exponent <= 22)
    return EXACTPOWERS[exponent];
  return std::pow(10.0, exponent);
}
} // namespace

bool GRPFILE3D::ParseDouble(const char*& cursor, const char* end, double& value)
{
  value = 0.0;
  while (cursor < end && IsBlank(*cursor))
    cursor++;
  double sign = 1.0;
  if (cursor < end && (*cursor == '-' || *cursor == '+'))
  {
    sign = *cursor == '-' ? -1.0 : 1.0;
    cursor++;
  }
  // Nineteen significant digits fit 64 bits; later integer digits only scale, later fraction digits
  // are below the precision of a double anyway.
  uint64_t mantissa = 0;
  int significant = 0;
  int scale = 0;
  for (; cursor < end && IsDigit(*cursor); cursor++)
  {
    if (significant < 19)
    {
      mantissa = mantissa * 10 + static_cast<uint64_t>(*cursor - '0');
      if (mantissa)
        significant++;
    }
    else
      scale++;
  }
  if (cursor < end && *cursor == '.')
  {
    for (cursor++; cursor < end && IsDigit(*cursor); cursor++)
    {
      if (significant < 19)
      {
        mantissa = mantissa * 10 + static_cast<uint64_t>(*cursor - '0');
        if (mantissa)
          significant++;
        scale--;
      }
    }
  }
  if (cursor < end && (*cursor == 'e' || *cursor == 'E'))
  {
    const char* exponentstart = cursor;
    cursor++;
    int exponentsign = 1;
    if (cursor < end && (*cursor == '-' || *cursor == '+'))
    {
      exponentsign = *cursor == '-' ? -1 : 1;
      cursor++;
    }
    if (cursor < end && IsDigit(*cursor))
    {
      int exponent = 0;
      for (; cursor < end && IsDigit(*cursor); cursor++)
        if (exponent < 1000)
          exponent = exponent * 10 + (*cursor - '0');
      if (exponent > 308)
        exponent = 308;
      scale += exponentsign * exponent;
    }
    else
      cursor = exponentstart;
  }
  double result = static_cast<double>(mantissa);
  if (mantissa && scale)
  {
    // Two steps keep the intermediate finite where the result is (1e-300 from 1e-320 digits, say).
    const int first = scale / 2;
    result = result * PowerOfTen(first) * PowerOfTen(scale - first);
  }
  value = sign * result;
  return std::isfinite(value);
}

bool GRPFILE3D::ParseInt64(const char*& cursor, const char* end, int64_t& value)
{
  value = 0;
  while (cursor < end && IsBlank(*cursor))
    cursor++;
  bool negative = false;
  if (cursor < end && (*cursor == '-' || *cursor == '+'))
  {
    negative = *cursor == '-';
    cursor++;
  }
  uint64_t magnitude = 0;
  // The most negative value has no positive counterpart.
  const uint64_t limit = negative ? static_cast<uint64_t>(INT64_MAX) + 1 : static_cast<uint64_t>(INT64_MAX);
  for (; cursor < end && IsDigit(*cursor); cursor++)
  {
    const uint64_t digit = static_cast<uint64_t>(*cursor - '0');
    if (magnitude > (limit - digit) / 10)
      return false;
    magnitude = magnitude * 10 + digit;
  }
  if (negative)
    value = magnitude == static_cast<uint64_t>(INT64_MAX) + 1 ? INT64_MIN : -static_cast<int64_t>(magnitude);
  else
    value = static_cast<int64_t>(magnitude);
  return true;
}

bool GRPFILE3D::ToFloat(double value, float& out)
{
  if (!(value >= -FLT_MAX && value <= FLT_MAX))
    return false;
  out = static_cast<float>(value);
  return true;
}

bool GRPFILE3D::IsContainedName(const XSTRING& name)
{
  const int size = name.GetSize();
  if (!size)
    return false;
  const XCHAR first = name.GetCharacter(0);
  if (first == '/' || first == '\\')
    return false;
  // A drive letter ("C:") names another root.
  if (size >= 2 && name.GetCharacter(1) == ':')
    return false;
  int start = 0;
  for (int index = 0; index <= size; index++)
  {
    const XCHAR character = index < size ? name.GetCharacter(index) : XCHAR('/');
    if (character == 0)
      return false;
    if (character == '/' || character == '\\')
    {
      if (index - start == 2 && name.GetCharacter(start) == '.' && name.GetCharacter(start + 1) == '.')
        return false;
      start = index + 1;
    }
  }
  return true;
}

void GRPFILE3D::GetBaseName(const XSTRING& name, XSTRING& out)
{
  int start = 0;
  for (int index = 0; index < name.GetSize(); index++)
  {
    const XCHAR character = name.GetCharacter(index);
    if (character == '/' || character == '\\')
      start = index + 1;
  }
  out.Empty();
  if (start < name.GetSize())
    name.Copy(start, out);
}
