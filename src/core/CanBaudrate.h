#pragma once
// One CAN bit rate in kbit/s (10, 20, 50, 125, 250, 500, 800 or 1000 in a device's information).

#include "platform/Types.h"

class CCanBaudrate
{
public:
    explicit CCanBaudrate(DWORD baudrate);
    virtual ~CCanBaudrate();

    DWORD GetBaudrate() const;

private:
    DWORD m_dBaudrate;
};
