#include "virtual/DriveGeneralHandlers.h"

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "core/ErrorCodes.h"
#include "virtual/HandlerCourse.h"

namespace DriveGeneralHandlers
{
namespace
{
constexpr WORD k_ErrorHistoryIndex = 0x1003;
constexpr WORD k_DeviceNameIndex = 0x1008;
constexpr DWORD k_LssFrameLength = 8;

// A zero-filled buffer of a length the host gave: an allocation the machine cannot make fails
// the command with 0x10000001 instead of ending the host.
BOOL MakeZeroed(CDeviceObjectAccess& access, CHandlerCourse& course, std::vector<BYTE>* pBuffer,
                DWORD length)
{
    try
    {
        pBuffer->assign(length, 0);
        return TRUE;
    }
    catch (const std::bad_alloc&)
    {
        pBuffer->clear();
        access.RaiseError(k_Error_Internal, course.Error());
        course.Fail();
        return FALSE;
    }
}

// A handler of one device service on the command's address, without return parameters.
template <class Service>
BOOL RunService(CDeviceObjectAccess& access, CCommandRoot* pCommand, const SDeviceCall& call,
                Service&& service)
{
    if (!pCommand)
        return FALSE;
    CHandlerCourse course(access, *pCommand, call);
    if (course.Resolve())
        course.Step(service(course));
    return course.Finish();
}

// The same for a service that takes nothing but the address.
using AddressService = BOOL (CDeviceObjectAccess::*)(const SDeviceCall&, const SObjectAddress&,
                                                     CErrorInfo*);
BOOL RunAddressService(CDeviceObjectAccess& access, CCommandRoot* pCommand,
                       const SDeviceCall& call, AddressService service)
{
    return RunService(access, pCommand, call, [&](CHandlerCourse& course) {
        return (access.*service)(call, course.Address(), course.Error());
    });
}

// Store and restore fail at once without a device manager, before any status is set.
BOOL RunStoreService(CDeviceObjectAccess& access, CCommandRoot* pCommand,
                     const SDeviceCall& call, AddressService service)
{
    return call.pManager ? RunAddressService(access, pCommand, call, service) : FALSE;
}

DWORD ErrorCodeOf(CHandlerCourse& course, BOOL result)
{
    return result ? 0 : course.Error()->GetErrorCode();
}
} // namespace

BOOL ReadObjectBytes(CDeviceObjectAccess& access, CHandlerCourse& course, const SDeviceCall& call,
                     WORD index, BYTE subIndex, DWORD length, std::vector<BYTE>* pBuffer,
                     DWORD* pCount)
{
    if (!MakeZeroed(access, course, pBuffer, length))
        return FALSE;
    BYTE none = 0;
    return course.Step(access.ReadData(call, course.Address(), index, subIndex,
                                       pBuffer->empty() ? &none : pBuffer->data(), length, pCount,
                                       course.Error()));
}

BOOL ResetDevice(CDeviceObjectAccess& access, CCommandRoot* pCommand, const SDeviceCall& call)
{
    return RunService(access, pCommand, call, [&](CHandlerCourse& course) {
        return access.ResetNode(call, course.Address(), course.Parameter<BOOL>(0),
                                course.Error());
    });
}

BOOL ResetNode(CDeviceObjectAccess& access, CCommandRoot* pCommand, const SDeviceCall& call)
{
    return RunService(access, pCommand, call, [&](CHandlerCourse& course) {
        return access.ResetNode(call, course.Address(), course.Parameter<BOOL>(1),
                                course.Error());
    });
}

BOOL GetDeviceErrorCode(CDeviceObjectAccess& access, CCommandRoot* pCommand,
                        const SDeviceCall& call)
{
    return RunGetDeviceErrorCode(0, access, pCommand, call);
}

BOOL RunGetDeviceErrorCode(BYTE offset, CDeviceObjectAccess& access, CCommandRoot* pCommand,
                           const SDeviceCall& call)
{
    if (!pCommand)
        return FALSE;
    CHandlerCourse course(access, *pCommand, call);
    const BYTE errorNumber = static_cast<BYTE>(course.Parameter<BYTE>(0) + offset);
    DWORD deviceErrorCode = 0;
    if (course.Resolve())
        course.Step(access.ReadUInt32(call, course.Address(), k_ErrorHistoryIndex, errorNumber,
                                      &deviceErrorCode, course.Error()));
    const BOOL result = course.Finish();
    course.Return<DWORD>(0, deviceErrorCode);
    return result;
}

BOOL GotoSafeState(CDeviceObjectAccess& access, CCommandRoot* pCommand, const SDeviceCall& call)
{
    return RunAddressService(access, pCommand, call, &CDeviceObjectAccess::SwitchToDisableState);
}

BOOL WaitForReboot(CDeviceObjectAccess& access, CCommandRoot* pCommand, const SDeviceCall& call)
{
    return RunAddressService(access, pCommand, call, &CDeviceObjectAccess::WaitForDeviceReboot);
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
        ReadObjectBytes(access, course, call, index, subIndex, length, &buffer, &count);
    const BOOL result = course.Finish();
    course.ReturnBytes(0, buffer);
    course.Return<DWORD>(1, count);
    return result;
}

BOOL SetObject(CDeviceObjectAccess& access, CCommandRoot* pCommand, const SDeviceCall& call)
{
    if (!pCommand)
        return FALSE;
    CHandlerCourse course(access, *pCommand, call);
    const WORD index = course.Parameter<WORD>(0);
    const BYTE subIndex = course.Parameter<BYTE>(1);
    const DWORD length = course.Parameter<DWORD>(3);
    std::vector<BYTE> buffer;
    DWORD count = 0;
    if (MakeZeroed(access, course, &buffer, length))
    {
        const DWORD given = std::min(length, course.ParameterLength(2));
        const std::vector<BYTE> data = course.ParameterBytes(2, given);
        std::copy(data.begin(), data.end(), buffer.begin());
        if (course.Resolve())
        {
            const BYTE none = 0;
            course.Step(access.WriteData(call, course.Address(), index, subIndex,
                                         buffer.empty() ? &none : buffer.data(), length, &count,
                                         course.Error()));
        }
    }
    const BOOL result = course.Finish();
    course.Return<DWORD>(0, count);
    return result;
}

BOOL Store(CDeviceObjectAccess& access, CCommandRoot* pCommand, const SDeviceCall& call)
{
    return RunStoreService(access, pCommand, call, &CDeviceObjectAccess::StoreParameters);
}

BOOL Restore(CDeviceObjectAccess& access, CCommandRoot* pCommand, const SDeviceCall& call)
{
    return RunStoreService(access, pCommand, call, &CDeviceObjectAccess::RestoreParameters);
}

BOOL RestoreFactory(CDeviceObjectAccess& access, CCommandRoot* pCommand, const SDeviceCall& call)
{
    return RunStoreService(access, pCommand, call,
                           &CDeviceObjectAccess::RestoreFactoryParameters);
}

BOOL SendCANFrame(CDeviceObjectAccess& access, CCommandRoot* pCommand, const SDeviceCall& call)
{
    if (!pCommand)
        return FALSE;
    CHandlerCourse course(access, *pCommand, call);
    const WORD cobId = course.Parameter<WORD>(0);
    const WORD length = course.Parameter<WORD>(1);
    const std::vector<BYTE> data = course.ParameterBytes(2, length);
    if (course.ResolveBus())
        course.Step(access.SendCANFrame(call, course.Address(), cobId, length, data.data(),
                                        course.Error()));
    return course.Finish();
}

BOOL RequestCANFrame(CDeviceObjectAccess& access, CCommandRoot* pCommand,
                     const SDeviceCall& call)
{
    if (!pCommand)
        return FALSE;
    CHandlerCourse course(access, *pCommand, call);
    const WORD cobId = course.Parameter<WORD>(0);
    const WORD length = course.Parameter<WORD>(1);
    std::vector<BYTE> data(length, 0);
    if (course.ResolveBus())
        course.Step(access.RequestCANFrame(call, course.Address(), cobId, length, data.data(),
                                           course.Error()));
    const BOOL result = course.Finish();
    course.ReturnBytes(0, data);
    return result;
}

BOOL ReadCANFrame(CDeviceObjectAccess& access, CCommandRoot* pCommand, const SDeviceCall& call)
{
    if (!pCommand)
        return FALSE;
    CHandlerCourse course(access, *pCommand, call);
    const WORD cobId = course.Parameter<WORD>(0);
    const WORD length = course.Parameter<WORD>(1);
    const DWORD timeout = course.Parameter<DWORD>(2);
    std::vector<BYTE> data(length, 0);
    if (course.ResolveBus())
        course.Step(access.ReadCANFrame(call, course.Address(), cobId, length, data.data(),
                                        timeout, course.Error()));
    const BOOL result = course.Finish();
    course.ReturnBytes(0, data);
    return result;
}

BOOL SendNMTService(CDeviceObjectAccess& access, CCommandRoot* pCommand, const SDeviceCall& call)
{
    if (!pCommand)
        return FALSE;
    CHandlerCourse course(access, *pCommand, call);
    const WORD nodeIdentifier = course.Parameter<WORD>(0);
    const WORD commandSpecifier = course.Parameter<WORD>(1);
    if (course.ResolveBus())
        course.Step(access.SendNMTService(call, course.Address(), nodeIdentifier,
                                          commandSpecifier, course.Error()));
    return course.Finish();
}

BOOL SendLSSFrame(CDeviceObjectAccess& access, CCommandRoot* pCommand, const SDeviceCall& call)
{
    if (!pCommand)
        return FALSE;
    CHandlerCourse course(access, *pCommand, call);
    const DWORD length = std::min(course.ParameterLength(0), k_LssFrameLength);
    const std::vector<BYTE> data = course.ParameterBytes(0, length);
    if (course.ResolveBus())
        course.Step(access.SendLSSFrame(call, course.Address(), data.data(), length,
                                        course.Error()));
    const BOOL result = course.Finish();
    course.Return<DWORD>(0, ErrorCodeOf(course, result));
    return result;
}

BOOL ReadLSSFrame(CDeviceObjectAccess& access, CCommandRoot* pCommand, const SDeviceCall& call)
{
    if (!pCommand)
        return FALSE;
    CHandlerCourse course(access, *pCommand, call);
    const WORD timeout = course.Parameter<WORD>(0);
    std::vector<BYTE> data(k_LssFrameLength, 0);
    if (course.ResolveBus())
        course.Step(access.ReadLSSFrame(call, course.Address(), timeout, data.data(),
                                        k_LssFrameLength, course.Error()));
    const BOOL result = course.Finish();
    course.Return<DWORD>(0, ErrorCodeOf(course, result));
    course.ReturnBytes(1, data);
    return result;
}

BOOL GetDeviceName(CDeviceObjectAccess& access, CCommandRoot* pCommand, const SDeviceCall& call)
{
    if (!pCommand)
        return FALSE;
    CHandlerCourse course(access, *pCommand, call);
    std::string text;
    if (course.Resolve())
        course.Step(access.ReadString(call, course.Address(), k_DeviceNameIndex, 0, &text,
                                      course.Error()));
    const BOOL result = course.Finish();
    course.ReturnBytes(0, std::vector<BYTE>(text.begin(), text.end()));
    return result;
}

BOOL GetDeviceBitrate(CDeviceObjectAccess& access, CCommandRoot* pCommand,
                      const SDeviceCall& call)
{
    if (!pCommand)
        return FALSE;
    CHandlerCourse course(access, *pCommand, call);
    DWORD bitrate = 0;
    if (course.Resolve())
        course.Step(access.GetDeviceBitrate(call, course.Address(), &bitrate, course.Error()));
    const BOOL result = course.Finish();
    course.Return<DWORD>(0, bitrate);
    return result;
}

BOOL SetDeviceBitrate(CDeviceObjectAccess& access, CCommandRoot* pCommand,
                      const SDeviceCall& call)
{
    return RunService(access, pCommand, call, [&](CHandlerCourse& course) {
        return access.SetDeviceBitrate(call, course.Address(), course.Parameter<DWORD>(0),
                                       course.Error());
    });
}
} // namespace DriveGeneralHandlers
