/*
 * Keeps a drop-down list and the value chosen in it in step for the connection dialogs. A caller
 * adds its names and then lets SelectPreferredName settle the current item; TakeChosenName and
 * CurrentNumber read a later choice back. Nothing is kept between calls: results go into the
 * caller's reference parameters, and the fills add to what a list already holds, so emptying it
 * first is up to the caller.
 */
#include "dialogs/NameList.h"

#include <cstdlib>

#include "platform/StringFormat.h"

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
    // The index from before the fill may be -1 (no current item) or past the end: 3 in a list of
    // two becomes 0. Item 0 exists because an empty list was given its text above.
    const int index = remembered < 0 || remembered >= list.GetCount() ? 0 : remembered;
    list.SetCurSel(index);
    TakeChosenName(&list, emptyText, preferred);
}

bool TakeChosenName(const CComboBox* pList, const char* emptyText, std::string& name)
{
    if (!pList || pList->GetCurSel() < 0)
        return false;
    name = pList->GetLBText(pList->GetCurSel());
    if (name == emptyText)
        name.clear();
    return true;
}

void FillNodeIds(CComboBox& list)
{
    constexpr int lastNodeId = 127;
    for (int node = 1; node <= lastNodeId; ++node)
        list.AddString(FormatString("Node %i", node));
    list.SetCurSel(0);
}

bool CurrentNumber(const CComboBox* pList, size_t skip, unsigned long& number)
{
    if (!pList || pList->GetCurSel() < 0)
        return false;
    const std::string text = pList->GetLBText(pList->GetCurSel());
    // With skip 5, "Node 12" leaves "12" and gives 12. The size check keeps the pointer inside a
    // text shorter than the prefix.
    number = text.size() > skip ? std::strtoul(text.c_str() + skip, nullptr, 10) : 0;
    return true;
}

bool FillBaudrateList(CComboBox& list, const CDeviceSettings* pRecord, ULONGLONG& baudrate, ULONGLONG& timeout)
{
    auto find = [&list](ULONGLONG data) {
        for (int i = 0; i < list.GetCount(); ++i)
            if (list.GetItemData(i) == data)
                return i;
        return -1;
    };
    const CProtocolStackSettingsList* pRates = nullptr;
    if (pRecord && pRecord->GetProtocolStackSettingsList(&pRates))
        for (const auto& rate : *pRates)
        {
            if (find(rate->GetBaudrate()) >= 0)
                continue;
            std::string text;
            list.SetItemData(list.AddString(rate->GetBaudrateText(text)), rate->GetBaudrate());
        }
    const bool noBaudrates = list.GetCount() == 0;
    if (noBaudrates)
        list.SetItemData(list.AddString("0"), 0);

    CProtocolStackSettings defaults;
    if (pRecord)
        pRecord->GetDefaultProtocolStackSettings(&defaults);
    // With 1000 and 500 listed, a wanted 250 and a default of 500, the first search fails, the
    // second gives index 1, and baudrate becomes 500. Without a record the default is not searched
    // for, as defaults was not filled from one.
    int current = find(baudrate);
    if (current < 0)
        current = pRecord ? find(defaults.GetBaudrate()) : -1;
    if (current < 0)
        current = list.GetCount() - 1;
    list.SetCurSel(current);
    baudrate = list.GetItemData(current);

    if (timeout == 0 && pRecord)
        timeout = defaults.GetTimeout();
    return noBaudrates;
}
