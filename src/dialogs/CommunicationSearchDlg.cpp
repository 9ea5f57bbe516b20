/*
 * Runs a search over a list of candidate settings: the list is built up front, a worker tries it
 * on its own thread, and the worker's messages drive the rows, the progress bar and the end of the
 * dialog. OnInitDialog sets the order: candidates first, then progress range and window size, then
 * the worker, which reads the same list and so must be stopped before the window goes. The found
 * setting crosses threads under a lock. Derived searches supply the name levels and the worker;
 * the walk, the baud rate order and the exclusion of unwanted candidates are shared here.
 */
#include "dialogs/CommunicationSearchDlg.h"

#include <algorithm>

#include "core/TextMatch.h"
#include "dialogs/SearchModels.h"
#include "platform/MessageService.h"
#include "platform/StringFormat.h"
#include "platform/ui/UiBackend.h"

namespace
{
constexpr int kStepsPerCanOpenCandidate = 127;
// Handed to the queue's wait in RunHidden, whose loop tests for the end again after each wait.
constexpr DWORD kHiddenWaitMs = 100;

// The template's texts are placeholders: the first candidate replaces them.
const SControlTemplate searchControls[] = {
    {IDOK, EControlKind::defaultButton, "&Exit", {89, 100, 50, 14}, WS_TABSTOP},
    {CCommunicationSearchDlg::IDC_LABEL, EControlKind::staticText, "Searching communication ...", {15, 6, 160, 8}},
    {CCommunicationSearchDlg::IDC_PROGRESS, EControlKind::progress, "", {15, 18, 200, 14}},
    {1311, EControlKind::staticText, "Device", {21, 36, 46, 8}},
    {1312, EControlKind::staticText, "ProtocolStack", {21, 45, 46, 8}},
    {1313, EControlKind::staticText, "Interface", {21, 54, 46, 8}},
    {1314, EControlKind::staticText, "Port", {21, 63, 46, 8}},
    {1315, EControlKind::staticText, "Baudrate", {21, 72, 46, 8}},
    {1316, EControlKind::staticText, "Timeout", {21, 81, 46, 8}},
    {1337, EControlKind::staticText, "Zuna", {75, 36, 141, 8}},
    {1339, EControlKind::staticText, "CANopen", {75, 45, 141, 8}},
    {1338, EControlKind::staticText, "RS232", {75, 54, 141, 8}},
    {1342, EControlKind::staticText, "COM1", {75, 63, 141, 8}},
    {1343, EControlKind::staticText, "1000000", {75, 72, 141, 8}},
    {1341, EControlKind::staticText, "100 ms", {75, 81, 141, 8}},
};

const SDialogTemplate searchTemplate = {CCommunicationSearchDlg::IDD, "Search Communication", 230, 122,
                                        DS_MODALFRAME | DS_SYSMENU, searchControls};
} // namespace

void MoveNameToFront(CStringArray& names, const std::string& preferred)
{
    if (preferred.empty())
        return;
    // Rotating, unlike swapping, keeps the others in their order: A, B, C with "c" preferred
    // becomes C, A, B.
    const auto match = std::find_if(names.begin(), names.end(),
                                    [&](const std::string& name) { return EqualNoCase(name, preferred); });
    if (match != names.end())
        std::rotate(names.begin(), match, match + 1);
}

void SortBaudrates(CDWordArray& baudrates, DWORD preferred)
{
    // The sort starts at rest, which steps past the preferred rate once that is in front. With
    // 9600 preferred, 57600, 9600, 115200 becomes 9600, 115200, 57600. A preferred rate of 0 means
    // none, and the whole list is sorted.
    auto rest = baudrates.begin();
    const auto match = std::find(baudrates.begin(), baudrates.end(), preferred);
    if (preferred && match != baudrates.end())
    {
        std::rotate(baudrates.begin(), match, match + 1);
        ++rest;
    }
    std::stable_sort(rest, baudrates.end(), std::greater<DWORD>());
}

const MessageEntry<CCommunicationSearchDlg> CCommunicationSearchDlg::messageMap[] = {
    MapMessage<CCommunicationSearchDlg>(WM_SEARCH_CANDIDATE, &CCommunicationSearchDlg::OnSearchCandidate),
    MapMessage<CCommunicationSearchDlg>(WM_SEARCH_FINISHED, &CCommunicationSearchDlg::OnSearchFinished),
    MapMessage<CCommunicationSearchDlg>(WM_SEARCH_STEP, &CCommunicationSearchDlg::OnSearchStep),
    MapMessage<CCommunicationSearchDlg>(WM_DESTROY, &CCommunicationSearchDlg::OnDestroy),
};

CCommunicationSearchDlg::CCommunicationSearchDlg() : CMappedDialog(messageMap, searchTemplate)
{
}

CCommunicationSearchDlg::~CCommunicationSearchDlg() = default;

void CCommunicationSearchDlg::SetModels(ISearchDeviceModel* pDeviceModel,
                                        ISearchCommunicationModel* pCommunicationModel)
{
    // The models are kept as plain pointers and not deleted here, so they must live for as long as
    // candidates are built from them.
    m_pDeviceModel = pDeviceModel;
    m_pCommunicationModel = pCommunicationModel;
}

void CCommunicationSearchDlg::DoDataExchange(CDataExchange* dx)
{
    DDX_Control(dx, IDC_PROGRESS, m_pProgress);
}

BOOL CCommunicationSearchDlg::SetFoundSetting(const CDriveCommunicationSetting* pSetting)
{
    // The worker calls this from its thread. The dialog keeps a copy of its own, and null drops an
    // earlier find.
    std::lock_guard<std::mutex> guard(m_foundLock);
    m_pFound.reset(pSetting ? new CDriveCommunicationSetting(*pSetting) : nullptr);
    return pSetting ? TRUE : FALSE;
}

const CDriveCommunicationSetting* CCommunicationSearchDlg::GetFoundSetting() const
{
    // The lock covers fetching the pointer, not the use of the setting behind it: the next
    // SetFoundSetting deletes that object.
    std::lock_guard<std::mutex> guard(m_foundLock);
    return m_pFound.get();
}

void CCommunicationSearchDlg::SetLabel(const std::string& label)
{
    // The text is kept even without a window, so a label set before the run is applied when
    // OnInitDialog passes it in again.
    m_label = label;
    if (IsWindow())
        SetDlgItemText(IDC_LABEL, m_label.empty() ? "Searching communication ..." : m_label);
}

INT_PTR CCommunicationSearchDlg::DoModal()
{
    // A hidden search never comes to the screen: a window that hid itself once shown would
    // stand there and hold the keyboard until then. A search asks the user nothing (its box at
    // the end only informs): where no window can be shown, a visible one runs unseen too.
    if (!IsVisibleMode() || !CurrentUiBackend()->CanShowWindows())
        return RunHidden();
    return CDialog::DoModal();
}

INT_PTR CCommunicationSearchDlg::RunHidden()
{
    if (!CreateFromTemplate())
        return -1;
    // This path bypasses CDialog::DoModal, so the initialisation that starts the worker is called
    // by hand.
    OnInitDialog();
    std::shared_ptr<CMessageQueue> queue = CMessageQueue::ForThisThread();
    // The worker's messages are handled on this thread only while the loop dispatches them;
    // OnSearchFinished then calls EndDialog, which ends the loop.
    while (!IsEnded())
        if (!queue->DispatchOne())
            queue->WaitForMessage(kHiddenWaitMs);
    DestroyWindow();
    // IDOK says only that the search ran; whether it found anything is told by GetFoundFlag.
    return IDOK;
}

BOOL CCommunicationSearchDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetLabel(m_label);
    // Emptied first, since building appends: a second run would otherwise try the earlier
    // candidates again.
    m_candidates.clear();
    BuildCandidates();
    SetProgressRange();
    ShowCandidate(0);
    FitToRows();
    if (CCommunicationThreadBase* pWorker = Worker())
    {
        // List and target must be in place before the start, because the thread may report as soon
        // as it runs.
        GiveCandidates();
        pWorker->SetTarget(this);
        // A search whose worker cannot start ends at once as one that found nothing: the dialog
        // would otherwise never close.
        if (!pWorker->StartSearchThread())
            PostMessage(WM_SEARCH_FINISHED, 0, 0);
    }
    return TRUE;
}

void CCommunicationSearchDlg::OnOK()
{
    if (CCommunicationThreadBase* pWorker = Worker())
        pWorker->StopSearchThread();
}

LRESULT CCommunicationSearchDlg::OnDestroy(WPARAM, LPARAM)
{
    // Escape and the close box end the modal loop at once; the worker stops before the window
    // goes, so that the candidates it reads stay.
    if (CCommunicationThreadBase* pWorker = Worker())
        pWorker->StopSearchThread();
    return 0;
}

LRESULT CCommunicationSearchDlg::OnSearchStep(WPARAM w, LPARAM)
{
    // The value is an absolute position within the range set by SetProgressRange, not an
    // increment.
    if (m_pProgress)
        m_pProgress->SetPos(static_cast<int>(w));
    return 0;
}

LRESULT CCommunicationSearchDlg::OnSearchCandidate(WPARAM w, LPARAM)
{
    ShowCandidate(static_cast<size_t>(w));
    return 0;
}

LRESULT CCommunicationSearchDlg::OnSearchFinished(WPARAM w, LPARAM)
{
    if (m_pProgress)
    {
        // A search that ends at an early match has not used up its steps, so the bar is filled to
        // its end here.
        int lower = 0, upper = 0;
        m_pProgress->GetRange(lower, upper);
        m_pProgress->SetPos(upper);
    }
    // The flag comes first because ShowResult picks its text by it, and EndDialog comes last so
    // that the dialog ends only after the box has been closed.
    m_found = w ? TRUE : FALSE;
    ShowResult();
    EndDialog(IDOK);
    return 0;
}

void CCommunicationSearchDlg::ShowResult()
{
    if (m_dialogMode != 1 && m_dialogMode != 2)
        return;
    ::MessageBox(m_found ? GetResultText() : std::string(notFoundText), ApplicationTitle(), MB_OK | MB_ICONINFORMATION);
}

void CCommunicationSearchDlg::SetProgressRange()
{
    // Two candidates over CANopen and one over another stack give 127 + 127 + 1 = 255 steps. The
    // worker's step messages must count on the same scale.
    int upper = 0;
    for (const auto& pCandidate : m_candidates)
    {
        std::string stack;
        pCandidate->GetCommunication(nullptr, &stack, nullptr, nullptr);
        upper += stack == k_SearchCanOpenStack ? kStepsPerCanOpenCandidate : 1;
    }
    if (m_pProgress)
        m_pProgress->SetRange32(0, upper);
}

void CCommunicationSearchDlg::SetRow(int row, const std::string& label, const std::string& value)
{
    if (row < 0 || row >= rowCount)
        return;
    CWnd* pLabel = GetDlgItem(labelIds[row]);
    CWnd* pValue = GetDlgItem(valueIds[row]);
    if (!pLabel || !pValue)
        return;
    if (label.empty())
    {
        pLabel->ShowWindow(false);
        pValue->ShowWindow(false);
        return;
    }
    // Texts that did not change are not set again, which spares a repaint when successive
    // candidates differ in one row.
    if (pLabel->GetWindowText() != label)
        pLabel->SetWindowText(label);
    if (pValue->GetWindowText() != value)
        pValue->SetWindowText(value);
    pLabel->ShowWindow(true);
    pValue->ShowWindow(true);
}

void CCommunicationSearchDlg::FillRows(const std::vector<std::pair<std::string, std::string>>& rows)
{
    // Rows are numbered by their place in the list, so they close up from the top: four pairs fill
    // rows 0 to 3 and hide 4 and 5. Pairs beyond the sixth are dropped by SetRow.
    int row = 0;
    for (const auto& [label, value] : rows)
        SetRow(row++, label, value);
    for (; row < rowCount; ++row)
        SetRow(row, "", "");
}

void CCommunicationSearchDlg::FitToRows()
{
    const int missing = rowCount - RowsInUse();
    if (missing <= 0)
        return;
    // With four rows in use two are missing, so the window loses twice the height of 9 dialog
    // units. The Exit button moves up by the same amount to stay inside the frame.
    const LONG shrink = missing * MapDialogRect({0, 0, 0, rowSpacing}).Height();
    if (CWnd* pExit = GetDlgItem(IDOK))
    {
        pExit->MoveWindow(pExit->GetWindowRect().Offset(0, -shrink));
    }
    // The top edge stays and the bottom rises. The shrinking is relative to the present size, so
    // it must run once for each window created.
    CRect frame = GetWindowRect();
    frame.bottom -= shrink;
    MoveWindow(frame);
}

std::string CCommunicationSearchDlg::Bps(DWORD baudrate)
{
    return FormatString("%i bps", static_cast<int>(baudrate));
}

std::string CCommunicationSearchDlg::Ms(DWORD timeout)
{
    return FormatString("%i ms", static_cast<int>(timeout));
}

void CCommunicationSearchDlg::SetDirectRowFlags(const std::string& deviceName, const std::string& protocolStackName,
                                                const std::string& interfaceName, const std::string& portName)
{
    // Each flag includes the one above it. With device and stack named, the interface empty and
    // the port named, the interface and port rows are shown: a named port does not remove its row
    // while the interface above it is open.
    m_deviceRow = deviceName.empty();
    m_protocolStackRow = m_deviceRow || protocolStackName.empty();
    m_interfaceRow = m_protocolStackRow || interfaceName.empty();
    m_portRow = m_interfaceRow || portName.empty();
}

int CCommunicationSearchDlg::DirectRowsInUse() const
{
    // The 2 stands for baud rate and time-out, which have no flag. The sum must match the rows
    // ShowDirectCandidate fills, or FitToRows would cut the window to the wrong height.
    return 2 + (m_deviceRow ? 1 : 0) + (m_protocolStackRow ? 1 : 0) + (m_interfaceRow ? 1 : 0) + (m_portRow ? 1 : 0);
}

const CDriveCommunicationSetting* CCommunicationSearchDlg::CandidateAt(size_t position) const
{
    // An empty list has no position 0, yet the opening display asks for it; ShowDirectCandidate
    // accepts the null returned then.
    return position < m_candidates.size() ? m_candidates[position].get() : nullptr;
}

void CCommunicationSearchDlg::ShowDirectCandidate(const CDriveCommunicationSetting* pCandidate)
{
    // Without a candidate the labels stay and the values are empty.
    std::string device, stack, interfaceName, port, baudrate, timeout;
    if (pCandidate)
    {
        DWORD rate = 0, ms = 0;
        pCandidate->GetDevice(nullptr, nullptr, &device, nullptr);
        pCandidate->GetCommunication(nullptr, &stack, &interfaceName, &port);
        pCandidate->GetBaudrateAndTimeout(&rate, &ms);
        baudrate = Bps(rate);
        timeout = Ms(ms);
    }
    // The order of insertion decides the place on the screen. With the port flag alone set, port,
    // baud rate and time-out take rows 0, 1 and 2.
    std::vector<std::pair<std::string, std::string>> rows;
    if (m_deviceRow)
        rows.emplace_back("Device", device);
    if (m_protocolStackRow)
        rows.emplace_back("ProtocolStack", stack);
    if (m_interfaceRow)
        rows.emplace_back("Interface", interfaceName);
    if (m_portRow)
        rows.emplace_back("Port", port);
    rows.emplace_back("Baudrate", baudrate);
    rows.emplace_back("Timeout", timeout);
    FillRows(rows);
}

std::string CCommunicationSearchDlg::DirectResultLines(const CDriveCommunicationSetting& found, bool ratesAlways) const
{
    std::string device, stack, interfaceName, port;
    DWORD baudrate = 0, timeout = 0;
    found.GetDevice(nullptr, nullptr, &device, nullptr);
    found.GetCommunication(nullptr, &stack, &interfaceName, &port);
    found.GetBaudrateAndTimeout(&baudrate, &timeout);
    // The names follow the same flags as the rows, so the box leaves out the levels the caller had
    // already fixed.
    const std::pair<bool, std::string> lines[] = {
        {m_deviceRow, "    Device\t\t" + device},
        {m_protocolStackRow, "    Protocol\t" + stack},
        {m_interfaceRow, "    Interface\t" + interfaceName},
        {m_portRow, "    Port\t\t" + port},
        {ratesAlways || baudrate != 0, "    Baudrate\t" + Bps(baudrate)},
        {ratesAlways || timeout != 0, "    Timeout\t" + Ms(timeout)},
    };
    std::string text;
    for (const auto& [shown, line] : lines)
        if (shown)
            text += line + "\n";
    return text;
}

void CCommunicationSearchDlg::WalkNames()
{
    NamePath path;
    WalkNamesBelow(path);
}

void CCommunicationSearchDlg::WalkNamesBelow(NamePath& path)
{
    // The length of the path is also the level to be listed next. With two levels, A holding a1
    // and a2 and B holding b1, the calls to AddCandidatesAt get A/a1, A/a2 and B/b1.
    if (path.size() == NameLevels())
    {
        AddCandidatesAt(path);
        return;
    }
    CStringArray names;
    if (!SelectNames(path, &names))
        return;
    MoveNameToFront(names, PreferredName(path.size()));
    for (const std::string& name : names)
    {
        // The one path object is shared by the whole recursion; the name must be taken off again
        // so that its siblings see the same prefix.
        path.push_back(name);
        WalkNamesBelow(path);
        path.pop_back();
    }
}

std::string CCommunicationSearchDlg::PreferredName(size_t) const
{
    // An empty name makes MoveNameToFront keep the order in which the selection lists the names.
    return {};
}

void CCommunicationSearchDlg::AddModelPortCandidates(const std::string& virtualDevice, const std::string& device,
                                                     const std::string& gatewayStack, const std::string& gateway,
                                                     const std::string& stack, const std::string& interfaceName,
                                                     const std::string& port)
{
    // The lambdas capture by reference, which holds because AddPortCandidates calls them before it
    // returns and does not store them.
    AddPortCandidates(
        [&](CDWordArray* pBaudrates) {
            return m_pCommunicationModel->GetBaudrateSelection(stack, interfaceName, port, pBaudrates, nullptr);
        },
        [&](DWORD* pBaudrate, DWORD* pTimeout) {
            return m_pCommunicationModel->GetDefaultPortSettings(stack, interfaceName, pBaudrate, pTimeout, nullptr);
        },
        [&](CDriveCommunicationSetting& candidate) {
            // Runs once for each baud rate on a new candidate; rate and time-out are added
            // afterwards. The gateway is set if either of its names is given, and left untouched
            // for a direct connection.
            candidate.SetDevice(nullptr, virtualDevice, device, 0);
            if (!gatewayStack.empty() || !gateway.empty())
                candidate.SetGateway(nullptr, gatewayStack, gateway);
            candidate.SetCommunication(nullptr, stack, interfaceName, port);
        });
}

BOOL CCommunicationSearchDlg::SelectDeviceNames(const NamePath& path, CStringArray* pNames) const
{
    // Serves the first two levels only: an empty path lists the virtual devices, a path of one
    // name the devices under it.
    if (path.empty())
        return m_pDeviceModel->GetVirtualDeviceNameSelection(pNames, nullptr);
    return m_pDeviceModel->GetDeviceNameSelection(path[0], pNames, nullptr);
}

bool CCommunicationSearchDlg::IsExcludedCandidate(const CDriveCommunicationSetting& candidate) const
{
    if (!m_pWanted)
        return false;
    // Both arrays are filled in the same order, two device names, two gateway names and three
    // communication names, so that equal indexes compare like with like.
    std::string wanted[7], names[7];
    DWORD wantedBaudrate = 0, baudrate = 0;
    m_pWanted->GetDevice(nullptr, &wanted[0], &wanted[1], nullptr);
    m_pWanted->GetGateway(nullptr, &wanted[2], &wanted[3]);
    m_pWanted->GetCommunication(nullptr, &wanted[4], &wanted[5], &wanted[6]);
    m_pWanted->GetBaudrateAndTimeout(&wantedBaudrate, nullptr);
    candidate.GetDevice(nullptr, &names[0], &names[1], nullptr);
    candidate.GetGateway(nullptr, &names[2], &names[3]);
    candidate.GetCommunication(nullptr, &names[4], &names[5], &names[6]);
    candidate.GetBaudrateAndTimeout(&baudrate, nullptr);
    // Unlike the preferred names, these are compared with regard to case: a wanted port "COM2"
    // excludes "COM1" and also "com2", while the empty names beside it exclude nothing.
    for (int i = 0; i < 7; ++i)
        if (!wanted[i].empty() && wanted[i] != names[i])
            return true;
    // The time-out takes no part in the comparison, and a wanted rate of 0 accepts every rate.
    return wantedBaudrate && wantedBaudrate != baudrate;
}
