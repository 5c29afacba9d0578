/*
 * Turns a vertex and a fragment stage into one linked GL program and tracks which program the GL
 * has bound. Work starts lazily: Use and SetUniform ask GetHandle for the name, GetHandle runs
 * Compile, and Compile ends in ResolveLocations, which alone sets the linked flag. Binding goes
 * through one file-wide record that every program object shares. Lasting changes update that
 * record, while setup and single uniforms borrow the binding with UseTemporarily and must hand it
 * back with RestoreCurrent before another such pair begins.
 */
#include "GRPShaderProgram.h"

#include "GRPFrameStatistics.h"
#include "GRPMesh.h"
#include "GRPOpenGLState.h"
#include "XTrace.h"

#include <GL/glew.h>

#include <cstdio>
#include <cstring>

namespace
{
// The current-program cache: the bound GL program name (-1 for none known), the program object made
// current by Use, and the name last bound for a moment by UseTemporarily.
struct CURRENTPROGRAM
{
  // -1 differs from 0: 0 records that no program is bound, while -1 matches no name that
  // ProgramName yields, so the next Use or UseHandle is sure to call the GL.
  int32_t handle = -1;
  GRPSHADERPROGRAM* program = nullptr;
  // Compared with the handle by RestoreCurrent to decide whether a rebind is needed. There is one
  // slot, so temporary bindings cannot nest.
  int32_t temporary = -1;
};

CURRENTPROGRAM current;

// Texture units of "textureChannel1" to "textureChannel12" ("s_texture" reads unit 0).
const GLint CHANNELUNITS[GRPSHADERPROGRAM_TEXTURECHANNELS] = {0, 1, 2, 3, 4, 5, 6, 8, 9, 10, 7, 12};

void CountSelection()
{
  GRPFRAMESTATISTICS::GetCounters().programs++;
}

// A name that is no GL program stands for none.
GLuint ProgramName(int32_t handle)
{
  return handle > 0 ? static_cast<GLuint>(handle) : 0;
}
} // namespace

// 7 + 12 + 13 + 4 + 12 + 15 + 3 = 66 integers with no padding. Clean fills the struct bytewise and
// relies on it holding nothing but 32-bit integers.
static_assert(sizeof(GRPSHADERLOCATIONS) == 66 * sizeof(int32_t), "the program caches 66 locations");

GRPSHADERPROGRAM::GRPSHADERPROGRAM()
{
  Clean();
}

GRPSHADERPROGRAM::~GRPSHADERPROGRAM()
{
  for (uint32_t position = 0; position < shaders.GetSize(); position++)
    delete shaders.GetElement(position);
  shaders.DeleteAll();
  if (handle > 0)
  {
    // The GL may give the name to the next program made: the cache must not take it for bound.
    if (current.handle == handle || current.program == this)
      ResetCurrent();
    // Must come before Clean, which zeroes the handle without freeing the GL program.
    glDeleteProgram(static_cast<GLuint>(handle));
  }
  else if (current.program == this)
  {
    ResetCurrent();
  }
  Clean();
}

bool GRPSHADERPROGRAM::AddShader(GRPSHADER* shader)
{
  if (!shader)
    return false;
  return shaders.Add(shader->GetType(), shader);
}

GRPSHADER* GRPSHADERPROGRAM::GetShader(GRPSHADERPROGRAMTYPE type) const
{
  return shaders.Get(type);
}

bool GRPSHADERPROGRAM::SetKey(const char* text)
{
  if (!text)
    return false;
  // All four bytes are cleared and at most three copied, so the key stays terminated: "ab" leaves
  // two zero bytes, and an empty text gives an empty key.
  std::memset(key, 0, sizeof(key));
  for (int position = 0; position < 3 && text[position]; position++)
    key[position] = text[position];
  return true;
}

int32_t GRPSHADERPROGRAM::GetHandle()
{
  if (failed)
    return -1;
  // Compile returns false in two cases: a lasting failure gives -1, while a program the GL would
  // not make leaves the handle 0 and the next call tries again.
  if (!linked && !Compile())
    return failed ? -1 : handle;
  return handle;
}

// Every failure past the creation of the GL program keeps the positive handle, so the destructor
// can still delete it although GetHandle answers -1. The failed flag is cleared only by Clean,
// which makes a failure last for the object's life.
bool GRPSHADERPROGRAM::Compile()
{
  if (linked)
    return true;
  if (failed)
    return false;

  XTRACE::PrintLevel(XTRACELEVEL_PROGRESS, XT("GRPSHADERPROGRAM::Compile() %s"), GetName()->Get());
  GRPSHADER* vertex = GetShader(GRPSHADERPROGRAMTYPE_VERTEX);
  GRPSHADER* fragment = GetShader(GRPSHADERPROGRAMTYPE_FRAGMENT);
  if (!vertex || !fragment)
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR,
                       XT("GRPSHADERPROGRAM::Compile: %s lacks its vertex or its fragment shader"),
                       GetName()->Get());
    failed = true;
    return false;
  }

  if (!handle)
  {
    handle = static_cast<int32_t>(glCreateProgram());
    if (handle <= 0)
    {
      // Not failed: the next request tries again.
      XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("GRPSHADERPROGRAM::Compile: the GL made no program for %s"),
                         GetName()->Get());
      handle = 0;
      return false;
    }
  }
  const GLuint program = static_cast<GLuint>(handle);

  // Every attribute at its channel's location, so that every program reads the vertex record. Morph
  // targets past the GL's attribute count are placed by the linker and read back after it.
  for (GLuint channel = 0; channel < static_cast<GLuint>(GRPVERTEX_CHANNELS); channel++)
  {
    // The GL rejects an attribute index at or above its limit. With a limit of 16, a morph channel
    // numbered 16 ends the loop; channels before the first morph target are bound without this
    // test.
    if (channel >= static_cast<GLuint>(GRPVERTEX_CHANNEL_MORPH1) &&
        static_cast<int64_t>(channel) >= GRPOPENGLSTATE::GetMaxVertexAttribs())
      break;
    // Bindings take effect at the next link, so this loop has to run before glLinkProgram. Naming
    // an attribute the shaders lack is no error.
    glBindAttribLocation(program, channel, GRPVERTEX_ATTRIBUTES[channel].name);
  }

  const GLuint vertexname = vertex->GetHandle();
  const GLuint fragmentname = fragment->GetHandle();
  if (!vertexname || !fragmentname || vertex->HasFailed() || fragment->HasFailed())
  {
    // The stage has traced its log and its failing line; linking would only repeat it.
    XTRACE::PrintLevel(XTRACELEVEL_ERROR,
                       XT("GRPSHADERPROGRAM::Compile: %s not linked, a shader did not compile"),
                       GetName()->Get());
    failed = true;
    return false;
  }
  glAttachShader(program, vertexname);
  glAttachShader(program, fragmentname);
  glLinkProgram(program);
  // Starts as false so that a query that writes nothing counts as a failed link.
  GLint status = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &status);

  const XSTRING descriptiontext(description ? description : "");
  XTRACE::PrintLevel(XTRACELEVEL_PROGRESS, XT("\t\t...Linking [%d] : %s"), handle, descriptiontext.Get());
  if (status != GL_TRUE)
  {
    char log[GRPSHADER_LOGSIZE] = {};
    glGetProgramInfoLog(program, GRPSHADER_LOGSIZE, nullptr, log);
    const XSTRING logtext(log);
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("GRPSHADERPROGRAM::Compile: %s failed to link: %s"),
                       GetName()->Get(), logtext.Get());
    failed = true;
    return false;
  }

  ResolveLocations();
  return linked;
}

// Works on the handle member directly: GetHandle or Use would enter Compile again, because the
// linked flag is not set until the end.
void GRPSHADERPROGRAM::ResolveLocations()
{
  if (handle <= 0 || failed)
    return;
  const GLuint program = static_cast<GLuint>(handle);
  // The samplers are set on this program; whatever program is current stays so.
  UseTemporarily(handle);

  locations.position = glGetAttribLocation(program, "a_position");
  locations.normal = glGetAttribLocation(program, "a_normal");
  locations.binormal = glGetAttribLocation(program, "a_binormal");
  locations.tangent = glGetAttribLocation(program, "a_tangent");
  locations.texcoord = glGetAttribLocation(program, "a_texCoord");
  locations.boneindices = glGetAttribLocation(program, "a_boneIndices");
  locations.boneweights = glGetAttribLocation(program, "a_boneWeights");
  locations.positionmorph[0] = glGetAttribLocation(program, "a_positionMorph1");
  // The first morph attribute stands for the whole set. Without it the other eleven targets and
  // the three weight uniforms keep the -1 from Clean, so a morphing shader must actually use
  // "a_positionMorph1".
  if (locations.positionmorph[0] != -1)
  {
    char name[32];
    for (int morph = 1; morph < GRPSHADERPROGRAM_MORPHTARGETS; morph++)
    {
      std::snprintf(name, sizeof(name), "a_positionMorph%d", morph + 1);
      locations.positionmorph[morph] = glGetAttribLocation(program, name);
    }
    locations.channelsmorph[0] = glGetUniformLocation(program, "channelsMorph");
    locations.channelsmorph[1] = glGetUniformLocation(program, "channelsMorph2");
    locations.channelsmorph[2] = glGetUniformLocation(program, "channelsMorph3");
  }

  locations.texture = glGetUniformLocation(program, "s_texture");
  // glUniform1i writes to the bound program, hence the temporary binding above. A location of -1
  // is silently ignored, so absent samplers need no test.
  glUniform1i(locations.texture, 0);
  for (int channel = 0; channel < GRPSHADERPROGRAM_TEXTURECHANNELS; channel++)
  {
    char name[32];
    std::snprintf(name, sizeof(name), "textureChannel%d", channel + 1);
    locations.texturechannel[channel] = glGetUniformLocation(program, name);
    // Units do not simply follow the number: "textureChannel1" shares unit 0 with "s_texture",
    // "textureChannel8" reads unit 8 and "textureChannel11" reads unit 7.
    glUniform1i(locations.texturechannel[channel], CHANNELUNITS[channel]);
  }

  for (int size = 0; size < GRPSHADERPROGRAM_TEXTURESIZES; size++)
  {
    char name[32];
    // Counted from 0, unlike the texture channels, which count from 1.
    std::snprintf(name, sizeof(name), "textureSize%d", size);
    locations.texturesize[size] = glGetUniformLocation(program, name);
  }
  locations.bonematrices = glGetUniformLocation(program, "boneMatrices");
  locations.boneposematrices = glGetUniformLocation(program, "bonePoseMatrices");
  locations.bonerootmatrix = glGetUniformLocation(program, "boneRootMatrix");
  locations.resolution = glGetUniformLocation(program, "iResolution");
  locations.materialdatamat = glGetUniformLocation(program, "materialDataMat");
  locations.modelmat = glGetUniformLocation(program, "modelMat");
  locations.viewmat = glGetUniformLocation(program, "viewMat");
  locations.invviewmat = glGetUniformLocation(program, "invViewMat");
  locations.projectionmat = glGetUniformLocation(program, "projectionMat");
  locations.invprojectionmat = glGetUniformLocation(program, "invProjectionMat");
  locations.normalmat = glGetUniformLocation(program, "normalMat");
  locations.texturemat = glGetUniformLocation(program, "textureMat");
  locations.modelviewmat = glGetUniformLocation(program, "modelviewMat");
  locations.modelviewprojectionmat = glGetUniformLocation(program, "modelviewprojectionMat");
  locations.lightdatamatrix = glGetUniformLocation(program, "lightDataMatrix");
  locations.lightcolormatrix = glGetUniformLocation(program, "lightColorMatrix");
  locations.lightspacematrix = glGetUniformLocation(program, "lightSpaceMatrix");
  locations.globaltime = glGetUniformLocation(program, "iGlobalTime");

  RestoreCurrent();
  linked = true;
}

bool GRPSHADERPROGRAM::SetUniformFloat(const char* name, float value)
{
  return SetUniform(name, false, 0, value);
}

bool GRPSHADERPROGRAM::SetUniformInt(const char* name, int32_t value)
{
  return SetUniform(name, true, value, 0.0f);
}

bool GRPSHADERPROGRAM::SetUniform(const char* name, bool integer, int32_t intvalue, float floatvalue)
{
  if (!name)
    return false;
  // Has to precede UseTemporarily below: a first call links the program, and that runs its own
  // temporary binding and restore.
  const int32_t program = GetHandle();
  if (program <= 0)
    return false;
  const GLint location = glGetUniformLocation(static_cast<GLuint>(program), name);
  if (location == -1)
    return false;
  UseTemporarily(program);
  if (integer)
    glUniform1i(location, intvalue);
  else
    glUniform1f(location, floatvalue);
  RestoreCurrent();
  return true;
}

int32_t GRPSHADERPROGRAM::Use(GRPSHADERPROGRAM* program)
{
  if (!program)
    return current.handle;
  const int32_t name = program->GetHandle();
  if (name <= 0)
  {
    // Nothing drawn through a program that does not link may reach the GL's attribute pointers.
    UseHandle(0);
    return current.handle;
  }
  if (name != current.handle)
  {
    current.handle = name;
    glUseProgram(static_cast<GLuint>(name));
    CountSelection();
  }
  // Set even when no bind was needed: after UseHandle(5), Use of the program named 5 makes no GL
  // call but still records the object.
  current.program = program;
  return current.handle;
}

int32_t GRPSHADERPROGRAM::UseHandle(int32_t handle)
{
  const int32_t name = static_cast<int32_t>(ProgramName(handle));
  if (name != current.handle)
  {
    current.handle = name;
    current.program = nullptr;
    glUseProgram(static_cast<GLuint>(name));
    CountSelection();
  }
  return current.handle;
}

// With 3 current, a call for 5 binds 5 and RestoreCurrent then binds 3. A call for 3 binds nothing
// either time, yet the pair still adds two to the selection count.
int32_t GRPSHADERPROGRAM::UseTemporarily(int32_t handle)
{
  const int32_t name = static_cast<int32_t>(ProgramName(handle));
  if (name != current.handle)
    glUseProgram(static_cast<GLuint>(name));
  CountSelection();
  current.temporary = name;
  return current.handle;
}

int32_t GRPSHADERPROGRAM::RestoreCurrent()
{
  // With no current program known, none is bound.
  if (current.temporary != current.handle)
    glUseProgram(ProgramName(current.handle));
  CountSelection();
  return current.handle;
}

// Makes no GL call, so the GL keeps whatever is bound. Between UseTemporarily and RestoreCurrent
// it would leave the temporary program bound, since both names become -1 and compare equal.
void GRPSHADERPROGRAM::ResetCurrent()
{
  current = CURRENTPROGRAM();
}

int32_t GRPSHADERPROGRAM::GetCurrentHandle()
{
  return current.handle;
}

GRPSHADERPROGRAM* GRPSHADERPROGRAM::GetCurrent()
{
  return current.program;
}

void GRPSHADERPROGRAM::Clean()
{
  // Every byte 0xFF: every location -1.
  std::memset(&locations, 0xFF, sizeof(locations));
  // Copies four bytes, the three dashes and the terminator.
  std::memcpy(key, "---", sizeof(key));
  SetName(XT("unnasigned"));
  description = nullptr;
  linked = false;
  failed = false;
  index = 0;
  handle = 0;
}
