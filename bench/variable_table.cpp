// Loading a PLC project's variable table of 10,000 variables ("VariableInfo.xml", about 0.9 MB):
// the file found, parsed and walked into the table. "InitVariableTable" holds the PLC handle
// while it runs; the aim is well under 100 ms.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cinttypes>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/StringFormat.h"
#include "parameters/VariableInfoFile.h"

namespace
{
constexpr int k_Variables = 10000;

// A project folder with the variable file below it, removed at the end of the process.
struct SProject
{
    std::string folder;
    SProject()
    {
        char pattern[] = "/tmp/zuna-bench-variables-XXXXXX";
        const char* made = mkdtemp(pattern);
        if (!made)
            return;
        folder = made;
        std::filesystem::create_directories(folder + "/Output");
        std::ofstream file(folder + "/Output/Main.VariableInfo.xml");
        file << "<?xml version=\"1.0\"?>\n<Variables>\n";
        for (int i = 0; i < k_Variables; ++i)
            file << FormatString("\t<Variable Name=\"Application.Program.Value%d\" Type=\"DINT\" "
                                 "SelectionAddress=\"0x%016" PRIX64 "\"/>\n",
                                 i, UINT64{0x100002000} + static_cast<UINT64>(i));
        file << "</Variables>\n";
    }
    ~SProject()
    {
        std::error_code ignored;
        if (!folder.empty())
            std::filesystem::remove_all(folder, ignored);
    }
};

void VariableTableLoad(benchmark::State& state)
{
    static const SProject project;
    const std::string last = FormatString("Application.Program.Value%d", k_Variables - 1);
    for (auto _ : state)
    {
        CVariableInfoFile table;
        UINT64 address = 0;
        if (!table.Load(project.folder) || !table.FindVariable(last, &address))
        {
            state.SkipWithError("the variable table did not load");
            break;
        }
        benchmark::DoNotOptimize(address);
    }
    state.SetItemsProcessed(state.iterations() * k_Variables);
}
BENCHMARK(VariableTableLoad)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
