#pragma once
// Hands out a recording's telemetry packets (its "txts" stream) one by one, in stream order,
// each with its time: the presentation time of the last stream-00 video frame before the
// packet in the movi list (0 when none precedes it). With an index the packets are found
// through it, reading only the text chunks; a file without a usable index is walked chunk by
// chunk up to the first damaged or cut chunk. In an OpenDML file (RIFF parts after the first)
// the OpenDML indexes of the text stream and of stream 00 give the packets of every part when
// both are sane; otherwise the parts after those idx1 covers are walked, each up to its first
// damaged chunk.

#include "avi/AviReader.h"

#include <cstdint>
#include <vector>

namespace kx {

inline constexpr int kTextPacketOk = 0;
inline constexpr int kTextPacketEnd = 38;

class TextPacketReader {
public:
    TextPacketReader(const ByteSource& source, AviFileInfo info);

    // Copies the next packet into `buffer` (at most `length` bytes; `length` becomes the
    // number copied) and its time into `time`. kTextPacketOk, or kTextPacketEnd when there are
    // no more packets.
    int Next(std::uint8_t* buffer, std::uint32_t& length, std::uint32_t& time);

    // Whether the packets are found through an index (idx1 or the OpenDML indexes).
    bool UsesIndex() const { return usesIndex_; }

private:
    enum class Mode { Odml, Index, Walk, Done };
    struct Entry {
        FourCC id;
        std::uint64_t chunkOffset;  // file offset of the chunk header
        std::uint32_t size;         // data size as the index or the chunk header gives it
    };

    void ChooseIndexBase();
    bool ReadOdmlIndexes();
    bool NextOdmlEntry(Entry& entry);
    bool NextIndexEntry(Entry& entry);
    // After the idx1 entries: walks the movi lists of the parts idx1 does not cover.
    void WalkPartsAfter(std::uint64_t offset);
    bool NextWalkEntry(Entry& entry);
    bool IsVideoFrame(FourCC id) const;
    bool IsTextPacket(FourCC id) const;

    const ByteSource& source_;
    AviFileInfo info_;
    int textStream_;
    Mode mode_ = Mode::Walk;
    bool usesIndex_ = false;
    std::uint64_t videoFrames_ = 0;  // stream-00 frames seen so far

    // OpenDML mode: the text chunks, each with the number of stream-00 chunks before it.
    struct OdmlPacket {
        std::uint64_t offset;
        std::uint32_t size;
        std::uint64_t framesBefore;
    };
    std::vector<OdmlPacket> odmlPackets_;
    std::size_t nextOdml_ = 0;

    // Index mode: entries are read in blocks.
    std::uint64_t indexBase_ = 0;
    std::uint32_t nextEntry_ = 0;
    std::vector<std::uint8_t> block_;
    std::uint32_t blockFirst_ = 0;
    std::uint64_t lastIndexed_ = 0;  // greatest chunk offset idx1 gave
    // Walk mode: the movi list walked and the position in it.
    std::vector<AviMoviList> lists_;
    std::size_t walkList_ = 0;
    std::uint64_t walkAt_ = 0;
    // A chunk header and its data, read together.
    std::vector<std::uint8_t> chunk_;
};

}  // namespace kx
