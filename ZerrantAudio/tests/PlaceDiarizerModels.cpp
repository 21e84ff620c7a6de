// Writes the offline diarizer's tiny test models, in the public repository's
// layout, into the folder named on the command line: tools/try places them
// where the program looks for downloaded speaker models. They tell voices
// apart by how their energy splits between a low and a high band.
#include "ZerrantAudio/Testing/OfflineDiarizerTinyModels.h"

#include <exception>
#include <iostream>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: " << argv[0] << " <folder>\n";
        return 2;
    }
    try {
        zerrant::testsupport::OfflineDiarizerTinyModels::writeRepository(argv[1]);
    } catch (const std::exception& error) {
        std::cerr << argv[0] << ": " << error.what() << "\n";
        return 1;
    }
    return 0;
}
