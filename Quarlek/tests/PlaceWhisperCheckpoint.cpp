// Writes the tiny random-weight Whisper checkpoint, with its tokenizer.json,
// into each folder named on the command line: tools/try places it where the
// program looks for a downloaded model.
#include "Quarlek/Testing/WhisperCheckpointFiles.h"

#include <exception>
#include <iostream>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::cerr << "usage: " << argv[0] << " <folder>...\n";
        return 2;
    }
    try {
        for (int i = 1; i < argc; ++i)
            quarlek::testsupport::WhisperCheckpointFiles::writeCheckpoint(argv[i]);
    } catch (const std::exception& error) {
        std::cerr << argv[0] << ": " << error.what() << "\n";
        return 1;
    }
    return 0;
}
