#pragma once
// Reading and picking a drop-down list's items in the dialog tests.

#include <string>
#include <vector>

#include <gtest/gtest.h>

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

// The user picks the item with that text in the open dialog's list id.
template <class BackendScope>
void ChooseComboItem(BackendScope& ui, int id, const std::string& text)
{
    ui->Do([id, text](CDialog& dialog) {
        auto* list = dialog.GetControl<CComboBox>(id);
        ASSERT_NE(list, nullptr);
        const int index = list->FindStringExact(-1, text);
        ASSERT_NE(index, CB_ERR) << text << " not among " << testing::PrintToString(ComboItems(*list));
        list->UserSelect(index);
    });
}
