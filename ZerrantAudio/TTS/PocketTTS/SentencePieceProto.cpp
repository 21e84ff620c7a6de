/*
 * Walks the protobuf wire format by hand and collects the texts and scores of the pieces.
 * parsePieces walks the outer message, and parsePiece walks each piece inside it, both through
 * walkMessage. Every read is given the end of its own message, and a failure throws, so no partial
 * list is returned.
 */
#include "ZerrantAudio/TTS/PocketTTS/SentencePieceProto.h"

#include "Platform/Values/Utf8.h"

#include <cstring>
#include <string_view>

namespace zerrant::SentencePieceProto {

namespace {

// position is an index into the whole data, for nested messages too, so offsets can be handed from
// one walk to another unchanged.
struct Reader {
    std::span<const uint8_t> data;
    size_t position = 0;
};

// Each byte adds 7 bits, lowest first: 0xAC 0x02 is 44 + 2 * 128 = 300.
uint64_t readVarint(Reader& reader, size_t end)
{
    if (reader.position >= end)
        throw ParseError(ParseErrorKind::unexpectedEnd);
    uint64_t value = 0;
    for (int index = 0; index < 10; ++index) {
        if (reader.position >= end)
            throw ParseError(ParseErrorKind::unexpectedEnd);
        const uint8_t byte = reader.data[reader.position++];
        // Nine bytes fill 63 bits, so the tenth has room for bit 63 alone and may not ask for
        // another byte.
        if (index == 9) {
            if (byte & 0x80)
                throw ParseError(ParseErrorKind::invalidData);
            value |= uint64_t(byte & 1) << 63;
            return value;
        }
        value |= uint64_t(byte & 0x7f) << (7 * index);
        if (!(byte & 0x80))
            return value;
    }
    return value;
}

// Moves past `count` bytes; unexpectedEnd when they run past `end`.
void advance(Reader& reader, uint64_t count, size_t end)
{
    // Written as a subtraction because position + count could wrap for a huge length. position is
    // at most end here, so the difference cannot.
    if (count > end - reader.position)
        throw ParseError(ParseErrorKind::unexpectedEnd);
    reader.position += size_t(count);
}

// Reads one field's tag and hands length-delimited and 32-bit payloads to
// `onField(field, wireType, start, length)`; other payloads are skipped.
template <typename OnField>
void walkMessage(Reader& reader, size_t end, OnField&& onField)
{
    while (reader.position < end) {
        const uint64_t tag = readVarint(reader, end);
        const uint64_t field = tag >> 3;
        const int wireType = int(tag & 7);
        switch (wireType) {
        case 0:
            readVarint(reader, end);
            break;
        case 1:
            advance(reader, 8, end);
            break;
        case 2: {
            const uint64_t length = readVarint(reader, end);
            const size_t start = reader.position;
            // Moving first proves the payload lies inside the message before onField reads it.
            advance(reader, length, end);
            onField(field, wireType, start, size_t(length));
            break;
        }
        case 5: {
            const size_t start = reader.position;
            advance(reader, 4, end);
            onField(field, wireType, start, size_t(4));
            break;
        }
        // Wire types 3, 4, 6 and 7 end the parse.
        default:
            throw ParseError(ParseErrorKind::invalidData);
        }
    }
}

Piece parsePiece(Reader& reader, size_t start, size_t end)
{
    // A field that is absent leaves its default, and a repeated one overwrites the earlier value.
    Piece piece;
    Reader inner {reader.data, start};
    walkMessage(inner, end, [&](uint64_t field, int wireType, size_t at, size_t length) {
        if (field == 1 && wireType == 2) {
            std::string_view bytes(reinterpret_cast<const char*>(inner.data.data()) + at, length);
            if (!platform::isValidUtf8(bytes))
                throw ParseError(ParseErrorKind::invalidUtf8);
            piece.piece.assign(bytes);
        } else if (field == 2 && wireType == 5) {
            // Built byte by byte from little-endian order, so the score is the same on any host.
            uint32_t bits = uint32_t(inner.data[at]) | uint32_t(inner.data[at + 1]) << 8 | uint32_t(inner.data[at + 2]) << 16
                | uint32_t(inner.data[at + 3]) << 24;
            std::memcpy(&piece.score, &bits, 4);
        }
    });
    return piece;
}

} // namespace

std::vector<Piece> parsePieces(std::span<const uint8_t> data)
{
    std::vector<Piece> pieces;
    Reader reader {data, 0};
    walkMessage(reader, data.size(), [&](uint64_t field, int wireType, size_t at, size_t length) {
        if (field == 1 && wireType == 2)
            pieces.push_back(parsePiece(reader, at, at + length));
    });
    return pieces;
}

} // namespace zerrant::SentencePieceProto
