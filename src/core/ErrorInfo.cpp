#include "core/ErrorInfo.h"

#include "core/ErrorTexts.h"
#include "platform/Archive.h"

IMPLEMENT_SERIAL(CError, CObject, 1)
IMPLEMENT_SERIAL(CErrorProducer, CObject, 1)
IMPLEMENT_SERIAL(CErrorInfo, CObject, 1)

namespace
{
template <class T>
std::unique_ptr<T> CloneOf(const std::unique_ptr<T>& p)
{
    return p ? std::unique_ptr<T>(p->Clone()) : nullptr;
}

std::unique_ptr<CErrorProducer> CloneOf(const CErrorProducer* p)
{
    return p ? std::unique_ptr<CErrorProducer>(p->Clone()) : nullptr;
}
} // namespace

// --- CError ---

void CError::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
    {
        ar << m_code << m_text;
        return;
    }
    DWORD code = 0;
    std::string text;
    ar >> code >> text;
    if (ar.Failed())
    {
        code = 0;
        text.clear();
    }
    m_code = code;
    m_text = std::move(text);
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
    LayerId kind = NO_LAYER;
    std::string name;
    std::string commandName;
    ar >> kind >> name >> commandName;
    if (ar.Failed())
    {
        kind = NO_LAYER;
        name.clear();
        commandName.clear();
    }
    m_kind = kind;
    m_name = std::move(name);
    m_commandName = std::move(commandName);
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

void CErrorInfo::Assign(const CErrorInfo& other)
{
    m_pError = CloneOf(other.m_pError);
    m_pProducer = CloneOf(other.m_pProducer);
}

void CErrorInfo::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
    {
        ar << static_cast<DWORD>(m_pError ? 1 : 0);
        if (m_pError)
            m_pError->Serialize(ar);
        ar << static_cast<DWORD>(m_pProducer ? 1 : 0);
        if (m_pProducer)
            m_pProducer->Serialize(ar);
        return;
    }

    Reset();
    std::unique_ptr<CError> pError;
    std::unique_ptr<CErrorProducer> pProducer;
    DWORD present = 0;
    ar >> present;
    if (present != 0)
    {
        pError = std::make_unique<CError>();
        pError->Serialize(ar);
    }
    present = 0;
    ar >> present;
    if (present != 0)
    {
        pProducer = std::make_unique<CErrorProducer>();
        pProducer->Serialize(ar);
    }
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
    m_pProducer = CloneOf(pProducer);
}

void CErrorInfo::SetErrorCode(DWORD code)
{
    SetError(code, nullptr);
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

void CErrorHandling::SetError(DWORD code, CErrorInfo* pErrorInfo) const
{
    if (pErrorInfo)
        pErrorInfo->SetError(code, m_pProducer.get());
}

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
