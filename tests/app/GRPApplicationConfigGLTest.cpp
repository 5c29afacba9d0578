// The application's configuration read on displays of the test's own: a window side wider or higher
// than the desktop takes its default in the one line of the other unusable sizes, whose range names
// the desktop's side, and the file is written back with it; full screen shows the desktop whatever
// the sides, which are kept as far as X allows them.
#include "GRPApplicationConfig.h"
#include "XPathsManager.h"

#include "AppTestSupport.h"
#include "ApplicationTestSupport.h"
#include "XServerTestSupport.h"

#include <string>
#include <utility>
#include <vector>

namespace
{
const ::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new FactoryEnvironment);

class GRPApplicationConfigGLTest : public ::testing::Test
{
protected:
  void TearDown() override { XPATHSMANAGER::DelInstance(); }

  // Window settings as the file gives them, the sides the configuration keeps and the keys told in
  // a line, each with the largest side the line's range names.
  struct SIZECASE
  {
    std::string full;
    std::string width;
    std::string height;
    int32_t keptwidth;
    int32_t keptheight;
    std::vector<std::pair<std::string, int32_t>> told;
  };

  // For each case, the configuration read twice from a file with those settings on the display
  // named: both keep the sides expected; the first tells each key that took its default in one line
  // and writes the file back with it, so that the second reads it without a word.
  void ExpectTheSidesKept(const std::string& display, const std::vector<SIZECASE>& cases)
  {
    DisplayVariable own(display);
    const std::string file = (folder.Resources() / "tester.ini").string();
    for (const SIZECASE& item : cases)
    {
      SCOPED_TRACE("isfull=" + item.full + " resolutionx=" + item.width + " resolutiony=" + item.height);
      folder.Write("tester.ini", "[screen]\r\nisfull=" + item.full + "\r\nresolutionx=" + item.width +
                                     "\r\nresolutiony=" + item.height + "\r\n");
      for (int start = 0; start < 2; start++)
      {
        SCOPED_TRACE(start == 0 ? "first start" : "second start");
        XPATHSMANAGER::GetInstance()->AddPathSection(XPATHSMANAGERSECTIONTYPE_ROOT,
                                                     XPATH((folder.Resources().string() + "/").c_str()));
        TraceCapture trace;
        GRPAPPLICATIONCONFIG config(u"tester");
        EXPECT_EQ(item.keptwidth, config.GetResolutionX());
        EXPECT_EQ(item.keptheight, config.GetResolutionY());
        std::vector<std::string> expected;
        for (const auto& [key, largest] : item.told)
        {
          const int32_t taken = key == "resolutionx" ? item.keptwidth : item.keptheight;
          const std::string value = key == "resolutionx" ? item.width : item.height;
          if (start == 0)
            expected.push_back("GRPAPPLICATIONCONFIG::Load: [" + file + "] " + key + "=" + value +
                               " is no window size (1 to " + std::to_string(largest) + "); " +
                               std::to_string(taken) + " is taken instead");
        }
        EXPECT_EQ(expected, trace.GetLines());
        EXPECT_EQ(Upper(ConfigText(item.full, 0, 0, item.keptwidth, item.keptheight, "yes", 100)),
                  Upper(folder.Read("tester.ini")));
      }
    }
  }

  ProgramFolder folder;
};
} // namespace

// The sides of the desktop are the largest a window keeps; the line of a side beyond them names
// the desktop's side on that axis, whatever X would allow. Full screen shows the desktop: its sides
// are kept up to the largest X allows, and that is the range its line names.
TEST_F(GRPApplicationConfigGLTest, WindowSidesBeyondTheDesktopTakeTheirDefaults)
{
  OwnXServer server("1280x720x24");
  ASSERT_FALSE(server.GetName().empty()) << "Xvfb could not be started";
  ExpectTheSidesKept(server.GetName(),
                     {
                         {"no", "16384", "16384", 1280, 720, {{"resolutionx", 1280}, {"resolutiony", 720}}},
                         {"no", "16383", "16383", 1280, 720, {{"resolutionx", 1280}, {"resolutiony", 720}}},
                         {"no", "1280", "16384", 1280, 720, {{"resolutiony", 720}}},
                         {"no", "1281", "480", 1280, 480, {{"resolutionx", 1280}}},
                         {"no", "640", "721", 640, 720, {{"resolutiony", 720}}},
                         {"no", "32767", "480", 1280, 480, {{"resolutionx", 1280}}},
                         {"no", "32768", "480", 1280, 480, {{"resolutionx", 1280}}},
                         {"no", "0", "480", 1280, 480, {{"resolutionx", 1280}}},
                         // The desktop's sides themselves are kept.
                         {"no", "1280", "720", 1280, 720, {}},
                         {"no", "1", "1", 1, 1, {}},
                         {"yes", "16384", "16384", 16384, 16384, {}},
                         {"yes", "32767", "32767", 32767, 32767, {}},
                         {"yes", "32768", "480", 1280, 480, {{"resolutionx", 32767}}},
                         {"yes", "640", "-5", 640, 720, {{"resolutiony", 32767}}},
                     });
}

// On a desktop smaller than the default window, a side beyond the desktop still takes the default,
// and the default itself is kept without a word, at this start and every later one.
TEST_F(GRPApplicationConfigGLTest, TheDefaultSidesAreKeptOnADesktopSmallerThanThem)
{
  OwnXServer server("1024x600x24");
  ASSERT_FALSE(server.GetName().empty()) << "Xvfb could not be started";
  ExpectTheSidesKept(server.GetName(),
                     {
                         {"no", "1280", "720", 1280, 720, {}},
                         {"no", "1100", "700", 1280, 720, {{"resolutionx", 1024}, {"resolutiony", 600}}},
                         {"no", "1024", "600", 1024, 600, {}},
                     });
}
