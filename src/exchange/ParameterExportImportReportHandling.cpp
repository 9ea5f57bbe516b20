/*
 * Collects what a run failed at or converted, and turns it into a code, lines and headings for the
 * caller. Entries about objects pass through CurrentNetwork(), which picks the network by
 * m_networkName, so that name has to be set before the entries it should own. The file error and
 * the device error stand beside the networks, with room for one entry each. On the reading side
 * FirstObjectError() serves the code, the single line, the full list and the headings, so they
 * agree on which object error comes first.
 */
#include "exchange/ParameterExportImportReportHandling.h"

#include <algorithm>

#include "core/ErrorCodes.h"

CParameterExportImportReportHandling::CParameterExportImportReportHandling() = default;
CParameterExportImportReportHandling::~CParameterExportImportReportHandling() = default;

BOOL CParameterExportImportReportHandling::SetReportHeader(std::string fileName, std::string deviceName,
                                                           std::string title)
{
    m_fileName = std::move(fileName);
    m_deviceName = std::move(deviceName);
    m_title = std::move(title);
    return TRUE;
}

BOOL CParameterExportImportReportHandling::SetNetworkName(std::string networkName)
{
    m_networkName = std::move(networkName);
    return TRUE;
}

// Entries added after this go to the network with the empty name, which is a network like the
// others; GetErrorLines() leaves out the name prefix for it.
BOOL CParameterExportImportReportHandling::ClearNetworkName()
{
    m_networkName.clear();
    return TRUE;
}

BOOL CParameterExportImportReportHandling::AddFileError(LONG kind, std::string fileName, std::string description)
{
    if (m_pFileError)
        return FALSE; // the first failure of the run is the one reported
    m_pFileError = std::make_unique<CParameterExportImportFileError>();
    m_pFileError->kind = kind;
    m_pFileError->fileName = std::move(fileName);
    m_pFileError->description = std::move(description);
    return TRUE;
}

// Keeps the first entry as AddFileError() does. The two slots are independent, so a file error
// does not block a device error.
BOOL CParameterExportImportReportHandling::AddDeviceError(LONG kind, std::string description)
{
    if (m_pDeviceError)
        return FALSE;
    m_pDeviceError = std::make_unique<CParameterExportImportDeviceError>();
    m_pDeviceError->kind = kind;
    m_pDeviceError->description = std::move(description);
    return TRUE;
}

// Finds the network by a linear search over the names. Entries under "A", "B" and again "A" give
// two networks, the third entry joining the first. The reference points into m_networks and holds
// until the next network is added or Clear() runs, so callers use it at once and do not store it.
CParameterExportImportNetwork& CParameterExportImportReportHandling::CurrentNetwork()
{
    const auto found = std::find_if(m_networks.begin(), m_networks.end(),
                                    [&](const CParameterExportImportNetwork& network) {
                                        return network.GetName() == m_networkName;
                                    });
    if (found != m_networks.end())
        return *found;
    m_networks.emplace_back(m_networkName);
    return m_networks.back();
}

BOOL CParameterExportImportReportHandling::AddObjectError(LONG kind, WORD index, BYTE subIndex,
                                                          std::string parameterName, std::string value,
                                                          DWORD errorCode, std::string description)
{
    CParameterExportImportObjectError error;
    error.kind = kind;
    error.index = index;
    error.subIndex = subIndex;
    error.parameterName = std::move(parameterName);
    error.value = std::move(value);
    error.errorCode = errorCode;
    error.errorDescription = std::move(description);
    CurrentNetwork().AddObjectError(std::move(error));
    return TRUE;
}

// Makes the current network when it does not exist yet, even if nothing else is ever added to it.
void CParameterExportImportReportHandling::SetSoftwareVersions(WORD oldVersion, WORD newVersion)
{
    CurrentNetwork().SetSoftwareVersions(oldVersion, newVersion);
}

BOOL CParameterExportImportReportHandling::AddObjectConversion(WORD index, BYTE subIndex, std::string parameterName,
                                                               WORD oldVersion, WORD newVersion, std::string oldValue,
                                                               std::string newValue)
{
    CParameterExportImportObjectConversion conversion;
    conversion.index = index;
    conversion.subIndex = subIndex;
    conversion.parameterName = std::move(parameterName);
    conversion.oldVersion = oldVersion;
    conversion.newVersion = newVersion;
    conversion.oldValue = std::move(oldValue);
    conversion.newValue = std::move(newValue);
    CurrentNetwork().AddObjectConversion(std::move(conversion));
    return TRUE;
}

BOOL CParameterExportImportReportHandling::AddRemark(std::string remark)
{
    CurrentNetwork().AddRemark(std::move(remark));
    return TRUE;
}

BOOL CParameterExportImportReportHandling::AddDirectAddressConversion(std::string oldParameterName, WORD oldIndex,
                                                                      BYTE oldSubIndex, std::string oldDirectAddress,
                                                                      std::string newParameterName, WORD newIndex,
                                                                      BYTE newSubIndex, std::string newDirectAddress)
{
    CParameterExportImportDirectAddressConversion conversion;
    conversion.oldParameterName = std::move(oldParameterName);
    conversion.oldIndex = oldIndex;
    conversion.oldSubIndex = oldSubIndex;
    conversion.oldDirectAddress = std::move(oldDirectAddress);
    conversion.newParameterName = std::move(newParameterName);
    conversion.newIndex = newIndex;
    conversion.newSubIndex = newSubIndex;
    conversion.newDirectAddress = std::move(newDirectAddress);
    CurrentNetwork().AddDirectAddressConversion(std::move(conversion));
    return TRUE;
}

// Ends the life of what GetFileError(), GetDeviceError() and the network list handed out. Emptying
// the two single errors lets the next run record its own first failure; since the network name
// stays, the next object entry makes a network of that name again.
BOOL CParameterExportImportReportHandling::Clear()
{
    m_networks.clear();
    m_pFileError.reset();
    m_pDeviceError.reset();
    return TRUE;
}

BOOL CParameterExportImportReportHandling::HasContent() const
{
    if (m_pFileError || m_pDeviceError)
        return TRUE;
    // Asks each network instead of testing whether the list is empty, because a remark or a
    // software version is enough to create a network.
    return std::any_of(m_networks.begin(), m_networks.end(),
                       [](const CParameterExportImportNetwork& network) { return network.HasContent(); })
               ? TRUE
               : FALSE;
}

// The pointer leads into the report's own data, not to a copy: GetErrorLines() recognises the
// entry by its address, and a change to the report can make it invalid.
const CParameterExportImportObjectError* CParameterExportImportReportHandling::FirstObjectError() const
{
    for (const CParameterExportImportNetwork& network : m_networks)
    {
        if (const CParameterExportImportObjectError* error = network.GetFirstObjectError())
            return error;
    }
    return nullptr;
}

namespace
{
// What a file of the run that could not be read or written gives a caller to read.
DWORD FileErrorCode(bool storing)
{
    return storing ? k_Error_CannotCreateFile : k_Error_BadFileContent;
}

// An object error's own code, or for one that carries none the code of its kind.
DWORD ObjectErrorCode(const CParameterExportImportObjectError& error)
{
    // Two values stand for "no code": 0 and k_ReportNoErrorCode. Either one falls through to the
    // kind.
    if (error.errorCode != 0 && error.errorCode != k_ReportNoErrorCode)
        return error.errorCode;
    switch (error.kind)
    {
    case k_ObjectErrorReadFile: return FileErrorCode(false);
    case k_ObjectErrorWriteFile: return FileErrorCode(true);
    default: return k_Error_ExecutingCommand;
    }
}
} // namespace

BOOL CParameterExportImportReportHandling::GetFirstErrorCode(DWORD* pErrorCode) const
{
    if (!pErrorCode)
        return FALSE;
    // The file error outranks object errors, whichever was added first. A kind other than
    // k_FileErrorStore counts as a failed read.
    if (m_pFileError)
    {
        *pErrorCode = FileErrorCode(m_pFileError->kind == k_FileErrorStore);
        return TRUE;
    }
    if (const CParameterExportImportObjectError* error = FirstObjectError())
    {
        *pErrorCode = ObjectErrorCode(*error);
        return TRUE;
    }
    return FALSE;
}

namespace
{
// An object error as one line: its title, the object it concerns, its description.
std::string ObjectErrorLine(const CParameterExportImportObjectError& error)
{
    // With the title T, index text I, subindex text S, name Speed and description D the line reads
    // T: I/S "Speed": D. Without an index the subindex is dropped too, giving T: "Speed": D, and
    // with neither index nor name only T: D is left.
    std::string object = ReportIndexText(error.index);
    if (!object.empty() && error.subIndex != k_ReportNoSubIndex)
        object += "/" + ReportSubIndexText(error.subIndex);
    if (!error.parameterName.empty())
        object += (object.empty() ? "\"" : " \"") + error.parameterName + "\"";
    return error.GetTitle() + ": " + (object.empty() ? "" : object + ": ") + error.errorDescription;
}
} // namespace

BOOL CParameterExportImportReportHandling::GetFirstErrorLine(std::string* pLine) const
{
    if (!pLine)
        return FALSE;
    pLine->clear();
    if (m_pFileError)
        *pLine = m_pFileError->GetTitle() + ": " + m_pFileError->description;
    else if (const CParameterExportImportObjectError* error = FirstObjectError())
        *pLine = ObjectErrorLine(*error);
    else if (m_pDeviceError)
        *pLine = m_pDeviceError->GetTitle() + ": " + m_pDeviceError->description;
    // Each branch above writes at least the ": " between title and description, so an empty line
    // means that no branch was taken and the report holds no error.
    return pLine->empty() ? FALSE : TRUE;
}

std::vector<std::string> CParameterExportImportReportHandling::GetErrorLines() const
{
    std::vector<std::string> lines;
    std::string first;
    if (!GetFirstErrorLine(&first))
        return lines;
    lines.push_back(first);
    // The object error that already stands in the first line, to be skipped below. With a file
    // error in that line it is null, so no object error is skipped.
    const CParameterExportImportObjectError* pFirst = m_pFileError ? nullptr : FirstObjectError();
    for (const CParameterExportImportNetwork& network : m_networks)
        for (const CParameterExportImportObjectError& error : network.GetObjectErrors())
            if (&error != pFirst)
                lines.push_back((network.GetName().empty() ? "" : network.GetName() + ": ") + ObjectErrorLine(error));
    // When there is neither a file error nor an object error, the device error is already the
    // first line and must not be added again.
    if (m_pDeviceError && (m_pFileError || pFirst))
        lines.push_back(m_pDeviceError->GetTitle() + ": " + m_pDeviceError->description);
    return lines;
}

void CParameterExportImportReportHandling::GetReportContent(std::string* pTitle, std::string* pFirstLine,
                                                            std::string* pSecondLine) const
{
    if (pTitle)
        *pTitle = m_title.empty() ? std::string("Report") : m_title;

    // The order of the pushes decides what is shown, as two entries survive. The device error
    // comes before the object error here, while GetFirstErrorLine() ranks it last.
    std::vector<std::string> candidates;
    if (m_pFileError)
        candidates.push_back(m_pFileError->GetTitle());
    if (m_pDeviceError)
        candidates.push_back(m_pDeviceError->GetTitle());
    if (const CParameterExportImportObjectError* error = FirstObjectError())
        candidates.push_back(error->GetTitle());
    if (std::any_of(m_networks.begin(), m_networks.end(), [](const CParameterExportImportNetwork& network) {
            return !network.GetObjectConversions().empty();
        }))
        candidates.push_back(k_ObjectConversionTitle);
    if (std::any_of(m_networks.begin(), m_networks.end(), [](const CParameterExportImportNetwork& network) {
            return !network.GetDirectAddressConversions().empty();
        }))
        candidates.push_back(k_DirectAddressConversionTitle);

    // Cuts and pads at once, which makes the indexes 0 and 1 below valid: four candidates lose the
    // last two, one candidate leaves the second line empty, and none leaves both empty.
    candidates.resize(2);
    if (pFirstLine)
        *pFirstLine = candidates[0];
    if (pSecondLine)
        *pSecondLine = candidates[1];
}
