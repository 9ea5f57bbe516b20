#pragma once
// CANopen device configuration files in XML (XDC, ISO 15745 as CANopen specialises it), written
// into a loaded template: the device's own description file.
//
// The root element holds ISO15745Profile elements. A device profile (ProfileIdentification
// "CAN device profile", letter case ignored) carries the identity; a communication profile
// ("CAN Comm Net Profile") carries file information, the object list, bit rates, network
// management, commissioning and dummy usage. Its ApplicationLayers' communicationEntityType says
// whose: one that contains "slave" describes the device as a node of its own network (the first
// such profile is the one the operations without a network number use); one that contains
// "interconnection" describes a further network that the device serves, numbered 0, 1, ... in
// document order. The words are matched with their letter case.
//
// Every operation starts from the root element and leaves it current again. A missing element or
// attribute fails the operation without a report (values read before it stay); elements are
// created only where said. A run flag found cleared ends an operation with TRUE and what was
// done so far, except that the writing of object values then fails. Numbers read as the C
// library reads them, cut to the field's width; the vendor and product ids are unsigned
// hexadecimal.

#include <string>

#include "parameters/XmlTemplateParameterFile.h"

class CComments;
class CDeviceInfo;
class CDummyUsage;

class CXdcParameterFile : public CXmlTemplateParameterFile
{
    DECLARE_DYNCREATE(CXdcParameterFile)

public:
    CXdcParameterFile();
    ~CXdcParameterFile() override;

    // The file attributes of ProfileBody. The times are read to the minute; EDSVersion becomes
    // "4.0".
    BOOL ReadFileInfo(IParameterFileJob* process, CFileInfo& fileInfo, const ParameterRunFlag* pRunning) override;
    BOOL WriteFileInfo(IParameterFileJob* process, const CFileInfo& fileInfo,
                       const ParameterRunFlag* pRunning) override;
    // deviceCommissioning of NetworkManagement, created at its end when missing.
    BOOL ReadDeviceCommissioning(IParameterFileJob* process, CDeviceCommissioning& commissioning,
                                 const ParameterRunFlag* pRunning) override;
    BOOL WriteDeviceCommissioning(IParameterFileJob* process, const CDeviceCommissioning& commissioning,
                                  const ParameterRunFlag* pRunning) override;
    // CANopenObjectList of ApplicationLayers; writing touches actualValue only.
    BOOL ReadObjectDictionary(IParameterFileJob* process, CObjectDictionary& dictionary,
                              const ParameterRunFlag* pRunning) override;
    BOOL WriteObjectDictionary(IParameterFileJob* process, const CObjectDictionary& dictionary,
                               const ParameterRunFlag* pRunning) override;

    // The number of interconnection profiles; TRUE also without a document.
    BOOL GetNetworkCount(DWORD* count);
    BOOL ReadNetworkFileInfo(IParameterFileJob* process, DWORD network, CFileInfo& fileInfo,
                             const ParameterRunFlag* pRunning);
    BOOL WriteNetworkFileInfo(IParameterFileJob* process, DWORD network, const CFileInfo& fileInfo,
                              const ParameterRunFlag* pRunning);
    BOOL ReadNetworkDeviceCommissioning(IParameterFileJob* process, DWORD network,
                                        CDeviceCommissioning& commissioning, const ParameterRunFlag* pRunning);
    BOOL WriteNetworkDeviceCommissioning(IParameterFileJob* process, DWORD network,
                                         const CDeviceCommissioning& commissioning, const ParameterRunFlag* pRunning);
    BOOL ReadNetworkObjectDictionary(IParameterFileJob* process, DWORD network, CObjectDictionary& dictionary,
                                     const ParameterRunFlag* pRunning);
    BOOL WriteNetworkObjectDictionary(IParameterFileJob* process, DWORD network, const CObjectDictionary& dictionary,
                                      const ParameterRunFlag* pRunning);

    // The identity of every device profile, and bit rates and network management of every
    // "slave" profile (of interconnection profile n); the result is that of the last part read.
    // Bit rates are appended to those already listed.
    BOOL ReadDeviceInfo(IParameterFileJob* process, CDeviceInfo& deviceInfo, const ParameterRunFlag* pRunning);
    BOOL ReadNetworkDeviceInfo(IParameterFileJob* process, DWORD network, CDeviceInfo& deviceInfo,
                               const ParameterRunFlag* pRunning);
    // Bit rates (a new baudRate in place of the old) and the network-management attributes of the
    // feature elements present; the identity is never written.
    BOOL WriteDeviceInfo(IParameterFileJob* process, const CDeviceInfo& deviceInfo, const ParameterRunFlag* pRunning);
    BOOL WriteNetworkDeviceInfo(IParameterFileJob* process, DWORD network, const CDeviceInfo& deviceInfo,
                                const ParameterRunFlag* pRunning);

    // dummyUsage of ApplicationLayers; writing makes a new one with all seven entries.
    BOOL ReadDummyUsage(IParameterFileJob* process, CDummyUsage& dummyUsage);
    BOOL WriteDummyUsage(IParameterFileJob* process, const CDummyUsage& dummyUsage);
    BOOL ReadNetworkDummyUsage(IParameterFileJob* process, DWORD network, CDummyUsage& dummyUsage);
    BOOL WriteNetworkDummyUsage(IParameterFileJob* process, DWORD network, const CDummyUsage& dummyUsage);

    // The version elements of the device profile as lines "Software Version: ..." and the like.
    BOOL ReadVersionInfo(IParameterFileJob* process, CComments& comments);

private:
    enum EProfileKind : unsigned
    {
        PROFILE_DEVICE = 1,
        PROFILE_SLAVE = 2,
        PROFILE_INTERCONNECTION = 4,
    };
    // Which profile an operation works on: the first of a kind, or interconnection number n.
    struct SProfileChoice
    {
        unsigned kind;
        DWORD network;

        // Whether a profile of these kinds is the chosen one; *pInterconnections counts the
        // interconnection profiles met so far.
        bool Chooses(unsigned kinds, DWORD* pInterconnections) const
        {
            if (!(kinds & kind))
                return false;
            return kind != PROFILE_INTERCONNECTION || (*pInterconnections)++ == network;
        }
    };
    static SProfileChoice Slave() { return {PROFILE_SLAVE, 0}; }
    static SProfileChoice Network(DWORD network) { return {PROFILE_INTERCONNECTION, network}; }

    // The kinds of the current ISO15745Profile element; the cursor stays on it.
    unsigned ProfileKinds();
    // Calls visit (cursor on the profile, its kinds) for each profile in document order until
    // visit gives false; the root is current afterwards.
    template <class Visit>
    void VisitProfiles(Visit visit);
    // Runs the operation with the chosen profile current; FALSE without it. The root is current
    // afterwards.
    template <class Operation>
    BOOL OnProfile(const SProfileChoice& choice, Operation operation);
    // The path from the root down into the current profile by element names, for Remove_Node:
    // names compare as the cursor compares them, prefix included.
    std::string ProfilePath(const std::initializer_list<const char*>& children) const;
    // Removes the first element of the chain of names below the current profile.
    void RemoveElement(const std::initializer_list<const char*>& children);
    // Steps into the chain of children (each the first of its name); false, the cursor back where
    // it was, when one is missing.
    bool Enter(const std::initializer_list<const char*>& children);
    void Leave(size_t levels);
    // Runs the operation with the child below the chain of path elements current: `absent` when
    // the child is missing, FALSE when the path is. The cursor is back where it was afterwards.
    template <class Operation>
    BOOL Within(const std::initializer_list<const char*>& path, const char* child, BOOL absent, Operation operation);

    BOOL ReadFileAttributes(CFileInfo& fileInfo, const ParameterRunFlag* pRunning);
    BOOL WriteFileAttributes(const CFileInfo& fileInfo, const ParameterRunFlag* pRunning);
    BOOL ReadCommissioning(CDeviceCommissioning& commissioning, const ParameterRunFlag* pRunning);
    BOOL WriteCommissioning(const CDeviceCommissioning& commissioning, const ParameterRunFlag* pRunning);
    BOOL ReadObjects(IParameterFileJob* process, CObjectDictionary& dictionary, const ParameterRunFlag* pRunning);
    BOOL WriteObjects(IParameterFileJob* process, const CObjectDictionary& dictionary,
                      const ParameterRunFlag* pRunning);
    BOOL ReadIdentity(CDeviceInfo& deviceInfo, const ParameterRunFlag* pRunning);
    BOOL ReadBaudrates(CDeviceInfo& deviceInfo, const ParameterRunFlag* pRunning);
    BOOL WriteBaudrates(const CDeviceInfo& deviceInfo, const ParameterRunFlag* pRunning);
    // Runs the operation on the attributes of each feature element present in NetworkManagement:
    // the result is the last one's, `none` when there is none, FALSE without NetworkManagement.
    template <class Operation>
    BOOL OnFeatureElements(BOOL none, Operation operation);
    BOOL ReadNetworkManagement(CDeviceInfo& deviceInfo, const ParameterRunFlag* pRunning);
    BOOL WriteNetworkManagement(const CDeviceInfo& deviceInfo, const ParameterRunFlag* pRunning);
    BOOL ReadDeviceInfoOf(const SProfileChoice& choice, CDeviceInfo& deviceInfo, const ParameterRunFlag* pRunning);
    BOOL WriteDeviceInfoOf(const SProfileChoice& choice, const CDeviceInfo& deviceInfo,
                           const ParameterRunFlag* pRunning);
    BOOL ReadDummies(CDummyUsage& dummyUsage);
    BOOL WriteDummies(const CDummyUsage& dummyUsage);

    // The position of the current profile among the root's ISO15745Profile elements, from 1.
    size_t m_profilePosition = 0;
};
