#pragma once

#include "Platform/Values/KindedError.h"
#include "Platform/Values/RawValueTable.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// A reader of its own for the pieces of a SentencePiece model file (a
// serialised protocol buffer): only the pieces' texts and scores are kept.
namespace zerrant::SentencePieceProto {

struct Piece {
    std::string piece; // exactly as stored
    float score = 0.0f;
    bool operator==(const Piece&) const = default;
};

enum class ParseErrorKind {
    invalidData,
    unexpectedEnd,
    invalidUtf8
};

// No text of its own: what() is the kind's name.
class ParseError : public platform::KindedError<ParseError, ParseErrorKind> {
public:
    explicit ParseError(Kind kind)
        : KindedError(kind)
    {
    }
    static constexpr platform::RawValueTable<Kind, 3> kindNames{"SentencePieceProto.ParseError", {{
                                                                                                     {Kind::invalidData, "invalidData"},
                                                                                                     {Kind::unexpectedEnd, "unexpectedEnd"},
                                                                                                     {Kind::invalidUtf8, "invalidUtf8"},
                                                                                                 }}};
};

// The pieces in file order; all or nothing: throws ParseError. No read looks
// past the end of the enclosing message.
std::vector<Piece> parsePieces(std::span<const uint8_t> data);

} // namespace zerrant::SentencePieceProto
