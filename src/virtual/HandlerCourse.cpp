/*
 * Runs a device command as a chain of object accesses that stops at the first failure. The Run
 * functions at the end go through RunCourse, which builds a CHandlerCourse; the course takes the
 * parameters, resolves the address, makes the accesses and finishes with the status and any return
 * parameters. The steps share m_ok, which stays FALSE once it is FALSE, and m_error, which is
 * handed to every access. Resolve or ResolveBus has to come first, because the accesses use the
 * m_address handed to it.
 */
#include "virtual/HandlerCourse.h"

#include <algorithm>
#include <array>

#include "virtual/LittleEndian.h"

namespace
{
// The value of `width` bytes with its sign carried into the upper bytes.
UINT64 SignExtended(UINT64 value, DWORD width)
{
    // Width 0 has no sign bit and would shift out of range; eight bytes already fill the number.
    if (width == 0 || width >= 8)
        return value;
    const UINT64 signBit = UINT64{1} << (8 * width - 1);
    // For width 2 the sign bit is 0x8000 and the upper mask ~0xFFFF, so 0xFFFE becomes
    // 0xFFFFFFFFFFFFFFFE (-2) while 0x7FFE stays as it is.
    return (value & signBit) ? value | ~((signBit << 1) - 1) : value;
}
} // namespace

CHandlerCourse::CHandlerCourse(CDeviceObjectAccess& access, CCommandRoot& command,
                               const SDeviceCall& call)
    : m_access(access), m_command(command), m_call(call)
{
}

std::vector<BYTE> CHandlerCourse::ParameterBytes(int index, DWORD length) const
{
    std::vector<BYTE> bytes(length, 0);
    // The smaller length keeps a long parameter from running past the buffer and leaves the tail
    // behind a short one zero.
    const DWORD count = std::min(m_command.GetParameterLength(index), length);
    if (count > 0)
        m_command.GetParameterData(index, bytes.data(), count);
    return bytes;
}

const BYTE* CHandlerCourse::ParameterInPlace(int index) const
{
    // The pointer leads into the command's own parameter, so it must not be used after that
    // parameter is changed or gone.
    const CParameterInfo* pInfo = m_command.GetParameterInfo();
    const CParameter* pParameter = pInfo ? pInfo->FindParameter(index) : nullptr;
    return pParameter ? pParameter->GetValueBytes() : nullptr;
}

DWORD CHandlerCourse::ParameterLength(int index) const
{
    return m_command.GetParameterLength(index);
}

UINT64 CHandlerCourse::ParameterValue(const SObjectValue& row) const
{
    // Bytes that are not delivered count as 0 here; a 2-byte slot holding 34 12 gives 0x1234.
    std::array<BYTE, 8> bytes{};
    m_command.GetParameterData(row.slot, bytes.data(), std::min<DWORD>(row.slotWidth, 8));
    return LittleEndian::ValueOf(bytes.data(), row.slotWidth);
}

BOOL CHandlerCourse::Resolve()
{
    return Step(m_access.ResolveAddress(&m_command, m_call, &m_address, &m_error));
}

BOOL CHandlerCourse::ResolveBus()
{
    return Step(m_access.ResolveBus(&m_command, m_call, &m_address, &m_error));
}

BOOL CHandlerCourse::Step(BOOL result)
{
    // A later TRUE cannot make a failed course good again, so the status speaks for the whole
    // sequence.
    m_ok = m_ok && result;
    return m_ok;
}

BOOL CHandlerCourse::ReadWord(const SObjectBits& bits, UINT64* pValue)
{
    std::array<BYTE, 8> bytes{};
    // On a course that has already failed the access is skipped, and *pValue keeps what the caller
    // put there.
    if (!m_ok || !Step(m_access.ReadValue(m_call, m_address, bits.index, bits.subIndex,
                                          bytes.data(), bits.width, &m_error)))
        return FALSE;
    *pValue = LittleEndian::ValueOf(bytes.data(), bits.width);
    return TRUE;
}

BOOL CHandlerCourse::ReadBits(const SObjectBits& bits, BOOL* pSet)
{
    UINT64 word = 0;
    if (!ReadWord(bits, &word))
        return FALSE;
    if (pSet)
        *pSet = (word & bits.mask) ? TRUE : FALSE;
    return TRUE;
}

BOOL CHandlerCourse::UpdateBits(const SObjectBits& bits, BOOL set)
{
    UINT64 word = 0;
    if (!ReadWord(bits, &word))
        return FALSE;
    // Clearing mask 0x02 in 0x06 writes 0x04, setting it in 0x04 writes 0x06. The write is made
    // even when the bits already have the wanted state.
    const UINT64 value = set ? word | bits.mask : word & ~bits.mask;
    return Step(m_access.WriteValue(m_call, m_address, bits.index, bits.subIndex, value,
                                    bits.width, FALSE, &m_error));
}

BOOL CHandlerCourse::ReadValues(std::span<const SObjectValue> reads, UINT64* pValues)
{
    // pValues needs room for reads.size() entries. The test of m_ok also keeps a course that
    // failed earlier from reading anything.
    for (size_t i = 0; i < reads.size() && m_ok; ++i)
    {
        const SObjectValue& read = reads[i];
        std::array<BYTE, 8> bytes{};
        if (Step(m_access.ReadValue(m_call, m_address, read.index, read.subIndex, bytes.data(),
                                    read.width, &m_error)))
        {
            pValues[i] = LittleEndian::ValueOf(bytes.data(), read.width);
            if (read.isSigned)
                pValues[i] = SignExtended(pValues[i], read.width);
        }
    }
    return m_ok;
}

BOOL CHandlerCourse::WriteConstants(std::span<const SObjectConstant> writes)
{
    // An empty span makes no access and returns the course's state as it stands.
    for (size_t i = 0; i < writes.size() && m_ok; ++i)
    {
        const SObjectConstant& write = writes[i];
        Step(m_access.WriteValue(m_call, m_address, write.index, write.subIndex, write.value,
                                 write.width, write.isSigned, &m_error));
    }
    return m_ok;
}

BOOL CHandlerCourse::Finish()
{
    // Reports the state at this moment, so every access has to come before it; a later failure
    // would not reach the status.
    m_command.SetStatus(m_ok, &m_error);
    return m_ok;
}

void CHandlerCourse::ReturnBytes(int index, const std::vector<BYTE>& bytes)
{
    // An empty vector goes as null with length 0, since its data() may be any pointer value.
    m_command.SetReturnParameterData(index, bytes.empty() ? nullptr : bytes.data(),
                                     static_cast<DWORD>(bytes.size()));
}

BOOL RunObjectReads(std::span<const SObjectValue> reads, CDeviceObjectAccess& access,
                    CCommandRoot* pCommand, const SDeviceCall& call)
{
    return RunCourse(access, pCommand, call, [&](CHandlerCourse& course) {
        std::vector<UINT64> values(reads.size(), 0);
        if (course.Resolve())
            course.ReadValues(reads, values.data());
        return course.Finish([&] {
            for (size_t i = 0; i < reads.size(); ++i)
            {
                // ReadValues has already extended the sign: a signed 2-byte object FE FF fills a
                // 4-byte slot with FE FF FF FF, an unsigned one with FE FF 00 00.
                const std::array<BYTE, 8> bytes = LittleEndian::BytesOf(values[i]);
                pCommand->SetReturnParameterData(reads[i].slot, bytes.data(),
                                                 std::min<DWORD>(reads[i].slotWidth, 8));
            }
        });
    });
}

BOOL RunObjectWrites(std::span<const SObjectValue> writes, CDeviceObjectAccess& access,
                     CCommandRoot* pCommand, const SDeviceCall& call)
{
    return RunWrites(access, pCommand, call, [&](const CHandlerCourse& course) {
        // All parameters are read before the first access.
        std::vector<SObjectConstant> values;
        values.reserve(writes.size());
        for (const SObjectValue& write : writes)
            values.push_back(WriteOf(write, course.ParameterValue(write)));
        return values;
    });
}

BOOL RunConstantWrites(std::span<const SObjectConstant> writes, CDeviceObjectAccess& access,
                       CCommandRoot* pCommand, const SDeviceCall& call)
{
    // The lambda hands on the span, not a copy of its rows, so the array behind it must live until
    // the call returns.
    return RunWrites(access, pCommand, call, [&](const CHandlerCourse&) { return writes; });
}

BOOL RunBitsRead(const SObjectBits& bits, CDeviceObjectAccess& access, CCommandRoot* pCommand,
                 const SDeviceCall& call)
{
    return RunCourse(access, pCommand, call, [&](CHandlerCourse& course) {
        BOOL set = FALSE;
        if (course.Resolve())
            course.ReadBits(bits, &set);
        return course.Finish([&] { course.Return<BOOL>(0, set); });
    });
}

BOOL RunBitsWrite(const SObjectBits& bits, CDeviceObjectAccess& access, CCommandRoot* pCommand,
                  const SDeviceCall& call)
{
    return RunCourse(access, pCommand, call, [&](CHandlerCourse& course) {
        // Any nonzero parameter counts as TRUE.
        const BOOL set = course.Parameter<BOOL>(0) ? TRUE : FALSE;
        if (course.Resolve())
            course.UpdateBits(bits, set);
        return course.Finish();
    });
}
