// Serves a simulated device on a pseudo-terminal, so that a host program can be tried without
// hardware: prints the terminal's slave path on stdout, then answers until it is killed or its
// standard input closes.
//
//   zunasim-pty [--ignore-stdin] [--port NAME] [--stack STACK] [DEVICE]
//
// DEVICE is "ZUNA2 P" (the default), the simulated controller of sim/devices with a ZUNA2 behind
// it, "ZUNA2", the simulated drive on a line of its own, or one of the line tools "echo" and
// "v2"; STACK is the serial protocol stack it speaks, the device's first by default. No export
// opens a "ZUNA2" on a serial stack (a host reaches the drive over "CANopen" or through the
// controller as its gateway): the drive on a line is for the tests of the library's device layer.
// With --port, the library's serial-port list maps NAME (COM7) to the terminal while the
// program runs. ZUNASIM_FAULTS switches faults on as for the simulated bus's nodes
// (sim/devices/EnvironmentLineFaults.h): the ZUNA2 it serves is node 1.

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <poll.h>
#include <pthread.h>
#include <string>
#include <unistd.h>

#include "platform/SerialPort.h"
#include "sim/core/PtyDevice.h"
#include "sim/devices/EchoResponder.h"
#include "sim/devices/EnvironmentLineFaults.h"
#include "sim/devices/Orim2Controller.h"
#include "sim/devices/SerialNodeResponders.h"
#include "sim/devices/SerialV2Device.h"
#include "sim/devices/SerialV2LineResponder.h"
#include "sim/devices/Zuna2Drive.h"

namespace {

// What answers on the line, with the device behind it: the ZUNA2 that the faults name as node 1,
// and how it falls silent (as its line does, when not given).
struct Served
{
    std::shared_ptr<void> device;
    std::shared_ptr<zsim::ByteResponder> responder;
    zsim::Zuna2Drive* pDrive = nullptr;
    std::function<void()> silenceDrive;
};

// The controller, with a program that runs and a ZUNA2 as node 1 on its CAN network 1.
struct ControllerWithDrive
{
    zsim::Orim2Controller controller;
    zsim::Zuna2Drive drive;
};

Served Zuna2POverSerialV2()
{
    auto world = std::make_shared<ControllerWithDrive>();
    world->controller.AddRemoteNode(1, 1, &world->drive.Objects());
    world->controller.Plc().AddExampleProjectVariables();
    auto line = std::make_shared<zsim::SerialV2LineResponder>(
        std::make_shared<zsim::Orim2SerialV2Controller>(world->controller));
    ControllerWithDrive* pWorld = world.get();
    return {world, line, &world->drive, [pWorld] { pWorld->controller.RemoveRemoteNode(1, 1); }};
}

Served Zuna2OverSerialV2()
{
    auto drive = std::make_shared<zsim::Zuna2Drive>();
    return {drive, std::make_shared<zsim::SerialV2LineResponder>(std::make_shared<zsim::Zuna2SerialV2Drive>(*drive)),
            drive.get(), nullptr};
}

// The first serial protocol reaches the drive's dictionary through an access object that the
// responder keeps a pointer to.
struct Zuna2OnSerialV1
{
    zsim::Zuna2Drive drive;
    zsim::DictionaryObjectAccess access{drive.Objects()};
};

Served Zuna2OverSerialV1()
{
    auto world = std::make_shared<Zuna2OnSerialV1>();
    return {world, std::make_shared<zsim::SerialV1ZunaResponder>(&world->access), &world->drive, nullptr};
}

struct DeviceKind
{
    const char* name;
    const char* stack;
    const char* description;
    std::function<Served()> make;
};

// One row per device and stack; a device's first row is its default stack.
const DeviceKind kDeviceKinds[] = {
    {"ZUNA2 P", "TARLO SERIAL V2",
     "the simulated controller: its program runs with the variables Counter and Speed of "
     "examples/data/plc-project; a ZUNA2 is node 1 on its CAN network 1 (node 0 there reaches "
     "it too)",
     Zuna2POverSerialV2},
    {"ZUNA2", "TARLO SERIAL V2", "the simulated drive, for the device layer's tests", Zuna2OverSerialV2},
    {"ZUNA2", "TARLO_RS232", "the simulated drive, for the device layer's tests", Zuna2OverSerialV1},
    {"echo", "", "returns every byte it receives",
     [] { return Served{nullptr, std::make_shared<zsim::EchoResponder>(), nullptr, nullptr}; }},
    {"v2", "TARLO SERIAL V2", "a line test: every frame is answered with its own op-code and data",
     [] { return Served{nullptr, std::make_shared<zsim::SerialV2Responder>(), nullptr, nullptr}; }},
};

// Standard input that is at its end before anything is served (/dev/null, a closed pipe, none
// at all), which would end the program at once.
bool InputAtEnd()
{
    pollfd pfd{STDIN_FILENO, POLLIN, 0};
    if (::poll(&pfd, 1, 0) <= 0)
        return false;
    if (pfd.revents & POLLNVAL)
        return true;
    // Bytes waiting are read as the serving loop would read them: it throws them away.
    char scratch[256];
    return ::read(STDIN_FILENO, scratch, sizeof scratch) == 0;
}

int Usage(FILE* to)
{
    std::fprintf(to, "usage: zunasim-pty [--ignore-stdin] [--port NAME] [--stack STACK] [DEVICE]\n"
                     "  --ignore-stdin  serve until killed, even when standard input closes\n"
                     "  --port NAME     map the port name NAME (COM7) to the terminal in the library's\n"
                     "                  serial-port list while serving\n"
                     "  --stack STACK   the protocol stack to speak (the device's first by default)\n"
                     "  --list          list the devices and their stacks\n"
                     "devices (DEVICE, STACK):\n");
    for (const auto& kind : kDeviceKinds)
        std::fprintf(to, "  %-8s %-16s %s\n", kind.name, kind.stack, kind.description);
    return to == stdout ? 0 : 2;
}

// The mapping of the port name to the terminal, removed again unless another took the name.
class PortMapping
{
public:
    PortMapping(std::string name, std::string path) : m_name(std::move(name)), m_path(std::move(path))
    {
        m_mapped = AddSerialPortMapping(m_name, m_path);
    }
    ~PortMapping()
    {
        std::string device;
        if (m_mapped && FindSerialPortDevice(m_name, device) && device == m_path)
            RemoveSerialPortMapping(m_name);
    }
    PortMapping(const PortMapping&) = delete;
    PortMapping& operator=(const PortMapping&) = delete;
    bool Mapped() const { return m_mapped; }

private:
    std::string m_name;
    std::string m_path;
    bool m_mapped = false;
};

} // namespace

int main(int argc, char** argv)
{
    std::string kindName = "ZUNA2 P";
    std::string stack;
    std::string portName;
    bool watchStdin = true;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (arg == "--ignore-stdin")
            watchStdin = false;
        else if (arg == "--list" || arg == "--help" || arg == "-h")
            return Usage(stdout);
        else if ((arg == "--port" || arg == "--stack") && i + 1 < argc)
            (arg == "--port" ? portName : stack) = argv[++i];
        else if (!arg.empty() && arg[0] == '-')
            return Usage(stderr);
        else
            kindName = arg;
    }
    const DeviceKind* kind = nullptr;
    for (const auto& candidate : kDeviceKinds)
        if (!kind && kindName == candidate.name && (stack.empty() || stack == candidate.stack))
            kind = &candidate;
    if (!kind)
    {
        std::fprintf(stderr, "zunasim-pty: no device \"%s\"%s%s%s\n", kindName.c_str(),
                     stack.empty() ? "" : " on \"", stack.c_str(), stack.empty() ? "" : "\"");
        return Usage(stderr);
    }

    if (watchStdin && InputAtEnd())
    {
        std::fprintf(stderr, "zunasim-pty: ends at once: it serves until its standard input ends, which is at "
                             "its end already (/dev/null?); beside a host give --ignore-stdin (it serves until "
                             "killed) or keep its input open, as a coprocess\n");
        return 2;
    }

    // The signals that end it are taken by the main loop, never by a handler: blocked here,
    // before any thread starts, so that every thread inherits the mask. Under qemu-i386 the
    // return from a handler leaves the main thread with the thread pointer (%gs) of the last
    // thread started, so that its join of that thread failed as a self-join ("Resource deadlock
    // avoided").
    sigset_t endingSignals;
    sigemptyset(&endingSignals);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&endingSignals, signal);
    pthread_sigmask(SIG_BLOCK, &endingSignals, nullptr);
    const timespec noWait{};

    try
    {
        const Served served = kind->make();
        const char* faults = std::getenv("ZUNASIM_FAULTS");
        zsim::PtyDevice device(zunasim::AddLineFaults(faults ? faults : "",
                                                      {served.responder, served.pDrive, served.silenceDrive},
                                                      "zunasim-pty"));
        device.Start();
        std::unique_ptr<PortMapping> mapping;
        if (!portName.empty())
        {
            mapping = std::make_unique<PortMapping>(portName, device.SlavePath());
            if (!mapping->Mapped())
            {
                std::fprintf(stderr, "zunasim-pty: the port name \"%s\" could not be mapped\n", portName.c_str());
                return 1;
            }
        }
        std::printf("%s\n", device.SlavePath().c_str());
        std::fflush(stdout);

        while (sigtimedwait(&endingSignals, nullptr, &noWait) < 0)
        {
            pollfd pfd{STDIN_FILENO, static_cast<short>(watchStdin ? POLLIN : 0), 0};
            const int r = ::poll(&pfd, watchStdin ? 1 : 0, 100);
            if (r > 0)
            {
                char scratch[256];
                const ssize_t n = ::read(STDIN_FILENO, scratch, sizeof scratch);
                if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN))
                    break;
            }
        }
        mapping.reset();
        device.Stop();
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "zunasim-pty: %s\n", e.what());
        return 1;
    }
    return 0;
}
