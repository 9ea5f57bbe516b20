#pragma once
// What the USB and the HID device registries share in their sources: the names of the values
// both kinds of record carry, a bounded hold of the cross-process lock and the choice of a new
// port name.

#include <string>

#include "platform/NamedLock.h"
#include "platform/Types.h"

inline constexpr char k_SerialNumberValue[] = "SerialNumber";
inline constexpr char k_LocationIdValue[] = "LocationId";

// A scope that holds the named lock; the lock's wait is bounded.
class CNamedLockScope
{
public:
    CNamedLockScope(CNamedLock& lock, DWORD timeoutMs) : m_lock(lock), m_held(lock.Acquire(timeoutMs)) {}
    ~CNamedLockScope()
    {
        if (m_held)
            m_lock.Release();
    }
    bool IsHeld() const { return m_held; }

private:
    CNamedLock& m_lock;
    bool m_held;
};

// The first of the names prefix + 0, prefix + 1, ... that taken(name) does not claim.
template <class Taken>
std::string FirstFreeIdentifier(const char* prefix, Taken taken)
{
    for (int number = 0;; ++number)
    {
        std::string candidate = prefix + std::to_string(number);
        if (!taken(candidate))
            return candidate;
    }
}
