#pragma once
// What a parameter file sees of the export, import or conversion job that runs it: the job's
// progress display and its report. The job classes sit above this folder and implement these
// interfaces, so that the files reach them without including them.
//
// The run flag is the worker's: nonzero while the job may go on; the job clears it (from another
// thread) to stop, and the files read it between their steps.

#include <atomic>
#include <string>

#include "platform/Types.h"

using ParameterRunFlag = std::atomic<LONG>;

// The progress display of the running job.
class IParameterFileJob
{
public:
    // Shows a status text; TRUE when the display (or the job's sink) took it.
    virtual BOOL PostStatusText(const std::string& text) = 0;
    // Shows how many work items of the job are done; TRUE when the display or sink took it.
    virtual BOOL PostProgress(DWORD position) = 0;

protected:
    ~IParameterFileJob() = default;
};

// The report of the running job.
class IParameterFileReport
{
public:
    // Only the first file error of a job is kept; FALSE for the later ones.
    virtual BOOL AddFileError(LONG kind, std::string fileName, std::string description) = 0;
    // Index 0xFFFF, sub-index 255 and error code 0xFFFFFFFF stand for "none".
    virtual BOOL AddObjectError(LONG kind, WORD index, BYTE subIndex, std::string parameterName, std::string value,
                                DWORD errorCode, std::string description) = 0;

protected:
    ~IParameterFileReport() = default;
};
