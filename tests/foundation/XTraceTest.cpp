#include "XTrace.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{

std::mutex capturedMutex;
std::vector<std::string> captured;

// Every call the channel makes, in order.
void CaptureSink(const char* text, size_t size)
{
  std::lock_guard<std::mutex> hold(capturedMutex);
  captured.emplace_back(text, size);
}

class XTraceCapture : public testing::Test
{
protected:
  void SetUp() override
  {
    captured.clear();
    XTRACE::SetSink(CaptureSink);
  }
  void TearDown() override { XTRACE::SetSink(nullptr); }
};

} // namespace

TEST_F(XTraceCapture, PrintLevelSendsTheLineThenASeparateLineFeedWhateverTheLevel)
{
  for (int level = 0; level <= 4; level++)
  {
    captured.clear();
    XTRACE::PrintLevel(level, XT("Couldn't load %s"), XT("/data/tex/wall.png"));
    const std::vector<std::string> expected = {"Couldn't load /data/tex/wall.png", "\n"};
    EXPECT_EQ(captured, expected) << "level " << level;
  }
}

TEST_F(XTraceCapture, PrintLevelFormatsNumbersAndEncodesUtf8)
{
  // RFC 3629 examples: U+00E9 is C3 A9, U+20AC is E2 82 AC.
  XTRACE::PrintLevel(1, XT("Texture created: %s (%d x %d) %lld"), XT("caf\u00e9 \u20ac"), 640, 480,
                     static_cast<int64_t>(1) << 40);
  ASSERT_EQ(captured.size(), 2u);
  EXPECT_EQ(captured[0], "Texture created: caf\xC3\xA9 \xE2\x82\xAC (640 x 480) 1099511627776");
}

TEST_F(XTraceCapture, OutsideTextPassedAsArgumentIsNeverAFormat)
{
  XTRACE::PrintLevel(4, XT("%s"), XT("100% %s %n done"));
  ASSERT_EQ(captured.size(), 2u);
  EXPECT_EQ(captured[0], "100% %s %n done");
}

TEST_F(XTraceCapture, LinesFromManyThreadsAllArrive)
{
  constexpr int threads = 8;
  constexpr int lines = 200;
  std::vector<std::thread> workers;
  for (int worker = 0; worker < threads; worker++)
  {
    workers.emplace_back(
        [worker]
        {
          for (int line = 0; line < lines; line++)
          {
            XTRACE::PrintLevel(0, XT("worker %d line %d"), worker, line);
          }
        });
  }
  for (std::thread& worker : workers)
  {
    worker.join();
  }
  int feeds = 0;
  std::vector<int> perWorker(threads, 0);
  for (const std::string& call : captured)
  {
    if (call == "\n")
    {
      feeds++;
      continue;
    }
    int worker = -1;
    int line = -1;
    ASSERT_EQ(sscanf(call.c_str(), "worker %d line %d", &worker, &line), 2) << call;
    ASSERT_TRUE(worker >= 0 && worker < threads);
    perWorker[worker]++;
  }
  EXPECT_EQ(feeds, threads * lines);
  for (int count : perWorker)
  {
    EXPECT_EQ(count, lines);
  }
}

TEST(XTraceStandardError, WithoutASinkLinesGoToStandardError)
{
  XTRACE::SetSink(nullptr);
  testing::internal::CaptureStderr();
  XTRACE::PrintLevel(2, XT("Unable to find a suitable pixel format!!"));
  XTRACE::PrintLevel(0, XT("Creating %s"), XT("Scene"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Unable to find a suitable pixel format!!\nCreating Scene\n");
}
