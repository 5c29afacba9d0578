// The graphics factory: what it makes and deletes, and its table of texture formats.
#include "GRPLinuxFactory.h"
#include "GRPLinuxContext.h"

#include "AppTestSupport.h"

// Each test builds its own factory on the stack and checks one part of it: the DPI and global
// instance, deletion of null, a fresh context, and the texture format table. The global instance
// pointer outlives a test, so the test that sets it also clears it. The format table starts empty
// and is filled only by an explicit CreateTextureFormats call.
TEST(GRPLinuxFactoryTest, DPIIsNinetySixAndTheGlobalInstanceIsTheOneSet)
{
  GRPLINUXFACTORY factory;
  EXPECT_FLOAT_EQ(factory.GetDPI(), 96.0f);
  EXPECT_EQ(GRPFACTORY::GetInstance(), nullptr);
  GRPFACTORY::SetInstance(&factory);
  EXPECT_EQ(GRPFACTORY::GetInstance(), &factory);
  // The factory is a local, so the global pointer must be cleared before it goes out of scope.
  GRPFACTORY::SetInstance(nullptr);
}

TEST(GRPLinuxFactoryTest, DeletingNullIsFalseForScreensAndTrueForContexts)
{
  GRPLINUXFACTORY factory;
  EXPECT_FALSE(factory.DeleteScreen(nullptr));
  EXPECT_TRUE(factory.DeleteContext(nullptr));
}

TEST(GRPLinuxFactoryTest, ContextIsALinuxContextWithoutScreenOrSamples)
{
  GRPLINUXFACTORY factory;
  GRPCONTEXT* context = factory.CreateContext();
  // A fatal check, because the lines below dereference the context.
  ASSERT_NE(context, nullptr);
  EXPECT_NE(dynamic_cast<GRPLINUXCONTEXT*>(context), nullptr);
  EXPECT_EQ(context->GetScreen(), nullptr);
  EXPECT_EQ(context->GetSamples(), 0);
  EXPECT_EQ(static_cast<GRPLINUXCONTEXT*>(context)->GetHandle(), nullptr);
  EXPECT_TRUE(context->Update());
  EXPECT_TRUE(factory.DeleteContext(context));
}

TEST(GRPLinuxFactoryTest, TextureFormatTableHoldsTheNinetyThreeOpenGLFormats)
{
  // The OpenGL registry's values of the internal formats, key by key.
  const uint32_t expected[93] = {
      0x1903, 0x8227, 0x1907, 0x1908, 0x8229, 0x822B, 0x8051, 0x8058, 0x822D, 0x822F, 0x881B, 0x881A,
      0x822E, 0x8230, 0x8815, 0x8814, 0x8231, 0x8237, 0x8D8F, 0x8D8E, 0x8233, 0x8239, 0x8D89, 0x8D88,
      0x8235, 0x823B, 0x8D83, 0x8D82, 0x8232, 0x8238, 0x8D7D, 0x8D7C, 0x8234, 0x823A, 0x8D77, 0x8D76,
      0x8236, 0x823C, 0x8D71, 0x8D70, 0x8C40, 0x8C42, 0x83F0, 0x8C4C, 0x83F1, 0x8C4D, 0x83F2, 0x8C4E,
      0x83F3, 0x8C4F, 0x9274, 0x9275, 0x9276, 0x9277, 0x9278, 0x9279, 0x93B0, 0x93B1, 0x93B2, 0x93B3,
      0x93B4, 0x93B5, 0x93B6, 0x93B7, 0x93B8, 0x93B9, 0x93BA, 0x93BB, 0x93BC, 0x93BD, 0x93D0, 0x93D1,
      0x93D2, 0x93D3, 0x93D4, 0x93D5, 0x93D6, 0x93D7, 0x93D8, 0x93D9, 0x93DA, 0x93DB, 0x93DC, 0x93DD,
      0x8E8C, 0x8E8D, 0x8E8E, 0x8E8F, 0x1902, 0x81A5, 0x81A6, 0x8CAC, 0x84F9};

  GRPLINUXFACTORY factory;
  EXPECT_EQ(factory.GetTextureFormats().GetSize(), 0u);
  factory.CreateTextureFormats();
  // Fatal, so the loop never asks for keys that a shorter table lacks.
  ASSERT_EQ(factory.GetTextureFormats().GetSize(), 93u);
  for (int32_t key = 0; key < 93; key++)
    EXPECT_EQ(factory.GetTextureFormats().Get(static_cast<GRPTEXTURE_FORMAT>(key)), expected[key])
        << "key " << key;
  // The named keys tie the enum to the numbering: 0x1908 stands only at index 3 of the list and
  // 0x84F9 only at 92, so an enumerator inserted before either one fails here.
  EXPECT_EQ(factory.GetTextureFormats().Get(GRPTEXTURE_FORMAT_RGBA), 0x1908u);
  EXPECT_EQ(factory.GetTextureFormats().Get(GRPTEXTURE_FORMAT_DEPTH_STENCIL), 0x84F9u);
}
