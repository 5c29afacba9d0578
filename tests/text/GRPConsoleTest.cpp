// The on-screen console: lines printed from another thread become text elements of its own scene in the
// level colours, long texts split at its width, scrolling, and a screen resize that drops the lines
// without leaving a pass any of them.
#include "GRPConsole.h"
#include "GRPElement.h"
#include "GRPFont.h"
#include "GRPMaterial.h"
#include "GRPMaterialLibrary.h"
#include "GRPMesh.h"
#include "GRPNode.h"
#include "GRPPass.h"
#include "GRPPassManager.h"
#include "GRPScene.h"
#include "GRPScreen.h"
#include "GRPTextElement.h"
#include "XPathsManager.h"
#include "XPublisher.h"

#include "FontTestSupport.h"

#include "../graphics/scene/SubjectEndTestSupport.h"
#include "../graphics/render/WindowlessScreen.h"

#include <thread>

using namespace fonttest;

namespace
{
const ::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new FontEnvironment());

class GRPConsoleTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    XPATHSMANAGER* paths = XPATHSMANAGER::GetInstance();
    paths->AddPathSection(XPATHSMANAGERSECTIONTYPE_ROOT, XT(OSTREL_RESOURCES "/"));
    paths->AddPathSection(XPATHSMANAGERSECTIONTYPE_FONTS, XT("fonts/"));
    screen.SetSize(640, 480);
    console = new GRPCONSOLE(&screen);
    ASSERT_TRUE(console->Ini(0));
  }
  void TearDown() override
  {
    delete console;
    GRPPASSMANAGER::DelInstance();
    GRPMATERIALLIBRARY::DelInstance();
    GRPOBJECTBUILDER::DelInstance();
    XPATHSMANAGER::DelInstance();
    XPUBLISHER::DelInstance();
  }
  bool InMainPass(GRPELEMENT* element)
  {
    GRPPASS* pass = console->GetScene()->GetMainPass();
    return pass && pass->GetElementList() && pass->GetElementList()->Find(element) != -1;
  }

  WINDOWLESSSCREEN screen;
  GRPCONSOLE* console = nullptr;
};
} // namespace

TEST_F(GRPConsoleTest, LinesFromAnotherThreadInLevelColours)
{
  ASSERT_NE(console->GetFont(), nullptr);
  EXPECT_EQ(Narrow(*console->GetScene()->GetName()), "Console");
  std::thread printer([this] {
    console->PrintWithLevel(4, XT("error line"));
    console->PrintWithLevel(2, XT("good line"));
    console->PrintWithLevel(4, XT("another error"));
    console->PrintWithLevel(9, XT("level above five"));
  });
  printer.join();
  EXPECT_EQ(console->GetPendingCount(), 4u);
  EXPECT_EQ(console->GetLines().GetSize(), 0u);
  ASSERT_TRUE(console->Update());
  EXPECT_EQ(console->GetPendingCount(), 0u);
  ASSERT_EQ(console->GetLines().GetSize(), 4u);
  const GRPCOLOR red = *console->GetLevelColor(4);
  const GRPCOLOR green = *console->GetLevelColor(2);
  EXPECT_EQ(red, GRPCOLOR(1.0f, 0.5f, 0.5f, 1.0f));
  const GRPCOLOR expected[] = {red, green, red, red};
  for (uint32_t index = 0; index < 4; index++)
  {
    auto* line = dynamic_cast<GRPTEXTELEMENT*>(console->GetLines().Get(index));
    ASSERT_NE(line, nullptr);
    EXPECT_GT(line->GetMesh()->GetNumVertex(), 0);
    EXPECT_TRUE(InMainPass(line));
    EXPECT_EQ(line->GetNode()->GetMaterial(), console->GetLineMaterial(expected[index]));
  }
  // Two colours, two shared materials.
  EXPECT_EQ(console->GetMaterialCount(), 2u);
  EXPECT_EQ(Narrow(dynamic_cast<GRPTEXTELEMENT*>(console->GetLines().Get(0))->GetText()), "error line");
}

TEST_F(GRPConsoleTest, LongTextsSplitAtTheWidth)
{
  std::u16string text(400, u'W');
  text += u"\nnext";
  ASSERT_TRUE(console->Print(reinterpret_cast<const XCHAR*>(text.c_str())));
  ASSERT_TRUE(console->Update());
  const uint32_t count = console->GetLines().GetSize();
  ASSERT_GE(count, 3u);
  size_t total = 0;
  for (uint32_t index = 0; index < count; index++)
  {
    const XSTRING& line = dynamic_cast<GRPTEXTELEMENT*>(console->GetLines().Get(index))->GetText();
    EXPECT_EQ(line.FindCharacter(u'\n'), -1);
    total += static_cast<size_t>(line.GetSize());
  }
  EXPECT_EQ(total, 404u);
  EXPECT_EQ(Narrow(dynamic_cast<GRPTEXTELEMENT*>(console->GetLines().GetLast())->GetText()), "next");
}

TEST_F(GRPConsoleTest, ScrollsAndLaysOut)
{
  const int32_t visible = console->GetVisibleLines();
  ASSERT_GT(visible, 1);
  for (int32_t index = 0; index < visible + 5; index++)
    console->Print(XT("line"));
  console->Update();
  // Auto-scroll: the last lines at the top, one slot free.
  EXPECT_EQ(console->GetFirstLine(), 5 + 1);
  console->Notify(GRPCONSOLE_SCROLLTOTOP, nullptr);
  EXPECT_EQ(console->GetFirstLine(), 0);
  console->Notify(GRPCONSOLE_SCROLLUP, nullptr);
  EXPECT_EQ(console->GetFirstLine(), -1);
  console->Update();
  EXPECT_EQ(console->GetFirstLine(), 0);
  GRPNODE* first = console->GetLines().Get(0)->GetNode();
  GRPNODE* hidden = console->GetLines().Get(static_cast<uint32_t>(visible))->GetNode();
  EXPECT_TRUE(first->GetVisibility() > 0.5);
  EXPECT_FALSE(hidden->GetVisibility() > 0.5);
  EXPECT_NEAR(console->GetLines().Get(1)->GetNode()->GetPosition()->y, -console->GetLineHeight(), 1e-6f);
}

// A resize re-lays the rectangle and drops the lines; none of them stays in a pass to be drawn.
TEST_F(GRPConsoleTest, SurvivesAScreenResize)
{
  console->Print(XT("before"));
  console->Print(XT("resize"));
  console->Update();
  ASSERT_EQ(console->GetLines().GetSize(), 2u);
  const size_t before = console->GetScene()->GetMainPass()->GetElementList()->GetSize();
  screen.SetSize(320, 240);
  EXPECT_EQ(console->GetLines().GetSize(), 0u);
  EXPECT_EQ(console->GetScene()->GetMainPass()->GetElementList()->GetSize(), before - 2);
  console->Print(XT("after"));
  console->Update();
  ASSERT_EQ(console->GetLines().GetSize(), 1u);
  EXPECT_TRUE(InMainPass(console->GetLines().Get(0)));
  EXPECT_TRUE(console->Clear());
  EXPECT_EQ(console->GetLines().GetSize(), 0u);
}

// A console is an object of its own kind: what watches it may ask it what it is when it announces its
// end, and it is still a console then.
TEST_F(GRPConsoleTest, AnnouncesItsEndAsAConsole)
{
  EXPECT_TRUE(subjecttest::EndsAs(new GRPCONSOLE(&screen), GRPSUBJECTTYPE_CONSOLE));
}
