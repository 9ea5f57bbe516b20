#pragma once
// The end of filling a drop-down list of names, shared by the connection dialogs.

#include <string>

#include "platform/ui/Controls.h"

// An empty list gets its empty-list text. The preferred name is made current when listed;
// otherwise the item that was current before the fill (remembered), or the first, and the
// preferred name becomes its text (empty for the empty-list text).
void SelectPreferredName(CComboBox& list, int remembered, const char* emptyText, std::string& preferred);
