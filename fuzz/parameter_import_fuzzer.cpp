// Runs a whole parameter import on the input: a DCF or ZPF file into a ZUNA2 drive, or an XDC file
// into a ZUNA2 P controller with a drive on each of its two CAN networks. The import runs on the
// fuzzer's thread, through the family's parameter device and the real device access wrapper, over
// a stand-in device model that answers every command from simulated devices (their dictionaries
// with access rights and abort codes, store signatures, NMT resets). The parameter device's clock
// lets every pause pass at once.
//
// The first four bytes set the device's conduct, the rest is the file:
//   [0] the kind of file (DCF, ZPF, XDC)
//   [1] every n-th device command fails (0: none) ...
//   [2] ... with the abort code of this row
//   [3] the host stops the run when the device sees its n-th command (0: never)
//
// Every run ends, with a final state that agrees with what happened and with the report: a
// success leaves no error in the report and the device stored and restarted; a failure is
// explained by a report line; a stopped run is one the host stopped. The sink hears of the start
// and the end once each, the end as the state says, and no progress beyond the whole. A DCF or
// ZPF that does not load or read leaves the drive unwritten.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "FuzzFolder.h"
#include "model/VirtualDeviceCommunicationModel.h"
#include "core/CommandRoot.h"
#include "core/ErrorCodes.h"
#include "core/ErrorInfo.h"
#include "core/LayerParameter.h"
#include "exchange/CANopenParameterDevice.h"
#include "exchange/DcfParameterImport.h"
#include "exchange/ExportImportCommunicationWrapper.h"
#include "exchange/ParameterExportImportFactory.h"
#include "exchange/ParameterExportImportReportHandling.h"
#include "exchange/XdcParameterImport.h"
#include "exchange/ZpfParameterImport.h"
#include "platform/Clock.h"
#include "platform/File.h"
#include "sim/core/World.h"
#include "sim/devices/DeviceObjectSupport.h"
#include "sim/devices/Orim2Controller.h"
#include "sim/devices/Zuna2Drive.h"

namespace
{
void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

// Sleeps pass at once; the time only moves by them.
class CPassingClock : public CClock
{
public:
    UINT64 NowMicroseconds() override { return m_now; }
    void Sleep(DWORD milliseconds) override { m_now += UINT64(milliseconds) * 1000; }

private:
    UINT64 m_now = 0;
};

constexpr DWORD k_ResetDevice = 0x10;
constexpr DWORD k_ClearDeviceErrors = 0x11;
constexpr DWORD k_GotoSafeState = 0x14;
constexpr DWORD k_GetVersion = 0x21;
constexpr DWORD k_GetObject = 0x10001;
constexpr DWORD k_SetObject = 0x10002;
constexpr DWORD k_Restore = 0x10003;
constexpr DWORD k_Store = 0x10004;

constexpr BYTE k_OwnNode = 1;
// The nodes behind the controller, as its list 0x1F2C names them: network, node.
constexpr struct
{
    WORD network;
    BYTE node;
} k_RemoteNodes[] = {{1, 6}, {2, 5}};

const uint32_t k_FaultCodes[] = {zsim::SdoAbort::kNoObject,    zsim::SdoAbort::kReadOnly,
                                 zsim::SdoAbort::kValueRange,  zsim::SdoAbort::kGeneral,
                                 zsim::SdoAbort::kStoreFailed, zsim::SdoAbort::kTimeout,
                                 zsim::SdoAbort::kLengthTooHigh, k_Error_TimeoutExecutingCommand};

// What the device saw of a run.
struct SDeviceLog
{
    size_t commands = 0;
    size_t writes = 0; // SetObject commands, answered or not
    bool stopAsked = false;
    // The last Store answered with success, and the reset answered after it.
    bool stored = false;
    bool resetAfterStore = false;
};

// The device model of one open device: commands of the virtual command set answered from the
// simulated devices, addressed by the command's layer parameters as the controller routes them.
class CStandInDeviceModel : public CVirtualDeviceCommunicationModel
{
public:
    CStandInDeviceModel(bool controller, BYTE faultPeriod, uint32_t faultCode, size_t stopAt)
        : m_controller(controller), m_faultPeriod(faultPeriod), m_faultCode(faultCode), m_stopAt(stopAt)
    {
        if (controller)
        {
            m_plc = std::make_unique<zsim::Orim2Controller>();
            zsim::ObjectDictionary& od = m_plc->Objects();
            od.Add(0x1F2C, 0, zsim::OdAccess::ReadOnly, 1, 2);
            for (size_t n = 0; n < 2; ++n)
            {
                od.Add(0x1F2C, static_cast<uint8_t>(n + 1), zsim::OdAccess::ReadOnly, 4,
                       (uint32_t{k_RemoteNodes[n].network} << 16) | (uint32_t{k_RemoteNodes[n].node} << 8));
                m_remotes[n] = std::make_unique<zsim::Zuna2Drive>();
                m_plc->AddRemoteNode(k_RemoteNodes[n].network, k_RemoteNodes[n].node, &m_remotes[n]->Objects());
            }
        }
        else
            m_drive = std::make_unique<zsim::Zuna2Drive>();
    }

    void SetRunFlag(std::atomic<LONG>* pRunFlag) { m_pRunFlag = pRunFlag; }
    const SDeviceLog& Log() const { return m_log; }

    BOOL ExecuteCommand(CCommandRoot* pCommand, HANDLE handle, HANDLE) override
    {
        Check(pCommand && handle == Handle());
        // A run that never ends shows as a device flooded with commands.
        Check(++m_log.commands < 200000);
        if (m_stopAt && m_log.commands == m_stopAt && m_pRunFlag)
        {
            m_pRunFlag->store(0);
            m_log.stopAsked = true;
        }
        CLayerParameterStack layers;
        pCommand->GetLayerParameterStack(&layers);
        WORD network = 0;
        BYTE node = 0;
        layers.GetParameter(DEVICE_COMMAND_SET_LAYER, "RemoteNetworkId", &network, sizeof network);
        layers.GetParameter(DEVICE_COMMAND_SET_LAYER, "RemoteNodeId", &node, sizeof node);
        zsim::ObjectDictionary* pObjects = m_controller ? m_plc->Target(network, node) : &m_drive->Objects();

        const DWORD id = pCommand->GetCommandId();
        if (id == k_SetObject)
            ++m_log.writes;
        DWORD code = 0;
        if (m_faultPeriod && m_log.commands % m_faultPeriod == 0)
            code = m_faultCode;
        else if (!pObjects)
            code = zsim::SdoAbort::kTimeout; // no node answers there
        else
            code = Answer(*pCommand, id, *pObjects, network == 0);
        if (id == k_Store)
            m_log.stored = code == 0;
        if (id == k_ResetDevice && code == 0 && m_log.stored)
            m_log.resetAfterStore = true;
        CErrorInfo error;
        error.SetErrorCode(code);
        pCommand->SetStatus(code == 0, &error);
        return code == 0;
    }

    BOOL GetDeviceName(HANDLE, std::string* pName, CErrorInfo*) override
    {
        *pName = m_controller ? "ZUNA2 P" : "ZUNA2";
        return TRUE;
    }
    BOOL GetProtocolStackName(HANDLE, std::string* pName, CErrorInfo*) override
    {
        *pName = "CANopen";
        return TRUE;
    }
    BOOL GetInterfaceName(HANDLE, std::string* pName, CErrorInfo*) override
    {
        *pName = "IXXAT";
        return TRUE;
    }
    BOOL GetProtocolStackSettings(HANDLE, DWORD* pBaudrate, DWORD* pTimeout, CErrorInfo*) override
    {
        *pBaudrate = 1000;
        *pTimeout = 500;
        return TRUE;
    }
    BOOL GetParameter(LayerId layer, HANDLE, const std::string& name, void* pBuffer, DWORD size,
                      CErrorInfo*) override
    {
        if (layer != DEVICE_COMMAND_SET_LAYER || name != "NodeId" || size < 1)
            return FALSE;
        *static_cast<BYTE*>(pBuffer) = k_OwnNode;
        return TRUE;
    }

    static HANDLE Handle() { return reinterpret_cast<HANDLE>(0x40001); }

private:
    // The object a GetObject or SetObject addresses.
    static std::pair<WORD, BYTE> AddressOf(CCommandRoot& command)
    {
        WORD index = 0;
        BYTE subIndex = 0;
        command.GetParameterData(0, &index, sizeof index);
        command.GetParameterData(1, &subIndex, sizeof subIndex);
        return {index, subIndex};
    }

    DWORD Answer(CCommandRoot& command, DWORD id, zsim::ObjectDictionary& objects, bool own)
    {
        switch (id)
        {
        case k_GetObject:
        {
            const auto [index, subIndex] = AddressOf(command);
            DWORD length = 0;
            command.GetParameterData(2, &length, sizeof length);
            std::vector<uint8_t> value;
            if (const uint32_t abort = objects.Read(index, subIndex, value))
                return abort;
            if (value.size() > length)
                return k_Error_BufferTooSmall;
            const DWORD count = static_cast<DWORD>(value.size());
            command.SetReturnParameterData(0, value.empty() ? nullptr : value.data(), count);
            command.SetReturnParameterData(1, &count, sizeof count);
            return 0;
        }
        case k_SetObject:
        {
            const auto [index, subIndex] = AddressOf(command);
            DWORD length = 0;
            command.GetParameterData(3, &length, sizeof length);
            std::vector<uint8_t> value(length);
            if (length && !command.GetParameterData(2, value.data(), length))
                return k_Error_BadParameter;
            return objects.Write(index, subIndex, value);
        }
        case k_Store:
        case k_Restore:
        {
            const uint32_t signature = id == k_Store ? zsim::k_SaveSignature : zsim::k_LoadSignature;
            const uint8_t bytes[4] = {uint8_t(signature), uint8_t(signature >> 8), uint8_t(signature >> 16),
                                      uint8_t(signature >> 24)};
            return objects.Write(id == k_Store ? 0x1010 : 0x1011, 1, bytes, sizeof bytes);
        }
        case k_ResetDevice:
            if (m_controller && own)
                m_plc->OnNmt({0, 0, 0x81}, k_OwnNode);
            else if (!m_controller)
                m_drive->OnNmt(0x81);
            return 0;
        case k_ClearDeviceErrors:
        case k_GotoSafeState:
            return 0;
        case k_GetVersion:
        {
            // Hardware, software, application number and version.
            const BYTE subIndices[] = {2, 1, 3, 4};
            for (int i = 0; i < 4; ++i)
            {
                std::vector<uint8_t> value;
                if (const uint32_t abort = objects.Read(0x2003, subIndices[i], value))
                    return abort;
                value.resize(2);
                command.SetReturnParameterData(i, value.data(), 2);
            }
            return 0;
        }
        default:
            return k_Error_FunctionNotSupported;
        }
    }

    bool m_controller;
    // The drive, or the controller with a drive on each of its networks.
    std::unique_ptr<zsim::Zuna2Drive> m_drive;
    std::unique_ptr<zsim::Orim2Controller> m_plc;
    std::unique_ptr<zsim::Zuna2Drive> m_remotes[2];
    BYTE m_faultPeriod;
    uint32_t m_faultCode;
    size_t m_stopAt;
    std::atomic<LONG>* m_pRunFlag = nullptr;
    SDeviceLog m_log;
};

// What the progress receiver heard.
class CSink : public IParameterProcessSink
{
public:
    int started = 0;
    int finished = 0;
    bool success = false;
    bool stopped = false;

    bool OnStarted() override { return ++started, true; }
    bool OnFinished(bool s, bool t) override
    {
        ++finished;
        success = s;
        stopped = t;
        return true;
    }
    DWORD mostPerMille = 0;

    bool OnProgress(DWORD perMille) override
    {
        mostPerMille = std::max(mostPerMille, perMille);
        return true;
    }
    bool OnStatusText(DWORD) override { return true; }
};

// The import's body on the calling thread, as its worker thread would run it.
template <class TImport>
class CImportHere : public TImport
{
public:
    void SetTemplate(const std::string& text)
    {
        this->m_pTemplateFile = std::make_unique<CMemFile>();
        this->m_pTemplateFile->Write(text.data(), static_cast<UINT>(text.size()));
    }
    void RunHere()
    {
        this->m_runFlag.store(1);
        this->Run();
    }
};

// The drive's template for ZPF files: its version object and a few of its parameters.
const char* const k_DriveTemplate = "[FileInfo]\r\nFileName=zuna2.eds\r\n\r\n"
                                    "[DeviceInfo]\r\nProductName=ZUNA2\r\n\r\n"
                                    "[MandatoryObjects]\r\nSupportedObjects=1\r\n1=0x1000\r\n\r\n"
                                    "[OptionalObjects]\r\nSupportedObjects=0\r\n\r\n"
                                    "[ManufacturerObjects]\r\nSupportedObjects=4\r\n"
                                    "1=0x2000\r\n2=0x2003\r\n3=0x2005\r\n4=0x2006\r\n\r\n"
                                    "[1000]\r\nParameterName=Device type\r\nObjectType=0x7\r\nDataType=0x0007\r\n"
                                    "AccessType=ro\r\nDefaultValue=0x00020192\r\nPDOMapping=0\r\n\r\n"
                                    "[2000]\r\nParameterName=Node id\r\nObjectType=0x7\r\nDataType=0x0005\r\n"
                                    "AccessType=rw\r\nDefaultValue=1\r\nPDOMapping=0\r\n\r\n"
                                    "[2003]\r\nSubNumber=5\r\nParameterName=Version\r\nObjectType=0x9\r\n\r\n"
                                    "[2003sub0]\r\nParameterName=Entries\r\nObjectType=0x7\r\nDataType=0x0005\r\n"
                                    "AccessType=ro\r\nDefaultValue=4\r\nPDOMapping=0\r\n\r\n"
                                    "[2003sub1]\r\nParameterName=Software\r\nObjectType=0x7\r\nDataType=0x0006\r\n"
                                    "AccessType=ro\r\nDefaultValue=0x2120\r\nPDOMapping=0\r\n"
                                    "ParameterValue=0x2120\r\n\r\n"
                                    "[2003sub2]\r\nParameterName=Hardware\r\nObjectType=0x7\r\nDataType=0x0006\r\n"
                                    "AccessType=ro\r\nDefaultValue=0x6050\r\nPDOMapping=0\r\n"
                                    "ParameterValue=0x6050\r\n\r\n"
                                    "[2003sub3]\r\nParameterName=Application\r\nObjectType=0x7\r\nDataType=0x0006\r\n"
                                    "AccessType=ro\r\nDefaultValue=0x0001\r\nPDOMapping=0\r\n"
                                    "ParameterValue=0x0001\r\n\r\n"
                                    "[2003sub4]\r\nParameterName=Application version\r\nObjectType=0x7\r\n"
                                    "DataType=0x0006\r\nAccessType=ro\r\nDefaultValue=0x0102\r\nPDOMapping=0\r\n"
                                    "ParameterValue=0x0102\r\n\r\n"
                                    "[2005]\r\nParameterName=RS-232 time-out\r\nObjectType=0x7\r\nDataType=0x0006\r\n"
                                    "AccessType=rw\r\nDefaultValue=500\r\nPDOMapping=0\r\n\r\n"
                                    "[2006]\r\nParameterName=USB time-out\r\nObjectType=0x7\r\nDataType=0x0006\r\n"
                                    "AccessType=rw\r\nDefaultValue=500\r\nPDOMapping=0\r\n";

template <class TImport>
void RunImport(CImportHere<TImport>& import, CParameterExportImportFactory& factory,
               CParameterExportImportReportHandling& report, CStandInDeviceModel& model, bool loadsWholeFile)
{
    auto sink = std::make_shared<CSink>();
    import.SetFactory(&factory);
    import.SetReportHandling(&report);
    import.SetParameterDevice(factory.GetParameterDevice());
    import.AttachSink(sink);
    model.SetRunFlag(import.GetRunFlag());
    import.RunHere();

    LONG state = PROCESS_STATE_IDLE;
    import.GetState(&state);
    BOOL success = 2;
    DWORD code = 0xDEADBEEF;
    const BOOL finished = import.GetResult(&success, &code);
    const SDeviceLog& log = model.Log();
    const CParameterExportImportFileError* pFileError = report.GetFileError();
    bool objectErrors = false;
    for (const CParameterExportImportNetwork& network : report.GetNetworks())
        objectErrors = objectErrors || network.GetFirstObjectError() != nullptr;
    DWORD firstCode = 0;
    const bool reportCode = report.GetFirstErrorCode(&firstCode) != FALSE;

    Check(sink->started == 1 && sink->finished == 1);
    Check(sink->mostPerMille <= 1000);
    switch (state)
    {
    case PROCESS_STATE_SUCCESSFUL:
        Check(finished && success == TRUE && code == 0);
        Check(!pFileError && !report.GetDeviceError() && !objectErrors);
        Check(log.stored && log.resetAfterStore);
        Check(sink->success && !sink->stopped);
        break;
    case PROCESS_STATE_FAILED:
        Check(finished && success == FALSE);
        // The report says why, and the code is the report's.
        Check(pFileError || report.GetDeviceError() || objectErrors);
        Check(reportCode ? code == firstCode : code == 0xDEADBEEF);
        Check(!sink->success && !sink->stopped);
        break;
    case PROCESS_STATE_CANCELLED:
        Check(log.stopAsked);
        Check(!finished && success == 2 && code == 0xDEADBEEF);
        Check(!sink->success && sink->stopped);
        break;
    default:
        Check(false);
    }
    // A file that fails to load or read is refused before any object reaches the device.
    if (loadsWholeFile && pFileError)
        Check(log.writes == 0);
    std::string title;
    std::string first;
    report.GetReportContent(&title, &first, nullptr);
    CMemFile text;
    report.WriteReport(text);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The simulated devices read the world's clock; it stands still.
    zsim::World::Get().Clock().SetManual(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    const int kind = data[0] % 3;
    const BYTE faultPeriod = data[1];
    const uint32_t faultCode = k_FaultCodes[data[2] % (sizeof k_FaultCodes / sizeof k_FaultCodes[0])];
    const size_t stopAt = data[3];
    static const CFuzzFolder folder("zuna-import-fuzz");
    const char* const extensions[] = {"dcf", "zpf", "xdc"};
    const std::string path = folder.File(std::string("import.") + extensions[kind]);
    {
        CFile file;
        Check(file.Open(path, CFile::modeCreate | CFile::modeWrite));
        Check(size == 4 || file.Write(data + 4, static_cast<UINT>(size - 4)));
    }

    const bool controller = kind == 2;
    CPassingClock clock;
    CStandInDeviceModel model(controller, faultPeriod, faultCode, stopAt);
    CExportImportCommunicationWrapper wrapper;
    wrapper.SetDeviceModel(&model);
    wrapper.SetDeviceHandle(CStandInDeviceModel::Handle(), CLayerParameterStack());
    CParameterExportImportReportHandling report;
    CParameterExportImportFactory factory(&clock);
    factory.SetCommunicationWrapper(&wrapper);
    factory.SetReportHandling(&report);
    Check(factory.SelectDevice(controller ? "ZUNA2 P" : "ZUNA2"));

    if (kind == 0)
    {
        CImportHere<CDcfParameterImport> import;
        import.SetFileName(path);
        RunImport(import, factory, report, model, true);
    }
    else if (kind == 1)
    {
        CImportHere<CZpfParameterImport> import;
        import.SetFileName(path);
        import.SetTemplate(k_DriveTemplate);
        RunImport(import, factory, report, model, true);
    }
    else
    {
        CImportHere<CXdcParameterImport> import;
        import.SetFileName(path);
        RunImport(import, factory, report, model, false);
    }
    return 0;
}
