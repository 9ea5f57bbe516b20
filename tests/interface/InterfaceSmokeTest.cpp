/*
 * Constructs an interface manager and adds USB to it, opening no port.
 */
#include <gtest/gtest.h>

#include "interface/InterfaceManager.h"

TEST(InterfaceManagerSmoke, Builds)
{
    CInterfaceManager manager(1);
    EXPECT_TRUE(manager.InitInterface("USB", nullptr));
}
