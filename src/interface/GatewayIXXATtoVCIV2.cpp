/*
 * Finds CAN boards in the registry, prepares one through the driver library and exchanges frames
 * with its controllers. The registry is read afresh for each count, name or open, and a board's
 * name is built from its values, so opening by name means searching for the board that yields the
 * same name. OpenInterface keeps the driver's handle in m_board, and Clone passes it on. OpenPort
 * then fills m_can and the two queue handles, which the reset and frame methods rely on, so the
 * order is interface, clone, port, frames.
 */
#include "interface/GatewayIXXATtoVCIV2.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/DataConversion.h"
#include "core/ErrorCodes.h"
#include "core/ErrorInfo.h"
#include "core/ErrorProducerNames.h"
#include "interface/CanBitTiming.h"
#include "platform/Clock.h"
#include "platform/DriverLibrary.h"
#include "platform/Registry.h"
#include "platform/StringFormat.h"

IMPLEMENT_DYNCREATE(CGatewayIXXATtoVCIV2, CGatewayCanDriver)

namespace
{
// The rates a running controller can be switched to: the timing table without 10000 and 100000.
constexpr DWORD k_SettingsRates[] = {20000, 50000, 125000, 250000, 500000, 800000, 1000000};

// Used for both the transmit and the receive queue that OpenPort configures.
constexpr WORD k_QueueSize = 100;
constexpr size_t k_MaxBoardTypeLength = 100;

// One board subkey as the registry describes it.
struct SBoard
{
    std::string subkey;  // the decimal board index
    // Kept apart from the text because a type can be present but empty: GetPortInterfaceName
    // accepts such a board, while GetInterfaceName and InitPortNameSelection refuse it.
    bool typeRead = false;
    std::string type;
    // Stays false when the value is missing and also when its text is not a number, so both cases
    // count as not enabled.
    bool enabledRead = false;
    DWORD enabled = 0;
    // Stays 0 when the value is missing or unreadable; the board is then named with the number 0.
    DWORD deviceNumber = 0;
};

// A value of a board's key as text: strings unchanged, 32-bit numbers as "0x%.8X". The key is
// opened once for all values of the board.
bool ReadRegistryValue(const CRegistryKey& key, const std::string& name, std::string* pText)
{
    DWORD type = 0;
    std::vector<BYTE> data;
    if(key.QueryValue(name, type, data) != ERegistryResult::Success)
        return false;
    // The size is checked before four bytes are copied. A number value that is too short falls
    // through to the string check below and fails there.
    if(type == kRegistryDword && data.size() >= 4)
    {
        // Numbers become text so that the callers handle both registry types alike through
        // HexValue; 10, for example, becomes "0x0000000A".
        DWORD value = 0;
        std::memcpy(&value, data.data(), 4);
        *pText = FormatString("0x%.8X", value);
        return true;
    }
    // On any failure the caller's text is left as it was.
    if(type != kRegistryString)
        return false;
    *pText = RegistryTextOf(data);
    return true;
}

// Text that cannot be converted gives 0, the same as a real zero; a caller that must tell them
// apart passes pOk.
DWORD HexValue(const std::string& text, bool* pOk = nullptr)
{
    CDataConversion conversion;
    DWORD value = 0;
    const bool ok = conversion.HexStringToUInt32(text, &value, FALSE) != 0;
    if(pOk)
        *pOk = ok;
    return ok ? value : 0;
}

// The boards in the registry's order; false when the key cannot be opened.
bool ReadBoards(std::vector<SBoard>* pBoards)
{
    // Cleared before the key is opened, so a failure leaves an empty list and not the boards of an
    // earlier call.
    pBoards->clear();
    CRegistryKey key;
    if(key.Open(ERegistryRoot::LocalMachine, CGatewayIXXATtoVCIV2::k_BoardsKey) != ERegistryResult::Success)
        return false;
    std::string name;
    // The first result other than success ends the list, and the boards found up to then are still
    // returned as a success.
    for(DWORD index = 0; key.EnumerateSubkey(index, name) == ERegistryResult::Success; ++index)
    {
        SBoard board;
        board.subkey = name;
        CRegistryKey boardKey;
        if(boardKey.Open(ERegistryRoot::LocalMachine,
                         std::string(CGatewayIXXATtoVCIV2::k_BoardsKey) + "\\" + name) ==
           ERegistryResult::Success)
        {
            std::string text;
            // The empty name addresses the default value of the key, which holds the board type.
            board.typeRead = ReadRegistryValue(boardKey, "", &board.type);
            if(ReadRegistryValue(boardKey, "ENABLED", &text))
            {
                board.enabled = HexValue(text, &board.enabledRead);
            }
            if(ReadRegistryValue(boardKey, "DEVICE_NUMBER", &text))
                board.deviceNumber = HexValue(text);
        }
        // A board is added even if its key could not be opened. Callers address boards by their
        // position in this list, so leaving one out would shift the numbers of those behind it.
        pBoards->push_back(board);
    }
    return true;
}

// Builds the name that is both shown to the user and compared when an interface is opened, so a
// change here affects both. A type "5 " with device number 0x0000000A gives "IXXAT_5 10": trailing
// blanks go and the number is written in decimal. For a type of blanks alone the search returns
// npos, and npos + 1 is 0, so the whole text is erased.
std::string BoardName(const SBoard& board)
{
    std::string type = board.type;
    type.erase(type.find_last_not_of(" \t\r\n") + 1);
    std::string number = FormatString("%i", static_cast<int>(board.deviceNumber));
    number.erase(0, number.find_first_not_of(" \t"));
    return "IXXAT_" + type + " " + number;
}

// Accepts decimal digits alone, without sign or blanks. The limit of five digits keeps std::stoul
// within its range; "65535" passes, while "65536" to "99999" are refused by the comparison that
// follows. The index is written on success only.
bool BoardIndex(const std::string& subkey, WORD* pIndex)
{
    if(subkey.empty() || subkey.size() > 5 ||
       !std::all_of(subkey.begin(), subkey.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    const unsigned long value = std::stoul(subkey);
    if(value > 0xFFFF)
        return false;
    *pIndex = static_cast<WORD>(value);
    return true;
}

// The board index of the first enabled board of that name.
bool FindRegisteredBoard(const std::string& interfaceName, WORD* pIndex)
{
    std::vector<SBoard> boards;
    // The result can be ignored, because a failed read leaves the list empty and the search then
    // finds nothing.
    ReadBoards(&boards);
    for(const SBoard& board : boards)
    {
        // BoardIndex comes last, so the index is written for a full match only. A matching board
        // whose subkey is not a valid index is passed over and the search goes on.
        if(board.enabledRead && board.enabled && BoardName(board) == interfaceName &&
           BoardIndex(board.subkey, pIndex))
            return true;
    }
    return false;
}
} // namespace

CGateway* CGatewayIXXATtoVCIV2::Clone()
{
    // The clone holds a copy of the handle. CloseInterface resets the copy of the instance it is
    // called on, so ports of other clones have to be closed before the board is released.
    auto* pClone = NewCopy<CGatewayIXXATtoVCIV2>();
    pClone->m_board = m_board;
    return pClone;
}

// ---- Boards ---------------------------------------------------------------------------------

WORD CGatewayIXXATtoVCIV2::GetDeviceCount()
{
    std::vector<SBoard> boards;
    if(!ReadBoards(&boards))
        return 0;
    // Limited to the range of the return type; 65536 boards would otherwise wrap to 0.
    return static_cast<WORD>(std::min<size_t>(boards.size(), 0xFFFF));
}

BOOL CGatewayIXXATtoVCIV2::GetPortInterfaceName(std::string* pName, WORD boardNumber, WORD)
{
    std::vector<SBoard> boards;
    // The board number is the position in the registry's order, not the number in the subkey's
    // name.
    if(!ReadBoards(&boards) || boardNumber >= boards.size())
        return FALSE;
    const SBoard& board = boards[boardNumber];
    if(!board.typeRead || !board.enabledRead || !board.enabled)
        return FALSE;
    return KeepName(BoardName(board), &m_portInterfaceName, pName);
}

BOOL CGatewayIXXATtoVCIV2::GetInterfaceName(std::string* pName, WORD boardNumber, WORD)
{
    std::vector<SBoard> boards;
    if(!ReadBoards(&boards) || boardNumber >= boards.size())
        return FALSE;
    const SBoard& board = boards[boardNumber];
    // Unlike GetPortInterfaceName, this also refuses a board whose type is empty.
    if(!board.typeRead || board.type.empty() || !board.enabledRead || !board.enabled)
        return FALSE;
    return KeepName(BoardName(board), &m_interfaceName, pName);
}

BOOL CGatewayIXXATtoVCIV2::InitPortNameSelection(WORD boardNumber, WORD)
{
    // The library is needed here, unlike for the board names, because the number of controllers
    // comes from the board itself.
    if(!IsLoaded())
        return FALSE;
    std::vector<SBoard> boards;
    WORD index = 0;
    if(!ReadBoards(&boards) || boardNumber >= boards.size())
        return FALSE;
    const SBoard& board = boards[boardNumber];
    if(!board.typeRead || board.type.empty() || !board.enabledRead || !board.enabled ||
       !BoardIndex(board.subkey, &index))
        return FALSE;
    // The board is prepared just for this query. The handle stays in a local variable, so m_board
    // is not touched.
    const VciV2Result handle = m_p_VCI2_PrepareBoard(static_cast<WORD>(HexValue(board.type)), index,
                                                     nullptr, 0, nullptr, nullptr, nullptr);
    // Negative results are errors; 0 is a valid handle, which is also why HasBoard tests for
    // m_board >= 0.
    if(handle < 0)
        return FALSE;
    BOOL added = FALSE;
    VciV2BoardInfo info{};
    if(m_p_VCI_ReadBoardInfo(static_cast<WORD>(handle), &info) == k_VciV2_Ok)
    {
        // A board with two controllers adds "CAN0" and "CAN1", numbered from 0 as OpenPort expects
        // them.
        for(int can = 0; can < info.canCount; ++can)
            AddPortName(FormatString("CAN%i", can));
        added = TRUE;
    }
    // Runs whether or not the board information could be read, since the board was prepared in
    // both cases and would otherwise stay claimed.
    m_p_VCI_CancelBoard(static_cast<WORD>(handle));
    return added;
}

BOOL CGatewayIXXATtoVCIV2::OpenInterface(const std::string& interfaceName, CErrorInfo* pErrorInfo)
{
    if(!IsLoaded())
        return RaiseNotLoaded(pErrorInfo);
    // An instance holds one board at a time. Once it is prepared, a further call succeeds without
    // looking at the name.
    if(HasBoard())
        return TRUE;
    std::string typeText;
    long number = 0;
    // Checks the form of the name and extracts the type. The parsed device number is not used
    // further, since the driver wants the index from the subkey: a board under subkey "3" with
    // device number 1 has a name ending in " 1" but is prepared with index 3.
    if(!ParsePrefixedName(interfaceName, "IXXAT_", k_MaxBoardTypeLength, &typeText, &number))
        return Raise(k_Error_BadInterfaceName, pErrorInfo);

    WORD index = 0;
    if(!FindRegisteredBoard(interfaceName, &index))
        return Raise(k_Error_BadInterfaceName, pErrorInfo);
    // The board type reaches the driver as the number its text stands for, as when the names
    // were listed, so that both calls prepare the same board.
    const VciV2Result handle = m_p_VCI2_PrepareBoard(static_cast<WORD>(HexValue(typeText)), index,
                                                     nullptr, 0, nullptr, nullptr, nullptr);
    // On failure m_board keeps its -1, so the interface still counts as closed.
    if(handle < 0)
        return Raise(k_Error_OpeningInterface, pErrorInfo);
    m_board = static_cast<SHORT>(handle);
    return TRUE;
}

BOOL CGatewayIXXATtoVCIV2::CloseInterface(CErrorInfo* pErrorInfo)
{
    if(!CheckReady(HasBoard(), k_Error_InterfaceNotOpen, pErrorInfo))
        return FALSE;
    // If the driver refuses, the handle is kept and the close can be tried again.
    if(m_p_VCI_CancelBoard(static_cast<WORD>(m_board)) != k_VciV2_Ok)
        return Raise(k_Error_ClosingInterface, pErrorInfo);
    m_board = -1;
    return TRUE;
}

// ---- Channel --------------------------------------------------------------------------------

BOOL CGatewayIXXATtoVCIV2::ControllerCount(BYTE* pCount)
{
    // Does not check for a board itself; callers do so first, because a handle of -1 would reach
    // the driver as 65535. The count is written on success only.
    VciV2BoardInfo info{};
    if(m_p_VCI_ReadBoardInfo(static_cast<WORD>(m_board), &info) != k_VciV2_Ok)
        return FALSE;
    *pCount = info.canCount;
    return TRUE;
}

BOOL CGatewayIXXATtoVCIV2::OpenPort(const std::string& portName, CErrorInfo* pErrorInfo)
{
    if(!CheckReady(HasBoard(), k_Error_InterfaceNotOpen, pErrorInfo))
        return FALSE;
    const WORD board = static_cast<WORD>(m_board);
    BYTE count = 0;
    DWORD number = 0;
    // The order matters: the count must be known before the number is compared with it. With two
    // controllers, 0 and 1 are accepted. As the number is below a BYTE count, storing it in m_can
    // loses nothing.
    if(!ControllerCount(&count) || !ParseChannelNumber(portName, &number) || number >= count)
        return Raise(k_Error_OpeningPort, pErrorInfo);
    m_can = static_cast<BYTE>(number);
    // Null for a rate the table lacks; the chain below then stops before its first driver call.
    // Each step runs only if the one before succeeded: the receive queue must be configured before
    // objects are assigned to its handle, and the controller starts last, when both queues exist.
    const CanBitTimingRow* pTiming = FindCanBitTiming(k_IxxatBitTimingTable, m_baudrate);
    // What was configured before a failure stays: the next open configures it afresh.
    const bool opened =
        pTiming && m_p_VCI_InitCan(board, m_can, pTiming->btr0, pTiming->btr1, 0) == k_VciV2_Ok &&
        m_p_VCI_SetAccMask(board, m_can, 0, 0) == k_VciV2_Ok &&
        m_p_VCI_ConfigQueue(board, m_can, k_VciV2_TransmitQueue, k_QueueSize, 0, 0, 0,
                            &m_transmitQueue) == k_VciV2_Ok &&
        m_p_VCI_ConfigQueue(board, m_can, k_VciV2_ReceiveQueue, k_QueueSize, 0, 0, 100,
                            &m_receiveQueue) == k_VciV2_Ok &&
        m_p_VCI_AssignRxQueObj(board, m_receiveQueue, 1, 0, 0) == k_VciV2_Ok &&
        m_p_VCI_StartCan(board, m_can) == k_VciV2_Ok;
    return opened ? TRUE : Raise(k_Error_OpeningPort, pErrorInfo);
}

BOOL CGatewayIXXATtoVCIV2::ClosePort(CErrorInfo* pErrorInfo)
{
    // Just this controller is reset. The board stays prepared until CloseInterface, so its other
    // controllers are not affected.
    if(!CheckReady(HasBoard(), k_Error_InterfaceNotOpen, pErrorInfo))
        return FALSE;
    // The queues stay with the board; a later open configures new ones.
    if(m_p_VCI_ResetCan(static_cast<WORD>(m_board), m_can) != k_VciV2_Ok)
        return Raise(k_Error_ClosingPort, pErrorInfo);
    return TRUE;
}

BOOL CGatewayIXXATtoVCIV2::ResetPort(CErrorInfo* pErrorInfo)
{
    if(!CheckReady(HasBoard(), k_Error_InterfaceNotOpen, pErrorInfo))
        return FALSE;
    const WORD board = static_cast<WORD>(m_board);
    // A controller in overrun or bus-off restarts; the outcome does not count.
    VciV2CanStatus status{};
    // The restart is attempted if the status could be read, shows one of the two conditions and
    // the reset succeeded. A controller without these conditions is left running.
    if(m_p_VCI_ReadCanStatus(board, m_can, &status) >= 0 &&
       (status.status & (k_VciV2CanStatus_Overrun | k_VciV2CanStatus_BusOff)) &&
       m_p_VCI_ResetCan(board, m_can) == k_VciV2_Ok)
        m_p_VCI_StartCan(board, m_can);

    // Frames that arrived before the request are no answers to it.
    const SHORT pending = static_cast<SHORT>(m_p_VCI_ReadQueStatus(board, m_receiveQueue));
    // The buffer holds one chunk and is overwritten by each read, since the drained frames are
    // discarded.
    VciV2CanObject objects[k_DrainChunk] = {};
    // The count is taken once before the loop, so frames that keep arriving cannot prolong the
    // drain. A count of 30 is read as 13, 13 and 4; a zero or negative count skips the loop.
    for(SHORT read = 0; read < pending;)
    {
        const WORD chunk = static_cast<WORD>(std::min<int>(k_DrainChunk, pending - read));
        const VciV2Result got = m_p_VCI_ReadQueObj(board, m_receiveQueue, chunk, objects);
        if(got < 0)
            return Raise(k_Error_ResettingPort, pErrorInfo);
        // A queue emptied meanwhile ends the drain.
        if(got == 0)
            break;
        // Advances by what was really read, which may be less than requested, and by no more than
        // the chunk.
        read = static_cast<SHORT>(read + std::min<int>(got, chunk));
    }
    return TRUE;
}

BOOL CGatewayIXXATtoVCIV2::SetPortSettings(DWORD baudrate, DWORD timeout, BOOL,
                                           CErrorInfo* pErrorInfo)
{
    // Recorded before anything is tried: a refused rate still becomes the current one.
    m_baudrate = baudrate;
    m_timeout = timeout;
    // Without a board the call fails, yet the recorded rate remains and a later OpenPort uses it.
    if(!CheckReady(HasBoard(), k_Error_InterfaceNotOpen, pErrorInfo))
        return FALSE;
    const WORD board = static_cast<WORD>(m_board);
    // Two conditions apply: the rate must be in the short list and in the timing table. 10000, for
    // example, gives null here although OpenPort finds its timing.
    const CanBitTimingRow* pTiming =
        std::find(std::begin(k_SettingsRates), std::end(k_SettingsRates), baudrate) !=
                std::end(k_SettingsRates)
            ? FindCanBitTiming(k_IxxatBitTimingTable, baudrate)
            : nullptr;
    // A refused rate is found before the controller is reset, so that it keeps running.
    BYTE count = 0;
    // The timing is changed between a reset and a new start of the controller. The queues from
    // OpenPort are kept, so their handles stay in use. If a step after the reset fails, the
    // controller is not started again by this call.
    const bool applied = pTiming && ControllerCount(&count) && m_can < count &&
                         m_p_VCI_ResetCan(board, m_can) == k_VciV2_Ok &&
                         m_p_VCI_InitCan(board, m_can, pTiming->btr0, pTiming->btr1, 0) == k_VciV2_Ok &&
                         m_p_VCI_StartCan(board, m_can) == k_VciV2_Ok;
    return applied ? TRUE : Raise(k_Error_ConfiguringPortSettings, pErrorInfo);
}

// ---- Frames ---------------------------------------------------------------------------------

BOOL CGatewayIXXATtoVCIV2::TransmitFrame(DWORD cobId, BOOL rtr, BYTE dlc, const BYTE* pData,
                                         DWORD dataLength, bool, CErrorInfo* pErrorInfo)
{
    if(!CheckTransmit(HasBoard(), k_Error_InterfaceNotOpen, pData, pErrorInfo))
        return FALSE;
    const WORD board = static_cast<WORD>(m_board);
    VciV2Result result = 0;
    // A remote frame carries no data, so just its length code is passed on, limited to 8.
    if(rtr)
        result = m_p_VCI_RequestObj(board, m_transmitQueue, cobId, std::min<BYTE>(dlc, 8));
    else
    {
        // The driver reads as many bytes as the length says: never more than the caller gave.
        BYTE data[8] = {};
        // The smallest of the three limits wins, and the frame is sent with that length: dlc 8
        // with 3 bytes given sends 3 bytes, dlc 12 with 12 bytes given sends 8.
        const DWORD length = std::min<DWORD>({dlc, 8, dataLength});
        std::memcpy(data, pData, length);
        result = m_p_VCI_TransmitObj(board, m_transmitQueue, cobId, static_cast<BYTE>(length), data);
    }
    return result == k_VciV2_Ok ? TRUE : Raise(k_Error_TransmittingCanFrame, pErrorInfo);
}

BOOL CGatewayIXXATtoVCIV2::ReceiveFrame(const SReceiveRequest& request, SCanFrame* pFrame,
                                        CErrorInfo* pErrorInfo)
{
    if(!CheckReady(HasBoard(), k_Error_InterfaceNotOpen, pErrorInfo))
        return FALSE;
    const SReceivePolicy policy{.pollAtTimeoutZero = false,
                                .timeoutError = k_Error_ReceivingCanFrame};
    const WORD board = static_cast<WORD>(m_board);
    // Takes one frame if the queue reports at least one. A negative status or a failed read counts
    // as no frame, so driver errors are not reported separately here.
    auto take = [&](VciV2CanObject* pObject) {
        return m_p_VCI_ReadQueStatus(board, m_receiveQueue) > 0 &&
               m_p_VCI_ReadQueObj(board, m_receiveQueue, 1, pObject) == 1;
    };
    // The driver cannot wait for a frame: a frame queued already is taken at once, else the
    // queue is looked at again after a millisecond.
    auto poll = [&](SCanFrame* pReceived) {
        VciV2CanObject object{};
        if(!take(&object))
        {
            // The pause keeps repeated polling from occupying the processor; the second look picks
            // up a frame that arrived during it.
            Clock().Sleep(1);
            if(!take(&object))
                return false;
        }
        // Keeps the 11 bits of a standard CAN identifier.
        pReceived->cobId = object.identifier & 0x7FF;
        pReceived->rtr = (object.info & k_VciV2Info_Rtr) ? TRUE : FALSE;
        pReceived->dlc = object.info & k_VciV2Info_DlcMask;
        // The length code is handed on as received, while the number of bytes is limited to the 8
        // that a classic CAN frame can hold.
        const DWORD length = std::min<DWORD>(pReceived->dlc, 8);
        // For a filtered request a remote frame reports no data; for an unfiltered one it keeps
        // the length from its code.
        pReceived->dataLength = (request.filtered && pReceived->rtr) ? 0 : length;
        std::memcpy(pReceived->data, object.data, pReceived->dataLength);
        return true;
    };
    // The poll makes one attempt and returns false when there was no frame; repeating it and
    // ending with the timeout error is left to the shared loop.
    return ReceiveLoop(request, policy, poll, pFrame, pErrorInfo);
}
