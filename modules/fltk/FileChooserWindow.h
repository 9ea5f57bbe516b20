#pragma once
// What the module does to the window of a file chooser while it runs. FLTK's
// Fl_Native_File_Chooser opens and runs that window itself: GTK's chooser where FLTK finds GTK 2
// (beside the 64-bit library), else FLTK's own (beside the 32-bit one). Once the window shows, the
// watch fits it into the screen's work area (GTK's opens at the size it last had, which the user's
// settings keep, maybe from a larger screen) and gives it the keyboard, which without a window
// manager nobody else would: GTK's took no key then, however often its fields were clicked. So
// too each chooser's question whether to replace a file when it opens, and the chooser again when
// the question closes. In FLTK's own chooser it keeps a name typed into the emptied name field as
// typed, in the folder the chooser shows.

#include <FL/Fl_Window.H>

#include <string>

class Fl_Input;
class Fl_Widget;

class CChooserWatch
{
public:
    // Watches for the chooser window of the title, from the next round of the chooser's loop on;
    // FLTK's window gets the keyboard through the function given.
    CChooserWatch(std::string title, void (*takeKeyboard)(Fl_Window*));
    ~CChooserWatch();
    CChooserWatch(const CChooserWatch&) = delete;
    CChooserWatch& operator=(const CChooserWatch&) = delete;

private:
    struct SGtk;

    static void OnFltkRound(void* self);
    static int OnGtkRound(void* self);
    static void OnNameChanged(Fl_Widget* widget, void* self);

    std::string m_title;
    void (*m_takeKeyboard)(Fl_Window*);
    // FLTK's chooser: its window, the window in front that was last given the keyboard, its name
    // field and the chooser's own handling of it.
    Fl_Window* m_fltkWindow = nullptr;
    Fl_Window* m_fltkKeyboardAt = nullptr;
    Fl_Input* m_name = nullptr;
    void (*m_nameCallback)(Fl_Widget*, void*) = nullptr;
    void* m_nameData = nullptr;
    void* m_fltkChooser = nullptr; // the Fl_File_Chooser
    // GTK's chooser: the library FLTK loaded and the timer in GTK's loop; whether the chooser
    // stands within the screen, and the X window last given the keyboard.
    SGtk* m_gtk = nullptr;
    unsigned m_gtkSource = 0;
    int m_gtkFitRounds = 0;
    bool m_gtkFitted = false;
    unsigned long m_gtkKeyboardAt = 0;
};
