// The screen base: its events with the publisher, the size it announces and the values it stores.
#include "GRPScreen.h"
#include "GRPXEvent.h"
#include "XObserver.h"
#include "XPublisher.h"

#include "AppTestSupport.h"
#include "../graphics/render/WindowlessScreen.h"

#include <utility>
#include <vector>

namespace
{
// Checks the GRPSCREEN base through WINDOWLESSSCREEN. A screen registers its event types with the
// XPUBLISHER singleton, and SetSize sends its announcement through that to the subscribed
// EventJournal, which records what arrived. The fixture deletes the publisher after each test, so
// registrations do not carry over.
const ::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new FactoryEnvironment);

class EventJournal : public XOBSERVER
{
public:
  void HandleEvent(XEVENT* event) override
  {
    // The cast is unchecked, so subscribe this journal only to events that are GRPXEVENT objects.
    GRPXEVENT* sized = static_cast<GRPXEVENT*>(event);
    types.push_back(event->GetType());
    sizes.emplace_back(sized->GetWidth(), sized->GetHeight());
    // Read during delivery to prove the order: after SetSize(1024, 768) and SetSize(1, 2) it holds
    // 1, whereas announcing before storing would leave 1024.
    widthseen = subject ? subject->GetWidth() : 0;
  }

  GRPSCREEN* subject = nullptr;
  std::vector<uint32_t> types;
  std::vector<std::pair<int32_t, int32_t>> sizes;
  uint32_t widthseen = 0;
};

class GRPScreenTest : public ::testing::Test
{
protected:
  // Runs after the test body, when screens local to it have already been destroyed.
  void TearDown() override { XPUBLISHER::DelInstance(); }
};
} // namespace

TEST_F(GRPScreenTest, ConstructionRegistersTheThreeEventTypesAndDestructionRemovesThem)
{
  WINDOWLESSSCREEN* screen = new WINDOWLESSSCREEN();
  XPUBLISHER* publisher = XPUBLISHER::GetInstance();
  // A pair that is already registered is refused, so false here shows that the constructor
  // registered it.
  for (uint32_t type : {0x2003u, 0x2004u, 0x2005u})
    EXPECT_FALSE(publisher->RegisterEvent(type, screen)) << std::hex << type << " is not registered";
  // The counter-check: a type the screen did not register is accepted, so the refusals above are
  // not general.
  EXPECT_TRUE(publisher->RegisterEvent(0x2006, screen));
  EXPECT_TRUE(publisher->DeRegisterEvent(0x2006, screen));

  // The publisher keeps the subject's address as a key only.
  XSUBJECT* const subject = screen;
  // The base pointer is taken before the delete, while the conversion from the derived class is
  // still valid.
  delete screen;
  // The pairs are gone: registering them again works.
  for (uint32_t type : {0x2003u, 0x2004u, 0x2005u})
  {
    EXPECT_TRUE(publisher->RegisterEvent(type, subject)) << std::hex << type;
    publisher->DeRegisterEvent(type, subject);
  }
}

TEST_F(GRPScreenTest, SetSizeStoresTheSizeThenAnnouncesItWithEvent2004)
{
  WINDOWLESSSCREEN screen;
  EventJournal journal;
  journal.subject = &screen;
  ASSERT_TRUE(journal.SubscribeEvent(0x2004, &screen));
  EXPECT_TRUE(screen.SetSize(1024, 768));
  EXPECT_TRUE(screen.SetSize(1, 2));
  EXPECT_EQ(journal.types, (std::vector<uint32_t>{0x2004, 0x2004}));
  EXPECT_EQ(journal.sizes, (std::vector<std::pair<int32_t, int32_t>>{{1024, 768}, {1, 2}}));
  // Listeners see the new size on the screen itself.
  EXPECT_EQ(journal.widthseen, 1u);
  EXPECT_EQ(screen.GetWidth(), 1u);
  EXPECT_EQ(screen.GetHeight(), 2u);
  // The journal is declared after the screen and so destroyed first; it unsubscribes while both
  // still exist.
  EXPECT_TRUE(journal.UnSubscribeEvent(0x2004, &screen));
}

TEST_F(GRPScreenTest, DefaultsAndStoredValues)
{
  WINDOWLESSSCREEN screen;
  EXPECT_FALSE(screen.IsCreated());
  EXPECT_FALSE(screen.IsFullScreen());
  EXPECT_EQ(screen.GetHandle(), nullptr);
  EXPECT_EQ(screen.GetDPI(), 0.0f);
  EXPECT_EQ(screen.GetPositionX(), 0);
  EXPECT_EQ(screen.GetPositionY(), 0);

  screen.SetFullScreen(true);
  screen.SetPosition(-3, 9);
  screen.SetDPI(96.0f);
  // The last argument, 8, is the mode, read back below as GRPPROPERTYMODE_RGBA; the position, DPI
  // and full screen flag set before must survive this call.
  EXPECT_TRUE(screen.SetProperties(320, 200, 5, 8));
  EXPECT_TRUE(screen.IsFullScreen());
  EXPECT_EQ(screen.GetPositionX(), -3);
  EXPECT_EQ(screen.GetPositionY(), 9);
  EXPECT_EQ(screen.GetDPI(), 96.0f);
  EXPECT_EQ(screen.GetWidth(), 320u);
  EXPECT_EQ(screen.GetHeight(), 200u);
  EXPECT_EQ(screen.GetImageField(), 5);
  EXPECT_EQ(screen.GetMode(), GRPPROPERTYMODE_RGBA);

  // The base's resize changes nothing and succeeds.
  EXPECT_TRUE(screen.Resize(10, 10));
  EXPECT_EQ(screen.GetWidth(), 320u);
}
