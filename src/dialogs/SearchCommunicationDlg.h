#pragma once
// The modal dialogs of the list searches. From the name selections of the virtual command set
// manager each builds every complete setting that the wanted names allow (the branch of the
// setting open now first, baud rates from the highest down), lets its worker open and probe
// them one by one and shows the candidate being tried, the progress and, by DialogMode, the
// result. The whole-range dialog also tells the CANopen node id that answered.

#include <atomic>
#include <memory>
#include <string>

#include "dialogs/CommunicationSearchDlg.h"
#include "dialogs/SearchCommunicationThread.h"
#include "platform/Collections.h"

class CVirtualCommandSet_Manager;

class CSearchCommunicationDlg : public CCommunicationSearchDlg, public CListSearchTarget
{
public:
    CSearchCommunicationDlg();
    ~CSearchCommunicationDlg() override;

    // The manager, the starting handle (whose setting is read now), a copy of the probe, the
    // status line text and the mode.
    void Init(CVirtualCommandSet_Manager* pManager, HANDLE hStart, const CCommandRoot* pProbe,
              const std::string& caption, int dialogMode);
    // Empty names are wildcards; the rows shown follow from the names given.
    void SetSearchSetting(const std::string& virtualDeviceName, const std::string& deviceName,
                          const std::string& protocolStackName, const std::string& interfaceName,
                          const std::string& portName);
    void SetCaption(const std::string& caption) { SetLabel(caption); }

    using CCommunicationSearchDlg::SetFoundSetting;
    void SetFoundSetting(const CDriveCommunicationSetting* pSetting, HANDLE handle) override;

    BOOL GetSearchResult() const { return GetFoundFlag(); }
    // FALSE for a null pointer.
    BOOL GetFoundHandle(HANDLE* pHandle) const;
    const CDriveCommunicationSetting* GetCurrentSetting() const { return m_pCurrent.get(); }

protected:
    explicit CSearchCommunicationDlg(std::unique_ptr<CSearchCommunicationThread> pWorker);

    CCommunicationThreadBase* Worker() const override { return m_pWorker.get(); }
    void GiveCandidates() override;
    void BuildCandidates() override;
    void ShowCandidate(size_t position) override;
    int RowsInUse() const override { return DirectRowsInUse(); }
    std::string GetResultText() const override;
    // 0 .. number of candidates; the position follows each candidate message.
    void SetProgressRange() override;

private:
    void ReadCurrentSetting(HANDLE handle);
    size_t NameLevels() const override;
    BOOL SelectNames(const NamePath& path, CStringArray* pNames) const override;
    std::string PreferredName(size_t level) const override;
    void AddCandidatesAt(const NamePath& path) override;
    // The candidates and the wanted setting name the levels through the base record's names.
    bool IsExcludedCandidate(const CDriveCommunicationSetting& candidate) const override;

    CVirtualCommandSet_Manager* m_pManager = nullptr;
    std::unique_ptr<CSearchCommunicationThread> m_pWorker;
    std::atomic<HANDLE> m_hFound{nullptr};
};

class CSearchCommunicationWholeCanIdRangeDlg : public CSearchCommunicationDlg
{
public:
    CSearchCommunicationWholeCanIdRangeDlg();

    // FALSE for a null pointer.
    BOOL GetFoundNodeId(WORD* pNodeId) const;

protected:
    // 127 steps for a "CANopen" candidate, one for any other; the position follows the steps.
    void SetProgressRange() override { CCommunicationSearchDlg::SetProgressRange(); }
    void ShowCandidate(size_t position) override;
    BOOL OnWndMsg(UINT message, WPARAM w, LPARAM l, LRESULT* result) override;

private:
    WORD m_foundNodeId = 0;
};
