// Hostile ZEF files. A fixture holding every section type the writer makes is cut at every length and
// changed at thousands of seeded places: each read fails cleanly or loads, and no single allocation is
// larger than the file's bytes can describe. Crafted sections with counts, indices, channels or sizes
// that would overrun are refused by name.
#include "ZEFSceneFixture.h"
#include "ZEFSectionWalker.h"

#include "../foundation/TraceCapture.h"

#include <atomic>
#include <cstdlib>
#include <functional>
#include <new>

// Every allocation of the program goes through here, so that a read can be measured.
namespace
{
std::atomic<bool> measuring{false};
std::atomic<size_t> largest{0};

void* Allocate(size_t size)
{
  if (measuring.load(std::memory_order_relaxed) && size > largest.load(std::memory_order_relaxed))
    largest.store(size, std::memory_order_relaxed);
  return std::malloc(size ? size : 1);
}

// Not inlined into the operator delete that calls it: the compiler would then see free() given a
// block that new returned, and warn, not knowing that this new is malloc's.
[[gnu::noinline]] void Free(void* block)
{
  std::free(block);
}
} // namespace

void* operator new(size_t size)
{
  if (void* block = Allocate(size))
    return block;
  throw std::bad_alloc();
}
void* operator new[](size_t size)
{
  return operator new(size);
}
void* operator new(size_t size, const std::nothrow_t&) noexcept
{
  return Allocate(size);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
  return Allocate(size);
}
void operator delete(void* block) noexcept
{
  Free(block);
}
void operator delete[](void* block) noexcept
{
  Free(block);
}
void operator delete(void* block, size_t) noexcept
{
  Free(block);
}
void operator delete[](void* block, size_t) noexcept
{
  Free(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept
{
  Free(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept
{
  Free(block);
}

namespace
{
using zeftest::SCENEPARTS;
using zeftest::ZEFWALKER;

// The largest single allocation a file of size bytes may cause: a vertex record (232 bytes) for every
// 8 bytes of texture coordinates, and the engine's own objects (a skin holds 4 KB of matrices).
size_t AllocationBound(size_t size)
{
  return 32 * size + 16384;
}

uint32_t Get32(const std::vector<uint8_t>& bytes, size_t at)
{
  uint32_t value;
  memcpy(&value, &bytes[at], 4);
  return value;
}

void Put32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
  memcpy(&bytes[at], &value, 4);
}

void Put16(std::vector<uint8_t>& bytes, size_t at, uint16_t value)
{
  memcpy(&bytes[at], &value, 2);
}

// Offset just after the STR that starts at the offset.
size_t AfterString(const std::vector<uint8_t>& bytes, size_t at)
{
  return at + 2 + 2 * (bytes[at] | (bytes[at + 1] << 8));
}

class GRPFile3DZEFHostileTest : public zeftest::ZEFSceneFixture
{
protected:
  void SetUp() override
  {
    ZEFSceneFixture::SetUp();
    SCENEPARTS parts = BuildObject();
    fixture = Save(SceneWith(parts.object));
    scene.reset();
    ResetMaterials();
    ASSERT_FALSE(fixture.empty());
  }

  // Reads the bytes into a new object, measuring the largest allocation; whatever was read is deleted
  // with the libraries' new entries. Whether an object came back.
  bool Attempt(const std::vector<uint8_t>& bytes)
  {
    largest = 0;
    measuring = true;
    GRPFILE3DZEF* reader = new GRPFILE3DZEF();
    GRPOBJECT* object = reader->Load(bytes.data(), bytes.size());
    delete reader;
    measuring = false;
    EXPECT_LE(largest.load(), AllocationBound(bytes.size())) << bytes.size() << " bytes";
    delete object;
    ResetMaterials();
    return object != nullptr;
  }

  std::vector<uint8_t> fixture;
};

TEST_F(GRPFile3DZEFHostileTest, TheFuzzSeedIsTheFixtureSceneAsAnotherProcessSavesIt)
{
  // The seed names its image and its font without the temporary folder, so that every process writes
  // the same bytes: the font is loaded by a path relative to the resource root.
  ResetFonts();
  const std::filesystem::path here = std::filesystem::current_path();
  std::filesystem::current_path(root);
  GRPFONT* font = RegisterFont("fonts/tiny.ttf");
  std::filesystem::current_path(here);
  ASSERT_NE(font, nullptr);
  SCENEPARTS parts = BuildObject();
  parts.texture->SetFileName(XSTRING(XT("textures\\wall.bmp")));
  const std::vector<uint8_t> bytes = Save(SceneWith(parts.object), "seed.zef");
  scene.reset();
  ResetMaterials();
  const std::vector<uint8_t> seed = filetest::ReadBytes(std::filesystem::path(OSTREL_RESOURCES) / ".." /
                                                        "fuzz" / "corpus" / "GRPFile3DZEFFuzz" / "scene.zef");
  EXPECT_TRUE(bytes == seed) << "the seed no longer is what the writer makes: save the fixture scene again";
  ASSERT_TRUE(Attempt(seed));
}

TEST_F(GRPFile3DZEFHostileTest, EveryPrefixOfTheFixtureFailsCleanly)
{
  ZEFWALKER walker(fixture);
  ASSERT_TRUE(walker.Walk());
  EXPECT_LT(fixture.size(), 8192u) << "a fixture of a few KB";
  XTRACE::SetSink([](const char*, size_t) {});
  for (size_t size = 0; size < fixture.size(); size++)
  {
    const std::vector<uint8_t> prefix(fixture.begin(), fixture.begin() + size);
    EXPECT_FALSE(Attempt(prefix)) << "a prefix of " << size << " bytes loaded";
  }
  EXPECT_TRUE(Attempt(fixture));
}

TEST_F(GRPFile3DZEFHostileTest, SeededByteFlipsFailCleanlyOrLoad)
{
  XTRACE::SetSink([](const char*, size_t) {});
  uint32_t state = 20260327u;
  auto next = [&state]()
  {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  };
  int loaded = 0;
  const int attempts = 3000;
  for (int attempt = 0; attempt < attempts; attempt++)
  {
    std::vector<uint8_t> changed = fixture;
    const int flips = 1 + next() % 4;
    for (int flip = 0; flip < flips; flip++)
      changed[next() % changed.size()] ^= static_cast<uint8_t>(1 + next() % 255);
    loaded += Attempt(changed) ? 1 : 0;
  }
  // Flips in values (floats, names) leave files that still load; flips in counts and sizes do not.
  EXPECT_GT(loaded, 0);
  EXPECT_LT(loaded, attempts);
}

// One change to the fixture, and the trace line its refusal gives.
struct CRAFTED
{
  const char* what;
  std::function<void(std::vector<uint8_t>&, const ZEFWALKER&)> change;
  const char* traced;
};

TEST_F(GRPFile3DZEFHostileTest, CraftedSectionsThatWouldOverrunAreRefused)
{
  // The body's mesh after its name: the reference flag, the channel count and channels, then the face
  // count (4 bytes), the vertices per face (1), the index count (4) and the indices.
  auto mesh = [](const std::vector<uint8_t>& bytes, const ZEFWALKER& walker)
  { return AfterString(bytes, walker.Find(11) + 5); };
  const CRAFTED cases[] = {
      {"the index count of every byte",
       [&](std::vector<uint8_t>& b, const ZEFWALKER& w)
       {
         const size_t at = mesh(b, w);
         Put32(b, at + 2 + b[at + 1] + 5, 0xFFFFFFFFu);
       },
       "section 11 has more indices than bytes"},
      {"an index past the vertices",
       [&](std::vector<uint8_t>& b, const ZEFWALKER& w)
       {
         const size_t at = mesh(b, w);
         Put32(b, at + 2 + b[at + 1] + 9, 4);
       },
       "section 11 has an index past its vertices"},
      {"an index past 16 bits",
       [&](std::vector<uint8_t>& b, const ZEFWALKER& w)
       {
         const size_t at = mesh(b, w);
         Put32(b, at + 2 + b[at + 1] + 9, 65536);
       },
       "section 11 has an index past 16 bits"},
      {"a face count of every byte",
       [&](std::vector<uint8_t>& b, const ZEFWALKER& w)
       {
         const size_t at = mesh(b, w);
         Put32(b, at + 2 + b[at + 1], 0x7FFFFFFFu);
       },
       "section 11 has more faces than bytes"},
      {"the reference flag", [&](std::vector<uint8_t>& b, const ZEFWALKER& w) { b[mesh(b, w)] = 1; },
       "section 11 has the reference flag set"},
      {"channel 19 in the channel list",
       [&](std::vector<uint8_t>& b, const ZEFWALKER& w)
       {
         const size_t at = mesh(b, w);
         b[at + 2] = 19;
       },
       "section 11 has a channel twice or past 18"},
      {"a channel listed twice",
       [&](std::vector<uint8_t>& b, const ZEFWALKER& w)
       {
         const size_t at = mesh(b, w);
         b[at + 3] = b[at + 2];
       },
       "section 11 has a channel twice or past 18"},
      {"a layer of four position components",
       [](std::vector<uint8_t>& b, const ZEFWALKER& w) { b[AfterString(b, w.Find(12) + 9) + 2] = 4; },
       "a channel its mesh does not list, or a wrong width"},
      {"a layer for channel 19",
       [](std::vector<uint8_t>& b, const ZEFWALKER& w) { Put32(b, w.Find(12) + 5, 19); },
       "a channel its mesh does not list, or a wrong width"},
      {"a later layer with fewer vertices",
       [](std::vector<uint8_t>& b, const ZEFWALKER& w) { Put16(b, AfterString(b, w.Find(12, 1) + 9), 3); },
       "another vertex count than its mesh"},
      // Also the last layer of the last mesh, whose failure leaves the sections after it in place: a
      // mesh kept without it would list a channel whose values never came.
      {"the last layer, well framed, with fewer vertices",
       [](std::vector<uint8_t>& b, const ZEFWALKER& w) { Put16(b, AfterString(b, w.Find(12, 8) + 9), 3); },
       "another vertex count than its mesh"},
      {"an element with two meshes",
       [](std::vector<uint8_t>& b, const ZEFWALKER& w) { b[AfterString(b, w.Find(10) + 9) + 26] = 2; },
       "more than one mesh, deformer or skin"},
      {"link records of every byte",
       [](std::vector<uint8_t>& b, const ZEFWALKER& w) { Put32(b, w.GetPropertyOffset(), 0x10000000u); },
       "more link records than bytes"},
      {"dictionary entries of every byte",
       [](std::vector<uint8_t>& b, const ZEFWALKER& w) { Put32(b, w.Find(3) + 5, 0x20000000u); },
       "more entries than bytes"},
      {"key times past the curve",
       [](std::vector<uint8_t>& b, const ZEFWALKER& w)
       { Put16(b, AfterString(b, w.Find(25) + 9) + 1, 0xFFFF); },
       "more keys than bytes"},
      {"cluster vertex indices of every byte",
       [](std::vector<uint8_t>& b, const ZEFWALKER& w)
       { Put32(b, AfterString(b, w.Find(19) + 9), 0x40000000u); },
       "more vertex indices than bytes"},
      {"animation bindings past the node",
       [](std::vector<uint8_t>& b, const ZEFWALKER& w)
       {
         const size_t target = AfterString(b, w.Find(26) + 9);
         Put16(b, AfterString(b, target) + 1, 0xFFFF);
       },
       "more bindings than bytes"},
      {"user properties past the section",
       [](std::vector<uint8_t>& b, const ZEFWALKER& w) { Put16(b, w.Find(53, 1) + 7, 0xFFFF); },
       "more entries than bytes"},
      {"a size smaller than its header",
       [](std::vector<uint8_t>& b, const ZEFWALKER& w) { Put32(b, w.Find(13) + 1, 5); },
       "its fields cut short"},
      {"a size past the file",
       [](std::vector<uint8_t>& b, const ZEFWALKER& w) { Put32(b, w.Find(13) + 1, 0x00FFFFFFu); },
       "a size outside the file"},
      {"a wrong object type byte", [](std::vector<uint8_t>& b, const ZEFWALKER& w) { b[w.Find(9)] = 10; },
       "ZEFOBJECT_BUILDER::ReadBlock Unexpected Section! : 10"},
      {"a second font in the header", [](std::vector<uint8_t>& b, const ZEFWALKER&) { b[6] = 2; },
       "ZEFFONT_BUILDER::ReadBlock Unexpected Section"},
      {"a font attribute that is no number",
       [](std::vector<uint8_t>& b, const ZEFWALKER& w)
       { Put32(b, AfterString(b, AfterString(b, w.Find(54) + 9)) + 1, 0x7FC00000u); },
       "an attribute that is not a finite number"},
      {"a second logic in the object",
       [](std::vector<uint8_t>& b, const ZEFWALKER& w) { Put16(b, AfterString(b, w.Find(9) + 9) + 8, 2); },
       "ZEF_SECTION_LOGIC Unexpected Section! : 41"},
      {"a third controller in the logic",
       [](std::vector<uint8_t>& b, const ZEFWALKER& w) { b[AfterString(b, w.Find(30) + 9)] = 3; },
       "ZEF_SECTION_LOGIC_CONTROLLER Unexpected Section! : 41"},
      {"commands of every byte",
       [](std::vector<uint8_t>& b, const ZEFWALKER& w)
       { Put32(b, AfterString(b, w.Find(31) + 9) + 12, 0xFFFFFFFFu); },
       "more commands than bytes"},
      {"overlay statuses past the controller",
       [](std::vector<uint8_t>& b, const ZEFWALKER& w)
       { Put32(b, AfterString(b, w.Find(31) + 9) + 16 + 12, 0x0FFFFFFFu); },
       "more overlay statuses than bytes"},
      {"two commands of one id",
       [](std::vector<uint8_t>& b, const ZEFWALKER& w)
       {
         const size_t commands = AfterString(b, w.Find(31) + 9) + 16;
         Put32(b, commands + 16, Get32(b, commands));
       },
       "the id of a command read before"},
      {"accepted states past the state",
       [](std::vector<uint8_t>& b, const ZEFWALKER& w)
       { Put32(b, AfterString(b, w.Find(33) + 9) + 8, 0x3FFFFFFFu); },
       "more accepted states than bytes"},
      {"two states of one id",
       [](std::vector<uint8_t>& b, const ZEFWALKER& w)
       { Put32(b, AfterString(b, w.Find(33, 1) + 9), Get32(b, AfterString(b, w.Find(33) + 9))); },
       "the id of a state read before"},
      {"valid states past the overlay",
       [](std::vector<uint8_t>& b, const ZEFWALKER& w)
       { Put32(b, AfterString(b, w.Find(34) + 9) + 5, 0x3FFFFFFFu); },
       "more ids than bytes"},
      {"linked overlays past the overlay",
       [](std::vector<uint8_t>& b, const ZEFWALKER& w)
       { Put32(b, AfterString(b, w.Find(34) + 9) + 17, 0x1FFFFFFFu); },
       "more ids than bytes"},
      {"two overlays of one stack",
       [](std::vector<uint8_t>& b, const ZEFWALKER& w)
       { Put32(b, AfterString(b, w.Find(34, 1) + 9), Get32(b, AfterString(b, w.Find(34) + 9))); },
       "the stack id of an overlay read before"},
      {"two stacks of one id",
       [](std::vector<uint8_t>& b, const ZEFWALKER& w)
       { Put32(b, AfterString(b, w.Find(23, 1) + 9), Get32(b, AfterString(b, w.Find(23) + 9))); },
       "the id of a stack read before"},
      {"two morph targets of one id",
       [](std::vector<uint8_t>& b, const ZEFWALKER& w)
       { Put32(b, w.Find(17, 1) + 2, Get32(b, w.Find(17) + 2)); },
       "the id of another target"},
  };
  ZEFWALKER walker(fixture);
  ASSERT_TRUE(walker.Walk());
  for (const CRAFTED& crafted : cases)
  {
    SCOPED_TRACE(crafted.what);
    std::vector<uint8_t> bytes = fixture;
    crafted.change(bytes, walker);
    tracecapture::StartCapture();
    EXPECT_FALSE(Attempt(bytes));
    EXPECT_TRUE(tracecapture::Traced(crafted.traced)) << tracecapture::TracedText();
  }
}
} // namespace
