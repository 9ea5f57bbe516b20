/*
 * Routes each log line to the installed sink, else to standard error.
 */
#include "platform/Log.h"

#include <cstdio>

#include "platform/ProcessHook.h"

namespace
{
TProcessHook<LogSink>& Sink()
{
    static TProcessHook<LogSink> sink;
    return sink;
}
} // namespace

LogSink SetLogSink(LogSink sink) { return Sink().Replace(std::move(sink)); }

void WriteLog(const std::string& line)
{
    // Holding the pointer keeps this sink alive during the call, even if it is replaced meanwhile.
    const std::shared_ptr<const LogSink> sink = Sink().Current();
    if (sink)
    {
        (*sink)(line);
        return;
    }
    std::fprintf(stderr, "ZunaPCmd: %s\n", line.c_str());
}
