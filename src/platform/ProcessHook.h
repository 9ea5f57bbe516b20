#pragma once
// A process-wide function that a host or a test may replace (the log sink, the message box
// handler): replaced from any thread, and read as a reference of its own, so that a call that runs
// the old function finishes with it even when the function is replaced meanwhile.

#include <memory>
#include <mutex>

template <class Function>
class TProcessHook
{
public:
    // Installs the function (an empty one removes it) and returns the one it replaces.
    Function Replace(Function function)
    {
        std::shared_ptr<const Function> next;
        if (function)
            next = std::make_shared<const Function>(std::move(function));
        std::lock_guard<std::mutex> lock(m_mutex);
        std::shared_ptr<const Function> previous = std::move(m_current);
        m_current = std::move(next);
        return previous ? *previous : Function();
    }

    // The installed function; null when there is none.
    std::shared_ptr<const Function> Current() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_current;
    }

private:
    mutable std::mutex m_mutex;
    std::shared_ptr<const Function> m_current;
};
