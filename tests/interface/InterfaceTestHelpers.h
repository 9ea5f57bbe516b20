#pragma once
// Small helpers that several interface tests share.

#include <gtest/gtest.h>

#include <vector>

#include "core/CommandRoot.h"
#include "core/ErrorCodes.h"
#include "core/ErrorInfo.h"
#include "interface/InterfaceManager.h"

inline constexpr char k_V2[] = "TARLO SERIAL V2";

inline DWORD CommandCode(const CCommandRoot& command)
{
    DWORD code = 0;
    command.GetErrorCode(&code);
    return code;
}

inline std::vector<BYTE> ReturnedData(CCommandRoot& command)
{
    std::vector<BYTE> data(command.GetReturnParameterLength(0));
    if (!data.empty())
        command.GetReturnParameterData(0, data.data(), static_cast<DWORD>(data.size()));
    return data;
}

// The port opened by one manager and then by another, as another program would open it: the
// second open is refused as in use. The holder's handle, which the caller closes.
inline HANDLE OpenAndExpectRefusedElsewhereAsInUse(CInterfaceManager& holder, CInterfaceManager& other,
                                                   const char* interfaceName, const char* portName)
{
    EXPECT_TRUE(holder.InitInterface(interfaceName, nullptr));
    EXPECT_TRUE(other.InitInterface(interfaceName, nullptr));
    const HANDLE handle = holder.OpenInterfacePort(interfaceName, portName, nullptr);
    EXPECT_TRUE(handle);
    CErrorInfo error;
    EXPECT_FALSE(other.OpenInterfacePort(interfaceName, portName, &error));
    EXPECT_EQ(error.GetErrorCode(), k_Error_PortInUse) << std::hex << error.GetErrorCode();
    return handle;
}
