// pocket_sentencepiece_reference <corpus> <model prefix> <listing>: trains a
// unigram model of up to 60 pieces on the corpus, then writes one line per piece,
// "<score bits in hex> <piece>", as the library reads the model back.
#include <sentencepiece_processor.h>
#include <sentencepiece_trainer.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 4)
        return 2;
    const std::string prefix = argv[2];
    const auto trained = sentencepiece::SentencePieceTrainer::Train(std::string("--input=") + argv[1] + " --model_prefix=" + prefix
        + " --vocab_size=60 --model_type=unigram --hard_vocab_limit=false --minloglevel=2");
    if (!trained.ok())
        return 3;
    sentencepiece::SentencePieceProcessor processor;
    if (!processor.Load(prefix + ".model").ok())
        return 4;
    std::ofstream listing(argv[3]);
    for (int id = 0; id < processor.GetPieceSize(); ++id) {
        const float score = processor.GetScore(id);
        uint32_t bits = 0;
        std::memcpy(&bits, &score, 4);
        char hex[16];
        std::snprintf(hex, sizeof hex, "%08x", bits);
        listing << hex << ' ' << processor.IdToPiece(id) << '\n';
    }
    return listing ? 0 : 5;
}
