#pragma once
// Recorded data: the channels of one recording, each a list of time-stamped values, and its
// three file forms. The rda file (binary, the only one that loads again) is the archive layout
// below; csv and txt are one table of text cells with ';' or TAB after every cell and CR LF
// after every line, no quoting.
//
// rda: the string "rdaFileVersion_1.00", the channel count (int32), then per channel its name
// (string), data type code (int32), time unit (string), scale axis (uint8), visible, display
// mode, sampling period and point count (int32 each), then per point its time (int32), value
// type (uint16), the value's bytes (8 for VT_R8; 1, 2 or 4 for the smaller scalar types; none
// for VT_EMPTY) and flag (int32). Strings are 8-bit text as stored (Windows-1252: "µs" is
// 0xB5 0x73), with the archive's length prefix.

#include <memory>
#include <string>
#include <vector>

#include "platform/Object.h"
#include "platform/Variant.h"

class CArchive;
class CFile;

class CDataPoint : public CObject
{
public:
    CDataPoint() = default;
    CDataPoint(const VARIANT& value, DWORD time, int flag = 0) : m_flag(flag), m_value(value), m_time(time) {}
    CDataPoint(const CDataPoint&) = default;
    CDataPoint& operator=(const CDataPoint&) = default;
    ~CDataPoint() override = default;

    DWORD GetTime() const { return m_time; }
    VARIANT GetValue() const { return m_value; }
    int GetFlag() const { return m_flag; }

    void Serialize(CArchive& ar) override;
    void Store(CArchive& ar) const;

    // Text cells of the csv and txt tables, each followed by the separator. The time is shown in
    // seconds, or in milliseconds' thousands when the unit is "ms" (divided in single precision).
    void WriteTimeCell(std::string& out, const std::string& timeUnit, char separator) const;
    void WriteValueCell(std::string& out, char separator) const;

private:
    int m_flag = 0;
    VARIANT m_value;
    DWORD m_time = 0; // microseconds from the start of the recording
};

class CRecordedDataChannel
{
public:
    CRecordedDataChannel() = default;
    virtual ~CRecordedDataChannel() = default;

    // Sets the fields and deletes the points.
    void Init(const std::string& name, int dataType, const std::string& timeUnit, BYTE scaleAxis, int visible,
              int displayMode);
    void ClearPoints() { m_points.clear(); }
    void AddDataPoint(const CDataPoint& point) { m_points.push_back(point); }
    // Decodes little-endian samples of the channel's data type and appends them as doubles
    // (times scale) after the last point's time, one period apart.
    void AddRawData(const BYTE* pBytes, DWORD byteCount, int samplingPeriod, double scale);

    int GetVisible() const { return m_visible; }
    void SetVisible(int visible) { m_visible = visible; }
    BYTE GetScaleAxis() const { return m_scaleAxis; }
    void SetScaleAxis(BYTE axis) { m_scaleAxis = axis; }
    const std::string& GetName() const { return m_name; }
    void SetName(const std::string& name) { m_name = name; }
    const std::string& GetTimeUnit() const { return m_timeUnit; }
    void SetTimeUnit(const std::string& unit) { m_timeUnit = unit; }
    int GetSamplingPeriod() const { return m_samplingPeriod; }
    void SetSamplingPeriod(int period) { m_samplingPeriod = period; }
    int GetDataType() const { return m_dataType; }
    void SetDataType(int type) { m_dataType = type; }
    int GetDisplayMode() const { return m_displayMode; }
    void SetDisplayMode(int mode) { m_displayMode = mode; }

    size_t GetDataPointCount() const { return m_points.size(); }
    const std::vector<CDataPoint>& GetDataPoints() const { return m_points; }

    // Loading replaces the points only when the whole channel was read.
    void Serialize(CArchive& ar);
    void Store(CArchive& ar) const;

    // The cells of table row i; a channel without point i writes an empty cell.
    void WriteTimeCell(std::string& out, size_t i, char separator) const;
    void WriteValueCell(std::string& out, size_t i, char separator) const;

private:
    int m_visible = 1;
    BYTE m_scaleAxis = 1;
    std::string m_name;
    std::string m_timeUnit;
    std::vector<CDataPoint> m_points;
    int m_samplingPeriod = 0; // microseconds
    int m_dataType = 0;
    int m_displayMode = 0; // 0 linear, 1 sample and hold
};

// What loading an rda file came to.
enum class ERdaLoad
{
    loaded,
    cannotOpen,
    wrongVersion, // the first string is not exactly the version: nothing loaded
    malformed     // truncated or corrupt: nothing loaded
};

class CRecordedData
{
public:
    static constexpr const char* rdaFileVersion = "rdaFileVersion_1.00";

    CRecordedData() = default;
    virtual ~CRecordedData() = default;

    // Appends a channel without points and returns its position.
    int AddChannel(const std::string& name, int dataType, const std::string& timeUnit, BYTE scaleAxis, int visible,
                   int displayMode);
    BOOL UpdateChannel(int position, const std::string& name, int dataType, const std::string& timeUnit,
                       BYTE scaleAxis);
    void DeleteAllChannels() { m_channels.clear(); }
    void ClearAllPoints();
    void SetChannelDisplayMode(int position, int mode);
    void SetChannelVisible(int position, int visible);
    // FALSE when there is no channel at that position.
    BOOL AddRawData(int position, const BYTE* pBytes, DWORD byteCount, int samplingPeriod);

    int GetChannelCount() const { return static_cast<int>(m_channels.size()); }
    // Null when there is no channel at that position.
    CRecordedDataChannel* GetChannel(int position);
    const CRecordedDataChannel* GetChannel(int position) const;

    // Storing writes every channel; loading reads into new channels, checking every count against
    // the bytes left, and replaces the channels only when the whole list was read (otherwise the
    // archive is failed and the data unchanged).
    void Serialize(CArchive& ar);
    void Store(CArchive& ar) const;

    // The tables, written to an open file; FALSE on a write error.
    BOOL WriteCsv(CFile& file) const { return WriteTable(file, ';'); }
    BOOL WriteTxt(CFile& file) const { return WriteTable(file, '\t'); }

    // Whole files, created or replaced; FALSE when a file cannot be created or written, and then
    // a file that was there keeps its bytes.
    BOOL WriteRdaFile(const std::string& path) const;
    BOOL WriteCsvFile(const std::string& path) const;
    BOOL WriteTxtFile(const std::string& path) const;
    // Files beyond this size are not read (no recorder fills more than a small part of it).
    static constexpr ULONGLONG maximumRdaFileBytes = 256ULL * 1024 * 1024;
    ERdaLoad ReadRdaFile(const std::string& path);

private:
    BOOL WriteTable(CFile& file, char separator) const;
    BOOL WriteTableFile(const std::string& path, char separator) const;

    std::vector<std::unique_ptr<CRecordedDataChannel>> m_channels;
};
