// The text half of the FBX reader: lines into the node tree, the searches and value readers, the
// header and id tables, and the load sequence.
#include "GRPFile3DFBX.h"

#include "FBXData.h"
#include "FBXNode.h"
#include "FFileTXT.h"
#include "GRPColor.h"
#include "GRPMaterial.h"
#include "GRPMaterialLibrary.h"
#include "GRPObject.h"
#include "XFactory.h"
#include "XMemoryFile.h"
#include "XPath.h"
#include "XTimer.h"
#include "XTrace.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <string>

namespace
{
// Keys of blocks that are never parsed.
const char* const FIXEDSKIPS[] = {
    "Documents", "Definitions", "LayerElementVisibility", "LayerElementMaterial", "Takes", "Edges", "Layer"};

// How an array key is read.
enum ARRAYKIND
{
  ARRAYKIND_NONE,
  ARRAYKIND_FLOATS,
  ARRAYKIND_INTEGERS,
};

// One row for each array key whose values are stored. ParseNode steps over the value lines of an
// array whose key has no row, and then only its name and count reach the tree.
struct ARRAYRULE
{
  const char* key;
  ARRAYKIND kind;
  uint32_t flags; // any of these load flags reads it; 0 always
};

// Either bit is enough to read geometry. GRPFILE3D_LOADFLAG_ALL (1021) holds 0x001 but not 0x002,
// so a test for both bits would turn geometry off under the default flags.
constexpr uint32_t GEOMETRYFLAGS = GRPFILE3D_LOADFLAG_GEOMETRY | GRPFILE3D_LOADFLAG_GEOMETRYOPTIONAL;

// Keys are matched whole and with case, so each may stand here once only. The kind decides which
// vector of FBXData is filled, floats or integers, and a consumer has to look in that same one:
// KeyAttrDataFloat lands in integers in spite of its name.
const ARRAYRULE ARRAYRULES[] = {
    {"KeyValueFloat", ARRAYKIND_FLOATS, 0},
    {"KeyTime", ARRAYKIND_INTEGERS, 0},
    {"KeyAttrFlags", ARRAYKIND_INTEGERS, 0},
    {"KeyAttrDataFloat", ARRAYKIND_INTEGERS, 0},
    {"KeyAttrRefCount", ARRAYKIND_INTEGERS, 0},
    {"Vertices", ARRAYKIND_FLOATS, GEOMETRYFLAGS},
    {"Normals", ARRAYKIND_FLOATS, GEOMETRYFLAGS},
    {"NormalsW", ARRAYKIND_FLOATS, GEOMETRYFLAGS},
    {"UV", ARRAYKIND_FLOATS, GEOMETRYFLAGS},
    {"Binormals", ARRAYKIND_FLOATS, GEOMETRYFLAGS},
    {"Tangents", ARRAYKIND_FLOATS, GEOMETRYFLAGS},
    {"PolygonVertexIndex", ARRAYKIND_INTEGERS, GEOMETRYFLAGS},
    {"UVIndex", ARRAYKIND_INTEGERS, GEOMETRYFLAGS},
    {"Indexes", ARRAYKIND_INTEGERS, GEOMETRYFLAGS},
    {"Matrix", ARRAYKIND_FLOATS, 0},
    {"Weights", ARRAYKIND_FLOATS, GRPFILE3D_LOADFLAG_DEFORMERS},
    {"Transform", ARRAYKIND_FLOATS, GRPFILE3D_LOADFLAG_DEFORMERS},
    {"TransformLink", ARRAYKIND_FLOATS, GRPFILE3D_LOADFLAG_DEFORMERS},
};

// The first bytes of a binary file, which the text reader does not read.
constexpr char BINARYMAGIC[] = "Kaydara FBX Binary";

// Wider than the blanks of the number readers, which pass over spaces and tabs only.
bool IsSpace(char character)
{
  return character == ' ' || character == '\t' || character == '\r' || character == '\n';
}

// The field is emptied first, so an empty range gives an empty field and not the text it held
// before.
void SetField(XSTRING& field, const char* begin, const char* end)
{
  field.Empty();
  if (end > begin)
    field.ConvertFromUTF8(reinterpret_cast<const uint8_t*>(begin), static_cast<int>(end - begin));
}

// The range has no terminator, so the lengths are compared first. That also keeps "Normals" from
// matching "NormalsW".
bool KeyIs(const char* begin, const char* end, const char* key)
{
  const size_t size = std::strlen(key);
  return static_cast<size_t>(end - begin) == size && std::memcmp(begin, key, size) == 0;
}

// The next double quote at or after the cursor, or end.
const char* FindQuote(const char* cursor, const char* end)
{
  while (cursor < end && *cursor != '"')
    cursor++;
  return cursor;
}

// Returns end when the character is absent. Callers rely on this to chain searches: a search that
// starts at end finds nothing and returns end again.
const char* FindCharacter(const char* cursor, const char* end, char character)
{
  while (cursor < end && *cursor != character)
    cursor++;
  return cursor;
}

// Whether the character occurs outside double quotes: quoted texts may hold braces.
bool HasOutsideQuotes(const char* begin, const char* end, char character)
{
  // The quote state starts anew with each call, so a quote left open hides the rest of its own
  // line but not the next one.
  bool quoted = false;
  for (const char* cursor = begin; cursor < end; cursor++)
  {
    if (*cursor == '"')
      quoted = !quoted;
    else if (!quoted && *cursor == character)
      return true;
  }
  return false;
}

// Braces opened minus braces closed outside double quotes: above 0 when the line leaves a block open,
// 0 or below for a block opened and closed on the line itself.
int64_t BraceBalance(const char* begin, const char* end)
{
  // For example, Key: "a{b" { gives 1 because the quoted brace is not counted, and Key: { } gives
  // 0.
  int64_t balance = 0;
  bool quoted = false;
  for (const char* cursor = begin; cursor < end; cursor++)
  {
    if (*cursor == '"')
      quoted = !quoted;
    else if (!quoted && *cursor == '{')
      balance++;
    else if (!quoted && *cursor == '}')
      balance--;
  }
  return balance;
}

// A range of blanks only ends with begin equal to end, which ParseNode takes as an empty line.
void TrimBlanks(const char*& begin, const char*& end)
{
  while (begin < end && IsSpace(*begin))
    begin++;
  while (end > begin && IsSpace(end[-1]))
    end--;
}

// A value text as narrow bytes for the number readers: non-ASCII characters cannot be part of a number.
std::string NarrowValue(const XSTRING& text)
{
  // The result starts as all '?', and only ASCII characters are copied over it. A number reader
  // therefore stops at a foreign character instead of meeting a truncated byte that looks like a
  // digit.
  std::string narrow(static_cast<size_t>(text.GetSize()), '?');
  const XCHAR* characters = text.Get();
  for (size_t index = 0; index < narrow.size(); index++)
    if (characters[index] < 0x80)
      narrow[index] = static_cast<char>(characters[index]);
  return narrow;
}

// Up to count numbers separated by commas; missing ones read as 0.
bool ReadValueNumbers(const XSTRING& text, double* values, int count)
{
  const std::string narrow = NarrowValue(text);
  const char* cursor = narrow.data();
  const char* end = cursor + narrow.size();
  // With a count of 3, "1,2" gives 1, 2, 0 and "1,,3" gives 1, 0, 3, since nothing readable
  // between two commas parses as 0.
  for (int index = 0; index < count; index++)
  {
    values[index] = 0.0;
    if (cursor >= end)
      continue;
    const char* comma = FindCharacter(cursor, end, ',');
    // The comma bounds the parse, so text left over after a number cannot run into the next one.
    // False comes only from a number that is not finite, and the values after it are then not set.
    if (!GRPFILE3D::ParseDouble(cursor, comma, values[index]))
      return false;
    cursor = comma < end ? comma + 1 : end;
  }
  return true;
}
} // namespace

GRPFILE3DFBX::GRPFILE3DFBX()
    : elements(), materials(), textures(), modelcameras(), cameraattributes(), modellights(),
      lightattributes(), nullnodes(), meshnodes(), rootnodes(true), morphdeformers(), morphchannels(),
      morphshapes(true), modellimbs(), limbattributes(), clusters(), poses(), skins(), stacks(), layers(),
      curves(), animationnodes()
{
  file = nullptr;
  root = nullptr;
  nodecount = 0;
  datacount = 0;
  // Clean does not touch this field, so it gets its first value here.
  controlstack = nullptr;
  GRPFILE3DFBX::Clean();
}

// What the reader still holds is dealt with while an object it made itself still exists. After a
// successful load KeepOwnObject has cleared the ownership, and the second call leaves the caller's
// object alone.
GRPFILE3DFBX::~GRPFILE3DFBX()
{
  DeleteUnowned();
  DropOwnObject();
}

// The base's Clean is deliberately not called: the front end sets object, scene, file name and
// flags before Load, and ReadAndBuild calls this at the start of each load. Resetting them here
// would lose the target object.
void GRPFILE3DFBX::Clean()
{
  // The load words the front end handed over stay; only the progress of the base returns to 0.
  progress = 0.0f;
  unitscalefactor = 1.0f;
  originalunitscalefactor = 1.0f;
  timemode = 0;
  timeprotocol = 0;
  timeset = false;
  defaultcamera.Empty();
  application = GRPFILE3DFBX_APPLICATION_OTHER;
  file.reset();
  lineindex = 0;
  linecount = 0;
  phase = 0;
  failed = false;
  root = nullptr;
  connectionsnode = nullptr;
  objectsnode = nullptr;
  // Rebuilt for each load because Parse appends keys according to the load flags. Without this, a
  // kind of block skipped once would stay skipped after its flag was turned on.
  skiplist.clear();
  for (const char* key : FIXEDSKIPS)
    skiplist.emplace_back(key);
  lastskip = 0;
  // Only the counts return to 0; the blocks stay allocated and their records are handed out again.
  // Nodes of an earlier load must not be used from here on, and the label tables below, which
  // point into those records, are emptied with them.
  nodecount = 0;
  datacount = 0;
  parsedlabels.clear();
  objectlabels.clear();
  objecttypes.clear();
  objectconnections.clear();
  propertyconnections.clear();
  objectparents.clear();
  objectsdone = 0;
  connectionsdone = 0;
}

// ---- Load ----

GRPOBJECT* GRPFILE3DFBX::Load(const XCHAR* text)
{
  return ReadAndBuild(text, nullptr);
}

// The text is not opened here. It names the data in the traces and supplies the path and, if none
// was set, the file name.
GRPOBJECT* GRPFILE3DFBX::LoadFromMemory(const XCHAR* text, const uint8_t* bytes, size_t size)
{
  XFACTORY* factory = XFACTORY::GetInstance();
  if (!text || !factory)
    return nullptr;
  // The factory takes a signed 32-bit size, so a larger buffer is refused instead of being cut by
  // the cast.
  XMEMORYFILE* memory = size <= static_cast<size_t>(INT32_MAX)
                            ? factory->CreateMemoryFile(bytes, static_cast<int32_t>(size))
                            : nullptr;
  if (!memory)
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("GRPFILE3DFBX::LoadFromMemory : no memory file for %s"), text);
    // As in every failure past the argument checks, the reader forgets the target. A supplied
    // object stays with the caller.
    object = nullptr;
    return nullptr;
  }
  GRPOBJECT* loaded = ReadAndBuild(text, memory);
  // ReadAndBuild only closes the file it was given. Its FFILETXT is gone by the time it returns,
  // so nothing refers to the memory file when it is deleted here.
  factory->DeleteFile(memory);
  return loaded;
}

GRPOBJECT* GRPFILE3DFBX::ReadAndBuild(const XCHAR* text, XFILE* given)
{
  if (!text)
    return nullptr;
  // The order matters: DeleteUnowned has to see the state of the previous load, which Clean then
  // wipes.
  DeleteUnowned();
  Clean();
  path.Set(text);
  if (timer)
    timer->Reset();
  file.reset(new (std::nothrow) FFILETXT());
  if (!file || !(given ? file->Open(given) : file->Open(XPATH(text), true)))
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("GRPFILE3DFBX::Load : cannot open %s"), text);
    file.reset();
    object = nullptr;
    return nullptr;
  }
  // The whole text is held in memory from here, so the source can be closed before parsing, which
  // works on line numbers and pointers into that text.
  const bool read = file->ReadAllLines();
  file->Close();
  GRPOBJECT* loaded = nullptr;
  if (read)
    loaded = Build(text);
  else
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("GRPFILE3DFBX::Load : %s is empty or cannot be read"), text);
  // The object is the caller's from now on, or gone: the reader keeps no hold on it either way.
  object = nullptr;
  // The node fields were converted into strings of their own, so the tree does not need the text
  // any more.
  file.reset();
  return loaded;
}

GRPOBJECT* GRPFILE3DFBX::Build(const XCHAR* text)
{
  // A front end has set the name already; a reader used on its own takes it from the path.
  if (filename.IsEmpty())
    XPATH(text).GetNamefileExt(filename);

  // The size is tested first so that the comparison cannot run past a short file. Subtracting 1
  // leaves out the terminator: 18 bytes are compared. This comes before EnsureObject, so there is
  // no object to clean up on this return.
  if (file->GetSize() >= sizeof(BINARYMAGIC) - 1 &&
      !std::memcmp(file->GetText(), BINARYMAGIC, sizeof(BINARYMAGIC) - 1))
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR,
                       XT("GRPFILE3DFBX::Load : %s is a binary file; only the text form is read"), text);
    return nullptr;
  }
  if (!EnsureObject())
    return nullptr;
  // The reader follows the object during the load so that it hears if an observer deletes it. If
  // it cannot, the load stops, and DropOwnObject deletes only an object made by EnsureObject.
  if (!object->AddObserver(this))
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("GRPFILE3DFBX::Load : %s cannot follow its object"), text);
    DropOwnObject();
    return nullptr;
  }

  bool ok = Parse();
  if (ok && !BuildObject())
    ok = false;
  if (ok && !FinishObject(object))
    ok = false;
  // The object is null here if it went during the load. Otherwise the link is cut on success and
  // on failure alike, because the object may outlive this reader.
  if (object)
    object->RemoveObserver(this);
  if (!ok)
  {
    // Fail has already traced its own reason; this line covers the failures that went through
    // another way.
    if (!failed)
      XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("GRPFILE3DFBX::Load : %s cannot be built"), text);
    // What the reader still holds is released before an object it made itself is deleted.
    Release();
    DropOwnObject();
    return nullptr;
  }
  DeleteUnowned();
  // From here the object is the caller's. Without this the destructor would delete it through
  // DropOwnObject.
  KeepOwnObject();
  return object;
}

bool GRPFILE3DFBX::Parse()
{
  linecount = file->GetTextLineCount();
  lineindex = 0;
  // Skipping by key is how the load flags act on whole blocks: the nodes inside are never made,
  // and only braces are counted to find the end.
  if (!(loadflags & GEOMETRYFLAGS))
    skiplist.emplace_back("Geometry");
  if (!(loadflags & GRPFILE3D_LOADFLAG_MATERIALS))
  {
    skiplist.emplace_back("Material");
    skiplist.emplace_back("Texture");
    skiplist.emplace_back("Video");
  }
  // IsSkipped looks for an equal key, not a prefix, so each of the animation keys needs an entry
  // of its own.
  if (!(loadflags & GRPFILE3D_LOADFLAG_ANIMATION))
  {
    skiplist.emplace_back("AnimationStack");
    skiplist.emplace_back("AnimationCurveNode");
    skiplist.emplace_back("AnimationCurve");
    skiplist.emplace_back("AnimationLayer");
  }
  phase = 1;
  // The root is given no data, which is how ParseNode tells it from a block with a header and
  // leaves out the skip test.
  root = CreateFBXNode();
  if (!root)
    return false;
  ParseNode(root, 0);
  // The flag decides, not ParseNode's return value, which is also false for a block that was
  // merely skipped.
  return !failed;
}

// Only the first reason is traced, so a caller can add a more general one, as ParseNode does after
// ReadArray, without a second line. The flag ends the loops of all open ParseNode calls, and the
// constant false lets callers return the result directly.
bool GRPFILE3DFBX::Fail(const XCHAR* reason)
{
  if (!failed)
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("GRPFILE3DFBX::ParseNode : line %d: %s"), lineindex + 1, reason);
  failed = true;
  return false;
}

// ---- Records ----

namespace
{
// Records are handed out from blocks: small ones first, so that a short file builds no large pool,
// then blocks of the pool size.
template <class T> T* TakeRecord(std::vector<std::unique_ptr<T[]>>& blocks, uint64_t& count)
{
  constexpr uint64_t FIRSTBLOCK = 256;
  uint64_t start = 0;
  uint64_t size = FIRSTBLOCK;
  size_t block = 0;
  // Finds the block that holds record number count. As far as POOLSIZE allows, sizes run 256,
  // 1024, 4096: record 300 passes the first block and is number 44 of the second.
  while (count >= start + size)
  {
    start += size;
    size = size < GRPFILE3DFBX::POOLSIZE ? std::min<uint64_t>(size * 4, GRPFILE3DFBX::POOLSIZE) : size;
    block++;
  }
  // True only when no block is left over from an earlier load. The count grows by one each time,
  // so the block wanted is at most one past the last.
  if (block == blocks.size())
  {
    std::unique_ptr<T[]> records(new (std::nothrow) T[size]);
    if (!records)
      return nullptr;
    // The vector may move its pointers as it grows, but the arrays stay where they are. Node, data
    // and label pointers taken earlier rely on that.
    blocks.push_back(std::move(records));
  }
  T* record = &blocks[block][count - start];
  // A reused record still holds the node or data of an earlier load.
  record->Clear();
  count++;
  return record;
}
} // namespace

// The record belongs to its block and must not be deleted by itself; null without memory.
FBXNode* GRPFILE3DFBX::CreateFBXNode()
{
  return TakeRecord(nodeblocks, nodecount);
}

FBXData* GRPFILE3DFBX::CreateFBXData()
{
  return TakeRecord(datablocks, datacount);
}

// ---- Parsing ----

bool GRPFILE3DFBX::IsSkipped(const XSTRING& key)
{
  const size_t count = skiplist.size();
  for (size_t step = 0; step < count; step++)
  {
    // The search starts at the key that matched last, because blocks of one kind tend to follow
    // each other, and wraps round: with 7 keys and lastskip 5 the order is 5, 6, 0, 1 and so on.
    const size_t index = (lastskip + step) % count;
    if (skiplist[index].Compare(key, true) == 0)
    {
      lastskip = index;
      return true;
    }
  }
  return false;
}

void GRPFILE3DFBX::SkipBlock()
{
  // A counter, not a recursion: a binary or broken file may open thousands of braces.
  int64_t depth = 1;
  // The depth starts at 1 for the brace on the header line, which the caller has already read. The
  // loop leaves lineindex on the line with the closing brace, so the caller's next step moves to
  // the line after it. The end of the file ends it too.
  while (depth > 0 && lineindex + 1 < linecount)
  {
    lineindex++;
    const char* begin = file->GetLineBegin(lineindex);
    const char* end = file->GetLineEnd(lineindex);
    bool quoted = false;
    for (const char* cursor = begin; cursor < end && depth > 0; cursor++)
    {
      if (*cursor == '"')
        quoted = !quoted;
      else if (!quoted && *cursor == '{')
        depth++;
      else if (!quoted && *cursor == '}')
        depth--;
    }
  }
}

// Used within an array, which holds no blocks of its own, so the first closing brace is the
// array's. As in SkipBlock, lineindex stays on that line.
bool GRPFILE3DFBX::SkipToClosingLine()
{
  while (lineindex + 1 < linecount)
  {
    lineindex++;
    if (HasOutsideQuotes(file->GetLineBegin(lineindex), file->GetLineEnd(lineindex), '}'))
      return true;
  }
  return false;
}

// Expects lineindex on the array's header line and, on success, leaves it on the line with the
// closing brace. Values may be spread over several lines, broken after a comma.
template <class T> bool GRPFILE3DFBX::ReadArray(int64_t count, std::vector<T>& values)
{
  if (count < 0)
    return Fail(XT("an array with a negative count"));
  // Every value takes a character and a comma: a count the rest of the file cannot hold is a lie.
  const size_t left = lineindex + 1 < linecount ? file->GetBytesFrom(lineindex + 1) : 0;
  // The last value needs no comma, hence the added 1: with 10 bytes left, up to 6 values are
  // accepted. Testing before the reserve keeps a false count from asking for memory.
  if (static_cast<uint64_t>(count) > left / 2 + 1)
    return Fail(XT("an array count larger than the file"));
  // At most 1,048,576 values are reserved at once; the vector grows by itself for larger arrays.
  values.reserve(static_cast<size_t>(count < (1 << 20) ? count : (1 << 20)));

  const char* cursor = nullptr;
  const char* end = nullptr;
  bool closed = false;
  while (static_cast<int64_t>(values.size()) < count)
  {
    // Both pointers start as null, so the first pass fetches the first value line, and a line that
    // is used up fetches the next.
    if (cursor >= end)
    {
      if (lineindex + 1 >= linecount)
        return Fail(XT("the file ends inside an array"));
      lineindex++;
      cursor = file->GetLineBegin(lineindex);
      end = file->GetLineEnd(lineindex);
      while (cursor < end && IsSpace(*cursor))
        cursor++;
      if (cursor < end && *cursor == '}')
        return Fail(XT("an array holds fewer values than its count"));
      // The first value line carries the prefix "a:", which is no part of a number.
      if (end - cursor >= 2 && cursor[0] == 'a' && cursor[1] == ':')
        cursor += 2;
      // Back to the loop's test, because the line just fetched may be empty.
      continue;
    }
    const char* comma = FindCharacter(cursor, end, ',');
    // Searched only up to the comma: a brace found there ends the array right after this value, as
    // in "3,4}".
    const char* brace = FindCharacter(cursor, comma, '}');
    if (brace < comma)
      closed = true;
    T value{};
    bool fits;
    if constexpr (std::is_same_v<T, double>)
      fits = ParseDouble(cursor, brace, value);
    else
      fits = ParseInt64(cursor, brace, value);
    if (!fits)
      return Fail(XT("an array value that does not fit"));
    values.push_back(value);
    if (closed)
      break;
    cursor = comma < end ? comma + 1 : end;
  }
  // Reached with too few values when the closing brace stood behind a value and broke the loop.
  if (static_cast<int64_t>(values.size()) < count)
    return Fail(XT("an array holds fewer values than its count"));
  // Values past the count, up to the array's own closing brace, are not the enclosing block's.
  if (closed || (cursor && HasOutsideQuotes(cursor, end, '}')))
    return true;
  // A count of 0 comes here too, with the cursor still null: no value line was read, and the
  // closing brace is looked for from the next line on.
  if (!SkipToClosingLine())
    return Fail(XT("the file ends inside an array"));
  return true;
}

bool GRPFILE3DFBX::ReadFloatArray(int64_t count, std::vector<double>& values)
{
  return ReadArray(count, values);
}

bool GRPFILE3DFBX::ReadIntegerArray(int64_t count, std::vector<int64_t>& values)
{
  return ReadArray(count, values);
}

// Decides whether a block enters the tree. The label is recorded before the skip test, so the id
// of a skipped block can still be turned into its name; for an id that occurs twice the first
// label stays.
bool GRPFILE3DFBX::KeepBlock(FBXNode* node)
{
  const uint64_t id = node->data->GetID();
  if (id)
    parsedlabels.emplace(id, &node->data->label);
  if (!IsSkipped(node->data->name))
    return true;
  // A skipped material still resolves to the library's material of its name.
  if (!node->data->name.Compare(XT("Material"), false))
  {
    GRPMATERIALLIBRARY* library = GRPMATERIALLIBRARY::GetInstance();
    GRPMATERIAL* material = library ? library->FindMaterial(node->data->label.Get()) : nullptr;
    if (material)
    {
      materials.Set(id, material);
      objecttypes[id] = GRPFILE3DFBX_TYPE_MATERIAL;
    }
  }
  return false;
}

// Expects lineindex on the block's header line and reads up to its closing brace. True means that
// the caller should add the node to its parent; false means that the block was skipped or the
// parse is to stop, and the caller's loop tells the two apart by the failed flag.
bool GRPFILE3DFBX::ParseNode(FBXNode* node, int32_t depth)
{
  if (node->data && !KeepBlock(node))
  {
    SkipBlock();
    return false;
  }
  // Each level is a recursion, so the limit keeps a file of nested braces from using up the stack.
  if (depth > MAXDEPTH)
    return Fail(XT("blocks nested too deep"));
  if (!node->children)
  {
    node->children.reset(new (std::nothrow) std::vector<FBXNode*>());
    if (!node->children)
      return false;
  }

  while (!failed)
  {
    lineindex++;
    // The end of the file closes all blocks still open, and what they hold so far is kept.
    if (lineindex >= linecount)
      return true;
    const char* begin = file->GetLineBegin(lineindex);
    const char* end = file->GetLineEnd(lineindex);
    TrimBlanks(begin, end);
    if (begin == end || *begin == ';')
      continue;
    if (*begin == '}')
      return true;
    const char* colon = FindCharacter(begin, end, ':');
    if (colon == end)
      continue;

    FBXNode* child = CreateFBXNode();
    FBXData* data = child ? CreateFBXData() : nullptr;
    if (!data)
      return false;
    child->data = data;
    const char* rest = colon + 1;
    while (rest < end && IsSpace(*rest))
      rest++;

    if (colon == begin + 1 && *begin == 'P')
    {
      // P: "name", "type", "subtype", "flags", values (or a quoted value)
      XSTRING* fields[4] = {&data->name, &data->type, &data->subtype, &data->label};
      const char* cursor = colon + 1;
      const char* fourthopen = nullptr;
      // The four fields are filled in order, and the first missing quote ends the loop with the
      // rest left empty. fourthopen is therefore set only when all four were found, which the
      // value below depends on.
      for (XSTRING* field : fields)
      {
        const char* open = FindQuote(cursor, end);
        if (open == end)
          break;
        const char* close = FindQuote(open + 1, end);
        SetField(*field, open + 1, close);
        if (field == &data->label)
          fourthopen = open;
        cursor = close < end ? close + 1 : end;
      }
      const char* open = FindQuote(cursor, end);
      if (fourthopen && open < end)
        SetField(data->value, open + 1, FindQuote(open + 1, end));
      else if (fourthopen)
      {
        // The search starts at the fourth field's closing quote, so commas inside the texts do not
        // count. From P: "A", "B", "", "C",1,2,3 the value is "1,2,3", which ReadValueNumbers
        // splits later.
        const char* comma = FindCharacter(FindQuote(fourthopen + 1, end), end, ',');
        if (comma < end)
        {
          // A block's brace is no part of the value.
          const char* valuebegin = comma + 1;
          const char* valueend = FindCharacter(valuebegin, end, '{');
          TrimBlanks(valuebegin, valueend);
          SetField(data->value, valuebegin, valueend);
        }
      }
      // A property whose value is a block of its own (a "Blob": its byte count on the line, its bytes
      // on the lines inside) keeps the count; the block holds nothing the reader uses.
      if (BraceBalance(begin, end) > 0)
        SkipBlock();
    }
    else if (colon == begin + 1 && *begin == 'C')
    {
      // C: "OO",child,parent or C: "OP",child,parent, "property"
      const char* open = FindQuote(colon, end);
      const char* close = open < end ? FindQuote(open + 1, end) : end;
      if (close < end)
        SetField(data->name, open + 1, close);
      // The fields are reused here: C: "OP",10,20, "X" gives name OP, value 10 (the child), label
      // 20 (the parent) and type X. LoadConnections reads them in these places.
      const char* first = FindCharacter(close, end, ',');
      const char* second = first < end ? FindCharacter(first + 1, end, ',') : end;
      const char* third = second < end ? FindCharacter(second + 1, end, ',') : end;
      if (first < end)
      {
        const char* valuebegin = first + 1;
        const char* valueend = second;
        TrimBlanks(valuebegin, valueend);
        SetField(data->value, valuebegin, valueend);
      }
      if (second < end)
      {
        const char* labelbegin = second + 1;
        const char* labelend = third;
        TrimBlanks(labelbegin, labelend);
        SetField(data->label, labelbegin, labelend);
      }
      if (third < end)
      {
        const char* typeopen = FindQuote(third, end);
        if (typeopen < end)
          SetField(data->type, typeopen + 1, FindQuote(typeopen + 1, end));
      }
    }
    else if (rest < end && *rest == '*')
    {
      // Key: *N { with the values on the following lines
      SetField(data->name, begin, colon);
      const char* cursor = rest + 1;
      int64_t count = 0;
      // ParseInt64 succeeds with 0 on no digits at all, so an unmoved cursor is what shows a
      // missing count.
      if (!ParseInt64(cursor, end, count) || cursor == rest + 1 || !HasOutsideQuotes(cursor, end, '{'))
        return Fail(XT("an array header without its count or brace"));
      SetField(data->value, rest + 1, cursor);
      // Added before the rule is looked up, so an array that is not read still has its node, with
      // the count as value and neither vector set. Readers of arrays must test the vector for
      // null.
      node->children->push_back(child);

      const ARRAYRULE* rule = nullptr;
      for (const ARRAYRULE& candidate : ARRAYRULES)
        if (KeyIs(begin, colon, candidate.key))
          rule = &candidate;
      // Flags of 0 mean that the array is read whatever was asked for. "UV" is read with either
      // geometry bit, "Weights" only with the deformer bit.
      const bool read = rule && (!rule->flags || (rule->flags & loadflags));
      // An array closed on its header's line has no value lines to read or skip.
      const bool oneline = BraceBalance(cursor, end) <= 0;
      if (!read)
      {
        if (!oneline)
          SkipBlock();
        // The node is in the tree already; falling through to the end of the loop would add it
        // twice.
        continue;
      }
      if (!StepProgress())
        return false;
      // A header such as *0 { } is valid and gives an empty vector. Any other count with the
      // braces closed on the same line has no values to match it.
      if (oneline && count != 0)
        return Fail(XT("an array holds fewer values than its count"));
      if (rule->kind == ARRAYKIND_FLOATS)
      {
        data->floats.reset(new (std::nothrow) std::vector<double>());
        if (!data->floats || (!oneline && !ReadFloatArray(count, *data->floats)))
          return Fail(XT("an array that cannot be read"));
      }
      else
      {
        data->integers.reset(new (std::nothrow) std::vector<int64_t>());
        if (!data->integers || (!oneline && !ReadIntegerArray(count, *data->integers)))
          return Fail(XT("an array that cannot be read"));
      }
      continue;
    }
    else if (HasOutsideQuotes(rest, end, '{'))
    {
      // Key: id, "Class::Name", "Kind" {   or   Key: "first", "second" {   or   Key: {
      SetField(data->name, begin, colon);
      const char* brace = rest;
      while (brace < end && *brace != '{')
      {
        // Quoted texts are stepped over whole, so a brace inside a name does not end the header.
        const char* next = *brace == '"' ? FindQuote(brace + 1, end) : brace;
        brace = next < end ? next + 1 : end;
      }
      if (rest < brace && *rest == '"')
      {
        const char* close = FindQuote(rest + 1, brace);
        SetField(data->value, rest + 1, close);
        const char* open = close < brace ? FindQuote(close + 1, brace) : brace;
        if (open < brace)
          SetField(data->label, open + 1, FindQuote(open + 1, brace));
      }
      else
      {
        // For a header Model: 12, "Model::A", "Mesh" { the value is 12, the label Model::A and the
        // subtype Mesh. A header without a comma, such as Key: {, leaves all three empty.
        const char* comma = FindCharacter(rest, brace, ',');
        if (comma < brace)
        {
          const char* valueend = comma;
          const char* valuebegin = rest;
          TrimBlanks(valuebegin, valueend);
          SetField(data->value, valuebegin, valueend);
          const char* open = FindQuote(comma, brace);
          const char* close = open < brace ? FindQuote(open + 1, brace) : brace;
          if (open < brace)
            SetField(data->label, open + 1, close);
          const char* subopen = close < brace ? FindQuote(close + 1, brace) : brace;
          if (subopen < brace)
            SetField(data->subtype, subopen + 1, FindQuote(subopen + 1, brace));
        }
      }
      if (BraceBalance(brace, end) <= 0)
      {
        // Opened and closed on its header's line: an empty block, which nests nothing.
        if (KeepBlock(child))
        {
          child->children.reset(new (std::nothrow) std::vector<FBXNode*>());
          if (!child->children)
            return false;
          node->children->push_back(child);
        }
        continue;
      }
      // A skipped block returns false without setting the failed flag, so it is left out and the
      // loop goes on. A failure ends the loop at its next test.
      if (ParseNode(child, depth + 1))
        node->children->push_back(child);
      continue;
    }
    else
    {
      SetField(data->name, begin, colon);
      // Everything after the colon is kept, quotes included; GetValueText takes them off.
      SetField(data->value, rest, end);
    }
    node->children->push_back(child);
  }
  return false;
}

// ---- Searches ----

bool GRPFILE3DFBX::FindNode(const XCHAR* key, FBXNode* start, FBXNode*& out, bool ignorecase)
{
  if (!start || !key)
    return false;
  if (start->data && start->data->name.Compare(key, ignorecase) == 0)
  {
    out = start;
    return true;
  }
  const uint32_t count = start->GetChildCount();
  // Searching goes on after the last hit and wraps round, so repeated calls walk through equal
  // keys. With children A, A, B, looking for A gives the first, the second, then the first again.
  const uint32_t cursor = start->cursor < count ? start->cursor : 0;
  for (uint32_t step = 0; step < count; step++)
  {
    const uint32_t index = (cursor + step) % count;
    if (FindNode(key, (*start->children)[index], out, ignorecase))
    {
      // The cursor belongs to the node and is shared by all searches, whatever their key and
      // whether by FindNode or FindChild, so one search shifts where the next begins.
      start->cursor = index + 1;
      return true;
    }
  }
  return false;
}

bool GRPFILE3DFBX::FindChild(const XCHAR* key, FBXNode* parent, FBXNode*& out, bool ignorecase)
{
  if (!parent || !key)
    return false;
  if (parent->data && parent->data->name.Compare(key, ignorecase) == 0)
  {
    out = parent;
    return true;
  }
  // Unlike FindNode this looks one level down only, so a key of the same name deeper in the tree
  // is not taken for a child.
  const uint32_t count = parent->GetChildCount();
  const uint32_t cursor = parent->cursor < count ? parent->cursor : 0;
  for (uint32_t step = 0; step < count; step++)
  {
    const uint32_t index = (cursor + step) % count;
    FBXNode* child = (*parent->children)[index];
    if (child->data && child->data->name.Compare(key, ignorecase) == 0)
    {
      parent->cursor = index + 1;
      out = child;
      return true;
    }
  }
  return false;
}

uint64_t GRPFILE3DFBX::GetObjectType(uint64_t id) const
{
  const auto found = objecttypes.find(id);
  return found == objecttypes.end() ? GRPFILE3DFBX_TYPE_NONE : found->second;
}

// ---- Value readers ----

bool GRPFILE3DFBX::GetValueInt(FBXNode* node, int64_t& out)
{
  if (!node || !node->data)
    return false;
  const std::string narrow = NarrowValue(node->data->value);
  const char* cursor = narrow.data();
  int64_t value = 0;
  // A text without a number gives 0 and true. False means no data or a number beyond 64 bits, and
  // out then keeps its value.
  if (!ParseInt64(cursor, cursor + narrow.size(), value))
    return false;
  out = value;
  return true;
}

bool GRPFILE3DFBX::GetValueFloat(FBXNode* node, float& out)
{
  if (!node || !node->data)
    return false;
  double value = 0.0;
  return ReadValueNumbers(node->data->value, &value, 1) && ToFloat(value, out);
}

bool GRPFILE3DFBX::GetValueVector(FBXNode* node, GRPVECTOR& out)
{
  if (!node || !node->data)
    return false;
  double values[3];
  // All three are converted before out is written, so a failure leaves out as it was.
  float converted[3];
  if (!ReadValueNumbers(node->data->value, values, 3))
    return false;
  for (int index = 0; index < 3; index++)
    if (!ToFloat(values[index], converted[index]))
      return false;
  out.Set(converted[0], converted[1], converted[2]);
  return true;
}

bool GRPFILE3DFBX::GetValueColor(FBXNode* node, GRPCOLOR& out)
{
  GRPVECTOR vector;
  if (!GetValueVector(node, vector))
    return false;
  out = GRPCOLOR(vector.x, vector.y, vector.z, 1.0f);
  return true;
}

bool GRPFILE3DFBX::GetValueMatrix(FBXNode* node, GRPMATRIX& out)
{
  // The numbers come from the array the parser stored, not from the value text, which holds only
  // the count. Further values past 16 are ignored.
  if (!node || !node->data || !node->data->floats || node->data->floats->size() < 16)
    return false;
  float values[16];
  for (size_t index = 0; index < 16; index++)
    if (!ToFloat((*node->data->floats)[index], values[index]))
      return false;
  out =
      GRPMATRIX(values[0], values[1], values[2], values[3], values[4], values[5], values[6], values[7],
                values[8], values[9], values[10], values[11], values[12], values[13], values[14], values[15]);
  return true;
}

void GRPFILE3DFBX::GetValueText(FBXNode* node, XSTRING& out)
{
  out.Empty();
  if (!node || !node->data)
    return;
  out.Set(node->data->value);
  out.DeleteCharacter(XCHAR('"'), 2);
}

// ---- Header and ids ----

bool GRPFILE3DFBX::LoadHeader()
{
  FBXNode* extension = nullptr;
  FBXNode* name = nullptr;
  if (!FindNodeFromRoot(XT("FBXHeaderExtension"), extension) ||
      !FindNode(XT("Original|ApplicationName"), extension, name))
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR,
                       XT("GRPFILE3DFBX::LoadHeader : no header with the application name"));
    return false;
  }
  // A name that fits neither leaves the application at OTHER, as set by Clean. The data cannot be
  // null, since FindNode matches on the name inside it.
  if (!name->data->value.Compare(XT("Maya"), false))
    application = GRPFILE3DFBX_APPLICATION_MAYA;
  else if (!name->data->value.Compare(XT("3ds Max"), false))
    application = GRPFILE3DFBX_APPLICATION_MAX;
  return true;
}

bool GRPFILE3DFBX::LoadObjectNames()
{
  if (!FindChild(XT("Objects"), root, objectsnode))
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("GRPFILE3DFBX::LoadObjectNames : no Objects block"));
    return false;
  }
  for (uint32_t index = 0; index < objectsnode->GetChildCount(); index++)
  {
    FBXData* data = objectsnode->GetChild(index)->data;
    // The table points at the labels inside the records and copies nothing. emplace keeps the
    // first label when an id occurs more than once.
    objectlabels.emplace(data->GetID(), &data->label);
  }
  return true;
}

bool GRPFILE3DFBX::LoadConnections()
{
  if (!FindChild(XT("Connections"), root, connectionsnode) || !connectionsnode->GetChildCount())
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("GRPFILE3DFBX::LoadConnections : no connections"));
    return false;
  }
  for (uint32_t index = 0; index < connectionsnode->GetChildCount(); index++)
  {
    FBXData* data = connectionsnode->GetChild(index)->data;
    CONNECTION connection;
    connection.child = data->GetID();
    // A temporary record, so that the parent's text turns into an id by the same GetID as the
    // child's.
    FBXData parent;
    parent.value.Set(data->label);
    connection.parent = parent.GetID();
    connection.property = &data->type;
    // The second letter tells what the child is attached to: "OO" goes to the object list, "OP"
    // and a name too short to tell go to the property list.
    if (data->name.GetSize() >= 2 && data->name.GetCharacter(1) == 'O')
    {
      objectconnections.push_back(connection);
      // A child with several parents keeps only the last one here; the list above holds them all.
      objectparents[connection.child] = connection.parent;
    }
    else
      propertyconnections.push_back(connection);
  }
  return true;
}
