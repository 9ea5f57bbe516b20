// Reads a drive's recording through the recorder manager and the export's reader, from a stand-in
// device whose objects come from the input: the channels are activated (with the sizes the input
// gives, some then retyped by the names the configuration dialog offers), and every object the
// reader asks for is answered from the input the first time and the same way after that, unless
// the input makes that one read fail.
//
// Checks: no extraction reads or writes past the buffers it was given (each exactly its size,
// and a refused one leaves the destination as it was); what the reader decoded is, sample for
// sample, what the manager cuts out of the same buffer; the recorded data stores to rda, loads
// and stores to the same bytes; its csv has one line per sample and one cell per channel, keeps
// the same text after the rda round trip, and is the txt table with another separator.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "FuzzInput.h"
#include "core/CommandRoot.h"
#include "core/ErrorInfo.h"
#include "core/LayerParameter.h"
#include "model/VirtualDeviceCommunicationModel.h"
#include "platform/Archive.h"
#include "platform/File.h"
#include "recorder/DataRecorderManager.h"
#include "recorder/DisplayChannelDataDlg.h"
#include "recorder/RecordedData.h"
#include "recorder/RecorderConfiguration.h"
#include "recorder/RecorderObjects.h"

namespace
{
void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

constexpr DWORD k_GetObject = 0x10001;
constexpr DWORD k_ActivateChannel = 0x20004;
constexpr DWORD k_ReadDataBuffer = 0x20030;
// An answer byte of this value fails the read with an SDO abort.
constexpr BYTE k_Failure = 0xFF;

// The drive: each object's bytes are fixed by the first read of it.
class CStandInDrive : public CVirtualDeviceCommunicationModel
{
public:
    explicit CStandInDrive(CInput& input) : m_input(input) {}

    BOOL ExecuteCommand(CCommandRoot* pCommand, HANDLE, HANDLE) override
    {
        CErrorInfo error;
        if (m_input.Byte() == k_Failure)
        {
            error.SetErrorCode(0x06020000);
            pCommand->SetStatus(FALSE, &error);
            return FALSE;
        }
        switch (pCommand->GetCommandId())
        {
        case k_GetObject:
        {
            WORD index = 0;
            BYTE subIndex = 0;
            pCommand->GetParameterData(0, &index, sizeof(index));
            pCommand->GetParameterData(1, &subIndex, sizeof(subIndex));
            const std::vector<BYTE>& bytes = Object(index, subIndex);
            const DWORD count = static_cast<DWORD>(bytes.size());
            pCommand->SetReturnParameterData(0, bytes.empty() ? nullptr : bytes.data(), count);
            pCommand->SetReturnParameterData(1, &count, sizeof(count));
            break;
        }
        case k_ReadDataBuffer:
        {
            DWORD toRead = 0;
            pCommand->GetParameterData(0, &toRead, sizeof(toRead));
            std::vector<BYTE> buffer = Object(k_Buffer, 0);
            buffer.resize(std::min<size_t>(buffer.size(), toRead));
            const DWORD count = static_cast<DWORD>(buffer.size());
            pCommand->SetReturnParameterData(0, buffer.empty() ? nullptr : buffer.data(), count);
            pCommand->SetReturnParameterData(1, &count, sizeof(count));
            const WORD start = WordOf(k_StartOffset), samples = WordOf(k_SamplesPerChannel),
                       recorded = WordOf(k_RecordedSamples);
            pCommand->SetReturnParameterData(2, &start, sizeof(start));
            pCommand->SetReturnParameterData(3, &samples, sizeof(samples));
            pCommand->SetReturnParameterData(4, &recorded, sizeof(recorded));
            break;
        }
        case k_ActivateChannel: break;
        default: Check(false);
        }
        pCommand->SetStatus(TRUE, &error);
        return TRUE;
    }

    // The first up to two bytes of the object, as a reader of a 16-bit value takes them.
    WORD WordOf(WORD index)
    {
        const std::vector<BYTE>& bytes = Object(index, 0);
        return static_cast<WORD>((bytes.size() > 0 ? bytes[0] : 0) | (bytes.size() > 1 ? bytes[1] << 8 : 0));
    }

private:
    const std::vector<BYTE>& Object(WORD index, BYTE subIndex)
    {
        const auto key = std::make_pair(index, subIndex);
        auto found = m_objects.find(key);
        if (found != m_objects.end())
            return found->second;
        // A length byte from 0xF0 on takes a second one: answers of up to 4 KB.
        size_t length = m_input.Byte();
        if (length >= 0xF0)
            length = (length - 0xF0) << 8 | m_input.Byte();
        std::vector<BYTE> bytes = m_input.Bytes(length);
        // Short runs: every channel position costs two reads and every recorded sample a point
        // per channel. Up to seven channels still reach the positions beyond the four decoded,
        // and up to 1023 samples go round a vector of 512 samples at most.
        const BYTE highMask = index == k_ActiveChannels ? 0x00 : index == k_RecordedSamples ? 0x03 : 0xFF;
        const BYTE lowMask = index == k_ActiveChannels ? 0x07 : 0xFF;
        if (bytes.size() > 1)
            bytes[1] &= highMask;
        if (!bytes.empty())
            bytes[0] &= lowMask;
        return m_objects[key] = std::move(bytes);
    }

    CInput& m_input;
    std::map<std::pair<WORD, BYTE>, std::vector<BYTE>> m_objects;
};

std::string Table(const CRecordedData& data, bool csv)
{
    CMemFile file;
    Check(csv ? data.WriteCsv(file) : data.WriteTxt(file));
    std::string text(static_cast<size_t>(file.GetLength()), '\0');
    file.SeekToBegin();
    Check(file.Read(text.data(), static_cast<UINT>(text.size())) == text.size());
    return text;
}

std::vector<BYTE> Rda(const CRecordedData& data)
{
    CArchive ar;
    ar << CRecordedData::rdaFileVersion;
    data.Store(ar);
    return ar.GetBuffer();
}

void CheckTable(const CRecordedData& data, const std::string& csv)
{
    size_t rows = 0;
    for (int c = 0; c < data.GetChannelCount(); ++c)
    {
        const std::string& name = data.GetChannel(c)->GetName();
        // Device names are object names or "0x%.4X-%.2X": no separator, no line end.
        Check(name.find_first_of(";\t\r\n") == std::string::npos);
        rows = std::max(rows, data.GetChannel(c)->GetDataPointCount());
    }
    size_t line = 0;
    size_t begin = 0;
    while (begin < csv.size())
    {
        const size_t end = csv.find("\r\n", begin);
        Check(end != std::string::npos);
        const std::string text = csv.substr(begin, end - begin);
        std::vector<std::string> cells;
        size_t cellBegin = 0;
        for (size_t semicolon; (semicolon = text.find(';', cellBegin)) != std::string::npos; cellBegin = semicolon + 1)
            cells.push_back(text.substr(cellBegin, semicolon - cellBegin));
        Check(cellBegin == text.size());
        Check(cells.size() == size_t(data.GetChannelCount()) + 1);
        if (line == 0)
        {
            Check(cells[0] == "Time");
            for (int c = 0; c < data.GetChannelCount(); ++c)
                Check(cells[c + 1] == data.GetChannel(c)->GetName());
        }
        else
        {
            Check(!cells[0].empty());
            for (int c = 0; c < data.GetChannelCount(); ++c)
                Check(cells[c + 1].empty() == (data.GetChannel(c)->GetDataPointCount() < line));
        }
        ++line;
        begin = end + 2;
    }
    Check(line == rows + 1);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CInput input(data, size);
    CStandInDrive drive(input);
    CDataRecorderManager manager;
    manager.Init(&drive);
    const HANDLE hDrive = reinterpret_cast<HANDLE>(0x1);
    CLayerParameterSet set(DEVICE_COMMAND_SET_LAYER);
    const BYTE nodeId = 1;
    set.AddParameter("NodeId", &nodeId, sizeof(nodeId), 0);
    CLayerParameterStack stack;
    stack.PushLayerParameterSet(set);

    // The channels: the low nibble is the object's size; bit 7 retypes it by a dialog's name.
    std::vector<std::string> typeNames;
    CRecorderConfiguration* pConfiguration = nullptr;
    Check(manager.ConfigurationMap().GetConfiguration(hDrive, stack, &pConfiguration));
    pConfiguration->GetDataTypeNames(typeNames);
    for (BYTE channel = 1; channel <= CRecorderConfiguration::k_ChannelCount; ++channel)
    {
        const BYTE how = input.Byte();
        manager.ActivateChannel(hDrive, stack, channel, 0x6000 + channel, 0, how & 0x0F, nullptr);
        if ((how & 0x80) && !typeNames.empty())
            pConfiguration->SetChannelDataTypeByName(channel - 1, typeNames[((how >> 4) & 7) % typeNames.size()]);
    }

    // An extraction from a caller's buffer, each buffer exactly as large as it says.
    {
        const BYTE channel = input.Byte() % 6;
        std::vector<BYTE> source = input.Bytes(input.Word() % 2049);
        std::vector<BYTE> vector(input.Word() % 2049, 0xA5);
        const WORD start = input.Word(), samples = input.Word();
        const std::vector<BYTE> before = vector;
        if (!manager.ExtractChannelDataVector(hDrive, stack, channel, source.data(), DWORD(source.size()),
                                              vector.data(), DWORD(vector.size()), start, samples, 0, nullptr))
            Check(vector == before);
    }

    // The export's reading of the recording.
    CDisplayChannelDataDlg reader;
    reader.Init(&manager, &drive, pConfiguration, hDrive, stack);
    const BOOL decoded = reader.ReadRecorderData();
    const CRecordedData& recorded = reader.RecordedData();

    // Each channel's vector as the manager reads it, into a vector of the input's size.
    for (BYTE channel = 1; channel <= CRecorderConfiguration::k_ChannelCount; ++channel)
    {
        const DWORD w = pConfiguration->GetChannelSizeInWords(channel - 1);
        const WORD samples = drive.WordOf(k_SamplesPerChannel);
        const WORD count = drive.WordOf(k_RecordedSamples);
        const BYTE sizeChoice = input.Byte();
        // Mostly the vector's own size (a vector beyond the 1024 bytes of the buffer cannot be
        // cut out of it), sometimes one the input gives.
        const size_t vectorBytes =
            sizeChoice < 0xC0 ? std::min<size_t>(size_t(w) * samples * 2, 2048) : size_t(input.Word() % 2049);
        std::vector<BYTE> vector(vectorBytes, 0xA5);
        const std::vector<BYTE> before = vector;
        if (!manager.ReadChannelDataVector(hDrive, stack, channel, vector.data(), DWORD(vector.size()), nullptr))
        {
            Check(vector == before);
            continue;
        }
        // The reading gave the oldest sample first, as the extraction does: sample j of the
        // recording is sample j (modulo the vector's length) of the extracted vector.
        const CRecordedDataChannel* pRecorded = recorded.GetChannel(channel - 1);
        if (!decoded || channel > drive.WordOf(k_ActiveChannels) || !pRecorded || samples == 0 || w == 0)
            continue;
        CRecordedDataChannel expected;
        expected.Init(pRecorded->GetName(), pRecorded->GetDataType(), pRecorded->GetTimeUnit(), 1, 1, 0);
        const int period = int(drive.WordOf(k_SamplingPeriod)) * 100;
        for (DWORD j = 0; j < count; ++j)
            expected.AddRawData(vector.data() + (j % samples) * w * 2, 2 * w, period, 1.0);
        const std::vector<CDataPoint>& got = pRecorded->GetDataPoints();
        const std::vector<CDataPoint>& want = expected.GetDataPoints();
        Check(got.size() == want.size());
        for (size_t i = 0; i < got.size(); ++i)
        {
            const double a = got[i].GetValue().dblVal, b = want[i].GetValue().dblVal;
            Check(got[i].GetTime() == want[i].GetTime() && std::memcmp(&a, &b, sizeof(a)) == 0);
        }
    }

    // The files.
    const std::vector<BYTE> first = Rda(recorded);
    CArchive in(first);
    std::string version;
    in >> version;
    CRecordedData loaded;
    loaded.Serialize(in);
    Check(!in.Failed() && in.Remaining() == 0 && version == CRecordedData::rdaFileVersion);
    Check(Rda(loaded) == first);

    const std::string csv = Table(recorded, true);
    CheckTable(recorded, csv);
    Check(Table(loaded, true) == csv);
    std::string txt = Table(recorded, false);
    for (char& c : txt)
        if (c == '\t')
            c = ';';
    Check(txt == csv);
    return 0;
}
