#pragma once
// Filling the drop-down lists that the connection dialogs share: names, node ids, baud rates.

#include <string>

#include "dialogs/CommunicationSettings.h"
#include "platform/ui/Controls.h"

// The style of the connection dialogs' drop-down lists.
inline constexpr DWORD k_NameListStyle = WS_TABSTOP;

// An empty list gets its empty-list text. The preferred name is made current when listed;
// otherwise the item that was current before the fill (remembered), or the first, and the
// preferred name becomes its text (empty for the empty-list text).
void SelectPreferredName(CComboBox& list, int remembered, const char* emptyText, std::string& preferred);
// The current item's text becomes the chosen name (empty for the empty-list text); false without
// a current item, which leaves the name as it was.
bool TakeChosenName(const CComboBox* pList, const char* emptyText, std::string& name);

// The node list of the dialogs that open a CANopen device: "Node 1" to "Node 127", the first
// current.
void FillNodeIds(CComboBox& list);
// The decimal number after the first skip characters of the current item (0 without digits);
// false without a current item.
bool CurrentNumber(const CComboBox* pList, size_t skip, unsigned long& number);

// Adds the record's baud rates not yet listed (each carrying its number), or "0" to an empty
// list, and makes current the baud rate given, else the record's default, else the last one;
// baudrate becomes the current item's number. A time-out of 0 becomes the record's default.
// True when the list had no baud rate of its own.
bool FillBaudrateList(CComboBox& list, const CDeviceSettings* pRecord, ULONGLONG& baudrate, ULONGLONG& timeout);
