#pragma once
// The window of a run with progress: it starts the process through the manager when it opens,
// follows the worker's posted messages with a bar, a percentage and status texts, offers Stop,
// and closes itself 3000 ms (by the UI backend's clock) after the run finished, its final text
// and disabled Stop on the screen meanwhile: with OK when the run succeeded, else with Cancel.
// It needs no answer: without a display the run goes the same way unseen, without the wait.
//
// A run that failed or was stopped ends with the bar where it last stood short of its end: a
// full bar tells of a run that did its work.
//
// Escape or the close box while the worker runs ends the run as Stop does: the process is
// stopped and waited for before the dialog closes, so that nothing reads the report while the
// worker still writes it.

#include <string>

#include "dialogs/MappedDialog.h"
#include "dialogs/RunProgress.h"

class CParameterExportImportManager;

class CParameterExportImportProgressDlg : public CMappedDialog<CParameterExportImportProgressDlg>
{
public:
    static constexpr UINT IDD = 1066;
    static constexpr int IDC_STATUS_TEXT = 1247;
    static constexpr int IDC_HEADLINE = 1248;
    static constexpr int IDC_PERCENTAGE = 1328;
    static constexpr int IDC_STOP = 1335;
    static constexpr int IDC_PROGRESS = 1347;

    enum EProcessKind : LONG
    {
        KIND_EXPORT = 0,
        KIND_IMPORT = 1,
        KIND_CONVERSION = 2,
    };
    static constexpr DWORD k_CloseDelayMs = 3000;

    explicit CParameterExportImportProgressDlg(CWnd* parent = nullptr);
    ~CParameterExportImportProgressDlg() override;

    void SetProcessKind(LONG kind) { m_processKind = kind; }
    void SetManager(CParameterExportImportManager* pManager, BOOL showMessages);
    void SetCaptionText(const std::string& text) { m_captionText = text; }
    void SetFileName(const std::string& fileName) { m_fileName = fileName; }
    void SetConversionFileNames(const std::string& sourceFileName, const std::string& targetFileName);

    BOOL OnInitDialog() override;
    bool NeedsAnswer() const override { return false; }

    // The upper-cased last three characters of a name of at least four whose last dot has
    // exactly three after it; else empty.
    static std::string FileExtensionText(const std::string& fileName);

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void OnCancel() override;

private:
    LRESULT OnProcessStarted(WPARAM w, LPARAM l);
    LRESULT OnProcessFinished(WPARAM w, LPARAM l);
    LRESULT OnProcessProgress(WPARAM w, LPARAM l);
    LRESULT OnProcessStatusText(WPARAM w, LPARAM l);
    void OnStop();
    void StopProcess();
    void ResetProgress();
    void ShowProgress(int position, int perMille);
    // The data into the controls, then a repaint.
    void Refresh();
    static const MessageEntry<CParameterExportImportProgressDlg> messageMap[];

    LONG m_processKind = KIND_EXPORT;
    CParameterExportImportManager* m_pManager = nullptr;
    BOOL m_showMessages = FALSE;
    std::string m_captionText;
    std::string m_fileName;
    std::string m_sourceFileName;
    std::string m_targetFileName;
    std::string m_statusText;
    std::string m_headline;
    CProgressCtrl* m_pProgress = nullptr;
    std::string m_percentage;
    CButton* m_pStopButton = nullptr;
    bool m_finished = false;
    CRunProgress m_progress;
};
