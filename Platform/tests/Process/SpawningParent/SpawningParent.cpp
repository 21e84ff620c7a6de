// A parent for the child-process tests to kill: it launches a program
// through ChildProcess, writes the child's pid to a file and waits to be
// ended. Arguments: the pid file, the parent-death signal (0: none), then
// the program and its arguments.
#include "Platform/Files/AtomicFile.h"
#include "Platform/Process/ChildProcess.h"

#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 4)
        return 2;
    const std::string pidFile = argv[1];
    platform::ChildProcess::Options options;
    options.parentDeathSignal = std::atoi(argv[2]);
    options.executable = argv[3];
    options.arguments.assign(argv + 4, argv + argc);
    const auto child = platform::ChildProcess::launch(options);

    // Whole or not at all for the reader.
    platform::writeFileAtomically(pidFile, std::to_string(child->pid()) + "\n");
    for (;;)
        ::pause();
}
