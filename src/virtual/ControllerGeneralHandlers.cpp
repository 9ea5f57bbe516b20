#include "virtual/ControllerGeneralHandlers.h"

#include <new>
#include <vector>

#include "core/ErrorCodes.h"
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
    CHandlerCourse course(access, *pCommand, call);
    const WORD index = course.Parameter<WORD>(0);
    const BYTE subIndex = course.Parameter<BYTE>(1);
    const DWORD length = course.Parameter<DWORD>(2);
    std::vector<BYTE> buffer;
    DWORD count = 0;
    if (course.Resolve())
    {
        DriveGeneralHandlers::ReadObjectBytes(access, course, call, index, subIndex, length,
                                              &buffer, &count);
    }
    else
    {
        // The zeros are returned also without an address; a length the machine cannot give
        // keeps the lookup's failure and returns nothing.
        try
        {
            buffer.assign(length, 0);
        }
        catch (const std::bad_alloc&)
        {
            buffer.clear();
        }
    }
    const BOOL result = course.Finish();
    course.ReturnBytes(0, buffer);
    course.Return<DWORD>(1, count);
    return result;
}
} // namespace ControllerGeneralHandlers
