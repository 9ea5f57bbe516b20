#pragma once
// The names of a communication search as they cross the interface: each host buffer gives the
// wanted name on entry (read no further than its size) and receives the found one. The found
// names are copied back only when every one of them fits its buffer, so that a search never
// leaves the host with some names of the new setting and some of the old. The search itself
// asks first (FitCheck): a setting whose names do not fit is refused before it replaces any of
// the host's handles.

#include <atomic>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "dialogs/CommunicationSetting.h"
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

    // The check a search runs (on its worker's thread) before it hands a setting over: the
    // names that the export copies back, as namesOf gives them from the setting, must each be
    // shorter than the size. The check refers to this object, which outlives the search.
    using NamesOf = std::function<std::vector<std::string>(const CDriveCommunicationSetting&)>;
    FoundSettingCheck FitCheck(NamesOf namesOf);
    // The check refused a setting that answered.
    bool Refused() const { return m_refused.load(); }

private:
    WORD m_size;
    std::atomic<bool> m_refused{false};
    std::vector<char*> m_buffers;
    std::vector<std::string> m_names;
    bool m_valid = true;
};
