/*
 * Stores recorded channels as lists of timed values, fills them from raw sample bytes, and writes
 * them as a text table or as an rda file that can be read back. AddChannel returns a position, and
 * the other calls name the channel by it. Raw data is decoded by the channel's data type code into
 * points whose times go up by the sampling period. Saving runs through the Store methods from
 * recording to channel to point, and loading mirrors it through Serialize. Each level reads into
 * temporaries first, so a failed load leaves the existing data alone.
 */
#include "recorder/RecordedData.h"

#include <cstring>

#include "platform/Archive.h"
#include "platform/File.h"
#include "platform/StringFormat.h"

namespace
{
// The fewest bytes a point and a channel take in an rda file; a count is believed only when
// that many bytes are left for it.
constexpr size_t minPointBytes = 4 + 2 + 4;
// The terms follow the order in which a channel is read: name, data type, time unit, scale axis,
// visible, display mode, period, point count. A string counts as at least one byte. That makes 23
// bytes for a channel and 10 for a point.
constexpr size_t minChannelBytes = 1 + 4 + 1 + 1 + 4 + 4 + 4 + 4;

bool CountFits(CArchive& ar, int32_t count, size_t minBytes)
{
    // Checked before memory is reserved, so a damaged count cannot ask for a huge block: 1000
    // points need at least 10000 bytes left. The product is taken in 64 bits, where it cannot
    // overflow.
    if (count < 0 || static_cast<uint64_t>(count) * minBytes > ar.Remaining())
    {
        ar.Fail();
        return false;
    }
    return true;
}
} // namespace

void CDataPoint::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
    {
        Store(ar);
        return;
    }
    // The fields are read in the order Store writes them, and the point changes only when all
    // three arrived.
    DWORD time = 0;
    int32_t flag = 0;
    ar >> time;
    const VARIANT value = ReadVariant(ar);
    ar >> flag;
    if (ar.Failed())
        return;
    m_time = time;
    m_value = value;
    m_flag = flag;
}

void CDataPoint::Store(CArchive& ar) const
{
    ar << m_time;
    WriteVariant(ar, m_value);
    ar << static_cast<int32_t>(m_flag);
}

void CDataPoint::WriteTimeCell(std::string& out, const std::string& timeUnit, char separator) const
{
    // Both the time and the quotient are rounded to single precision. The stores through
    // volatile make the x87 unit of the 32-bit build round too instead of keeping extra bits.
    const float divisor = timeUnit == "ms" ? 1000.0f : 1000000.0f;
    // A time of 1500 comes out as 1.5 when the unit is "ms" and as 0.0015 with any other unit,
    // which is taken as millionths of a second.
    volatile float time = static_cast<float>(m_time);
    volatile float seconds = time / divisor;
    out += FormatString("%.6e", static_cast<double>(seconds));
    out += separator;
}

void CDataPoint::WriteValueCell(std::string& out, char separator) const
{
    // Each type is read from its own member of the variant. Another type still fills its cell,
    // with NAN, so the columns stay in line. Points made by AddRawData hold VT_R8.
    switch (m_value.vt)
    {
    case VT_I1: out += FormatString("%i", static_cast<int>(m_value.cVal)); break;
    case VT_I2: out += FormatString("%i", static_cast<int>(m_value.iVal)); break;
    case VT_I4: out += FormatString("%i", static_cast<int>(m_value.lVal)); break;
    case VT_UI1: out += FormatString("%u", static_cast<unsigned>(m_value.bVal)); break;
    case VT_UI2: out += FormatString("%u", static_cast<unsigned>(m_value.uiVal)); break;
    case VT_UI4: out += FormatString("%u", static_cast<unsigned>(m_value.ulVal)); break;
    case VT_R4: out += FormatString("%.6e", static_cast<double>(m_value.fltVal)); break;
    case VT_R8: out += FormatString("%.6e", m_value.dblVal); break;
    default: out += "NAN"; break;
    }
    out += separator;
}

void CRecordedDataChannel::Init(const std::string& name, int dataType, const std::string& timeUnit, BYTE scaleAxis,
                                int visible, int displayMode)
{
    // Points of an earlier use are dropped, since they belong to the old description.
    m_points.clear();
    m_name = name;
    m_dataType = dataType;
    m_timeUnit = timeUnit;
    m_scaleAxis = scaleAxis;
    m_visible = visible;
    m_displayMode = displayMode;
}

void CRecordedDataChannel::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
    {
        Store(ar);
        return;
    }
    // Everything goes into a separate channel that replaces this one at the end, so a failure at
    // any point, even in the last sample, changes nothing here.
    CRecordedDataChannel read;
    int32_t dataType = 0, visible = 0, displayMode = 0, period = 0, count = 0;
    ar >> read.m_name >> dataType >> read.m_timeUnit >> read.m_scaleAxis >> visible >> displayMode >> period >> count;
    if (ar.Failed() || !CountFits(ar, count, minPointBytes))
        return;
    read.m_dataType = dataType;
    read.m_visible = visible;
    read.m_displayMode = displayMode;
    read.m_samplingPeriod = period;
    read.m_points.resize(static_cast<size_t>(count));
    for (CDataPoint& point : read.m_points)
    {
        point.Serialize(ar);
        if (ar.Failed())
            return;
    }
    *this = std::move(read);
}

void CRecordedDataChannel::Store(CArchive& ar) const
{
    // This order is the file format: the reading chain in Serialize must match it field by field,
    // with the point count last, right before the points.
    ar << m_name << static_cast<int32_t>(m_dataType) << m_timeUnit << m_scaleAxis << static_cast<int32_t>(m_visible)
       << static_cast<int32_t>(m_displayMode) << static_cast<int32_t>(m_samplingPeriod)
       << static_cast<int32_t>(m_points.size());
    for (const CDataPoint& point : m_points)
        point.Store(ar);
}

void CRecordedDataChannel::WriteTimeCell(std::string& out, size_t i, char separator) const
{
    // Past the channel's last point the cell is empty but its separator is still written, which
    // keeps later columns in place. WriteValueCell does the same.
    if (i < m_points.size())
        m_points[i].WriteTimeCell(out, m_timeUnit, separator);
    else
        out += separator;
}

void CRecordedDataChannel::WriteValueCell(std::string& out, size_t i, char separator) const
{
    if (i < m_points.size())
        m_points[i].WriteValueCell(out, separator);
    else
        out += separator;
}

int CRecordedData::AddChannel(const std::string& name, int dataType, const std::string& timeUnit, BYTE scaleAxis,
                              int visible, int displayMode)
{
    auto channel = std::make_unique<CRecordedDataChannel>();
    channel->Init(name, dataType, timeUnit, scaleAxis, visible, displayMode);
    m_channels.push_back(std::move(channel));
    // The position of the new channel, 0 for the first, as GetChannel expects it.
    return static_cast<int>(m_channels.size()) - 1;
}

BOOL CRecordedData::UpdateChannel(int position, const std::string& name, int dataType, const std::string& timeUnit,
                                  BYTE scaleAxis)
{
    CRecordedDataChannel* channel = GetChannel(position);
    if (!channel)
        return FALSE;
    // Sets the fields one by one instead of calling Init, which would drop the points. A changed
    // data type matters for later raw data only, as stored points are already decoded.
    channel->SetName(name);
    channel->SetDataType(dataType);
    channel->SetTimeUnit(timeUnit);
    channel->SetScaleAxis(scaleAxis);
    return TRUE;
}

void CRecordedData::ClearAllPoints()
{
    // The channels themselves stay, so positions handed out earlier still hold.
    for (auto& channel : m_channels)
        channel->ClearPoints();
}

void CRecordedData::SetChannelDisplayMode(int position, int mode)
{
    if (CRecordedDataChannel* channel = GetChannel(position))
        channel->SetDisplayMode(mode);
}

void CRecordedData::SetChannelVisible(int position, int visible)
{
    if (CRecordedDataChannel* channel = GetChannel(position))
        channel->SetVisible(visible);
}

CRecordedDataChannel* CRecordedData::GetChannel(int position)
{
    // Every access by position passes this check, so the callers need only test for null.
    if (position < 0 || static_cast<size_t>(position) >= m_channels.size())
        return nullptr;
    return m_channels[static_cast<size_t>(position)].get();
}

const CRecordedDataChannel* CRecordedData::GetChannel(int position) const
{
    // Shares the range check of the other overload. The cast is harmless because that overload
    // changes nothing and the result is const again.
    return const_cast<CRecordedData*>(this)->GetChannel(position);
}

void CRecordedData::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
    {
        Store(ar);
        return;
    }
    int32_t count = 0;
    ar >> count;
    // A count that does not fit has already failed the archive, so the caller sees the error in
    // ar.
    if (ar.Failed() || !CountFits(ar, count, minChannelBytes))
        return;
    std::vector<std::unique_ptr<CRecordedDataChannel>> read;
    read.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
    {
        auto channel = std::make_unique<CRecordedDataChannel>();
        channel->Serialize(ar);
        if (ar.Failed())
            return;
        read.push_back(std::move(channel));
    }
    // The old channels are given up only here, after the last new one was read.
    m_channels = std::move(read);
}

void CRecordedData::Store(CArchive& ar) const
{
    ar << static_cast<int32_t>(m_channels.size());
    for (const auto& channel : m_channels)
        channel->Store(ar);
}

BOOL CRecordedData::WriteTable(CFile& file, char separator) const
{
    // The rows follow the first of the longest channels.
    const CRecordedDataChannel* reference = nullptr;
    // The strict comparison keeps the first of several equally long channels. Its times fill the
    // Time column, and the other channels are matched to it by row number, not by time.
    for (const auto& channel : m_channels)
        if (!reference || channel->GetDataPointCount() > reference->GetDataPointCount())
            reference = channel.get();

    std::string text = "Time";
    text += separator;
    for (const auto& channel : m_channels)
    {
        text += channel->GetName();
        text += separator;
    }
    text += "\r\n";
    // Written in blocks: the file writes straight through to the system.
    constexpr size_t block = 64 * 1024;
    // Without channels or points only the header line is written. With channels of 3 and 5 points
    // there are 5 rows, and the shorter channel's cells are empty in the last two.
    const size_t rows = reference ? reference->GetDataPointCount() : 0;
    for (size_t i = 0; i < rows; ++i)
    {
        reference->WriteTimeCell(text, i, separator);
        for (const auto& channel : m_channels)
            channel->WriteValueCell(text, i, separator);
        text += "\r\n";
        // Checked after a whole row, so a block may run a little over the limit. A failed write
        // ends the table at once.
        if (text.size() >= block)
        {
            if (!file.Write(text.data(), static_cast<UINT>(text.size())))
                return FALSE;
            text.clear();
        }
    }
    // Writes what the blocks left over; for a short table that is the whole text, header included.
    return file.Write(text.data(), static_cast<UINT>(text.size()));
}

BOOL CRecordedData::WriteTableFile(const std::string& path, char separator) const
{
    // WriteTable only fills the file it is handed; opening and replacing are left to
    // StoreReplacing, and anything but stored counts as failure.
    return StoreReplacing(path, [&](CFile& file) { return WriteTable(file, separator) != FALSE; }) ==
           EStoreResult::stored;
}

BOOL CRecordedData::WriteCsvFile(const std::string& path) const
{
    return WriteTableFile(path, ';');
}

BOOL CRecordedData::WriteTxtFile(const std::string& path) const
{
    return WriteTableFile(path, '\t');
}

BOOL CRecordedData::WriteRdaFile(const std::string& path) const
{
    CArchive ar;
    // The version goes first because ReadRdaFile compares it before it reads a channel.
    ar << rdaFileVersion;
    Store(ar);
    // A reference into ar, which therefore has to live until the write below is done.
    const std::vector<BYTE>& bytes = ar.GetBuffer();
    const auto write = [&](CFile& file) { return file.Write(bytes.data(), static_cast<UINT>(bytes.size())); };
    return StoreReplacing(path, write) == EStoreResult::stored;
}

ERdaLoad CRecordedData::ReadRdaFile(const std::string& path)
{
    CFile file;
    if (!file.Open(path, CFile::modeRead))
        return ERdaLoad::cannotOpen;
    const ULONGLONG length = file.GetLength();
    // Tested before the buffer is allocated, so the file's length alone cannot demand unlimited
    // memory.
    if (length > maximumRdaFileBytes)
        return ERdaLoad::malformed;
    std::vector<BYTE> bytes(static_cast<size_t>(length));
    // A short read is reported like a file that cannot be opened; malformed is kept for contents
    // that do not parse or are too long.
    if (file.Read(bytes.data(), static_cast<UINT>(bytes.size())) != bytes.size())
        return ERdaLoad::cannotOpen;
    CArchive ar(std::move(bytes));
    std::string version;
    ar >> version;
    if (ar.Failed())
        return ERdaLoad::malformed;
    // A readable but different version gets its own result, and the rest is not parsed, as its
    // layout may differ.
    if (version != rdaFileVersion)
        return ERdaLoad::wrongVersion;
    // A new object takes the file, so a failure part-way leaves this one as it was.
    CRecordedData read;
    read.Serialize(ar);
    if (ar.Failed())
        return ERdaLoad::malformed;
    m_channels = std::move(read.m_channels);
    return ERdaLoad::loaded;
}

namespace
{
// Bytes of one sample of a recorded channel's data type code; 0 for a code without samples.
DWORD SampleSize(int dataType)
{
    // These sizes set the step in AddRawData and have to agree with what DecodeSample makes of the
    // same code.
    switch (dataType)
    {
    case 0:
    case 7:
        return 1;
    case 1:
    case 2:
    case 8:
        return 2;
    case 3:
    case 4:
    case 5:
    case 9:
        return 4;
    default:
        return 0;
    }
}

double DecodeSample(int dataType, const BYTE* p)
{
    const DWORD u16 = DWORD(p[0]) | DWORD(p[1]) << 8;
    switch (dataType)
    {
    case 0:
    case 7:
        return p[0];
    case 1:
    case 8:
        return u16;
    case 2:
        // The cast through WORD to SHORT brings back the sign: bytes FE FF give 65534 and then -2,
        // where codes 1 and 8 keep 65534.
        return static_cast<SHORT>(static_cast<WORD>(u16));
    default:
        break;
    }
    const DWORD u32 = u16 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24;
    if (dataType == 4)
        return static_cast<LONG>(u32);
    if (dataType == 5)
    {
        float value = 0;
        // Copies the bit pattern instead of converting the number: bytes 00 00 80 3F form
        // 0x3F800000, which is 1.0 as a float.
        std::memcpy(&value, &u32, sizeof(value));
        return value;
    }
    // Only codes 3 and 9 get here, as unsigned 32-bit values; codes without a size are turned away
    // in AddRawData.
    return u32;
}
} // namespace

void CRecordedDataChannel::AddRawData(const BYTE* pBytes, DWORD byteCount, int samplingPeriod, double scale)
{
    m_samplingPeriod = samplingPeriod;
    const DWORD size = SampleSize(m_dataType);
    if (!pBytes || size == 0)
        return;
    // New data continues the time line: with a period of 1000 and a last point at 3000, the next
    // samples get 4000 and 5000. An empty channel starts at 0.
    DWORD time = m_points.empty() ? 0 : m_points.back().GetTime() + static_cast<DWORD>(samplingPeriod);
    // An incomplete sample at the end is dropped: 5 bytes of a two-byte type give two points.
    for (DWORD offset = 0; offset + size <= byteCount; offset += size)
    {
        m_points.emplace_back(VARIANT::FromR8(scale * DecodeSample(m_dataType, pBytes + offset)), time);
        time += static_cast<DWORD>(samplingPeriod);
    }
}

BOOL CRecordedData::AddRawData(int position, const BYTE* pBytes, DWORD byteCount, int samplingPeriod)
{
    CRecordedDataChannel* channel = GetChannel(position);
    if (!channel)
        return FALSE;
    // The factor 1.0 keeps the decoded values as they are. FALSE means an unknown position only; a
    // channel whose type has no samples still gives TRUE.
    channel->AddRawData(pBytes, byteCount, samplingPeriod, 1.0);
    return TRUE;
}
