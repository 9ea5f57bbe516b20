// Serves a simulated device on a pseudo-terminal, so that a host program can be tried without
// hardware: prints the terminal's slave path on stdout, then answers until it is killed or its
// standard input closes.
//
//   zunasim-pty [--ignore-stdin] [KIND]      (KIND defaults to "echo"; --list shows all)

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <poll.h>
#include <string>
#include <unistd.h>

#include "sim/core/PtyDevice.h"
#include "sim/devices/EchoResponder.h"
#include "sim/devices/SerialV2Device.h"

namespace {

struct DeviceKind
{
    const char* name;
    const char* description;
    std::function<std::shared_ptr<zsim::ByteResponder>()> make;
};

// One row per device kind.
const DeviceKind kDeviceKinds[] = {
    {"echo", "returns every byte it receives", [] { return std::make_shared<zsim::EchoResponder>(); }},
    {"v2", "TARLO SERIAL V2 frames, answered with the request's op-code and data",
     [] { return std::make_shared<zsim::SerialV2Responder>(); }},
};

volatile std::sig_atomic_t g_stop = 0;

void OnSignal(int)
{
    g_stop = 1;
}

int Usage(FILE* to)
{
    std::fprintf(to, "usage: zunasim-pty [--ignore-stdin] [KIND]\n"
                     "  --ignore-stdin  serve until killed, even when standard input closes\n"
                     "  --list          list the device kinds\nkinds:\n");
    for (const auto& kind : kDeviceKinds)
        std::fprintf(to, "  %-12s %s\n", kind.name, kind.description);
    return to == stdout ? 0 : 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::string kindName = "echo";
    bool watchStdin = true;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (arg == "--ignore-stdin")
            watchStdin = false;
        else if (arg == "--list" || arg == "--help" || arg == "-h")
            return Usage(stdout);
        else if (!arg.empty() && arg[0] == '-')
            return Usage(stderr);
        else
            kindName = arg;
    }
    const DeviceKind* kind = nullptr;
    for (const auto& candidate : kDeviceKinds)
        if (kindName == candidate.name)
            kind = &candidate;
    if (!kind)
    {
        std::fprintf(stderr, "zunasim-pty: unknown device kind \"%s\"\n", kindName.c_str());
        return Usage(stderr);
    }

    struct sigaction sa{};
    sa.sa_handler = OnSignal;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);

    try
    {
        zsim::PtyDevice device(kind->make());
        device.Start();
        std::printf("%s\n", device.SlavePath().c_str());
        std::fflush(stdout);

        while (!g_stop)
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
        device.Stop();
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "zunasim-pty: %s\n", e.what());
        return 1;
    }
    return 0;
}
