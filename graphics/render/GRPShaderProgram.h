// A GLSL program: a vertex and a fragment stage linked into one GL program the first time it is used,
// known by a three-character key and a name, with the vertex attributes at the fixed locations of the
// engine's vertex record and the locations of every uniform the renderer sets. Its static operations
// are the process-wide cache of the current program, which binds a program only when it changes.
// Main thread only, with the GL context current.
#pragma once

#include "GRPNamed.h"
#include "GRPShader.h"
#include "XMap.h"

constexpr int GRPSHADERPROGRAM_TEXTURECHANNELS = 12;
constexpr int GRPSHADERPROGRAM_TEXTURESIZES = 13;
constexpr int GRPSHADERPROGRAM_MORPHTARGETS = 12;
constexpr int GRPSHADERPROGRAM_MORPHWEIGHTS = 3;

// The locations the program resolves once it is linked; -1 where the program has no such attribute or
// uniform. The uniform code of elements, materials, lights, skins and morph targets reads them.
struct GRPSHADERLOCATIONS
{
  int32_t lightdatamatrix;  // "lightDataMatrix"
  int32_t lightcolormatrix; // "lightColorMatrix"
  int32_t lightspacematrix; // "lightSpaceMatrix"
  int32_t position;         // "a_position"
  int32_t normal;           // "a_normal"
  int32_t texcoord;         // "a_texCoord"
  int32_t texture;          // "s_texture"
  // "textureChannel1" to "textureChannel12" at 0 to 11.
  int32_t texturechannel[GRPSHADERPROGRAM_TEXTURECHANNELS];
  // "textureSize0" to "textureSize12".
  int32_t texturesize[GRPSHADERPROGRAM_TEXTURESIZES];
  int32_t binormal;    // "a_binormal"
  int32_t tangent;     // "a_tangent"
  int32_t boneindices; // "a_boneIndices"
  int32_t boneweights; // "a_boneWeights"
  // "a_positionMorph1" to "a_positionMorph12" at 0 to 11.
  int32_t positionmorph[GRPSHADERPROGRAM_MORPHTARGETS];
  int32_t modelmat;               // "modelMat"
  int32_t viewmat;                // "viewMat"
  int32_t invviewmat;             // "invViewMat"
  int32_t projectionmat;          // "projectionMat"
  int32_t invprojectionmat;       // "invProjectionMat"
  int32_t normalmat;              // "normalMat"
  int32_t texturemat;             // "textureMat"
  int32_t modelviewmat;           // "modelviewMat"
  int32_t modelviewprojectionmat; // "modelviewprojectionMat"
  int32_t materialdatamat;        // "materialDataMat"
  int32_t globaltime;             // "iGlobalTime"
  int32_t resolution;             // "iResolution"
  int32_t bonematrices;           // "boneMatrices"
  int32_t boneposematrices;       // "bonePoseMatrices"
  int32_t bonerootmatrix;         // "boneRootMatrix"
  // "channelsMorph", "channelsMorph2", "channelsMorph3".
  int32_t channelsmorph[GRPSHADERPROGRAM_MORPHWEIGHTS];
};

class GRPSHADERPROGRAM : public GRPNAMED
{
public:
  // Defaults only; no GL call.
  GRPSHADERPROGRAM();
  // Deletes the shaders and the GL program.
  ~GRPSHADERPROGRAM() override;

  // Takes the shader under its stage; false (the shader stays the caller's) for null or for a stage
  // the program already holds.
  bool AddShader(GRPSHADER* shader);
  GRPSHADER* GetShader(GRPSHADERPROGRAMTYPE type) const;

  // Up to three characters of the text; false for null.
  bool SetKey(const char* text);
  const char* GetKey() const { return key; }
  // Not owned: a text that outlives the program.
  void SetDescription(const char* text) { description = text; }
  const char* GetDescription() const { return description; }
  void SetIndex(int32_t value) { index = value; }
  int32_t GetIndex() const { return index; }

  // The GL program name, compiling and linking on the first call; -1 for a program that failed to
  // compile or link (it is not tried again), 0 while the GL could make no program (tried again).
  int32_t GetHandle();
  // Compiles both stages, binds the attribute locations, links and resolves the locations; the link
  // status is read. True when linked; a failure is traced with the driver's log and marks the program
  // failed.
  bool Compile();
  // Fills the locations from the linked program and points its samplers at their texture units,
  // leaving the current program as it was.
  void ResolveLocations();

  bool IsLinked() const { return linked; }
  bool HasFailed() const { return failed; }
  const GRPSHADERLOCATIONS& GetLocations() const { return locations; }

  // Look the uniform up by name and set it on this program, linking it first when needed, whichever
  // program is current: the program is bound for the call and the current one bound again after it.
  // False when the program has no such uniform.
  bool SetUniformFloat(const char* name, float value);
  bool SetUniformInt(const char* name, int32_t value);

  // Makes the program current; null changes nothing. A program that failed, or that the GL could not
  // make, makes no program current (GL program 0). Answers the current GL program name.
  static int32_t Use(GRPSHADERPROGRAM* program);
  // Makes the GL program current with no program object; the object stays when the name is already
  // current. A negative name stands for none (0). Answers the current GL program name.
  static int32_t UseHandle(int32_t handle);
  // Binds the GL program for a moment without changing the current name or object; RestoreCurrent
  // binds the current one again (none while no current program is known). Each counts one program
  // selection. Both answer the current name.
  static int32_t UseTemporarily(int32_t handle);
  static int32_t RestoreCurrent();
  // Forgets the current program (-1, no object), so that the next Use binds again: after the scene's
  // end and for a new GL context.
  static void ResetCurrent();
  static int32_t GetCurrentHandle();
  // The program object made current by Use; null after UseHandle of another name or ResetCurrent.
  static GRPSHADERPROGRAM* GetCurrent();

private:
  // Every location -1, key "---", name "unnasigned", not linked, index 0, handle 0, no description.
  void Clean();
  bool SetUniform(const char* name, bool integer, int32_t intvalue, float floatvalue);

  GRPSHADERLOCATIONS locations;
  char key[4];
  const char* description;
  bool linked;
  bool failed;
  int32_t index;
  int32_t handle;
  XMAP<GRPSHADERPROGRAMTYPE, GRPSHADER*> shaders;
};
