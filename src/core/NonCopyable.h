#pragma once
// The base of the classes whose objects must not be copied: they own a thread, a lock, a file,
// the handle records of a layer or their place in a list of the manager that holds them, and a
// copy would own it twice. Deriving from it (privately) removes copying and assignment, and with
// them moving, from the derived class.

class CNonCopyable
{
public:
    CNonCopyable(const CNonCopyable&) = delete;
    CNonCopyable& operator=(const CNonCopyable&) = delete;

protected:
    CNonCopyable() = default;
    ~CNonCopyable() = default;
};
