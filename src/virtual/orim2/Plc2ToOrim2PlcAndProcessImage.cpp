// The handlers of the boot-up behaviour, program control and status, the variables and the
// process image of "PLC 2" on the controller "ZUNA2 P". Its inputs and outputs are those of the
// drives, a group it shares with "DRIVE 2" (Zuna2FamilyGeneralHandlers.h).
//
// Program control writes its command and then waits for the controller to answer again. Variables and process images are reached through selection
// objects written before each data access; nothing is remembered between commands.
//
// Where the host gives a byte count, the byte parameter must hold that many bytes (else
// 0x1000000C and no device access), and a text ends at its first zero byte within them. Process
// types above 7 and image selections that start beyond their length are refused with 0x1000000C
// before any access: the first would report a command that did nothing as done, the second
// would select about 4 GiB. So is a write of more bytes than the variable's type or the process
// value's type holds: known before anything is sent, its width bounds what is copied too.

#include <algorithm>
#include <array>
#include <new>
#include <string>
#include <vector>

#include "core/ErrorCodes.h"
#include "parameters/VariableInfoFile.h"
#include "virtual/HandlerCourse.h"
#include "virtual/orim2/GatewayPlc2ToOrim2.h"

// A namespace of the file's own: its using-directives must not reach the other files of a
// unity batch.
namespace Plc2ToOrim2PlcAndProcessImageLocal
{
namespace
{
template <SharedCommandHandler Handler>
constexpr auto Shared = &RunShared<CGatewayPlc2ToOrim2, Handler>;

// A handler of this gateway's own: the course of its command, and the device side of it.
using Plc2Handler = BOOL (*)(CGatewayPlc2ToOrim2& gateway, CHandlerCourse& course,
                             const SDeviceCall& call);

template <Plc2Handler Handler>
BOOL Own(CGatewayPlc2ToOrim2& gateway, CCommandRoot* pCommand, CLayerManagerBase* pLowerManager,
         HANDLE hLowerHandle, HANDLE hTransaction)
{
    const SDeviceCall call{pLowerManager, hLowerHandle, hTransaction};
    return RunCourse(gateway, pCommand, call,
                     [&](CHandlerCourse& course) { return Handler(gateway, course, call); });
}

// Ends the course with an error of the gateway's own.
void Refuse(CGatewayPlc2ToOrim2& gateway, CHandlerCourse& course, DWORD code)
{
    gateway.RaiseError(code, course.Error());
    course.Fail();
}

// ---- Parameters and buffers -----------------------------------------------------------------

// The first `length` bytes of a byte parameter; FALSE when it holds fewer.
BOOL ParameterData(const CHandlerCourse& course, int index, DWORD length,
                   std::vector<BYTE>* pData)
{
    if (course.ParameterLength(index) < length)
        return FALSE;
    *pData = course.ParameterBytes(index, length);
    return TRUE;
}

// A text of `length` bytes, up to its first zero byte; FALSE when the parameter holds fewer.
BOOL ParameterText(const CHandlerCourse& course, int index, DWORD length, std::string* pText)
{
    std::vector<BYTE> bytes;
    if (!ParameterData(course, index, length, &bytes))
        return FALSE;
    pText->assign(bytes.begin(), std::find(bytes.begin(), bytes.end(), BYTE{0}));
    return TRUE;
}

// Data to write: a host's count of 0 still gives the write a place to start from.
const BYTE* DataOf(const std::vector<BYTE>& data)
{
    static constexpr BYTE k_None = 0;
    return data.empty() ? &k_None : data.data();
}

// A zero-filled buffer of the host's size for a read, with room for one byte at least so that a
// read of 0 bytes has one. A size the machine cannot give fails the command (0x10000001).
BOOL ReadBuffer(CGatewayPlc2ToOrim2& gateway, CHandlerCourse& course, DWORD length,
                std::vector<BYTE>* pBuffer)
{
    try
    {
        pBuffer->assign(std::max<DWORD>(length, 1), 0);
        return TRUE;
    }
    catch (const std::bad_alloc&)
    {
        pBuffer->clear();
        Refuse(gateway, course, k_Error_Internal);
        return FALSE;
    }
}

// The buffer as its return parameter: the host's size, zero behind what was read.
void ReturnBuffer(CHandlerCourse& course, int index, std::vector<BYTE>& buffer, DWORD length)
{
    if (buffer.size() > length)
        buffer.resize(length);
    course.ReturnBytes(index, buffer);
}

// ---- Program control and status ---------------------------------------------------------------

constexpr WORD k_ProgramControlIndex = 0x1F51;
constexpr BYTE k_ProgramControlSubIndex = 0x01;

struct SProgramControl
{
    BYTE command;
    // How long the controller may take to answer again.
    DWORD timeoutMs;
};
constexpr SProgramControl k_Coldstart{0x81, 10000};
constexpr SProgramControl k_Warmstart{0x82, 10000};
constexpr SProgramControl k_Hotstart{0x83, 10000};
constexpr SProgramControl k_Stop{0x00, 10000};
constexpr SProgramControl k_Erase{0x03, 30000};

// The command, then the wait until 0x1001:00 answers again; the wait's result is the command's.
template <const SProgramControl& Row>
BOOL ControlProgram(CGatewayPlc2ToOrim2& gateway, CHandlerCourse& course, const SDeviceCall& call)
{
    if (course.Resolve() &&
        course.Step(gateway.WriteUInt8(call, course.Address(), k_ProgramControlIndex,
                                       k_ProgramControlSubIndex, Row.command,
                                       course.Error())))
        course.Step(
            gateway.WaitForDeviceResponse(call, course.Address(), Row.timeoutMs, course.Error()));
    return course.Finish();
}

// "GetPlcStatus": the program state 1 is running, 0 and 2 stopped, 3 and any other no program.
BOOL GetPlcStatus(CGatewayPlc2ToOrim2& gateway, CHandlerCourse& course, const SDeviceCall& call)
{
    constexpr BYTE k_Running = 1;
    constexpr BYTE k_LastWithProgram = 2;
    BYTE state = 0;
    if (course.Resolve())
        course.Step(gateway.ReadUInt8(call, course.Address(), k_ProgramControlIndex,
                                      k_ProgramControlSubIndex, &state, course.Error()));
    const BOOL result = course.Finish();
    course.Return<BOOL>(0, result && state == k_Running);
    course.Return<BOOL>(1, result && state <= k_LastWithProgram);
    return result;
}

// ---- Variables --------------------------------------------------------------------------------

constexpr WORD k_VariableIndex = 0x2F71;
constexpr BYTE k_VariableSelection = 0x01;
constexpr BYTE k_VariableValue = 0x02;

// "InitVariableTable": 0 length, 1 projectPathName. The table is made anew even when the path
// cannot be read; a folder without a readable variable file fails without an error code.
BOOL InitVariableTable(CGatewayPlc2ToOrim2& gateway, CHandlerCourse& course, const SDeviceCall&)
{
    std::string path;
    const BOOL read = ParameterText(course, 1, course.Parameter<WORD>(0), &path);
    CVariableInfoFile& table = gateway.RenewVariableTable();
    if (!read)
        Refuse(gateway, course, k_Error_BadParameter);
    else
        course.Step(table.Load(path));
    return course.Finish();
}

// The selection address of the named variable, and the width of its type (0 when the table does
// not tell it): 0x10000018 without a table, 0x10000019 for a name not in it. Either replaces an
// earlier error of the course.
BOOL FindVariable(CGatewayPlc2ToOrim2& gateway, CHandlerCourse& course, const std::string& name,
                  UINT64* pSelection, DWORD* pWidth = nullptr)
{
    const CVariableInfoFile* pTable = gateway.VariableTable();
    if (!pTable)
        Refuse(gateway, course, k_Error_VariableInfoFileNotInitialized);
    else if (!pTable->FindVariable(name, pSelection, pWidth))
        Refuse(gateway, course, k_Error_VariableNameNotFound);
    return course.Ok();
}

// The parameters up to the address: the name, then the lookup. A name that cannot be read is
// 0x1000000C, which the variable lookup may replace.
void ReadNameAndResolve(CGatewayPlc2ToOrim2& gateway, CHandlerCourse& course, BOOL otherRead,
                        std::string* pName)
{
    if (!ParameterText(course, 1, course.Parameter<DWORD>(0), pName) || !otherRead)
        Refuse(gateway, course, k_Error_BadParameter);
    else
        course.Resolve();
}

BOOL SelectVariable(CGatewayPlc2ToOrim2& gateway, CHandlerCourse& course,
                    const SDeviceCall& call, UINT64 selection)
{
    return course.Step(gateway.WriteUInt64(call, course.Address(), k_VariableIndex,
                                           k_VariableSelection, selection, course.Error()));
}

// "SetVariable": 0 nameLength, 1 variableName, 2 nbOfBytesToWrite, 3 data.
BOOL SetVariable(CGatewayPlc2ToOrim2& gateway, CHandlerCourse& course, const SDeviceCall& call)
{
    const DWORD length = course.Parameter<DWORD>(2);
    std::vector<BYTE> data;
    std::string name;
    ReadNameAndResolve(gateway, course, ParameterData(course, 3, length, &data), &name);
    UINT64 selection = 0;
    DWORD width = 0;
    DWORD written = 0;
    if (FindVariable(gateway, course, name, &selection, &width))
    {
        if (width != 0 && length > width)
            Refuse(gateway, course, k_Error_BadParameter);
        else if (SelectVariable(gateway, course, call, selection))
            course.Step(gateway.WriteData(call, course.Address(), k_VariableIndex, k_VariableValue,
                                          DataOf(data), length, &written, course.Error()));
    }
    const BOOL result = course.Finish();
    course.Return<DWORD>(0, written);
    return result;
}

// "GetVariable": 0 nameLength, 1 variableName, 2 nbOfBytesToRead; 0 bytes read the whole value,
// and the data is then as long as the value.
BOOL GetVariable(CGatewayPlc2ToOrim2& gateway, CHandlerCourse& course, const SDeviceCall& call)
{
    std::vector<BYTE> buffer;
    DWORD count = 0;
    if (!gateway.VariableTable())
    {
        Refuse(gateway, course, k_Error_VariableInfoFileNotInitialized);
        const BOOL result = course.Finish();
        course.Return<DWORD>(0, count);
        course.ReturnBytes(1, buffer);
        return result;
    }
    const DWORD length = course.Parameter<DWORD>(2);
    // Grows as the value arrives: the host's size bounds it and allocates nothing by itself.
    CReadBuffer read(length);
    std::string name;
    ReadNameAndResolve(gateway, course, TRUE, &name);
    UINT64 selection = 0;
    if (FindVariable(gateway, course, name, &selection) &&
        SelectVariable(gateway, course, call, selection))
    {
        if (length == 0)
            course.Step(gateway.ReadWholeObject(call, course.Address(), k_VariableIndex,
                                                k_VariableValue, &buffer, &count,
                                                course.Error()));
        else
            course.Step(gateway.ReadData(call, course.Address(), k_VariableIndex,
                                         k_VariableValue, read, &count, course.Error()));
    }
    const BOOL result = course.Finish();
    course.Return<DWORD>(0, count);
    if (length > 0)
        course.ReturnBytes(1, read.Take(count));
    else
        course.ReturnBytes(1, buffer);
    return result;
}

// ---- Process values and bits ------------------------------------------------------------------

// The objects of the process values by type (the layout of CiA 405's network variables); the
// element is the subindex.
struct SProcessType
{
    WORD input;
    WORD output;
    BYTE width;
};
constexpr std::array<SProcessType, 8> k_ProcessTypes = {{
    {0xA000, 0xA480, 1}, // Integer8
    {0xA040, 0xA4C0, 1}, // Unsigned8
    {0xA0C0, 0xA540, 2}, // Integer16
    {0xA100, 0xA580, 2}, // Unsigned16
    {0xA1C0, 0xA640, 4}, // Integer32
    {0xA200, 0xA680, 4}, // Unsigned32
    {0xA400, 0xA880, 8}, // Integer64
    {0xA440, 0xA8C0, 8}, // Unsigned64
}};

// The objects of the type after the lookup; null, with 0x1000000C, for element 0 or a type
// above 7.
const SProcessType* ResolveProcessValue(CGatewayPlc2ToOrim2& gateway, CHandlerCourse& course,
                                        WORD type, BYTE element)
{
    if (!course.Resolve())
        return nullptr;
    if (element == 0 || type >= k_ProcessTypes.size())
    {
        Refuse(gateway, course, k_Error_BadParameter);
        return nullptr;
    }
    return &k_ProcessTypes[type];
}

// "SetProcessInput": 0 processInputType, 1 elementNumber, 2 nbOfBytesToWrite, 3 data.
BOOL SetProcessInput(CGatewayPlc2ToOrim2& gateway, CHandlerCourse& course, const SDeviceCall& call)
{
    const WORD type = course.Parameter<WORD>(0);
    const BYTE element = course.Parameter<BYTE>(1);
    const DWORD length = course.Parameter<DWORD>(2);
    std::vector<BYTE> data;
    DWORD written = 0;
    if (!ParameterData(course, 3, length, &data))
        Refuse(gateway, course, k_Error_BadParameter);
    else if (const SProcessType* pType = ResolveProcessValue(gateway, course, type, element))
    {
        if (length > pType->width)
            Refuse(gateway, course, k_Error_BadParameter);
        else
            course.Step(gateway.WriteData(call, course.Address(), pType->input, element,
                                          DataOf(data), length, &written, course.Error()));
    }
    const BOOL result = course.Finish();
    course.Return<DWORD>(0, written);
    return result;
}

// "GetProcessOutput": 0 processOutputType, 1 elementNumber, 2 nbOfBytesToRead; 0 nbOfBytesRead,
// 1 the bytes read. A buffer shorter than the type's element is refused before the read with
// 0x1000000E, as the object reads refuse an object longer than their buffer.
BOOL GetProcessOutput(CGatewayPlc2ToOrim2& gateway, CHandlerCourse& course,
                      const SDeviceCall& call)
{
    const WORD type = course.Parameter<WORD>(0);
    const BYTE element = course.Parameter<BYTE>(1);
    const DWORD length = course.Parameter<DWORD>(2);
    // Grows as the element arrives: the host's size bounds it and allocates nothing by itself.
    CReadBuffer read(length);
    DWORD count = 0;
    const SProcessType* pType = ResolveProcessValue(gateway, course, type, element);
    if (pType && length < pType->width)
        Refuse(gateway, course, k_Error_BufferTooSmall);
    else if (pType)
        course.Step(gateway.ReadData(call, course.Address(), pType->output, element, read, &count,
                                     course.Error()));
    const BOOL result = course.Finish();
    course.Return<DWORD>(0, count);
    course.ReturnBytes(1, read.Take(count));
    return result;
}

// The element of a bit command (0 type, 1 element, 2 bit) in the input or the output object
// of its type: read with its width, then the bit checked against that width (0x1000000C at or
// above it).
struct SElementBit
{
    WORD index = 0;
    BYTE element = 0;
    BYTE width = 0;
    BYTE bit = 0;
    UINT64 value = 0;
};

BOOL ReadElementBit(CGatewayPlc2ToOrim2& gateway, CHandlerCourse& course, const SDeviceCall& call,
                    WORD SProcessType::*object, SElementBit* pBit)
{
    const WORD type = course.Parameter<WORD>(0);
    pBit->element = course.Parameter<BYTE>(1);
    pBit->bit = course.Parameter<BYTE>(2);
    const SProcessType* pType = ResolveProcessValue(gateway, course, type, pBit->element);
    if (!pType)
        return FALSE;
    pBit->index = pType->*object;
    pBit->width = pType->width;
    std::array<BYTE, 8> bytes{};
    if (!course.Step(gateway.ReadValue(call, course.Address(), pBit->index, pBit->element,
                                       bytes.data(), pBit->width, course.Error())))
        return FALSE;
    for (size_t i = pBit->width; i > 0; --i)
        pBit->value = (pBit->value << 8) | bytes[i - 1];
    if (pBit->bit >= pBit->width * 8u)
        Refuse(gateway, course, k_Error_BadParameter);
    return course.Ok();
}

// "SetProcessInputBit": 3 bitState. The input object is read and written back with the one bit
// changed, for every type.
BOOL SetProcessInputBit(CGatewayPlc2ToOrim2& gateway, CHandlerCourse& course,
                        const SDeviceCall& call)
{
    const BOOL set = course.Parameter<BYTE>(3) != 0;
    SElementBit element;
    if (ReadElementBit(gateway, course, call, &SProcessType::input, &element))
    {
        const UINT64 mask = UINT64{1} << element.bit;
        const UINT64 value = set ? element.value | mask : element.value & ~mask;
        course.Step(gateway.WriteValue(call, course.Address(), element.index, element.element,
                                       value, element.width, FALSE, course.Error()));
    }
    return course.Finish();
}

// "GetProcessOutputBit": 0 bitState, 0 when not read.
BOOL GetProcessOutputBit(CGatewayPlc2ToOrim2& gateway, CHandlerCourse& course,
                         const SDeviceCall& call)
{
    SElementBit element;
    BYTE state = 0;
    if (ReadElementBit(gateway, course, call, &SProcessType::output, &element))
        state = static_cast<BYTE>((element.value >> element.bit) & 1);
    const BOOL result = course.Finish();
    course.Return<BYTE>(0, state);
    return result;
}

// ---- Process images -------------------------------------------------------------------------

constexpr WORD k_ImageIndex = 0x2F70;
constexpr BYTE k_InputImageSelection = 0x01;
constexpr BYTE k_OutputImageSelection = 0x02;
constexpr BYTE k_ImageData = 0x03;

// The selection of an image after the lookup: its size is the length less the start (what the
// controller makes of a start is its own), which a start beyond the length refuses.
BOOL SelectImage(CGatewayPlc2ToOrim2& gateway, CHandlerCourse& course, const SDeviceCall& call,
                 BYTE selection, DWORD start, DWORD length)
{
    if (!course.Resolve())
        return FALSE;
    if (start > length)
    {
        Refuse(gateway, course, k_Error_BadParameter);
        return FALSE;
    }
    return course.Step(gateway.WriteUInt32(call, course.Address(), k_ImageIndex, selection,
                                           length - start, course.Error()));
}

// "SetProcessInputImage": 0 selectionStart, 1 selectionLength, 2 data.
BOOL SetProcessInputImage(CGatewayPlc2ToOrim2& gateway, CHandlerCourse& course,
                          const SDeviceCall& call)
{
    const DWORD start = course.Parameter<DWORD>(0);
    const DWORD length = course.Parameter<DWORD>(1);
    std::vector<BYTE> data;
    if (!ParameterData(course, 2, length, &data))
        Refuse(gateway, course, k_Error_BadParameter);
    else if (SelectImage(gateway, course, call, k_InputImageSelection, start, length))
        course.Step(gateway.WriteData(call, course.Address(), k_ImageIndex, k_ImageData,
                                      DataOf(data), length, nullptr, course.Error()));
    return course.Finish();
}

// "GetProcessOutputImage": 0 selectionStart, 1 selectionLength; 0 data of selectionLength bytes.
BOOL GetProcessOutputImage(CGatewayPlc2ToOrim2& gateway, CHandlerCourse& course,
                           const SDeviceCall& call)
{
    const DWORD start = course.Parameter<DWORD>(0);
    const DWORD length = course.Parameter<DWORD>(1);
    std::vector<BYTE> buffer;
    if (ReadBuffer(gateway, course, length, &buffer) &&
        SelectImage(gateway, course, call, k_OutputImageSelection, start, length))
        course.Step(gateway.ReadData(call, course.Address(), k_ImageIndex, k_ImageData,
                                     buffer.data(), length, nullptr, course.Error()));
    const BOOL result = course.Finish();
    ReturnBuffer(course, 0, buffer, length);
    return result;
}

// ---- Single objects ---------------------------------------------------------------------------

// Object, width, (return) parameter, its width.
constexpr SObjectValue k_BootupBehavior[] = {{0x2F51, 0x00, 2, 0, 2}};
constexpr SObjectValue k_BaseSectorVersion[] = {{0x2003, 0x05, 2, 0, 2}};
constexpr SObjectValue k_SerialNumber[] = {{0x200B, 0x00, 8, 0, 8}};

constexpr SCommandHandler<CGatewayPlc2ToOrim2> k_Handlers[] = {
    // Boot-up behaviour, program control and status.
    {0x400001, Shared<&WithRow<&RunObjectWrites, k_BootupBehavior>>},
    {0x400002, Shared<&WithRow<&RunObjectReads, k_BootupBehavior>>},
    {0x400021, Own<&ControlProgram<k_Coldstart>>},
    {0x400022, Own<&ControlProgram<k_Warmstart>>},
    {0x400023, Own<&ControlProgram<k_Hotstart>>},
    {0x400024, Own<&ControlProgram<k_Stop>>},
    {0x400025, Own<&GetPlcStatus>},
    {0x400026, Own<&ControlProgram<k_Erase>>},
    // Variables.
    {0x400030, Own<&InitVariableTable>},
    {0x400031, Own<&SetVariable>},
    {0x400032, Own<&GetVariable>},
    // Process values, bits and images.
    {0x400040, Own<&SetProcessInput>},
    {0x400041, Own<&GetProcessOutput>},
    {0x400042, Own<&SetProcessInputBit>},
    {0x400043, Own<&GetProcessOutputBit>},
    {0x400050, Own<&SetProcessInputImage>},
    {0x400051, Own<&GetProcessOutputImage>},
    // Identification.
    {0x400080, Shared<&WithRow<&RunObjectReads, k_BaseSectorVersion>>},
    {0x400081, Shared<&WithRow<&RunObjectReads, k_SerialNumber>>},
};
} // namespace
} // namespace Plc2ToOrim2PlcAndProcessImageLocal

CommandHandlers<CGatewayPlc2ToOrim2> Plc2ToOrim2PlcAndProcessImageHandlers()
{
    return Plc2ToOrim2PlcAndProcessImageLocal::k_Handlers;
}

DWORD ProcessValueWidth(WORD type)
{
    const auto& types = Plc2ToOrim2PlcAndProcessImageLocal::k_ProcessTypes;
    return type < types.size() ? types[type].width : 0;
}
