#pragma once
// A connection dialog that ended without the user's answer opens nothing. Where no display
// could show it, the caller's error says so; a cancel by the user leaves the error as it was.

#include "core/ErrorCodes.h"
#include "core/ErrorInfo.h"
#include "platform/ui/Dialog.h"

inline HANDLE NoDialogAnswer(const CDialog& dialog, CErrorInfo* pErrorInfo)
{
    if (dialog.EndedForLackOfDisplay() && pErrorInfo)
        pErrorInfo->SetErrorCode(k_Error_ChoiceNeedsDisplay);
    return nullptr;
}
