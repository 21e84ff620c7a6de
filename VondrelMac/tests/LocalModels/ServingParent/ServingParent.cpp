// A program for the inference server tests to kill: it starts a server
// through LocalInferenceServer, writes the server's port to a file once the
// server is ready and waits to be ended. Arguments: the port file, the
// server executable, the model file.
#include "Platform/Files/AtomicFile.h"
#include "VondrelMac/LocalModels/LocalInferenceServer.h"

#include <string>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc != 4)
        return 2;
    const std::string portFile = argv[1];
    vondrel::LocalInferenceServer::Options options;
    options.fallbackExecutables = {argv[2]};
    vondrel::LocalInferenceServer server(options);
    server.start("phi-4-mini-q4", argv[3], 8192, -1);

    // Whole or not at all for the reader.
    platform::writeFileAtomically(portFile, std::to_string(server.port()) + "\n");
    for (;;)
        ::pause();
}
