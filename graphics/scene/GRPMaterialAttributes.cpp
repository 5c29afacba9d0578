/*
 * Holds surface values and packs them lazily into one 4x4 matrix. Setters store a value and, but
 * for the diffuse factor, raise the dirty flag; the next Upload or UploadLit calls Update once,
 * however many values changed. Values that vary from draw to draw are written into a local copy of
 * the matrix, so one set of attributes can serve draws with different factors and lights.
 */
#include "GRPMaterialAttributes.h"

#include "GRPLight.h"

#include <GL/glew.h>

namespace
{
// 2π as a 32-bit float: the divisor of the specular normalisation the shaders expect.
constexpr float TWOPI = 6.2831855f;
} // namespace

GRPMATERIALATTRIBUTES::GRPMATERIALATTRIBUTES()
{
  Clean();
}

GRPMATERIALATTRIBUTES::GRPMATERIALATTRIBUTES(const GRPMATERIALATTRIBUTES& other)
{
  Clean();
  *this = other;
}

GRPMATERIALATTRIBUTES::~GRPMATERIALATTRIBUTES()
{
  Clean();
}

GRPMATERIALATTRIBUTES& GRPMATERIALATTRIBUTES::operator=(const GRPMATERIALATTRIBUTES& other)
{
  if (this == &other)
    return *this;
  // CopyValues raises the dirty flag, so the flag must be copied after it. Flag and matrix travel
  // together: a matrix that was out of date in the source is still marked so in the copy.
  CopyValues(other);
  dirty = other.dirty;
  packed = other.packed;
  return *this;
}

void GRPMATERIALATTRIBUTES::CopyValues(const GRPMATERIALATTRIBUTES& other)
{
  if (this != &other)
  {
    illumination = other.illumination;
    valuea = other.valuea;
    shininessexponent = other.shininessexponent;
    valueb = other.valueb;
    shininess = other.shininess;
    specular = other.specular;
    ambient = other.ambient;
    diffuse = other.diffuse;
    emissive = other.emissive;
    specularfactor = other.specularfactor;
    diffusefactor = other.diffusefactor;
    opacity = other.opacity;
    bumpfactor = other.bumpfactor;
  }
  // Also reached when copying onto itself, where the only effect is to force a rebuild.
  dirty = true;
}

void GRPMATERIALATTRIBUTES::Clean()
{
  dirty = false;
  illumination = false;
  valuea = 0.0f;
  shininessexponent = 0.0f;
  valueb = 1.0f;
  shininess = 0.0f;
  specular.Set(1.0f, 1.0f, 1.0f, 1.0f);
  specularfactor = 1.0f;
  ambient.Set(1.0f, 1.0f, 1.0f, 1.0f);
  diffuse.Set(1.0f, 1.0f, 1.0f, 1.0f);
  emissive.Set(0.0f, 0.0f, 0.0f, 0.0f);
  diffusefactor = 1.0f;
  opacity = 1.0f;
  bumpfactor = 1.0f;
  packed.LoadIdentity();
}

void GRPMATERIALATTRIBUTES::SetSpecular(GRPCOLOR color)
{
  specular = color;
  dirty = true;
}

void GRPMATERIALATTRIBUTES::SetAmbient(GRPCOLOR color)
{
  ambient = color;
  dirty = true;
}

void GRPMATERIALATTRIBUTES::SetDiffuse(GRPCOLOR color)
{
  diffuse = color;
  dirty = true;
}

void GRPMATERIALATTRIBUTES::SetEmissive(GRPCOLOR color)
{
  emissive = color;
  dirty = true;
}

void GRPMATERIALATTRIBUTES::SetShininessExponent(float value)
{
  shininessexponent = value;
  dirty = true;
}

void GRPMATERIALATTRIBUTES::SetValueA(float value)
{
  valuea = value;
  dirty = true;
}

void GRPMATERIALATTRIBUTES::SetValueB(float value)
{
  valueb = value;
  dirty = true;
}

void GRPMATERIALATTRIBUTES::SetShininess(float value)
{
  shininess = value;
  dirty = true;
}

void GRPMATERIALATTRIBUTES::SetIllumination(bool value)
{
  illumination = value;
  dirty = true;
}

void GRPMATERIALATTRIBUTES::SetSpecularFactor(float value)
{
  specularfactor = value;
  dirty = true;
}

void GRPMATERIALATTRIBUTES::SetOpacity(float value)
{
  opacity = value;
  dirty = true;
}

void GRPMATERIALATTRIBUTES::SetBumpFactor(float value)
{
  bumpfactor = value;
  dirty = true;
}

void GRPMATERIALATTRIBUTES::SetDiffuseFactor(float value)
{
  diffusefactor = value;
}

void GRPMATERIALATTRIBUTES::Update()
{
  // Normalises the highlight so that a higher exponent, which narrows it, also makes it brighter.
  // With a specular factor of 1, exponent 1 gives 3 / 6.2832 = 0.477 and exponent 10 gives 12 /
  // 6.2832 = 1.91.
  const float term = (shininessexponent + 2.0f) / TWOPI * specularfactor;
  float* m = packed.GetData();

  const float rgba[4] = {diffuse.GetRed(), diffuse.GetGreen(), diffuse.GetBlue(), diffuse.GetAlpha()};
  // Negative components become 0, and so does NaN, because the comparison is false for it. Values
  // above 1 pass through.
  for (int i = 0; i < 4; i++)
    m[i] = rgba[i] > 0.0f ? rgba[i] : 0.0f;

  // The term is multiplied into the colour here and also sent on its own in element 14, so a
  // change of exponent or specular factor needs a full rebuild.
  m[4] = specular.GetRed() * term;
  m[5] = specular.GetGreen() * term;
  m[6] = specular.GetBlue() * term;
  m[7] = 1.0f;

  m[8] = emissive.GetRed();
  m[9] = emissive.GetGreen();
  m[10] = emissive.GetBlue();
  m[11] = 1.0f;

  m[12] = shininessexponent;
  // Both uploads overwrite this element in their copy, which is why a new diffuse factor needs no
  // rebuild.
  m[13] = diffusefactor;
  m[14] = term;
  m[15] = bumpfactor;

  dirty = false;
}

void GRPMATERIALATTRIBUTES::Upload(float factor, int32_t location)
{
  if (dirty)
    Update();
  // The values of each upload go into a copy: a loading thread may be copying these attributes.
  GRPMATRIX sent = packed;
  float* m = sent.GetData();
  // Opacity takes the place of the diffuse alpha that Update packed.
  m[3] = opacity;
  // A diffuse factor of 0.8 with a factor of 0.5 sends 0.4; the stored 0.8 stays for the next
  // draw.
  m[13] = diffusefactor * factor;
  // GL_FALSE means no transposing: each run of four floats is one column. The call acts on the
  // program in use, so that program must be the one the location was taken from.
  glUniformMatrix4fv(location, 1, GL_FALSE, m);
}

void GRPMATERIALATTRIBUTES::UploadLit(float factor, GRPLIGHT* light, int32_t location)
{
  if (dirty)
    Update();
  GRPMATRIX lit = packed;
  // Element 3 is left alone here, so the shader gets the diffuse alpha and not the opacity.
  lit.GetData()[13] = diffusefactor * factor;
  if (light)
  {
    const GRPCOLOR colour = light->GetColor();
    float* m = lit.GetData();
    // Only the specular colour is tinted, while the bare term in element 14 stays: 0.477 under a
    // light with red 0.5 is sent as 0.239.
    m[4] *= colour.GetRed();
    m[5] *= colour.GetGreen();
    m[6] *= colour.GetBlue();
  }
  glUniformMatrix4fv(location, 1, GL_FALSE, lit.GetData());
}
