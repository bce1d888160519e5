#include "albumforge/common/MsgCaption.h"

#include <gtest/gtest.h>

TEST(MsgCaption, IsTheProgramNameWithoutFolderOrExtension)
{
    EXPECT_EQ(albumforge::MsgCaption, "test_albumforge");
    albumforge::MsgCaption = "changed";
    albumforge::InitMsgCaption();
    EXPECT_EQ(albumforge::MsgCaption, "test_albumforge");
}
