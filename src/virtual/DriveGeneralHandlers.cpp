/*
 * Carries out device-level commands by turning them into calls on the shared object access. A
 * handler opens a course through RunCourse, resolves a node or the bus, runs its access call as a
 * step and ends with Finish, whose callback fills the return parameters. Local variables that the
 * callback returns are declared before the address is resolved, so they hold defined values on the
 * paths that skip the call. The repeating shapes sit in private helpers: a service without return
 * parameters, one that needs only the address, a store that also needs the manager, and a CAN
 * frame that returns bytes.
 */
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
// Subindex 0 is the number of errors and the entries start at 1, so a subindex computed for this
// object picks an error only from 1 up.
constexpr WORD k_ErrorHistoryIndex = 0x1003;
constexpr WORD k_DeviceNameIndex = 0x1008;
// The data size of a classic CAN frame: an upper limit when sending, the fixed size of the buffer
// when reading.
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
        // Leaves the caller an empty buffer, whatever state the failed assignment left behind.
        pBuffer->clear();
        // No Step sees this failure, so the error and the failed mark are set by hand; the caller
        // has to skip its access call on FALSE.
        access.RaiseError(k_Error_Internal, course.Error());
        course.Fail();
        return FALSE;
    }
}

// A handler of one device service on the command's address (or bus), without return
// parameters.
template <class Service>
BOOL RunService(CDeviceObjectAccess& access, CCommandRoot* pCommand, const SDeviceCall& call,
                Service&& service, BOOL (CHandlerCourse::*resolve)() = &CHandlerCourse::Resolve)
{
    // The service's result reaches the course only through Step, so a service passed in returns
    // its BOOL and must not call Step or Finish itself.
    return RunCourse(access, pCommand, call, [&](CHandlerCourse& course) {
        // The member pointer chooses between node and bus. An address that does not resolve skips
        // the service but still goes through Finish.
        if ((course.*resolve)())
            course.Step(service(course));
        return course.Finish();
    });
}

// A handler of CAN frames asked for on the bus: 0 cobId, 1 length; `request` fills the length
// bytes, returned as 0 data (zeros when nothing came).
template <class Request>
BOOL RunFrameRequest(CDeviceObjectAccess& access, CCommandRoot* pCommand, const SDeviceCall& call,
                     Request&& request)
{
    return RunCourse(access, pCommand, call, [&](CHandlerCourse& course) {
        const WORD cobId = course.Parameter<WORD>(0);
        const WORD length = course.Parameter<WORD>(1);
        // Sized before the bus is resolved, so the reply keeps the requested length when no frame
        // arrives: length 4 gives four zero bytes. The WORD limits the allocation to 65535 bytes,
        // unlike the DWORD lengths of the raw object commands.
        std::vector<BYTE> data(length, 0);
        if (course.ResolveBus())
            course.Step(request(course, cobId, length, data.data()));
        return course.Finish([&] { course.ReturnBytes(0, data); });
    });
}

// The same for a service that takes nothing but the address.
using AddressService = BOOL (CDeviceObjectAccess::*)(const SDeviceCall&, const SObjectAddress&,
                                                     CErrorInfo*);
BOOL RunAddressService(CDeviceObjectAccess& access, CCommandRoot* pCommand,
                       const SDeviceCall& call, AddressService service)
{
    // Works for one signature only: call, address, error. A service that takes a parameter of the
    // command needs RunService and its own lambda.
    return RunService(access, pCommand, call, [&](CHandlerCourse& course) {
        return (access.*service)(call, course.Address(), course.Error());
    });
}

// Store and restore fail at once without a device manager, before any status is set.
BOOL RunStoreService(CDeviceObjectAccess& access, CCommandRoot* pCommand,
                     const SDeviceCall& call, AddressService service)
{
    // The test comes before RunCourse, so no course exists on this path and Finish is not reached.
    return call.pManager ? RunAddressService(access, pCommand, call, service) : FALSE;
}

// The object of "GetObject" and "SetObject": 0 objectIndex, 1 objectSubIndex, and the length at
// lengthSlot.
struct SRawObject
{
    WORD index;
    BYTE subIndex;
    // Whatever the host passed, up to 0xFFFFFFFF; a buffer of this size must not be allocated
    // without handling the failure.
    DWORD length;
};
// The slot differs because "SetObject" has its data in parameter 2, which moves the length to 3;
// "GetObject" has the length in 2.
SRawObject RawObjectOf(const CHandlerCourse& course, int lengthSlot)
{
    return {course.Parameter<WORD>(0), course.Parameter<BYTE>(1),
            course.Parameter<DWORD>(lengthSlot)};
}

// The return of the LSS frames: 0 on success, else the error's code.
DWORD ErrorCodeOf(CHandlerCourse& course)
{
    // Meaningful only after the step has run, hence the calls from inside the Finish callbacks;
    // taken earlier it would miss the outcome of the access call.
    return course.Ok() ? 0 : course.Error()->GetErrorCode();
}
} // namespace

BOOL ReadObjectBytes(CDeviceObjectAccess& access, CHandlerCourse& course, const SDeviceCall& call,
                     WORD index, BYTE subIndex, DWORD length, std::vector<BYTE>* pBuffer,
                     DWORD* pCount)
{
    // Takes the limit, not the size to allocate; the real size is known only from count after the
    // transfer.
    CReadBuffer buffer(length);
    DWORD count = 0;
    // The outcome is recorded in the course here, so a caller must not pass the returned BOOL to
    // Step again. The bytes are handed over on failure too, cut to the count that the read
    // reported, which stays 0 if it reported none.
    const BOOL result =
        course.Step(access.ReadData(call, course.Address(), index, subIndex, buffer, &count, course.Error()));
    *pBuffer = buffer.Take(count);
    // The count is optional: a caller that needs only the bytes may pass null.
    if (pCount)
        *pCount = count;
    return result;
}

BOOL ResetDevice(CDeviceObjectAccess& access, CCommandRoot* pCommand, const SDeviceCall& call)
{
    return RunService(access, pCommand, call, [&](CHandlerCourse& course) {
        // The wait flag is in slot 0 here and in slot 1 in ResetNode; the two handlers are
        // otherwise the same and cannot share a command id.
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
    // Offset 0 uses errorNumber as the subindex unchanged, so the first entry is errorNumber 1.
    return RunGetDeviceErrorCode(0, access, pCommand, call);
}

BOOL RunGetDeviceErrorCode(BYTE offset, CDeviceObjectAccess& access, CCommandRoot* pCommand,
                           const SDeviceCall& call)
{
    // The selector supplies only the subindex; the object and the 32-bit width are fixed here. The
    // offset is captured by value.
    return RunSelectedRead<DWORD>(access, pCommand, call, k_ErrorHistoryIndex,
                                  [offset](const CHandlerCourse& course) {
                                      // The addition is done in int and the cast cuts it back to 8
                                      // bits: with offset 1, errorNumber 0 selects subindex 1 and
                                      // errorNumber 255 wraps to subindex 0.
                                      return static_cast<BYTE>(course.Parameter<BYTE>(0) + offset);
                                  });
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
    return RunCourse(access, pCommand, call, [&](CHandlerCourse& course) {
        const SRawObject object = RawObjectOf(course, 2);
        // Both results start out empty, so an unresolved address returns no data and a count of 0.
        std::vector<BYTE> buffer;
        DWORD count = 0;
        // The returned BOOL is dropped on purpose: ReadObjectBytes has already passed it through
        // Step.
        if (course.Resolve())
            ReadObjectBytes(access, course, call, object.index, object.subIndex, object.length,
                            &buffer, &count);
        return course.Finish([&] {
            course.ReturnBytes(0, buffer);
            course.Return<DWORD>(1, count);
        });
    });
}

BOOL SetObject(CDeviceObjectAccess& access, CCommandRoot* pCommand, const SDeviceCall& call)
{
    return RunCourse(access, pCommand, call, [&](CHandlerCourse& course) {
        const SRawObject object = RawObjectOf(course, 3);
        DWORD count = 0;
        // The bytes go out from where the command holds them (the host's buffer, for an
        // export), a segment at a time: a count far beyond the object costs no copy, and the
        // device refuses it at the start. Only a data value shorter than the count is copied,
        // to leave zeros behind it.
        const BYTE* pData = course.ParameterInPlace(2);
        // Declared outside the branch because pData may point into it until WriteData has
        // returned.
        std::vector<BYTE> padded;
        // The bytes that can be taken from the parameter. With 3 bytes supplied and a length of 8,
        // given is 3 and five zeros follow; with 10 supplied and a length of 4, given is 4,
        // nothing is copied and the last 6 bytes are not sent.
        const DWORD given = std::min(object.length, course.ParameterLength(2));
        bool ready = true;
        if (given < object.length)
        {
            ready = MakeZeroed(access, course, &padded, object.length) != FALSE;
            // With no data supplied there is nothing to copy, and pData is not touched; the buffer
            // then goes out as zeros alone.
            if (ready && given > 0)
                std::copy_n(pData, given, padded.begin());
            // After a failed allocation this pointer refers to an empty buffer; ready keeps it
            // from reaching WriteData.
            pData = padded.data();
        }
        if (ready && course.Resolve())
        {
            // A length of 0 skips the padding, so pData can still be null here. The spare byte
            // gives WriteData a valid pointer, while the length of 0 says that no byte belongs to
            // the write.
            const BYTE none = 0;
            course.Step(access.WriteData(call, course.Address(), object.index, object.subIndex,
                                         pData ? pData : &none, object.length, &count,
                                         course.Error()));
        }
        // Stays 0 when the buffer could not be made or the address was not resolved.
        return course.Finish([&] { course.Return<DWORD>(0, count); });
    });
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
    // ResolveBus has to be named: without the last argument RunService falls back to Resolve and
    // looks for a node.
    return RunService(
        access, pCommand, call,
        [&](CHandlerCourse& course) {
            const WORD length = course.Parameter<WORD>(1);
            // The copy is requested with the same length that goes to SendCANFrame; the two must
            // stay equal, since the call gets only a bare pointer.
            const std::vector<BYTE> data = course.ParameterBytes(2, length);
            return access.SendCANFrame(call, course.Address(), course.Parameter<WORD>(0), length,
                                       data.data(), course.Error());
        },
        &CHandlerCourse::ResolveBus);
}

BOOL RequestCANFrame(CDeviceObjectAccess& access, CCommandRoot* pCommand,
                     const SDeviceCall& call)
{
    return RunFrameRequest(access, pCommand, call,
                           [&](CHandlerCourse& course, WORD cobId, WORD length, BYTE* pData) {
                               return access.RequestCANFrame(call, course.Address(), cobId,
                                                             length, pData, course.Error());
                           });
}

BOOL ReadCANFrame(CDeviceObjectAccess& access, CCommandRoot* pCommand, const SDeviceCall& call)
{
    return RunFrameRequest(access, pCommand, call,
                           [&](CHandlerCourse& course, WORD cobId, WORD length, BYTE* pData) {
                               // RunFrameRequest reads only slots 0 and 1, so the extra DWORD in
                               // slot 2 is fetched here, after the bus has been resolved.
                               return access.ReadCANFrame(call, course.Address(), cobId, length,
                                                          pData, course.Parameter<DWORD>(2),
                                                          course.Error());
                           });
}

BOOL SendNMTService(CDeviceObjectAccess& access, CCommandRoot* pCommand, const SDeviceCall& call)
{
    return RunService(
        access, pCommand, call,
        [&](CHandlerCourse& course) {
            // Both words are passed on in slot order with no range check at this level.
            return access.SendNMTService(call, course.Address(), course.Parameter<WORD>(0),
                                         course.Parameter<WORD>(1), course.Error());
        },
        &CHandlerCourse::ResolveBus);
}

BOOL SendLSSFrame(CDeviceObjectAccess& access, CCommandRoot* pCommand, const SDeviceCall& call)
{
    return RunCourse(access, pCommand, call, [&](CHandlerCourse& course) {
        // Cuts a longer parameter and leaves a shorter one as it is: 12 bytes supplied send 8, 5
        // supplied send 5.
        const DWORD length = std::min(course.ParameterLength(0), k_LssFrameLength);
        const std::vector<BYTE> data = course.ParameterBytes(0, length);
        if (course.ResolveBus())
            course.Step(access.SendLSSFrame(call, course.Address(), data.data(), length,
                                            course.Error()));
        return course.Finish([&] { course.Return<DWORD>(0, ErrorCodeOf(course)); });
    });
}

BOOL ReadLSSFrame(CDeviceObjectAccess& access, CCommandRoot* pCommand, const SDeviceCall& call)
{
    return RunCourse(access, pCommand, call, [&](CHandlerCourse& course) {
        const WORD timeout = course.Parameter<WORD>(0);
        // Full size from the start, so return parameter 1 has eight bytes even when no frame came.
        std::vector<BYTE> data(k_LssFrameLength, 0);
        if (course.ResolveBus())
            course.Step(access.ReadLSSFrame(call, course.Address(), timeout, data.data(),
                                            k_LssFrameLength, course.Error()));
        return course.Finish([&] {
            course.Return<DWORD>(0, ErrorCodeOf(course));
            course.ReturnBytes(1, data);
        });
    });
}

BOOL GetDeviceName(CDeviceObjectAccess& access, CCommandRoot* pCommand, const SDeviceCall& call)
{
    return RunCourse(access, pCommand, call, [&](CHandlerCourse& course) {
        std::string text;
        if (course.Resolve())
            course.Step(access.ReadString(call, course.Address(), k_DeviceNameIndex, 0, &text,
                                          course.Error()));
        // Built from the string's own range, so no terminator is added and an empty name gives
        // zero bytes.
        return course.Finish(
            [&] { course.ReturnBytes(0, std::vector<BYTE>(text.begin(), text.end())); });
    });
}

BOOL GetDeviceBitrate(CDeviceObjectAccess& access, CCommandRoot* pCommand,
                      const SDeviceCall& call)
{
    return RunCourse(access, pCommand, call, [&](CHandlerCourse& course) {
        // The value returned when the address or the read fails.
        DWORD bitrate = 0;
        if (course.Resolve())
            course.Step(access.GetDeviceBitrate(call, course.Address(), &bitrate, course.Error()));
        return course.Finish([&] { course.Return<DWORD>(0, bitrate); });
    });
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
