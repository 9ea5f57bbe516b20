#pragma once
// What a device reached through a node under /dev (a serial port's tty, a HID device's hidraw
// node) keeps while it is open: the node's descriptor and the errno of the last failure. The
// derived class opens the node and gives it its own close; it closes the node through the base.

class CDeviceDescriptor
{
public:
    CDeviceDescriptor(const CDeviceDescriptor&) = delete;
    CDeviceDescriptor& operator=(const CDeviceDescriptor&) = delete;

    bool IsOpen() const { return m_fd >= 0; }
    // errno of the last failure of this object; 0 when none.
    int GetLastError() const { return m_lastError; }
    // The last failure was an open refused because another opener holds the device.
    bool WasInUse() const;
    // The last failure was the device going away under an open node: unplugged, or the far end
    // of the line closed (a hung-up tty). Transfers fail so until the node is opened again.
    bool WasLost() const;

protected:
    CDeviceDescriptor() = default;
    ~CDeviceDescriptor() = default;

    // Keeps the error (EIO when the caller has none to give) and returns false.
    bool Fail(int error);
    // True when the device is open; else false, with EBADF kept.
    bool CheckOpen();
    // Closes the open node; false, with the error kept, when the close failed (the device counts
    // as closed then too).
    bool CloseDescriptor();

    int m_fd = -1;
    int m_lastError = 0;
};
