/*
 * Builds dialogs from template tables, runs them modally and moves values between their controls
 * and program variables. CreateFromTemplate converts each row's rectangle to pixels and creates
 * the control, after which FitLabels makes room for texts that are too long. DoModal then calls
 * OnInitDialog, which loads the controls through UpdateData, and loops over messages, timers and
 * user events until EndDialog sets m_ended. OK and Cancel arrive as commands through the message
 * map. OnOK runs UpdateData again in the saving direction, and one refused field keeps the dialog
 * open.
 */
#include "platform/ui/Dialog.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "platform/StringFormat.h"
#include "platform/ui/UiBackend.h"

namespace
{
// n · base / 4 or / 8, rounded half away from zero as the system's MulDiv does.
LONG Scale(int n, int base, int divisor)
{
    // The product is formed in 64 bits so that it cannot overflow an int. Half the divisor is
    // added to the magnitude, and the sign is put back afterwards, because integer division
    // truncates towards zero: 7 · 6 / 4 is 10.5 and gives (42 + 2) / 4 = 11, and -7 gives -11.
    const long long product = static_cast<long long>(n) * base;
    const long long half = divisor / 2;
    return static_cast<LONG>(product >= 0 ? (product + half) / divisor : -((-product + half) / divisor));
}

std::unique_ptr<CWnd> MakeControl(EControlKind kind)
{
    switch (kind)
    {
    case EControlKind::edit: return std::make_unique<CEdit>();
    case EControlKind::pushButton: return std::make_unique<CButton>(EButtonKind::push);
    case EControlKind::defaultButton: return std::make_unique<CButton>(EButtonKind::defaultPush);
    case EControlKind::checkBox: return std::make_unique<CButton>(EButtonKind::checkBox);
    case EControlKind::radioButton: return std::make_unique<CButton>(EButtonKind::radio);
    case EControlKind::groupBox: return std::make_unique<CButton>(EButtonKind::groupBox);
    case EControlKind::dropDownList: return std::make_unique<CComboBox>(false);
    case EControlKind::dropDownCombo: return std::make_unique<CComboBox>(true);
    case EControlKind::listView: return std::make_unique<CListCtrl>();
    case EControlKind::trackbar: return std::make_unique<CSliderCtrl>();
    case EControlKind::progress: return std::make_unique<CProgressCtrl>();
    case EControlKind::tree: return std::make_unique<CTreeCtrl>();
    case EControlKind::staticText: return std::make_unique<CStatic>();
    case EControlKind::custom: break;
    }
    // Only a custom row gets here. The switch has no default label, so a compiler can warn when a
    // new kind has no case.
    return std::make_unique<CWnd>();
}

// The kind of a control that shows its text as a label, if it is one; a drop-down list counts
// as one whose label is any of its items.
std::optional<EControlKind> LabelKind(const CWnd& control)
{
    // Edits, editable combo boxes, list views and the other kinds end at nullopt, so FitLabels
    // never widens them for their content, though it may still move them.
    if (dynamic_cast<const CStatic*>(&control))
        return EControlKind::staticText;
    if (const auto* button = dynamic_cast<const CButton*>(&control))
        switch (button->GetKind())
        {
        case EButtonKind::push: return EControlKind::pushButton;
        case EButtonKind::defaultPush: return EControlKind::defaultButton;
        case EButtonKind::checkBox: return EControlKind::checkBox;
        case EButtonKind::radio: return EControlKind::radioButton;
        case EButtonKind::groupBox: return EControlKind::groupBox;
        }
    if (const auto* combo = dynamic_cast<const CComboBox*>(&control); combo && !combo->IsEditable())
        return EControlKind::dropDownList;
    return std::nullopt;
}

std::string Trimmed(const std::string& text)
{
    // Strips spaces and tabs only. A text of nothing else comes back empty, which the numeric
    // exchanges refuse; a line break stays in and makes the parse stop early.
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The standard refusals of a field that does not parse.
constexpr const char* refuseInteger = "Please enter an integer.";
constexpr const char* refuseUnsigned = "Enter a positive integer.";
constexpr const char* refuseNumber = "Please enter a number.";

void Refuse(CDataExchange* dx, const char* text)
{
    AppMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
    dx->Fail();
}

// Reads the control's text on saving, or writes the formatted value on loading; returns the
// control when there is work to do and the exchange has not failed.
CWnd* TextControl(CDataExchange* dx, int id)
{
    // After a failure PrepareCtrl must not run again: it would replace the last control, which is
    // the one the refusal sent the focus back to.
    if (dx->Failed())
        return nullptr;
    return dx->PrepareCtrl(id);
}

// The turn of an unseen modal run: nothing comes from a user, so it waits for the next post or
// the next timer (a post wakes it at once).
void WaitUnseen(CMessageQueue& queue, CClock& clock)
{
    // The cap brings the modal loop back at least every 100 ms even when no timer is set. A timer
    // due in 30 ms shortens the wait to 30; one due in 5000 leaves it at 100.
    constexpr UINT64 longestWaitMs = 100;
    const std::optional<UINT64> due = queue.NextTimerDue(clock);
    queue.WaitForMessage(static_cast<DWORD>(std::min(due.value_or(longestWaitMs), longestWaitMs)));
}
} // namespace

LONG DluToPixelsX(int x, int baseUnitX)
{
    return Scale(x, baseUnitX, 4);
}

LONG DluToPixelsY(int y, int baseUnitY)
{
    return Scale(y, baseUnitY, 8);
}

CRect DluToPixels(const SDluRect& r, CSize base)
{
    // The width and height are converted on their own and added to the rounded corner, so controls
    // of equal size in the template stay equal in pixels wherever they stand. With base 6, x = 1
    // and cx = 1 give left 2 and right 4, while converting the right edge itself would give 3.
    const LONG left = DluToPixelsX(r.x, base.cx), top = DluToPixelsY(r.y, base.cy);
    return CRect(left, top, left + DluToPixelsX(r.cx, base.cx), top + DluToPixelsY(r.cy, base.cy));
}

// ---- data exchange

CWnd* CDataExchange::PrepareCtrl(int id)
{
    // A missing control is remembered as null too, so a later Fail marks the exchange failed
    // without moving the focus to a control prepared earlier.
    m_lastControl = m_pDlgWnd ? m_pDlgWnd->GetDlgItem(id) : nullptr;
    return m_lastControl;
}

void CDataExchange::Fail()
{
    m_failed = true;
    if (m_pDlgWnd && m_lastControl)
        m_pDlgWnd->GotoDlgCtrl(m_lastControl);
}

// One value and its text control: the value's text is shown in the control, or, when saving,
// save reads the control's text back into the value (refusing what it cannot take).
template <class Show, class Save>
static void ExchangeText(CDataExchange* dx, int id, Show show, Save save)
{
    // No control, or an exchange that has already failed, means neither callback runs: on saving,
    // the value keeps what it had.
    CWnd* control = TextControl(dx, id);
    if (!control)
        return;
    if (dx->m_bSaveAndValidate)
        save(*control);
    else
        control->SetWindowText(show());
}

void DDX_Text(CDataExchange* dx, int id, std::string& value)
{
    ExchangeText(
        dx, id, [&] { return value; },
        [&](CWnd& control) { value = control.GetWindowText(); });
}

void DDX_Text(CDataExchange* dx, int id, int& value)
{
    ExchangeText(
        dx, id, [&] { return FormatString("%d", value); },
        [&](CWnd& control) {
            const std::string text = Trimmed(control.GetWindowText());
            char* end = nullptr;
            errno = 0;
            const long long n = text.empty() ? 0 : std::strtoll(text.c_str(), &end, 10);
            // The empty test must come first, since end is still null then and may not be read.
            // Text left after the digits, as in "12abc", is refused. Parsing in 64 bits lets the
            // range test catch 3000000000, which would not fit an int. A refusal leaves value as
            // it was.
            if (text.empty() || *end != '\0' || errno == ERANGE || n < INT32_MIN || n > INT32_MAX)
                return Refuse(dx, refuseInteger);
            value = static_cast<int>(n);
        });
}

// The unsigned number in the control, or nothing after a refusal.
static std::optional<unsigned long long> SavedUnsigned(CDataExchange* dx, CWnd& control, unsigned long long maximum)
{
    const std::string text = Trimmed(control.GetWindowText());
    char* end = nullptr;
    errno = 0;
    // strtoull would take "-1" as the largest number: a sign is refused before it.
    const bool digits = !text.empty() && text[0] != '-';
    const unsigned long long n = digits ? std::strtoull(text.c_str(), &end, 10) : 0;
    // When digits is false nothing was parsed and end is null, so that test has to stay first. The
    // maximum does the work for 32 bits, where 4294967296 is refused; for 64 bits no result can
    // exceed it, and ERANGE is what reports the overflow.
    if (!digits || *end != '\0' || errno == ERANGE || n > maximum)
    {
        Refuse(dx, refuseUnsigned);
        return std::nullopt;
    }
    return n;
}

void DDX_Text(CDataExchange* dx, int id, DWORD& value)
{
    ExchangeText(
        dx, id, [&] { return FormatString("%lu", static_cast<unsigned long>(value)); },
        [&](CWnd& control) {
            if (const auto n = SavedUnsigned(dx, control, UINT32_MAX))
                value = static_cast<DWORD>(*n);
        });
}

void DDX_Text(CDataExchange* dx, int id, ULONGLONG& value)
{
    ExchangeText(
        dx, id, [&] { return FormatString("%llu", static_cast<unsigned long long>(value)); },
        [&](CWnd& control) {
            if (const auto n = SavedUnsigned(dx, control, UINT64_MAX))
                value = *n;
        });
}

void DDX_Text(CDataExchange* dx, int id, double& value)
{
    ExchangeText(
        dx, id, [&] { return FormatString("%.15g", value); },
        [&](CWnd& control) {
            const std::string text = Trimmed(control.GetWindowText());
            char* end = nullptr;
            const double n = text.empty() ? 0.0 : std::strtod(text.c_str(), &end);
            // strtod also accepts "inf" and "nan" and returns an infinity for a number that is too
            // large. The isfinite test refuses these, so errno is not needed here.
            if (text.empty() || *end != '\0' || !std::isfinite(n))
                return Refuse(dx, refuseNumber);
            value = n;
        });
}

void DDX_Radio(CDataExchange* dx, int id, int& value)
{
    if (dx->Failed() || !dx->m_pDlgWnd)
        return;
    CWnd* first = dx->PrepareCtrl(id);
    if (!first)
        return;
    const std::vector<CWnd*>& siblings = dx->m_pDlgWnd->GetChildren();
    auto it = std::find(siblings.begin(), siblings.end(), first);
    // Set only once the first button is found, so a missing group leaves value alone, while a
    // group with nothing checked gives -1.
    if (dx->m_bSaveAndValidate)
        value = -1;
    for (int index = 0; it != siblings.end(); ++it, ++index)
    {
        auto* radio = dynamic_cast<CButton*>(*it);
        // The group ends at the first child that is not a radio button or that starts a new group
        // with WS_GROUP. The first button may carry WS_GROUP itself, hence the index test. When
        // loading, value 1 in a group of three checks the second and clears the other two; -1
        // clears them all.
        if (!radio || radio->GetKind() != EButtonKind::radio || (index > 0 && ((*it)->GetStyle() & WS_GROUP)))
            break;
        if (!dx->m_bSaveAndValidate)
            radio->SetCheck(index == value ? BST_CHECKED : BST_UNCHECKED);
        else if (radio->GetCheck() == BST_CHECKED)
            value = index;
    }
}

void DDX_Check(CDataExchange* dx, int id, int& value)
{
    if (dx->Failed())
        return;
    auto* button = dynamic_cast<CButton*>(dx->PrepareCtrl(id));
    if (!button)
        return;
    if (dx->m_bSaveAndValidate)
        value = button->GetCheck();
    else
        button->SetCheck(value);
}

// ---- dialogs

const MessageEntry<CDialog> CDialog::messageMap[] = {
    MapCommand<CDialog>(IDOK, &CDialog::OnOKCommand),
    MapCommand<CDialog>(IDCANCEL, &CDialog::OnCancelCommand),
};

// The template is held by reference, not copied, so the table must outlive the dialog.
CDialog::CDialog(const SDialogTemplate& dialogTemplate, CWnd* parent) : m_template(dialogTemplate), m_owner(parent)
{
}

CDialog::~CDialog()
{
    // Runs while the members still exist, so the control objects are alive as the window goes.
    // Overrides in a derived class no longer take part at this point.
    DestroyWindow();
}

BOOL CDialog::OnWndMsg(UINT message, WPARAM w, LPARAM l, LRESULT* result)
{
    // The dialog's own map is asked first, and CWnd sees only what it did not handle. The entries
    // for IDOK and IDCANCEL lead to the virtual OnOK and OnCancel, so a derived dialog overrides
    // those and needs no map entry of its own.
    return DispatchMessageMap(*this, messageMap, message, w, l, result) || CWnd::OnWndMsg(message, w, l, result);
}

LRESULT CDialog::DefWindowProc(UINT message, WPARAM w, LPARAM l)
{
    // Closing takes the same path as the Cancel button, so an overridden OnCancel decides about
    // both.
    if (message == WM_CLOSE)
        return SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    return CWnd::DefWindowProc(message, w, l);
}

std::unique_ptr<CWnd> CDialog::CreateControl(const SControlTemplate& row)
{
    return MakeControl(row.kind);
}

BOOL CDialog::CreateFromTemplate()
{
    if (IsWindow())
        return TRUE;
    // Fitting stays off while the controls are being made: a text set now would push aside only
    // the siblings that already exist, and those created later would land in their unmoved places.
    // The cached widths go too, as they belong to the font of the earlier creation.
    m_fitsLabels = false;
    m_itemWidths.clear();
    // Must come before the first MapDialogRect, which converts with these units.
    m_baseUnits = CurrentUiBackend()->DialogBaseUnits();
    const CRect frame = MapDialogRect({0, 0, m_template.cx, m_template.cy});
    if (!CreateChild(nullptr, m_template.id, frame, m_template.caption ? m_template.caption : "", m_template.style))
        return FALSE;
    m_controls.clear();
    for (const SControlTemplate& t : m_template.controls)
    {
        std::unique_ptr<CWnd> control = CreateControl(t);
        // One control that cannot be created undoes the whole dialog, so callers see either a
        // complete dialog or none.
        if (!control->CreateChild(this, static_cast<UINT>(t.id), MapDialogRect(t.rect), t.text ? t.text : "", t.style))
        {
            DestroyWindow();
            return FALSE;
        }
        m_controls.push_back(std::move(control));
    }
    // Recorded before fitting, because FitLabels adds to it whatever width the labels take.
    m_minimumSize = frame.Size();
    m_fitsLabels = true;
    FitLabels(GetChildren());
    return TRUE;
}

void CDialog::OnChildTextChanged(CWnd& child)
{
    FitLabels({&child});
}

void CDialog::FitLabels(const std::vector<CWnd*>& controls)
{
    if (!m_fitsLabels || !IsWindow())
        return;
    std::shared_ptr<IUiBackend> backend = CurrentUiBackend();
    struct SGrowth
    {
        CWnd* control;
        LONG left, right, by;
    };
    std::vector<SGrowth> growths;
    // First pass: measure, and note how much each control lacks. Nothing moves yet, so the
    // rectangles read here all belong to the same layout.
    for (CWnd* control : controls)
    {
        const std::optional<EControlKind> kind = LabelKind(*control);
        if (!kind)
            continue;
        const CRect r = control->GetWindowRect();
        LONG needed = 0;
        if (const auto* list = dynamic_cast<const CComboBox*>(control))
        {
            // Each item once: a list grows by one item at a time.
            for (int i = 0; i < list->GetCount(); ++i)
            {
                // The placeholder 0 is replaced only when the key is new, so each text is measured
                // once per list height. Without the cache, filling a list item by item would
                // measure the earlier items again at every insertion.
                const auto [at, added] = m_itemWidths.try_emplace({list->GetLBText(i), r.Height()}, 0);
                if (added)
                    at->second = backend->LabelWidth(*kind, at->first.first, r.Height());
                needed = std::max(needed, at->second);
            }
        }
        else if (const std::string text = control->GetWindowText(); !text.empty())
            needed = backend->LabelWidth(*kind, text, r.Height());
        // Controls only grow: a shorter text later leaves the width as it is.
        if (needed > r.Width())
            growths.push_back({control, r.left, r.right, needed - r.Width()});
    }
    if (growths.empty())
        return;
    // Everything from a place on moves right by the sum of the breaks up to it; each widened
    // control gets a break at its old right edge unless breaks within its width give it room
    // already. Columns stay lined up: one break serves every row.
    std::sort(growths.begin(), growths.end(), [](const SGrowth& a, const SGrowth& b) { return a.right < b.right; });
    std::vector<std::pair<LONG, LONG>> breaks;
    const auto shiftAt = [&](LONG x) {
        LONG shift = 0;
        for (const auto& [at, by] : breaks)
            if (at <= x)
                shift += by;
        return shift;
    };
    // Going by right edge, each control counts the breaks already inside its span and adds only
    // what is missing. Say A spans 10 to 50 and lacks 20, and B spans 10 to 60 and lacks 30: A
    // sets a break of 20 at 50, and B finds that room and adds 10 at 60. A control starting at 55
    // then moves by 20, one starting at 60 by 30.
    for (const SGrowth& g : growths)
        if (const LONG room = shiftAt(g.right) - shiftAt(g.left); room < g.by)
            breaks.emplace_back(g.right, g.by - room);
    // A group box stretches over the breaks it reaches across (its own growth among them); any
    // other control keeps its width and takes its own growth.
    for (CWnd* child : GetChildren())
    {
        const CRect r = child->GetWindowRect();
        LONG growth = 0;
        for (const SGrowth& g : growths)
            if (g.control == child)
                growth = g.by;
        const auto* button = dynamic_cast<const CButton*>(child);
        const bool group = button && button->GetKind() == EButtonKind::groupBox;
        const LONG left = r.left + shiftAt(r.left);
        // A group box already has its own growth in the shift of its right edge, so adding growth
        // again would count it twice. In the example above, A ends at 10 + 40 + 20 = 70 and B at
        // 10 + 50 + 30 = 90.
        const LONG right = group ? r.right + shiftAt(r.right) : left + r.Width() + growth;
        if (left != r.left || right != r.right)
            child->MoveWindow(CRect(left, r.top, right, r.bottom));
    }
    const CRect frame = GetWindowRect();
    // Only breaks within the old width widen the dialog. The minimum size grows by the same
    // amount, so the user cannot shrink the dialog back over its moved controls.
    if (const LONG wider = shiftAt(frame.Width()); wider > 0)
    {
        MoveWindow(CRect(frame.left, frame.top, frame.right + wider, frame.bottom));
        m_minimumSize.cx += wider;
    }
}

INT_PTR CDialog::DoModal()
{
    std::shared_ptr<IUiBackend> backend = CurrentUiBackend();
    m_lackedDisplay = false;
    const bool shown = backend->CanShowWindows();
    if (!shown && NeedsAnswer())
    {
        m_lackedDisplay = true;
        return IDCANCEL;
    }
    // Reset before creation, so that an EndDialog called from OnInitDialog counts for this run and
    // a dialog object can be run again.
    m_ended = false;
    m_result = IDCANCEL;
    if (!CreateFromTemplate())
        return -1;
    m_unseen = !shown;
    // OnInitDialog has to run first: it may set the focus itself, and returning FALSE also keeps
    // the focus from being placed below.
    const BOOL focusFirst = OnInitDialog() && !GetFocus();
    // A dialog that sizes itself while it opens (a viewer the caller gives its size) lays itself
    // out for that size: the user may go back to it.
    const CSize opened = GetClientRect().Size();
    // Each direction is taken separately: made at 300 × 200 and opened at 250 × 260, the minimum
    // becomes 250 × 200.
    m_minimumSize = CSize(std::min(m_minimumSize.cx, opened.cx), std::min(m_minimumSize.cy, opened.cy));
    if (focusFirst)
        for (CWnd* child : GetChildren())
            if (child->IsWindowVisible() && child->IsWindowEnabled() && (child->GetStyle() & WS_TABSTOP))
            {
                child->SetFocus();
                break;
            }
    std::shared_ptr<CMessageQueue> queue = CMessageQueue::ForThisThread();
    // A dialog ended during OnInitDialog is never shown; DialogOpened and DialogClosed are then
    // both skipped, which keeps them paired.
    if (!m_ended)
    {
        if (shown)
            backend->DialogOpened(*this);
        // Posted messages first, then timers and the user's turn by turns: a timer whose handler
        // takes longer than its period must not keep the user (and the window's drawing) waiting.
        bool userTurn = false;
        while (!m_ended)
        {
            // Going back to the loop's condition after every message lets an EndDialog in a
            // handler stop the run before the next message is delivered.
            if (queue->DispatchOne())
                continue;
            // After a round of timers userTurn is set, so the next pass without posted messages
            // skips them and reaches the user's events, even if another timer is already due.
            if (!userTurn && queue->DispatchDueTimers(backend->Clock()))
            {
                userTurn = true;
                continue;
            }
            userTurn = false;
            if (shown)
                backend->PumpEvents(*this, *queue);
            else
                WaitUnseen(*queue, backend->Clock());
        }
        if (shown)
            backend->DialogClosed(*this);
    }
    m_unseen = false;
    // The window goes before the control objects it refers to. Pointers bound with DDX_Control
    // dangle once m_controls is cleared, so results must be copied into plain members before the
    // run ends.
    DestroyWindow();
    m_controls.clear();
    // A display lost during the run ends it as Cancel too.
    m_lackedDisplay = shown && m_result == IDCANCEL && NeedsAnswer() && !backend->CanShowWindows();
    return m_result;
}

void CDialog::HoldFinalFrame(DWORD milliseconds)
{
    if (m_unseen)
        return;
    CurrentUiBackend()->HoldFrame(*this, milliseconds);
}

void CDialog::ShowNow()
{
    if (!m_unseen && IsWindow())
        CurrentUiBackend()->ShowNow(*this);
}

void CDialog::EndDialog(int result)
{
    // Only records the outcome. The modal loop stops after the current handler returns, so that
    // handler can still use the controls, and a second call before then replaces the result.
    m_result = result;
    m_ended = true;
}

BOOL CDialog::UpdateData(BOOL saveAndValidate)
{
    // Fields are stored one by one: after a refusal those exchanged earlier already hold their new
    // values, while the refused one and the DDX fields after it keep the old.
    CDataExchange dx(this, saveAndValidate);
    DoDataExchange(&dx);
    return !dx.Failed();
}

BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK()
{
    if (UpdateData(TRUE))
        EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

void CDialog::SetDlgItemText(int id, const std::string& text)
{
    if (CWnd* control = GetDlgItem(id))
        control->SetWindowText(text);
}

std::string CDialog::GetDlgItemText(int id) const
{
    CWnd* control = GetDlgItem(id);
    return control ? control->GetWindowText() : std::string();
}

void CDialog::CheckDlgButton(int id, int state)
{
    if (auto* button = GetControl<CButton>(id))
        button->SetCheck(state);
}

int CDialog::IsDlgButtonChecked(int id) const
{
    auto* button = GetControl<CButton>(id);
    return button ? button->GetCheck() : BST_UNCHECKED;
}

void CDialog::CheckRadioButton(int first, int last, int id)
{
    // Relies on the ids being consecutive; ids in between that belong to no button are skipped.
    // With an id outside first..last every button in the range is cleared.
    for (int i = first; i <= last; ++i)
        CheckDlgButton(i, i == id ? BST_CHECKED : BST_UNCHECKED);
}

int CDialog::GetCheckedRadioButton(int first, int last) const
{
    for (int i = first; i <= last; ++i)
        if (IsDlgButtonChecked(i) == BST_CHECKED)
            return i;
    return 0;
}

void CDialog::GotoDlgCtrl(CWnd* control)
{
    if (!control)
        return;
    control->SetFocus();
    if (auto* edit = dynamic_cast<CEdit*>(control))
        edit->SetSel(0, -1);
}

void CDialog::UserPress(CWnd& control)
{
    // Both the id and the kind must match: a check box that happened to have the id IDCANCEL would
    // still take the focus in the usual way, with the checks that brings.
    const auto* button = dynamic_cast<const CButton*>(&control);
    const bool cancel = button && static_cast<int>(control.GetDlgCtrlID()) == IDCANCEL &&
                        (button->GetKind() == EButtonKind::push || button->GetKind() == EButtonKind::defaultPush);
    if (cancel)
        control.SetFocusUnnoticed();
    else
        control.SetFocus();
}

int CDialog::GetDefaultButtonId() const
{
    // Read from the template rather than from the live controls, so it works before the dialog is
    // created; the first such row wins.
    for (const SControlTemplate& t : m_template.controls)
        if (t.kind == EControlKind::defaultButton)
            return t.id;
    return IDOK;
}
