#pragma once
// A window that shows a long job's progress, as the worker that reports to it sees it. Posting
// queues the message for the window's own thread and returns at once: a worker never waits for
// the window. The dialog windows implement it.

#include <string>

#include "platform/Types.h"

class CProgressTarget
{
public:
    virtual ~CProgressTarget() = default;

    // Queues the message; false when the window takes no more messages. Never blocks.
    virtual bool PostMessage(UINT message, UINT_PTR wParam, INT_PTR lParam) = 0;
    // Stores the status text that the window shows.
    virtual void SetProgressText(const std::string& text) = 0;
};
