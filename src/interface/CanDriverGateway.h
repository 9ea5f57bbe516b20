#pragma once
// What the CAN driver gateways of IXXAT VCI V3 and V2, Vector XL, NI-XNET, NI-CAN and Kvaser
// CANlib share: the CAN commands (transmit, receive, filtered receive and their 29-bit forms), the
// receive loop that polls a driver until a frame passes or the time-out ends, the driver library
// by name, the error raising and the port- and interface-name rules. Each leaf supplies its
// driver's transmit and one receive poll.

#include <memory>
#include <span>
#include <string>

#include "core/ErrorCodes.h"
#include "interface/DriverGateways.h"
#include "platform/Clock.h"
#include "platform/DriverLibrary.h"

// How a library's entry points are fetched, in the order of its list.
struct SEntryPointRule
{
    // Every name is looked up even after one was missing; else the first missing one ends the
    // fetch.
    bool fetchEvery = false;
    // How many entry points at the end of the list may be missing.
    size_t optionalAtEnd = 0;
    // A library short of entry points goes at once; else it stays, not loaded.
    bool releaseWhenShort = true;
};

// What sets one CAN driver gateway apart from the others.
struct SCanDriverRow
{
    const char* producerName;  // the error producer
    const char* libraryName;
    std::span<const DWORD> rates;  // offered; the first is the default
    // Whether the 29-bit commands 0x10004-0x10006 are served.
    bool extended = false;
    // Whether a port name may be the bare channel number: "1" names CAN1 as well.
    bool bareChannelNumbers = false;
    SEntryPointRule rule = {};
};

class CGatewayCanDriver : public CGatewayIToDrv
{
    DECLARE_DYNAMIC(CGatewayCanDriver)

public:
    ~CGatewayCanDriver() override;

    // The CAN commands 0x10001-0x10003, and 0x10004-0x10006 where the driver serves 29-bit
    // identifiers; any other id fails without touching the command.
    BOOL ProcessCommand(CCommandRoot* pCommand, CLayerManagerBase* pLowerManager,
                        HANDLE hLowerHandle, HANDLE hTransaction) override;
    BOOL InitErrorHandling() override;
    BOOL GetPortSettings(DWORD* pBaudrate, DWORD* pTimeout) override;
    // A CAN channel has no framing modes: both fail with "Internal Error".
    BOOL SetPortMode(WORD portMode, CErrorInfo* pErrorInfo) override;
    BOOL GetPortMode(WORD* pPortMode, CErrorInfo* pErrorInfo) override;
    // The offered names; with bare channel numbers, the names 1 and CAN1 both denote CAN1.
    BOOL IsPortNameValid(const std::string& portName) override;
    // The port interface name of that board, kept as the interface's name as well.
    BOOL GetInterfaceName(std::string* pName, WORD boardNumber, WORD nameOffset) override;

    // The clock of the receive time-outs and of the pauses between looks at a driver that
    // cannot wait: the system's unless a test sets its own (null gives the system's back).
    static void SetClock(CClock* pClock);
    static CClock& Clock();

    // A received frame as the commands return it.
    struct SCanFrame
    {
        DWORD cobId = 0;
        BOOL rtr = FALSE;
        BYTE dlc = 0;
        BYTE data[8] = {};
        DWORD dataLength = 0;  // data bytes returned, at most 8
    };
    struct SReceiveRequest
    {
        bool filtered = false;
        bool extended = false;   // one of the "Ex" commands
        DWORD cobIdFilter = 0;
        BOOL rtrFilter = FALSE;
        DWORD timeout = 0;       // ms
    };

protected:
    explicit CGatewayCanDriver(const SCanDriverRow& row);

    // Sends one frame; the data buffer holds dataLength bytes. A driver that waits for room in
    // its transmit queue bounds the wait by CommandTimeout().
    virtual BOOL TransmitFrame(DWORD cobId, BOOL rtr, BYTE dlc, const BYTE* pData,
                               DWORD dataLength, bool extended, CErrorInfo* pErrorInfo) = 0;
    // The leaf's ReceiveFrame and ReceiveFilteredFrame in one: a filtered request (its
    // COB-ID and RTR filter set) is the filtered receive, which ReceiveLoop applies.
    virtual BOOL ReceiveFrame(const SReceiveRequest& request, SCanFrame* pFrame,
                              CErrorInfo* pErrorInfo) = 0;

    // How one driver is polled within a receive.
    struct SReceivePolicy
    {
        // A time-out of 0 still makes one poll (else the receive fails at once).
        bool pollAtTimeoutZero = true;
        DWORD timeoutError = 0;
        // The identifier bits the filter compares with the filter's COB-ID.
        DWORD filterMask = 0x7FF;
    };
    // The receive loop: calls poll (bool(SCanFrame*)) until it yields a frame that passes the
    // request's filter, or the time-out has run out after a poll; frames that do not pass are
    // dropped. The caller's error info is reset first.
    template <class Poll>
    BOOL ReceiveLoop(const SReceiveRequest& request, const SReceivePolicy& policy, Poll poll,
                     SCanFrame* pFrame, CErrorInfo* pErrorInfo);

    BOOL Raise(DWORD errorCode, CErrorInfo* pErrorInfo);
    BOOL RaiseNotLoaded(CErrorInfo* pErrorInfo) { return Raise(k_Error_DriverLibraryNotLoaded, pErrorInfo); }
    BOOL ResetError(CErrorInfo* pErrorInfo);
    // The checks a driver call starts with: TRUE when the library is loaded and open holds,
    // else FALSE with "Driver Library not loaded" or notOpenError raised.
    BOOL CheckReady(bool open, DWORD notOpenError, CErrorInfo* pErrorInfo)
    {
        if(!IsLoaded())
            return RaiseNotLoaded(pErrorInfo);
        return open ? TRUE : Raise(notOpenError, pErrorInfo);
    }
    // The checks a transmit starts with: CheckReady, then data to send ("Null Pointer"). When
    // the frame may go, the caller's error info is reset.
    BOOL CheckTransmit(bool open, DWORD notOpenError, const BYTE* pData, CErrorInfo* pErrorInfo)
    {
        if(!CheckReady(open, notOpenError, pErrorInfo))
            return FALSE;
        if(!pData)
            return Raise(k_Error_NullPointer, pErrorInfo);
        return ResetError(pErrorInfo);
    }
    // Whether the rate is one of those offered now.
    bool IsOfferedRate(DWORD baudrate) const;

    // The time-out of the CAN command in progress: the command's own when it has one, else the
    // port's current time-out (ms).
    DWORD CommandTimeout() const { return m_commandTimeout; }

    // The library, loaded by the leaf's constructor; null when it could not be loaded. m_loaded
    // tells that the leaf also found the entry points it needs.
    std::unique_ptr<CDriverLibrary> m_pLibrary;
    BOOL m_loaded = FALSE;
    BOOL IsLoaded() const { return m_loaded; }
    // Loads the library of that name unless this gateway holds one already: TRUE when it was
    // loaded now, and the entry points are to be fetched.
    BOOL LoadDriverLibrary(const char* libraryName);
    // Lets the library go; the entry points are to be cleared.
    void ReleaseDriverLibrary();

    // Offers the rates, then ResetDefaultPortSettings.
    void OfferRates(std::span<const DWORD> rates);
    // The first rate offered becomes the default and current rate (1000000 bit/s when none is
    // offered), with the default time-out.
    void ResetDefaultPortSettings();
    static constexpr DWORD k_DefaultTimeoutMs = 500;

    // Port-name rules: "CAN<n>" or "<n>" gives n.
    static bool ParseChannelNumber(const std::string& portName, DWORD* pNumber);
    // The decimal number after the last blank of a name ("Kvaser_Leaf Light 2" gives 2), and the
    // text before that blank.
    static bool ParseTrailingNumber(const std::string& name, std::string* pHead, long* pNumber);
    // The same after a prefix ("IXXAT_USB-to-CAN compact 1"), with a head (required) shorter
    // than headLimit.
    static bool ParsePrefixedName(const std::string& name, const std::string& prefix,
                                  size_t headLimit, std::string* pHead, long* pNumber);
    // The clock's reading; the receive loop's time-out runs on it.
    static UINT64 NowMicroseconds();

private:
    BOOL ProcessTransmit(CCommandRoot* pCommand, bool extended);
    BOOL ProcessReceive(CCommandRoot* pCommand, bool filtered, bool extended);
    void TakeCommandTimeout(CCommandRoot* pCommand);

    const char* m_producerName;
    const bool m_extended;
    const bool m_bareChannelNumbers;
    DWORD m_commandTimeout = 0;
};

// One row (name, result, params) of a vendor's entry-point list as a member m_p_<name>, and as a
// step of the walk over those members.
#define ZUNA_CAN_ENTRY_POINT_MEMBER(name, result, params) result(*m_p_##name) params = nullptr;
#define ZUNA_CAN_ENTRY_POINT_VISIT(name, result, params) visit(#name, m_p_##name);
// The body of an EntryPoints struct of TCanDriverGateway for a vendor's list (an X-macro taking
// one of the row macros above): the members and the walk over them in the list's order.
#define ZUNA_CAN_ENTRY_POINTS_OF(list)                                                           \
    list(ZUNA_CAN_ENTRY_POINT_MEMBER)                                                            \
    template <class Visit>                                                                       \
    void ForEachEntryPoint(Visit visit)                                                          \
    {                                                                                            \
        list(ZUNA_CAN_ENTRY_POINT_VISIT)                                                         \
    }

// The steps every CAN driver leaf implements for its driver: counting and naming its boards,
// opening, resetting and closing a port, applying one of its rates, and one frame each way
// (protected). A leaf puts what its driver does differently in a comment above the line.
#define ZUNA_CAN_DRIVER_OVERRIDES                                                                \
public:                                                                                          \
    WORD GetDeviceCount() override;                                                              \
    BOOL InitPortNameSelection(WORD boardNumber, WORD nameOffset) override;                      \
    BOOL OpenPort(const std::string& portName, CErrorInfo* pErrorInfo) override;                 \
    BOOL ClosePort(CErrorInfo* pErrorInfo) override;                                             \
    BOOL ResetPort(CErrorInfo* pErrorInfo) override;                                             \
    BOOL SetPortSettings(DWORD baudrate, DWORD timeout, BOOL onlyIfChanged,                      \
                         CErrorInfo* pErrorInfo) override;                                       \
    BOOL GetPortInterfaceName(std::string* pName, WORD boardNumber, WORD nameOffset) override;   \
                                                                                                 \
protected:                                                                                       \
    BOOL TransmitFrame(DWORD cobId, BOOL rtr, BYTE dlc, const BYTE* pData, DWORD dataLength,     \
                       bool extended, CErrorInfo* pErrorInfo) override;                          \
    BOOL ReceiveFrame(const SReceiveRequest& request, SCanFrame* pFrame,                         \
                      CErrorInfo* pErrorInfo) override;
// The further steps of a leaf whose interface's gateway holds the adapter open for the ports: a
// clone (which works on that adapter) and the interface's open and close.
#define ZUNA_CAN_DRIVER_ADAPTER_OVERRIDES                                                        \
public:                                                                                          \
    CGateway* Clone() override;                                                                  \
    BOOL OpenInterface(const std::string& interfaceName, CErrorInfo* pErrorInfo) override;       \
    BOOL CloseInterface(CErrorInfo* pErrorInfo) override;

// A CAN driver gateway over one vendor library, for the leaf class Leaf, whose k_Row (an
// SCanDriverRow) holds what sets it apart. EntryPoints holds the library's entry points as
// members m_p_<name> and walks them in the list's order (ForEachEntryPoint(visit), visit(name,
// member)); where it has StartLibrary(), that readies the library once all were fetched (false:
// the library goes). The constructor loads the library, fetches the entry points and offers the
// rates; the destructor lets the library go. A clone takes the gateway part; a leaf with a
// state of its own clones that as well.
template <class Leaf, class EntryPoints>
class TCanDriverGateway : public CGatewayCanDriver, protected EntryPoints
{
public:
    CGateway* Clone() override { return NewCopy<Leaf>(); }

protected:
    TCanDriverGateway() : CGatewayCanDriver(Leaf::k_Row)
    {
        static_assert(Leaf::k_Row.producerName != nullptr, "a CAN driver row names its producer");
        LoadEntryPoints(Leaf::k_Row.libraryName, Leaf::k_Row.rule);
        OfferRates(Leaf::k_Row.rates);
    }
    ~TCanDriverGateway() override { ReleaseEntryPoints(); }

private:
    // The leaves' loaders, each over its row: LoadVciV3Driver, LoadVciV2Driver, LoadXLDriver,
    // LoadNiXnetDriver, LoadNiCanDriver and LoadCanLibDriver.
    void LoadEntryPoints(const char* libraryName, const SEntryPointRule& rule)
    {
        if(!LoadDriverLibrary(libraryName))
            return;
        size_t listed = 0;
        size_t found = 0;  // in order, up to the first missing one
        bool missing = false;
        this->ForEachEntryPoint([&](const char* name, auto& member) {
            ++listed;
            if(missing && !rule.fetchEvery)
                return;
            if(!m_pLibrary->GetEntryPoint(name, member))
                missing = true;
            else if(!missing)
                ++found;
        });
        if(found < listed - rule.optionalAtEnd || !ReadyLibrary())
        {
            if(rule.releaseWhenShort)
                ReleaseEntryPoints();
            return;
        }
        m_loaded = TRUE;
    }
    bool ReadyLibrary()
    {
        if constexpr(requires(EntryPoints& entryPoints) { entryPoints.StartLibrary(); })
            return EntryPoints::StartLibrary();
        else
            return true;
    }
    void ReleaseEntryPoints()
    {
        ReleaseDriverLibrary();
        this->ForEachEntryPoint([](const char*, auto& member) { member = nullptr; });
    }
};

template <class Poll>
BOOL CGatewayCanDriver::ReceiveLoop(const SReceiveRequest& request, const SReceivePolicy& policy,
                                    Poll poll, SCanFrame* pFrame, CErrorInfo* pErrorInfo)
{
    ResetError(pErrorInfo);
    const UINT64 start = NowMicroseconds();
    // 64-bit, so that long time-outs do not wrap into short ones.
    const UINT64 limit = static_cast<UINT64>(request.timeout) * 1000;
    if(limit == 0 && !policy.pollAtTimeoutZero)
        return Raise(policy.timeoutError, pErrorInfo);
    for(;;)
    {
        SCanFrame frame;
        // A filtered receive consumes every frame that does not pass: the stack above waits for
        // one answer only.
        if(poll(&frame) &&
           (!request.filtered || (frame.rtr == request.rtrFilter &&
                                  (frame.cobId & policy.filterMask) == request.cobIdFilter)))
        {
            *pFrame = frame;
            return TRUE;
        }
        if(NowMicroseconds() - start >= limit)
            return Raise(policy.timeoutError, pErrorInfo);
    }
}
