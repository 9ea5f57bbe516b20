#pragma once
// A message box of the library on the screen: its window (the buttons, the icon and the default
// button its type names, with the words the library gives the buttons), its text as the system
// lays it out, and its hold on its owner, which takes no input while the box runs. How the keys
// move in it and what the hold keeps back is FltkKeyboard.h's.

#include <cstdint>

class CFltkDialog;

// Runs the box over its owner, or over `top` where it has none (the dialog shown last; null: the
// middle of the screen), until it is answered; the answer, 1 (OK) to 7 (No), as the system counts.
int32_t RunMessageBox(const char* text, const char* caption, uint32_t type, const char* const* words,
                      CFltkDialog* owner, const CFltkDialog* top);
