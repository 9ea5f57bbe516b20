#pragma once
// The library's log lines while an object of this class lives, from whichever thread wrote them
// (for tests that link the library's objects; the shared library keeps a log of its own).

#include <mutex>
#include <string>
#include <vector>

#include "platform/Log.h"

class CLogLines
{
public:
    CLogLines()
        : m_previous(SetLogSink([this](const std::string& line) {
              std::lock_guard<std::mutex> lock(m_mutex);
              m_lines.push_back(line);
          }))
    {
    }
    ~CLogLines() { SetLogSink(m_previous); }
    CLogLines(const CLogLines&) = delete;
    CLogLines& operator=(const CLogLines&) = delete;

    std::vector<std::string> Lines()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lines;
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_lines;
    LogSink m_previous;
};
