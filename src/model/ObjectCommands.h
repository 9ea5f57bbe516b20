#pragma once
// For the callers that build the object commands of the virtual command set themselves
// (parameter export and import, the PLC download, the recorder): the parameters of GetObject and
// SetObject, and the handle a command through a borrowed device model goes to.

#include "core/CommandParameterAccess.h"
#include "model/VirtualDeviceCommunicationModel.h"

// GetObject: index, sub-index, the number of bytes asked for.
inline void SetGetObjectParameters(CCommandRoot& command, WORD index, BYTE subIndex, DWORD size)
{
    WriteParameter<WORD>(command, 0, index);
    WriteParameter<BYTE>(command, 1, subIndex);
    WriteParameter<DWORD>(command, 2, size);
}

// SetObject: index, sub-index, the data and its length.
inline void SetSetObjectParameters(CCommandRoot& command, WORD index, BYTE subIndex, const void* pData, DWORD length)
{
    WriteParameter<WORD>(command, 0, index);
    WriteParameter<BYTE>(command, 1, subIndex);
    command.SetParameterData(2, pData, length);
    WriteParameter<DWORD>(command, 3, length);
}

// The given handle, or for 0 the model's current one (0 without a model).
inline HANDLE HandleOrCurrent(CVirtualDeviceCommunicationModel* pModel, HANDLE hDevice)
{
    HANDLE handle = hDevice;
    if (!handle && pModel)
        pModel->GetCurrentHandle(&handle);
    return handle;
}
