#include "platform/Log.h"

#include <cstdio>
#include <memory>
#include <mutex>

namespace
{
std::mutex& LogMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<const LogSink>& CurrentSink()
{
    static std::shared_ptr<const LogSink> sink;
    return sink;
}
} // namespace

LogSink SetLogSink(LogSink sink)
{
    std::shared_ptr<const LogSink> next;
    if (sink)
        next = std::make_shared<const LogSink>(std::move(sink));
    std::lock_guard<std::mutex> lock(LogMutex());
    std::shared_ptr<const LogSink> previous = std::move(CurrentSink());
    CurrentSink() = std::move(next);
    return previous ? *previous : LogSink();
}

void WriteLog(const std::string& line)
{
    std::shared_ptr<const LogSink> sink;
    {
        std::lock_guard<std::mutex> lock(LogMutex());
        sink = CurrentSink();
    }
    if (sink)
    {
        (*sink)(line);
        return;
    }
    std::fprintf(stderr, "ZunaPCmd: %s\n", line.c_str());
}
