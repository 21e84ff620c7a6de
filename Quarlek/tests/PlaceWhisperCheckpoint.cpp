// Writes the tiny checkpoint that speaks (its built weights say one sentence
// for every window with sound), with its tokenizer.json, into each folder
// named on the command line, and prints the sentence: tools/try places it
// where the program looks for a downloaded model and has the microphone say
// the same.
#include "Quarlek/Testing/WhisperCheckpointFiles.h"

#include <exception>
#include <iostream>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::cerr << "usage: " << argv[0] << " <folder>...\n";
        return 2;
    }
    using quarlek::testsupport::WhisperCheckpointFiles;
    try {
        for (int i = 1; i < argc; ++i)
            WhisperCheckpointFiles::writeSpeakingCheckpoint(argv[i]);
        std::cout << WhisperCheckpointFiles::speakingSentence() << "\n";
    } catch (const std::exception& error) {
        std::cerr << argv[0] << ": " << error.what() << "\n";
        return 1;
    }
    return 0;
}
