#pragma once
// Message boxes that library code shows. A handler that a host (or a test) installs answers
// every box; without one the box goes to the UI backend, whose no-display form writes the text
// to the library's log and answers as nobody there would (UnattendedMessageBoxAnswer).

#include <array>
#include <functional>
#include <string>

#include "platform/Types.h"

// Buttons
constexpr UINT MB_OK = 0x00000000;
constexpr UINT MB_OKCANCEL = 0x00000001;
constexpr UINT MB_ABORTRETRYIGNORE = 0x00000002;
constexpr UINT MB_YESNOCANCEL = 0x00000003;
constexpr UINT MB_YESNO = 0x00000004;
constexpr UINT MB_RETRYCANCEL = 0x00000005;
constexpr UINT MB_TYPEMASK = 0x0000000F;
// Icons
constexpr UINT MB_ICONHAND = 0x00000010;
constexpr UINT MB_ICONERROR = MB_ICONHAND;
constexpr UINT MB_ICONSTOP = MB_ICONHAND;
constexpr UINT MB_ICONQUESTION = 0x00000020;
constexpr UINT MB_ICONEXCLAMATION = 0x00000030;
constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
constexpr UINT MB_ICONASTERISK = 0x00000040;
constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;
constexpr UINT MB_ICONMASK = 0x000000F0;
// Default button
constexpr UINT MB_DEFBUTTON1 = 0x00000000;
constexpr UINT MB_DEFBUTTON2 = 0x00000100;
constexpr UINT MB_DEFBUTTON3 = 0x00000200;
constexpr UINT MB_DEFBUTTON4 = 0x00000300;
constexpr UINT MB_DEFMASK = 0x00000F00;

// Answers
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

using MessageBoxHandler = std::function<int(const std::string& text, const std::string& caption, UINT type)>;

// Installs a handler and returns the previous one; an empty handler restores the default.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);

// Shows a message box modally on the calling thread and returns the button pressed.
int MessageBox(const std::string& text, const std::string& caption, UINT type);

// The words of a box's buttons by answer (IDOK to IDNO); an empty one keeps the standard word.
using MessageBoxButtonTexts = std::array<std::string, 8>;
// A box that stands over its owner window (a window handle; null: over the dialog the calling
// thread runs) with button words of its own. An installed handler answers it as any box.
int MessageBox(HANDLE owner, const std::string& text, const std::string& caption, UINT type,
               const MessageBoxButtonTexts& buttons);

// The application's own message box: the caption is the application's title.
int AppMessageBox(const std::string& text, UINT type);
const std::string& ApplicationTitle();

// The answer of a box whose user just confirms its default button.
int DefaultMessageBoxAnswer(UINT type);
// The answer of a box that nobody can see: one that only informs (OK) is confirmed; one that
// asks is answered as declined (Cancel, else No, else Abort) unless it names a later default
// button, which its author chose as the safe one.
int UnattendedMessageBoxAnswer(UINT type);
