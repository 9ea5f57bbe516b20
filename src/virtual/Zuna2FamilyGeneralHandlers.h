#pragma once
// The general commands that "DRIVE 2" on the drive "ZUNA2" and "PLC 2" on the controller
// "ZUNA2 P" serve alike under the same ids besides those of every pair gateway
// (k_CommonGeneralHandlers): the error code, the versions, store and factory restore, the LSS
// send, and the communication services beside the shared identity services
// (IdentityServiceHandlers). Both keep their versions in 0x2003 and their node id in 0x2000:00.
// Each pair gateway lists this group before its own rows (the error reset, the safe state and
// the object read, which differ).
//
// The inputs and outputs, too, are the same on both (the controller has the drives' objects and
// functionality words): a second group that both list.

#include "virtual/DriveGeneralHandlers.h"
#include "virtual/DriveIoHandlers.h"
#include "virtual/GatewayVCStoDCS.h"

namespace Zuna2FamilyGeneral
{
// The objects of the single reads and writes: object, width, (return) parameter, its width.
// Hardware, software, application number and version, in the order the device is asked.
inline constexpr SObjectValue k_Version[] = {{0x2003, 0x02, 2, 0, 2},
                                             {0x2003, 0x01, 2, 1, 2},
                                             {0x2003, 0x03, 2, 2, 2},
                                             {0x2003, 0x04, 2, 3, 2}};
// The device's node id, as an unsigned 32-bit value both ways.
inline constexpr SObjectValue k_NodeId[] = {{0x2000, 0x00, 1, 0, 4}};
} // namespace Zuna2FamilyGeneral

template <class TGateway>
CommandHandlers<TGateway> Zuna2FamilyGeneralHandlers()
{
    using namespace DriveGeneralHandlers;
    using namespace Zuna2FamilyGeneral;
    using G = TGateway;
    static constexpr SCommandHandler<G> k_Rows[] = {
        {0x13, &RunShared<G, &GetDeviceErrorCode>},
        {0x21, &RunShared<G, &WithRow<&RunObjectReads, k_Version>>},
        {0x10004, &RunShared<G, &Store>},
        {0x10005, &RunShared<G, &RestoreFactory>},
        {0x10020, &RunShared<G, &SendLSSFrame>},
        {0x30010, &RunShared<G, &WithRow<&RunObjectReads, k_NodeId>>},
        {0x30011, &RunShared<G, &WithRow<&RunObjectWrites, k_NodeId>>},
        {0x30012, &RunShared<G, &GetDeviceBitrate>},
        {0x30013, &RunShared<G, &SetDeviceBitrate>},
        {0x30014, &RunShared<G, &Store>},
    };
    static constexpr auto k_Handlers = WithCommonGeneral<G>(k_Rows);
    return k_Handlers;
}

template <class TGateway>
CommandHandlers<TGateway> Zuna2FamilyIoHandlers()
{
    using namespace DriveIoHandlers;
    using G = TGateway;
    static constexpr SCommandHandler<G> k_Handlers[] = {
        {0x200070, &RunShared<G, &WithRow<&RunAssignment, k_DigitalInputConfiguration>>},
        {0x200071, &RunShared<G, &WithRow<&RunAssignment, k_DigitalOutputConfiguration>>},
        {0x200072, &RunShared<G, &WithRow<&RunAssignment, k_AnalogInputConfiguration>>},
        {0x200073, &RunShared<G, &WithRow<&RunObjectReads, k_AllDigitalInputs>>},
        {0x200074, &RunShared<G, &WithRow<&RunObjectReads, k_AllDigitalOutputs>>},
        {0x200075, &RunShared<G, &GetAnalogInput>},
        {0x200076, &RunShared<G, &WithRow<&RunObjectWrites, k_AllDigitalOutputs>>},
        {0x200077, &RunShared<G, &WithRow<&RunObjectWrites, k_AnalogOutput>>},
    };
    return k_Handlers;
}
