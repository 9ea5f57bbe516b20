#pragma once
// The workers of the list searches: each candidate is one complete setting (five names, baud
// rate, time-out) opened through the virtual command set manager in a single call and probed.
// CSearchCommunicationThread probes each candidate once; the whole-range worker probes a
// "CANopen" candidate at every node id 1..127 and the others once.
//
// The handle passes from the caller to the worker and back: at the end it is the handle of the
// setting found, or the starting setting reopened (0 when that could not be done).

#include <memory>

#include "core/CommandRoot.h"
#include "core/LayerParameter.h"
#include "dialogs/CommunicationSetting.h"
#include "dialogs/CommunicationThreadBase.h"

class CVirtualCommandSet_Manager;

// The setting open at a virtual device handle: its five names with its baud rate and time-out.
// None without a manager or a handle, or when one of the six reads fails. The dialog shows it as
// the current setting, the worker reopens it when nothing answers.
std::unique_ptr<CDriveCommunicationSetting> ReadOpenSetting(CVirtualCommandSet_Manager* pManager, HANDLE handle);

// The dialog of a list search: receives the setting in use at the end and its handle.
class CListSearchTarget
{
public:
    virtual ~CListSearchTarget() = default;
    // Keeps the handle and a copy of the setting (null: forgets it).
    virtual void SetFoundSetting(const CDriveCommunicationSetting* pSetting, HANDLE handle) = 0;
};

class CSearchCommunicationThread : public CCommunicationThreadBase
{
public:
    CSearchCommunicationThread() = default;
    ~CSearchCommunicationThread() override;

    // Keeps a clone of the probe (null: none).
    void SetManagerAndCommand(CVirtualCommandSet_Manager* pManager, const CCommandRoot* pProbe);
    void SetHandle(HANDLE handle) { m_handle = handle; }
    HANDLE GetHandle() const { return m_handle; }
    void SetDialog(CListSearchTarget* pDialog) { m_pDialog = pDialog; }
    // Borrowed; only read while the worker runs.
    void SetCandidateList(CDriveCommunicationSettingList* pCandidates) { m_pCandidates = pCandidates; }

    // Whether the five names of two settings differ (case-insensitive); none differs from all.
    static bool Differs(const CCommunicationSetting* pCandidate, const CCommunicationSetting* pPrevious);

protected:
    DWORD Run() override;

    // Opens the candidate when it differs from the previous one, then applies its baud rate and
    // time-out (only if changed).
    bool OpenCandidate(const CDriveCommunicationSetting& candidate, const CDriveCommunicationSetting* pPrevious);
    // Probes the open candidate; *pNodeId gets the node id that answered (0: no sweep).
    virtual bool ProbeCandidate(const CDriveCommunicationSetting& candidate, BYTE* pNodeId);
    // Posted before a candidate is opened.
    virtual void AnnounceCandidate(size_t position);
    bool Execute();
    // Reads the setting of the starting handle; none when one of the six reads fails.
    void CaptureStartingSetting();
    // Closes the handle in use and reopens the starting setting.
    bool RestoreStartingSetting();
    void CloseHandle();

    CVirtualCommandSet_Manager* m_pManager = nullptr;
    std::unique_ptr<CCommandRoot> m_pProbe;
    CDriveCommunicationSettingList* m_pCandidates = nullptr;
    CListSearchTarget* m_pDialog = nullptr;
    HANDLE m_handle = nullptr;
    std::unique_ptr<CDriveCommunicationSetting> m_pStart;
};

class CSearchCommunicationWholeCanIdRangeThread : public CSearchCommunicationThread
{
public:
    static constexpr BYTE lastNodeId = 127;

    ~CSearchCommunicationWholeCanIdRangeThread() override;

protected:
    bool ProbeCandidate(const CDriveCommunicationSetting& candidate, BYTE* pNodeId) override;
    void AnnounceCandidate(size_t position) override;

private:
    DWORD m_attempts = 0;
};
