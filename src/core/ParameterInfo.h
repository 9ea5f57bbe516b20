#pragma once
// Typed parameters and return parameters of a command. Each value is a byte buffer whose length
// follows from its type and element count (variable for the string types); the layers translate
// commands into one another by copying these bytes, so the length rules are part of the protocol.

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/CoreTypes.h"
#include "core/ValueBytes.h"
#include "core/XXMLFile.h"
#include "platform/Object.h"

// The largest value a fixed-size parameter may be given by its definition or by a type text.
// No command defines more than a few bytes; the bound keeps a corrupt description from making
// the library allocate gigabytes.
constexpr DWORD k_MaxParameterValueLength = 0x100000;

class CParameterBase : public CObject
{
    DECLARE_SERIAL(CParameterBase)

public:
    CParameterBase();
    CParameterBase(const CParameterBase& other);
    CParameterBase& operator=(const CParameterBase& other);
    ~CParameterBase() override;

    void Serialize(CArchive& ar) override;
    virtual void Copy(const CParameterBase& other);
    virtual void Reset();

    // Sets the definition and gives the parameter a zeroed value. FALSE (and no value, element
    // count 0) when the value would exceed k_MaxParameterValueLength.
    BOOL Init(int index, const std::string& name, DataType type, DWORD elementCount, BOOL visible,
              BOOL editable);
    // Replaces the value by zero bytes of the type's size times the element count.
    BOOL AllocateData();
    static DWORD GetTypeSize(DataType type);
    static BOOL IsVariableLengthType(DataType type)
    {
        return type == ODT_VISIBLE_STRING || type == ODT_OCTET_STRING;
    }

    // Fixed-size types: copies min(size, length) bytes, TRUE only when size equals the length.
    // String types: the value becomes exactly these bytes (empty for null or 0); always TRUE.
    // Inline: every layer passes a command's values on by these two, a few bytes at a time.
    BOOL SetData(const void* pData, DWORD size)
    {
        if (IsVariableLengthType(m_type))
            return SetVariableData(pData, size);
        if (!pData || size == 0)
            return FALSE;
        CopyBytes(m_value.data(), pData, std::min<size_t>(size, m_value.size()));
        return size == m_value.size();
    }
    // String types: the value becomes the size bytes at pData where they lie, not copied, which
    // the caller keeps unchanged until the value is set anew (a host's buffer that a command
    // carries down the layers for the time of one call). Other types as SetData.
    BOOL SetDataInPlace(const void* pData, DWORD size)
    {
        if (!IsVariableLengthType(m_type))
            return SetData(pData, size);
        if (!pData || size == 0)
            m_value.clear();
        else
            m_value.Borrow(static_cast<const BYTE*>(pData), size);
        return TRUE;
    }
    // Copies min(size, length) leading bytes; TRUE when size is not above the length.
    BOOL GetData(void* pData, DWORD size) const
    {
        if (!pData || size == 0)
            return FALSE;
        CopyBytes(pData, m_value.data(), std::min<size_t>(size, m_value.size()));
        return size <= m_value.size();
    }
    DWORD GetLength() const { return static_cast<DWORD>(m_value.size()); }
    const BYTE* GetValueBytes() const { return m_value.empty() ? nullptr : m_value.data(); }

    int GetIndex() const { return m_index; }
    const std::string& GetName() const { return m_name; }
    BOOL SetName(const std::string& name);
    DataType GetType() const { return m_type; }
    DWORD GetElementCount() const { return m_elementCount; }
    BOOL IsVisible() const { return m_visible; }
    BOOL IsEditable() const { return m_editable; }
    void SetVisible(BOOL visible) { m_visible = visible ? TRUE : FALSE; }
    void SetEditable(BOOL editable) { m_editable = editable ? TRUE : FALSE; }

    // The texts of the XML command description.
    std::string GetValueText() const;
    BOOL SetValueFromText(const std::string& text, BOOL showMessages);
    std::string GetTypeText() const;
    BOOL SetTypeFromText(const std::string& text);
    static std::string GetTypeTextOf(DataType type);
    std::string GetIdText() const;
    BOOL SetIdFromText(const std::string& text);
    std::string GetVisibleText() const { return FlagText(m_visible); }
    std::string GetEditableText() const { return FlagText(m_editable); }
    BOOL SetVisibleFromText(const std::string& text) { return FlagFromText(text, &m_visible); }
    BOOL SetEditableFromText(const std::string& text) { return FlagFromText(text, &m_editable); }

protected:
    // Appends an element of the given name describing this parameter to the parent.
    BOOL WriteXmlElement(CXXMLFile* pFile, CXXMLFile::CElementPart* pParent,
                         const char* elementName, BOOL writeEditable) const;
    // Reads this parameter from an element of the given name; readEditable says whether the
    // "Editable" attribute counts (return parameters are never editable).
    BOOL ReadXmlElement(CXXMLFile* pFile, CXXMLFile::CElementPart* pElement,
                        const char* elementName, BOOL readEditable);

private:
    // The few bytes of a number without a call into the C library; longer values by memcpy.
    static void CopyBytes(void* pTarget, const void* pSource, size_t count)
    {
        // The widths of the scalar types, each one move.
        switch (count)
        {
        case 1: std::memcpy(pTarget, pSource, 1); return;
        case 2: std::memcpy(pTarget, pSource, 2); return;
        case 4: std::memcpy(pTarget, pSource, 4); return;
        case 8: std::memcpy(pTarget, pSource, 8); return;
        default: break;
        }
        if (count > 8)
        {
            std::memcpy(pTarget, pSource, count);
            return;
        }
        BYTE* target = static_cast<BYTE*>(pTarget);
        const BYTE* source = static_cast<const BYTE*>(pSource);
        for (size_t i = 0; i < count; ++i)
            target[i] = source[i];
    }
    BOOL SetVariableData(const void* pData, DWORD size);
    friend class CParameterInfo;
    static std::string FlagText(BOOL flag) { return flag ? "True" : "False"; }
    static BOOL FlagFromText(const std::string& text, BOOL* pFlag);
    BOOL SetElementFromToken(DWORD element, const std::string& token, BOOL showMessages);

    // What every layer reads and writes on each command first, together: the lookup's index,
    // the type and the value.
    int m_index = 0;
    DataType m_type = ODT_UNKNOWN;
    CValueBytes m_value; // empty means no buffer; its size is the length
    DWORD m_elementCount = 1;
    BOOL m_editable = TRUE;
    BOOL m_visible = TRUE;
    std::string m_name;
};

class CParameter : public CParameterBase
{
    DECLARE_SERIAL(CParameter)

public:
    BOOL WriteXml(CXXMLFile* pFile, CXXMLFile::CElementPart* pParent) const;
    BOOL ReadXml(CXXMLFile* pFile, CXXMLFile::CElementPart* pElement);
};

class CReturnParameter : public CParameterBase
{
    DECLARE_SERIAL(CReturnParameter)

public:
    BOOL WriteXml(CXXMLFile* pFile, CXXMLFile::CElementPart* pParent) const;
    BOOL ReadXml(CXXMLFile* pFile, CXXMLFile::CElementPart* pElement);
};

class CParameterInfo
{
public:
    CParameterInfo() = default;
    CParameterInfo(const CParameterInfo& other);
    CParameterInfo& operator=(const CParameterInfo& other);
    virtual ~CParameterInfo();

    // Lookups by index (not by position): the first parameter with the index, or null.
    CParameter* FindParameter(int index) { return FindByIndex(m_parameters, index); }
    CReturnParameter* FindReturnParameter(int index) { return FindByIndex(m_returnParameters, index); }
    const CParameter* FindParameter(int index) const { return FindByIndex(m_parameters, index); }
    const CReturnParameter* FindReturnParameter(int index) const
    {
        return FindByIndex(m_returnParameters, index);
    }

    BOOL SetParameterData(int index, const void* pData, DWORD size)
    {
        CParameter* p = FindParameter(index);
        return p ? p->SetData(pData, size) : FALSE;
    }
    BOOL SetReturnParameterData(int index, const void* pData, DWORD size)
    {
        CReturnParameter* p = FindReturnParameter(index);
        return p ? p->SetData(pData, size) : FALSE;
    }
    BOOL SetParameterDataInPlace(int index, const void* pData, DWORD size)
    {
        CParameter* p = FindParameter(index);
        return p ? p->SetDataInPlace(pData, size) : FALSE;
    }
    BOOL GetParameterData(int index, void* pData, DWORD size) const
    {
        const CParameter* p = FindParameter(index);
        return p ? p->GetData(pData, size) : FALSE;
    }
    BOOL GetReturnParameterData(int index, void* pData, DWORD size) const
    {
        const CReturnParameter* p = FindReturnParameter(index);
        return p ? p->GetData(pData, size) : FALSE;
    }
    DWORD GetParameterLength(int index) const
    {
        const CParameter* p = FindParameter(index);
        return p ? p->GetLength() : 0;
    }
    DWORD GetReturnParameterLength(int index) const
    {
        const CReturnParameter* p = FindReturnParameter(index);
        return p ? p->GetLength() : 0;
    }

    // Re-initialises the parameter of the index (value zeroed) or appends a new one.
    BOOL DefineParameter(int index, const std::string& name, DataType type, DWORD elementCount,
                         BOOL visible, BOOL editable);
    BOOL DefineReturnParameter(int index, const std::string& name, DataType type,
                               DWORD elementCount, BOOL visible);
    BOOL AddParameter(int index, const std::string& name, DataType type);
    BOOL AddParameterEx(int index, const std::string& name, DataType type, BOOL visible,
                        BOOL editable);
    BOOL AddArrayParameter(int index, const std::string& name, DataType type, DWORD elementCount);
    BOOL AddReturnParameter(int index, const std::string& name, DataType type);
    BOOL AddReturnParameterEx(int index, const std::string& name, DataType type, BOOL visible);
    BOOL AddArrayReturnParameter(int index, const std::string& name, DataType type,
                                 DWORD elementCount);
    void DeleteAll();
    // The values (not the definitions) of every parameter and return parameter become those of
    // the other's, which defines the same parameters in the same order: a command brought back to
    // its first state without building it anew. FALSE, changing nothing, for other definitions.
    BOOL RestoreValuesFrom(const CParameterInfo& other);

    // The lists in definition order.
    int GetNbOfParameters() const { return static_cast<int>(m_parameters.size()); }
    int GetNbOfReturnParameters() const { return static_cast<int>(m_returnParameters.size()); }
    CParameter* GetParameterAt(int position);
    CReturnParameter* GetReturnParameterAt(int position);

    void Serialize(CArchive& ar);
    BOOL WriteXml(CXXMLFile* pFile, CXXMLFile::CElementPart* pParent, BOOL visibleOnly) const;
    BOOL ReadXml(CXXMLFile* pFile, CXXMLFile::CElementPart* pElement);

private:
    template <class List>
    static auto FindByIndex(List& list, int index) -> decltype(list.front().get())
    {
        // Commands define their parameters in index order, so the position is the first guess.
        if (index >= 0 && static_cast<size_t>(index) < list.size() && list[index]->GetIndex() == index)
            return list[index].get();
        for (auto& p : list)
        {
            if (p->GetIndex() == index)
                return p.get();
        }
        return nullptr;
    }

    std::vector<std::unique_ptr<CParameter>> m_parameters;
    std::vector<std::unique_ptr<CReturnParameter>> m_returnParameters;
};
