/*
 * Counts simulated calls by name and hands out the failure codes planned for them, under one
 * mutex.
 */
#include "sim/core/CallFaults.h"

namespace zsim {

void CallFaults::FailCall(int nth, int32_t code, const std::string& call)
{
    std::lock_guard lock(m_mutex);
    // At least 1, because Next counts down before it compares with 0.
    m_pending.push_back(Pending{call, nth < 1 ? 1 : nth, code});
}

int32_t CallFaults::Next(const std::string& call)
{
    std::lock_guard lock(m_mutex);
    ++m_total;
    ++m_counts[call];
    int32_t result = 0;
    for (auto it = m_pending.begin(); it != m_pending.end();)
    {
        if (!it->call.empty() && it->call != call)
        {
            ++it;
            continue;
        }
        // Each matching entry counts down, even once a code is found. If two fall due on the same
        // call, the first added with a nonzero code wins and both are used up.
        if (--it->remaining == 0)
        {
            if (result == 0)
                result = it->code;
            it = m_pending.erase(it);
        }
        else
            ++it;
    }
    return result;
}

size_t CallFaults::Count(const std::string& call) const
{
    std::lock_guard lock(m_mutex);
    if (call.empty())
        return m_total;
    const auto it = m_counts.find(call);
    return it == m_counts.end() ? 0 : it->second;
}

void CallFaults::Clear()
{
    std::lock_guard lock(m_mutex);
    m_pending.clear();
    m_counts.clear();
    m_total = 0;
}

} // namespace zsim
