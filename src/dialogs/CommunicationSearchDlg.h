#pragma once
// What the device and gateway search dialogs share: template 1036 "Search Communication" with
// its label, progress bar and six rows of label and value, the worker's three messages, the
// display mode, the fitting of the window to the rows in use and the result box.
//
// DialogMode: 0 visible without a box at the end, 1 visible with the box, 2 hidden with the
// box, any other value hidden without one. A hidden search puts no window of its own on the
// screen (mode 2 only its box); where no window can be shown, every search runs unseen.

#include <memory>
#include <mutex>
#include <string>

#include "dialogs/CommunicationSetting.h"
#include "dialogs/CommunicationThreadBase.h"
#include "dialogs/MappedDialog.h"
#include "platform/Collections.h"

class CCommandRoot;
class ISearchCommunicationModel;
class ISearchDeviceModel;

class CCommunicationSearchDlg : public CMappedDialog<CCommunicationSearchDlg>, public CSearchTarget
{
public:
    static constexpr UINT IDD = 1036;
    static constexpr int IDC_LABEL = 1327;
    static constexpr int IDC_PROGRESS = 1330;
    static constexpr int rowCount = 6;
    static constexpr int labelIds[rowCount] = {1311, 1312, 1313, 1314, 1315, 1316};
    static constexpr int valueIds[rowCount] = {1337, 1339, 1338, 1342, 1343, 1341};
    // Dialog units from one row to the next: what the window loses for each row it does not need
    // (15 pixels in the fixed font's units).
    static constexpr int rowSpacing = 9;

    CCommunicationSearchDlg();
    ~CCommunicationSearchDlg() override;

    void SetModels(ISearchDeviceModel* pDeviceModel, ISearchCommunicationModel* pCommunicationModel);

    INT_PTR DoModal() override;
    BOOL OnInitDialog() override;

    // CSearchTarget: called by the worker, before its end message.
    HWND GetSearchWindow() const override { return GetSafeHwnd(); }
    BOOL SetFoundSetting(const CDriveCommunicationSetting* pSetting) override;

    BOOL GetFoundFlag() const { return m_found; }
    // The setting the worker handed over, or null; read after the modal run.
    const CDriveCommunicationSetting* GetFoundSetting() const;
    const CDriveCommunicationSettingList& GetCandidates() const { return m_candidates; }
    int GetDialogMode() const { return m_dialogMode; }

    static constexpr const char* notFoundText = "No communication setting found!";

protected:
    // Exit only stops the worker; its end message closes the dialog.
    void OnOK() override;
    void DoDataExchange(CDataExchange* dx) override;

    virtual CCommunicationThreadBase* Worker() const = 0;
    // Hands the candidate list to the worker before it starts.
    virtual void GiveCandidates() = 0;
    virtual void BuildCandidates() = 0;
    virtual void ShowCandidate(size_t position) = 0;
    // The rows that stay: the name rows that ShowCandidate fills plus baud rate and time-out.
    virtual int RowsInUse() const = 0;
    // The box text of a found setting.
    virtual std::string GetResultText() const = 0;

    // An empty label hides the row; a row outside 0..5 does nothing.
    void SetRow(int row, const std::string& label, const std::string& value);
    // Fills rows from the first: (label, value) pairs, every further row left empty.
    void FillRows(const std::vector<std::pair<std::string, std::string>>& rows);
    // Sums 127 steps for every candidate over "CANopen" and one for every other.
    virtual void SetProgressRange();
    bool IsVisibleMode() const { return m_dialogMode == 0 || m_dialogMode == 1; }
    static std::string Bps(DWORD baudrate);
    static std::string Ms(DWORD timeout);
    void SetLabel(const std::string& label);
    // Row flags of a direct search: a row for each level searched and every level below it.
    void SetDirectRowFlags(const std::string& deviceName, const std::string& protocolStackName,
                           const std::string& interfaceName, const std::string& portName);
    int DirectRowsInUse() const;
    // The rows of a candidate over a communication: device, protocol stack, interface and port
    // by their flags, then baud rate and time-out.
    void ShowDirectCandidate(const CDriveCommunicationSetting* pCandidate);
    // Their lines of the result text; baud rate and time-out of 0 are left out unless always.
    static constexpr const char* resultHeading = "Correct communication setting found!\n\n";
    std::string DirectResultLines(const CDriveCommunicationSetting& found, bool ratesAlways) const;
    const CDriveCommunicationSetting* CandidateAt(size_t position) const;

    // The names chosen from the top level of the selections down, one a level.
    using NamePath = std::vector<std::string>;
    // Walks the selections depth first, in candidate order: SelectNames lists the names of the
    // level below the path chosen so far (FALSE leaves that branch out), PreferredName names the
    // one tried first there, and each path of NameLevels() names goes to AddCandidatesAt. The
    // searches' EnumDevices, EnumProtocolStacks, EnumInterfaces and EnumPorts are its levels;
    // EnumBaudrates is AddPortCandidates.
    void WalkNames();
    virtual size_t NameLevels() const = 0;
    virtual BOOL SelectNames(const NamePath& path, CStringArray* pNames) const = 0;
    // The current setting's name of the level; none by default.
    virtual std::string PreferredName(size_t level) const;
    virtual void AddCandidatesAt(const NamePath& path) = 0;
    // The candidates of one port, one for each baud rate that selectBaudrates(rates) lists (none
    // when it fails): the current setting's rate first, then the others from the highest down,
    // with the current setting's time-out, else the port's default by
    // defaultPortSettings(&baudrate, &timeout). name(candidate) gives each its names; those the
    // wanted setting excludes are left out.
    template <class SelectBaudrates, class DefaultPortSettings, class Name>
    void AddPortCandidates(const SelectBaudrates& selectBaudrates, const DefaultPortSettings& defaultPortSettings,
                           const Name& name);
    // The same for a port of the communication model, the candidates naming the device over it,
    // behind the gateway when one is named.
    void AddModelPortCandidates(const std::string& virtualDevice, const std::string& device,
                                const std::string& gatewayStack, const std::string& gateway, const std::string& stack,
                                const std::string& interfaceName, const std::string& port);
    // The names of the device model's two levels (virtual device, device) under the path.
    BOOL SelectDeviceNames(const NamePath& path, CStringArray* pNames) const;
    // A wanted name or baud rate that is not empty (0) must be met exactly; this compares the
    // device, gateway and communication names.
    virtual bool IsExcludedCandidate(const CDriveCommunicationSetting& candidate) const;

    CProgressCtrl* m_pProgress = nullptr;
    ISearchDeviceModel* m_pDeviceModel = nullptr;
    ISearchCommunicationModel* m_pCommunicationModel = nullptr;
    std::unique_ptr<CDriveCommunicationSetting> m_pWanted;
    std::string m_label;
    CDriveCommunicationSettingList m_candidates;
    std::unique_ptr<CDriveCommunicationSetting> m_pCurrent;
    BOOL m_found = FALSE;
    int m_dialogMode = 1;
    BOOL m_deviceRow = TRUE;
    BOOL m_protocolStackRow = TRUE;
    BOOL m_interfaceRow = TRUE;
    BOOL m_portRow = TRUE;

private:
    void WalkNamesBelow(NamePath& path);
    void FitToRows();
    void ShowResult();
    LRESULT OnSearchCandidate(WPARAM w, LPARAM l);
    LRESULT OnSearchFinished(WPARAM w, LPARAM l);
    LRESULT OnSearchStep(WPARAM w, LPARAM l);
    LRESULT OnDestroy(WPARAM w, LPARAM l);
    // Runs a search unseen, in a hidden mode or where no window can be shown: the dialog is made,
    // searches and ends without coming to the screen.
    INT_PTR RunHidden();
    static const MessageEntry<CCommunicationSearchDlg> messageMap[];

    mutable std::mutex m_foundLock;
    std::unique_ptr<CDriveCommunicationSetting> m_pFound;
};

// Helpers of the candidate order.
// Moves the first name equal to preferred (case-insensitive) to the front; an empty preferred
// name or no match leaves the order.
void MoveNameToFront(CStringArray& names, const std::string& preferred);
// The first rate equal to preferred first, then the others from the highest down (equal rates in
// the order given).
void SortBaudrates(CDWordArray& baudrates, DWORD preferred);

template <class SelectBaudrates, class DefaultPortSettings, class Name>
void CCommunicationSearchDlg::AddPortCandidates(const SelectBaudrates& selectBaudrates,
                                                const DefaultPortSettings& defaultPortSettings, const Name& name)
{
    CDWordArray baudrates;
    if (!selectBaudrates(&baudrates))
        return;
    DWORD currentBaudrate = 0, timeout = 0;
    if (m_pCurrent)
        m_pCurrent->GetBaudrateAndTimeout(&currentBaudrate, &timeout);
    SortBaudrates(baudrates, currentBaudrate);
    if (!timeout)
    {
        DWORD defaultBaudrate = 0, defaultTimeout = 0;
        if (defaultPortSettings(&defaultBaudrate, &defaultTimeout))
            timeout = defaultTimeout;
    }
    for (DWORD baudrate : baudrates)
    {
        auto pCandidate = std::make_unique<CDriveCommunicationSetting>();
        name(*pCandidate);
        pCandidate->SetBaudrateAndTimeout(baudrate, timeout);
        if (!IsExcludedCandidate(*pCandidate))
            m_candidates.push_back(std::move(pCandidate));
    }
}
