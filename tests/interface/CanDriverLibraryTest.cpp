// How each CAN gateway loads its vendor library when an entry point is missing, against the
// simulated libraries built a second time without one: without a required entry point the
// gateway is not loaded and fails with "Driver Library is not loaded" (and lets the library
// go, except VCI V3, which keeps it); without an optional one it works.

#include <dlfcn.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "core/ErrorCodes.h"
#include "core/ErrorInfo.h"
#include "interface/GatewayIXXATtoVCIV2.h"
#include "interface/GatewayIXXATtoVCIV3.h"
#include "interface/GatewayKvaserToKvaserCanLib.h"
#include "interface/GatewayNItoNiCanLib.h"
#include "interface/GatewayNItoNiXnetLib.h"
#include "interface/GatewayVectorToXLDrvLib.h"
#include "interface/SimDriverPath.h"

namespace CanDriverLibraryTestLocal
{
namespace
{

namespace
{
struct SCanLibrary
{
    const char* gateway;
    const char* file;
    std::function<std::unique_ptr<CGatewayCanDriver>()> make;
    bool keptWhenIncomplete;
};

template <class Gateway>
std::unique_ptr<CGatewayCanDriver> Make()
{
    return std::make_unique<Gateway>();
}

const SCanLibrary k_Libraries[] = {
    {"VCI V3", "libvcinpl.so", &Make<CGatewayIXXATtoVCIV3>, true},
    {"VCI V2", "libvci11un6.so", &Make<CGatewayIXXATtoVCIV2>, false},
    {"Vector XL", sizeof(void*) == 8 ? "libvxlapi64.so" : "libvxlapi.so",
     &Make<CGatewayVectorToXLDrvLib>, false},
    {"NI-XNET", "libnixnet.so", &Make<CGatewayNItoNiXnetLib>, false},
    {"NI-CAN", "libnican.so", &Make<CGatewayNItoNiCanLib>, false},
    {"Kvaser CANlib", "libcanlib32.so", &Make<CGatewayKvaserToKvaserCanLib>, false},
};

std::string IncompleteFolder(const char* which)
{
    return SimDriverFolder() + "-incomplete/" + which;
}

// Whether the process holds the library file at that path.
bool IsLoaded(const std::string& path)
{
    void* pHandle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (pHandle)
        dlclose(pHandle);
    return pHandle != nullptr;
}

class CanDriverLibrary : public ::testing::Test
{
protected:
    void SetUp() override { UseSimulatedDrivers(); }
    void TearDown() override { UseSimulatedDrivers(); }
};
} // namespace

TEST_F(CanDriverLibrary, AMissingRequiredEntryPointLeavesTheGatewayNotLoaded)
{
    setenv("ZUNAPCMD_DRIVER_PATH", IncompleteFolder("required").c_str(), 1);
    for (const SCanLibrary& library : k_Libraries)
    {
        SCOPED_TRACE(library.gateway);
        const std::string path = IncompleteFolder("required") + "/" + library.file;
        std::unique_ptr<CGatewayCanDriver> pGateway = library.make();
        CErrorInfo error;
        EXPECT_FALSE(pGateway->SetPortSettings(500000, 100, FALSE, &error));
        EXPECT_EQ(error.GetErrorCode(), k_Error_DriverLibraryNotLoaded);
        error.Reset();
        EXPECT_FALSE(pGateway->OpenPort("CAN0", &error));
        EXPECT_EQ(error.GetErrorCode(), k_Error_DriverLibraryNotLoaded);
        EXPECT_EQ(pGateway->GetDeviceCount(), 0);
        EXPECT_EQ(IsLoaded(path), library.keptWhenIncomplete);
        pGateway.reset();
        EXPECT_FALSE(IsLoaded(path));
    }
}

TEST_F(CanDriverLibrary, AMissingOptionalEntryPointIsNoHindrance)
{
    setenv("ZUNAPCMD_DRIVER_PATH", IncompleteFolder("optional").c_str(), 1);
    zunasim::CanOpenNetwork::Instance().AddAdapter("USB-to-CAN compact", 1);
    CGatewayIXXATtoVCIV3 gateway;
    EXPECT_EQ(gateway.GetDeviceCount(), 1);
    CErrorInfo error;
    ASSERT_TRUE(gateway.OpenInterface("IXXAT_USB-to-CAN compact 0", &error))
        << std::hex << error.GetErrorCode();
    std::unique_ptr<CGatewayIXXATtoVCIV3> pPort(static_cast<CGatewayIXXATtoVCIV3*>(gateway.Clone()));
    ASSERT_TRUE(pPort->OpenPort("CAN0", &error)) << std::hex << error.GetErrorCode();
    EXPECT_TRUE(pPort->SetPortSettings(250000, 100, FALSE, &error));
    EXPECT_TRUE(pPort->ClosePort(&error));
    EXPECT_TRUE(gateway.CloseInterface(&error));
}

}  // namespace
}  // namespace CanDriverLibraryTestLocal
