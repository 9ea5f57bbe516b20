/*
 * Holds chosen entries of an import by table row and later writes those whose rule permits it.
 * ClaimObject puts an entry into the slot of m_held that matches its row in m_objects. Process
 * then asks the wrapper for the protocol stack, and for the interface where a rule needs it, and
 * writes the held entries in table order. The family classes supply nothing but their table. Init
 * has to run before another dictionary is claimed, since the slots keep plain pointers to entries.
 */
#include "exchange/CommunicationParameterException.h"

#include <algorithm>

#include "exchange/ExportImportCommunicationWrapper.h"
#include "parameters/ObjectEntry.h"

namespace
{
using Rule = CCommunicationParameterException::EWriteRule;
constexpr char k_CanOpen[] = "CANopen";
constexpr char k_SerialV2[] = "TARLO SERIAL V2";
constexpr char k_TarloRs232[] = "TARLO_RS232";
constexpr char k_Infoteam[] = "INFOTEAM SERIAL";

// The drives: 0x2001 off CANopen, 0x2002 and 0x2005 off the first serial protocol, 0x2000
// never.
std::vector<CCommunicationParameterException::SHeldObject> DriveObjects()
{
    // A NotStack row must name a stack: Writes compares it with a std::string, and a null pointer
    // there is undefined behaviour. Rules that read neither name leave both null.
    return {
        {0x2001, Rule::OptionAndNotCanOpen, nullptr, nullptr},
        {0x2002, Rule::NotStack, k_TarloRs232, nullptr},
        {0x2005, Rule::NotStack, k_TarloRs232, nullptr},
        {0x2000, Rule::Never, nullptr, nullptr},
    };
}
} // namespace

// m_objects is declared before m_held and so is initialised first; with the two members swapped,
// the slot count would be read from a vector not yet constructed.
CCommunicationParameterException::CCommunicationParameterException(std::vector<SHeldObject> objects)
    : m_objects(std::move(objects)), m_held(m_objects.size(), nullptr)
{
}

BOOL CCommunicationParameterException::SetOption(DWORD option)
{
    m_option = option;
    return TRUE;
}

BOOL CCommunicationParameterException::Init()
{
    std::fill(m_held.begin(), m_held.end(), nullptr);
    return ResetCount();
}

BOOL CCommunicationParameterException::ClaimObject(CObjectEntry* pEntry)
{
    if (!pEntry || pEntry->GetSubIndex() != 0)
        return FALSE;
    for (size_t i = 0; i < m_objects.size(); ++i)
        if (m_objects[i].index == pEntry->GetIndex())
        {
            m_held[i] = pEntry;
            return IncrementCount();
        }
    return FALSE;
}

CObjectEntry* CCommunicationParameterException::GetHeldEntry(WORD index) const
{
    // Null has two meanings here: the index is not in the table, or its object has not been
    // claimed since Init.
    for (size_t i = 0; i < m_objects.size(); ++i)
        if (m_objects[i].index == index)
            return m_held[i];
    return nullptr;
}

bool CCommunicationParameterException::NeedsInterface() const
{
    // Tables without an interface rule never ask for the interface name, so a failure to get it
    // cannot hold up their objects.
    for (const SHeldObject& object : m_objects)
        if (object.rule == Rule::NotStackOrNotInterface)
            return true;
    return false;
}

bool CCommunicationParameterException::Writes(const SHeldObject& object, const std::string& stack,
                                              const std::string& interfaceName) const
{
    switch (object.rule)
    {
    case Rule::Never:
        return false;
    case Rule::OptionAndNotCanOpen:
        return m_option && stack != k_CanOpen;
    case Rule::NotStack:
        // Over "TARLO_RS232" the drives' 0x2002 and 0x2005 stay unwritten; over "CANopen" both are
        // written and 0x2001 is the one left alone.
        return stack != object.stack;
    case Rule::NotStackOrNotInterface:
        // Over "TARLO SERIAL V2" on "USB", 0x2006 matches both names and is kept back, while
        // 0x2002 is written because its interface is "RS232".
        return stack != object.stack || interfaceName != object.interfaceName;
    }
    return false;
}

BOOL CCommunicationParameterException::Process(CParameterProcessBase* pProcess, LONG* pPosition,
                                               const std::atomic<LONG>* pRunFlag)
{
    return ProcessClaim(pProcess, pPosition, [&](LONG* pNext) {
        if (!m_pWrapper)
            return FALSE;
        BOOL result = TRUE;
        std::string stack;
        std::string interfaceName;
        // Without the names nothing may be risked: every object keeps the device's value.
        if (m_pWrapper->GetProtocolStackName(&stack) &&
            (!NeedsInterface() || m_pWrapper->GetInterfaceName(&interfaceName)))
            for (size_t i = 0; i < m_objects.size(); ++i)
                if (m_held[i] && Writes(m_objects[i], stack, interfaceName))
                    WriteCounted(m_held[i], pProcess, pNext, pRunFlag, &result);
        // Still TRUE when the names could not be read: leaving the objects alone does not count as
        // a failure.
        return result;
    });
}

COrim2CommunicationParameterException::COrim2CommunicationParameterException()
    : CCommunicationParameterException({
          {0x2001, Rule::OptionAndNotCanOpen, nullptr, nullptr},
          {0x2007, Rule::OptionAndNotCanOpen, nullptr, nullptr},
          {0x2002, Rule::NotStackOrNotInterface, k_SerialV2, "RS232"},
          {0x2005, Rule::NotStackOrNotInterface, k_SerialV2, "RS232"},
          {0x2006, Rule::NotStackOrNotInterface, k_SerialV2, "USB"},
          {0x2000, Rule::Never, nullptr, nullptr},
      })
{
}

CZuna2CommunicationParameterException::CZuna2CommunicationParameterException()
    : CCommunicationParameterException(DriveObjects())
{
}

CZunaCommunicationParameterException::CZunaCommunicationParameterException()
    : CCommunicationParameterException(DriveObjects())
{
}

COrimCommunicationParameterException::COrimCommunicationParameterException()
    : CCommunicationParameterException({
          {0x5001, Rule::OptionAndNotCanOpen, nullptr, nullptr},
          {0x2002, Rule::NotStack, k_Infoteam, nullptr},
          {0x5005, Rule::NotStack, k_Infoteam, nullptr},
          {0x5000, Rule::Never, nullptr, nullptr},
      })
{
}
