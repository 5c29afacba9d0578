/*
 * Turns the glyphs of a loaded font file into outlines and 3D meshes, and makes the text objects
 * that use them. Load opens the file and sizes an empty shape table; GetGlyphShape fills one slot
 * of it on demand, CreateGlyphElement builds a mesh from that shape, and GetGlyphElement keeps the
 * mesh per character. The shape table and the element cache each have a lock of their own;
 * GetGlyphElement takes the element lock first and the shape lock inside it, and the reverse order
 * could deadlock. Load has to succeed before glyphs can be had.
 */
#include "GRPFont.h"

#include "GRPElement.h"
#include "GRPFileTTF.h"
#include "GRPMappingProjectionCubic.h"
#include "GRPMesh.h"
#include "GRPNode.h"
#include "GRPObjectBuilder.h"
#include "GRPObjectBuilderAlgorithmExtrude.h"
#include "GRPObjectBuilderAlgorithmStroke.h"
#include "GRPObjectBuilderAlgorithmTriangulizationEar.h"
#include "GRPScene.h"
#include "GRPShape.h"
#include "GRPTextBox.h"
#include "GRPTextElement.h"

#include <atomic>
#include <new>

namespace
{
// FitText drops this character: it reaches neither the fitted text nor the width sum.
constexpr XCHAR BACKSPACE = 8;
constexpr XCHAR LINEFEED = 10;
// The GL primitive mode of glyph meshes: triangles.
constexpr int32_t RENDERMODE_TRIANGLES = 4;

using ELEMENTPTR = std::unique_ptr<GRPELEMENT>;
using SHAPEPTR = std::unique_ptr<GRPSHAPE>;

// The serial the next font takes; fonts are made on loader threads too.
std::atomic<uint64_t> nextserial{1};
} // namespace

// Relaxed order is enough because only the uniqueness of the number matters; no other data is
// published through it.
GRPFONT::GRPFONT() : serial(nextserial.fetch_add(1, std::memory_order_relaxed))
{
  Clean();
}

GRPFONT::~GRPFONT()
{
  glyphelements.clear();
  glyphshapes.clear();
  file.reset();
  Clean();
}

// Resets the metrics, style and status only; the file, both caches and the attributes stay as they
// are.
void GRPFONT::Clean()
{
  lineheight = 0.0f;
  spacebearing = 0.0f;
  ascent = 0.0f;
  descent = 0.0f;
  linegap = 0.0f;
  style = 0;
  status = GRPFONTSTATUS_OK;
  spaceadvance = 0.0f;
}

// The previous file is gone even when the new one fails to load; GetGlyphShape then finds no file
// and reports the glyph as missing. The file is replaced before the lock is taken, so no other
// thread may be using the font's glyphs during a load.
bool GRPFONT::Load(const XCHAR* path)
{
  file.reset(new (std::nothrow) GRPFILETTF());
  if (!file)
  {
    status = GRPFONTSTATUS_NOMEMORY;
    return false;
  }
  if (!file->Load(path))
  {
    file.reset();
    status = GRPFONTSTATUS_LOADFAILED;
    return false;
  }
  filename.Set(path);
  // A text uses few of the glyphs: each shape is made when first asked for.
  const std::lock_guard<std::mutex> lock(shapelock);
  // Clearing before resizing destroys the old shapes, so that every slot starts null; pointers
  // handed out by GetGlyphShape earlier dangle from here on.
  glyphshapes.clear();
  glyphshapes.resize(static_cast<size_t>(file->GetGlyphCount()));
  file->GetMetrics(' ', &spaceadvance, &spacebearing, &ascent, &descent, &linegap);
  // The descent is subtracted, so one below the baseline counts as negative: ascent 0.75, descent
  // -0.25 and gap 0.1 give 1.1.
  lineheight = ascent - descent + linegap;
  status = GRPFONTSTATUS_OK;
  return true;
}

// The font keeps ownership of the returned shape. Slots go by glyph index, so characters that map
// to the same glyph share one shape. A shape that could not be made leaves its slot null and is
// tried again at the next call.
GRPSHAPE* GRPFONT::GetGlyphShape(XCHAR character)
{
  const int32_t glyph = file ? file->GetGlyphIndex(character) : -1;
  const std::lock_guard<std::mutex> lock(shapelock);
  GRPSHAPE* shape = nullptr;
  if (glyph >= 0 && static_cast<size_t>(glyph) < glyphshapes.size())
  {
    std::unique_ptr<GRPSHAPE>& entry = glyphshapes[static_cast<size_t>(glyph)];
    if (!entry)
      entry.reset(file->CreateShape(static_cast<uint16_t>(glyph)));
    shape = entry.get();
  }
  status = shape ? GRPFONTSTATUS_OK : GRPFONTSTATUS_GLYPHMISSING;
  return shape;
}

// Builds a new element that the caller owns, or returns null on failure. A non-null shape also
// proves that the file is there, so it is used below without a check.
GRPELEMENT* GRPFONT::CreateGlyphElement(XCHAR character)
{
  GRPSHAPE* shape = GetGlyphShape(character);
  GRPOBJECTBUILDER* builder = GRPOBJECTBUILDER::GetInstance();
  if (!shape || !builder)
    return nullptr;
  float advance = 0.0f, bearing = 0.0f, glyphascent = 0.0f, glyphdescent = 0.0f;
  file->GetMetrics(character, &advance, &bearing, &glyphascent, &glyphdescent, nullptr);

  // A glyph without contours, such as a space, still needs an element that carries its advance, or
  // the characters after it would not move on.
  if (shape->contours.IsEmpty())
  {
    GRPELEMENT* empty = GRPELEMENT::CreateWithMesh();
    if (empty)
      empty->GetBoundingBox()->SetAdvance(advance);
    return empty;
  }

  // Every part is owned here until it is merged, so that a part that fails leaves nothing behind.
  SHAPEPTR outline(builder->FlattenShape(*shape, attributes.quality));
  // The faces are triangulated from the contours with their holes merged in, while walls and
  // stroke follow the flattened outline itself.
  SHAPEPTR face(outline ? builder->MergeHoles(*outline) : nullptr);
  ELEMENTPTR result(GRPELEMENT::CreateWithMesh());
  if (!outline || !face || !result)
    return nullptr;

  ELEMENTPTR front, back, walls, stroke;
  if (!face->contours.IsEmpty())
  {
    GRPOBJECTBUILDERALGORITHMTRIANGULIZATIONEAR ear(builder);
    if (attributes.front)
    {
      ear.normal.Set(0.0f, 0.0f, 1.0f);
      ear.zoffset = 0.0f;
      front.reset(builder->ApplyAlgorithm(face.get(), &ear));
      if (!front)
        return nullptr;
    }
    // The back face looks the other way and is offset by the extrusion depth: with extrude 0.2 the
    // front lies at offset 0 and the back at 0.2, matching the depth given to the walls.
    if (attributes.back)
    {
      ear.normal.Set(0.0f, 0.0f, -1.0f);
      ear.zoffset = attributes.extrude;
      back.reset(builder->ApplyAlgorithm(face.get(), &ear));
      if (!back)
        return nullptr;
    }
  }
  if (!outline->contours.IsEmpty())
  {
    if (attributes.extrude != 0.0f)
    {
      GRPOBJECTBUILDERALGORITHMEXTRUDE extrusion(builder);
      extrusion.depth = attributes.extrude;
      extrusion.sections = 1;
      extrusion.unify = attributes.unifynormals;
      extrusion.reverse = attributes.reversenormals;
      walls.reset(builder->ApplyAlgorithm(outline.get(), &extrusion));
    }
    if (attributes.strokeouterwidth != 0.0f || attributes.strokeinnerwidth != 0.0f)
    {
      GRPOBJECTBUILDERALGORITHMSTROKE band(builder);
      band.SetOuterWidth(attributes.strokeouterwidth);
      band.SetInnerWidth(attributes.strokeinnerwidth);
      band.SetDepth(attributes.strokedepth);
      band.SetJoinType(attributes.strokejoin);
      band.SetZOffset(attributes.strokezoffset);
      band.SetJoinThreshold(attributes.strokeouterwidth + attributes.strokeinnerwidth);
      stroke.reset(builder->ApplyAlgorithm(outline.get(), &band));
      if (!stroke)
        return nullptr;
    }
  }

  // Parts that were switched off are null and skipped; a failed merge gives up the whole glyph,
  // and the owning pointers free the pieces.
  for (const ELEMENTPTR* part : {&front, &back, &walls, &stroke})
    if (*part && !result->Merge(part->get()))
      return nullptr;
  result->SetRenderMode(RENDERMODE_TRIANGLES);
  GRPMAPPINGPROJECTIONCUBIC().Project(result.get());
  // The faces' corners are repeated in every face that shares them; a text copies each glyph's vertices
  // into its own mesh, so the glyph keeps each once. Without memory for that it keeps them as they are.
  result->GetMesh()->KeepDistinctVertices();

  result->UpdateBoundingBox();
  GRPBB* box = result->GetBoundingBox();
  box->SetMarginLeft(0.0f);
  box->SetMarginRight(0.0f);
  box->SetMarginTop(0.0f);
  box->SetMarginBottom(0.0f);
  box->SetBearing(bearing);
  box->SetAdvance(advance);
  box->SetAscent(glyphascent);
  box->SetDescent(glyphdescent);
  box->SetLineHeight(lineheight);
  // Kerning belongs to a pair of characters, so an element shared by all uses of one character
  // carries none.
  box->SetKerning(0.0f);

  XSTRING name;
  name.Format(XT("Glyph [%c]"), static_cast<int>(character));
  result->SetName(name.Get());
  return result.release();
}

// The lock is held while the glyph is built, so two threads asking for the same character cannot
// build it twice. A null result is stored too: a glyph that failed is not tried again, and
// IsGlyphElementCached answers true for it. The font owns the element.
GRPELEMENT* GRPFONT::GetGlyphElement(XCHAR character)
{
  const std::lock_guard<std::mutex> lock(glyphlock);
  auto found = glyphelements.find(character);
  if (found != glyphelements.end())
    return found->second.get();
  GRPELEMENT* element = CreateGlyphElement(character);
  glyphelements.emplace(character, ELEMENTPTR(element));
  return element;
}

bool GRPFONT::IsGlyphElementCached(XCHAR character)
{
  const std::lock_guard<std::mutex> lock(glyphlock);
  return glyphelements.count(character) != 0;
}

// Starts from no style at each call, so flags of an earlier name do not linger; a name with both
// words sets both flags, and a null name sets none.
uint32_t GRPFONT::SetStyleFromName(const XCHAR* name)
{
  XSTRING text(name ? name : XT(""));
  style = 0;
  if (text.Find(XT("bold"), true) != -1)
    style |= GRPFONTSTYLE_BOLD;
  if (text.Find(XT("italic"), true) != -1)
    style |= GRPFONTSTYLE_ITALIC;
  return style;
}

// Splits the source into a first line and the remainder. Both outputs are emptied before the
// source is read, so neither may be the source itself. Without a file all advances are 0 and only
// a line feed ends the line.
bool GRPFONT::FitText(float width, const XSTRING* source, XSTRING* fitted, XSTRING* rest)
{
  if (!source || !fitted || !rest)
    return false;
  fitted->Empty();
  rest->Empty();
  const int size = source->GetSize();
  int index = 0;
  float used = 0.0f;
  while (index < size)
  {
    const XCHAR character = source->Get()[index];
    if (character == BACKSPACE)
    {
      index++;
      continue;
    }
    if (character == LINEFEED)
    {
      // Stepping back makes the copy below start at the line feed itself: "ab\ncd" gives "ab" and
      // "\ncd". The caller must skip that line feed before passing the rest in again, since a
      // leading one yields an empty line and the whole text as rest.
      index--;
      break;
    }
    float advance = 0.0f;
    if (file)
      file->GetMetrics(character, &advance, nullptr, nullptr, nullptr, nullptr);
    used += advance;
    if (file && index + 1 < size)
      used += file->GetKerning(character, source->Get()[index + 1]);
    fitted->Add(character);
    // The character that crosses the width has already been added: with advances of 10, no kerning
    // and width 25, "abcd" splits into "abc" and "d".
    if (used > width)
      break;
    index++;
  }
  if (index + 1 < size)
    source->Copy(index + 1, *rest);
  return true;
}

GRPTEXTBOX* GRPFONT::CreateTextBox(GRPSCENE* scene, GRPNODE* node, const XCHAR* text, int32_t align)
{
  GRPTEXTBOX* box = new (std::nothrow) GRPTEXTBOX(scene);
  if (!box)
    return nullptr;
  box->SetNode(node);
  box->SetFont(this);
  box->SetText(text);
  box->SetAlign(align);
  return box;
}

// Puts the box on a new node of the scene; without a scene or a node the result is null.
GRPTEXTBOX* GRPFONT::CreateTextBox(GRPSCENE* scene, const XCHAR* text, int32_t align)
{
  GRPNODE* node = scene ? scene->CreateNode() : nullptr;
  return node ? CreateTextBox(scene, node, text, align) : nullptr;
}

// The argument list stays the caller's to end, as both printf variants do after the call.
GRPTEXTBOX* GRPFONT::CreateTextBoxFormatted(GRPSCENE* scene, int32_t align, const XCHAR* format,
                                            va_list* arguments)
{
  XSTRING text;
  text.FormatArg(format, arguments);
  return CreateTextBox(scene, text.Get(), align);
}

// Without an explicit alignment the text is aligned right.
GRPTEXTBOX* GRPFONT::CreateTextBoxPrintf(GRPSCENE* scene, const XCHAR* format, ...)
{
  va_list arguments;
  va_start(arguments, format);
  GRPTEXTBOX* box = CreateTextBoxFormatted(scene, GRPTEXTALIGN_RIGHT, format, &arguments);
  va_end(arguments);
  return box;
}

GRPTEXTBOX* GRPFONT::CreateTextBoxPrintf(GRPSCENE* scene, int32_t align, const XCHAR* format, ...)
{
  va_list arguments;
  va_start(arguments, format);
  GRPTEXTBOX* box = CreateTextBoxFormatted(scene, align, format, &arguments);
  va_end(arguments);
  return box;
}

GRPTEXTELEMENT* GRPFONT::CreateTextElement(GRPNODE* node, const XCHAR* text, int32_t align)
{
  GRPTEXTELEMENT* element = new (std::nothrow) GRPTEXTELEMENT();
  if (!element)
    return nullptr;
  element->SetNode(node);
  element->SetFont(this);
  element->SetText(text);
  element->SetAlign(align);
  // Comes last so that the update sees the node, font, text and alignment set above.
  element->Update(true);
  return element;
}

GRPTEXTELEMENT* GRPFONT::CreateTextElementWrapped(GRPNODE* node, const XCHAR* text, GRPBB* wrapbox)
{
  GRPTEXTELEMENT* element = new (std::nothrow) GRPTEXTELEMENT();
  if (!element)
    return nullptr;
  element->SetNode(node);
  element->SetFont(this);
  element->SetText(text);
  element->SetAlign(GRPTEXTALIGN_LEFT);
  // The wrap box has to be in place before the update below, which would otherwise run without it.
  element->SetWrapBox(wrapbox);
  element->Update(true);
  return element;
}
