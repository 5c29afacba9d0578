// Reader of a fixed subset of Wavefront OBJ files and of the MTL material libraries they name: one
// element per "# object NAME" comment line, triangles of three position/texture/normal index triples,
// materials with four colours, one scalar, an illumination switch and a diffuse texture. Every
// element draws with the built-in program "STX".
#pragma once

#include "GRPFile3D.h"
#include "GRPPoint.h"

#include <string>
#include <vector>

class GRPMATERIAL;
class XFILE;

// Kinds of OBJ line, by their first word.
enum GRPFILE3DWAVEFRONTFILESECTION : int32_t
{
  GRPFILE3DWAVEFRONTFILESECTION_NONE = 0,
  GRPFILE3DWAVEFRONTFILESECTION_COMMENT = 1,
  GRPFILE3DWAVEFRONTFILESECTION_ELEMENT_VERTEX = 2,
  GRPFILE3DWAVEFRONTFILESECTION_ELEMENT_NORMAL = 3,
  GRPFILE3DWAVEFRONTFILESECTION_ELEMENT_TEXTCOORD = 4,
  GRPFILE3DWAVEFRONTFILESECTION_ELEMENT_FACE = 5,
  GRPFILE3DWAVEFRONTFILESECTION_GROUP_NAME = 6,
  GRPFILE3DWAVEFRONTFILESECTION_ELEMENT_NAME = 7,
  GRPFILE3DWAVEFRONTFILESECTION_ELEMENT_MATERIAL = 9,
  GRPFILE3DWAVEFRONTFILESECTION_ELEMENT_MATERIAL_LIBRARY = 10,
  GRPFILE3DWAVEFRONTFILESECTION_SMOOTHING = 11,
};

class GRPFILE3DOBJ : public GRPFILE3D
{
public:
  GRPFILE3DOBJ() = default;
  ~GRPFILE3DOBJ() override = default;

  // The filled object; null when the file cannot be opened, a number does not fit, or a face is not
  // three v/t/n triples whose indices all name points of the current object.
  GRPOBJECT* Load(const XCHAR* path) override;
  // The same from bytes in memory, read through a memory file as a file is read; the path names the
  // file, beside which its material libraries and textures are looked for.
  GRPOBJECT* LoadFromMemory(const XCHAR* path, const uint8_t* bytes, size_t size);
  // Reads the named MTL file, found beside the OBJ file, into the material library; false when the
  // name leaves that folder, the file cannot be opened, or it cannot be read whole for want of
  // memory (which a load of the OBJ file does not pass over). Materials go to the library; a texture
  // that cannot be loaded leaves its material without it.
  bool LoadMaterialLibrary(const XSTRING& name, const XSTRING& objpath);

private:
  // Reads the file of the path, or the open file given in its place, into the object.
  GRPOBJECT* ReadAndBuild(const XCHAR* path, XFILE* given);

  // One line, as UTF-8 bytes, with the reading position.
  struct LINE
  {
    const char* cursor;
    const char* end;
  };

  // The kind of the line by its first word.
  static GRPFILE3DWAVEFRONTFILESECTION GetSection(const std::string& word, const std::string& text);
  // The next word of at most limit bytes (longer words are cut there); false when none is left.
  static bool ReadWord(LINE& line, std::string& word, size_t limit);
  // Up to three numbers, 0 for those the line lacks; false for one that does not fit a float.
  static bool ReadNumbers(LINE& line, float* values, int count);

  bool HandleLine(const std::string& text);
  bool StartElement(const std::string& name);
  // Builds the vertex arrays of the current element and moves the points to the running counts;
  // false when the element's triangles do not fit 16-bit indices.
  bool FinishElement();
  bool ReadFace(LINE& line);
  // The place of an OBJ index in the current object's list of that kind; -1 when it names no point.
  static int64_t ResolveIndex(int64_t index, size_t size, int64_t before);
  // A file named in the OBJ or MTL file, beside the OBJ file; false for a name that leaves it.
  static bool GetSiblingPath(const std::string& name, const XSTRING& objfile, XSTRING& out);
  // One line inside a material; false for a number that does not fit or a texture that is not
  // beside the OBJ file or cannot be loaded (the material then has no texture).
  static bool HandleMaterialLine(GRPMATERIAL* material, const std::string& text, const XSTRING& objpath);

  // The points of the current object, each with its place in its list as tag.
  std::vector<GRPPOINT> positions;
  std::vector<GRPPOINT> normals;
  std::vector<GRPPOINT> texturecoordinates;
  // The last material library could not be read whole (see LoadMaterialLibrary).
  bool outofmemory = false;
  int64_t positionsbefore = 0;
  int64_t normalsbefore = 0;
  int64_t texturecoordinatesbefore = 0;
};
