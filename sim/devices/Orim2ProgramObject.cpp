/*
 * Adds the program download object, at most 4 MiB, and couples it to program control: a completed
 * write moves the state from no program to stopped.
 */
#include "sim/devices/Orim2ProgramObject.h"

namespace zsim
{
namespace
{
constexpr uint8_t k_Stopped = 0;
constexpr size_t k_MaxProgram = 4u << 20;
} // namespace

void AddProgramObject(ObjectDictionary& objects)
{
    objects.AddDomain(k_ProgramDataIndex, k_ProgramDataSubIndex, OdAccess::ReadWrite, {}, k_MaxProgram,
                      "Program data");
    objects.OnWrite(k_ProgramDataIndex, k_ProgramDataSubIndex,
                    [&objects](const OdEntry&, const std::vector<uint8_t>&)
                    {
                        // A second download therefore needs another erase, because the first
                        // leaves 0 here.
                        if (objects.GetUnsigned(k_ProgramControlIndex, k_ProgramControlSubIndex) != k_NoProgram)
                            return SdoAbort::kDeviceState;
                        // With 3 gone, program control accepts a start again.
                        objects.SetUnsigned(k_ProgramControlIndex, k_ProgramControlSubIndex, k_Stopped);
                        return 0u;
                    });
}
} // namespace zsim
