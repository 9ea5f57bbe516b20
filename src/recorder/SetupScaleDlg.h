#pragma once
// The modal dialog "Setup Scale Values": both value scales and the time range of the chart,
// edited by hand. Values are taken as entered; the chart keeps itself safe from reversed or
// empty ranges.

#include <string>

#include "platform/ui/Dialog.h"

class CGraphWnd;

class CSetupScaleDlg : public CDialog
{
public:
    static constexpr UINT IDD = 1032;
    static constexpr int IDC_LEFT_MAX = 1250;
    static constexpr int IDC_LEFT_MIN = 1251;
    static constexpr int IDC_TIME_START = 1252;
    static constexpr int IDC_TIME_END = 1253;
    static constexpr int IDC_RIGHT_MAX = 1254;
    static constexpr int IDC_RIGHT_MIN = 1255;
    static constexpr int IDC_TIME_END_UNIT = 1298;
    static constexpr int IDC_TIME_START_UNIT = 1386;

    explicit CSetupScaleDlg(CWnd* parent = nullptr);

    // The unit goes beside both time fields.
    void SetValues(double leftMin, double leftMax, BOOL leftEnabled, double rightMin, double rightMax,
                   BOOL rightEnabled, DWORD timeStart, DWORD timeEnd, const std::string& timeUnit);
    void GetValues(double& leftMin, double& leftMax, double& rightMin, double& rightMax, DWORD& timeStart,
                   DWORD& timeEnd) const;

    // The edits of a scale that is not enabled are disabled.
    BOOL OnInitDialog() override;

protected:
    void DoDataExchange(CDataExchange* dx) override;

private:
    // What the edits of one value scale show; they take no input when the scale is not enabled.
    struct SScale
    {
        double max = 0;
        double min = 0;
        BOOL enabled = 1;
    };
    // The edits of a scale and the scale they show.
    struct SScaleEdits
    {
        int maxId;
        int minId;
        SScale CSetupScaleDlg::*scale;
    };
    static const SScaleEdits scaleEdits[];

    SScale m_left;
    SScale m_right;
    DWORD m_timeEnd = 0;
    DWORD m_timeStart = 0;
    std::string m_timeStartUnit;
    std::string m_timeEndUnit;
};

// Runs the dialog on the chart's time range, scales and shown axes (an axis not shown gets
// disabled edits); on OK the chart takes the new ranges and is repainted. TRUE on OK.
BOOL EditGraphScaleValues(CGraphWnd& graph, CWnd* parent);
