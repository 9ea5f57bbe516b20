#include "dialogs/NameList.h"

void SelectPreferredName(CComboBox& list, int remembered, const char* emptyText, std::string& preferred)
{
    if (list.GetCount() == 0)
        list.AddString(emptyText);
    const int preferredIndex = list.FindStringExact(-1, preferred);
    if (preferredIndex != CB_ERR)
    {
        list.SetCurSel(preferredIndex);
        preferred = list.GetLBText(preferredIndex);
        return;
    }
    const int index = remembered < 0 || remembered >= list.GetCount() ? 0 : remembered;
    list.SetCurSel(index);
    preferred = list.GetLBText(index);
    if (preferred == emptyText)
        preferred.clear();
}
