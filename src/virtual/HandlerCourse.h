#pragma once
// The course that every handler of the drive gateways follows around its object accesses:
// parameters read by index with the width of their type (a value not read stays 0), the address
// resolved before the first access (a failure touches no object), the accesses made in order
// until the first that fails, the command's status set with the error info of the last step,
// and then every return parameter, also after a failure.
//
//   return RunCourse(access, pCommand, call, [](CHandlerCourse& course) {
//       const WORD index = course.Parameter<WORD>(0);
//       DWORD value = 0;
//       if (course.Resolve())
//           course.Read(index, 0, &value);
//       return course.Finish([&] { course.Return<DWORD>(0, value); });
//   });
//
// Handlers of single objects are rows: RunObjectReads and RunObjectWrites below, and of the
// bits of one object RunBitsRead and RunBitsWrite, each named in a table with its row
// (WithRow).

#include <array>
#include <span>
#include <type_traits>
#include <vector>

#include "core/CommandRoot.h"
#include "core/ErrorInfo.h"
#include "virtual/DeviceObjectAccess.h"
#include "virtual/LittleEndian.h"

struct SObjectBits;
struct SObjectConstant;
struct SObjectValue;

class CHandlerCourse
{
public:
    CHandlerCourse(CDeviceObjectAccess& access, CCommandRoot& command, const SDeviceCall& call);
    CHandlerCourse(const CHandlerCourse&) = delete;
    CHandlerCourse& operator=(const CHandlerCourse&) = delete;

    // The parameter by index with the width of T (a BOOLEAN is 4 bytes); 0 when not read.
    template <class T>
    T Parameter(int index) const
    {
        T value{};
        m_command.GetParameterData(index, &value, sizeof(value));
        return value;
    }
    // A zero-filled buffer of `length` bytes with the parameter's bytes in front (at most
    // length of them).
    std::vector<BYTE> ParameterBytes(int index, DWORD length) const;
    // The parameter's bytes where the command holds them, ParameterLength of them; null when
    // it holds none.
    const BYTE* ParameterInPlace(int index) const;
    DWORD ParameterLength(int index) const;
    // The parameter of an object row: as many bytes as its slot has (at most 8), unsigned.
    UINT64 ParameterValue(const SObjectValue& row) const;

    // Resolves the address of the objects; a failure ends the course.
    BOOL Resolve();
    // Resolves the bus of a CAN frame, NMT or LSS service instead.
    BOOL ResolveBus();
    // Records one access of the sequence: a failure ends the course. Call it only while Ok().
    BOOL Step(BOOL result);
    // One access of the object as a value of the width of T: a step. A read takes an unsigned T
    // and leaves it as it was when it fails; a write tells the devices that want it whether T
    // is signed.
    template <class T>
    BOOL Read(WORD index, BYTE subIndex, T* pValue)
    {
        static_assert(std::is_unsigned_v<T> && sizeof(T) <= 8);
        std::array<BYTE, sizeof(T)> bytes{};
        const BOOL result = m_access.ReadValue(m_call, m_address, index, subIndex, bytes.data(),
                                               sizeof(T), &m_error);
        if (result)
            *pValue = static_cast<T>(LittleEndian::ValueOf(bytes.data(), sizeof(T)));
        return Step(result);
    }
    template <class T>
    BOOL Write(WORD index, BYTE subIndex, T value)
    {
        static_assert(std::is_integral_v<T> && sizeof(T) <= 8);
        return Step(m_access.WriteValue(m_call, m_address, index, subIndex,
                                        static_cast<UINT64>(value), sizeof(T),
                                        std::is_signed_v<T> ? TRUE : FALSE, &m_error));
    }
    // Reads the objects in order, one step each, until the first failure: pValues[i] the value
    // of reads[i] (sign extended for a signed row), left as it was when not read.
    BOOL ReadValues(std::span<const SObjectValue> reads, UINT64* pValues);
    // Writes the values in order, one step each, until the first failure.
    BOOL WriteConstants(std::span<const SObjectConstant> writes);
    // Reads the object; *pSet is TRUE when any of the bits is set. One step of the course.
    BOOL ReadBits(const SObjectBits& bits, BOOL* pSet);
    // Reads the object and writes it back with the bits set or cleared and every other bit as
    // read: two steps, no write when the read fails.
    BOOL UpdateBits(const SObjectBits& bits, BOOL set);
    // Ends the course with a failure of the handler's own (no error raised).
    void Fail() { m_ok = FALSE; }
    BOOL Ok() const { return m_ok; }

    const SObjectAddress& Address() const { return m_address; }
    CErrorInfo* Error() { return &m_error; }

    // Sets the command's status from the course and its error info; the handler's result.
    BOOL Finish();
    // The same, and then `returns` sets the return parameters (also after a failure).
    template <class Returns>
    BOOL Finish(Returns&& returns)
    {
        const BOOL result = Finish();
        returns();
        return result;
    }

    template <class T>
    void Return(int index, T value)
    {
        m_command.SetReturnParameterData(index, &value, sizeof(value));
    }
    void ReturnBytes(int index, const std::vector<BYTE>& bytes);

private:
    // The object of the bits as a number: one step.
    BOOL ReadWord(const SObjectBits& bits, UINT64* pValue);

    CDeviceObjectAccess& m_access;
    CCommandRoot& m_command;
    SDeviceCall m_call;
    SObjectAddress m_address;
    CErrorInfo m_error;
    BOOL m_ok = TRUE;
};

// One fixed-width object of a row handler and the (return) parameter it goes with.
struct SObjectValue
{
    WORD index;
    BYTE subIndex;
    // The object's bytes: 1, 2, 4 or 8.
    BYTE width;
    // The parameter (writes) or return parameter (reads) by index, with its bytes.
    int slot;
    BYTE slotWidth;
    // A read into a wider return parameter extends the sign; a write tells the devices that
    // want it that the value is signed.
    BOOL isSigned = FALSE;
};

// Bits of an object: a flag, or a group of bits set or cleared together.
struct SObjectBits
{
    WORD index;
    BYTE subIndex;
    // The object's bytes: 1, 2, 4 or 8.
    BYTE width;
    UINT64 mask;
};

// A write of a value: fixed in a row, or what a handler made of its parameters.
struct SObjectConstant
{
    WORD index;
    BYTE subIndex;
    BYTE width;
    UINT64 value;
    // Tells the devices that want it that the value is signed.
    BOOL isSigned = FALSE;
};

// The frame of every handler: without a command it fails at once and sets no status; else
// `body` runs the course of the command and gives the handler's result.
template <class Body>
BOOL RunCourse(CDeviceObjectAccess& access, CCommandRoot* pCommand, const SDeviceCall& call,
               Body&& body)
{
    if (!pCommand)
        return FALSE;
    CHandlerCourse course(access, *pCommand, call);
    return body(course);
}

// The write of a value to the object of a row, with the row's sign.
constexpr SObjectConstant WriteOf(const SObjectValue& object, UINT64 value)
{
    return {object.index, object.subIndex, object.width, value, object.isSigned};
}

// A handler that writes values it makes of its parameters: `writes(course)` gives them (an
// array or span of SObjectConstant, made before the first access), written in order once the
// address is resolved.
template <class Writes>
BOOL RunWrites(CDeviceObjectAccess& access, CCommandRoot* pCommand, const SDeviceCall& call,
               Writes&& writes)
{
    return RunCourse(access, pCommand, call, [&](CHandlerCourse& course) {
        const auto values = writes(static_cast<const CHandlerCourse&>(course));
        if (course.Resolve())
            course.WriteConstants(values);
        return course.Finish();
    });
}

// A handler that reads one value of the width of T from the object `index` at the subindex that
// `subIndexOf(course)` makes of the parameters, into return parameter 0 (0 when not read).
template <class T, class SubIndexOf>
BOOL RunSelectedRead(CDeviceObjectAccess& access, CCommandRoot* pCommand, const SDeviceCall& call,
                     WORD index, SubIndexOf&& subIndexOf)
{
    return RunCourse(access, pCommand, call, [&](CHandlerCourse& course) {
        const BYTE subIndex = subIndexOf(static_cast<const CHandlerCourse&>(course));
        T value = 0;
        if (course.Resolve())
            course.Read(index, subIndex, &value);
        return course.Finish([&] { course.Return<T>(0, value); });
    });
}

// Handlers of rows, for the handler tables:
//   constexpr SObjectValue k_DeviceType[] = {{0x1000, 0x00, 4, 0, 4}};
//   {0x22, &RunShared<CGatewayDrive2ToZuna2, &WithRow<&RunObjectReads, k_DeviceType>>}

// Reads the objects in order into their return parameters; a value not read returns 0.
BOOL RunObjectReads(std::span<const SObjectValue> reads, CDeviceObjectAccess& access,
                    CCommandRoot* pCommand, const SDeviceCall& call);
// Writes the parameters into their objects in order (a wider parameter is cut to the object).
BOOL RunObjectWrites(std::span<const SObjectValue> writes, CDeviceObjectAccess& access,
                     CCommandRoot* pCommand, const SDeviceCall& call);
// Writes fixed values in order.
BOOL RunConstantWrites(std::span<const SObjectConstant> writes, CDeviceObjectAccess& access,
                       CCommandRoot* pCommand, const SDeviceCall& call);

// Return parameter 0 (BOOLEAN) is 1 when any of the bits is set, else 0 (also when not read).
BOOL RunBitsRead(const SObjectBits& bits, CDeviceObjectAccess& access, CCommandRoot* pCommand,
                 const SDeviceCall& call);
// Parameter 0 (BOOLEAN) sets the bits, or clears them, in a read-modify-write of the object.
BOOL RunBitsWrite(const SObjectBits& bits, CDeviceObjectAccess& access, CCommandRoot* pCommand,
                  const SDeviceCall& call);
