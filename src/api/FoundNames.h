#pragma once
// The names of a communication search as they cross the interface: each host buffer gives the
// wanted name on entry (read no further than its size) and receives the found one. The found
// names are copied back only when every one of them fits its buffer, so that a search never
// leaves the host with some names of the new setting and some of the old.

#include <initializer_list>
#include <string>
#include <vector>

#include "platform/Types.h"

class CFoundNames
{
public:
    // The buffers, each of size bytes counting the terminating zero.
    CFoundNames(WORD size, std::initializer_list<char*> buffers);

    // Every buffer is there.
    bool Valid() const { return m_valid; }
    // The name of the i-th buffer: the wanted one, until the search replaces it.
    std::string& operator[](size_t i) { return m_names[i]; }

    // TRUE with every name copied when each is shorter than the size; otherwise FALSE with
    // 0x1000000C and no buffer touched. The code is not written on success.
    BOOL CopyBack(DWORD* pErrorCode) const;

private:
    WORD m_size;
    std::vector<char*> m_buffers;
    std::vector<std::string> m_names;
    bool m_valid = true;
};
