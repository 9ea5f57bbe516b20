#pragma once
// Handlers of objects that an import must not write in plain dictionary order. During the write
// walk of the parameter device each handler is asked to claim every writable entry; what it
// claims it keeps, and after the walk it writes those entries by its own rules. The entries
// belong to the import's dictionary; no handler deletes them.

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "exchange/ParameterDeviceHelper.h"
#include "platform/Types.h"

class CObjectEntry;
class CParameterProcessBase;

// An object error of the entry in the report: its address and name, for kind 1 (a write) its
// value, the error code and the code's text. Needs report, wrapper and entry.
BOOL RecordObjectError(CParameterExportImportReportHandling* pReport, CExportImportCommunicationWrapperBase* pWrapper,
                       LONG kind, const CObjectEntry* pEntry, DWORD errorCode);

class CParameterException : public CParameterDeviceHelper
{
public:
    CParameterException() = default;
    virtual ~CParameterException() = default;
    CParameterException(const CParameterException&) = delete;
    CParameterException& operator=(const CParameterException&) = delete;

    virtual BOOL SetOption(DWORD option);
    // Drops what the handler holds.
    virtual BOOL Init();
    virtual BOOL ClaimObject(CObjectEntry* pEntry);
    // Writes the claimed entries; advances *pPosition by the claimed count in all.
    virtual BOOL Process(CParameterProcessBase* pProcess, LONG* pPosition, const std::atomic<LONG>* pRunFlag);

    BOOL ResetCount();
    BOOL IncrementCount();
    // The entries claimed since the last reset (two per entry for a handler writing each twice).
    LONG GetCount() const { return m_count; }
    BOOL ReportProgress(CParameterProcessBase* pProcess, LONG position);
    // An object error of the entry; needs both report handling and wrapper.
    BOOL ReportObjectError(LONG kind, const CObjectEntry* pEntry, DWORD errorCode);

protected:
    static bool IsRunning(const std::atomic<LONG>* pRunFlag) { return pRunFlag && pRunFlag->load() != 0; }
    // The frame of a Process that writes its claim as one block: *pPosition moves past the whole
    // claim at once, write gets the position before the claim to count its own entries on, and
    // afterwards the position past the claim is reported and the claim dropped, whatever write
    // gave. FALSE without a position.
    BOOL ProcessClaim(CParameterProcessBase* pProcess, LONG* pPosition,
                      const std::function<BOOL(LONG* pPosition)>& write);
    // Writes a held entry while the run flag is set; a refused write is an object error of kind
    // 1. FALSE only for a refused write or a missing wrapper.
    BOOL WriteHeldEntry(CObjectEntry* pEntry, const std::atomic<LONG>* pRunFlag);
    // One entry of a block: written by WriteHeldEntry (a refusal makes *pResult FALSE), then one
    // progress step on *pPosition.
    void WriteCounted(CObjectEntry* pEntry, CParameterProcessBase* pProcess, LONG* pPosition,
                      const std::atomic<LONG>* pRunFlag, BOOL* pResult);
    // The group that collects the claimed entries of one index (its index given by indexOf),
    // made by make on the index's first claim.
    template <class Group, class Make>
    static Group* GroupOf(std::vector<std::unique_ptr<Group>>& groups, WORD index, WORD (Group::*indexOf)() const,
                          Make make)
    {
        for (auto& group : groups)
            if ((group.get()->*indexOf)() == index)
                return group.get();
        groups.push_back(make());
        return groups.back().get();
    }
    // Each group written by write in order while the run goes on; FALSE when one failed.
    template <class Group, class Write>
    static BOOL WriteGroups(const std::vector<std::unique_ptr<Group>>& groups, const std::atomic<LONG>* pRunFlag,
                            Write write)
    {
        BOOL result = TRUE;
        for (const auto& group : groups)
        {
            if (!IsRunning(pRunFlag))
                break;
            if (!write(*group))
                result = FALSE;
        }
        return result;
    }

    LONG m_count = 0;
};

// The PDO mapping objects (0x1600-0x17FF, 0x1A00-0x1BFF): each is switched off (sub-index 0 =
// 0), its entries written, and switched on again with the file's count, so that the device never
// runs a half-written mapping.
class CPdoParameterException : public CParameterException
{
public:
    class CPdoMappingException
    {
    public:
        CPdoMappingException(WORD mappingIndex, CExportImportCommunicationWrapperBase* pWrapper,
                             CPdoParameterException* pOwner);
        virtual ~CPdoMappingException() = default;

        WORD GetMappingIndex() const { return m_mappingIndex; }
        void AddEntry(CObjectEntry* pEntry) { m_entries.push_back(pEntry); }
        // Off, entries, on; a failed entry leaves the mapping off. Advances *pPosition by the
        // number of entries held.
        BOOL Write(CParameterProcessBase* pProcess, LONG* pPosition, const std::atomic<LONG>* pRunFlag);

    private:
        WORD m_mappingIndex;
        CExportImportCommunicationWrapperBase* m_pWrapper;
        CPdoParameterException* m_pOwner;
        std::vector<CObjectEntry*> m_entries; // in claim order
    };

    ~CPdoParameterException() override;
    BOOL SetOption(DWORD option) override;
    BOOL Init() override;
    BOOL ClaimObject(CObjectEntry* pEntry) override;
    BOOL Process(CParameterProcessBase* pProcess, LONG* pPosition, const std::atomic<LONG>* pRunFlag) override;

    size_t GetMappingCount() const { return m_mappings.size(); }

private:
    std::vector<std::unique_ptr<CPdoMappingException>> m_mappings; // in order of first claim
};
