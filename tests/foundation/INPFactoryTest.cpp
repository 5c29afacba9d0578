// The abstract input factory's global instance: set by the entry, deleted first at shut-down.
#include "INPFactory.h"

#include <gtest/gtest.h>

namespace
{
class TESTINPFACTORY : public INPFACTORY
{
public:
  explicit TESTINPFACTORY(int* deleted) : deleted(deleted) {}
  ~TESTINPFACTORY() override { (*deleted)++; }
  INPDEVICE* CreateDevice(const XCHAR*, GRPSCREEN*) override { return nullptr; }

  int* deleted;
};

TEST(INPFactoryTest, GlobalInstanceIsDeletedOnce)
{
  EXPECT_EQ(INPFACTORY::GetInstance(), nullptr);
  int deleted = 0;
  INPFACTORY* factory = new TESTINPFACTORY(&deleted);
  INPFACTORY::SetInstance(factory);
  EXPECT_EQ(INPFACTORY::GetInstance(), factory);

  INPFACTORY::DelInstance();
  EXPECT_EQ(deleted, 1);
  EXPECT_EQ(INPFACTORY::GetInstance(), nullptr);
  // Nothing left to delete.
  INPFACTORY::DelInstance();
  EXPECT_EQ(deleted, 1);
}
} // namespace
