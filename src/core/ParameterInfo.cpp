/*
 * Keeps a command's parameters and return parameters as typed byte buffers and converts them to
 * and from text, a binary archive and XML elements. For a scalar type, the type and the element
 * count give the length of the value, so a definition or a type text sizes the buffer with zeros
 * first and the value text fills it afterwards. Both kinds of parameter share one base that does
 * the conversions, and the containing object owns them in two ordered lists. Element counts and
 * lengths that come from outside are checked before memory is taken for them. Values can be
 * restored from a second object of the same shape, which reuses the storage between runs.
 */
#include "core/ParameterInfo.h"

#include <algorithm>
#include <cstring>

#include "core/DataConversion.h"
#include "core/TextRows.h"
#include "platform/Archive.h"
#include "platform/StringFormat.h"

IMPLEMENT_SERIAL(CParameterBase, CObject, 1)
IMPLEMENT_SERIAL(CParameter, CParameterBase, 1)
IMPLEMENT_SERIAL(CReturnParameter, CParameterBase, 1)

namespace
{
// Name prefix byte and six 32-bit fields: the smallest archived parameter.
constexpr size_t k_MinArchivedParameterSize = 1 + 6 * 4;
// A variable-length value keeps its storage for the next one up to this size.
constexpr size_t k_KeptValueCapacity = 4096;

// Tests four characters by hand, so the result does not depend on the locale as isspace would; a
// vertical tab or form feed does not count as blank.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string Trim(const std::string& text)
{
    // The text to keep is the half-open range from first to last. A text of blanks makes the two
    // meet, which gives an empty string, and the second loop cannot run below first.
    size_t first = 0;
    size_t last = text.size();
    while (first < last && IsBlank(text[first]))
        ++first;
    while (last > first && IsBlank(text[last - 1]))
        --last;
    return text.substr(first, last - first);
}

// Splits a value text at spaces; runs of spaces give no empty tokens.
std::vector<std::string> SplitTokens(const std::string& text)
{
    std::vector<std::string> tokens;
    const std::string trimmed = Trim(text);
    // Only the space separates; other blanks are merely trimmed off the ends of a token. "1 \t 2"
    // therefore gives "1" and "2", because the lone tab trims to nothing, while "1\t2" stays one
    // token.
    size_t pos = 0;
    while (pos < trimmed.size())
    {
        size_t end = trimmed.find(' ', pos);
        if (end == std::string::npos)
            end = trimmed.size();
        std::string token = Trim(trimmed.substr(pos, end - pos));
        if (!token.empty())
            tokens.push_back(std::move(token));
        pos = end + 1;
    }
    return tokens;
}

template <class T>
T LoadLE(const BYTE* p)
{
    // The copy avoids reading through a pointer that may not be aligned for T, as the value is a
    // plain byte buffer. The bytes are taken in the machine's own order.
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// CParameterBase

CParameterBase::CParameterBase() = default;

CParameterBase::CParameterBase(const CParameterBase& other) : CObject()
{
    Copy(other);
}

CParameterBase& CParameterBase::operator=(const CParameterBase& other)
{
    Copy(other);
    return *this;
}

CParameterBase::~CParameterBase() = default;

// Back to the state of an undefined parameter: unknown type, count 1, no value, visible and
// editable. Loading starts from here, so a load that stops early leaves this state and not the
// previous contents.
void CParameterBase::Reset()
{
    m_name.clear();
    m_index = 0;
    m_editable = TRUE;
    m_visible = TRUE;
    m_type = ODT_UNKNOWN;
    m_elementCount = 1;
    m_value.clear();
    m_value.shrink_to_fit();
}

void CParameterBase::Copy(const CParameterBase& other)
{
    // Without this test a self-copy would lose everything, since Reset clears the source before it
    // is read.
    if (&other == this)
        return;
    Reset();
    m_name = other.m_name;
    m_index = other.m_index;
    m_editable = other.m_editable;
    m_visible = other.m_visible;
    m_type = other.m_type;
    m_elementCount = other.m_elementCount;
    m_value = other.m_value;
}

// Defines the parameter anew and gives it a zeroed value. On FALSE the new index, name, type and
// flags stay, but the count becomes 0 to match the empty value. Init can be called again on the
// same object, and the old value is then discarded.
BOOL CParameterBase::Init(int index, const std::string& name, DataType type, DWORD elementCount,
                          BOOL visible, BOOL editable)
{
    m_index = index;
    m_name = name;
    m_type = type;
    m_elementCount = elementCount;
    // Any non-zero flag is stored as TRUE, so the members hold one of two values.
    m_visible = visible ? TRUE : FALSE;
    m_editable = editable ? TRUE : FALSE;
    if (!AllocateData())
    {
        m_elementCount = 0;
        return FALSE;
    }
    return TRUE;
}

BOOL CParameterBase::AllocateData()
{
    m_value.clear();
    m_value.shrink_to_fit();
    // The product is formed in 64 bits because 32 would wrap: 8 bytes times 0x20000000 elements is
    // 0x100000000, which would turn into 0 and pass the limit. Types without a fixed element size
    // give 0 here and start with an empty value.
    const uint64_t length = static_cast<uint64_t>(GetTypeSize(m_type)) * m_elementCount;
    if (length > k_MaxParameterValueLength)
        return FALSE;
    m_value.assign(static_cast<size_t>(length), 0);
    return TRUE;
}

// Bytes of one element, or 0 for a type that has no fixed element size, variable-length and
// unknown types alike. Callers divide by the result, so they must test for 0 first. A boolean
// takes four bytes, so three of them take 12.
DWORD CParameterBase::GetTypeSize(DataType type)
{
    switch (type)
    {
    case ODT_INT8:
    case ODT_UINT8:
        return 1;
    case ODT_INT16:
    case ODT_UINT16:
        return 2;
    case ODT_BOOLEAN:
    case ODT_INT32:
    case ODT_UINT32:
    case ODT_FLOAT:
        return 4;
    case ODT_INT64:
    case ODT_UINT64:
        return 8;
    default:
        return 0;
    }
}

// Replaces the value by a copy of the bytes, whatever the type and count say; those two are not
// touched. A null source counts as 0 bytes and empties the value.
BOOL CParameterBase::SetVariableData(const void* pData, DWORD size)
{
    const BYTE* p = static_cast<const BYTE*>(pData);
    if (!pData)
        size = 0;
    // The storage stays for the next value of a command that runs over and over, unless it is
    // far larger than what it holds now.
    if (m_value.capacity() > k_KeptValueCapacity && m_value.capacity() / 2 > size)
    {
        // With a capacity of 20000, a new value of 9000 bytes gets here because 10000 is larger,
        // and the old block is released; 12000 bytes would keep it. The value has to be cleared
        // first, as shrinking keeps room for the bytes still held.
        m_value.clear();
        m_value.shrink_to_fit();
    }
    m_value.assign(p, p + size);
    return TRUE;
}

BOOL CParameterBase::SetName(const std::string& name)
{
    m_name = name;
    return TRUE;
}

void CParameterBase::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
    {
        // The order and width of these fields are the archive format: the loading branch reads
        // them in the same order, and k_MinArchivedParameterSize counts the six 32-bit ones after
        // the name. A change here must be made in both places.
        ar << m_name << static_cast<INT32>(m_index) << m_editable << m_visible << m_type
           << m_elementCount << GetLength();
        ar.Write(m_value.data(), m_value.size());
        return;
    }

    Reset();
    // The fields go into locals and reach the members at the end, once the value bytes have been
    // read too. Until then the object stays as Reset left it.
    std::string name;
    INT32 index = 0;
    BOOL editable = TRUE;
    BOOL visible = TRUE;
    DataType type = ODT_UNKNOWN;
    DWORD elementCount = 1;
    DWORD length = 0;
    ar >> name >> index >> editable >> visible >> type >> elementCount >> length;
    if (ar.Failed())
        return;

    // The stored length must be the one the type gives, and present in the archive, before
    // anything is allocated for it. A fixed type may also come without a value: a type text that
    // did not convert leaves one so, and it stores that way; its count is still bounded as any
    // definition's is, so that a later allocation for it stays within bounds.
    const DWORD typeSize = GetTypeSize(type);
    // Four Int32 elements give 16, so a stored length of 16 or 0 is accepted and 12 is not. The
    // 64-bit product keeps a huge count from wrapping round to a matching length.
    const uint64_t fixedLength = static_cast<uint64_t>(typeSize) * elementCount;
    bool consistent;
    if (IsVariableLengthType(type))
        consistent = true;
    else if (typeSize > 0)
        consistent = length == 0 ? fixedLength <= k_MaxParameterValueLength
                                 : fixedLength == length;
    else
        consistent = length == 0;
    if (!consistent || !ar.Require(length))
    {
        // Marks the archive as failed, which is how LoadList learns that this parameter was
        // refused, since Serialize returns nothing.
        ar.Fail();
        return;
    }
    std::vector<BYTE> value(length);
    if (ar.Read(value.data(), length) != length)
        return;

    m_name = std::move(name);
    m_index = index;
    m_editable = editable;
    m_visible = visible;
    m_type = type;
    m_elementCount = elementCount;
    m_value.assign(value.data(), value.data() + value.size());
}

// ---------------------------------------------------------------------------------------------
// Texts

// The names of the types that a text can give; ODT_UNKNOWN is written as "Unknown" but never read.
static constexpr STextRow<DataType> k_TypeTexts[] = {
    {ODT_UINT8, "UInt8"},   {ODT_INT8, "Int8"},     {ODT_UINT16, "UInt16"},
    {ODT_INT16, "Int16"},   {ODT_UINT32, "UInt32"}, {ODT_INT32, "Int32"},
    {ODT_UINT64, "UInt64"}, {ODT_INT64, "Int64"},   {ODT_FLOAT, "Float"},
    {ODT_OCTET_STRING, "Void"}, {ODT_BOOLEAN, "Bool"},
};

std::string CParameterBase::GetTypeTextOf(DataType type)
{
    if (type == ODT_UNKNOWN)
        return "Unknown";
    // A type without a row in the table gives an empty text, since a std::string must not be built
    // from a null pointer.
    const char* text = FindTextOfValue(k_TypeTexts, type);
    return text ? text : "";
}

std::string CParameterBase::GetTypeText() const
{
    std::string text = GetTypeTextOf(m_type);
    // The count is written only where it says something: three UInt16 elements give "UInt16[3]", a
    // single one gives "UInt16". An octet string gets its length from its value, so its text
    // carries no count.
    if (m_type != ODT_UNKNOWN && m_type != ODT_OCTET_STRING && m_elementCount > 1)
        text += FormatString("[%u]", m_elementCount);
    return text;
}

// Takes the type and count from a text such as "UInt16[4]" and allocates a zeroed value for them,
// 8 bytes in this case. The old value is gone even when the result is FALSE. A count that does not
// convert or is too large leaves the previous type and count in place; an unknown type name sets
// ODT_UNKNOWN.
BOOL CParameterBase::SetTypeFromText(const std::string& text)
{
    m_value.clear();
    m_value.shrink_to_fit();

    std::string typeText = text;
    DWORD elementCount = 1;
    const size_t open = text.find('[');
    const size_t close = open == std::string::npos ? std::string::npos : text.find(']', open);
    // Both brackets are needed for a count. With "UInt16[4" the whole text, bracket included, is
    // looked up as a type name.
    if (open != std::string::npos && close != std::string::npos)
    {
        typeText = text.substr(0, open);
        CDataConversion conversion;
        // In "UInt16[4]" the brackets stand at 6 and 8, so one character from position 7 is
        // converted. The final FALSE suppresses messages.
        if (!conversion.DecStringToUInt32(text.substr(open + 1, close - open - 1), &elementCount,
                                          FALSE))
            return FALSE;
    }

    if (const STextRow<DataType>* pRow = FindRowOfText(k_TypeTexts, typeText))
    {
        // A count from outside is bounded before anything is allocated for it.
        if (static_cast<uint64_t>(GetTypeSize(pRow->value)) * elementCount >
            k_MaxParameterValueLength)
            return FALSE;
        m_type = pRow->value;
        m_elementCount = elementCount;
        return AllocateData();
    }
    m_type = ODT_UNKNOWN;
    m_elementCount = elementCount;
    return FALSE;
}

// Writes the elements as tokens separated by one space, the form that SetValueFromText splits
// again. Numbers appear as zero-padded hexadecimal bit patterns, signed ones too: an Int8 of -1
// gives "0xFF".
std::string CParameterBase::GetValueText() const
{
    if (m_value.empty())
        return "";
    std::string text;
    if (m_type == ODT_OCTET_STRING)
    {
        for (BYTE b : m_value)
        {
            if (!text.empty())
                text += ' ';
            text += FormatString("0x%.2X", b);
        }
        return text;
    }

    const DWORD size = GetTypeSize(m_type);
    if (size == 0)
        return "";
    // Whole elements only; the division drops bytes at the end that do not fill one, so the reads
    // below stay inside the value.
    const size_t count = m_value.size() / size;
    for (size_t k = 0; k < count; ++k)
    {
        const BYTE* p = m_value.data() + k * size;
        if (k > 0)
            text += ' ';
        switch (m_type)
        {
        case ODT_BOOLEAN:
            text += LoadLE<UINT32>(p) ? "True" : "False";
            break;
        case ODT_INT8:
        case ODT_UINT8:
            text += FormatString("0x%.2X", p[0]);
            break;
        case ODT_INT16:
        case ODT_UINT16:
            text += FormatString("0x%.4X", static_cast<unsigned>(LoadLE<UINT16>(p)));
            break;
        case ODT_INT32:
        case ODT_UINT32:
        case ODT_FLOAT:
            // A float is written by its bits and not as a decimal number, so no digits are lost to
            // rounding: 1.0 gives "0x3F800000".
            text += FormatString("0x%.8X", static_cast<unsigned>(LoadLE<UINT32>(p)));
            break;
        case ODT_INT64:
        case ODT_UINT64:
            text += FormatString("0x%.16llX", static_cast<unsigned long long>(LoadLE<UINT64>(p)));
            break;
        default:
            break;
        }
    }
    return text;
}

namespace
{
template <class T>
using TokenReader = BOOL (CDataConversion::*)(std::string, T*, BOOL);

// Reads one element with the hexadecimal or the decimal reader of its type into the buffer.
template <class T, TokenReader<T> hexReader, TokenReader<T> decReader>
BOOL ConvertToken(const std::string& token, bool hex, BOOL showMessages, BYTE* pBuffer)
{
    CDataConversion conversion;
    T value{};
    // Both readers share one signature, so the choice is a member pointer. The bytes are copied
    // out even after a failure, but the caller drops its buffer when the result is FALSE. T must
    // have the size that GetTypeSize gives for the row's type.
    const BOOL converted = (conversion.*(hex ? hexReader : decReader))(token, &value, showMessages);
    std::memcpy(pBuffer, &value, sizeof value);
    return converted;
}

// A flag is "True" or false, whatever else the token says.
BOOL ConvertFlag(const std::string& token, bool, BOOL, BYTE* pBuffer)
{
    // Stored as four bytes, the size GetTypeSize gives a boolean and the width GetValueText reads
    // back. The comparison is case-sensitive, so "true" gives FALSE.
    const UINT32 flag = token == "True" ? TRUE : FALSE;
    std::memcpy(pBuffer, &flag, sizeof flag);
    return TRUE;
}

// One row of the dispatch table. A new scalar type needs a row here as well as entries in
// GetTypeSize, k_TypeTexts and GetValueText.
struct SElementReader
{
    DataType type;
    BOOL (*read)(const std::string& token, bool hex, BOOL showMessages, BYTE* pBuffer);
};

// How an element of each scalar type is read from its token. One hexadecimal reader serves both
// 64-bit types: the bits are the same.
constexpr SElementReader k_elementReaders[] = {
    {ODT_BOOLEAN, &ConvertFlag},
    {ODT_INT8, &ConvertToken<INT8, &CDataConversion::HexStringToInt8, &CDataConversion::DecStringToInt8>},
    {ODT_UINT8, &ConvertToken<BYTE, &CDataConversion::HexStringToUInt8, &CDataConversion::DecStringToUInt8>},
    {ODT_INT16, &ConvertToken<SHORT, &CDataConversion::HexStringToInt16, &CDataConversion::DecStringToInt16>},
    {ODT_UINT16, &ConvertToken<WORD, &CDataConversion::HexStringToUInt16, &CDataConversion::DecStringToUInt16>},
    {ODT_INT32, &ConvertToken<LONG, &CDataConversion::HexStringToInt32, &CDataConversion::DecStringToInt32>},
    {ODT_UINT32, &ConvertToken<DWORD, &CDataConversion::HexStringToUInt32, &CDataConversion::DecStringToUInt32>},
    {ODT_FLOAT, &ConvertToken<float, &CDataConversion::HexStringToFloat, &CDataConversion::DecStringToFloat>},
    {ODT_INT64, &ConvertToken<INT64, &CDataConversion::HexStringToUInt64, &CDataConversion::DecStringToInt64>},
    {ODT_UINT64, &ConvertToken<UINT64, &CDataConversion::HexStringToUInt64, &CDataConversion::DecStringToUInt64>},
};
} // namespace

// Converts one token by the parameter's type and stores it at that element's place. An empty
// token, a type without a reader or a failed conversion gives FALSE and leaves the bytes alone.
// TRUE tells that the token converted; an element past the end of the value is not stored.
BOOL CParameterBase::SetElementFromToken(DWORD element, const std::string& token,
                                         BOOL showMessages)
{
    if (token.empty())
        return FALSE;
    // The prefix alone selects the reader, and only with a small x: "0x10" goes to the hexadecimal
    // reader, "10" and "0X10" to the decimal one.
    const bool hex = token.size() >= 2 && token[0] == '0' && token[1] == 'x';
    // Eight bytes hold the largest scalar. Converting here first means that a failed token cannot
    // leave a half-written element in the value.
    BYTE buffer[8] = {};
    const SElementReader* reader = nullptr;
    for (const SElementReader& row : k_elementReaders)
    {
        if (row.type == m_type)
            reader = &row;
    }
    if (!reader || !reader->read(token, hex, showMessages, buffer))
        return FALSE;

    const size_t size = GetTypeSize(m_type);
    // Element 3 of a UInt16 value starts at byte 6. The copy below is also cut to the bytes left,
    // so it cannot run over the end of a value whose length is not a multiple of the element size.
    const size_t offset = static_cast<size_t>(element) * size;
    // A value in place is the lender's, never written.
    if (offset < m_value.size() && !m_value.Borrowed())
        std::memcpy(m_value.data() + offset, buffer, std::min(size, m_value.size() - offset));
    return TRUE;
}

// Fills the value from a text, by the type set before. An octet string takes its length from the
// tokens, whereas a scalar value keeps its length, so the type and count must be in place first.
BOOL CParameterBase::SetValueFromText(const std::string& text, BOOL showMessages)
{
    const std::vector<std::string> tokens = SplitTokens(text);
    if (m_type == ODT_OCTET_STRING)
    {
        std::vector<BYTE> bytes;
        CDataConversion conversion;
        for (const std::string& token : tokens)
        {
            // A token that does not convert is left out, so the value can have fewer bytes than
            // the text has tokens. No tokens give an empty value.
            BYTE b = 0;
            if (conversion.HexStringToUInt8(token, &b, showMessages))
                bytes.push_back(b);
        }
        m_value.assign(bytes.data(), bytes.data() + bytes.size());
        return TRUE;
    }

    const DWORD size = GetTypeSize(m_type);
    if (size == 0)
        return FALSE;
    // The elements that the value holds; fewer than the count only after a failed definition.
    const DWORD count = static_cast<DWORD>(m_value.size() / size);
    BOOL result = FALSE;
    static const std::string k_noToken;
    // The loop follows the elements and not the tokens: surplus tokens are ignored. A missing one
    // is passed as an empty token, which SetElementFromToken refuses, so that element keeps its
    // bytes, zeros after a fresh allocation.
    for (DWORD k = 0; k < count; ++k)
        result = SetElementFromToken(k, k < tokens.size() ? tokens[k] : k_noToken, showMessages);
    return result;
}

std::string CParameterBase::GetIdText() const
{
    return FormatString("%i", m_index);
}

BOOL CParameterBase::SetIdFromText(const std::string& text)
{
    CDataConversion conversion;
    // Converted into a local so that a text that is no number leaves the old index.
    INT32 index = 0;
    if (!conversion.DecStringToInt32(text, &index, FALSE))
        return FALSE;
    m_index = index;
    return TRUE;
}

BOOL CParameterBase::FlagFromText(const std::string& text, BOOL* pFlag)
{
    // Stricter than ConvertFlag: a text other than the two exact words gives FALSE and leaves
    // *pFlag as it was, so the caller can apply its own default.
    if (text == "True")
        *pFlag = TRUE;
    else if (text == "False")
        *pFlag = FALSE;
    else
        return FALSE;
    return TRUE;
}

// ---------------------------------------------------------------------------------------------
// CParameterInfo

CParameterInfo::CParameterInfo(const CParameterInfo& other)
{
    *this = other;
}

CParameterInfo& CParameterInfo::operator=(const CParameterInfo& other)
{
    // DeleteAll below would otherwise destroy the very parameters that are to be copied. Pointers
    // obtained earlier from this object's lists are invalid after an assignment.
    if (&other == this)
        return *this;
    DeleteAll();
    for (const auto& p : other.m_parameters)
        m_parameters.push_back(std::make_unique<CParameter>(*p));
    for (const auto& p : other.m_returnParameters)
        m_returnParameters.push_back(std::make_unique<CReturnParameter>(*p));
    return *this;
}

CParameterInfo::~CParameterInfo()
{
    DeleteAll();
}


namespace
{
template <class List>
bool SameShape(const List& a, const List& b)
{
    // Equal sizes are checked first because the loop, and later RestoreValuesFrom, use one
    // position for both lists. Index and type decide; names, flags and element counts play no
    // part.
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i]->GetIndex() != b[i]->GetIndex() || a[i]->GetType() != b[i]->GetType())
            return false;
    return true;
}
} // namespace

// Copies values alone, position by position, into the parameters that exist already, so pointers
// to them stay valid. Names, flags and counts stay as they are.
BOOL CParameterInfo::RestoreValuesFrom(const CParameterInfo& other)
{
    // Both lists are compared before a value is written, so FALSE means that nothing has changed.
    if (!SameShape(m_parameters, other.m_parameters) || !SameShape(m_returnParameters, other.m_returnParameters))
        return FALSE;
    auto restore = [](CParameterBase& target, const CParameterBase& source) {
        if (target.m_value.size() == source.m_value.size() && !target.m_value.Borrowed())
        {
            // With equal lengths the bytes are overwritten in place, without a new allocation. A
            // borrowed value does not come here: writing through it would change the lender's
            // bytes.
            CParameterBase::CopyBytes(target.m_value.data(), source.m_value.data(), source.m_value.size());
            return;
        }
        if (target.m_value.capacity() > k_KeptValueCapacity && target.m_value.capacity() / 2 > source.m_value.size())
        {
            // The same rule as in SetVariableData, so one very long value does not hold its
            // storage through later runs with short ones.
            target.m_value.clear();
            target.m_value.shrink_to_fit();
        }
        // Most such values are strings that a command starts without: nothing to copy then.
        if (source.m_value.empty())
            target.m_value.clear();
        else
            target.m_value = source.m_value;
    };
    for (size_t i = 0; i < m_parameters.size(); ++i)
        restore(*m_parameters[i], *other.m_parameters[i]);
    for (size_t i = 0; i < m_returnParameters.size(); ++i)
        restore(*m_returnParameters[i], *other.m_returnParameters[i]);
    return TRUE;
}

// Re-initialises the list's parameter of the index, or appends a new one.
template <class Parameter>
static BOOL DefineIn(std::vector<std::unique_ptr<Parameter>>& list, Parameter* pExisting,
                     int index, const std::string& name, DataType type, DWORD elementCount,
                     BOOL visible, BOOL editable)
{
    // An existing parameter is redefined in its place: its position in the list and pointers to it
    // stay valid. If that fails, it remains in the list with count 0 and no value.
    if (pExisting)
        return pExisting->Init(index, name, type, elementCount, visible, editable);
    auto p = std::make_unique<Parameter>();
    // A new parameter joins the list after a successful Init, so a refused definition adds
    // nothing.
    if (!p->Init(index, name, type, elementCount, visible, editable))
        return FALSE;
    list.push_back(std::move(p));
    return TRUE;
}

BOOL CParameterInfo::DefineParameter(int index, const std::string& name, DataType type,
                                     DWORD elementCount, BOOL visible, BOOL editable)
{
    return DefineIn(m_parameters, FindParameter(index), index, name, type, elementCount, visible,
                    editable);
}

BOOL CParameterInfo::DefineReturnParameter(int index, const std::string& name, DataType type,
                                           DWORD elementCount, BOOL visible)
{
    // The closing FALSE is the editable flag: a return parameter is not editable, whichever of the
    // Add methods defines it.
    return DefineIn(m_returnParameters, FindReturnParameter(index), index, name, type,
                    elementCount, visible, FALSE);
}

BOOL CParameterInfo::AddParameter(int index, const std::string& name, DataType type)
{
    return DefineParameter(index, name, type, 1, TRUE, TRUE);
}

BOOL CParameterInfo::AddParameterEx(int index, const std::string& name, DataType type,
                                    BOOL visible, BOOL editable)
{
    return DefineParameter(index, name, type, 1, visible, editable);
}

BOOL CParameterInfo::AddArrayParameter(int index, const std::string& name, DataType type,
                                       DWORD elementCount)
{
    return DefineParameter(index, name, type, elementCount, TRUE, TRUE);
}

BOOL CParameterInfo::AddReturnParameter(int index, const std::string& name, DataType type)
{
    return DefineReturnParameter(index, name, type, 1, TRUE);
}

BOOL CParameterInfo::AddReturnParameterEx(int index, const std::string& name, DataType type,
                                          BOOL visible)
{
    return DefineReturnParameter(index, name, type, 1, visible);
}

BOOL CParameterInfo::AddArrayReturnParameter(int index, const std::string& name, DataType type,
                                             DWORD elementCount)
{
    return DefineReturnParameter(index, name, type, elementCount, TRUE);
}

void CParameterInfo::DeleteAll()
{
    m_parameters.clear();
    m_returnParameters.clear();
}

template <class Parameter>
static Parameter* ItemAt(const std::vector<std::unique_ptr<Parameter>>& list, int position)
{
    // This is the place in the list, not the parameter's own index: a parameter defined with index
    // 5 may be at position 0. The negative test must come before the cast, which would turn -1
    // into a huge number. The list keeps ownership of what is returned.
    if (position < 0 || static_cast<size_t>(position) >= list.size())
        return nullptr;
    return list[static_cast<size_t>(position)].get();
}

CParameter* CParameterInfo::GetParameterAt(int position)
{
    return ItemAt(m_parameters, position);
}

CReturnParameter* CParameterInfo::GetReturnParameterAt(int position)
{
    return ItemAt(m_returnParameters, position);
}

template <class Parameter>
static void StoreList(CArchive& ar, const std::vector<std::unique_ptr<Parameter>>& list)
{
    // The count goes first because the elements carry no end mark; LoadList relies on it.
    ar << static_cast<INT32>(list.size());
    for (const auto& p : list)
        p->Serialize(ar);
}

// Reads one list; a count larger than the bytes left could hold is refused before any object is
// made for it.
template <class Parameter>
static bool LoadList(CArchive& ar, std::vector<std::unique_ptr<Parameter>>& list)
{
    list.clear();
    INT32 count = 0;
    ar >> count;
    if (ar.Failed())
        return false;
    // A parameter takes at least 25 bytes, so 100 remaining bytes allow a count of up to 4, and 5
    // is refused.
    if (count > 0 && static_cast<uint64_t>(count) > ar.Remaining() / k_MinArchivedParameterSize)
    {
        ar.Fail();
        return false;
    }
    for (INT32 i = 0; i < count; ++i)
    {
        auto p = std::make_unique<Parameter>();
        p->Serialize(ar);
        // Tested after each element so that a damaged one ends the loop and does not enter the
        // list.
        if (ar.Failed())
            return false;
        list.push_back(std::move(p));
    }
    return true;
}

void CParameterInfo::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
    {
        // Parameters first, then return parameters; loading reads the two lists in this order, and
        // nothing in the archive tells them apart. A failure in the second list also discards the
        // first.
        StoreList(ar, m_parameters);
        StoreList(ar, m_returnParameters);
        return;
    }
    // A corrupt archive leaves no half-read list behind.
    if (!LoadList(ar, m_parameters) || !LoadList(ar, m_returnParameters))
        DeleteAll();
}

// ---------------------------------------------------------------------------------------------
// XML elements

BOOL CParameterBase::WriteXmlElement(CXXMLFile* pFile, CXXMLFile::CElementPart* pParent,
                                     const char* elementName, BOOL writeEditable) const
{
    if (!pFile || !pParent)
        return FALSE;
    CXXMLFile::CElement* pElement = pFile->AddElement(pParent, elementName);
    if (!pElement)
        return FALSE;
    pElement->m_attributes["Id"] = GetIdText();
    pElement->m_attributes["Name"] = m_name;
    pElement->m_attributes["Type"] = GetTypeText();
    pElement->m_attributes["Value"] = GetValueText();
    // The two flags are written only when they are FALSE. The reader takes a missing attribute as
    // TRUE, so the default needs no text.
    if (writeEditable && !m_editable)
        pElement->m_attributes["Editable"] = GetEditableText();
    if (!m_visible)
        pElement->m_attributes["Visible"] = GetVisibleText();
    return TRUE;
}

// Reads what WriteXmlElement writes. Id, Name, Type and Value are required, and the first one
// missing or refused ends the reading with FALSE, with the fields set up to then kept. The flags
// are optional.
BOOL CParameterBase::ReadXmlElement(CXXMLFile* pFile, CXXMLFile::CElementPart* pPart,
                                    const char* elementName, BOOL readEditable)
{
    CXXMLFile::CElement* pElement = CXXMLFile::AsElement(pPart);
    if (!pFile || !pElement || pElement->m_text != elementName)
        return FALSE;

    const std::string* pId = CXXMLFile::FindAttribute(pElement, "Id");
    if (!pId || !SetIdFromText(*pId))
        return FALSE;
    const std::string* pName = CXXMLFile::FindAttribute(pElement, "Name");
    if (!pName)
        return FALSE;
    SetName(*pName);
    // The type has to be read before the value: SetTypeFromText clears the old value and allocates
    // the elements that SetValueFromText then fills.
    const std::string* pType = CXXMLFile::FindAttribute(pElement, "Type");
    if (!pType || !SetTypeFromText(*pType))
        return FALSE;
    const std::string* pValue = CXXMLFile::FindAttribute(pElement, "Value");
    if (!pValue || !SetValueFromText(*pValue, FALSE))
        return FALSE;

    const std::string* pVisible = CXXMLFile::FindAttribute(pElement, "Visible");
    if (!pVisible || !SetVisibleFromText(*pVisible))
        m_visible = TRUE;
    if (readEditable)
    {
        const std::string* pEditable = CXXMLFile::FindAttribute(pElement, "Editable");
        if (!pEditable || !SetEditableFromText(*pEditable))
            m_editable = TRUE;
    }
    else
    {
        // For return parameters the attribute is not consulted, matching the writer, which leaves
        // it out for them, and DefineReturnParameter, which sets the same flag.
        m_editable = FALSE;
    }
    return TRUE;
}

BOOL CParameter::WriteXml(CXXMLFile* pFile, CXXMLFile::CElementPart* pParent) const
{
    return WriteXmlElement(pFile, pParent, "Parameter", TRUE);
}

BOOL CParameter::ReadXml(CXXMLFile* pFile, CXXMLFile::CElementPart* pElement)
{
    return ReadXmlElement(pFile, pElement, "Parameter", TRUE);
}

BOOL CReturnParameter::WriteXml(CXXMLFile* pFile, CXXMLFile::CElementPart* pParent) const
{
    return WriteXmlElement(pFile, pParent, "ReturnParameter", FALSE);
}

BOOL CReturnParameter::ReadXml(CXXMLFile* pFile, CXXMLFile::CElementPart* pElement)
{
    return ReadXmlElement(pFile, pElement, "ReturnParameter", FALSE);
}

// Writes both lists under one "ParameterInfo" element. With visibleOnly, hidden parameters are
// passed over, so reading the result back does not restore them.
BOOL CParameterInfo::WriteXml(CXXMLFile* pFile, CXXMLFile::CElementPart* pParent,
                              BOOL visibleOnly) const
{
    if (!pFile || !pParent)
        return FALSE;
    CXXMLFile::CElement* pInfo = pFile->AddElement(pParent, "ParameterInfo");
    if (!pInfo)
        return FALSE;

    bool written = false;
    // A generic lambda, because the two lists hold different classes. It returns false at the
    // first parameter that cannot be written.
    auto writeAll = [&](const auto& list) {
        for (const auto& p : list)
        {
            if (visibleOnly && !p->IsVisible())
                continue;
            if (!p->WriteXml(pFile, pInfo))
                return false;
            written = true;
        }
        return true;
    };
    if (!writeAll(m_parameters) || !writeAll(m_returnParameters))
        return FALSE;
    // The element had to exist before its children could be added, so it is taken out again when
    // there were none. The result is still TRUE: having nothing to write is no failure.
    if (!written)
        pFile->RemoveElementPart(pParent, pInfo);
    return TRUE;
}

// Appends the parameters found to the lists, without clearing them as Serialize does and without
// looking for an index that is already there. On FALSE, those read before the refused one stay in
// the lists.
BOOL CParameterInfo::ReadXml(CXXMLFile* pFile, CXXMLFile::CElementPart* pPart)
{
    CXXMLFile::CElement* pElement = CXXMLFile::AsElement(pPart);
    if (!pFile || !pElement || pElement->m_text != "ParameterInfo")
        return FALSE;
    for (const auto& pChild : pElement->m_children)
    {
        CXXMLFile::CElement* pChildElement = CXXMLFile::AsElement(pChild.get());
        // Children that are not elements are passed over, and so are elements of other names
        // further down; neither makes the reading fail.
        if (!pChildElement)
            continue;
        if (pChildElement->m_text == "Parameter")
        {
            auto p = std::make_unique<CParameter>();
            if (!p->ReadXml(pFile, pChildElement))
                return FALSE;
            m_parameters.push_back(std::move(p));
        }
        else if (pChildElement->m_text == "ReturnParameter")
        {
            auto p = std::make_unique<CReturnParameter>();
            if (!p->ReadXml(pFile, pChildElement))
                return FALSE;
            m_returnParameters.push_back(std::move(p));
        }
    }
    return TRUE;
}
