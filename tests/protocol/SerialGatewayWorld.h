#pragma once
// The protocol gateways of the serial stacks end to end: the real interface manager opens a
// pseudo-terminal as an RS-232 port, and a simulated node answers on its master side.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <string>
#include <vector>

#include "core/CommandRoot.h"
#include "core/ErrorInfo.h"
#include "interface/InterfaceManager.h"
#include "interface/SerialWorld.h"
#include "sim/devices/SerialNodeResponders.h"

namespace serial_gateway
{
using Bytes = std::vector<BYTE>;

template <class T>
void Set(CCommandRoot& command, int index, T value)
{
    command.SetParameterData(index, &value, sizeof(value));
}

inline void SetOctets(CCommandRoot& command, int index, const Bytes& data)
{
    command.SetParameterData(index, data.empty() ? nullptr : data.data(),
                             static_cast<DWORD>(data.size()));
}

template <class T>
T Parameter(CCommandRoot& command, int index)
{
    T value{};
    command.GetParameterData(index, &value, sizeof(value));
    return value;
}

inline Bytes Octets(CCommandRoot& command, int index)
{
    Bytes data(command.GetParameterLength(index));
    if (!data.empty())
        command.GetParameterData(index, data.data(), static_cast<DWORD>(data.size()));
    return data;
}

template <class T>
T Returned(CCommandRoot& command, int index)
{
    T value{};
    command.GetReturnParameterData(index, &value, sizeof(value));
    return value;
}

inline Bytes ReturnedOctets(CCommandRoot& command, int index)
{
    Bytes data(command.GetReturnParameterLength(index));
    if (!data.empty())
        command.GetReturnParameterData(index, data.data(), static_cast<DWORD>(data.size()));
    return data;
}

inline DWORD ErrorCode(const CCommandRoot& command)
{
    DWORD code = 0;
    command.GetErrorCode(&code);
    return code;
}

// One port "COM1" with the node of the responder on it, opened through the interface manager.
template <class Responder>
class SerialGatewayWorld
{
public:
    explicit SerialGatewayWorld(DWORD portTimeoutMs = 200)
        : m_responder(std::make_shared<Responder>(&objects)),
          m_device(m_world.AddDevice("COM1", m_responder)), m_manager(0x1911)
    {
        EXPECT_TRUE(m_manager.InitInterface("RS232", nullptr));
        m_handle = m_manager.OpenInterfacePort("RS232", "COM1", nullptr);
        EXPECT_TRUE(m_handle);
        EXPECT_TRUE(m_manager.SetPortSettings(m_handle, 115200, portTimeoutMs, FALSE, nullptr));
    }
    ~SerialGatewayWorld()
    {
        if (m_handle)
            m_manager.CloseInterfacePort(m_handle, nullptr);
        m_device.Stop();
    }

    CInterfaceManager& Manager() { return m_manager; }
    HANDLE Handle() const { return m_handle; }
    zsim::PtyDevice& Device() { return m_device; }
    template <class F>
    auto Node(F f)
    {
        return m_responder->With(f);
    }
    // The node's thread may still be taking in the PC's last bytes: waits (bounded) until the
    // predicate on the node holds.
    template <class F>
    bool WaitForNode(F predicate, int timeoutMs = 2000)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!m_responder->With(predicate))
        {
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    zsim::MapObjectAccess objects;

private:
    CSerialWorld m_world;
    std::shared_ptr<Responder> m_responder;
    zsim::PtyDevice& m_device;
    CInterfaceManager m_manager;
    HANDLE m_handle = nullptr;
};
} // namespace serial_gateway
