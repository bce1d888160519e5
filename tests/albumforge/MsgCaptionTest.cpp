/*
 * Checks that the message caption becomes the test program's bare name.
 */
#include "albumforge/common/MsgCaption.h"

#include <gtest/gtest.h>

TEST(MsgCaption, IsTheProgramNameWithoutFolderOrExtension)
{
    // Set first, so the check shows that InitMsgCaption overwrites an earlier value.
    albumforge::MsgCaption = "changed";
    albumforge::InitMsgCaption();
    EXPECT_EQ(albumforge::MsgCaption, "test_albumforge");
}
