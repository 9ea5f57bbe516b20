#pragma once
// A dialog whose class lists the messages it handles in a table (platform/ui/MessageMap.h): the
// class hands its table to the constructor, and a message goes to the table first, then to the
// base class. Dialogs of the features above derive from it as well.

#include <span>
#include <utility>

#include "platform/ui/Dialog.h"
#include "platform/ui/MessageMap.h"

template <class T, class Base = CDialog>
class CMappedDialog : public Base
{
protected:
    // The table stays with the class for the dialog's life; the other arguments are the base's.
    template <class... BaseArgs>
    explicit CMappedDialog(std::span<const MessageEntry<T>> messageMap, BaseArgs&&... baseArgs)
        : Base(std::forward<BaseArgs>(baseArgs)...), m_messageMap(messageMap)
    {
    }

    BOOL OnWndMsg(UINT message, WPARAM w, LPARAM l, LRESULT* result) override
    {
        return DispatchMessageMap(static_cast<T&>(*this), m_messageMap, message, w, l, result) ||
               Base::OnWndMsg(message, w, l, result);
    }

private:
    std::span<const MessageEntry<T>> m_messageMap;
};
