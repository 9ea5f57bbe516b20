/*
 * Stores finished transactions and passes their XML text to the host. The callback and event
 * journals first let the base store its copy, then build the text and hand it over, so a missing
 * receiver or failed text costs only the notification. Standard exceptions raised on the way end
 * here and do not reach the recording caller.
 */
#include "core/Journal.h"

#include <algorithm>
#include <exception>
#include <limits>

CJournal::CJournal() = default;

CJournal::~CJournal() = default;

void CJournal::AddTransaction(const CTransaction* pTransaction)
{
    if (pTransaction == nullptr)
        return;
    try
    {
        m_transactions.push_back(pTransaction->Clone());
    }
    catch (const std::exception&)
    {
    }
}

CCallbackJournal::CCallbackJournal() = default;

CCallbackJournal::~CCallbackJournal() = default;

void CCallbackJournal::AddTransaction(const CTransaction* pTransaction)
{
    if (pTransaction == nullptr)
        return;
    CJournal::AddTransaction(pTransaction);
    if (m_callback == nullptr)
        return;
    try
    {
        std::string text;
        if (!pTransaction->GetXmlText(&text))
            return;
        // Caps the length instead of letting the cast wrap: a text of 2^32 + 5 bytes would
        // otherwise be announced as 5.
        const size_t length = std::min<size_t>(text.size(), std::numeric_limits<DWORD>::max());
        m_callback(GetJournalHandle(), text.c_str(), static_cast<DWORD>(length));
    }
    catch (const std::exception&)
    {
        // No memory for the text: this transaction does not reach the host.
    }
}

CEventJournal::CEventJournal() : m_pDelivery(std::make_unique<CEventJournalHandling>()) {}

CEventJournal::~CEventJournal()
{
    // Members are destroyed only after this body, so without the explicit reset the sink reference
    // below would be released before the worker is stopped.
    m_pDelivery.reset();
    ReleaseHostReference(m_pEventSink);
}

void CEventJournal::SetEventSink(IJournalEventSink* pEventSink)
{
    if (pEventSink != m_pEventSink)
        HoldHostReference(m_pEventSink, pEventSink);
    if (m_pDelivery)
        m_pDelivery->SetEventSink(pEventSink);
}

void CEventJournal::AddTransaction(const CTransaction* pTransaction)
{
    if (pTransaction == nullptr)
        return;
    CJournal::AddTransaction(pTransaction);
    if (m_pEventSink == nullptr || !m_pDelivery)
        return;
    try
    {
        std::string text;
        if (!pTransaction->GetXmlText(&text))
            return;
        // A handle of 0x100000005 gives event id 5, and 0xFFFFFFFF gives -1.
        m_pDelivery->FireEvent(
            static_cast<LONG>(static_cast<DWORD>(reinterpret_cast<UINT_PTR>(GetJournalHandle()))), text);
    }
    catch (const std::exception&)
    {
        // No memory for the text: the event is dropped.
    }
}

CFileJournal::CFileJournal() = default;

CFileJournal::~CFileJournal() = default;

void CFileJournal::AddTransaction(const CTransaction* pTransaction)
{
    CJournal::AddTransaction(pTransaction);
}
