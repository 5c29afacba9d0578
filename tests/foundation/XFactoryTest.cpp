// The abstract platform factory's defaults and global instance, and what the Linux factory makes.
#include "XFactory.h"
#include "XLinuxFactory.h"
#include "XMutex.h"
#include "XRand.h"
#include "XTimer.h"

#include <gtest/gtest.h>

// The base class is a usable object with neutral answers: its Create methods give null and its
// Delete methods false. A platform that does not override a pair therefore reports the service as
// unavailable, and callers have to test for null.
TEST(XFactoryTest, BareFactoryMakesNothingAndDeletesNothing)
{
  XFACTORY factory;
  EXPECT_EQ(factory.CreateTimer(), nullptr);
  EXPECT_EQ(factory.CreateDateTime(), nullptr);
  EXPECT_EQ(factory.CreateRand(), nullptr);
  EXPECT_EQ(factory.CreateFile(), nullptr);
  EXPECT_EQ(factory.CreateDir(), nullptr);
  EXPECT_EQ(factory.CreateSystem(), nullptr);
  EXPECT_EQ(factory.CreateConsole(), nullptr);
  EXPECT_EQ(factory.CreateMutex(), nullptr);
  EXPECT_EQ(factory.CreateThread(
                0, XT("name"), [](void*) {}, nullptr),
            nullptr);

  // The base must not delete what it is given: these pointers are not objects at all.
  int notMade = 0;
  EXPECT_FALSE(factory.DeleteTimer(reinterpret_cast<XTIMER*>(&notMade)));
  EXPECT_FALSE(factory.DeleteDateTime(reinterpret_cast<XDATETIME*>(&notMade)));
  EXPECT_FALSE(factory.DeleteRand(reinterpret_cast<XRAND*>(&notMade)));
  EXPECT_FALSE(factory.DeleteFile(reinterpret_cast<XFILE*>(&notMade)));
  EXPECT_FALSE(factory.DeleteDir(reinterpret_cast<XDIR*>(&notMade)));
  EXPECT_FALSE(factory.DeleteSystem(reinterpret_cast<XSYSTEM*>(&notMade)));
  EXPECT_FALSE(factory.DeleteConsole(reinterpret_cast<XCONSOLE*>(&notMade)));
  EXPECT_FALSE(factory.DeleteMutex(reinterpret_cast<XMUTEX*>(&notMade)));
  EXPECT_FALSE(factory.DeleteThread(0, reinterpret_cast<XTHREAD*>(&notMade)));
}

TEST(XFactoryTest, GlobalInstanceAndHardwareFlag)
{
  // The instance is one pointer shared by the whole process, while the factory below is a local
  // object. The old value has to be put back before the test ends, or later code would reach a
  // destroyed factory.
  XFACTORY* before = XFACTORY::GetInstance();
  XLINUXFACTORY factory;
  XFACTORY::SetInstance(&factory);
  EXPECT_EQ(XFACTORY::GetInstance(), &factory);
  XFACTORY::SetInstance(before);
  EXPECT_EQ(XFACTORY::GetInstance(), before);

  // Setting 0 and then 1 proves that the setter works whatever value the constructor chose, since
  // at least one of the two calls changes the flag.
  factory.SetHardwareLittleEndian(0);
  EXPECT_EQ(factory.GetHardwareLittleEndian(), 0);
  factory.SetHardwareLittleEndian(1);
  EXPECT_EQ(factory.GetHardwareLittleEndian(), 1);
}

TEST(XLinuxFactoryTest, DeletingNullFails)
{
  XLINUXFACTORY factory;
  EXPECT_FALSE(factory.DeleteTimer(nullptr));
  EXPECT_FALSE(factory.DeleteRand(nullptr));
  EXPECT_FALSE(factory.DeleteMutex(nullptr));
}

TEST(XLinuxFactoryTest, MakesWorkingObjects)
{
  XLINUXFACTORY factory;

  XTIMER* timer = factory.CreateTimer();
  ASSERT_NE(timer, nullptr);
  // The counter depends on the clock, so the test can only ask that it is not zero.
  EXPECT_NE(timer->GetMicroSecondsTickCounter(), 0u);
  EXPECT_TRUE(factory.DeleteTimer(timer));

  XRAND* rand = factory.CreateRand();
  ASSERT_NE(rand, nullptr);
  // A range of 7 to 7 has a single possible result, which makes a random generator testable with
  // an exact value and without a seed.
  EXPECT_EQ(rand->Between(7, 7), 7);
  EXPECT_TRUE(factory.DeleteRand(rand));

  XMUTEX* mutex = factory.CreateMutex();
  ASSERT_NE(mutex, nullptr);
  // The mutex is locked and released before it goes back to the factory, so it is not deleted
  // while held.
  EXPECT_TRUE(mutex->Lock());
  EXPECT_TRUE(mutex->UnLock());
  EXPECT_TRUE(factory.DeleteMutex(mutex));
}
