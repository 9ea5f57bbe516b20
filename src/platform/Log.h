#pragma once
// The library's log: one line per entry. The default sink writes to standard error; a host or a
// test may install its own.

#include <functional>
#include <string>

using LogSink = std::function<void(const std::string& line)>;

// Installs a sink and returns the previous one; an empty sink restores the default.
LogSink SetLogSink(LogSink sink);
void WriteLog(const std::string& line);
