/*
 * Turns the text of a Wavefront OBJ file, from disk or memory, into a GRPOBJECT with an element,
 * mesh and node for each comment line that holds the word "object". ReadAndBuild passes the lines
 * in order to HandleLine, which collects points, starts elements, builds faces and loads material
 * libraries. The point lists hold only what was read since the last FinishElement, which empties
 * them and adds their sizes to running totals; ResolveIndex needs those totals to place file-wide
 * indices. So FinishElement has to run before a new element starts and again after the last line.
 * Materials go into the shared GRPMATERIALLIBRARY, where usemtl lines look them up.
 */
#include "GRPFile3DOBJ.h"

#include "GRPElement.h"
#include "GRPFace.h"
#include "GRPMaterial.h"
#include "GRPMaterialLibrary.h"
#include "GRPMesh.h"
#include "GRPNode.h"
#include "GRPObject.h"
#include "GRPShaderLibrary.h"
#include "XFactory.h"
#include "XFileTXT.h"
#include "XMemoryFile.h"
#include "XPath.h"
#include "XTrace.h"

#include <climits>
#include <memory>
#include <new>

namespace
{
// Longest words the reader takes, as the format's readers have always cut them.
constexpr size_t KEYWORDLIMIT = 50;
constexpr size_t NAMELIMIT = 100;
constexpr size_t MATERIALNAMELIMIT = 256;
constexpr size_t IMAGENAMELIMIT = 200;

XSTRING Wide(const std::string& text)
{
  XSTRING wide;
  wide.ConvertFromUTF8(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int>(text.size()));
  return wide;
}

// Gives an empty string for empty text, a failed allocation or a failed conversion, so callers
// cannot tell these apart.
std::string Narrow(const XSTRING& text)
{
  std::string narrow;
  const int size = text.GetUTF8Size();
  if (size <= 0)
    return narrow;
  std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[static_cast<size_t>(size) + 1]);
  int count = 0;
  if (buffer && text.ConvertToUTF8(buffer.get(), count))
    narrow.assign(reinterpret_cast<const char*>(buffer.get()), static_cast<size_t>(count));
  return narrow;
}

bool ContainsObject(const std::string& text)
{
  static const char word[] = "object";
  // The bound is written as a sum because text.size() - 6 would wrap round for texts shorter than
  // six characters.
  for (size_t start = 0; start + 6 <= text.size(); start++)
  {
    size_t matched = 0;
    // Setting bit 0x20 turns an upper-case ASCII letter into its lower-case form, so "Object" and
    // "OBJECT" match as well.
    while (matched < 6 && (text[start + matched] | 0x20) == word[matched])
      matched++;
    if (matched == 6)
      return true;
  }
  return false;
}

void Trace(const XCHAR* format, const std::string& word)
{
  // The wide text needs a name of its own: Get() points into it, and it has to live until
  // PrintLevel returns.
  const XSTRING wide = Wide(word);
  XTRACE::PrintLevel(XTRACELEVEL_PROGRESS, format, wide.Get());
}
} // namespace

// The first word alone decides, compared with its case, except after '#', where the whole line is
// searched. So "# 12 objects" counts as the start of an element, not as a plain comment.
GRPFILE3DWAVEFRONTFILESECTION GRPFILE3DOBJ::GetSection(const std::string& word, const std::string& text)
{
  if (word.size() && word[0] == '#')
    return ContainsObject(text) ? GRPFILE3DWAVEFRONTFILESECTION_ELEMENT_NAME
                                : GRPFILE3DWAVEFRONTFILESECTION_COMMENT;
  if (word == "v")
    return GRPFILE3DWAVEFRONTFILESECTION_ELEMENT_VERTEX;
  if (word == "vn")
    return GRPFILE3DWAVEFRONTFILESECTION_ELEMENT_NORMAL;
  if (word == "vt")
    return GRPFILE3DWAVEFRONTFILESECTION_ELEMENT_TEXTCOORD;
  if (word == "f")
    return GRPFILE3DWAVEFRONTFILESECTION_ELEMENT_FACE;
  if (word == "g")
    return GRPFILE3DWAVEFRONTFILESECTION_GROUP_NAME;
  if (word == "usemtl")
    return GRPFILE3DWAVEFRONTFILESECTION_ELEMENT_MATERIAL;
  if (word == "mtllib")
    return GRPFILE3DWAVEFRONTFILESECTION_ELEMENT_MATERIAL_LIBRARY;
  if (word == "s")
    return GRPFILE3DWAVEFRONTFILESECTION_SMOOTHING;
  return GRPFILE3DWAVEFRONTFILESECTION_NONE;
}

// Takes the next run of characters up to a space, tab or carriage return and leaves the cursor
// just behind it. The carriage return counts as a blank so that lines ending in CR LF do not carry
// it into the last name. False means that the line holds no further word; the word is then empty.
bool GRPFILE3DOBJ::ReadWord(LINE& line, std::string& word, size_t limit)
{
  word.clear();
  while (line.cursor < line.end && (*line.cursor == ' ' || *line.cursor == '\t' || *line.cursor == '\r'))
    line.cursor++;
  const char* start = line.cursor;
  while (line.cursor < line.end && *line.cursor != ' ' && *line.cursor != '\t' && *line.cursor != '\r')
    line.cursor++;
  if (line.cursor == start)
    return false;
  // A longer word is cut; its rest is the next word, as a width-limited scan leaves it.
  if (static_cast<size_t>(line.cursor - start) > limit)
    line.cursor = start + limit;
  word.assign(start, line.cursor);
  return true;
}

// Nothing here skips the blank before a number, so ParseDouble has to. False means a number that
// cannot be parsed or that ToFloat refuses.
bool GRPFILE3DOBJ::ReadNumbers(LINE& line, float* values, int count)
{
  for (int index = 0; index < count; index++)
  {
    values[index] = 0.0f;
    double value = 0.0;
    const char* before = line.cursor;
    if (!ParseDouble(line.cursor, line.end, value))
      return false;
    // A parse that succeeds without moving the cursor found no number, and this value keeps the 0
    // set above. That is how "vt 0.5 0.25" gets 0 as its third coordinate.
    if (line.cursor == before)
      return true;
    if (!ToFloat(value, values[index]))
      return false;
  }
  return true;
}

GRPOBJECT* GRPFILE3DOBJ::Load(const XCHAR* text)
{
  return ReadAndBuild(text, nullptr);
}

// The bytes replace only the OBJ file itself. The path is still required, because material
// libraries and images are looked for on disk in its folder.
GRPOBJECT* GRPFILE3DOBJ::LoadFromMemory(const XCHAR* text, const uint8_t* bytes, size_t size)
{
  XFACTORY* factory = XFACTORY::GetInstance();
  if (!text || !factory)
    return nullptr;
  // The memory file takes a 32-bit signed size, so a larger buffer is refused before the cast
  // could change its value.
  XMEMORYFILE* memory = size <= static_cast<size_t>(INT32_MAX)
                            ? factory->CreateMemoryFile(bytes, static_cast<int32_t>(size))
                            : nullptr;
  if (!memory)
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("GRPFILE3DOBJ::LoadFromMemory : no memory file for %s"), text);
    return nullptr;
  }
  GRPOBJECT* loaded = ReadAndBuild(text, memory);
  // ReadAndBuild only borrows the memory file; it is deleted here whether the load worked or not.
  factory->DeleteFile(memory);
  return loaded;
}

// Reads from the given file, or opens the path when it is null. Once EnsureObject has succeeded,
// each failing exit has to call DropOwnObject, and only the successful one calls KeepOwnObject.
GRPOBJECT* GRPFILE3DOBJ::ReadAndBuild(const XCHAR* text, XFILE* given)
{
  // The path finds the material libraries: without it they would be looked for in the wrong place.
  if (!text || !path.Set(text) || !EnsureObject())
    return nullptr;
  if (!object->GetNode())
  {
    GRPNODE* root = object->CreateNode();
    if (!root)
    {
      DropOwnObject();
      return nullptr;
    }
    object->SetNode(root);
  }
  // An element left from an earlier load must not receive this file's faces or names.
  currentelement = nullptr;

  XFILETXT file;
  if (!(given ? file.Open(given) : file.Open(XPATH(text), true)))
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("GRPFILE3DOBJ::Load : cannot open %s"), text);
    DropOwnObject();
    return nullptr;
  }
  const bool read = file.ReadAll();
  file.Close();

  bool ok = read;
  // Calls out to nothing: the element it may delete is its own new one, which no object lists.
  for (int32_t index = 0; ok && index < file.GetLineCount(); index++)
    ok = HandleLine(Narrow(*file.GetLine(index)));
  // No further object line follows the last element, so its face buffers are built here.
  if (ok)
    ok = FinishElement();
  // A failed line or a failed FinishElement leaves points in the lists, so they are emptied on
  // both outcomes.
  positions.clear();
  normals.clear();
  texturecoordinates.clear();
  if (!ok)
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("GRPFILE3DOBJ::Load : %s cannot be read"), text);
    DropOwnObject();
    return nullptr;
  }
  if (GRPSHADERLIBRARY* library = GRPSHADERLIBRARY::GetInstance())
    object->SetProgram(library->GetProgramByKey("STX"));
  KeepOwnObject();
  return object;
}

// Returns false only for what must stop the whole load; blank lines and words without a case of
// their own give true.
bool GRPFILE3DOBJ::HandleLine(const std::string& text)
{
  LINE line = {text.data(), text.data() + text.size()};
  std::string word;
  if (!ReadWord(line, word, KEYWORDLIMIT))
    return true;
  const bool verbose = (logflags & GRPFILE3D_LOGFLAG_VERBOSE) != 0;
  switch (GetSection(word, text))
  {
  case GRPFILE3DWAVEFRONTFILESECTION_ELEMENT_NAME:
  {
    XTRACE::PrintLevel(XTRACELEVEL_PROGRESS, XT("GRPFILE3DWAVEFRONTFILESECTION_ELEMENT_NAME"));
    // "# object NAME": the name is the word after "object", when the line has that form.
    std::string name;
    std::string marker;
    // Starts again from the beginning of the line because '#' may be joined to the next word. Both
    // "# object Cup" and "#object Cup" give the marker "object" and the name "Cup"; "# 12 objects"
    // gives the marker "12", and the element starts with an empty name.
    LINE rest = {text.data(), line.end};
    while (rest.cursor < rest.end && (*rest.cursor == ' ' || *rest.cursor == '\t'))
      rest.cursor++;
    if (rest.cursor < rest.end && *rest.cursor == '#')
      rest.cursor++;
    if (ReadWord(rest, marker, KEYWORDLIMIT) && marker == "object")
      ReadWord(rest, name, NAMELIMIT);
    if (!StartElement(name))
      return false;
    Trace(XT("GRPFILE3DWAVEFRONTFILESECTION_ELEMENT_NAME : %s "), name);
    return true;
  }
  case GRPFILE3DWAVEFRONTFILESECTION_GROUP_NAME:
  {
    std::string name;
    ReadWord(line, name, NAMELIMIT);
    if (currentelement)
      currentelement->SetName(Wide(name).Get());
    Trace(XT("GRPFILE3DWAVEFRONTFILESECTION_GROUP_NAME : %s "), name);
    return true;
  }
  case GRPFILE3DWAVEFRONTFILESECTION_ELEMENT_MATERIAL:
  {
    std::string name;
    ReadWord(line, name, MATERIALNAMELIMIT);
    // The material is set on the element's node, not on the faces that follow. The name is looked
    // up at once, so the mtllib line that brings the material has to come before this one.
    if (currentelement && currentelement->GetNode())
    {
      GRPMATERIALLIBRARY* library = GRPMATERIALLIBRARY::GetInstance();
      currentelement->GetNode()->SetMaterial(library ? library->FindMaterial(Wide(name).Get()) : nullptr);
    }
    Trace(XT("GRPFILE3DWAVEFRONTFILESECTION_ELEMENT_MATERIAL : %s "), name);
    return true;
  }
  case GRPFILE3DWAVEFRONTFILESECTION_ELEMENT_MATERIAL_LIBRARY:
  {
    std::string name;
    ReadWord(line, name, NAMELIMIT);
    // A library that is missing or outside the folder leaves the materials out, as a missing texture
    // does; one that is there but cannot be read whole fails the load.
    outofmemory = false;
    // The result is not used, since it is false for a missing library too. Only outofmemory,
    // cleared just before, decides whether the load goes on.
    LoadMaterialLibrary(Wide(name), path);
    Trace(XT("GRPFILE3DWAVEFRONTFILESECTION_ELEMENT_MATERIAL_LIBRARY : %s "), name);
    return !outofmemory;
  }
  case GRPFILE3DWAVEFRONTFILESECTION_ELEMENT_VERTEX:
  case GRPFILE3DWAVEFRONTFILESECTION_ELEMENT_NORMAL:
  case GRPFILE3DWAVEFRONTFILESECTION_ELEMENT_TEXTCOORD:
  {
    const GRPFILE3DWAVEFRONTFILESECTION section = GetSection(word, text);
    std::vector<GRPPOINT>& list = section == GRPFILE3DWAVEFRONTFILESECTION_ELEMENT_VERTEX ? positions
                                  : section == GRPFILE3DWAVEFRONTFILESECTION_ELEMENT_NORMAL
                                      ? normals
                                      : texturecoordinates;
    float values[3];
    if (!ReadNumbers(line, values, 3))
      return false;
    // The point's number is its place in the current list, counted from 0 again after
    // FinishElement empties it.
    list.emplace_back(values[0], values[1], values[2], static_cast<int32_t>(list.size()));
    if (verbose)
      Trace(section == GRPFILE3DWAVEFRONTFILESECTION_ELEMENT_VERTEX
                ? XT("GRPFILE3DWAVEFRONTFILESECTION_ELEMENT_VERTEX  %s ")
            : section == GRPFILE3DWAVEFRONTFILESECTION_ELEMENT_NORMAL
                ? XT("GRPFILE3DWAVEFRONTFILESECTION_ELEMENT_NORMAL  %s ")
                : XT("GRPFILE3DWAVEFRONTFILESECTION_ELEMENT_TEXTCOORD  %s "),
            word);
    return true;
  }
  case GRPFILE3DWAVEFRONTFILESECTION_ELEMENT_FACE:
  {
    // Faces before the first element are passed over unread. ReadFace uses currentelement without
    // a check, so this test has to come first.
    if (currentelement && !ReadFace(line))
      return false;
    if (verbose)
      Trace(XT("GRPFILE3DWAVEFRONTFILESECTION_ELEMENT_FACE  %s "), word);
    return true;
  }
  default:
    return true;
  }
}

// FinishElement goes first because it works on currentelement, which still names the previous
// element at that point. Points read before this line are dropped with it, so an element's own
// points have to follow its object line.
bool GRPFILE3DOBJ::StartElement(const std::string& name)
{
  if (!FinishElement())
    return false;
  GRPELEMENT* element = GRPELEMENT::CreateWithMesh();
  if (!element)
    return false;
  GRPNODE* node = object->CreateNode();
  if (!node || !object->AddElement(element))
  {
    // The element is still owned here, since the object did not take it; after a successful
    // AddElement it must not be deleted.
    delete element;
    return false;
  }
  element->SetName(Wide(name).Get());
  element->SetNode(node);
  currentelement = element;
  return true;
}

bool GRPFILE3DOBJ::FinishElement()
{
  // More triangles than 16-bit indices address cannot be drawn: the file is refused.
  if (currentelement && !currentelement->GetMesh()->GetFaces().IsEmpty() && !currentelement->SetFaceBuffers())
    return false;
  // The sizes must be added before the lists are cleared, or positive indices of later elements
  // would land in the wrong place.
  positionsbefore += static_cast<int64_t>(positions.size());
  normalsbefore += static_cast<int64_t>(normals.size());
  texturecoordinatesbefore += static_cast<int64_t>(texturecoordinates.size());
  positions.clear();
  normals.clear();
  texturecoordinates.clear();
  return true;
}

// Turns an index from the file into a place in the current list, or -1 if it falls outside.
// Positive indices count from 1 over the whole file, negative ones back from the newest point.
// With 8 points before and 4 in the list, 10 gives 10 - 1 - 8 = 1 and -1 gives 3, while 8, 13 and
// 0 give -1.
int64_t GRPFILE3DOBJ::ResolveIndex(int64_t index, size_t size, int64_t before)
{
  const int64_t count = static_cast<int64_t>(size);
  int64_t place = -1;
  if (index < 0)
    place = count + index;
  else if (index > 0)
    place = index - 1 - before;
  return place >= 0 && place < count ? place : -1;
}

bool GRPFILE3DOBJ::ReadFace(LINE& line)
{
  int64_t places[3][3];
  // The order position, texture, normal follows the order inside a corner, so kind serves as the
  // index for lists, befores and places alike.
  const std::vector<GRPPOINT>* lists[3] = {&positions, &texturecoordinates, &normals};
  const int64_t befores[3] = {positionsbefore, texturecoordinatesbefore, normalsbefore};
  for (int corner = 0; corner < 3; corner++)
  {
    std::string word;
    if (!ReadWord(line, word, NAMELIMIT))
    {
      XTRACE::PrintLevel(XTRACELEVEL_ERROR,
                         XT("GRPFILE3DOBJ::ReadFace : a face with fewer than three corners"));
      return false;
    }
    const char* cursor = word.data();
    const char* end = cursor + word.size();
    for (int kind = 0; kind < 3; kind++)
    {
      int64_t index = 0;
      const char* before = cursor;
      // All three numbers are required. "5/7/2" passes, but "5" fails for want of a slash and
      // "5//2" because no number stands between the slashes.
      if (!ParseInt64(cursor, end, index) || cursor == before ||
          (kind < 2 && (cursor == end || *cursor++ != '/')))
      {
        XTRACE::PrintLevel(XTRACELEVEL_ERROR,
                           XT("GRPFILE3DOBJ::ReadFace : a corner that is not position/texture/normal"));
        return false;
      }
      places[corner][kind] = ResolveIndex(index, lists[kind]->size(), befores[kind]);
      if (places[corner][kind] < 0)
      {
        XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("GRPFILE3DOBJ::ReadFace : index %ld names no point"), index);
        return false;
      }
    }
  }

  // All indices are checked before anything is allocated. The unique_ptr then frees the face on
  // each early return, until the mesh has taken it.
  std::unique_ptr<GRPFACE> face(new (std::nothrow) GRPFACE());
  if (!face)
    return false;
  for (int corner = 0; corner < 3; corner++)
  {
    const GRPPOINT& position = positions[static_cast<size_t>(places[corner][0])];
    // The face gets copies because FinishElement empties the lists while the face lives on in the
    // mesh.
    GRPPOINT* copy = new (std::nothrow) GRPPOINT(position);
    if (!copy || !face->AddPoint(copy))
    {
      delete copy;
      return false;
    }
    face->texturecoordinates[corner] =
        new (std::nothrow) GRPPOINT(texturecoordinates[static_cast<size_t>(places[corner][1])]);
    face->normals[corner] = new (std::nothrow) GRPPOINT(normals[static_cast<size_t>(places[corner][2])]);
    if (!face->texturecoordinates[corner] || !face->normals[corner])
      return false;
    // The stored index is relative to this element's points, not to the whole file.
    face->vertexindices[corner] = static_cast<int32_t>(places[corner][0]);
  }
  const GRPPOINT& first = *face->normals[0];
  // The face normal is the first corner's normal as read, not one worked out from the three
  // positions.
  face->facenormal = GRPVECTOR(first.x, first.y, first.z, 1.0f);
  if (!currentelement->GetMesh()->GetFaces().Add(face.get()))
    return false;
  face.release();
  return true;
}

// Joins the OBJ file's folder and the name without adding a separator. A name that IsContainedName
// refuses gives false and leaves out unchanged.
bool GRPFILE3DOBJ::GetSiblingPath(const std::string& name, const XSTRING& objfile, XSTRING& out)
{
  const XSTRING wide = Wide(name);
  if (!IsContainedName(wide))
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("GRPFILE3DOBJ : %s is not a name beside the OBJ file"),
                       wide.Get());
    return false;
  }
  const XPATH objpath(objfile);
  XSTRING folder;
  objpath.GetDriveAndPath(folder);
  out.Set(folder);
  out.Add(wide);
  return true;
}

// False alone means that the library was left out; with outofmemory set as well, the caller stops
// the load. Materials added before such a failure stay in the shared library.
bool GRPFILE3DOBJ::LoadMaterialLibrary(const XSTRING& name, const XSTRING& objpath)
{
  XSTRING libraryPath;
  if (!GetSiblingPath(Narrow(name), objpath, libraryPath))
    return false;
  XFILETXT file;
  if (!file.GetFileObject())
  {
    outofmemory = true;
    return false;
  }
  if (!file.Open(XPATH(libraryPath), true))
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("GRPFILE3DOBJ::LoadMaterialLibrary : cannot open %s"),
                       libraryPath.Get());
    return false;
  }
  const bool read = file.ReadAll();
  file.Close();
  GRPMATERIALLIBRARY* library = GRPMATERIALLIBRARY::GetInstance();
  if (!read || !library)
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("GRPFILE3DOBJ::LoadMaterialLibrary : cannot read %s"),
                       libraryPath.Get());
    // The flag stands here for a failed read or an absent material library too, not only for lack
    // of memory.
    outofmemory = true;
    return false;
  }

  GRPMATERIAL* material = nullptr;
  for (int32_t index = 0; index < file.GetLineCount(); index++)
  {
    const std::string text = Narrow(*file.GetLine(index));
    LINE line = {text.data(), text.data() + text.size()};
    std::string word;
    if (!ReadWord(line, word, MATERIALNAMELIMIT))
      continue;
    if (word == "newmtl")
    {
      std::string materialname;
      ReadWord(line, materialname, NAMELIMIT);
      material = new (std::nothrow) GRPMATERIAL(Wide(materialname).Get());
      // A new material is refused only when the library cannot grow.
      if (!material || !library->AddMaterial(material))
      {
        delete material;
        outofmemory = true;
        return false;
      }
      continue;
    }
    // Lines before the first newmtl have no material to change and are skipped. The result is not
    // used, so a line that cannot be read does not stop the rest of the library.
    if (material)
      HandleMaterialLine(material, text, objpath);
  }
  return true;
}

// The path is that of the OBJ file, not of the material library, because images are looked for
// beside the OBJ file.
bool GRPFILE3DOBJ::HandleMaterialLine(GRPMATERIAL* material, const std::string& text, const XSTRING& objpath)
{
  LINE line = {text.data(), text.data() + text.size()};
  std::string word;
  if (!ReadWord(line, word, KEYWORDLIMIT))
    return true;
  GRPMATERIALATTRIBUTES& attributes = material->GetAttributes();
  float values[3];
  if (word == "Ka" || word == "Kd" || word == "Ks" || word == "Ke")
  {
    if (!ReadNumbers(line, values, 3))
      return false;
    const GRPCOLOR colour(values[0], values[1], values[2], 1.0f);
    if (word == "Ka")
      attributes.SetAmbient(colour);
    else if (word == "Kd")
      attributes.SetDiffuse(colour);
    else if (word == "Ks")
      attributes.SetSpecular(colour);
    else
      attributes.SetEmissive(colour);
  }
  else if (word == "d")
  {
    if (!ReadNumbers(line, values, 1))
      return false;
    attributes.SetShininess(values[0]);
  }
  else if (word == "illum")
  {
    int64_t value = 0;
    if (!ParseInt64(line.cursor, line.end, value))
      return false;
    // Only zero or not zero counts: "illum 0" turns illumination off, and "illum 1" and "illum 2"
    // both turn it on.
    attributes.SetIllumination(value != 0);
  }
  else if (word == "map_Kd")
  {
    std::string image;
    ReadWord(line, image, IMAGENAMELIMIT);
    XSTRING imagepath;
    GRPMATERIALLIBRARY* library = GRPMATERIALLIBRARY::GetInstance();
    if (!library || !GetSiblingPath(image, objpath, imagepath))
      return false;
    // The library keeps the texture: a material never owns its layers.
    GRPTEXTURE* texture = library->Create(Wide(image).Get(), imagepath.Get());
    if (!texture)
      return false;
    material->AddTexture(texture);
  }
  return true;
}
