// The simulated IXXAT VCI V2 driver library (libvci11un6.so) on the adapters of kind "ixxatv2" of
// the process's CanOpenNetwork: board index i is the i-th such adapter, its buses the board's CAN
// controllers. An adapter attribute "boardType" (a number) makes VCI2_PrepareBoard check the
// board type it is given. The two queues of one controller share one host channel, so that a
// port never receives its own frames.

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <type_traits>

#include "interface/VciV2Api.h"
#include "sim/drivers/SimDriverSupport.h"

using namespace zunasim;

namespace
{
// Failures are negative because VCI2_PrepareBoard, VCI_ReadQueStatus and VCI_ReadQueObj return a
// handle or a count of 0 or more on success.
constexpr VciV2Result k_Error = -1;
// Differs from k_Error, so a caller can tell an injected failure from a refused argument.
constexpr VciV2Result k_Injected = -2;

struct Board
{
    int adapter = 0;
};
// What a queue handle stands for. The board handle is kept so that FindQueue can refuse a queue
// used with another board; netChannel is shared with the other queues of the same controller.
struct Queue
{
    long long board = 0;
    int bus = 0;
    BYTE type = 0;
    int netChannel = 0;
};
// Board handles start at 0, so 0 is a valid board and callers must test for a negative result;
// queue handles start at 1.
HandleTable<Board> g_boards(0);
HandleTable<Queue> g_queues(1);

// Guards g_channels only; the handle tables lock themselves.
std::mutex g_mutex;
// One host channel per (board handle, controller).
std::map<std::pair<long long, int>, int> g_channels;

// Finds or opens the controller's one channel. The lock is held across the opening, so two queues
// configured at once cannot open two channels. A new map entry is 0, which also means a failed
// opening, so after a failure the next call tries again.
int ChannelOf(long long board, int adapter, int bus)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    int& channel = g_channels[{board, bus}];
    if(!channel)
        channel = Net().OpenChannel(adapter, bus);
    return channel;
}

bool FindBoard(WORD handle, Board* pBoard) { return g_boards.Get(handle, pBoard); }

// A queue counts only together with the board it was configured on: a queue of board 0 is refused
// when asked for with board 1.
bool FindQueue(WORD board, WORD queue, Queue* pQueue)
{
    return g_queues.Get(queue, pQueue) && pQueue->board == board;
}

#define ZUNA_SIM_FAULT(name)                                                                     \
    if(ZUNA_SIM_CALL_FAILS(name))                                                                \
        return k_Injected;
} // namespace

ZUNA_SIM_EXPORT VciV2Result VCI2_PrepareBoard(WORD boardType, WORD boardIndex, char*, WORD,
                                              VciV2Callback, VciV2Callback, VciV2Callback)
{
    ZUNA_SIM_FAULT(VCI2_PrepareBoard)
    const auto adapters = Net().GetAdaptersOfKind("ixxatv2");
    if(boardIndex >= adapters.size())
        return k_Error;
    const int adapter = adapters[boardIndex];
    // A negative number switches the check off, which lets an adapter without the attribute take
    // any type. With the attribute set to 5, a call with 5 gets a board and one with 4 gets
    // k_Error.
    const long long expected = Net().GetNumber(adapter, -1, "boardType", -1);
    if(expected >= 0 && expected != boardType)
        return k_Error;
    Net().LogCall("VCI2_PrepareBoard(" + std::to_string(boardType) + "," +
                  std::to_string(boardIndex) + ")");
    return static_cast<VciV2Result>(g_boards.Add(Board{adapter}));
}

ZUNA_SIM_EXPORT VciV2Result VCI_CancelBoard(WORD board)
{
    ZUNA_SIM_FAULT(VCI_CancelBoard)
    if(!g_boards.Remove(board))
        return k_Error;
    std::lock_guard<std::mutex> lock(g_mutex);
    // Closes the channels of this board's controllers and leaves those of other boards. erase
    // returns the next iterator, so only the other branch steps forward.
    for(auto it = g_channels.begin(); it != g_channels.end();)
    {
        if(it->first.first == board)
        {
            Net().CloseChannel(it->second);
            it = g_channels.erase(it);
        }
        else
            ++it;
    }
    return k_VciV2_Ok;
}

ZUNA_SIM_EXPORT VciV2Result VCI_ReadBoardInfo(WORD board, VciV2BoardInfo* pInfo)
{
    ZUNA_SIM_FAULT(VCI_ReadBoardInfo)
    Board object;
    if(!FindBoard(board, &object) || !pInfo)
        return k_Error;
    std::memset(pInfo, 0, sizeof(*pInfo));
    pInfo->canCount = static_cast<BYTE>(Net().GetBusCount(object.adapter));
    std::strncpy(pInfo->boardType, Net().GetAdapterDescription(object.adapter).c_str(),
                 sizeof(pInfo->boardType) - 1);
    return k_VciV2_Ok;
}

ZUNA_SIM_EXPORT VciV2Result VCI_ReadBoardStatus(WORD board, VciV2BoardStatus* pStatus)
{
    Board object;
    if(!FindBoard(board, &object) || !pStatus)
        return k_Error;
    std::memset(pStatus, 0, sizeof(*pStatus));
    return k_VciV2_Ok;
}

ZUNA_SIM_EXPORT VciV2Result VCI_ResetBoard(WORD board)
{
    Board object;
    return FindBoard(board, &object) ? k_VciV2_Ok : k_Error;
}

// Opens the controller before initialising it, so a host needs no separate open call. The
// controller number is checked against the board's buses first: with two buses, 0 and 1 pass and 2
// fails.
ZUNA_SIM_EXPORT VciV2Result VCI_InitCan(WORD board, BYTE can, BYTE btr0, BYTE btr1, BYTE)
{
    ZUNA_SIM_FAULT(VCI_InitCan)
    Board object;
    if(!FindBoard(board, &object) || can >= Net().GetBusCount(object.adapter))
        return k_Error;
    Net().OpenController(object.adapter, can);
    Net().InitializeController(object.adapter, can, btr0, btr1);
    return k_VciV2_Ok;
}

ZUNA_SIM_EXPORT VciV2Result VCI_SetAccMask(WORD board, BYTE can, DWORD, DWORD)
{
    ZUNA_SIM_FAULT(VCI_SetAccMask)
    Board object;
    return FindBoard(board, &object) && can < Net().GetBusCount(object.adapter) ? k_VciV2_Ok
                                                                              : k_Error;
}

ZUNA_SIM_EXPORT VciV2Result VCI_ConfigQueue(WORD board, BYTE can, BYTE type, WORD size, WORD, WORD,
                                            WORD, WORD* pQueue)
{
    ZUNA_SIM_FAULT(VCI_ConfigQueue)
    Board object;
    if(!FindBoard(board, &object) || can >= Net().GetBusCount(object.adapter) || !pQueue ||
       size == 0 || type > k_VciV2_ReceiveQueue)
        return k_Error;
    // The channel is asked for only after the checks, so a refused call opens none. The queue size
    // is tested for zero and not kept.
    Queue queue{board, can, type, ChannelOf(board, object.adapter, can)};
    *pQueue = static_cast<WORD>(g_queues.Add(queue));
    return k_VciV2_Ok;
}

ZUNA_SIM_EXPORT VciV2Result VCI_AssignRxQueObj(WORD board, WORD queue, BYTE, DWORD, DWORD)
{
    ZUNA_SIM_FAULT(VCI_AssignRxQueObj)
    Queue object;
    return FindQueue(board, queue, &object) && object.type == k_VciV2_ReceiveQueue ? k_VciV2_Ok
                                                                                 : k_Error;
}

ZUNA_SIM_EXPORT VciV2Result VCI_StartCan(WORD board, BYTE can)
{
    ZUNA_SIM_FAULT(VCI_StartCan)
    Board object;
    if(!FindBoard(board, &object))
        return k_Error;
    return Net().StartController(object.adapter, can, true) ? k_VciV2_Ok : k_Error;
}

ZUNA_SIM_EXPORT VciV2Result VCI_ResetCan(WORD board, BYTE can)
{
    ZUNA_SIM_FAULT(VCI_ResetCan)
    Board object;
    if(!FindBoard(board, &object))
        return k_Error;
    Net().LogCall("VCI_ResetCan(" + std::to_string(can) + ")");
    Net().OpenController(object.adapter, can);
    return Net().ResetController(object.adapter, can) ? k_VciV2_Ok : k_Error;
}

ZUNA_SIM_EXPORT VciV2Result VCI_ReadCanStatus(WORD board, BYTE can, VciV2CanStatus* pStatus)
{
    ZUNA_SIM_FAULT(VCI_ReadCanStatus)
    Board object;
    if(!FindBoard(board, &object) || !pStatus)
        return k_Error;
    std::memset(pStatus, 0, sizeof(*pStatus));
    pStatus->status = static_cast<BYTE>(Net().GetController(object.adapter, can).status);
    return k_VciV2_Ok;
}

ZUNA_SIM_EXPORT VciV2Result VCI_ReadQueStatus(WORD board, WORD queue)
{
    ZUNA_SIM_FAULT(VCI_ReadQueStatus)
    Queue object;
    if(!FindQueue(board, queue, &object))
        return k_Error;
    // 0 means an empty queue; a failure is negative and cannot be mistaken for a count.
    return static_cast<VciV2Result>(Net().GetPending(object.netChannel));
}

// Fills up to count objects and returns how many it filled. It stops at the first Peek without a
// frame: asked for 10, with the fourth Peek finding nothing, it returns 3 and leaves the other 7
// objects untouched.
ZUNA_SIM_EXPORT VciV2Result VCI_ReadQueObj(WORD board, WORD queue, WORD count,
                                           VciV2CanObject* pObjects)
{
    ZUNA_SIM_FAULT(VCI_ReadQueObj)
    Queue object;
    if(!FindQueue(board, queue, &object) || !pObjects)
        return k_Error;
    if(count > 1)
        Net().LogCall("VCI_ReadQueObj(" + std::to_string(count) + ")");
    VciV2Result read = 0;
    for(; read < count; ++read)
    {
        const auto frame = Net().Peek(object.netChannel);
        if(!frame)
            break;
        VciV2CanObject& out = pObjects[read];
        std::memset(&out, 0, sizeof(out));
        out.identifier = frame->id;
        out.info = static_cast<BYTE>((frame->dlc & k_VciV2Info_DlcMask) |
                                     (frame->rtr ? k_VciV2Info_Rtr : 0));
        std::memcpy(out.data, frame->data, 8);
    }
    return read;
}

// Shared by data and remote frames. Refuses a receive queue, a length over 8 bytes and an
// identifier over 11 bits: 0x7FF passes, 0x800 fails.
static VciV2Result Send(WORD board, WORD queue, DWORD id, BYTE length, const BYTE* pData, bool rtr)
{
    Queue object;
    if(!FindQueue(board, queue, &object) || object.type != k_VciV2_TransmitQueue || length > 8 ||
       !IdentifierFits(id, false))
        return k_Error;
    CanFrame frame;
    frame.id = id;
    frame.rtr = rtr;
    frame.dlc = length;
    // A remote frame carries only a length, so its data stay as CanFrame sets them up; a data
    // frame with a null pointer is sent the same way.
    if(!rtr && pData)
        std::memcpy(frame.data, pData, length);
    return Net().Transmit(object.netChannel, frame, 100) ? k_VciV2_Ok : k_Error;
}

ZUNA_SIM_EXPORT VciV2Result VCI_TransmitObj(WORD board, WORD queue, DWORD id, BYTE length,
                                            const BYTE* pData)
{
    ZUNA_SIM_FAULT(VCI_TransmitObj)
    return Send(board, queue, id, length, pData, false);
}

ZUNA_SIM_EXPORT VciV2Result VCI_RequestObj(WORD board, WORD queue, DWORD id, BYTE length)
{
    ZUNA_SIM_FAULT(VCI_RequestObj)
    return Send(board, queue, id, length, nullptr, true);
}

// Compares the type of a definition with the pointer type declared for it, so a changed signature
// stops the build instead of failing when a host calls through the pointer.
#define ZUNA_SIM_CHECK(name, result, params)                                                     \
    static_assert(std::is_same_v<decltype(&name), VciV2_##name>);
ZUNA_VCIV2_ENTRY_POINTS(ZUNA_SIM_CHECK)
#undef ZUNA_SIM_CHECK
