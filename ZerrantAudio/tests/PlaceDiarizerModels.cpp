// Writes the speaker models that tell tools/try's two voices apart, in the
// public repository's layout, into the folder named on the command line:
// tools/try places them where a download of the gated public models goes.
#include "ZerrantAudio/Testing/TwoVoiceDiarizer.h"

#include <exception>
#include <iostream>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: " << argv[0] << " <folder>\n";
        return 2;
    }
    try {
        zerrant::testsupport::TwoVoiceDiarizer::writeRepository(argv[1]);
    } catch (const std::exception& error) {
        std::cerr << argv[0] << ": " << error.what() << "\n";
        return 1;
    }
    return 0;
}
