/*
 * Stores the bit rate given at construction and hands it back unchanged.
 */
#include "core/CanBaudrate.h"

CCanBaudrate::CCanBaudrate(DWORD baudrate) : m_dBaudrate(baudrate) {}

CCanBaudrate::~CCanBaudrate() = default;

DWORD CCanBaudrate::GetBaudrate() const
{
    return m_dBaudrate;
}
