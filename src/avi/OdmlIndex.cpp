#include "avi/OdmlIndex.h"

#include <algorithm>

namespace kx {

namespace {

constexpr std::size_t kBlockBytes = 64 * 1024;
constexpr std::uint16_t kMinLongsPerEntry = 2;  // offset, size (field indexes add a third)

// Reads one standard index chunk and appends its entries to `out`; false when it is damaged.
// `list` is the movi list the previous chunk lay in: chunks come in file order, so the search
// for each chunk's list goes on from there.
bool ReadStandardIndex(const ByteSource& src, const AviFileInfo& info, int stream, const AviIndexChunkRef& ref,
                       std::vector<IndexedChunk>& out, std::size_t& list) {
    std::uint8_t head[8 + kOdmlIndexHeaderSize];
    if (!src.ReadExact(ref.offset, head, sizeof head)) return false;
    const std::uint32_t size = ReadLE32(head + 4);
    const std::uint16_t longsPerEntry = ReadLE16(head + 8);
    const std::uint32_t inUse = ReadLE32(head + 12);
    const std::uint64_t base = std::uint64_t{ReadLE32(head + 20)} | std::uint64_t{ReadLE32(head + 24)} << 32;
    if (!IsStandardIndexId(ReadLE32(head), stream) || head[11] != kOdmlIndexOfChunks ||
        ChunkStream(ReadLE32(head + 16)) != stream || longsPerEntry < kMinLongsPerEntry ||
        size < kOdmlIndexHeaderSize || ref.offset + 8 + size > info.fileSize)
        return false;
    const std::size_t stride = std::size_t{longsPerEntry} * 4;
    if (inUse > (size - kOdmlIndexHeaderSize) / stride) return false;

    std::vector<std::uint8_t> block;
    const std::uint64_t first = ref.offset + 8 + kOdmlIndexHeaderSize;
    for (std::uint32_t done = 0; done < inUse;) {
        const auto count = static_cast<std::uint32_t>(std::min<std::size_t>(std::max<std::size_t>(1, kBlockBytes / stride), inUse - done));
        block.resize(std::size_t{count} * stride);
        if (!src.ReadExact(first + std::uint64_t{done} * stride, block.data(), block.size())) return false;
        for (std::uint32_t e = 0; e < count; ++e) {
            const std::uint8_t* entry = block.data() + std::size_t{e} * stride;
            const std::uint64_t data = base + ReadLE32(entry);  // entries point at the chunk's data
            const std::uint32_t raw = ReadLE32(entry + 4);
            const IndexedChunk chunk{data - 8, raw & ~kOdmlDeltaFrame, (raw & kOdmlDeltaFrame) == 0};
            if (data < 8 || data < base) return false;  // before the file, or past 2^64
            // In file order, never overlapping the chunk before.
            if (!out.empty() && chunk.offset < out.back().offset + 8 + out.back().size) return false;
            while (list < info.moviLists.size() && chunk.offset >= info.moviLists[list].end) ++list;
            if (list == info.moviLists.size() || chunk.offset < info.moviLists[list].fourccOffset + 4 ||
                chunk.offset + 8 + chunk.size > info.moviLists[list].end)
                return false;
            out.push_back(chunk);
        }
        done += count;
    }
    // The first chunk listed must carry the stream's chunk id.
    if (inUse > 0) {
        std::uint8_t id[4];
        const IndexedChunk& firstChunk = out[out.size() - inUse];
        if (!src.ReadExact(firstChunk.offset, id, 4) || ChunkStream(ReadLE32(id)) != stream) return false;
    }
    return true;
}

}  // namespace

std::optional<std::vector<IndexedChunk>> ReadOdmlStreamIndex(const ByteSource& source, const AviFileInfo& info,
                                                             int stream) {
    if (stream < 0 || static_cast<std::size_t>(stream) >= info.streams.size()) return std::nullopt;
    const auto& refs = info.streams[static_cast<std::size_t>(stream)].superIndex;
    if (refs.empty()) return std::nullopt;
    std::vector<IndexedChunk> chunks;
    std::size_t list = 0;
    for (const AviIndexChunkRef& ref : refs)
        if (!ReadStandardIndex(source, info, stream, ref, chunks, list)) return std::nullopt;
    return chunks;
}

}  // namespace kx
