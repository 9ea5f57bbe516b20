/*
 * Holds the shared error and close handling of device nodes, with failures recorded through Fail.
 */
#include "platform/DeviceDescriptor.h"

#include <cerrno>
#include <unistd.h>

bool CDeviceDescriptor::Fail(int error)
{
    m_lastError = error != 0 ? error : EIO;
    return false;
}

bool CDeviceDescriptor::WasInUse() const
{
    return m_lastError == EBUSY;
}

bool CDeviceDescriptor::WasLost() const
{
    return m_lastError == EIO || m_lastError == ENODEV || m_lastError == ENXIO;
}

bool CDeviceDescriptor::CheckOpen()
{
    return IsOpen() ? true : Fail(EBADF);
}

bool CDeviceDescriptor::CloseDescriptor()
{
    const int result = close(m_fd);
    const int error = errno;
    // Reset even when close failed: Linux has released the number by then, and another open may
    // reuse it.
    m_fd = -1;
    return result == 0 ? true : Fail(error);
}
