#pragma once

// A record of the simulation (a dictionary's journal, a bus's trace, the bytes a line carried)
// that keeps its newest entries only: a host that runs for days against the simulation does not
// grow, and a test still reads what its own steps recorded. It counts every entry recorded since
// it was last cleared, also those it no longer keeps, so that a wait for the n-th entry still
// ends. Not locked: its owner's lock guards it.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

namespace zsim {

template <class T>
class RecordRing
{
public:
    explicit RecordRing(size_t capacity) : m_capacity(capacity) {}

    void Push(T entry)
    {
        ++m_total;
        if (m_capacity == 0)
            return;
        if (m_entries.size() == m_capacity)
            m_entries.pop_front();
        m_entries.push_back(std::move(entry));
    }
    template <class Iterator>
    void Append(Iterator first, Iterator last)
    {
        for (; first != last; ++first)
            Push(*first);
    }

    // The entries kept, oldest first.
    std::vector<T> Items() const { return std::vector<T>(m_entries.begin(), m_entries.end()); }
    size_t Size() const { return m_entries.size(); }
    // Entries recorded since the last Clear, kept or not.
    uint64_t Total() const { return m_total; }
    void Clear()
    {
        m_entries = {};
        m_total = 0;
    }

    size_t Capacity() const { return m_capacity; }
    // Keeps the newest `capacity` entries from now on (0: none).
    void SetCapacity(size_t capacity)
    {
        m_capacity = capacity;
        while (m_entries.size() > m_capacity)
            m_entries.pop_front();
        if (m_entries.empty())
            m_entries = {};
    }

private:
    size_t m_capacity;
    std::deque<T> m_entries;
    uint64_t m_total = 0;
};

} // namespace zsim
