#pragma once
// The communication objects of each family are held back from an import and written afterwards
// only where writing them cannot cut off the connection the import runs over: each object has a
// rule on the protocol stack and, for the "ZUNA2 P", on the interface in use. The last object
// of each list is held and never written.

#include <string>
#include <vector>

#include "exchange/ParameterException.h"

class CCommunicationParameterException : public CParameterException
{
public:
    // When a held object is written.
    enum class EWriteRule
    {
        Never,
        // The option is set and the stack is not "CANopen".
        OptionAndNotCanOpen,
        // The stack is not `stack`.
        NotStack,
        // The stack is not `stack`, or the interface is not `interfaceName`.
        NotStackOrNotInterface,
    };
    struct SHeldObject
    {
        WORD index;
        EWriteRule rule;
        const char* stack;
        const char* interfaceName;
    };

    BOOL SetOption(DWORD option) override;
    BOOL Init() override;
    // Sub-index 0 of the held objects.
    BOOL ClaimObject(CObjectEntry* pEntry) override;
    BOOL Process(CParameterProcessBase* pProcess, LONG* pPosition, const std::atomic<LONG>* pRunFlag) override;

    CObjectEntry* GetHeldEntry(WORD index) const;

protected:
    // The held objects in the order they are written.
    explicit CCommunicationParameterException(std::vector<SHeldObject> objects);

private:
    bool Writes(const SHeldObject& object, const std::string& stack, const std::string& interfaceName) const;
    bool NeedsInterface() const;

    std::vector<SHeldObject> m_objects;
    std::vector<CObjectEntry*> m_held; // one per object, null when not held
    DWORD m_option = TRUE;
};

// "ZUNA2 P"
class COrim2CommunicationParameterException : public CCommunicationParameterException
{
public:
    COrim2CommunicationParameterException();
};

// "ZUNA2"
class CZuna2CommunicationParameterException : public CCommunicationParameterException
{
public:
    CZuna2CommunicationParameterException();
};

// "ZUNA"
class CZunaCommunicationParameterException : public CCommunicationParameterException
{
public:
    CZunaCommunicationParameterException();
};

// "ZUNA P"
class COrimCommunicationParameterException : public CCommunicationParameterException
{
public:
    COrimCommunicationParameterException();
};
