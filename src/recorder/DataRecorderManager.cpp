#include "recorder/DataRecorderManager.h"

#include <array>
#include <cstring>

#include "commands/CommandIds.h"
#include "model/VirtualDeviceCommunicationModel.h"
#include "commands/Command_VCS_DataRecorder.h"
#include "core/CommandFrame.h"
#include "core/LayerParameter.h"
#include "parameters/ObjectEntry.h"
#include "platform/MessageService.h"
#include "platform/ui/UiBackend.h"
#include "recorder/DisplayChannelDataDlg.h"
#include "recorder/RecorderConfiguration.h"

namespace
{
using CommandIds::Vcs::k_ActivateChannel;

constexpr DWORD k_RecorderBufferBytes = 1024;

// The signed type that the recorder assumes for an object of that many bytes.
INT32 DataTypeOfSize(BYTE objectSize)
{
    switch (objectSize)
    {
    case 1:
        return CObjectEntry::DT_INTEGER8;
    case 2:
        return CObjectEntry::DT_INTEGER16;
    case 4:
        return CObjectEntry::DT_INTEGER32;
    case 8:
        return CObjectEntry::DT_INTEGER64;
    default:
        return CObjectEntry::DT_UNKNOWN;
    }
}

// A refusal of the manager's own: FALSE with its code.
BOOL Refuse(DWORD* pErrorCode, DWORD code)
{
    if (pErrorCode)
        *pErrorCode = code;
    return FALSE;
}

// Sets the arguments, sends the recorder command with the stack, copies the return parameters
// out (also after a failure) and reports the error code the command holds.
BOOL SendRecorderCommand(CVirtualDeviceCommunicationModel& model, DWORD commandId, HANDLE h,
                         const CLayerParameterStack& s, std::initializer_list<SCommandArgument> arguments,
                         DWORD* pErrorCode)
{
    CCommand_VCS_DataRecorder command(commandId);
    return RunCommandFrame(
        command, arguments,
        [&](CCommandRoot& c) {
            c.SetLayerParameterStack(&s);
            return model.ExecuteCommand(&c, h, nullptr);
        },
        pErrorCode, ECodeCopy::CodeIfHeld);
}
} // namespace

// ---- CRecorderConfigurationMap ----

CRecorderConfigurationMap::CRecorderConfigurationEntry::CRecorderConfigurationEntry() = default;
CRecorderConfigurationMap::CRecorderConfigurationEntry::~CRecorderConfigurationEntry() = default;

void CRecorderConfigurationMap::CRecorderConfigurationEntry::SetLayerParameterStack(HANDLE hDevice,
                                                                                    const CLayerParameterStack& stack)
{
    m_hDevice = hDevice;
    m_pStack = std::make_unique<CLayerParameterStack>(stack);
}

BOOL CRecorderConfigurationMap::CRecorderConfigurationEntry::CreateConfiguration(
    CVirtualDeviceCommunicationModel* pModel)
{
    if (!m_pStack)
        return FALSE;
    m_pConfiguration = std::make_unique<CRecorderConfiguration>();
    m_pConfiguration->SetDeviceAndStack(m_hDevice, *m_pStack);
    m_pConfiguration->SetDeviceModel(pModel);
    return TRUE;
}

BOOL CRecorderConfigurationMap::CRecorderConfigurationEntry::Matches(HANDLE hDevice,
                                                                     const CLayerParameterStack& stack) const
{
    return m_hDevice == hDevice && m_pStack && m_pConfiguration && m_pStack->IsEqual(stack);
}

CRecorderConfigurationMap::~CRecorderConfigurationMap() = default;

void CRecorderConfigurationMap::SetDeviceModel(CVirtualDeviceCommunicationModel* pModel)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pDeviceModel = pModel;
    for (const auto& pEntry : m_entries)
        if (pEntry->Configuration())
            pEntry->Configuration()->SetDeviceModel(pModel);
}

CRecorderConfigurationMap::CRecorderConfigurationEntry* CRecorderConfigurationMap::FindLocked(
    HANDLE hDevice, const CLayerParameterStack& stack)
{
    for (const auto& pEntry : m_entries)
        if (pEntry->Matches(hDevice, stack))
            return pEntry.get();
    return nullptr;
}

BOOL CRecorderConfigurationMap::FindConfiguration(HANDLE hDevice, const CLayerParameterStack& stack,
                                                  CRecorderConfiguration** ppConfiguration)
{
    if (!ppConfiguration)
        return FALSE;
    std::lock_guard<std::mutex> lock(m_mutex);
    CRecorderConfigurationEntry* pEntry = FindLocked(hDevice, stack);
    if (!pEntry)
        return FALSE;
    *ppConfiguration = pEntry->Configuration();
    return TRUE;
}

BOOL CRecorderConfigurationMap::GetConfiguration(HANDLE hDevice, const CLayerParameterStack& stack,
                                                 CRecorderConfiguration** ppConfiguration, ConfigurationLock* pLock)
{
    if (!ppConfiguration)
        return FALSE;
    CRecorderConfigurationEntry* pEntry = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        pEntry = FindLocked(hDevice, stack);
        if (!pEntry)
        {
            auto pNew = std::make_unique<CRecorderConfigurationEntry>();
            pNew->SetLayerParameterStack(hDevice, stack);
            if (!pNew->CreateConfiguration(m_pDeviceModel))
                return FALSE;
            pEntry = pNew.get();
            m_entries.push_back(std::move(pNew));
        }
    }
    // Entries live as long as the map, so the entry stays valid outside the list's lock.
    if (pLock)
        *pLock = ConfigurationLock(pEntry->ConfigurationMutex());
    *ppConfiguration = pEntry->Configuration();
    return TRUE;
}

// ---- CDataRecorderManager ----

CDataRecorderManager::CDataRecorderManager() : m_pMap(std::make_unique<CRecorderConfigurationMap>()) {}

CDataRecorderManager::~CDataRecorderManager() = default;

BOOL CDataRecorderManager::Init(CVirtualDeviceCommunicationModel* pModel)
{
    m_pDeviceModel = pModel;
    m_pMap->SetDeviceModel(pModel);
    return TRUE;
}

#define ZUNA_DEFINE_RECORDER_COMMAND(name, id, signature, ...)                                     \
    BOOL CDataRecorderManager::name(HANDLE h, Stack s ZUNA_PARAMETERS(signature), DWORD* pErrorCode) \
    {                                                                                              \
        if (!m_pDeviceModel)                                                                       \
            return FALSE;                                                                          \
        return SendRecorderCommand(*m_pDeviceModel, id, h, s, {__VA_ARGS__}, pErrorCode);          \
    }
ZUNA_RECORDER_COMMANDS(ZUNA_DEFINE_RECORDER_COMMAND)
#undef ZUNA_DEFINE_RECORDER_COMMAND

BOOL CDataRecorderManager::ActivateChannel(HANDLE h, Stack s, BYTE channelNumber, WORD objectIndex,
                                           BYTE objectSubIndex, BYTE objectSize, DWORD* pErrorCode)
{
    // The lock spans the command too: a reader sees the drive and the configuration both before
    // or both after the change.
    if (objectSize != 1 && objectSize != 2 && objectSize != 4)
        return Refuse(pErrorCode, k_Error_BadParameter);
    CRecorderConfiguration* pConfiguration = nullptr;
    CRecorderConfigurationMap::ConfigurationLock lock;
    if (!m_pDeviceModel || !m_pMap->GetConfiguration(h, s, &pConfiguration, &lock))
        return FALSE;
    const BOOL result = SendRecorderCommand(*m_pDeviceModel, k_ActivateChannel, h, s,
                                            {In<0, 1>(channelNumber), In<1, 2>(objectIndex),
                                             In<2, 1>(objectSubIndex), In<3, 1>(objectSize)},
                                            pErrorCode);
    if (result)
    {
        // GetChannel refuses numbers outside 1 to 4, so nothing is stored for them.
        const int k = int(channelNumber) - 1;
        pConfiguration->SetChannelIndex(k, objectIndex);
        pConfiguration->SetChannelSubIndex(k, objectSubIndex);
        pConfiguration->SetChannelDataType(k, DataTypeOfSize(objectSize));
    }
    return result;
}

BOOL CDataRecorderManager::ExtractChannelDataVector(HANDLE h, Stack s, BYTE channelNumber, const BYTE* pDataBuffer,
                                                    DWORD bufferSize, BYTE* pDataVector, DWORD vectorSize,
                                                    WORD vectorStartOffset, WORD maxNbOfSamples,
                                                    WORD /*nbOfRecordedSamples*/, DWORD* /*pErrorCode*/)
{
    CRecorderConfiguration* pConfiguration = nullptr;
    CRecorderConfigurationMap::ConfigurationLock lock;
    if (!m_pMap->GetConfiguration(h, s, &pConfiguration, &lock))
        return FALSE;
    const int channel = int(channelNumber) - 1;
    if (!pConfiguration->IsChannelTyped(channel) || !pDataBuffer || !pDataVector)
        return FALSE;
    return CutChannelVector(*pConfiguration, channel, pDataBuffer, bufferSize, pDataVector, vectorSize,
                            vectorStartOffset, maxNbOfSamples) == k_Error_NoError;
}

DWORD CDataRecorderManager::CutChannelVector(const CRecorderConfiguration& configuration, int channel,
                                             const BYTE* pDataBuffer, DWORD bufferSize, BYTE* pDataVector,
                                             DWORD vectorSize, WORD vectorStartOffset, WORD maxNbOfSamples)
{
    // Offsets in 64 bits: the counts come from the host.
    UINT64 offset = 0;
    for (int k = 0; k < channel; ++k)
        offset += UINT64(configuration.GetChannelSizeInWords(k)) * maxNbOfSamples * 2;
    const UINT64 w = configuration.GetChannelSizeInWords(channel);
    const UINT64 head = w * vectorStartOffset * 2;
    const UINT64 vector = w * maxNbOfSamples * 2;
    // The whole vector must lie in the source and fit the destination before anything is copied.
    if (head > vector || offset + vector > bufferSize)
        return k_Error_BadParameter;
    if (vector > vectorSize)
        return k_Error_BufferTooSmall;
    std::memcpy(pDataVector, pDataBuffer + offset + head, size_t(vector - head));
    std::memcpy(pDataVector + (vector - head), pDataBuffer + offset, size_t(head));
    return k_Error_NoError;
}

BOOL CDataRecorderManager::ReadChannelDataVector(HANDLE h, Stack s, BYTE channelNumber, BYTE* pDataVector,
                                                 DWORD vectorSize, DWORD* pErrorCode)
{
    // Nothing is read for a vector that could not be delivered: no buffer, or a channel without
    // a usable type (none activated, or a number outside 1 to 4). The buffer is read and cut with
    // the same configuration.
    CRecorderConfiguration* pConfiguration = nullptr;
    CRecorderConfigurationMap::ConfigurationLock lock;
    if (!m_pMap->GetConfiguration(h, s, &pConfiguration, &lock))
        return FALSE;
    if (!pDataVector)
        return Refuse(pErrorCode, k_Error_NullPointer);
    if (!pConfiguration->IsChannelTyped(int(channelNumber) - 1))
        return Refuse(pErrorCode, k_Error_BadParameter);
    std::array<BYTE, k_RecorderBufferBytes> buffer{};
    DWORD bytesRead = 0;
    WORD startOffset = 0;
    WORD maxSamples = 0;
    WORD recorded = 0;
    if (!ReadDataBuffer(h, s, buffer.data(), k_RecorderBufferBytes, &bytesRead, &startOffset, &maxSamples, &recorded,
                        pErrorCode))
        return FALSE;
    // Bad Parameter for numbers of the drive that name no vector within its buffer.
    if (const DWORD refusal = CutChannelVector(*pConfiguration, int(channelNumber) - 1, buffer.data(),
                                               k_RecorderBufferBytes, pDataVector, vectorSize, startOffset, maxSamples))
        return Refuse(pErrorCode, refusal);
    return TRUE;
}

BOOL CDataRecorderManager::ShowChannelDataDlg(HANDLE h, Stack s, DWORD* /*pErrorCode*/)
{
    // The window reads and changes the configuration for as long as it is open: calls on other
    // threads that need it wait until it closes.
    CRecorderConfiguration* pConfiguration = nullptr;
    CRecorderConfigurationMap::ConfigurationLock lock;
    if (!m_pDeviceModel || !m_pMap->GetConfiguration(h, s, &pConfiguration, &lock))
        return FALSE;
    if (!pConfiguration->IsChannelTyped(0))
    {
        AppMessageBox("No channel activated!", MB_OK | MB_ICONERROR);
        return FALSE;
    }
    // Without a screen nothing would be shown: the recorder is not read for nothing.
    if (!CurrentUiBackend()->CanShowWindows())
        return FALSE;
    CDisplayChannelDataDlg dialog;
    dialog.Init(this, m_pDeviceModel, pConfiguration, h, s);
    // A window the user closed still counts as shown; one that could not be made does not.
    const INT_PTR result = dialog.DoModal();
    return result != 0 && result != -1;
}

BOOL CDataRecorderManager::ExportChannelDataToFile(HANDLE h, Stack s, const std::string& fileName, DWORD* pErrorCode)
{
    CRecorderConfiguration* pConfiguration = nullptr;
    CRecorderConfigurationMap::ConfigurationLock lock;
    if (!m_pDeviceModel || !m_pMap->GetConfiguration(h, s, &pConfiguration, &lock))
        return FALSE;
    // Nothing is read for a file that could not be written.
    if (!CDisplayChannelDataDlg::IsDataFileName(fileName))
        return Refuse(pErrorCode, k_Error_FileFormatNotSupported);
    CDisplayChannelDataDlg dialog;
    dialog.Init(this, m_pDeviceModel, pConfiguration, h, s);
    if (!dialog.ReadRecorderData(pErrorCode))
        return FALSE;
    // The recorded data is the dialog's own: the file is written without the configuration.
    lock.unlock();
    return dialog.SaveRecordedData(fileName, FALSE, pErrorCode);
}
