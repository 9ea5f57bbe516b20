#pragma once
// Reading a drop-down list's items in the dialog tests.

#include <string>
#include <vector>

#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"

inline std::vector<std::string> ComboItems(const CComboBox& list)
{
    std::vector<std::string> items;
    for (int i = 0; i < list.GetCount(); ++i)
        items.push_back(list.GetLBText(i));
    return items;
}

// The items of the open dialog's list id, read on the dialog's side through the scripted backend.
template <class BackendScope>
void ReadComboItems(BackendScope& ui, int id, std::vector<std::string>& items)
{
    ui->Do([id, &items](CDialog& dialog) {
        if (auto* list = dialog.GetControl<CComboBox>(id))
            items = ComboItems(*list);
    });
}
