#pragma once
// What the host side knows of one node's data recorder: the sampling timing, the trigger bits,
// the acquisition mode and the four channels with the objects they record. The configuration
// reads and writes the recorder objects 0x2010 to 0x2018 through the device model with its own
// handle and layer parameters.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "core/NonCopyable.h"
#include "platform/Types.h"

class CLayerParameterStack;
class CObjectEntry;
class CVirtualDeviceCommunicationModel;

class CRecorderChannel : private CNonCopyable
{
public:
    CRecorderChannel();
    virtual ~CRecorderChannel();

    BOOL IsActive() const { return m_active; }
    void SetActive(BOOL active) { m_active = active; }
    BOOL IsOnLeftScale() const { return m_scaleSide == 0; }
    void SetLeftScale() { m_scaleSide = 0; }
    void SetRightScale() { m_scaleSide = 1; }

    WORD GetObjectIndex() const;
    BYTE GetObjectSubIndex() const;
    void SetObjectIndex(WORD index);
    void SetObjectSubIndex(BYTE subIndex);
    // A CANopen data-type number.
    void SetDataType(INT32 dataType);
    void SetDataTypeByName(const std::string& name);
    void SetName(const std::string& name);

    DWORD GetSizeInWords() const;
    // The type code of the recorded samples: 1 unsigned 16-bit, 2 signed 16-bit, 3 unsigned
    // 32-bit, 4 signed 32-bit, 5 float, 11 none.
    WORD GetRecorderDataType() const;
    BOOL IsTyped() const { return GetRecorderDataType() != k_UntypedCode; }
    std::string GetDataTypeName() const;
    // The object's name, else "0x%.4X-%.2X" of its index and subindex.
    std::string GetDisplayName() const;
    // Channel k (0-based) as unused: no object, "Variable k+1", inactive, left scale.
    void Reset(int k);
    // The same object and scale side, inactive.
    std::unique_ptr<CRecorderChannel> Clone() const;

    const CObjectEntry* Entry() const { return m_pEntry.get(); }

    static constexpr WORD k_UntypedCode = 11;

private:
    BOOL m_active = FALSE;
    std::unique_ptr<CObjectEntry> m_pEntry;
    int m_scaleSide = 0;
};

class CRecorderConfiguration
{
public:
    static constexpr int k_ChannelCount = 4;
    static constexpr WORD k_BufferWords = 512;
    enum TriggerBit : WORD
    {
        TRIGGER_MOVEMENT = 1,
        TRIGGER_ERROR = 2,
        TRIGGER_DIGITAL_INPUT = 4,
        TRIGGER_END_OF_PROFILE = 8,
    };

    CRecorderConfiguration();
    virtual ~CRecorderConfiguration();
    CRecorderConfiguration(const CRecorderConfiguration&) = delete;
    // Takes everything but the channels' active flags, which the next read from the device gives.
    CRecorderConfiguration& operator=(const CRecorderConfiguration& other);

    void SetDeviceModel(CVirtualDeviceCommunicationModel* pModel) { m_pDeviceModel = pModel; }
    void SetDeviceAndStack(HANDLE hDevice, const CLayerParameterStack& stack);
    CVirtualDeviceCommunicationModel* GetDeviceModel() const { return m_pDeviceModel; }
    HANDLE GetDeviceHandle() const { return m_hDevice; }
    const CLayerParameterStack& GetLayerParameterStack() const { return *m_pLayerParameters; }

    BOOL IsMovementTrigger() const { return TriggerBitSet(TRIGGER_MOVEMENT); }
    void SetMovementTrigger(int on) { SetTriggerBit(TRIGGER_MOVEMENT, on); }
    BOOL IsErrorTrigger() const { return TriggerBitSet(TRIGGER_ERROR); }
    void SetErrorTrigger(int on) { SetTriggerBit(TRIGGER_ERROR, on); }
    BOOL IsDigitalInputTrigger() const { return TriggerBitSet(TRIGGER_DIGITAL_INPUT); }
    void SetDigitalInputTrigger(int on) { SetTriggerBit(TRIGGER_DIGITAL_INPUT, on); }
    BOOL IsEndOfProfileTrigger() const { return TriggerBitSet(TRIGGER_END_OF_PROFILE); }
    void SetEndOfProfileTrigger(int on) { SetTriggerBit(TRIGGER_END_OF_PROFILE, on); }
    WORD GetTriggerWord() const { return m_triggerWord; }

    BOOL IsTotalTimeMode() const { return m_timingMode == 1; }
    void SetTotalTimeMode(BOOL on) { m_timingMode = on ? 1 : 0; }
    int GetAcquisitionMode() const { return m_acquisitionMode; }
    void SetAcquisitionMode(int mode) { m_acquisitionMode = mode; }

    WORD GetNbOfSamples() const { return m_nbOfSamples; }
    WORD GetPrecedingSamples() const { return m_precedingSamples; }
    WORD GetSamplesPerChannel() const { return m_samplesPerChannel; }
    WORD GetSamplingPeriodUnits() const { return m_samplingPeriodUnits; }
    WORD GetTimeBase() const { return m_timeBase; }
    DWORD GetSamplingPeriod() const { return m_samplingPeriod; }
    DWORD GetTotalTime() const { return m_totalTime; }
    float GetPrecedingRatio() const { return m_precedingRatio; }
    DWORD GetLastError() const { return m_lastError; }
    void SetPrecedingSamples(WORD n);
    void SetPrecedingRatio(float ratio);

    CRecorderChannel* GetChannel(int k) const;
    void SetChannelIndex(int k, WORD index);
    void SetChannelSubIndex(int k, BYTE subIndex);
    void SetChannelDataType(int k, INT32 dataType);
    DWORD GetChannelSizeInWords(int k) const;
    BOOL IsChannelTyped(int k) const;
    void SetChannelDataTypeByName(int k, const std::string& name);

    void GetDataTypeNames(std::vector<std::string>& names) const;
    void GetTotalTimeTexts(std::vector<std::string>& texts) const;
    void GetSamplingPeriodTexts(std::vector<std::string>& texts) const;
    std::string GetTotalTimeText() const { return FormatTime(m_totalTime); }
    std::string GetSamplingPeriodText() const { return FormatTime(m_samplingPeriod); }
    std::string GetPrecedingTimeText() const;
    std::string GetNbOfSamplesText() const;
    std::string GetPrecedingSamplesText() const;
    void SetTotalTimeText(const std::string& text);
    void SetSamplingPeriodText(const std::string& text);

    // Microseconds as "100 microSeconds", "10 milliSeconds", "1 second".
    static std::string FormatTime(DWORD microseconds);
    // The inverse of FormatTime; 0 for a text without blank or without number.
    static DWORD ParseTime(const std::string& text);

    // TRUE in sampling-period mode, FALSE in total-time mode.
    BOOL RecomputeTiming();
    // TRUE when some channel is active and every active one is typed; the first untyped active
    // channel is named in a message.
    BOOL CheckChannelTypes() const;

    BOOL ReadObject(WORD index, BYTE subIndex, void* pBuffer, DWORD size);
    // One "GetObject" through the model with that handle and stack; the code goes to pErrorCode
    // when it is not null.
    static BOOL ReadDeviceObject(CVirtualDeviceCommunicationModel* pModel, HANDLE hDevice,
                                 const CLayerParameterStack& layerParameters, WORD index, BYTE subIndex,
                                 void* pBuffer, DWORD size, DWORD* pErrorCode);
    BOOL WriteObject(WORD index, BYTE subIndex, const void* pBuffer, DWORD size);
    // Sends the configuration to the device (write set) or reads it from there; stops at the
    // first failing access.
    BOOL TransferConfiguration(BOOL write);

private:
    BOOL TriggerBitSet(WORD bit) const { return (m_triggerWord & bit) != 0; }
    void SetTriggerBit(WORD bit, int on);
    BOOL TransferTiming(BOOL write);
    BOOL ReadWord(WORD index, BYTE subIndex, WORD& value) { return ReadObject(index, subIndex, &value, sizeof(value)); }
    BOOL WriteWord(WORD index, BYTE subIndex, WORD value) { return WriteObject(index, subIndex, &value, sizeof(value)); }
    // t / samples per channel rounded up to the time base, at least one time base.
    DWORD PeriodForTotalTime(DWORD totalTime) const;
    void UpdateRatioFromPreceding();

    WORD m_timeBase = 100;
    WORD m_triggerWord = 0;
    WORD m_samplingPeriodUnits = 100;
    WORD m_precedingSamples = 0;
    WORD m_samplesPerChannel = k_BufferWords;
    std::array<std::unique_ptr<CRecorderChannel>, k_ChannelCount> m_channels;
    int m_timingMode = 0;
    DWORD m_totalTime = 0;
    DWORD m_samplingPeriod = 0;
    DWORD m_lastError = 0;
    WORD m_nbOfSamples = 0;
    float m_precedingRatio = 0.0f;
    int m_acquisitionMode = 0;
    std::vector<DWORD> m_totalTimeChoices;
    std::vector<DWORD> m_samplingPeriodChoices;
    std::vector<std::string> m_dataTypeNames;
    CVirtualDeviceCommunicationModel* m_pDeviceModel = nullptr;
    HANDLE m_hDevice = nullptr;
    std::unique_ptr<CLayerParameterStack> m_pLayerParameters;
};
