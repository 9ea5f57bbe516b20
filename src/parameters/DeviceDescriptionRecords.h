#pragma once
// The descriptive records of a CANopen device configuration that the file formats pass on to each
// other: the device's identity, bit rates and network-management capabilities; free comment
// lines (which this system uses for the device's version texts); and the dummy data types that
// the device accepts in its PDO mappings.

#include <memory>
#include <string>
#include <vector>

#include "core/CanBaudrate.h"
#include "platform/Object.h"
#include "platform/Types.h"

class CDeviceInfo : public CObject
{
    DECLARE_DYNCREATE(CDeviceInfo)

public:
    CDeviceInfo() = default;
    ~CDeviceInfo() override;
    CDeviceInfo(const CDeviceInfo&) = delete;
    CDeviceInfo& operator=(const CDeviceInfo&) = delete;

    const std::string& GetVendorName() const { return m_vendorName; }
    void SetVendorName(const std::string& name) { m_vendorName = name; }
    DWORD GetVendorNumber() const { return m_vendorNumber; }
    void SetVendorNumber(DWORD number) { m_vendorNumber = number; }
    const std::string& GetProductName() const { return m_productName; }
    void SetProductName(const std::string& name) { m_productName = name; }
    DWORD GetProductNumber() const { return m_productNumber; }
    void SetProductNumber(DWORD number) { m_productNumber = number; }
    DWORD GetRevisionNumber() const { return m_revisionNumber; }
    void SetRevisionNumber(DWORD number) { m_revisionNumber = number; }
    const std::string& GetOrderCode() const { return m_orderCode; }
    void SetOrderCode(const std::string& code) { m_orderCode = code; }
    BYTE GetGranularity() const { return m_granularity; }
    void SetGranularity(BYTE granularity) { m_granularity = granularity; }
    WORD GetNrOfRXPDO() const { return m_nrOfRxPdo; }
    void SetNrOfRXPDO(WORD count) { m_nrOfRxPdo = count; }
    WORD GetNrOfTXPDO() const { return m_nrOfTxPdo; }
    void SetNrOfTXPDO(WORD count) { m_nrOfTxPdo = count; }

    // Flags kept in 32-bit members of which only the low 8 bits count.
    BYTE GetSimpleBootUpMaster() const { return Low8(m_simpleBootUpMaster); }
    void SetSimpleBootUpMaster(DWORD value) { m_simpleBootUpMaster = Low8(value); }
    BYTE GetSimpleBootUpSlave() const { return Low8(m_simpleBootUpSlave); }
    void SetSimpleBootUpSlave(DWORD value) { m_simpleBootUpSlave = Low8(value); }
    BYTE GetDynamicChannelsSupported() const { return Low8(m_dynamicChannelsSupported); }
    void SetDynamicChannelsSupported(DWORD value) { m_dynamicChannelsSupported = Low8(value); }
    BYTE GetGroupMessaging() const { return Low8(m_groupMessaging); }
    void SetGroupMessaging(DWORD value) { m_groupMessaging = Low8(value); }
    BYTE GetLssSupported() const { return Low8(m_lssSupported); }
    void SetLssSupported(DWORD value) { m_lssSupported = Low8(value); }

    // The supported bit rates in kbit/s, in the order they were added; a rate may be listed
    // twice.
    BOOL IsBaudrateSupported(DWORD baudrate) const;
    // A nonzero low byte of supported appends the rate without looking for it; zero removes it.
    void SetBaudrateSupported(DWORD baudrate, DWORD supported);
    // The first entry of that rate, if any.
    void RemoveBaudrate(DWORD baudrate);
    // 0 for a position beyond the list.
    DWORD GetBaudrateAt(size_t position) const;
    size_t GetBaudrateCount() const { return m_baudrates.size(); }

private:
    static BYTE Low8(DWORD value) { return static_cast<BYTE>(value & 0xFF); }

    DWORD m_vendorNumber = 0;
    DWORD m_dynamicChannelsSupported = 0;
    DWORD m_groupMessaging = 0;
    DWORD m_lssSupported = 0;
    DWORD m_simpleBootUpMaster = 0;
    DWORD m_simpleBootUpSlave = 0;
    BYTE m_granularity = 0;
    WORD m_nrOfRxPdo = 0;
    WORD m_nrOfTxPdo = 0;
    std::string m_orderCode;
    std::string m_productName;
    std::string m_vendorName;
    std::vector<std::unique_ptr<CCanBaudrate>> m_baudrates;
    DWORD m_productNumber = 0;
    DWORD m_revisionNumber = 0;
};

class CComments : public CObject
{
    DECLARE_DYNCREATE(CComments)

public:
    CComments() = default;
    ~CComments() override = default;
    CComments(const CComments&) = default;
    CComments& operator=(const CComments&) = default;

    // The number of lines that the source announced, kept apart from the lines themselves.
    WORD GetLineCount() const { return m_lineCount; }
    void SetLineCount(WORD count) { m_lineCount = count; }
    void AddLine(const std::string& line) { m_lines.push_back(line); }
    // An empty text for a position beyond the list (the position counts as 16 bits).
    std::string GetLine(size_t position) const;
    size_t GetLineTotal() const { return m_lines.size(); }
    // No lines and a line count of 0.
    void ClearLines();
    // The first line that holds the prefix anywhere: with strip set the line's last (length -
    // prefix length) characters, the text behind the prefix of a line that begins with it; else
    // the whole line; white space trimmed at both ends. FALSE, the result untouched, without one.
    BOOL FindLine(const std::string& prefix, std::string* result, BOOL strip) const;

private:
    std::vector<std::string> m_lines;
    WORD m_lineCount = 0;
};

// DummyN stands for the CANopen basic data type N (1 BOOLEAN ... 7 UNSIGNED32); a nonzero flag says
// that the device accepts that dummy object in its PDO mappings.
class CDummyUsage : public CObject
{
    DECLARE_DYNCREATE(CDummyUsage)

public:
    static constexpr int k_DummyCount = 7;

    CDummyUsage() = default;
    ~CDummyUsage() override = default;
    CDummyUsage(const CDummyUsage&) = default;
    CDummyUsage& operator=(const CDummyUsage&) = default;

    BYTE GetDummy0001() const { return m_dummies[0]; }
    void SetDummy0001(BYTE flag) { m_dummies[0] = flag; }
    BYTE GetDummy0002() const { return m_dummies[1]; }
    void SetDummy0002(BYTE flag) { m_dummies[1] = flag; }
    BYTE GetDummy0003() const { return m_dummies[2]; }
    void SetDummy0003(BYTE flag) { m_dummies[2] = flag; }
    BYTE GetDummy0004() const { return m_dummies[3]; }
    void SetDummy0004(BYTE flag) { m_dummies[3] = flag; }
    BYTE GetDummy0005() const { return m_dummies[4]; }
    void SetDummy0005(BYTE flag) { m_dummies[4] = flag; }
    BYTE GetDummy0006() const { return m_dummies[5]; }
    void SetDummy0006(BYTE flag) { m_dummies[5] = flag; }
    BYTE GetDummy0007() const { return m_dummies[6]; }
    void SetDummy0007(BYTE flag) { m_dummies[6] = flag; }
    // The flag of data type 1 to 7; 0 for other numbers (which the setter ignores).
    BYTE GetDummy(int dataType) const;
    void SetDummy(int dataType, BYTE flag);

private:
    BYTE m_dummies[k_DummyCount] = {};
};
