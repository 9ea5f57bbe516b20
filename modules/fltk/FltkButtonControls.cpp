// The buttons of a dialog: push buttons, the default button, check boxes and radio buttons.

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Return_Button.H>
#include <FL/Fl_Round_Button.H>

#include <memory>
#include <string>

#include "FltkControls.h"
#include "FltkLabels.h"

namespace
{
// The library owns the check state: a click only reports, the next sync shows the result.
class CButtonControl : public CFltkControl
{
public:
    CButtonControl(CFltkDialog& d, const ZunaUiControl& c) : CFltkControl(d, c)
    {
        switch (c.kind)
        {
        case ZUNA_UI_DEFAULT_BUTTON: m_button = std::make_unique<CMnemonic<Fl_Return_Button>>(); break;
        case ZUNA_UI_CHECK_BOX: m_button = std::make_unique<CMnemonic<Fl_Check_Button>>(); break;
        case ZUNA_UI_RADIO: m_button = std::make_unique<CMnemonic<Fl_Round_Button>>(); break;
        default: m_button = std::make_unique<CMnemonic<Fl_Button>>(); break;
        }
        m_button->type(FL_NORMAL_BUTTON);
        m_button->when(FL_WHEN_RELEASE);
        m_button->callback([](Fl_Widget*, void* self) { static_cast<CButtonControl*>(self)->Report(ZUNA_UI_EVENT_CLICK); },
                           this);
        if (c.kind == ZUNA_UI_CHECK_BOX || c.kind == ZUNA_UI_RADIO)
            m_button->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_CLIP);
    }
    Fl_Widget* Widget() override { return m_button.get(); }

protected:
    void ApplyKind(const ZunaUiControl& c) override
    {
        StoreLabel(*m_button, m_label, c.text);
        // While the button is held down FLTK shows the press in value() and reports the click at
        // the release only if value() still differs from the state before the press: a sync in
        // between would take the press back and the click would be lost.
        if ((m_kind == ZUNA_UI_CHECK_BOX || m_kind == ZUNA_UI_RADIO) && Fl::pushed() != m_button.get())
        {
            const int value = c.check != 0;
            if (m_button->value() != value)
                m_button->value(value);
        }
    }

private:
    std::unique_ptr<Fl_Button> m_button;
    std::string m_label;
};
} // namespace

std::unique_ptr<CFltkControl> MakeButtonControl(CFltkDialog& dialog, const ZunaUiControl& c)
{
    return std::make_unique<CButtonControl>(dialog, c);
}
