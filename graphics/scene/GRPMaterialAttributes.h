// Surface values of a material or a node that the lit shader programs read: four colours, the
// factors and the shininess exponent, packed into the 4x4 uniform "materialDataMat".
#pragma once

#include "GRPColor.h"
#include "GRPMatrix.h"

#include <cstdint>

class GRPLIGHT;

class GRPMATERIALATTRIBUTES
{
public:
  GRPMATERIALATTRIBUTES();
  GRPMATERIALATTRIBUTES(const GRPMATERIALATTRIBUTES& other);
  virtual ~GRPMATERIALATTRIBUTES();
  // Copies every value, the dirty flag and the packed matrix.
  GRPMATERIALATTRIBUTES& operator=(const GRPMATERIALATTRIBUTES& other);
  // Copies every value and sets the dirty flag, so that the packed matrix is rebuilt from them. Reads
  // neither the other's packed matrix nor its dirty flag, which drawing rewrites: a loading thread may
  // copy a library material's attributes while the main thread draws it.
  void CopyValues(const GRPMATERIALATTRIBUTES& other);

  void Clean();

  // The colours themselves: a caller that changes one in place sets the dirty flag itself.
  GRPCOLOR& GetSpecular() { return specular; }
  GRPCOLOR& GetAmbient() { return ambient; }
  GRPCOLOR& GetDiffuse() { return diffuse; }
  GRPCOLOR& GetEmissive() { return emissive; }
  void SetSpecular(GRPCOLOR color);
  void SetAmbient(GRPCOLOR color);
  void SetDiffuse(GRPCOLOR color);
  void SetEmissive(GRPCOLOR color);

  float GetShininessExponent() const { return shininessexponent; }
  void SetShininessExponent(float value);
  // Stored and copied with the attributes; not packed.
  float GetValueA() const { return valuea; }
  void SetValueA(float value);
  float GetValueB() const { return valueb; }
  void SetValueB(float value);
  // The Wavefront "Ns" value and whether "illum" was not 0; not packed.
  float GetShininess() const { return shininess; }
  void SetShininess(float value);
  bool GetIllumination() const { return illumination; }
  void SetIllumination(bool value);
  float GetSpecularFactor() const { return specularfactor; }
  void SetSpecularFactor(float value);
  float GetOpacity() const { return opacity; }
  void SetOpacity(float value);
  float GetBumpFactor() const { return bumpfactor; }
  void SetBumpFactor(float value);
  // Leaves the dirty flag alone: every upload writes the diffuse factor again.
  float GetDiffuseFactor() const { return diffusefactor; }
  void SetDiffuseFactor(float value);

  // Set when the packed matrix must be rebuilt before the next upload.
  bool IsDirty() const { return dirty; }
  void SetDirty(bool value) { dirty = value; }

  // Rebuilds the packed matrix and clears the dirty flag.
  void Update();
  // Rebuilds when dirty, then sends the packed matrix with the opacity and the diffuse factor times the
  // factor in their places to the uniform at the location of the current program (main thread). Those
  // two go only to the uniform: an upload writes nothing into the attributes but the rebuild.
  void Upload(float factor, int32_t location);
  // As Upload, without the opacity, with the specular column tinted by the light's colour (none for a
  // null light). The tint goes only to the uniform: the packed matrix keeps its own colours, so
  // repeated uploads do not compound it.
  void UploadLit(float factor, GRPLIGHT* light, int32_t location);

  // The 16 floats in the order glUniformMatrix4fv reads them: columns diffuse, specular, emissive and
  // (shininess exponent, diffuse factor, specular term, bump factor).
  const GRPMATRIX& GetPackedMatrix() const { return packed; }

private:
  bool dirty;
  bool illumination;
  float valuea;
  float shininessexponent;
  float valueb;
  float shininess;
  GRPCOLOR specular;
  float specularfactor;
  GRPCOLOR ambient;
  GRPCOLOR diffuse;
  GRPCOLOR emissive;
  float diffusefactor;
  float opacity;
  float bumpfactor;
  GRPMATRIX packed;
};
