#include <benchmark/benchmark.h>

#include "Shell/BareXServer.h"

#include <cstdlib>
#include <unistd.h>

// Benchmarks write logs and temporary files like the application does: never into the real
// user's folders.
int main(int argc, char** argv)
{
    char pattern[] = "/tmp/stompdeck-bench-home-XXXXXX";
    if (const char* home = ::mkdtemp(pattern))
        ::setenv("HOME", home, 1);
    Stompdeck::createWindowManagerAtoms();
    ::benchmark::Initialize(&argc, argv);
    if (::benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
