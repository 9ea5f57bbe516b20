/*
 * Lets one test body run over six links: for each, the fixture builds a simulated world and the
 * parameter device of the matching family, and joins them by the world's wrapper. A test then
 * fills the node and the file's dictionary with Both and File and calls Write, which empties the
 * node's journal and starts the import. What happened is read afterwards from the journal, as
 * writes in their order, and from the report, as object errors. Connect has to succeed first,
 * since the helpers use the pointers it sets.
 */
#pragma once
// A family parameter device wired through the real device access to its simulated node, over
// one of the links its rules tell apart, with a file's dictionary to import.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "FamilyWorld.h"
#include "JournalWrites.h"
#include "WrapperWorld.h"
#include "exchange/FamilyParameterDevices.h"
#include "exchange/ParameterExportImportReportHandling.h"
#include "exchange/ParameterProcessBase.h"
#include "parameters/ObjectDictionary.h"

namespace familyimport
{
using namespace familyworld;
using namespace journalwrites;
using A = zsim::OdAccess;

// The order counts: Connect finds the last four in its own array by their distance from
// ZunaOverCanOpen.
enum class Link
{
    Zuna2OverCanOpen,
    Zuna2POverSerialV2, // on "RS232"
    ZunaOverCanOpen,
    ZunaPOverCanOpen,
    ZunaPOverInfoteamSerial,
    ZunaOverTarloRs232,
};

// Gives gtest the name suffix of each parameter, which must be unique and made of letters, digits
// or underscores.
inline std::string LinkName(const ::testing::TestParamInfo<Link>& info)
{
    switch (info.param)
    {
    case Link::Zuna2OverCanOpen: return "Zuna2OverCanOpen";
    case Link::Zuna2POverSerialV2: return "Zuna2POverSerialV2";
    case Link::ZunaOverCanOpen: return "ZunaOverCanOpen";
    case Link::ZunaPOverCanOpen: return "ZunaPOverCanOpen";
    case Link::ZunaPOverInfoteamSerial: return "ZunaPOverInfoteamSerial";
    case Link::ZunaOverTarloRs232: return "ZunaOverTarloRs232";
    }
    return "";
}

// One family device wired to its simulated node, with a file's dictionary to import.
class FamilyImport : public ::testing::TestWithParam<Link>
{
protected:
    // A failed ASSERT leaves Connect early with device still null; gtest then skips the test body.
    void SetUp() override { Connect(GetParam()); }

    void Connect(Link link)
    {
        switch (link)
        {
        case Link::Zuna2OverCanOpen:
        case Link::Zuna2POverSerialV2:
        {
            const bool drive = link == Link::Zuna2OverCanOpen;
            m_second = std::make_unique<CWrapperWorld>(drive ? Target::Drive2OverCanOpen : Target::Plc2OverSerialV2);
            ASSERT_NE(m_second->Handle(), nullptr);
            pWrapper = &m_second->wrapper;
            pObjects = &m_second->Objects();
            if (drive)
                device = std::make_unique<CZuna2ParameterDevice>();
            else
                device = std::make_unique<COrim2ParameterDevice>();
            break;
        }
        default:
        {
            const bool zuna = link == Link::ZunaOverCanOpen || link == Link::ZunaOverTarloRs232;
            const FamilyLink links[] = {FamilyLink::ZunaOverCanOpen, FamilyLink::ZunaPOverCanOpen,
                                        FamilyLink::ZunaPOverInfoteamSerial, FamilyLink::ZunaOverTarloRs232};
            // The array follows the enum from ZunaOverCanOpen on: ZunaPOverInfoteamSerial is 4 - 2
            // = 2, the third link. A link added or moved in the enum needs the same change in the
            // array.
            m_first = std::make_unique<CFamilyWorld>(links[int(link) - int(Link::ZunaOverCanOpen)]);
            ASSERT_NE(m_first->Handle(), nullptr);
            pWrapper = &m_first->wrapper;
            pObjects = &m_first->Objects();
            if (zuna)
                device = std::make_unique<CZunaParameterDevice>();
            else
                device = std::make_unique<COrimParameterDevice>();
        }
        }
        device->SetCommunicationWrapper(pWrapper);
        device->SetReportHandling(&report);
    }

    // An object of the node and the file's entry for it, both 2 bytes wide unless said.
    void Both(WORD index, BYTE subIndex, uint64_t deviceValue, const std::string& fileValue,
              INT32 dataType = CObjectEntry::DT_UNSIGNED16)
    {
        // Keeps the node's object as wide as the file's entry: 1 byte for UNSIGNED8, 4 for
        // UNSIGNED32, otherwise 2.
        const size_t width = dataType == CObjectEntry::DT_UNSIGNED8 ? 1 : dataType == CObjectEntry::DT_UNSIGNED32 ? 4 : 2;
        pObjects->Add(index, subIndex, A::ReadWrite, width, deviceValue);
        File(index, subIndex, fileValue, dataType);
    }
    void File(WORD index, BYTE subIndex, const std::string& value, INT32 dataType = CObjectEntry::DT_UNSIGNED16)
    {
        CObjectEntry entry = Entry(index, subIndex, dataType);
        // The index appears in decimal: 0x2003 with subindex 1 is named "Object 8195.1".
        entry.SetParameterName("Object " + std::to_string(index) + "." + std::to_string(subIndex));
        entry.SetValueFromText(value, FALSE);
        dictionary.AddEntry(&entry);
    }

    BOOL Write()
    {
        // Drops what the set-up left in the journal, so that Writes shows this import alone.
        pObjects->ClearJournal();
        return device->WriteObjectDictionaryToDevice(&process, &dictionary, &running);
    }
    std::vector<Written> Writes() const { return WritesOf(pObjects->Journal()); }
    std::vector<WORD> WrittenIndices() const
    {
        std::vector<WORD> indices;
        // Order and repeats are kept: an index written twice appears twice.
        for (const Written& w : Writes())
            indices.push_back(w.index);
        return indices;
    }
    std::vector<CParameterExportImportObjectError> ObjectErrors() const
    {
        std::vector<CParameterExportImportObjectError> errors;
        // Joins the errors of all networks in the report's order; which network an error came from
        // is lost.
        for (const auto& network : report.GetNetworks())
            errors.insert(errors.end(), network.GetObjectErrors().begin(), network.GetObjectErrors().end());
        return errors;
    }

    // Both point into the world that Connect made and own nothing.
    CExportImportCommunicationWrapper* pWrapper = nullptr;
    zsim::ObjectDictionary* pObjects = nullptr;
    std::unique_ptr<CCANopenParameterDevice> device;
    CParameterExportImportReportHandling report;
    CParameterImport process;
    CObjectDictionary dictionary;
    std::atomic<LONG> running{1};

private:
    // Connect fills one of the two, by the link's generation, and the other stays null.
    std::unique_ptr<CWrapperWorld> m_second;
    std::unique_ptr<CFamilyWorld> m_first;
};

} // namespace familyimport
