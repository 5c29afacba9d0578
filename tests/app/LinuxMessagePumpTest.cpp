// The in-process quit queue of the frame loop: exit type and mode of a quit, the first exit type that
// wins, and the end of the user's session (SIGTERM, SIGHUP) turned into a quit.
#include "LinuxMessagePump.h"

#include "AppTestSupport.h"

#include <csignal>

namespace
{
class LinuxMessagePumpTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    pump = LINUXMESSAGEPUMP::GetInstance();
    ASSERT_NE(pump, nullptr);
  }
  void TearDown() override { LINUXMESSAGEPUMP::DelInstance(); }

  // Takes every waiting message; the number taken.
  int Drain()
  {
    int count = 0;
    while (pump->Update())
      count++;
    return count;
  }

  LINUXMESSAGEPUMP* pump = nullptr;
};

volatile sig_atomic_t previoushandlercalls = 0;

void PreviousHandler(int)
{
  previoushandlercalls = previoushandlercalls + 1;
}
} // namespace

TEST_F(LinuxMessagePumpTest, SingletonIsCreatedOnFirstUseAndDeletedOnce)
{
  EXPECT_EQ(LINUXMESSAGEPUMP::GetInstance(), pump);
  EXPECT_TRUE(LINUXMESSAGEPUMP::DelInstance());
  EXPECT_FALSE(LINUXMESSAGEPUMP::DelInstance());
}

TEST_F(LinuxMessagePumpTest, EachUpdateTakesAtMostOneMessage)
{
  EXPECT_FALSE(pump->Update());
  pump->PostQuitMessage(0);
  pump->PostQuitMessage(0);
  EXPECT_TRUE(pump->Update());
  EXPECT_TRUE(pump->Update());
  EXPECT_FALSE(pump->Update());
}

TEST_F(LinuxMessagePumpTest, QuitCarriesTheExitTypeInItsLowBitsAndTheModeInItsHighWord)
{
  struct Case
  {
    uint32_t param;
    int32_t type;
    int32_t mode;
  };
  const Case cases[] = {
      {3, 3, 0},
      {4, 4, 0},
      {0x00020004, 4, 2},
      {0x0000FFF3, 3, 0},      // bits 4 to 15 belong to neither field
      {0xFFFF0001, 1, 0xFFFF}, // the mode is the whole high word
      {0x0003001F, 15, 3},
  };
  for (const Case& c : cases)
  {
    LINUXMESSAGEPUMP::DelInstance();
    pump = LINUXMESSAGEPUMP::GetInstance();
    pump->PostQuitMessage(c.param);
    EXPECT_TRUE(pump->Update());
    EXPECT_EQ(pump->GetExitType(), c.type) << std::hex << c.param;
    EXPECT_EQ(pump->GetExitMode(), c.mode) << std::hex << c.param;
  }
}

TEST_F(LinuxMessagePumpTest, QuitWithExitTypeZeroChangesNothing)
{
  pump->PostQuitMessage(0x00030000);
  EXPECT_TRUE(pump->Update());
  EXPECT_EQ(pump->GetExitType(), 0);
  EXPECT_EQ(pump->GetExitMode(), 0);
}

TEST_F(LinuxMessagePumpTest, FirstRecordedExitTypeWins)
{
  pump->PostQuitMessage(0);
  pump->PostQuitMessage(1);
  pump->PostQuitMessage(0x00010003);
  pump->PostQuitMessage(4);
  EXPECT_EQ(Drain(), 4);
  EXPECT_EQ(pump->GetExitType(), 1);
  EXPECT_EQ(pump->GetExitMode(), 0);
}

TEST_F(LinuxMessagePumpTest, SignalsOfTheSessionEndBecomeExitTypeFourWithModeZero)
{
  for (int signal : {SIGTERM, SIGHUP})
  {
    LINUXMESSAGEPUMP::DelInstance();
    pump = LINUXMESSAGEPUMP::GetInstance();
    ASSERT_TRUE(pump->Ini());
    EXPECT_FALSE(pump->Update());
    ASSERT_EQ(raise(signal), 0);
    // The handler only sets a flag: the quit appears in the frame loop.
    EXPECT_EQ(pump->GetExitType(), 0);
    EXPECT_TRUE(pump->Update());
    EXPECT_EQ(pump->GetExitType(), 4) << "signal " << signal;
    EXPECT_EQ(pump->GetExitMode(), 0);
    // One signal, one quit.
    EXPECT_FALSE(pump->Update());
    EXPECT_TRUE(pump->End());
  }
}

TEST_F(LinuxMessagePumpTest, EarlierCloseRequestKeepsItsExitTypeOverTheSessionEnd)
{
  ASSERT_TRUE(pump->Ini());
  pump->PostQuitMessage(LINUXEXITTYPE_CLOSEDBYUSER);
  ASSERT_EQ(raise(SIGTERM), 0);
  EXPECT_EQ(Drain(), 2);
  EXPECT_EQ(pump->GetExitType(), 3);
}

TEST_F(LinuxMessagePumpTest, EndRestoresTheHandlersThatWereThereBefore)
{
  struct sigaction action = {};
  action.sa_handler = PreviousHandler;
  sigemptyset(&action.sa_mask);
  struct sigaction saved[2] = {};
  ASSERT_EQ(sigaction(SIGTERM, &action, &saved[0]), 0);
  ASSERT_EQ(sigaction(SIGHUP, &action, &saved[1]), 0);

  ASSERT_TRUE(pump->Ini());
  ASSERT_TRUE(pump->End());
  previoushandlercalls = 0;
  ASSERT_EQ(raise(SIGTERM), 0);
  ASSERT_EQ(raise(SIGHUP), 0);
  EXPECT_EQ(previoushandlercalls, 2);
  EXPECT_FALSE(pump->Update());
  EXPECT_EQ(pump->GetExitType(), 0);

  // Deleting the queue restores them too.
  ASSERT_TRUE(pump->Ini());
  LINUXMESSAGEPUMP::DelInstance();
  pump = LINUXMESSAGEPUMP::GetInstance();
  ASSERT_EQ(raise(SIGHUP), 0);
  EXPECT_EQ(previoushandlercalls, 3);

  sigaction(SIGTERM, &saved[0], nullptr);
  sigaction(SIGHUP, &saved[1], nullptr);
}

TEST_F(LinuxMessagePumpTest, WindowsAreAddedOnceAndNeedADisplayAndAProcedure)
{
  // Nothing here talks to a display: the pointer is only a key.
  _XDisplay* display = reinterpret_cast<_XDisplay*>(this);
  auto procedure = [](void*, _XEvent*) {};
  EXPECT_FALSE(pump->AddWindow(nullptr, 5, procedure, nullptr));
  EXPECT_FALSE(pump->AddWindow(display, 5, nullptr, nullptr));
  EXPECT_TRUE(pump->AddWindow(display, 5, procedure, nullptr));
  EXPECT_FALSE(pump->AddWindow(display, 5, procedure, nullptr));
  EXPECT_TRUE(pump->AddWindow(display, 6, procedure, nullptr));
  EXPECT_TRUE(pump->RemoveWindow(display, 5));
  EXPECT_FALSE(pump->RemoveWindow(display, 5));
  EXPECT_TRUE(pump->RemoveWindow(display, 6));
}
