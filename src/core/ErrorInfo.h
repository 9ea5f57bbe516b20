#pragma once
// Error records. A caller creates a CErrorInfo and hands it down by pointer; each layer object
// fills it through its own CErrorHandling with a code, the code's text and the object's producer.

#include <memory>
#include <string>

#include "core/CoreTypes.h"
#include "core/ErrorCodes.h"
#include "platform/Object.h"

class CArchive;

// An error code with its text.
class CError : public CObject
{
    DECLARE_SERIAL(CError)

public:
    CError() = default;
    CError(const CError& other) = default;
    CError& operator=(const CError& other) = default;
    ~CError() override = default;

    void Serialize(CArchive& ar) override;
    // A new copy; the caller owns it.
    virtual CError* Clone() const;

    void Init(DWORD code, const std::string& text);
    DWORD GetErrorCode() const { return m_code; }
    const std::string& GetErrorText() const { return m_text; }

private:
    DWORD m_code = 0;
    std::string m_text;
};

// Which layer object raised an error, and under which command.
class CErrorProducer : public CObject
{
    DECLARE_SERIAL(CErrorProducer)

public:
    CErrorProducer() = default;
    CErrorProducer(const CErrorProducer& other) = default;
    CErrorProducer& operator=(const CErrorProducer& other) = default;
    ~CErrorProducer() override = default;

    void Serialize(CArchive& ar) override;
    // A new copy; the caller owns it.
    virtual CErrorProducer* Clone() const;

    // Sets kind and name; the command name is emptied.
    void Init(LayerId kind, const std::string& name);
    void SetCommandName(const std::string& commandName) { m_commandName = commandName; }

    LayerId GetKind() const { return m_kind; }
    const std::string& GetName() const { return m_name; }
    const std::string& GetCommandName() const { return m_commandName; }

private:
    LayerId m_kind = NO_LAYER;
    std::string m_name;
    std::string m_commandName; // empty until a command stamps it
};

// The error record of one call: an error and its producer, each possibly absent.
class CErrorInfo : public CObject
{
    DECLARE_SERIAL(CErrorInfo)

public:
    CErrorInfo() = default;
    // Deep copies: the parts of the source that exist are cloned, missing ones stay missing.
    CErrorInfo(const CErrorInfo& other);
    CErrorInfo& operator=(const CErrorInfo& other)
    {
        // Most records that travel up the layers are empty: copying one then touches nothing.
        if (this != &other && (m_pError || m_pProducer || other.m_pError || other.m_pProducer))
            Assign(other);
        return *this;
    }
    ~CErrorInfo() override = default;

    // Loading replaces both parts; a short or corrupt archive leaves the record empty.
    void Serialize(CArchive& ar) override;

    // 0 when no error is held.
    DWORD GetErrorCode() const;
    void Reset()
    {
        m_pError.reset();
        m_pProducer.reset();
    }
    // Holds the code with its text and a copy of the producer; none is kept for a null producer.
    void SetError(DWORD code, const CErrorProducer* pProducer);
    void SetErrorCode(DWORD code);

    // Adds what the code alone does not tell to the held error's text, as "<text>: <detail>";
    // nothing without an error.
    void AddErrorDetail(const std::string& detail);

    BOOL HasCommandName() const;
    // Stamps the held producer; does nothing without one.
    void SetCommandName(const std::string& commandName);

    // The held parts, null when absent.
    const CError* GetError() const { return m_pError.get(); }
    const CErrorProducer* GetErrorProducer() const { return m_pProducer.get(); }

private:
    void Assign(const CErrorInfo& other);

    std::unique_ptr<CError> m_pError;
    std::unique_ptr<CErrorProducer> m_pProducer;
};

// A layer object's error source: its producer, written into the records it is handed.
class CErrorHandling
{
public:
    CErrorHandling() = default;
    CErrorHandling(const CErrorHandling& other);
    CErrorHandling& operator=(const CErrorHandling& other);
    virtual ~CErrorHandling() = default;

    // Keeps a copy of the producer; a null producer leaves none and gives FALSE.
    BOOL SetErrorProducer(const CErrorProducer* pProducer);
    // Fills the record with the code, its text and this handling's producer; a null record is
    // ignored.
    void SetError(DWORD code, CErrorInfo* pErrorInfo) const;
    // Copies the producer's members to the outputs that are given; FALSE without a producer.
    BOOL GetErrorProducer(LayerId* pKind, std::string* pName, std::string* pCommandName) const;

private:
    std::unique_ptr<CErrorProducer> m_pProducer;
};

// A named-value access on a set that may be missing: FALSE without the set; a refusal is
// marked "Bad Parameter" in the record, when one is given.
template <class Set, class Access>
BOOL AccessOrMarkBadParameter(Set* pSet, CErrorInfo* pErrorInfo, Access access)
{
    if (!pSet)
        return FALSE;
    if (access(*pSet))
        return TRUE;
    if (pErrorInfo)
        pErrorInfo->SetError(k_Error_BadParameter, nullptr);
    return FALSE;
}
