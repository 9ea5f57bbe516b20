#pragma once

// Makes the Nth call of a simulated driver fail, to reach error paths a well-behaved device never
// would. A simulated driver asks Next() at the top of every entry point.

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace zsim {

class CallFaults
{
public:
    // The nth call (1 = the very next one) named `call`, counted from now, fails with `code`;
    // an empty name counts every call.
    void FailCall(int nth, int32_t code, const std::string& call = "");
    // Returns the code this call must fail with, or 0.
    int32_t Next(const std::string& call);
    // How many calls named `call` (all when empty) were made.
    size_t Count(const std::string& call = "") const;
    void Clear();

private:
    struct Pending
    {
        std::string call;
        int remaining;
        int32_t code;
    };
    mutable std::mutex m_mutex;
    std::vector<Pending> m_pending;
    std::map<std::string, size_t> m_counts;
    size_t m_total = 0;
};

} // namespace zsim
