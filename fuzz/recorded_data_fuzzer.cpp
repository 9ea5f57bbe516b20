// Loads recorded data from arbitrary rda bytes (after the version string). A load that fails
// leaves the data as it was; what loads stores, loads back and stores to the same bytes again.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Archive.h"
#include "recorder/RecordedData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CArchive in(data, size);
    std::string version;
    in >> version;
    CRecordedData loaded;
    loaded.AddChannel("Kept", 4, "ms", 1, 1, 0);
    loaded.Serialize(in);
    if (in.Failed())
    {
        if (loaded.GetChannelCount() != 1 || loaded.GetChannel(0)->GetName() != "Kept")
            __builtin_trap();
        return 0;
    }
    CArchive first;
    loaded.Store(first);
    CArchive in2(first.GetBuffer());
    CRecordedData again;
    again.Serialize(in2);
    CArchive second;
    again.Store(second);
    if (in2.Failed() || in2.Remaining() != 0 || second.GetBuffer() != first.GetBuffer())
        __builtin_trap();
    return 0;
}
