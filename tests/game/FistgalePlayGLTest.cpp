// The game played from start to finish as a player would: the built program started beside the game's
// own resources in a 640 x 480 window, Space released on the title, then key holds walk the fighters
// together, the girl jabs, and the brute strikes until she is knocked out. The log tells what
// happened, the window's pixels show the fighters, the loser on the floor and the life bars at the
// widths the lives give, and openal-soft's wave output holds the fight music and the blows' sounds.
#include "ProgramTestSupport.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <optional>
#include <thread>

using namespace programtest;

namespace
{
const ::testing::Environment* const displayenvironment =
    ::testing::AddGlobalTestEnvironment(new DisplayEnvironment);

using namespace std::chrono_literals;

// The fight, as the game logs it.
constexpr const char* LOADED = "INFO    General    Loaded:bg.fbx";
constexpr const char* FIGHT = "INFO    General    Fight";
constexpr const char* KNOCKOUT = "INFO    General    Knock-out:girl";
constexpr int LIFE = 500;

// ---- The picture ----

// The first column of an area, from the left or from the right, in which two pictures differ in at
// least a third of the rows: the outer edge of what a fighter covers there; -1 if none.
int EdgeColumn(const PICTURE& a, const PICTURE& b, const AREA& area, bool fromleft)
{
  const int width = area.x1 - area.x0;
  for (int step = 0; step < width; step++)
  {
    const int x = fromleft ? area.x0 + step : area.x1 - 1 - step;
    if (Differing(a, b, {x, area.y0, x + 1, area.y1}) >= 1.0 / 3.0)
      return x;
  }
  return -1;
}

// The page's frames: 40 % of the window wide after a 3 pixel border, at 4 % and 56 % of it, their
// bars' middle row 31 pixels down.
constexpr float FRAMEWIDTH = 0.4f * WIDTH;
constexpr float LEFTFRAME = 0.04f * WIDTH + 3.0f;
constexpr float RIGHTFRAME = 0.56f * WIDTH + 3.0f;
constexpr int BARROW = 31;

bool IsGold(const PIXEL& pixel)
{
  return pixel[0] > 200 && pixel[1] > 150 && pixel[2] < 110;
}

bool IsRed(const PIXEL& pixel)
{
  return pixel[0] > 130 && pixel[1] < 70 && pixel[2] < 70;
}

// The pixels of the bar's colour along the frame's middle row: the bar's width on the screen.
int BarWidth(const PICTURE& picture, float frame, bool (*colour)(const PIXEL&))
{
  int count = 0;
  for (int x = static_cast<int>(frame); x < static_cast<int>(frame + FRAMEWIDTH); x++)
    count += colour(picture.At(x, BARROW)) ? 1 : 0;
  return count;
}

// ---- The sound ----

// Stereo sound at 44.1 kHz as one complex signal, left in the real part and right in the imaginary:
// the real part of the correlation of two such signals is the sum of both channels' correlations.
using SIGNAL = std::vector<std::complex<double>>;

// The 16-bit stereo samples of a wave file's data chunk.
SIGNAL ReadWave(const std::filesystem::path& file)
{
  std::ifstream in(file, std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  SIGNAL signal;
  size_t position = 12;
  while (bytes.size() >= 12 && position + 8 <= bytes.size())
  {
    const uint32_t size = bytes[position + 4] | bytes[position + 5] << 8 | bytes[position + 6] << 16 |
                          static_cast<uint32_t>(bytes[position + 7]) << 24;
    if (!memcmp(bytes.data() + position, "data", 4))
    {
      // The writer may end before it finishes the chunk's size.
      const size_t frames = std::min<size_t>(size, bytes.size() - position - 8) / 4;
      for (size_t frame = 0; frame < frames; frame++)
      {
        int16_t pair[2];
        memcpy(pair, bytes.data() + position + 8 + frame * 4, 4);
        signal.emplace_back(pair[0], pair[1]);
      }
      break;
    }
    position += 8 + size + (size & 1);
  }
  return signal;
}

// The sound file decoded by the ffmpeg tool to 16-bit stereo at 44.1 kHz.
SIGNAL Decode(const std::filesystem::path& file)
{
  const std::string command =
      std::string(OSTREL_FFMPEG) + " -v error -i '" + file.string() + "' -f s16le -ac 2 -ar 44100 -";
  SIGNAL signal;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe)
    return signal;
  int16_t pair[2];
  while (fread(pair, sizeof(pair), 1, pipe) == 1)
    signal.emplace_back(pair[0], pair[1]);
  pclose(pipe);
  return signal;
}

// In-place radix-2 transform of a power-of-two length; inverse without the 1/n.
void Transform(SIGNAL& data, bool inverse)
{
  const size_t n = data.size();
  for (size_t i = 1, j = 0; i < n; i++)
  {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1)
      j ^= bit;
    j ^= bit;
    if (i < j)
      std::swap(data[i], data[j]);
  }
  for (size_t length = 2; length <= n; length <<= 1)
  {
    const double angle = (inverse ? 2.0 : -2.0) * M_PI / static_cast<double>(length);
    const std::complex<double> unit(std::cos(angle), std::sin(angle));
    for (size_t start = 0; start < n; start += length)
    {
      std::complex<double> w(1.0, 0.0);
      for (size_t k = 0; k < length / 2; k++)
      {
        const std::complex<double> a = data[start + k];
        const std::complex<double> b = data[start + k + length / 2] * w;
        data[start + k] = a + b;
        data[start + k + length / 2] = a - b;
        w *= unit;
      }
    }
  }
}

// A recording searched for sounds: the best normalised correlation of a sound with any stretch of the
// recording (1 where the stretch is the sound alone at any volume, near 0 where it is unrelated).
class RECORDING
{
public:
  explicit RECORDING(const SIGNAL& samples) : length(samples.size())
  {
    size_t size = 1;
    while (size < 2 * length)
      size <<= 1;
    spectrum = samples;
    spectrum.resize(size);
    Transform(spectrum, false);
    energy.assign(length + 1, 0.0);
    for (size_t index = 0; index < length; index++)
      energy[index + 1] = energy[index] + std::norm(samples[index]);
  }

  // The best correlation and the sample where it starts; given a bar, the first place whose correlation
  // passes it, where there is one (a sound that repeats is found where it first played).
  std::pair<double, size_t> Find(const SIGNAL& sound, double bar = 1.0) const
  {
    if (sound.empty() || sound.size() > length)
      return {0.0, 0};
    SIGNAL product(sound);
    product.resize(spectrum.size());
    Transform(product, false);
    for (size_t index = 0; index < product.size(); index++)
      product[index] = spectrum[index] * std::conj(product[index]);
    Transform(product, true);
    double own = 0.0;
    for (const std::complex<double>& sample : sound)
      own += std::norm(sample);
    std::pair<double, size_t> best = {0.0, 0};
    for (size_t at = 0; at + sound.size() <= length; at++)
    {
      const double there = energy[at + sound.size()] - energy[at];
      if (there <= 0.0 || own <= 0.0)
        continue;
      const double value = product[at].real() / static_cast<double>(product.size()) / std::sqrt(own * there);
      if (value > bar)
        return {value, at};
      if (value > best.first)
        best = {value, at};
    }
    return best;
  }

private:
  size_t length;
  SIGNAL spectrum;
  std::vector<double> energy;
};

// Seconds of sound from a start, both in seconds.
SIGNAL Cut(const SIGNAL& sound, double start, double seconds)
{
  const size_t from = std::min(sound.size(), static_cast<size_t>(start * 44100));
  const size_t to = std::min(sound.size(), from + static_cast<size_t>(seconds * 44100));
  return SIGNAL(sound.begin() + static_cast<std::ptrdiff_t>(from),
                sound.begin() + static_cast<std::ptrdiff_t>(to));
}

// The gain that scales the sound to what the recording holds from the sample on.
double Gain(const SIGNAL& recording, const SIGNAL& sound, size_t at)
{
  double product = 0.0;
  double own = 0.0;
  for (size_t index = 0; index < sound.size() && at + index < recording.size(); index++)
  {
    product += (recording[at + index] * std::conj(sound[index])).real();
    own += std::norm(sound[index]);
  }
  return own > 0.0 ? product / own : 0.0;
}

// Takes the sound at the gain out of the recording from the sample on, over and over when it loops.
void Remove(SIGNAL& recording, const SIGNAL& sound, size_t at, double gain, bool loops)
{
  for (size_t index = at; index < recording.size() && (loops || index - at < sound.size()); index++)
    recording[index] -= gain * sound[(index - at) % sound.size()];
}

class FistgalePlayGLTest : public ProgramTest
{
protected:
  void SetUp() override
  {
    ProgramTest::SetUp();
    CopyGameResources();
    gametest::WriteWindowConfig(folder);
  }

  void TearDown() override
  {
    Xdotool({"keyup", "space", "Escape", "Right", "a", "b", "KP_0"});
    ProgramTest::TearDown();
  }

  // The last life the log gives the fighter ("brute" or "girl"); full life before any blow.
  int LoggedLife(const std::string& fighter) const
  {
    int life = LIFE;
    const std::string mark = "INFO    General    " + fighter + " life ";
    for (const std::string& line : LogLines())
    {
      const size_t at = line.find(mark);
      if (at != std::string::npos)
        life = std::atoi(line.c_str() + at + mark.size());
    }
    return life;
  }

  // A picture once it has not changed for two seconds: nothing moves any more, even at the slowest
  // frame rate a loaded machine gives.
  std::optional<PICTURE> Steady(Window window)
  {
    PICTURE shot;
    auto since = std::chrono::steady_clock::now();
    const bool steady = gametest::WaitFor(
        [&]
        {
          std::this_thread::sleep_for(100ms);
          PICTURE next = Screenshot(display, window);
          if (next.IsEmpty() || next.bytes != shot.bytes)
          {
            shot = std::move(next);
            since = std::chrono::steady_clock::now();
          }
          return !shot.IsEmpty() && std::chrono::steady_clock::now() - since > 2s;
        },
        PATIENCE);
    return steady ? std::optional<PICTURE>(shot) : std::nullopt;
  }

  // A picture between two readings of the log that give the same lives.
  PICTURE Settled(Window window, int& brute, int& girl)
  {
    PICTURE shot;
    gametest::WaitFor(
        [&]
        {
          brute = LoggedLife("brute");
          girl = LoggedLife("girl");
          shot = Screenshot(display, window);
          return LoggedLife("brute") == brute && LoggedLife("girl") == girl;
        });
    return shot;
  }

  // Keeps the picture for a person to look at when the test fails.
  void Keep(const PICTURE& picture, const std::string& name)
  {
    SavePicture(picture, folder.Root() / (name + ".png"));
    const char* keep = getenv("OSTREL_KEEP_SHOTS");
    if (keep && *keep)
      SavePicture(picture, std::filesystem::path(keep) / (name + ".png"));
  }

  // The bars' widths against the lives: the brute's damage on the left, the girl's life on the right.
  void ExpectBars(const PICTURE& picture, int brute, int girl)
  {
    const float left = (1.0f - static_cast<float>(brute) / LIFE) * FRAMEWIDTH;
    const float right = static_cast<float>(girl) / LIFE * FRAMEWIDTH;
    EXPECT_NEAR(left, BarWidth(picture, LEFTFRAME, IsRed), 2.0f) << "brute life " << brute;
    EXPECT_NEAR(FRAMEWIDTH - left, BarWidth(picture, LEFTFRAME, IsGold), 2.0f) << "brute life " << brute;
    EXPECT_NEAR(right, BarWidth(picture, RIGHTFRAME, IsGold), 2.0f) << "girl life " << girl;
    EXPECT_NEAR(FRAMEWIDTH - right, BarWidth(picture, RIGHTFRAME, IsRed), 2.0f) << "girl life " << girl;
  }
};
} // namespace

TEST_F(FistgalePlayGLTest, AScriptedFightEndsInAKnockOutSeenHeardAndLogged)
{
  const std::filesystem::path wave = folder.Root() / "fight.wav";
  Start({"ALSOFT_CONF=" + std::string(OSTREL_TEST_DATA) + "/sound/alsoft-wave.conf", "ALSOFT_DRIVERS",
         "WAVE_OUT=" + wave.string()});
  Window window = 0;
  ASSERT_TRUE(gametest::WaitFor([&] { return (window = FindGameWindow(display)) != 0; }, PATIENCE))
      << OutputTail();
  ASSERT_TRUE(gametest::WaitFor([&] { return LogHas(LOADED); }, PATIENCE)) << OutputTail();
  // The title shows once the window has drawn it: the load can end before the first frame is shown.
  PICTURE title;
  ASSERT_TRUE(gametest::WaitFor(
      [&]
      {
        title = Screenshot(display, window);
        return !title.IsEmpty() && WarmShare(title, TITLENAME) > 0.3;
      },
      PATIENCE));
  Keep(title, "title");

  ASSERT_TRUE(StartFight([&] { return LogHas(FIGHT); })) << OutputTail();
  // The arena replaces the title.
  PICTURE start;
  ASSERT_TRUE(WaitForTheArena(window, start)) << OutputTail();
  Keep(start, "start");
  // Full lives: no damage on the left, the whole life on the right.
  ExpectBars(start, LIFE, LIFE);

  // The start call ends before the first blow, so that the recording holds each apart.
  std::this_thread::sleep_for(3s);

  // Both walk towards each other until they have met, then the girl jabs until her jab lands. The limits
  // of the walk and of the fight only catch a game that hangs: how long either takes depends on the
  // frames the game gets.
  ASSERT_TRUE(WalkUntilAJabLands(window, start, [&] { return LoggedLife("brute") < LIFE; }))
      << "the fighters never met\n"
      << OutputTail();
  // With no key down nothing changes but the fighters' breathing once the blow's reaction is over.
  std::this_thread::sleep_for(2s);
  int brutehit = 0;
  int girlhit = 0;
  const PICTURE met = Settled(window, brutehit, girlhit);
  ASSERT_FALSE(met.IsEmpty());
  Keep(met, "met");
  EXPECT_EQ(0, (LIFE - brutehit) % 10) << "the girl's jab takes 10";
  EXPECT_EQ(LIFE, girlhit);
  ExpectBars(met, brutehit, girlhit);

  // The brute's hammer until she is down.
  ASSERT_TRUE(HoldUntil(
      {"KP_0"}, [&] { return LogHas(KNOCKOUT); }, std::chrono::steady_clock::now() + PATIENCE))
      << "no knock-out\n"
      << OutputTail();
  // Knock-out and victory hold their last poses.
  std::optional<PICTURE> end = Steady(window);
  ASSERT_TRUE(end.has_value());
  Keep(*end, "end");
  const int brute = LoggedLife("brute");
  EXPECT_EQ(0, LoggedLife("girl"));
  ExpectBars(*end, brute, 0);

  // Each fighter shows where it stands: at the start at x = -100 and 100 where the arena is empty
  // after they met, and between those places (at chest and head height from x = -60 to 60, below),
  // where the arena was empty at the start, once they met.
  const AREA brutestart = AreaOf(-106.0f, -94.0f, 30.0f, 60.0f);
  const AREA girlstart = AreaOf(94.0f, 106.0f, 30.0f, 60.0f);
  EXPECT_GT(Differing(start, met, brutestart), 0.4);
  EXPECT_GT(Differing(start, met, girlstart), 0.4);
  // Where they meet depends on the frames the game drew before the test saw them meet and let the walk
  // keys go, and on the brute's walk to the girl's jab, so it is measured, not expected at a given
  // place. The brute came from the
  // left: his back is the left edge of what the fighters cover at chest height once they met; the
  // girl's head the right edge of what they cover at head height.
  const AREA chest = AreaOf(-60.0f, 60.0f, 35.0f, 55.0f);
  const int back = EdgeColumn(start, met, chest, true);
  ASSERT_GE(back, 0) << "no fighter at chest height once they met";
  const AREA heads = AreaOf(-60.0f, 60.0f, 52.0f, 68.0f);
  const int nape = EdgeColumn(start, met, heads, false);
  ASSERT_GE(nape, 0) << "no fighter at head height once they met";
  // The winner still stands where they met.
  const AREA brutebody = {back, chest.y0, back + 20, chest.y1};
  EXPECT_GT(Differing(start, met, brutebody), 0.4);
  EXPECT_GT(Differing(start, *end, brutebody), 0.4);
  // The loser lies on the floor: where her head was once they met the arena shows as at the start,
  // and just over the floor more is covered than by the feet of two standing fighters.
  const AREA girlhead = {nape - 24, heads.y0, nape + 1, heads.y1};
  const AREA floor = AreaOf(-40.0f, 40.0f, 0.0f, 10.0f);
  EXPECT_GT(Differing(start, met, girlhead), 0.3);
  EXPECT_LT(Differing(start, *end, girlhead), 0.1);
  EXPECT_GT(Differing(start, *end, floor), Differing(start, met, floor) + 0.1);

  const int status = EndFight();
  ASSERT_NE(-1, status) << "the game did not end\n" << OutputTail();
  ASSERT_TRUE(WIFEXITED(status)) << status << OutputTail();
  EXPECT_EQ(0, WEXITSTATUS(status)) << OutputTail();

  // The log: the loads, then the fight, the blows, the knock-out and the end.
  const std::vector<std::string> lines = LogLines();
  const int brutefile = FindLine(lines, "INFO    General    Loaded:brute.xml");
  const int girlfile = FindLine(lines, "INFO    General    Loaded:girl.xml");
  const int arena = FindLine(lines, LOADED);
  const int fight = FindLine(lines, FIGHT);
  const int firstblow = FindLine(lines, "INFO    General    brute life 490");
  const int knockout = FindLine(lines, KNOCKOUT);
  const int closed = FindLine(lines, "INFO    General    Application closed by user.");
  EXPECT_NE(-1, brutefile);
  EXPECT_LT(brutefile, girlfile);
  EXPECT_LT(girlfile, arena);
  EXPECT_LT(arena, fight);
  EXPECT_LT(fight, firstblow);
  EXPECT_LT(firstblow, knockout);
  EXPECT_LT(knockout, closed);
  EXPECT_EQ(-1, FindLine(lines, "Failed"));
  EXPECT_EQ(-1, FindLine(lines, "brute life 0"));

  // The sound. The fight music is found whole in the recording, which gives where it started and how
  // loud it plays; taken out, with the start call, what is left of the fight is the blows' sounds:
  // the brute's reaction to the jab, the girl's to the hammer, and the start of her knock-out.
  SIGNAL recorded = ReadWave(wave);
  ASSERT_GT(recorded.size(), 44100u * 5);
  const std::filesystem::path sounds = std::filesystem::path(OSTREL_RESOURCES) / "sounds";
  const SIGNAL music = Decode(sounds / "FightMusic.ogg");
  ASSERT_GT(music.size(), 44100u * 10);
  {
    // A second of it after the start call, where no blow falls: of three, the best found. The music
    // loops, and a long fight holds it more than once: each second is found where it first played, and
    // the earliest start they give is where the music began.
    const RECORDING recording(recorded);
    double found = 0.0;
    ptrdiff_t begun = -1;
    double gain = 0.0;
    for (int second : {3, 6, 9})
    {
      const SIGNAL part = Cut(music, second, 1.0);
      const auto [value, at] = recording.Find(part, 0.99);
      found = std::max(found, value);
      const ptrdiff_t began = static_cast<ptrdiff_t>(at) - second * 44100;
      if (value <= 0.99 || (begun >= 0 && began >= begun))
        continue;
      begun = began;
      gain = Gain(recorded, part, at);
    }
    EXPECT_GT(found, 0.99);
    ASSERT_GE(begun, 0);
    Remove(recorded, music, static_cast<size_t>(begun), gain, true);
    // Nothing of the title is wanted: what came before the fight goes.
    std::fill(recorded.begin(), recorded.begin() + begun, std::complex<double>());
  }
  const SIGNAL call = Decode(sounds / "ReadyFight.ogg");
  {
    const RECORDING called(recorded);
    const auto [found, at] = called.Find(call);
    EXPECT_GT(found, 0.9) << "the start call";
    Remove(recorded, call, at, Gain(recorded, call, at), false);
  }
  // The knock-out's own start only: her fall's thud (the hammer's sound again) comes 23 to 35 frames
  // into it, and up to a frame or two sooner after the call when the frames are slow.
  const RECORDING blows(recorded);
  for (const auto& [name, seconds] :
       {std::pair{"hit1.ogg", 1.0}, std::pair{"hit2.ogg", 1.0}, std::pair{"ko.ogg", 0.4}})
  {
    const double found = blows.Find(Cut(Decode(sounds / name), 0.0, seconds)).first;
    EXPECT_GT(found, 0.9) << name;
  }
  // A blow nobody struck: the kick's sound is not there.
  EXPECT_LT(blows.Find(Decode(sounds / "hit3.ogg")).first, 0.7);
}
