#pragma once
// The host's way to a drive's data recorder: the recorder commands sent through the device
// model, one recorder configuration kept per device handle and node, the extraction of a
// channel's vector from the recorder buffer and the export of the recorded data to a file.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/NonCopyable.h"
#include "platform/Types.h"
#include "recorder/RecorderCommandTable.h"

class CCommandRoot;
class CLayerParameterStack;
class CRecorderConfiguration;
class CVirtualDeviceCommunicationModel;

class CRecorderConfigurationMap
{
public:
    // Held by a call for as long as it reads or changes a configuration (also while it talks to
    // the device about it), so that calls on other threads see the configuration whole.
    using ConfigurationLock = std::unique_lock<std::recursive_mutex>;

    class CRecorderConfigurationEntry : private CNonCopyable
    {
    public:
        CRecorderConfigurationEntry();
        virtual ~CRecorderConfigurationEntry();

        void SetLayerParameterStack(HANDLE hDevice, const CLayerParameterStack& stack);
        BOOL CreateConfiguration(CVirtualDeviceCommunicationModel* pModel);
        BOOL Matches(HANDLE hDevice, const CLayerParameterStack& stack) const;
        CRecorderConfiguration* Configuration() const { return m_pConfiguration.get(); }
        std::recursive_mutex& ConfigurationMutex() { return m_configurationMutex; }

    private:
        std::recursive_mutex m_configurationMutex;
        HANDLE m_hDevice = nullptr;
        std::unique_ptr<CLayerParameterStack> m_pStack;
        std::unique_ptr<CRecorderConfiguration> m_pConfiguration;
    };

    CRecorderConfigurationMap() = default;
    virtual ~CRecorderConfigurationMap();

    void SetDeviceModel(CVirtualDeviceCommunicationModel* pModel);
    BOOL FindConfiguration(HANDLE hDevice, const CLayerParameterStack& stack, CRecorderConfiguration** ppConfiguration);
    // Creates the configuration with its defaults on first use. With pLock, returns with the
    // configuration's lock taken in it.
    BOOL GetConfiguration(HANDLE hDevice, const CLayerParameterStack& stack, CRecorderConfiguration** ppConfiguration,
                          ConfigurationLock* pLock = nullptr);

private:
    CRecorderConfigurationEntry* FindLocked(HANDLE hDevice, const CLayerParameterStack& stack);

    // Exports may come from several threads at once. This lock guards the list only and is never
    // held while waiting for a configuration's lock.
    std::mutex m_mutex;
    std::vector<std::unique_ptr<CRecorderConfigurationEntry>> m_entries;
    CVirtualDeviceCommunicationModel* m_pDeviceModel = nullptr;
};

class CDataRecorderManager : private CNonCopyable
{
public:
    CDataRecorderManager();
    virtual ~CDataRecorderManager();

    BOOL Init(CVirtualDeviceCommunicationModel* pModel);
    CRecorderConfigurationMap& ConfigurationMap() { return *m_pMap; }

    using Stack = const CLayerParameterStack&;
    // The commands of the table (recorder/RecorderCommandTable.h), one method each.
#define ZUNA_DECLARE_RECORDER_COMMAND(name, id, signature, ...) \
    BOOL name(HANDLE h, Stack s ZUNA_PARAMETERS(signature), DWORD* pErrorCode);
    ZUNA_RECORDER_COMMANDS(ZUNA_DECLARE_RECORDER_COMMAND)
#undef ZUNA_DECLARE_RECORDER_COMMAND
    // A size other than 1, 2 or 4 bytes, which no sample of the recorder holds, is refused with
    // 0x1000000C before anything is sent.
    BOOL ActivateChannel(HANDLE h, Stack s, BYTE channelNumber, WORD objectIndex, BYTE objectSubIndex,
                         BYTE objectSize, DWORD* pErrorCode);
    // Refused before anything is read: a null vector (0x10000002), a channel without a usable
    // type (0x1000000C); after the read, a vector too large for vectorSize gives 0x1000000E.
    BOOL ReadChannelDataVector(HANDLE h, Stack s, BYTE channelNumber, BYTE* pDataVector, DWORD vectorSize,
                               DWORD* pErrorCode);
    BOOL ShowChannelDataDlg(HANDLE h, Stack s, DWORD* pErrorCode);
    // A name that SaveRecordedData cannot write is refused (0x10000026) before anything is read.
    BOOL ExportChannelDataToFile(HANDLE h, Stack s, const std::string& fileName, DWORD* pErrorCode);
    // Local: the channel's ring vector from the caller's copy of the buffer, oldest sample first.
    // It writes no code.
    BOOL ExtractChannelDataVector(HANDLE h, Stack s, BYTE channelNumber, const BYTE* pDataBuffer, DWORD bufferSize,
                                  BYTE* pDataVector, DWORD vectorSize, WORD vectorStartOffset, WORD maxNbOfSamples,
                                  WORD nbOfRecordedSamples, DWORD* pErrorCode);

private:
    // The extraction of the channel (0 to 3, typed) from the buffer: 0 when copied, 0x1000000C
    // for numbers that name no vector within the buffer, 0x1000000E for a destination too small.
    static DWORD CutChannelVector(const CRecorderConfiguration& configuration, int channel, const BYTE* pDataBuffer,
                                  DWORD bufferSize, BYTE* pDataVector, DWORD vectorSize, WORD vectorStartOffset,
                                  WORD maxNbOfSamples);

    std::unique_ptr<CRecorderConfigurationMap> m_pMap;
    CVirtualDeviceCommunicationModel* m_pDeviceModel = nullptr;
};
