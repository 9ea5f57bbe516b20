/*
 * Turns one ObjectTable into the two sides of a test: AddToNode loads the node values into a
 * simulated dictionary, while DcfText and XdcText write the file values into template text.
 * CProcessWorld packs that text into a firmware package and lets the factory select a process,
 * load its template and start it, then polls until the run ends. What happened comes back as an
 * SResult, as status texts, as report lines, and as files that ReadDcf and ReadXdc load again for
 * ValueIn. SetTemplate and ShowTexts have to be called before the run that is to use them, because
 * each run takes the template and the window at its start.
 */
#pragma once
// Exports, imports and conversions run from the factory against the simulated devices of the
// wrapper world. One object table per test gives both the node's dictionary and the template
// (a DCF for "ZUNA2", an XDC for "ZUNA2 P"), which goes into a firmware package that the
// application adjustment reads it from.

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "WrapperWorld.h"
#include "api/ApplicationAdjustment.h"
#include "exchange/ParameterExportImportFactory.h"
#include "exchange/ParameterExportImportReportHandling.h"
#include "exchange/ParameterProcessBase.h"
#include "parameters/DcfParameterFile.h"
#include "parameters/DeviceDescriptionRecords.h"
#include "parameters/ObjectDictionary.h"
#include "parameters/ParameterFileRecords.h"
#include "parameters/StructuredObjectEntry.h"
#include "parameters/XdcParameterFile.h"
#include "platform/StringFormat.h"
#include "platform/ui/Window.h"
#include "plc/FirmwarePackages.h"

namespace processworld
{
using A = zsim::OdAccess;
using wrapperworld::CWrapperWorld;
using wrapperworld::Target;

// One object of a table: its CANopen data type, the node's value and the template's value.
struct SObject
{
    WORD index;
    BYTE subIndex;
    WORD dataType;
    // AddToNode alone reads this value; the template builders never do. Giving node and file
    // different numbers therefore shows which side a result came from.
    uint64_t node;
    // Goes into the template as the default and, where values are written, as the actual value
    // too, so such an entry starts out equal to its default.
    uint64_t file;
    A access = A::ReadWrite;
    // The DCF entry gets the number as it is, while in the XDC every nonzero number becomes
    // PDOmapping="optional".
    INT32 pdoMapping = 0;
};
using ObjectTable = std::vector<SObject>;

// Byte count by CANopen type code: 0x0002 and 0x0005 are the 8-bit integers, 0x0003 and 0x0006 the
// 16-bit ones. Everything else counts as 4 bytes, which suits the 32-bit integers but not
// booleans, strings or 64-bit types, so tables should keep to integers of up to 32 bits.
inline size_t WidthOf(WORD dataType)
{
    switch (dataType)
    {
    case 0x0002:
    case 0x0005:
        return 1;
    case 0x0003:
    case 0x0006:
        return 2;
    default:
        return 4;
    }
}

// Writes no leading zeros, so 42 becomes "0x2A". A negative value has to be in the table as the
// bit pattern of its own width, such as 0xFFFF for -1 in 16 bits; a sign-extended one would print
// 16 digits. The cast is there because uint64_t is not the same type as %llX expects on every
// platform.
inline std::string Hex(uint64_t value)
{
    return FormatString("0x%llX", static_cast<unsigned long long>(value));
}

// The index is in hex but the sub-index in decimal: 0x2000 with sub-index 0x10 is "Object
// 2000.16". Node and template both take their names from here, so they agree.
inline std::string NameOf(const SObject& o)
{
    return FormatString("Object %.4X.%u", o.index, o.subIndex);
}

// Adds each row by itself under its index and sub-index; the grouping into records is done only
// for the template side.
inline void AddToNode(zsim::ObjectDictionary& od, const ObjectTable& table)
{
    for (const SObject& o : table)
        od.Add(o.index, o.subIndex, o.access, WidthOf(o.dataType), o.node, NameOf(o));
}

// Any access that is neither read-only nor write-only is written as "rw".
inline const char* AccessText(A access)
{
    return access == A::ReadOnly ? "ro" : access == A::WriteOnly ? "wo" : "rw";
}

// With withValue false the entry gets just its default, which describes the object without giving
// it an actual value.
inline CObjectEntry EntryOf(const SObject& o, bool withValue)
{
    CObjectEntry entry;
    entry.SetIndex(o.index);
    entry.SetSubIndex(o.subIndex);
    entry.SetParameterName(NameOf(o));
    // In CANopen, object type 7 is a single variable; the records built by FillDictionary use 9.
    entry.SetObjectType(7);
    entry.SetDataType(o.dataType);
    entry.SetAccessTypeFromText(AccessText(o.access));
    entry.SetDefaultValue(Hex(o.file));
    entry.SetPdoMapping(o.pdoMapping);
    if (withValue)
        entry.SetValueFromText(Hex(o.file), FALSE);
    return entry;
}

// Objects with sub-index 0 alone are plain, the others records of their sub-indices.
inline void FillDictionary(CObjectDictionary& dictionary, const ObjectTable& table, bool withValues = true)
{
    std::map<WORD, std::vector<const SObject*>> objects;
    // The map sorts by index, so this list keeps the order in which the indices first appear. Rows
    // for 0x2001, 0x2000 and 0x2001 again give the order 0x2001, 0x2000, with two rows under
    // 0x2001.
    std::vector<WORD> order;
    for (const SObject& o : table)
    {
        // Looking up a new index creates an empty list, so an empty list marks the first row of
        // that index.
        if (objects[o.index].empty())
            order.push_back(o.index);
        // The pointers lead into the caller's table, which stays unchanged for the whole call.
        objects[o.index].push_back(&o);
    }
    for (WORD index : order)
    {
        const auto& subs = objects[index];
        // Both conditions matter: a single row with sub-index 1 still becomes a record with one
        // child.
        if (subs.size() == 1 && subs.front()->subIndex == 0)
        {
            const CObjectEntry entry = EntryOf(*subs.front(), withValues);
            dictionary.AddEntry(&entry);
            continue;
        }
        // The record has no data type or value of its own, and no sub-index 0 is made up: its
        // children are just the rows of the table.
        CStructuredObjectEntry record;
        record.SetIndex(index);
        record.SetParameterName(FormatString("Record %.4X", index));
        record.SetObjectType(9);
        for (const SObject* o : subs)
        {
            const CObjectEntry entry = EntryOf(*o, withValues);
            record.AddChild(&entry);
        }
        dictionary.AddEntry(&record);
    }
}

inline std::string MemoryText(CMemFile& memory)
{
    std::string text(static_cast<size_t>(memory.GetLength()), '\0');
    // Writing leaves the position at the end of the memory file, so without the rewind the read
    // would find nothing.
    memory.SeekToBegin();
    if (!text.empty())
        memory.Read(text.data(), static_cast<UINT>(text.size()));
    return text;
}

// A complete DCF (the template of a drive, or a controller's file) of the table's objects.
inline std::string DcfText(const ObjectTable& table, const std::vector<std::string>& comments = {})
{
    CDcfParameterFile file;
    CFileInfo fileInfo;
    fileInfo.SetFileName("template.eds");
    fileInfo.SetDescription("Template");
    fileInfo.SetCreatedBy("Maker");
    fileInfo.SetModifiedBy("Maker");
    CComments commentRecord;
    // The count is set apart from the lines added below and has to match them; as a WORD it holds
    // up to 65535.
    commentRecord.SetLineCount(static_cast<WORD>(comments.size()));
    for (const std::string& line : comments)
        commentRecord.AddLine(line);
    CToolInfos tools;
    CDeviceInfo deviceInfo;
    deviceInfo.SetProductName("ZUNA2");
    CDummyUsage dummies;
    CDeviceCommissioning commissioning;
    CObjectDictionary dictionary;
    dictionary.SetHideInternalObjects(FALSE);
    FillDictionary(dictionary, table);
    // Stays 1 through the build and the store, since nothing here changes it.
    const ParameterRunFlag running{1};
    // BuildFile puts the parts together before StoreToMemFile writes them out. A failure is noted
    // by EXPECT_TRUE but does not stop the function, so the caller still gets whatever text was
    // stored.
    EXPECT_TRUE(file.BuildFile(nullptr, fileInfo, commentRecord, tools, deviceInfo, dummies, commissioning,
                               dictionary, &running));
    CMemFile memory;
    EXPECT_TRUE(file.StoreToMemFile(nullptr, memory, &running));
    return MemoryText(memory);
}

// Writes the XML by hand instead of through a parameter file class, grouping rows by the same rule
// as FillDictionary: first appearance sets the order, and a lone sub-index 0 is a plain object.
inline std::string XdcObjects(const ObjectTable& table)
{
    std::string text = "<CANopenObjectList>\n";
    std::map<WORD, std::vector<const SObject*>> objects;
    std::vector<WORD> order;
    for (const SObject& o : table)
    {
        if (objects[o.index].empty())
            order.push_back(o.index);
        objects[o.index].push_back(&o);
    }
    // Shared by objects and sub-objects, which differ only in the element and index attribute
    // around these. Nothing is escaped, which works because the names from NameOf hold no XML
    // special characters.
    const auto attributes = [](const SObject& o) {
        return FormatString("name=\"%s\" objectType=\"7\" dataType=\"0x%.4X\" accessType=\"%s\"%s defaultValue=\"%s\" "
                            "actualValue=\"%s\"",
                            NameOf(o).c_str(), o.dataType, AccessText(o.access),
                            o.pdoMapping ? " PDOmapping=\"optional\"" : "", Hex(o.file).c_str(), Hex(o.file).c_str());
    };
    for (WORD index : order)
    {
        const auto& subs = objects[index];
        if (subs.size() == 1 && subs.front()->subIndex == 0)
        {
            text += FormatString("<CANopenObject index=\"%.4X\" %s/>\n", index, attributes(*subs.front()).c_str());
            continue;
        }
        // Attributes write sub-indices as two hex digits while the names have them in decimal, so
        // sub-index 10 has subIndex="0A" and a name ending in ".10".
        text += FormatString("<CANopenObject index=\"%.4X\" name=\"Record %.4X\" objectType=\"9\">\n", index, index);
        for (const SObject* o : subs)
            text += FormatString("<CANopenSubObject subIndex=\"%.2X\" %s/>\n", o->subIndex, attributes(*o).c_str());
        text += "</CANopenObject>\n";
    }
    return text + "</CANopenObjectList>\n";
}

// The network number also makes the part's ids. The device part, -1, gets node ID 1 and network
// number 0; the first interconnection part, 0, gets node ID 2 and network number 1. The name goes
// in unescaped, so it has to be free of XML special characters.
inline std::string XdcProfile(const char* kind, const ObjectTable& table, int network, const std::string& networkName)
{
    return std::string("<ISO15745Profile>\n<ProfileHeader><ProfileIdentification>CAN Comm Net Profile"
                       "</ProfileIdentification></ProfileHeader>\n") +
           FormatString("<ProfileBody fileName=\"part%d.xdc\" fileCreator=\"Maker\" fileCreationDate=\"2021-06-07\" "
                        "fileCreationTime=\"08:09:10\" fileVersion=\"1\">\n",
                        network) +
           FormatString("<ApplicationLayers communicationEntityType=\"%s\">\n", kind) + XdcObjects(table) +
           "<dummyUsage><dummy entry=\"Dummy0001=0\"/></dummyUsage>\n</ApplicationLayers>\n"
           "<TransportLayers><PhysicalLayer><baudRate><supportedBaudRate value=\"1000 Kbps\"/></baudRate>"
           "</PhysicalLayer></TransportLayers>\n<NetworkManagement>\n"
           "<CANopenGeneralFeatures groupMessaging=\"false\" dynamicChannels=\"0\" granularity=\"8\" bootUpSlave=\"true\" "
           "nrOfTxPDO=\"4\" nrOfRxPDO=\"4\" layerSettingServiceSlave=\"true\"/>\n"
           "<CANopenMasterFeatures bootUpMaster=\"false\"/>\n" +
           FormatString("<deviceCommissioning nodeID=\"%d\" nodeName=\"Node\" actualBaudRate=\"1000\" "
                        "networkNumber=\"%d\" networkName=\"%s\" CANopenManager=\"false\"/>\n",
                        network + 2, network < 0 ? 0 : network + 1, networkName.c_str()) +
           "</NetworkManagement>\n</ProfileBody>\n</ISO15745Profile>\n";
}

// The device part and one interconnection part per network table; the parts' NetworkNames as
// given (empty ones left empty).
inline std::string XdcText(const ObjectTable& device, const std::vector<ObjectTable>& networks,
                           const std::vector<std::string>& names = {})
{
    // A list shorter than the number of parts is fine: the parts beyond its end get an empty name.
    const auto name = [&](size_t i) { return i < names.size() ? names[i] : std::string(); };
    std::string text = "<?xml version=\"1.0\"?>\n<ISO15745ProfileContainer xmlns=\"http://www.canopen.org/xml/1.0\">\n"
                       "<ISO15745Profile>\n<ProfileHeader><ProfileIdentification>CAN device profile"
                       "</ProfileIdentification></ProfileHeader>\n<ProfileBody fileName=\"device.xdd\">\n"
                       "<DeviceIdentity><vendorName>Maker</vendorName><vendorID>0x1A</vendorID>"
                       "<productName>ZUNA2 P</productName><productID>1234</productID>"
                       "<version versionType=\"SW\">0x2126</version><version versionType=\"HW\">0x0100</version>"
                       "<version versionType=\"APPNB\">0x0002</version><version versionType=\"APPVER\">0x0003</version>"
                       "<orderNumber>302287</orderNumber></DeviceIdentity>\n</ProfileBody>\n</ISO15745Profile>\n";
    text += XdcProfile("slave", device, -1, name(0));
    // names[0] belongs to the device part, so network n takes names[n + 1]. With {"", "Internal"}
    // only the first interconnection part is named.
    for (size_t n = 0; n < networks.size(); ++n)
        text += XdcProfile("interconnection", networks[n], static_cast<int>(n), name(n + 1));
    return text + "</ISO15745ProfileContainer>\n";
}

// A file that cannot be opened gives "<missing>", which a comparison can tell apart from a file
// that exists but is empty.
inline std::string ReadDiskFile(const std::string& path)
{
    CFile file;
    if (!file.Open(path, CFile::modeRead))
        return "<missing>";
    std::string text(static_cast<size_t>(file.GetLength()), '\0');
    if (!text.empty())
        file.Read(text.data(), static_cast<UINT>(text.size()));
    return text;
}

// The parameter files as the readers see them.
inline std::unique_ptr<CObjectDictionary> ReadDcf(const std::string& path)
{
    CDcfParameterFile file;
    auto dictionary = std::make_unique<CObjectDictionary>();
    dictionary->SetHideInternalObjects(FALSE);
    const ParameterRunFlag running{1};
    // The dictionary can be read only from a loaded file, so the second call is skipped when the
    // first fails. Either failure gives a null pointer, which a test has to check before using the
    // result.
    if (!file.Load(nullptr, path, &running) || !file.ReadObjectDictionary(nullptr, *dictionary, &running))
        return nullptr;
    return dictionary;
}

// network -1 is the device part.
inline std::unique_ptr<CObjectDictionary> ReadXdc(const std::string& path, int network = -1)
{
    CXdcParameterFile file;
    auto dictionary = std::make_unique<CObjectDictionary>();
    dictionary->SetHideInternalObjects(FALSE);
    const ParameterRunFlag running{1};
    if (!file.Load(nullptr, path, &running))
        return nullptr;
    // The sign is tested before the cast, as -1 would turn into a huge DWORD network number.
    const BOOL read = network < 0 ? file.ReadObjectDictionary(nullptr, *dictionary, &running)
                                  : file.ReadNetworkObjectDictionary(nullptr, static_cast<DWORD>(network), *dictionary,
                                                                     &running);
    // The move is needed because the operand of a conditional is not moved by itself as a plain
    // returned local would be, and a unique_ptr cannot be copied.
    return read ? std::move(dictionary) : nullptr;
}

// All 64 bits set stands for an object that is absent or has no value; no object of 32 bits or
// less can reach that number. Values are not sign-extended, so -1 in 8 bits comes back as 0xFF.
inline uint64_t ValueIn(const CObjectDictionary& dictionary, WORD index, BYTE subIndex)
{
    const CObjectEntry* entry = dictionary.FindEntry(index, subIndex);
    if (!entry || !entry->HasValue())
        return ~0ull;
    uint64_t value = 0;
    const auto bytes = wrapperworld::ValueOf(*entry);
    // The bytes are lowest first, so the loop runs from the last one down: 0x34, 0x12 gives 0x12
    // and then 0x1234. Testing before the decrement keeps the unsigned counter from wrapping and
    // handles an empty list.
    for (size_t i = bytes.size(); i-- > 0;)
        value = (value << 8) | bytes[i];
    return value;
}

// The progress window: the ids of the status texts posted.
class CTextWindow : public CWnd
{
public:
    // Grows over all runs of the window, as nothing here clears it.
    std::vector<DWORD> ids;

protected:
    BOOL OnWndMsg(UINT message, WPARAM w, LPARAM l, LRESULT* result) override
    {
        // The id travels in the WPARAM, and TRUE marks the message as handled. Other messages go
        // on to CWnd.
        if (message == WM_PARAMETER_PROCESS_STATUS_TEXT)
        {
            ids.push_back(static_cast<DWORD>(w));
            return TRUE;
        }
        return CWnd::OnWndMsg(message, w, l, result);
    }
};

// The world, a firmware package with the template, and the factory wired as the manager wires it.
class CProcessWorld
{
public:
    CProcessWorld(Target target, const std::string& deviceName) : world(target), m_deviceName(deviceName)
    {
        adjustment.SetDeviceName(deviceName);
        factory.SetApplicationAdjustment(&adjustment);
        factory.SetCommunicationWrapper(&world.wrapper);
        factory.SetReportHandling(&report);
        EXPECT_TRUE(factory.SelectDevice(deviceName));
        factory.SetCreatedBy("tester");
        factory.SetDescription("Exported");
    }

    // The template in a firmware package where the adjustment looks for the device's.
    void SetTemplate(const std::string& text)
    {
        using namespace package_test;
        // "ZUNA2 P" needs text from XdcText, stored as ObjectDictionary.xdd one storage deeper;
        // any other device name takes text from DcfText as ObjectDictionary.eds.
        const bool controller = m_deviceName == "ZUNA2 P";
        const std::string path = WritePackage(
            folder, "firmware.cfb",
            {Entry("FW", SummaryText(),
                   {controller ? Storage("Orim2Firmware1", {Storage("Parameter", {Stream("ObjectDictionary.xdd", text)})})
                               : Storage("Parameter", {Stream("ObjectDictionary.eds", text)})})});
        factory.SetFirmwareFileName(path);
    }

    std::string File(const std::string& name) const { return folder.File(name); }

    // Runs the process to its end; the result and the final state.
    struct SResult
    {
        // False when the process could not be selected, load its template or start, which sets
        // these cases apart from a run that started and then failed.
        bool started = false;
        BOOL success = FALSE;
        DWORD code = 0;
        // Still PROCESS_STATE_RUNNING when the run was given up after its time limit.
        LONG state = 0;
    };
    SResult Wait(CParameterProcessBase* pProcess, bool started)
    {
        SResult result;
        result.started = started;
        if (!started)
            return result;
        // A steady clock keeps the limit of 60 seconds independent of changes to the system time.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        LONG state = PROCESS_STATE_RUNNING;
        // Ends when the state can no longer be read, when it is other than running, or at the time
        // limit. The result is fetched in all three cases, so success should be judged together
        // with the state.
        while (factory.GetState(&state) && state == PROCESS_STATE_RUNNING && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        result.state = state;
        factory.GetResult(&result.success, &result.code);
        (void)pProcess;
        return result;
    }

    // The factory picks the process from the path and then hands it out through GetCurrentExport.
    // If either step fails, the default SResult says that nothing was started.
    SResult Export(const std::string& path)
    {
        CParameterExport* pExport = nullptr;
        if (!factory.SelectExportProcess(path) || !factory.GetCurrentExport(&pExport))
            return {};
        pExport->SetFileName(path);
        pExport->SetProgressWindow(window ? window.get() : nullptr);
        // The order is fixed by the &&: without a loaded template the process is not started, and
        // Wait returns at once.
        return Wait(pExport, pExport->LoadTemplate() && pExport->StartProcess());
    }

    SResult Import(const std::string& path)
    {
        CParameterImport* pImport = nullptr;
        if (!factory.SelectImportProcess(path) || !factory.GetCurrentImport(&pImport))
            return {};
        pImport->SetFileName(path);
        pImport->SetProgressWindow(window ? window.get() : nullptr);
        return Wait(pImport, pImport->LoadTemplate() && pImport->StartProcess());
    }

    // Works like Export and Import, except that the process is selected by the pair of paths and
    // is given both.
    SResult Convert(const std::string& source, const std::string& target)
    {
        CParameterConversion* pConversion = nullptr;
        if (!factory.SelectConversionProcess(source, target) || !factory.GetCurrentConversion(&pConversion))
            return {};
        pConversion->SetFileNames(source, target);
        pConversion->SetProgressWindow(window ? window.get() : nullptr);
        return Wait(pConversion, pConversion->LoadTemplate() && pConversion->StartProcess());
    }

    // Shows the status texts: a progress window that takes them.
    void ShowTexts()
    {
        window = std::make_unique<CTextWindow>();
        EXPECT_TRUE(window->CreateChild(nullptr, 0, CRect(), "progress"));
    }

    // The ids arrive as posted messages, and Wait only sleeps, so they stay queued until they are
    // pumped here. A later call returns the earlier texts again along with new ones, and without
    // ShowTexts the list is empty.
    std::vector<std::string> StatusTexts()
    {
        PumpPostedMessages();
        std::vector<std::string> texts;
        if (window)
            for (DWORD id : window->ids)
            {
                std::string text;
                factory.GetStatusText(id, &text);
                texts.push_back(text);
            }
        return texts;
    }

    // "object <kind> IIII:S <code>" for each object error, "file <kind> <path> <text>" for the
    // file error.
    std::vector<std::string> Reported() const
    {
        // The file error, if there is one, comes before the object errors, which follow network by
        // network. Index 0x1000, sub-index 1 and code 0x06020000 end a line as "1000:1 06020000";
        // the sub-index is decimal.
        std::vector<std::string> lines;
        if (const CParameterExportImportFileError* error = report.GetFileError())
            lines.push_back("file " + std::to_string(error->kind) + " " + error->fileName + " " + error->description);
        for (const CParameterExportImportNetwork& network : report.GetNetworks())
            for (const CParameterExportImportObjectError& error : network.GetObjectErrors())
                lines.push_back(FormatString("object %d %.4X:%u %.8X", static_cast<int>(error.kind), error.index,
                                             error.subIndex, error.errorCode));
        return lines;
    }

    CWrapperWorld world;
    CTemporaryFolder folder;
    CZunaPCmdApplicationAdjustment adjustment;
    CParameterExportImportReportHandling report;
    // Declared after the adjustment, the report and the world whose addresses it holds, so it is
    // destroyed before them.
    CParameterExportImportFactory factory;
    std::unique_ptr<CTextWindow> window;

private:
    std::string m_deviceName;
};
} // namespace processworld
