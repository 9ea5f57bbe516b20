#pragma once
// The worker of the device search: tries the dialog's candidates in list order until one
// answers the probe. A candidate is a communication over an interface port, or a gateway the
// caller has open; over it the worker opens the virtual device, waits 500 ms and probes, over
// CANopen once for every node id 1..127.
//
// A search ends with exactly the handles it reports: it never closes a handle of the caller (a
// candidate on the caller's port uses the caller's communication, whose baud rate and time-out
// are put back unless it is the one handed over), and it closes every handle it opened itself
// and does not hand over.
//
// With the device-type probe (the virtual command set's "GetDeviceType", which every find export
// gives), a device answers only when the type it reports is of the family searched for, taken
// from the low 16 bits of object 0x1000 (the device profile): a drive ("DRIVE", "DRIVE 2")
// reports 402, a PLC ("PLC", "PLC 2") 405 or none (0). Another node on the bus, such as a drive
// at a node id before the PLC's, is passed over as one that did not answer.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/CommunicationSetting.h"
#include "dialogs/CommunicationThreadBase.h"
#include "core/CommandRoot.h"

class ISearchCommunicationModel;

// Whether a candidate's layer differs from the same layer of the previous candidate (none:
// always), names compared case-insensitively.
bool CommunicationLayerDiffers(const CDriveCommunicationSetting& candidate, const CDriveCommunicationSetting* pPrevious);
bool GatewayLayerDiffers(const CDriveCommunicationSetting& candidate, const CDriveCommunicationSetting* pPrevious);
bool DeviceLayerDiffers(const CDriveCommunicationSetting& candidate, const CDriveCommunicationSetting* pPrevious);

// What a handle beneath a device turned out to be when its communication was read.
enum class EOpenCommunication
{
    unread,
    port,
    gateway
};
// Reads the communication open at the handle into the setting: a port's stack, interface and port
// names with its baud rate and time-out, or (only where allowed) a gateway's stack and device
// names; a handle without an interface name is a gateway. Unread, the setting as it was, when a
// read fails.
EOpenCommunication ReadOpenCommunication(ISearchCommunicationModel& model, HANDLE hCommunication, bool gatewayAllowed,
                                         CDriveCommunicationSetting& setting);

class CSearchDeviceCommunicationThread : public CCommunicationThreadBase
{
public:
    CSearchDeviceCommunicationThread() = default;
    ~CSearchDeviceCommunicationThread() override;

    void SetModels(ISearchDeviceModel* pDeviceModel, ISearchCommunicationModel* pCommunicationModel);
    // Takes a copy of the probe (null: none).
    void SetProbe(const CCommandRoot* pProbe);
    // The handles open when the search begins (0: none); they stay the caller's.
    void SetStartingHandles(HANDLE hCommunication, HANDLE hDevice);
    // Borrowed; only read while the worker runs.
    void SetCandidates(CDriveCommunicationSettingList* pCandidates) { m_pCandidates = pCandidates; }
    // Asked on the worker's thread before a setting that answered is handed over (none: all are).
    void SetFoundSettingCheck(FoundSettingCheck check) { m_check = std::move(check); }
    CCommandRoot* GetProbe() const { return m_pProbe.get(); }

protected:
    DWORD Run() override;

    // The handles of one run: each with whether the search opened it (and so must close it).
    struct SHeld
    {
        HANDLE handle = nullptr;
        bool ours = false;
    };
    static constexpr BYTE lastNodeId = 127;

    // The setting open at the start, or none when a query fails; a gateway as starting handle
    // gives one only when allowed.
    void CaptureStartingSetting(bool gatewayAllowed);
    // A handle the caller had open at the start.
    bool IsCallers(HANDLE handle) const;
    SHeld Held(HANDLE handle) const;
    // Applies a candidate's baud rate and time-out (only if changed); a communication the search
    // did not open has its own settings noted first.
    BOOL ApplySettings(const SHeld& communication, DWORD baudrate, DWORD timeout);
    // The caller's communication, when the names are its names.
    HANDLE CallersCommunicationFor(const std::string& stack, const std::string& interfaceName,
                                   const std::string& port) const;
    // The communication for the names: one open already (then not ours) or a new one.
    HANDLE OpenCommunication(const std::string& stack, const std::string& interfaceName, const std::string& port,
                             bool* pOurs);
    void CloseDevice(SHeld& device, HANDLE hCommunication);
    void CloseCommunication(SHeld& communication);
    void CloseGateway(SHeld& gateway, HANDLE hCommunication);
    // Sets "NodeId" of the device layer on the handle (the result does not matter).
    void SetNodeId(HANDLE hDevice, BYTE nodeId);
    // Runs the probe on the candidate's device handle: TRUE when it answered as a device of the
    // candidate's family.
    bool Probe(const CDriveCommunicationSetting& candidate, HANDLE hDevice);
    // Puts their own baud rate and time-out back on the communications the search used but did
    // not open, except the one handed over.
    void RestoreBorrowedSettings(HANDLE hHandedOver);
    // Opens the candidate's communication when that layer differs (after closeAbove has closed
    // what runs over the held one; *pReopened is then set) and applies its baud rate and time-out.
    bool OpenCommunicationLayer(CDriveCommunicationSetting& candidate, const CDriveCommunicationSetting* pPrevious,
                                SHeld& communication, const std::function<void()>& closeAbove, bool* pReopened);
    // Opens the candidate's virtual device over hBeneath when it is to be reopened, none is held or
    // that layer differs (closing the one held first).
    bool OpenDeviceLayer(const CDriveCommunicationSetting& candidate, const CDriveCommunicationSetting* pPrevious,
                         bool reopen, SHeld& device, HANDLE hBeneath);
    // Gives the dialog a copy of the candidate with the handles that answered (a gateway handle
    // only when given), unless the found-setting check refuses it; the result is the found flag.
    BOOL HandOver(const CDriveCommunicationSetting& candidate, HANDLE hDevice, HANDLE hCommunication, BYTE nodeId,
                  HANDLE hGateway = nullptr);

    // The candidate loop of a run, until the worker stops or a candidate answered: for each, the
    // step and candidate messages, open(candidate, pPrevious) and, when it opened, the pause and
    // probe(candidate, attempt), which counts its further steps on attempt and is true when the
    // candidate answered. pPrevious is the candidate opened before (none after one that did not).
    template <class Open, class ProbeCandidate>
    void TryCandidates(const Open& open, const ProbeCandidate& probe);
    // The end of a run: one that found keeps what it holds and puts back the settings it borrowed
    // but that of the communication handed over; else closeAll closes what it holds and every
    // borrowed setting goes back.
    template <class CloseAll>
    void Conclude(BOOL found, BYTE nodeId, HANDLE hCommunication, const CloseAll& closeAll);

    std::unique_ptr<CCommandRoot> m_pProbe;
    FoundSettingCheck m_check;
    std::unique_ptr<CDriveCommunicationSetting> m_pStart;
    ISearchCommunicationModel* m_pCommunicationModel = nullptr;
    CDriveCommunicationSettingList* m_pCandidates = nullptr;
    ISearchDeviceModel* m_pDeviceModel = nullptr;
    HANDLE m_hStartCommunication = nullptr;
    HANDLE m_hStartDevice = nullptr;
    HANDLE m_hStartGateway = nullptr;
    // The caller's starting handle is a communication over an interface.
    bool m_callersSettingsKnown = false;
    struct SBorrowed
    {
        HANDLE handle = nullptr;
        DWORD baudrate = 0;
        DWORD timeout = 0;
    };
    std::vector<SBorrowed> m_borrowedSettings;

private:
    bool OpenCandidate(CDriveCommunicationSetting& candidate, const CDriveCommunicationSetting* pPrevious,
                       SHeld& communication, SHeld& device);
};

template <class Open, class ProbeCandidate>
void CSearchDeviceCommunicationThread::TryCandidates(const Open& open, const ProbeCandidate& probe)
{
    WPARAM attempt = 0;
    WPARAM position = 0;
    bool answered = false;
    const CDriveCommunicationSetting* pPrevious = m_pStart.get();
    for (const auto& pCandidate : *m_pCandidates)
    {
        if (!KeepRunning() || answered)
            break;
        CDriveCommunicationSetting& candidate = *pCandidate;
        Post(WM_SEARCH_STEP, attempt, 0);
        Post(WM_SEARCH_CANDIDATE, position, 0);
        if (!open(candidate, pPrevious))
            pPrevious = nullptr;
        else
        {
            Pause();
            answered = probe(candidate, attempt);
            pPrevious = &candidate;
        }
        ++position;
        ++attempt;
    }
}

template <class CloseAll>
void CSearchDeviceCommunicationThread::Conclude(BOOL found, BYTE nodeId, HANDLE hCommunication,
                                                const CloseAll& closeAll)
{
    if (found)
        RestoreBorrowedSettings(hCommunication);
    else
    {
        closeAll();
        RestoreBorrowedSettings(nullptr);
    }
    Finish(found, nodeId);
}
