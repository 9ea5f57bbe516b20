// The configuration commands of "DRIVE 2" and "DRIVE" on the drive "ZUNA": the drives' shared
// configuration handlers. The two command sets number these commands apart, so each row carries
// both ids; a command one set lacks has no id there and is refused by that dispatch ("DRIVE"
// has no velocity units: its 0x100018 and 0x100019 stay unserved). The velocity regulator
// feed-forward, the maximal acceleration, the current unit and the SSI absolute encoder are not
// the ZUNA's.

#include <algorithm>
#include <array>

#include "virtual/DriveConfigurationHandlers.h"
#include "virtual/HandlerCourse.h"
#include "virtual/zuna/GatewayDrive2ToZuna.h"
#include "virtual/zuna/GatewayDriveToZuna.h"

// A namespace of the file's own: its using-directives must not reach the other files of a
// unity batch.
namespace DriveToZunaConfigurationLocal
{
namespace
{
using namespace DriveConfigurationHandlers;

constexpr DWORD k_None = 0;

struct SRow
{
    DWORD drive2Id;
    DWORD driveId;
    SharedCommandHandler run;
};

constexpr SRow k_Rows[] = {
    // Regulators and limits.
    {0x200001, 0x100001, &WithRow<&RunObjectWrites, k_PositionRegulatorGain>},
    {0x200002, 0x100002, &WithRow<&RunObjectReads, k_PositionRegulatorGain>},
    {0x200003, 0x100003, &WithRow<&RunObjectWrites, k_PositionRegulatorFeedForward>},
    {0x200004, 0x100004, &WithRow<&RunObjectReads, k_PositionRegulatorFeedForward>},
    {0x200010, 0x100005, &WithRow<&RunObjectWrites, k_VelocityRegulatorGain>},
    {0x200011, 0x100006, &WithRow<&RunObjectReads, k_VelocityRegulatorGain>},
    {0x200015, 0x100007, &WithRow<&RunObjectWrites, k_CurrentRegulatorGain>},
    {0x200016, 0x100008, &WithRow<&RunObjectReads, k_CurrentRegulatorGain>},
    {0x200020, 0x100009, &WithRow<&RunObjectWrites, k_MaxFollowingError>},
    {0x200021, 0x100010, &WithRow<&RunObjectReads, k_MaxFollowingError>},
    {0x200022, 0x100011, &WithRow<&RunObjectWrites, k_MaxProfileVelocity>},
    {0x200023, 0x100012, &WithRow<&RunObjectReads, k_MaxProfileVelocity>},
    {0x200026, k_None, &WithRow<&RunObjectWrites, k_VelocityUnits>},
    {0x200027, k_None, &WithRow<&RunObjectReads, k_VelocityUnits>},
    // Motor.
    {0x200030, 0x100020, &WithRow<&RunObjectReads, k_MotorParameter>},
    {0x200031, 0x100021, &WithRow<&RunObjectWrites, k_MotorParameter>},
    {0x200032, 0x100022, &WithRow<&RunObjectWrites, k_MotorType>},
    {0x200033, 0x100023, &WithRow<&RunObjectReads, k_MotorType>},
    {0x200034, 0x100024, &WithRow<&RunObjectWrites, k_DcMotorParameter>},
    {0x200035, 0x100025, &WithRow<&RunObjectReads, k_DcMotorParameter>},
    {0x200036, 0x100026, &WithRow<&RunObjectWrites, k_EcMotorParameter>},
    {0x200037, 0x100027, &WithRow<&RunObjectReads, k_EcMotorParameter>},
    // Position sensors: the counts pair, the sensor type, the incremental encoder, then the
    // Hall polarity pair (which carries the counts pair's names).
    {0x200040, 0x100030, &WithRow<&RunObjectWrites, k_EncoderParameter>},
    {0x200041, 0x100031, &WithRow<&RunObjectReads, k_EncoderParameter>},
    {0x200042, 0x100032, &WithRow<&RunObjectWrites, k_SensorType>},
    {0x200043, 0x100033, &WithRow<&RunObjectReads, k_SensorType>},
    {0x200044, 0x100034, &SetIncEncoderParameter},
    {0x200045, 0x100035, &GetIncEncoderParameter},
    {0x200046, 0x100036, &WithRow<&RunBitsWrite, k_HallSensorPolarity>},
    {0x200047, 0x100037, &WithRow<&RunBitsRead, k_HallSensorPolarity>},
    // Setting values of current and velocity mode.
    {0x200050, 0x100040, &WithRow<&RunObjectReads, k_CurrentMust>},
    {0x200051, 0x100041, &WithRow<&RunObjectWrites, k_CurrentMust>},
    {0x200200, 0x100200, &WithRow<&RunObjectReads, k_VelocityMust>},
    {0x200201, 0x100201, &WithRow<&RunObjectWrites, k_VelocityMust>},
};

template <DWORD SRow::*Id> constexpr size_t CountOf()
{
    return static_cast<size_t>(std::count_if(std::begin(k_Rows), std::end(k_Rows),
                                             [](const SRow& r) { return r.*Id != k_None; }));
}

// The rows with an id in the gateway's command set.
template <class G, DWORD SRow::*Id, size_t... I>
constexpr auto AllHandlersOf(std::index_sequence<I...>)
{
    return std::array<SCommandHandler<G>, sizeof...(I)>{
        SCommandHandler<G>{k_Rows[I].*Id, &RunShared<G, k_Rows[I].run>}...};
}

template <class G, DWORD SRow::*Id> constexpr auto HandlersOf()
{
    const auto all = AllHandlersOf<G, Id>(std::make_index_sequence<std::size(k_Rows)>{});
    std::array<SCommandHandler<G>, CountOf<Id>()> served{};
    size_t next = 0;
    for (size_t i = 0; i < std::size(k_Rows); ++i)
        if (k_Rows[i].*Id != k_None)
            served[next++] = all[i];
    return served;
}

constexpr auto k_Drive2Handlers = HandlersOf<CGatewayDrive2ToZuna, &SRow::drive2Id>();
constexpr auto k_DriveHandlers = HandlersOf<CGatewayDriveToZuna, &SRow::driveId>();
} // namespace
} // namespace DriveToZunaConfigurationLocal

CommandHandlers<CGatewayDrive2ToZuna> Drive2ToZunaConfigurationHandlers()
{
    return DriveToZunaConfigurationLocal::k_Drive2Handlers;
}

CommandHandlers<CGatewayDriveToZuna> DriveToZunaConfigurationHandlers()
{
    return DriveToZunaConfigurationLocal::k_DriveHandlers;
}
