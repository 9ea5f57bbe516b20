/*
 * Keeps error records and the producers that raise them, copying and archiving both by value. An
 * error starts in CErrorHandling::SetError, which passes its code and its own producer to the
 * caller's CErrorInfo; the record looks up the text and stores clones of its own. A command name
 * or further detail can then be added to the record, so both calls only have an effect after the
 * error, or its producer, has been set.
 */
#include "core/ErrorInfo.h"

#include "core/ArchiveParts.h"
#include "core/ErrorTexts.h"
#include "platform/Archive.h"

IMPLEMENT_SERIAL(CError, CObject, 1)
IMPLEMENT_SERIAL(CErrorProducer, CObject, 1)
IMPLEMENT_SERIAL(CErrorInfo, CObject, 1)

namespace
{
// Null stays null, so an absent part is copied as absent. The copy goes through the virtual Clone,
// which lets a derived part keep its type.
template <class T>
std::unique_ptr<T> CloneOf(const std::unique_ptr<T>& p)
{
    return p ? std::unique_ptr<T>(p->Clone()) : nullptr;
}

std::unique_ptr<CErrorProducer> CloneOf(const CErrorProducer* p)
{
    return p ? std::unique_ptr<CErrorProducer>(p->Clone()) : nullptr;
}

// Reads the members into a fresh object first: a short or corrupt archive leaves the target
// as a new one, never half loaded.
template <class T, class Read>
void LoadWhole(CArchive& ar, T* pTarget, Read read)
{
    T loaded;
    read(loaded);
    *pTarget = ar.Failed() ? T() : std::move(loaded);
}
} // namespace

// --- CError ---

void CError::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
    {
        ar << m_code << m_text;
        // The load below must read the fields in this same order.
        return;
    }
    LoadWhole(ar, this, [&](CError& loaded) { ar >> loaded.m_code >> loaded.m_text; });
}

CError* CError::Clone() const
{
    return new CError(*this);
}

void CError::Init(DWORD code, const std::string& text)
{
    m_code = code;
    m_text = text;
}

// --- CErrorProducer ---

void CErrorProducer::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
    {
        ar << m_kind << m_name << m_commandName;
        return;
    }
    LoadWhole(ar, this, [&](CErrorProducer& loaded) {
        ar >> loaded.m_kind >> loaded.m_name >> loaded.m_commandName;
    });
}

CErrorProducer* CErrorProducer::Clone() const
{
    return new CErrorProducer(*this);
}

void CErrorProducer::Init(LayerId kind, const std::string& name)
{
    m_kind = kind;
    m_name = name;
    m_commandName.clear();
}

// --- CErrorInfo ---

CErrorInfo::CErrorInfo(const CErrorInfo& other)
    : CObject(other), m_pError(CloneOf(other.m_pError)), m_pProducer(CloneOf(other.m_pProducer))
{
}

// Each clone is complete before the assignment releases the old part; a part missing in the source
// is dropped here too.
void CErrorInfo::Assign(const CErrorInfo& other)
{
    m_pError = CloneOf(other.m_pError);
    m_pProducer = CloneOf(other.m_pProducer);
}

void CErrorInfo::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
    {
        StoreOptionalPart(ar, m_pError);
        StoreOptionalPart(ar, m_pProducer);
        return;
    }

    // Emptying the record first is what makes the early return below leave it empty instead of
    // holding its old parts.
    Reset();
    std::unique_ptr<CError> pError;
    std::unique_ptr<CErrorProducer> pProducer;
    LoadOptionalPart(ar, pError);
    LoadOptionalPart(ar, pProducer);
    // All or nothing: a record cut short keeps no part read before the cut.
    if (ar.Failed())
        return;
    m_pError = std::move(pError);
    m_pProducer = std::move(pProducer);
}

DWORD CErrorInfo::GetErrorCode() const
{
    return m_pError ? m_pError->GetErrorCode() : 0;
}

void CErrorInfo::SetError(DWORD code, const CErrorProducer* pProducer)
{
    std::string text;
    GetErrorText(code, &text);
    auto pError = std::make_unique<CError>();
    pError->Init(code, text);
    m_pError = std::move(pError);
    // Replaces the earlier producer along with any command name stamped on it. The clone is made
    // before the old one is freed, so passing this record's own producer works.
    m_pProducer = CloneOf(pProducer);
}

void CErrorInfo::SetErrorCode(DWORD code)
{
    SetError(code, nullptr);
}

void CErrorInfo::AddErrorDetail(const std::string& detail)
{
    if (!m_pError)
        return;
    auto pError = std::make_unique<CError>();
    // Details accumulate: text "A" given "B" and then "C" reads "A: B: C". Code and producer stay
    // as they were.
    pError->Init(m_pError->GetErrorCode(), m_pError->GetErrorText() + ": " + detail);
    m_pError = std::move(pError);
}

BOOL CErrorInfo::HasCommandName() const
{
    return m_pProducer && !m_pProducer->GetCommandName().empty();
}

void CErrorInfo::SetCommandName(const std::string& commandName)
{
    if (m_pProducer)
        m_pProducer->SetCommandName(commandName);
}

// --- CErrorHandling ---

CErrorHandling::CErrorHandling(const CErrorHandling& other) : m_pProducer(CloneOf(other.m_pProducer))
{
}

CErrorHandling& CErrorHandling::operator=(const CErrorHandling& other)
{
    if (this != &other)
        m_pProducer = CloneOf(other.m_pProducer);
    return *this;
}

BOOL CErrorHandling::SetErrorProducer(const CErrorProducer* pProducer)
{
    m_pProducer = CloneOf(pProducer);
    return m_pProducer ? TRUE : FALSE;
}

// The record receives a clone, so a command name stamped on it later does not reach this
// handling's producer or the next error it reports.
void CErrorHandling::SetError(DWORD code, CErrorInfo* pErrorInfo) const
{
    if (pErrorInfo)
        pErrorInfo->SetError(code, m_pProducer.get());
}

// Without a producer the outputs are left untouched, so callers must check the result before using
// them.
BOOL CErrorHandling::GetErrorProducer(LayerId* pKind, std::string* pName, std::string* pCommandName) const
{
    if (!m_pProducer)
        return FALSE;
    if (pKind)
        *pKind = m_pProducer->GetKind();
    if (pName)
        *pName = m_pProducer->GetName();
    if (pCommandName)
        *pCommandName = m_pProducer->GetCommandName();
    return TRUE;
}
