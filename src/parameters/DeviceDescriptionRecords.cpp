/*
 * Looks things up in the records by linear scans and answers a number or position out of range
 * with 0 or an empty text instead of an error. The bit-rate methods share one vector of owned
 * objects, to which adding appends unchecked, so that one removal can leave the same rate
 * supported. The text search hands out a trimmed copy and leaves the stored lines as they were.
 */
#include "parameters/DeviceDescriptionRecords.h"

#include <algorithm>

IMPLEMENT_DYNCREATE(CDeviceInfo, CObject)
IMPLEMENT_DYNCREATE(CComments, CObject)
IMPLEMENT_DYNCREATE(CDummyUsage, CObject)

CDeviceInfo::~CDeviceInfo() = default;

BOOL CDeviceInfo::IsBaudrateSupported(DWORD baudrate) const
{
    return std::any_of(m_baudrates.begin(), m_baudrates.end(),
                       [baudrate](const auto& entry) { return entry->GetBaudrate() == baudrate; })
               ? TRUE
               : FALSE;
}

void CDeviceInfo::SetBaudrateSupported(DWORD baudrate, DWORD supported)
{
    if (Low8(supported) != 0)
        m_baudrates.push_back(std::make_unique<CCanBaudrate>(baudrate));
    else
        RemoveBaudrate(baudrate);
}

void CDeviceInfo::RemoveBaudrate(DWORD baudrate)
{
    const auto found = std::find_if(m_baudrates.begin(), m_baudrates.end(),
                                    [baudrate](const auto& entry) { return entry->GetBaudrate() == baudrate; });
    if (found != m_baudrates.end())
        m_baudrates.erase(found);
}

DWORD CDeviceInfo::GetBaudrateAt(size_t position) const
{
    return position < m_baudrates.size() ? m_baudrates[position]->GetBaudrate() : 0;
}

std::string CComments::GetLine(size_t position) const
{
    // The cast wraps large positions: 65536 becomes 0 and gives the first line.
    const size_t at = static_cast<WORD>(position);
    return at < m_lines.size() ? m_lines[at] : std::string();
}

void CComments::ClearLines()
{
    m_lineCount = 0;
    m_lines.clear();
}

BOOL CComments::FindLine(const std::string& prefix, std::string* result, BOOL strip) const
{
    for (const std::string& line : m_lines)
    {
        if (line.find(prefix) == std::string::npos)
            continue;
        // A line that holds the prefix is at least as long as it, so substr cannot throw here.
        std::string text = strip ? line.substr(prefix.size()) : line;
        const char* const blanks = " \t\r\n\v\f";
        // In a text of blanks alone this search gives npos and everything goes; the next one then
        // gives npos + 1 = 0, which erases nothing more.
        text.erase(0, text.find_first_not_of(blanks));
        text.erase(text.find_last_not_of(blanks) + 1);
        if (result)
            *result = text;
        return TRUE;
    }
    return FALSE;
}

BYTE CDummyUsage::GetDummy(int dataType) const
{
    return dataType >= 1 && dataType <= k_DummyCount ? m_dummies[dataType - 1] : 0;
}

void CDummyUsage::SetDummy(int dataType, BYTE flag)
{
    if (dataType >= 1 && dataType <= k_DummyCount)
        m_dummies[dataType - 1] = flag;
}
