#pragma once
// The protocol time-out of a device handle raised (or lowered) for one access and set back after
// it, whatever its outcome: the store, restore and reset services of the translation gateways
// wait longer, or shorter, than the handle's own time-out.

#include "core/LayerManagerBase.h"

class CProtocolTimeout
{
public:
    // A time-out that could not be read is left alone.
    CProtocolTimeout(CDeviceCommandSetManagerBase* pManager, HANDLE hDevice, DWORD timeout)
        : m_pManager(pManager), m_hDevice(hDevice)
    {
        m_read = m_pManager &&
                 m_pManager->GetProtocolStackSettings(m_hDevice, &m_baudrate, &m_timeout, nullptr);
        if (m_read)
            m_pManager->SetProtocolStackSettings(m_hDevice, m_baudrate, timeout, TRUE, nullptr);
    }
    ~CProtocolTimeout()
    {
        if (m_read)
            m_pManager->SetProtocolStackSettings(m_hDevice, m_baudrate, m_timeout, TRUE, nullptr);
    }
    CProtocolTimeout(const CProtocolTimeout&) = delete;
    CProtocolTimeout& operator=(const CProtocolTimeout&) = delete;

private:
    CDeviceCommandSetManagerBase* m_pManager;
    HANDLE m_hDevice;
    DWORD m_baudrate = 0;
    DWORD m_timeout = 0;
    BOOL m_read = FALSE;
};
