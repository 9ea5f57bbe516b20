#pragma once
// What every exported function shares: writing the caller's error code, copying a text into a
// caller's buffer, and the process-wide lists and cursors of the name selections.

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "core/ErrorCodes.h"
#include "core/ErrorInfo.h"
#include "platform/Collections.h"
#include "platform/Types.h"

// The error-code argument may always be null.
inline void WriteErrorCode(DWORD* pErrorCode, DWORD code)
{
    if (pErrorCode)
        *pErrorCode = code;
}

// Writes the code and gives FALSE: the common way out of an export.
inline BOOL Fail(DWORD* pErrorCode, DWORD code)
{
    WriteErrorCode(pErrorCode, code);
    return FALSE;
}

// Copies the text with its terminating zero when it is shorter than the buffer's size; the
// buffer is not touched otherwise (nor when it is null).
bool CopyTextToHost(const std::string& text, char* pBuffer, WORD size);

// One selection export's list and cursor. Not tied to a handle or a model: they live as long as
// the library, and a start refills them. Each selection has its own lock, so that threads
// stepping it in turn never see a half-filled list; threads stepping one selection at the same
// time still share its cursor.
template <class Entry>
class CSelection
{
public:
    // The entry at the cursor, and whether the cursor is at the end after it; a start first
    // refills the list through refill: BOOL(std::vector<Entry>*, CErrorInfo*), whose code a
    // failure writes. Past the end: 0x1000000C. Without advance the cursor stays.
    template <class Refill>
    BOOL Next(BOOL start, Refill&& refill, Entry* pEntry, bool advance, bool* pAtEnd, DWORD* pErrorCode);

private:
    std::mutex m_mutex;
    std::vector<Entry> m_entries;
    size_t m_cursor = 0;
};

using CNameSelection = CSelection<std::string>;
using CNumberSelection = CSelection<DWORD>;

// The name selection of one call: the next entry into the host's buffer with the end flag, or
// 0x1000000C past the end and for a buffer that the entry does not fit (the cursor has moved on
// then). The code is left untouched on success.
template <class Refill>
BOOL SelectName(CNameSelection& selection, BOOL start, Refill&& refill, char* pBuffer, WORD size,
                BOOL* pEndOfSelection, DWORD* pErrorCode);

// A name query of a model by handle under the text rule: a null buffer is 0x10000002, no model
// 0x10000001, the query's failure its code, a name that does not fit 0x1000000C; the name is
// copied only when it fits. query: BOOL(Model&, HANDLE, std::string*, CErrorInfo*), or the
// model's member function of that signature.
template <class ModelPtr, class Query>
BOOL NameQuery(const ModelPtr& model, HANDLE handle, char* pName, WORD size, DWORD* pErrorCode, Query&& query)
{
    if (!pName)
        return Fail(pErrorCode, k_Error_NullPointer);
    if (!model)
        return Fail(pErrorCode, k_Error_Internal);
    CErrorInfo error;
    std::string name;
    if (!std::invoke(query, *model, handle, &name, &error))
        return Fail(pErrorCode, error.GetErrorCode());
    if (!CopyTextToHost(name, pName, size))
        return Fail(pErrorCode, k_Error_BadParameter);
    WriteErrorCode(pErrorCode, error.GetErrorCode());
    return TRUE;
}

// A call of the model with an error info of its own, whose code is written whatever the result;
// no model is 0x10000001 and the result's zero. call: Result(Model&, CErrorInfo*).
template <class ModelPtr, class Call>
auto CallModel(const ModelPtr& model, DWORD* pErrorCode, Call&& call)
{
    using Result = decltype(call(*model, nullptr));
    if (!model)
        return Fail(pErrorCode, k_Error_Internal), Result{};
    CErrorInfo error;
    const Result result = call(*model, &error);
    WriteErrorCode(pErrorCode, error.GetErrorCode());
    return result;
}

// The body of an export: nothing thrown below crosses the interface. A failure that escapes as
// an exception (memory) answers as an internal error.
template <class Result, class Body>
Result Guarded(DWORD* pErrorCode, Body&& body) noexcept
{
    try
    {
        return body();
    }
    catch (...)
    {
        WriteErrorCode(pErrorCode, k_Error_Internal);
        return Result{};
    }
}

// ---- Implementation

template <class Entry>
template <class Refill>
BOOL CSelection<Entry>::Next(BOOL start, Refill&& refill, Entry* pEntry, bool advance, bool* pAtEnd,
                             DWORD* pErrorCode)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    if (start)
    {
        CErrorInfo error;
        std::vector<Entry> entries;
        m_entries.clear();
        m_cursor = 0;
        if (!refill(&entries, &error))
            return Fail(pErrorCode, error.GetErrorCode());
        m_entries = std::move(entries);
    }
    if (m_cursor >= m_entries.size())
        return Fail(pErrorCode, k_Error_BadParameter);
    *pEntry = m_entries[m_cursor];
    if (advance)
        ++m_cursor;
    *pAtEnd = m_cursor >= m_entries.size();
    return TRUE;
}

template <class Refill>
BOOL SelectName(CNameSelection& selection, BOOL start, Refill&& refill, char* pBuffer, WORD size,
                BOOL* pEndOfSelection, DWORD* pErrorCode)
{
    std::string entry;
    bool atEnd = false;
    if (!selection.Next(start, refill, &entry, true, &atEnd, pErrorCode))
        return FALSE;
    if (!CopyTextToHost(entry, pBuffer, size))
        return Fail(pErrorCode, k_Error_BadParameter);
    if (pEndOfSelection)
        *pEndOfSelection = atEnd ? TRUE : FALSE;
    return TRUE;
}

