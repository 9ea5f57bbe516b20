#pragma once
// A dialog whose controls follow its size, as the UI kit's resizable dialogs do: each corner of
// an anchored control keeps its place relative to a point of the dialog given in percent of its
// size (0, 0 the top-left corner, 100, 100 the bottom-right one).

#include <vector>

#include "platform/ui/Dialog.h"

class CResizableDialog : public CDialog
{
public:
    using CDialog::CDialog;

    // Anchors the control as it stands now in the dialog as it stands now.
    void AddAnchor(int id, CSize topLeft, CSize bottomRight);

protected:
    BOOL OnWndMsg(UINT message, WPARAM w, LPARAM l, LRESULT* result) override;

private:
    struct SAnchor
    {
        int id;
        CSize topLeft;
        CSize bottomRight;
        CRect start;
        CSize dialogStart;
    };
    std::vector<SAnchor> m_anchors;
};
