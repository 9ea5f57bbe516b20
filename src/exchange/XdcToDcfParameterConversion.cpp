/*
 * Splits an XDC file into DCF files, one per part, working on files alone. Steps loads the source
 * and fills the tool records once for all parts. ConvertPart then reads one part's records,
 * derives the file name from its commissioning record, and builds and saves the target. The set of
 * written paths is handed through all parts to catch a repeated name. A failed part makes the
 * result false while the next ones still run.
 */
#include "exchange/XdcToDcfParameterConversion.h"

#include <cstdio>

#include "exchange/DictionaryWalk.h"
#include "exchange/ParameterExportImportReportHandling.h"
#include "parameters/DcfParameterFile.h"
#include "parameters/DeviceDescriptionRecords.h"
#include "parameters/ObjectDictionary.h"
#include "parameters/ParameterFileRecords.h"
#include "parameters/XdcParameterFile.h"

namespace
{
constexpr size_t k_DcfExtensionLength = 4; // ".dcf"

// The part of a NetworkName that may stand in a file name beside the target: no folder
// separators, no "..", no control characters.
std::string FileNamePart(const std::string& networkName)
{
    std::string kept;
    for (const char c : networkName)
    {
        // As unsigned values, bytes from 0x80 up, such as those of UTF-8 letters, pass the test
        // below; as negative chars they would be dropped as control characters.
        const auto byte = static_cast<unsigned char>(c);
        if (c != '/' && c != '\\' && byte >= 0x20 && byte != 0x7F)
            kept += c;
    }
    // Dots need a second pass, since dropping a separator can bring two together: "a./.b" is
    // "a..b" after the first pass and "ab" after this one. Pairs are removed whole, so three dots
    // leave one and the result never holds "..".
    std::string result;
    for (size_t i = 0; i < kept.size(); ++i)
    {
        if (kept[i] == '.' && i + 1 < kept.size() && kept[i + 1] == '.')
        {
            ++i;
            continue;
        }
        result += kept[i];
    }
    return result;
}
} // namespace

CXdcToDcfParameterConversion::CXdcToDcfParameterConversion() = default;

CXdcToDcfParameterConversion::~CXdcToDcfParameterConversion()
{
    StopThread();
}

BOOL CXdcToDcfParameterConversion::GetStatusPrefix(std::string* pPrefix)
{
    return m_networkPrefix.Give(pPrefix);
}

std::string CXdcToDcfParameterConversion::PartFileName(const std::string& targetPath, const std::string& networkName,
                                                       DWORD netNumber)
{
    // The last four characters are cut whatever they are: "out/set.dcf" gives "out/set". A path of
    // four characters or fewer gives an empty base.
    const std::string base =
        targetPath.substr(0, targetPath.size() > k_DcfExtensionLength ? targetPath.size() - k_DcfExtensionLength : 0);
    const std::string name = FileNamePart(networkName);
    // A name made up only of dropped characters counts as empty too. With the base "out/set", the
    // name "Axis" gives "out/set-Axis.dcf", and an empty one with net number 2 gives
    // "out/set-Network2.dcf".
    if (!name.empty())
        return base + "-" + name + ".dcf";
    char number[16];
    std::snprintf(number, sizeof number, "%i", static_cast<int>(netNumber));
    return base + "-Network" + number + ".dcf";
}

bool CXdcToDcfParameterConversion::Steps()
{
    if (!IsRunFlagSet() || !m_pSourceFile->Load(this, m_sourceFileName, RunFlag()))
        return false;
    CToolInfos toolInfos;
    if (!FillToolInfos(&toolInfos))
        return false;

    std::set<std::string> written;
    bool result = ConvertPart(-1, toolInfos, &written);
    DWORD networks = 0;
    m_pSourceFile->GetNetworkCount(&networks);
    // The stop request is checked between parts; files already saved stay in place.
    for (DWORD network = 0; network < networks && IsRunFlagSet(); ++network)
        result = ConvertPart(static_cast<int>(network), toolInfos, &written) && result;
    return result;
}

bool CXdcToDcfParameterConversion::ConvertPart(int network, const CToolInfos& toolInfos,
                                               std::set<std::string>* pWritten)
{
    const ParameterRunFlag* pRun = RunFlag();
    const bool device = network < 0;
    const DWORD n = device ? 0 : static_cast<DWORD>(network);
    CFileInfo fileInfo;
    CComments comments;
    CDeviceInfo deviceInfo;
    CDummyUsage dummyUsage;
    CDeviceCommissioning commissioning;
    CFullObjectDictionary dictionary;
    CXdcParameterFile& source = *m_pSourceFile;

    // The commissioning record is read first because it holds the network name, which the status
    // prefix needs before the other reads begin. The prefix is entered even when this read fails,
    // so the Leave at the end has its Enter on every path.
    const bool commissioned = device ? source.ReadDeviceCommissioning(this, commissioning, pRun)
                                     : source.ReadNetworkDeviceCommissioning(this, n, commissioning, pRun);
    m_networkPrefix.Enter(m_pReportHandling, commissioning.GetNetworkName());
    // Version comments have no per-network variant here: each part reads the same ones from the
    // source.
    bool result = commissioned && IsRunFlagSet() &&
                  (device ? source.ReadFileInfo(this, fileInfo, pRun) : source.ReadNetworkFileInfo(this, n, fileInfo, pRun)) &&
                  IsRunFlagSet() && source.ReadVersionInfo(this, comments) && IsRunFlagSet() &&
                  (device ? source.ReadDeviceInfo(this, deviceInfo, pRun)
                          : source.ReadNetworkDeviceInfo(this, n, deviceInfo, pRun)) &&
                  IsRunFlagSet() &&
                  (device ? source.ReadDummyUsage(this, dummyUsage) : source.ReadNetworkDummyUsage(this, n, dummyUsage)) &&
                  IsRunFlagSet() &&
                  (device ? source.ReadObjectDictionary(this, dictionary, pRun)
                          : source.ReadNetworkObjectDictionary(this, n, dictionary, pRun));
    if (result)
    {
        const std::string path = PartFileName(m_targetFileName, commissioning.GetNetworkName(),
                                              commissioning.GetNetNumber());
        // A second part of the same name would silently replace the first one's file.
        if (pWritten->count(path) != 0)
        {
            if (m_pReportHandling)
                m_pReportHandling->AddFileError(CCANopenParameterFile::FILE_ERROR_STORING, path,
                                                "File Name Used by Another Part");
            result = false;
        }
        else
        {
            result = FillFileInfo(&fileInfo, path) &&
                     m_pTargetFile->BuildFile(this, fileInfo, comments, toolInfos, deviceInfo, dummyUsage,
                                              commissioning, dictionary, pRun) &&
                     IsRunFlagSet() && m_pTargetFile->Save(this, path, pRun);
            // Only a saved path is recorded, so a part that failed to save does not block a later
            // one of the same name.
            if (result)
                pWritten->insert(path);
        }
    }
    m_networkPrefix.Leave(m_pReportHandling);
    return result;
}
