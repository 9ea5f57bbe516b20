/*
 * Carries a description into a control's widget and the user's actions back out as events.
 * CFltkDialog::Sync calls Apply for each control; it sets geometry, visibility and enabled state,
 * then leaves the content to the derived class's ApplyKind. In the other direction, Report fills
 * an event with the control's id and queues it in the dialog. MakeFltkControl picks the family by
 * kind.
 */
#include "FltkControls.h"

#include <FL/Fl_Window.H>

#include <algorithm>
#include <utility>

#include "FltkDialog.h"
#include "FltkLabels.h"

void CFltkControl::Apply(const ZunaUiControl& c)
{
    Fl_Widget* w = Widget();
    // A drop-down's described height includes its dropped part, so the field itself gets at most
    // comboFieldHeight.
    const int height = (m_kind == ZUNA_UI_DROP_DOWN_LIST || m_kind == ZUNA_UI_DROP_DOWN_COMBO)
                           ? std::min(c.height, comboFieldHeight)
                           : c.height;
    if (w->x() != c.x || w->y() != c.y || w->w() != c.width || w->h() != height)
    {
        w->resize(c.x, c.y, std::max(c.width, 1), std::max(height, 1));
        // Resizing a widget does not repaint the area it leaves, so the whole window is redrawn.
        if (w->window())
            w->window()->redraw();
    }
    const bool visible = c.flags & ZUNA_UI_VISIBLE;
    if (visible != (w->visible() != 0))
        visible ? w->show() : w->hide();
    const bool enabled = c.flags & ZUNA_UI_ENABLED;
    if (enabled != (w->active() != 0))
        enabled ? w->activate() : w->deactivate();
    // Stored before ApplyKind, so the kind's code already finds the new state.
    m_flags = c.flags;
    m_check = c.check;
    ApplyKind(c);
}

bool CFltkControl::TakesFocus()
{
    return KindTakesFocus(m_kind) && Widget()->visible() && Widget()->active();
}

void CFltkControl::FocusFromModel()
{
    Widget()->take_focus();
}

void CFltkControl::RestoreFocus()
{
    Widget()->take_focus();
}

void CFltkControl::Report(uint32_t type, int32_t index, uint64_t handle, const char* text)
{
    SQueuedEvent e;
    e.event.type = type;
    e.event.id = m_id;
    e.event.index = index;
    e.event.handle = handle;
    if (text)
        e.text = text;
    // A blocked dialog drops the event; otherwise a focus change not yet reported is queued ahead
    // of it.
    m_dialog.Queue(std::move(e));
}

std::string ItemText(const ZunaUiItem& item, int column)
{
    return column < item.textCount && item.texts[column] ? item.texts[column] : "";
}

std::unique_ptr<CFltkControl> MakeFltkControl(CFltkDialog& dialog, const ZunaUiControl& c)
{
    switch (c.kind)
    {
    case ZUNA_UI_STATIC:
    case ZUNA_UI_GROUP_BOX: return MakeTextControl(dialog, c);
    case ZUNA_UI_BUTTON:
    case ZUNA_UI_DEFAULT_BUTTON:
    case ZUNA_UI_CHECK_BOX:
    case ZUNA_UI_RADIO: return MakeButtonControl(dialog, c);
    case ZUNA_UI_EDIT:
    case ZUNA_UI_HTML: return MakeEditControl(dialog, c);
    case ZUNA_UI_DROP_DOWN_LIST:
    case ZUNA_UI_DROP_DOWN_COMBO: return MakeDropDownControl(dialog, c);
    case ZUNA_UI_LIST_VIEW:
    case ZUNA_UI_TREE: return MakeListControl(dialog, c);
    case ZUNA_UI_TRACKBAR:
    case ZUNA_UI_PROGRESS: return MakeRangeControl(dialog, c);
    // The canvas, and also any kind not listed above.
    default: return MakeCanvasControl(dialog, c);
    }
}
