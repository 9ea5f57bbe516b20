#pragma once
// The modal progress dialog of a PLC program download: it starts the download from its
// initialisation, shows the worker's status texts and progress, offers Stop, and ends itself
// three seconds after the worker's end (its final text and disabled Stop on the screen
// meanwhile), with OK after a successful download, else Cancel. It needs no answer: without a
// display the download runs the same way unseen, without the pause. Stop shows at once that it
// was taken (Stop disabled, "Stopping Program Download") before it waits for the worker. A
// stopped or failed download ends with the bar where its transfer stopped: a full bar tells of
// a program sent whole.
// Escape and the close box stop the worker as Stop does before the dialog closes, so that the
// worker never outlives the window it posts to.

#include <string>

#include "dialogs/MappedDialog.h"
#include "dialogs/RunProgress.h"
#include "platform/ui/Controls.h"

class CProgramDownloadHandler;

namespace Orim2
{
class CProgramDownloadDlg : public CMappedDialog<CProgramDownloadDlg>
{
public:
    static constexpr UINT IDD = 5121;
    static constexpr int IDC_PERCENT = 5121;
    static constexpr int IDC_STOP = 5122;
    static constexpr int IDC_PROGRESS = 5123;
    static constexpr int IDC_STATUS = 5126;
    static constexpr int IDC_PROJECT = 5127;
    static constexpr DWORD k_EndPauseMs = 3000;

    explicit CProgramDownloadDlg(CWnd* parent = nullptr);
    ~CProgramDownloadDlg() override;

    void SetDownloadHandler(CProgramDownloadHandler* pHandler) { m_pHandler = pHandler; }
    void SetShowMessages(BOOL showMessages) { m_showMessages = showMessages; }
    void SetProjectPath(const std::string& path) { m_projectPath = path; }

    // The file name of a path with an extension of three characters; empty otherwise.
    static std::string GetProjectFileName(const std::string& path);

    BOOL OnInitDialog() override;
    bool NeedsAnswer() const override { return false; }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    // Escape and the close box: a stop, then the close.
    void OnCancel() override;

private:
    void OnStop();
    LRESULT OnDownloadStarted(WPARAM w, LPARAM l);
    LRESULT OnDownloadFinished(WPARAM w, LPARAM l);
    LRESULT OnDownloadProgress(WPARAM w, LPARAM l);
    LRESULT OnDownloadStatusText(WPARAM w, LPARAM l);
    void ShowProgress(int position, int perMille);
    static const MessageEntry<CProgramDownloadDlg> messageMap[];

    CProgramDownloadHandler* m_pHandler = nullptr;
    BOOL m_showMessages = FALSE;
    std::string m_projectPath;
    std::string m_statusText;
    std::string m_projectText;
    CProgressCtrl* m_pProgress = nullptr;
    std::string m_percentText;
    CButton* m_pStop = nullptr;
    // Where a stopped or failed transfer leaves the bar.
    CRunProgress m_progress;
};
} // namespace Orim2
