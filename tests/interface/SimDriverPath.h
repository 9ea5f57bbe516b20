#pragma once
// Points ZUNAPCMD_DRIVER_PATH at the simulated driver libraries of the build tree, which sit in
// "drivers" next to the test programs, and resets the simulated CAN world.

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "sim/devices/CanOpenNetwork.h"

inline std::string SimDriverFolder()
{
    char path[4096] = {};
    const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    std::string folder = length > 0 ? std::string(path, static_cast<size_t>(length)) : ".";
    folder.resize(folder.rfind('/'));
    return folder + "/drivers";
}

inline void UseSimulatedDrivers()
{
    setenv("ZUNAPCMD_DRIVER_PATH", SimDriverFolder().c_str(), 1);
    zunasim::CanOpenNetwork::Instance().Reset();
}
