/*
 * Makes, for one device name, the lists of export, import and conversion processes together with
 * the file formats and the parameter device, and then finds in those lists the process whose
 * extension fits a file. SelectDevice has to run first, since until then the lists are empty and
 * every selection fails. A selection sets one of three plain pointers into the lists; handing that
 * process out also gives it the device. Queries for state, texts and result go to the selected
 * process. As the pointers do not own anything, they are cleared before the lists are rebuilt or
 * emptied.
 */
#include "exchange/ParameterExportImportFactory.h"

#include "model/ApplicationAdjustment.h"
#include "core/ErrorCodes.h"
#include "exchange/CANopenParameterDevice.h"
#include "exchange/DcfParameterExport.h"
#include "exchange/DcfParameterImport.h"
#include "exchange/DcfToXdcParameterConversion.h"
#include "exchange/FamilyParameterDevices.h"
#include "exchange/XdcParameterExport.h"
#include "exchange/XdcParameterImport.h"
#include "exchange/XdcToDcfParameterConversion.h"
#include "exchange/ZpfParameterImport.h"
#include "exchange/ZpfToDcfParameterConversion.h"
#include "parameters/DcfParameterFile.h"
#include "parameters/XdcParameterFile.h"
#include "parameters/XmlParameterFile.h"
#include "parameters/ZpfParameterFile.h"
#include "platform/File.h"

namespace
{
// Compared with the whole device name, letter case and space included; any other spelling gets the
// DCF family.
constexpr const char* k_Orim2 = "ZUNA2 P";

// The list anew: one process of each class, in that order, each bound to the factory.
template <class... Processes, class Process>
void MakeProcesses(std::vector<std::unique_ptr<Process>>& processes, CParameterExportImportFactory* pFactory)
{
    // Destroys the earlier processes of this list, so no current pointer may still refer to one of
    // them; SelectDevice clears those pointers first.
    processes.clear();
    (processes.push_back(std::make_unique<Processes>()), ...);
    // The processes are made without arguments, so the factory reaches them only here, before any
    // of them can be selected.
    for (auto& pProcess : processes)
        pProcess->SetFactory(pFactory);
}

// The first process in list order wins. A process that gives no format information is passed over,
// and an extension that differs only in letter case does not match. The pointer stays owned by the
// list.
template <class Process>
Process* FindByExtension(const std::vector<std::unique_ptr<Process>>& processes, const std::string& extension)
{
    for (const auto& pProcess : processes)
    {
        std::string title;
        std::string processExtension;
        if (pProcess->GetFileFormatInfo(&title, &processExtension) && processExtension == extension)
            return pProcess.get();
    }
    return nullptr;
}

// The process of the file's extension; none for a name without a three-letter extension.
template <class Process>
Process* FindForFile(const std::vector<std::unique_ptr<Process>>& processes, const std::string& fileName)
{
    std::string extension;
    return CParameterExportImportFactory::GetFileExtension(fileName, &extension) ? FindByExtension(processes, extension)
                                                                                 : nullptr;
}

// The current process of its kind, handed out with the factory's parameter device; FALSE
// without one or without a place for it.
template <class Process>
BOOL HandOutCurrent(Process* pCurrent, CCANopenParameterDevice* pDevice, Process** ppProcess)
{
    // Checked before the device is handed over, so a refused call changes neither the process nor
    // the caller's pointer.
    if (!ppProcess || !pCurrent)
        return FALSE;
    // The device is given at each hand-out and not when the process is made, because SelectDevice
    // makes the processes before the device exists.
    pCurrent->SetParameterDevice(pDevice);
    *ppProcess = pCurrent;
    return TRUE;
}

// One of the factory's texts; FALSE without a place for it.
BOOL GiveFactoryText(const std::string& text, std::string* pText)
{
    if (!pText)
        return FALSE;
    *pText = text;
    return TRUE;
}
} // namespace

// Only keeps the clock for the devices that SelectDevice makes later; there is no process and no
// device yet.
CParameterExportImportFactory::CParameterExportImportFactory(CClock* pClock) : m_pClock(pClock) {}

CParameterExportImportFactory::~CParameterExportImportFactory()
{
    // The processes' threads may still use the device: they go first.
    ClearCurrentProcesses();
    // The explicit order holds whatever order the header declares the members in.
    m_exports.clear();
    m_imports.clear();
    m_conversions.clear();
    m_parameterFiles.clear();
    m_pParameterDevice.reset();
}

// GetTemplate reads the pointer when it is called, so it may be set before or after SelectDevice.
BOOL CParameterExportImportFactory::SetApplicationAdjustment(CApplicationAdjustment* pAdjustment)
{
    m_pApplicationAdjustment = pAdjustment;
    return TRUE;
}

// The pointer is kept as well as passed on: a device made later by SelectDevice gets the kept one,
// so the two calls may come in either order.
BOOL CParameterExportImportFactory::SetCommunicationWrapper(CExportImportCommunicationWrapperBase* pWrapper)
{
    m_pCommunicationWrapper = pWrapper;
    if (m_pParameterDevice)
        m_pParameterDevice->SetCommunicationWrapper(pWrapper);
    return TRUE;
}

BOOL CParameterExportImportFactory::SetReportHandling(CParameterExportImportReportHandling* pReport)
{
    m_pReportHandling = pReport;
    if (m_pParameterDevice)
        m_pParameterDevice->SetReportHandling(pReport);
    return HandOverReport();
}

// Goes through all three lists, whichever of them was just rebuilt. With empty lists, as before
// the first SelectDevice, it gives TRUE.
BOOL CParameterExportImportFactory::HandOverReport()
{
    // The call stands to the left of && in each loop, so a process that refuses the report does
    // not keep the later ones from getting it.
    bool all = true;
    for (auto& p : m_exports)
        all = p->SetReportHandling(m_pReportHandling) && all;
    for (auto& p : m_imports)
        all = p->SetReportHandling(m_pReportHandling) && all;
    for (auto& p : m_conversions)
        all = p->SetReportHandling(m_pReportHandling) && all;
    return all ? TRUE : FALSE;
}

BOOL CParameterExportImportFactory::SelectDevice(const std::string& deviceName)
{
    const bool orim2 = deviceName == k_Orim2;
    // Must come before MakeProcesses, which destroys the objects that these pointers refer to.
    ClearCurrentProcesses();

    // The processes go before the device they may still use.
    if (orim2)
        MakeProcesses<CXdcParameterExport>(m_exports, this);
    else
        MakeProcesses<CDcfParameterExport>(m_exports, this);
    // The imports and conversions of the previous device are still in their lists here and get the
    // report too; the call after the conversions is the first that finds only new processes.
    const bool exportsMade = HandOverReport() != FALSE;

    if (orim2)
        MakeProcesses<CXdcParameterImport>(m_imports, this);
    else
        MakeProcesses<CDcfParameterImport, CZpfParameterImport>(m_imports, this);
    const bool importsMade = HandOverReport() != FALSE;

    if (orim2)
        MakeProcesses<CDcfToXdcParameterConversion, CXdcToDcfParameterConversion>(m_conversions, this);
    else
        MakeProcesses<CZpfToDcfParameterConversion>(m_conversions, this);
    const bool conversionsMade = HandOverReport() != FALSE;

    // The same four formats for every device name; pointers to the earlier objects become invalid
    // here.
    m_parameterFiles.clear();
    m_parameterFiles.push_back(std::make_unique<CXdcParameterFile>());
    m_parameterFiles.push_back(std::make_unique<CDcfParameterFile>());
    m_parameterFiles.push_back(std::make_unique<CZpfParameterFile>());
    m_parameterFiles.push_back(std::make_unique<CXmlParameterFile>());

    m_pParameterDevice.reset();
    // The names are compared exactly. A name that fits none of them, the empty one included, gets
    // the general CANopen device and is no error.
    if (orim2)
        m_pParameterDevice = std::make_unique<COrim2ParameterDevice>(m_pClock);
    else if (deviceName == "ZUNA")
        m_pParameterDevice = std::make_unique<CZunaParameterDevice>(m_pClock);
    else if (deviceName == "ZUNA P")
        m_pParameterDevice = std::make_unique<COrimParameterDevice>(m_pClock);
    else if (deviceName == "ZUNA2")
        m_pParameterDevice = std::make_unique<CZuna2ParameterDevice>(m_pClock);
    else
        m_pParameterDevice = std::make_unique<CCANopenParameterDevice>(m_pClock);
    // A new device knows neither wrapper nor report; it gets the ones kept from earlier calls,
    // which may still be null.
    m_pParameterDevice->SetCommunicationWrapper(m_pCommunicationWrapper);
    m_pParameterDevice->SetReportHandling(m_pReportHandling);
    const bool deviceMade = m_pParameterDevice != nullptr;

    return exportsMade && importsMade && conversionsMade && deviceMade ? TRUE : FALSE;
}

BOOL CParameterExportImportFactory::SetCreatedBy(const std::string& createdBy)
{
    m_createdBy = createdBy;
    return TRUE;
}

BOOL CParameterExportImportFactory::GetCreatedBy(std::string* pCreatedBy) const
{
    return GiveFactoryText(m_createdBy, pCreatedBy);
}

BOOL CParameterExportImportFactory::SetDescription(const std::string& description)
{
    m_description = description;
    return TRUE;
}

BOOL CParameterExportImportFactory::GetDescription(std::string* pDescription) const
{
    return GiveFactoryText(m_description, pDescription);
}

// The name is not checked here; GetTemplate is the first to use it. An empty name makes
// GetTemplate go straight to the version words.
BOOL CParameterExportImportFactory::SetFirmwareFileName(const std::string& fileName)
{
    m_firmwareFileName = fileName;
    return TRUE;
}

BOOL CParameterExportImportFactory::GetCaptionText(std::string* pText) const
{
    return GiveFactoryText(m_captionText, pText);
}

// For "a.dcf" the size is 5 and the dot stands at 1, so 5 - 1 - 1 = 3 and the extension is "dcf".
// For "ab.c" it is 4 - 2 - 1 = 1, which gives FALSE. The shortest name accepted is one like
// ".dcf", with 4 - 0 - 1 = 3.
BOOL CParameterExportImportFactory::GetFileExtension(const std::string& fileName, std::string* pExtension)
{
    const size_t dot = fileName.find_last_of('.');
    if (fileName.size() < 4 || dot == std::string::npos || fileName.size() - dot - 1 != 3)
        return FALSE;
    // A null pExtension turns the call into a mere test of the name.
    if (pExtension)
        *pExtension = fileName.substr(dot + 1);
    return TRUE;
}

// Drops the pointers only: the processes stay in their lists, and one that is running is not
// stopped.
void CParameterExportImportFactory::ClearCurrentProcesses()
{
    m_pCurrentExport = nullptr;
    m_pCurrentImport = nullptr;
    m_pCurrentConversion = nullptr;
}

BOOL CParameterExportImportFactory::SelectExportProcess(const std::string& fileName)
{
    // Without this an export selected earlier would go on answering the queries for a later
    // import, since exports are asked first. A selection that fails leaves no current process at
    // all.
    ClearCurrentProcesses();
    m_pCurrentExport = FindForFile(m_exports, fileName);
    return m_pCurrentExport ? TRUE : FALSE;
}

BOOL CParameterExportImportFactory::SelectImportProcess(const std::string& fileName)
{
    ClearCurrentProcesses();
    m_pCurrentImport = FindForFile(m_imports, fileName);
    return m_pCurrentImport ? TRUE : FALSE;
}

BOOL CParameterExportImportFactory::SelectConversionProcess(const std::string& sourceFileName,
                                                            const std::string& targetFileName)
{
    ClearCurrentProcesses();
    std::string sourceExtension;
    std::string targetExtension;
    if (!GetFileExtension(sourceFileName, &sourceExtension) || !GetFileExtension(targetFileName, &targetExtension))
        return FALSE;
    for (const auto& pConversion : m_conversions)
    {
        std::string title;
        std::string extension;
        std::string targetTitle;
        std::string conversionTarget;
        // Both extensions have to fit the same conversion; one that reads the source format but
        // writes another target is passed over.
        if (pConversion->GetFileFormatInfo(&title, &extension, &targetTitle, &conversionTarget) &&
            extension == sourceExtension && conversionTarget == targetExtension)
        {
            m_pCurrentConversion = pConversion.get();
            break;
        }
    }
    return m_pCurrentConversion ? TRUE : FALSE;
}

BOOL CParameterExportImportFactory::GetCurrentExport(CParameterExport** ppExport)
{
    return HandOutCurrent(m_pCurrentExport, m_pParameterDevice.get(), ppExport);
}

BOOL CParameterExportImportFactory::GetCurrentImport(CParameterImport** ppImport)
{
    return HandOutCurrent(m_pCurrentImport, m_pParameterDevice.get(), ppImport);
}

BOOL CParameterExportImportFactory::GetCurrentConversion(CParameterConversion** ppConversion)
{
    return HandOutCurrent(m_pCurrentConversion, m_pParameterDevice.get(), ppConversion);
}

// Each selection clears all three pointers before it sets one, so the list has one entry or none.
std::vector<CParameterProcessBase*> CParameterExportImportFactory::CurrentProcesses() const
{
    std::vector<CParameterProcessBase*> processes;
    if (m_pCurrentExport)
        processes.push_back(m_pCurrentExport);
    if (m_pCurrentImport)
        processes.push_back(m_pCurrentImport);
    if (m_pCurrentConversion)
        processes.push_back(m_pCurrentConversion);
    return processes;
}

BOOL CParameterExportImportFactory::SetState(LONG state)
{
    for (CParameterProcessBase* pProcess : CurrentProcesses())
        pProcess->SetState(state);
    // Kept besides the process's state, so that GetState has an answer while no process is
    // selected, for example after a cancel before the first start.
    m_state = state;
    return TRUE;
}

BOOL CParameterExportImportFactory::GetState(LONG* pState)
{
    if (!pState)
        return FALSE;
    const std::vector<CParameterProcessBase*> processes = CurrentProcesses();
    // The factory's own copy counts only without a current process. It changes through SetState
    // alone and does not follow a process that changes its state itself.
    if (processes.empty())
        *pState = m_state;
    else
        processes.front()->GetState(pState);
    return TRUE;
}

BOOL CParameterExportImportFactory::GetStatusText(DWORD id, std::string* pText)
{
    for (CParameterProcessBase* pProcess : CurrentProcesses())
        if (pProcess->GetStatusText(id, pText))
            return TRUE;
    return FALSE;
}

BOOL CParameterExportImportFactory::GetResult(BOOL* pSuccess, DWORD* pErrorCode)
{
    for (CParameterProcessBase* pProcess : CurrentProcesses())
        if (pProcess->GetResult(pSuccess, pErrorCode))
            return TRUE;
    return FALSE;
}

BOOL CParameterExportImportFactory::GetTemplate(WORD softwareVersion, WORD hardwareVersion, WORD applicationNumber,
                                                WORD applicationVersion, CMemFile* pFile)
{
    // Cleared first, so that after a success no code of an earlier call is left.
    m_templateErrorCode = 0;
    if (!pFile || !m_pApplicationAdjustment)
    {
        // A missing file is judged first: with neither file nor adjustment the code is
        // k_Error_Internal.
        m_templateErrorCode = pFile ? k_Error_FunctionNotSupported : k_Error_Internal;
        return FALSE;
    }
    if (!m_firmwareFileName.empty())
    {
        // The controller's description, else the drive's: the adjustment serves the one that
        // its device family has.
        if (m_pApplicationAdjustment->GetPlcObjectDictionary(m_firmwareFileName, pFile) ||
            m_pApplicationAdjustment->GetDriveObjectDictionary(m_firmwareFileName, pFile))
            return TRUE;
    }
    // Also reached when a named firmware package gave no dictionary. The adjustment takes the
    // hardware version before the software version, the reverse of this method's own parameters;
    // all four are WORDs, so a swap would compile without a word. The first source that delivers
    // ends the search.
    if (m_pApplicationAdjustment->GetPlcObjectDictionaryOfVersion(hardwareVersion, softwareVersion, applicationNumber,
                                                                  applicationVersion, pFile) ||
        m_pApplicationAdjustment->GetDriveObjectDictionaryOfVersion(hardwareVersion, softwareVersion,
                                                                    applicationNumber, applicationVersion, pFile) ||
        m_pApplicationAdjustment->GetObjectDictionaryOfVersion(hardwareVersion, softwareVersion, applicationNumber,
                                                               applicationVersion, pFile))
        return TRUE;
    // Without a firmware name the code is k_Error_FileNotFound, whatever the adjustment reports.
    // With a name the adjustment's code is taken, and if that is 0, k_Error_BadFileContent, so a
    // failure never leaves the code at 0.
    const DWORD packageCode = m_pApplicationAdjustment->GetTemplateErrorCode();
    m_templateErrorCode = m_firmwareFileName.empty() ? k_Error_FileNotFound
                          : packageCode             ? packageCode
                                                    : k_Error_BadFileContent;
    return FALSE;
}
