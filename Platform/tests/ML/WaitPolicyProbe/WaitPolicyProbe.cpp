// A program that starts as the desktop program does, for the wait-policy
// tests: it asks for the model wait policy first thing, then writes the
// policy its runtime loaded with, its process id, its process name and its arguments to the
// file named by its first argument.
#include "Platform/ML/ModelWaitPolicy.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

int main(int argc, char** argv)
{
    platform::restartWithModelWaitPolicy(argv);
    if (argc < 2)
        return 2;
    const std::string file = argv[1];
    std::ofstream out(file + ".tmp");
    std::string name;
    std::getline(std::ifstream("/proc/self/comm"), name);
    out << "policy " << platform::modelWaitPolicyInEffect() << "\npid " << ::getpid() << "\nname " << name
        << "\narguments";
    for (int i = 1; i < argc; ++i)
        out << ' ' << argv[i];
    out << "\n";
    out.close();
    std::rename((file + ".tmp").c_str(), file.c_str());
    return 0;
}
