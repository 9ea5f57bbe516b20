#include "virtual/ControllerGeneralHandlers.h"

#include <new>
#include <vector>

#include "virtual/DriveGeneralHandlers.h"
#include "virtual/HandlerCourse.h"

namespace ControllerGeneralHandlers
{
BOOL GotoSafeState(CDeviceObjectAccess& access, CCommandRoot* pCommand, const SDeviceCall& call)
{
    if (!pCommand)
        return FALSE;
    CHandlerCourse course(access, *pCommand, call);
    course.Resolve();
    pCommand->SetStatus(TRUE, course.Error());
    return TRUE;
}

BOOL GetObject(CDeviceObjectAccess& access, CCommandRoot* pCommand, const SDeviceCall& call)
{
    if (!pCommand)
        return FALSE;
    const BOOL result = DriveGeneralHandlers::GetObject(access, pCommand, call);
    // The drives' handler returns no data without an address; a controller returns the zeros.
    DWORD length = 0;
    pCommand->GetParameterData(2, &length, sizeof(length));
    if (length > 0 && pCommand->GetReturnParameterLength(0) == 0)
    {
        // A length the machine cannot give keeps the failure and returns nothing.
        try
        {
            const std::vector<BYTE> zeros(length, 0);
            pCommand->SetReturnParameterData(0, zeros.data(), length);
        }
        catch (const std::bad_alloc&)
        {
        }
    }
    return result;
}
} // namespace ControllerGeneralHandlers
