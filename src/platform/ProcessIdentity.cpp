#include "platform/ProcessIdentity.h"

#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "platform/File.h"

namespace
{
// /proc/<pid>/stat: "pid (name) state ppid ...", the start time being field 22. The name may
// hold blanks and parentheses, so the fields are counted from its last closing parenthesis.
bool ReadStat(DWORD processId, char& state, UINT64& startTime)
{
    if (processId == 0)
        return false;
    // One line of a few hundred bytes, whatever the name.
    std::string text;
    if (!ReadFileBytes("/proc/" + std::to_string(processId) + "/stat", 4096, &text) || text.empty())
        return false;
    const size_t nameEnd = text.rfind(')');
    if (nameEnd == std::string::npos)
        return false;
    std::istringstream fields(text.substr(nameEnd + 1));
    std::string field;
    for (int number = 3; number <= 22; ++number)
    {
        if (!(fields >> field))
            return false;
        if (number == 3)
            state = field.empty() ? '?' : field[0];
    }
    char* end = nullptr;
    startTime = std::strtoull(field.c_str(), &end, 10);
    return end && *end == '\0';
}
} // namespace

DWORD CurrentProcessId()
{
    return static_cast<DWORD>(getpid());
}

SProcessIdentity CurrentProcessIdentity()
{
    SProcessIdentity identity;
    if (!ReadProcessIdentity(CurrentProcessId(), identity))
        identity.processId = CurrentProcessId();
    return identity;
}

bool ReadProcessIdentity(DWORD processId, SProcessIdentity& identity)
{
    char state = '?';
    UINT64 startTime = 0;
    // Z: ended, not yet reaped; X: being removed.
    if (!ReadStat(processId, state, startTime) || state == 'Z' || state == 'X')
        return false;
    identity.processId = processId;
    identity.startTime = startTime;
    return true;
}

bool IsProcessRunning(DWORD processId)
{
    SProcessIdentity identity;
    return ReadProcessIdentity(processId, identity);
}

bool IsSameProcessRunning(const SProcessIdentity& identity)
{
    SProcessIdentity now;
    return ReadProcessIdentity(identity.processId, now) && now.startTime == identity.startTime;
}
