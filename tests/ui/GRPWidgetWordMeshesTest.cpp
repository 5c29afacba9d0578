// The store of a page's word meshes on its own, with an update clock of the test's: a mesh whose last
// handle goes is kept to the end of the update that runs, or of the next when none runs, and found again
// until then, never after; without a clock it goes at once; fonts are told apart by their serial, not
// their address.
#include "GRPWidgetWordMeshes.h"
#include "GRPElement.h"
#include "GRPFont.h"
#include "GRPMesh.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <new>

namespace
{
// The update the test says runs, or ran last.
GRPWIDGETWORDMESHES::UPDATE now = {0, false};
GRPWIDGETWORDMESHES::UPDATE Clock()
{
  return now;
}

// A mark a mesh made by the test carries: one made anew, even at a freed one's address, has none.
constexpr uint64_t MARK = 0x5EED;

// A new element owning a new marked mesh.
std::unique_ptr<GRPELEMENT> MarkedElement()
{
  std::unique_ptr<GRPELEMENT> element(GRPELEMENT::CreateWithMesh());
  if (element)
    element->GetMesh()->SetGUID(MARK);
  return element;
}

class GRPWidgetWordMeshesTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    now = {0, false};
    store.SetUpdateClock(Clock);
  }
  void TearDown() override { now = {0, false}; }

  GRPFONT font;
  const XSTRING text{XT("word")};
  GRPWIDGETWORDMESHES store;
};
} // namespace

// The last handle on a mesh goes between two updates or during one, and the words of its font, size and
// text are asked for then, during the update that follows or a later one, or once it ended, also where
// the updates' count wraps: only until the end of the update that ran or came next is the mesh found,
// and words then show it again; kept or shown, it counts in the store's size. Without a clock a mesh
// goes with its last handle.
TEST_F(GRPWidgetWordMeshesTest, AMeshNoWordShowsIsKeptToTheEndOfTheUpdateThatRunsOrComesNext)
{
  using UPDATE = GRPWIDGETWORDMESHES::UPDATE;
  struct CASE
  {
    const char* name;
    UPDATE letgo;
    UPDATE asked;
    bool found;
  };
  const CASE cases[] = {
      {"between updates, asked before the next", {6, false}, {6, false}, true},
      {"between updates, asked in the next", {6, false}, {7, true}, true},
      {"between updates, asked once the next ended", {6, false}, {7, false}, false},
      {"between updates, asked in the one after", {6, false}, {8, true}, false},
      {"in an update, asked in it", {7, true}, {7, true}, true},
      {"in an update, asked once it ended", {7, true}, {7, false}, false},
      {"in an update, asked in the next", {7, true}, {8, true}, false},
      // The count wraps past its largest value: the next update is numbered 0.
      {"between updates at the count's end, asked in the next", {UINT32_MAX, false}, {0, true}, true},
      {"between updates at the count's end, asked once the next ended",
       {UINT32_MAX, false},
       {0, false},
       false},
      {"in the update at the count's end, asked in the next", {UINT32_MAX, true}, {0, true}, false}};
  for (const CASE& c : cases)
  {
    SCOPED_TRACE(c.name);
    now = {0, false};
    std::unique_ptr<GRPELEMENT> first = MarkedElement();
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(store.Keep(&font, 16, text, first.get()));
    ASSERT_TRUE(first->IsMeshShared());
    now = c.letgo;
    first.reset();
    EXPECT_EQ(store.GetSize(), 1u);
    now = c.asked;
    GRPBB box;
    std::shared_ptr<GRPMESH> mesh = store.Share(&font, 16, text, box);
    ASSERT_EQ(mesh != nullptr, c.found);
    if (!mesh)
    {
      EXPECT_EQ(store.GetSize(), 0u);
      continue;
    }
    EXPECT_EQ(mesh->GetGUID(), MARK);
    GRPELEMENT again;
    again.SetMeshHandle(std::move(mesh));
    // Shown, it stays through later updates; let go, it goes once the next has ended.
    now = {9, false};
    EXPECT_EQ(store.GetSize(), 1u);
    again.SetMeshHandle(nullptr);
    now = {10, true};
    EXPECT_EQ(store.GetSize(), 1u);
    now = {10, false};
    EXPECT_EQ(store.GetSize(), 0u);
    EXPECT_EQ(store.Share(&font, 16, text, box), nullptr);
  }

  SCOPED_TRACE("without a clock");
  GRPWIDGETWORDMESHES unclocked;
  std::unique_ptr<GRPELEMENT> word = MarkedElement();
  ASSERT_TRUE(unclocked.Keep(&font, 16, text, word.get()));
  EXPECT_EQ(unclocked.GetSize(), 1u);
  word.reset();
  EXPECT_EQ(unclocked.GetSize(), 0u);
}

// A mesh kept, shown again and let go again in one update is kept again; one kept by an update goes when
// a later one lets go of another, which that update keeps; a store that goes while it keeps meshes
// deletes them (LeakSanitizer watches), and one that goes while words show a mesh leaves it to them.
TEST_F(GRPWidgetWordMeshesTest, WhatAnUpdateKeptGoesOnceItEndedOrWithTheStore)
{
  const XSTRING other(XT("other"));
  std::unique_ptr<GRPELEMENT> first = MarkedElement();
  std::unique_ptr<GRPELEMENT> second = MarkedElement();
  ASSERT_TRUE(store.Keep(&font, 16, text, first.get()));
  ASSERT_TRUE(store.Keep(&font, 16, other, second.get()));
  EXPECT_FALSE(store.Keep(&font, 16, text, MarkedElement().get()));
  now = {3, true};
  first.reset();
  GRPBB box;
  for (int time = 0; time < 3; time++)
  {
    GRPELEMENT again;
    again.SetMeshHandle(store.Share(&font, 16, text, box));
    ASSERT_NE(again.GetMesh(), nullptr);
    EXPECT_EQ(again.GetMesh()->GetGUID(), MARK);
    // A mesh of those words is there: another is refused.
    EXPECT_FALSE(store.Keep(&font, 16, text, MarkedElement().get()));
  }
  EXPECT_EQ(store.GetSize(), 2u);
  now = {4, true};
  second.reset();
  EXPECT_EQ(store.Share(&font, 16, text, box), nullptr);
  EXPECT_EQ(store.GetSize(), 1u);
  std::shared_ptr<GRPMESH> kept = store.Share(&font, 16, other, box);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->GetGUID(), MARK);

  // Shown by the test's handle, the mesh outlives a store that goes; kept by a store that goes, it goes.
  auto early = std::make_unique<GRPWIDGETWORDMESHES>();
  early->SetUpdateClock(Clock);
  std::unique_ptr<GRPELEMENT> shown = MarkedElement();
  std::unique_ptr<GRPELEMENT> dropped = MarkedElement();
  ASSERT_TRUE(early->Keep(&font, 16, text, shown.get()));
  ASSERT_TRUE(early->Keep(&font, 16, other, dropped.get()));
  dropped.reset();
  EXPECT_EQ(early->GetSize(), 2u);
  early.reset();
  ASSERT_NE(shown->GetMesh(), nullptr);
  EXPECT_EQ(shown->GetMesh()->GetGUID(), MARK);
  shown.reset();
}

// A font deleted (as fonts go with the object builder) and another made at its address: the store never
// gives the new font the old one's mesh, which the words that show it keep.
TEST_F(GRPWidgetWordMeshesTest, FontsAreToldApartByTheirSerialNotTheirAddress)
{
  alignas(GRPFONT) unsigned char place[sizeof(GRPFONT)];
  GRPFONT* gone = new (place) GRPFONT();
  const uint64_t serial = gone->GetSerial();
  std::unique_ptr<GRPELEMENT> word = MarkedElement();
  ASSERT_TRUE(store.Keep(gone, 16, text, word.get()));
  gone->~GRPFONT();
  GRPFONT* later = new (place) GRPFONT();
  EXPECT_NE(later->GetSerial(), serial);
  GRPBB box;
  EXPECT_EQ(store.Share(later, 16, text, box), nullptr);
  EXPECT_EQ(word->GetMesh()->GetGUID(), MARK);
  later->~GRPFONT();
}

// The element whose mesh the store keeps has handed it over: one owner holds it, through the store's
// handle and the share of any element that showed it before (a text shadow), so that it goes once, with
// the last of them, in every order and with or without a clock.
TEST_F(GRPWidgetWordMeshesTest, AKeptMeshGoesOnceWithTheLastElementThatShowsIt)
{
  for (const bool clocked : {true, false})
    for (const bool wordfirst : {true, false})
    {
      SCOPED_TRACE(testing::Message() << (clocked ? "a clock" : "no clock")
                                      << (wordfirst ? ", the word first" : ", the shadow first"));
      GRPWIDGETWORDMESHES words;
      if (clocked)
        words.SetUpdateClock(Clock);
      std::unique_ptr<GRPELEMENT> word = MarkedElement();
      auto shadow = std::make_unique<GRPELEMENT>();
      shadow->ShareMesh(word.get());
      ASSERT_TRUE(words.Keep(&font, 16, text, word.get()));
      GRPBB box;
      GRPELEMENT later;
      later.SetMeshHandle(words.Share(&font, 16, text, box));
      std::unique_ptr<GRPELEMENT>& first = wordfirst ? word : shadow;
      std::unique_ptr<GRPELEMENT>& second = wordfirst ? shadow : word;
      first.reset();
      ASSERT_NE(second->GetMesh(), nullptr);
      EXPECT_EQ(second->GetMesh()->GetGUID(), MARK);
      EXPECT_EQ(later.GetMesh(), second->GetMesh());
      second.reset();
      EXPECT_EQ(later.GetMesh()->GetGUID(), MARK);
      later.SetMeshHandle(nullptr);
      now = {1, false};
      EXPECT_EQ(words.GetSize(), 0u);
      now = {0, false};
    }
}
