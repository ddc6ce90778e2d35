#pragma once
// The OpenDML indexes of a stream: its super index ("indx" in the stream list) points at
// standard index chunks ("ix##", one or more per RIFF part), which list the stream's chunks
// with 64-bit base offsets, so files over 4 GiB are indexed as well. Every count and offset
// read from the file is checked: an index that is not where the super index says, names
// another stream, lists chunks outside the movi lists or out of file order is not used.

#include "avi/AviReader.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace kx {

struct IndexedChunk {
    std::uint64_t offset = 0;  // of the chunk header
    std::uint32_t size = 0;    // data bytes
    bool key = false;
};

// The chunks of `stream` in stream order (which is file order), or nullopt when the stream has
// no super index or one of its indexes is damaged. The chunks listed never overlap, so their
// number is bounded by the file's size.
std::optional<std::vector<IndexedChunk>> ReadOdmlStreamIndex(const ByteSource& source, const AviFileInfo& info,
                                                             int stream);

}  // namespace kx
