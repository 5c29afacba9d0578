// The input manager: one device per type, updates in insertion order, and who deletes what.
#include "INPManager.h"
#include "INPDevice.h"
#include "INPTestSupport.h"

#include <functional>
#include <vector>

namespace
{
using inptest::INPTEST;

// A device that logs its updates and its destruction.
class TESTDEVICE : public INPDEVICE
{
public:
  TESTDEVICE(int32_t type, std::vector<int32_t>* log, bool enabled = true) : log(log)
  {
    SetType(type);
    SetEnabled(enabled);
  }
  ~TESTDEVICE() override { log->push_back(-GetType()); }
  bool SetScreen(GRPSCREEN*) override { return true; }
  bool Update() override
  {
    log->push_back(GetType());
    // A copy: the action may delete this device, and its action with it.
    if (std::function<void()> call = action)
      call();
    return false;
  }

  std::vector<int32_t>* log;
  std::function<void()> action;
};

class INPManagerTest : public INPTEST
{
protected:
  void SetUp() override
  {
    INPTEST::SetUp();
    manager = INPMANAGER::GetInstance();
    ASSERT_NE(manager, nullptr);
  }

  void TearDown() override
  {
    INPMANAGER::DelInstance();
    INPTEST::TearDown();
  }

  INPMANAGER* manager = nullptr;
  std::vector<int32_t> log;
};

TEST_F(INPManagerTest, OneManagerCreatedOnFirstUse)
{
  EXPECT_EQ(INPMANAGER::GetInstance(), manager);
  EXPECT_EQ(manager->GetNumberDevices(), 0u);
  EXPECT_FALSE(manager->Update());
}

TEST_F(INPManagerTest, UpdatesEveryDeviceOnceInInsertionOrder)
{
  ASSERT_TRUE(manager->AddDevice(new TESTDEVICE(INPDEVICE_TYPE_MOUSE, &log)));
  ASSERT_TRUE(manager->AddDevice(new TESTDEVICE(INPDEVICE_TYPE_KEYBOARD, &log)));
  // The devices answer false; the manager goes on and answers true.
  EXPECT_TRUE(manager->Update());
  EXPECT_EQ(log, (std::vector<int32_t>{2, 1}));
  EXPECT_EQ(manager->GetDeviceByIndex(0)->GetType(), INPDEVICE_TYPE_MOUSE);
  EXPECT_EQ(manager->GetDeviceByIndex(1)->GetType(), INPDEVICE_TYPE_KEYBOARD);
  EXPECT_EQ(manager->GetDeviceByIndex(2), nullptr);
  EXPECT_EQ(manager->GetDeviceByIndex(-1), nullptr);
}

TEST_F(INPManagerTest, SecondDeviceOfATypeIsRefused)
{
  TESTDEVICE* first = new TESTDEVICE(INPDEVICE_TYPE_KEYBOARD, &log);
  TESTDEVICE second(INPDEVICE_TYPE_KEYBOARD, &log);
  ASSERT_TRUE(manager->AddDevice(first));
  // Refused, and reported so: the second keyboard stays its creator's (here the test's) to delete.
  EXPECT_FALSE(manager->AddDevice(&second));
  EXPECT_NE(inptest::TraceLines().find("INPMANAGER::AddDevice"), std::string::npos);
  EXPECT_EQ(manager->GetNumberDevices(), 1u);
  EXPECT_EQ(manager->GetDevice(INPDEVICE_TYPE_KEYBOARD), first);
}

TEST_F(INPManagerTest, RefusesNullAndDisabledDevices)
{
  TESTDEVICE disabled(INPDEVICE_TYPE_MOUSE, &log, false);
  EXPECT_FALSE(manager->AddDevice(nullptr));
  EXPECT_FALSE(manager->AddDevice(&disabled));
  EXPECT_FALSE(manager->DelDevice(nullptr));
  EXPECT_FALSE(manager->DelDevice(&disabled));
  EXPECT_EQ(manager->GetNumberDevices(), 0u);
}

TEST_F(INPManagerTest, LookupsByTypeAndName)
{
  TESTDEVICE* mouse = new TESTDEVICE(INPDEVICE_TYPE_MOUSE, &log);
  ASSERT_TRUE(manager->AddDevice(mouse));
  EXPECT_EQ(manager->GetDevice(INPDEVICE_TYPE_MOUSE), mouse);
  EXPECT_EQ(manager->GetDevice(INPDEVICE_TYPE_KEYBOARD), nullptr);
  EXPECT_EQ(manager->GetDevice(3), nullptr);
  EXPECT_EQ(manager->GetDevice(XT("mouse")), nullptr);
}

TEST_F(INPManagerTest, DelDeviceUnregistersWithoutDeleting)
{
  TESTDEVICE mouse(INPDEVICE_TYPE_MOUSE, &log);
  TESTDEVICE other(INPDEVICE_TYPE_MOUSE, &log);
  ASSERT_TRUE(manager->AddDevice(&mouse));
  // Another device of the type is not removed, and the answer is true all the same.
  EXPECT_TRUE(manager->DelDevice(&other));
  EXPECT_EQ(manager->GetNumberDevices(), 1u);
  EXPECT_TRUE(manager->DelDevice(&mouse));
  EXPECT_EQ(manager->GetNumberDevices(), 0u);
  EXPECT_TRUE(log.empty());
}

TEST_F(INPManagerTest, DeleteAllDevicesDeletesThem)
{
  ASSERT_TRUE(manager->AddDevice(new TESTDEVICE(INPDEVICE_TYPE_MOUSE, &log)));
  EXPECT_TRUE(manager->DeleteAllDevices());
  EXPECT_EQ(log, (std::vector<int32_t>{-2}));
  EXPECT_EQ(manager->GetNumberDevices(), 0u);
  EXPECT_FALSE(manager->Update());
}

TEST_F(INPManagerTest, DelInstanceDeletesTheDevicesAndMayRunTwice)
{
  ASSERT_TRUE(manager->AddDevice(new TESTDEVICE(INPDEVICE_TYPE_KEYBOARD, &log)));
  ASSERT_TRUE(manager->AddDevice(new TESTDEVICE(INPDEVICE_TYPE_MOUSE, &log)));
  INPMANAGER::DelInstance();
  EXPECT_EQ(log, (std::vector<int32_t>{-1, -2}));
  INPMANAGER::DelInstance();
  EXPECT_EQ(log.size(), 2u);
}

// A device's update deletes, from within the manager's update, the manager, itself, the next device or
// the previous one (each taken off the manager first), or registers itself again: the update stops,
// touching nothing, once the manager went, updates each device still registered once and none that
// went, and the two frames after update whoever is registered then.
TEST_F(INPManagerTest, ADeviceUpdateMayDeleteOrRegisterAgainWhatTheUpdateWorksOn)
{
  // What the second device's update does: delete the manager, delete a device (by its place, the
  // second being the one updated), or register itself again.
  enum ACTION
  {
    MANAGER,
    DEVICE,
    REGISTEREDAGAIN
  };
  using LOG = std::vector<int32_t>;
  const struct
  {
    ACTION action;
    int device;
    const char* what;
    LOG frame;
    LOG after;
  } cases[] = {
      {MANAGER, -1, "the manager", {1, 2, -1, -2, -3}, {}},
      {DEVICE, 1, "the device being updated", {1, 2, -2, 3}, {1, 3}},
      {DEVICE, 2, "the next device", {1, 2, -3}, {1, 2}},
      {DEVICE, 0, "the previous device", {1, 2, -1, 3}, {2, 3}},
      {REGISTEREDAGAIN, -1, "the device being updated, registered again", {1, 2, 3}, {1, 3, 2}},
  };
  for (const auto& test : cases)
  {
    SCOPED_TRACE(test.what);
    log.clear();
    manager = INPMANAGER::GetInstance();
    ASSERT_NE(nullptr, manager);
    TESTDEVICE* devices[3];
    for (int32_t type = 1; type <= 3; type++)
    {
      devices[type - 1] = new TESTDEVICE(type, &log);
      ASSERT_TRUE(manager->AddDevice(devices[type - 1]));
    }
    bool acted = false;
    devices[1]->action = [&]
    {
      if (acted)
        return;
      acted = true;
      switch (test.action)
      {
      case MANAGER:
        INPMANAGER::DelInstance();
        break;
      case DEVICE:
        EXPECT_TRUE(INPMANAGER::GetInstance()->DelDevice(devices[test.device]));
        delete devices[test.device];
        break;
      case REGISTEREDAGAIN:
        EXPECT_TRUE(INPMANAGER::GetInstance()->DelDevice(devices[1]));
        EXPECT_TRUE(INPMANAGER::GetInstance()->AddDevice(devices[1]));
        break;
      }
    };

    EXPECT_TRUE(manager->Update());
    EXPECT_EQ(test.frame, log);
    for (int frame = 0; frame < 2; frame++)
    {
      log.clear();
      EXPECT_EQ(!test.after.empty(), INPMANAGER::GetInstance()->Update());
      EXPECT_EQ(test.after, log);
    }
    INPMANAGER::DelInstance();
  }
}
} // namespace
