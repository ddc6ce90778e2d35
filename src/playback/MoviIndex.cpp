/*
 * Builds the list of a recording's video and sound chunks in file order, and decides which video
 * chunks are key frames. Build tries the per-stream OpenDML indexes first. If those fail it tries
 * idx1, then walks any later movi list. If that fails too it walks every movi list. The index is
 * cleared before each fallback. Every source records chunks through Add, which keeps the flat
 * list, the per-stream position lists and each stream's running time in step. MarkFirstKeyFrames
 * runs last on whichever result was kept, so every video stream with chunks ends with at least one
 * key chunk.
 */
#include "playback/MoviIndex.h"

#include "avi/OdmlIndex.h"
#include "playback/CodecChoice.h"

#include <algorithm>

namespace kx {

namespace {

// idx1 is read this many entries at a time, so a large index never needs one buffer of its whole
// size.
constexpr std::uint32_t kEntriesPerBlock = 4096;
// Enough of a chunk's data to find its first NAL units after any delimiter or SEI.
constexpr std::size_t kHeadBytes = 64;
// H.264 nal_unit_type values, taken from the low five bits of the byte after a 00 00 01 start
// code.
constexpr int kNalSlice = 1;
constexpr int kNalIdr = 5;
constexpr int kNalSps = 7;

enum class Kind { Other, Video, Audio };

// Out-of-range numbers, including the negative values ChunkStream gives for ids naming no stream,
// fall to Other, so callers may pass any parsed id.
Kind StreamKind(const AviFileInfo& info, int stream) {
    if (stream < 0 || static_cast<std::size_t>(stream) >= info.streams.size()) return Kind::Other;
    const FourCC type = info.streams[stream].header.type;
    if (type == kFccVids) return Kind::Video;
    if (type == kFccAuds) return Kind::Audio;
    return Kind::Other;
}

// A chunk counts only if its two-letter suffix matches its stream's kind; text and unknown streams
// never fit, which keeps them out of the index.
bool TypeFits(Kind kind, FourCC id) {
    if (kind == Kind::Video) return ChunkTypeIs(id, "dc") || ChunkTypeIs(id, "db");
    if (kind == Kind::Audio) return ChunkTypeIs(id, "wb");
    return false;
}

// How a video chunk found by walking the movi list is known to be a key frame.
enum class KeyRule { H264, Every, FirstOnly };

// A format block shorter than a BITMAPINFOHEADER gives compression 0, and the codec is then chosen
// from 0 and the stream header's handler.
KeyRule KeyRuleOf(const AviFileInfo& info, int stream) {
    const auto& format = info.streams[stream].format;
    const FourCC compression = format.size() >= kBitmapInfoHeaderSize ? ReadLE32(format.data() + 16) : 0;
    const AVCodecID codec = VideoCodecFor(compression, info.streams[stream].header.handler);
    if (codec == AV_CODEC_ID_H264) return KeyRule::H264;
    if (IntraOnlyCodec(codec)) return KeyRule::Every;
    return KeyRule::FirstOnly;
}

}  // namespace

// The first IDR or SPS NAL decides true and the first non-IDR slice decides false; other NAL types
// such as delimiters or SEI are passed over. For example, 00 00 01 09 ... 00 00 01 65 gives type
// 9, then type 5, so the result is true. Fewer than four bytes give false.
bool StartsWithKeyFrame(const std::uint8_t* data, std::size_t size) {
    for (std::size_t i = 0; i + 3 < size; ++i) {
        if (data[i] != 0 || data[i + 1] != 0 || data[i + 2] != 1) continue;
        const int type = data[i + 3] & 0x1F;
        if (type == kNalIdr || type == kNalSps) return true;
        if (type == kNalSlice) return false;
        // Together with the loop's ++i this resumes at the NAL header byte, past the start code
        // just matched.
        i += 2;
    }
    return false;
}

// An out-of-range stream gets a shared empty list instead of an error.
const std::vector<std::uint32_t>& MoviIndex::StreamChunks(int stream) const {
    static const std::vector<std::uint32_t> none;
    return stream >= 0 && static_cast<std::size_t>(stream) < byStream_.size() ? byStream_[stream] : none;
}

std::int64_t MoviIndex::StreamLength(int stream) const {
    return stream >= 0 && static_cast<std::size_t>(stream) < length_.size() ? length_[stream] : 0;
}

// Sizes the per-stream tables; Add indexes them by stream number directly, so Clear must run
// before any Add.
void MoviIndex::Clear(std::size_t streams) {
    chunks_.clear();
    byStream_.assign(streams, {});
    length_.assign(streams, 0);
}

void MoviIndex::Add(const AviFileInfo& info, int stream, std::uint64_t offset, std::uint32_t size, bool key) {
    const std::uint32_t sampleSize = info.streams[stream].header.sampleSize;
    // The chunk starts where the stream's length stood. Constant-rate sound advances by whole
    // blocks, e.g. 4096 bytes at sampleSize 4 adds 1024. Video and other sound add one per chunk.
    const bool blocks = StreamKind(info, stream) == Kind::Audio && sampleSize > 0;
    MoviChunk chunk;
    chunk.offset = offset;
    chunk.size = size;
    chunk.stream = static_cast<std::uint16_t>(stream);
    chunk.key = key;
    chunk.start = length_[stream];
    length_[stream] += blocks ? size / sampleSize : 1;
    // Taken before the push, so it equals the new chunk's position in chunks_.
    byStream_[stream].push_back(static_cast<std::uint32_t>(chunks_.size()));
    chunks_.push_back(chunk);
}

// Index offsets count from the "movi" identifier, or in some writers from the start of the
// file: the first entry's chunk id must stand where the entry says.
bool MoviIndex::ReadIdx1(const ByteSource& source, const AviFileInfo& info) {
    std::uint8_t first[16];
    // A missing or empty idx1, or one too short for a single entry, returns false so Build falls
    // back.
    if (!info.indexOffset || info.indexEntries == 0 || !source.ReadExact(*info.indexOffset, first, 16)) return false;
    std::optional<std::uint64_t> base;
    // Tries the movi identifier's position, then 0. A base is accepted only if the first entry's
    // id (bytes 0-3) is found at base plus that entry's offset (bytes 8-11).
    for (const std::uint64_t candidate : {info.moviFourccOffset, std::uint64_t{0}}) {
        std::uint8_t id[4];
        if (source.ReadExact(candidate + ReadLE32(first + 8), id, 4) && ReadLE32(id) == ReadLE32(first)) {
            base = candidate;
            break;
        }
    }
    if (!base) return false;

    std::vector<std::uint8_t> block;
    for (std::uint32_t done = 0; done < info.indexEntries;) {
        const std::uint32_t count = std::min(kEntriesPerBlock, info.indexEntries - done);
        block.resize(std::size_t{count} * kIndexEntrySize);
        const std::size_t got =
            source.ReadAt(*info.indexOffset + std::uint64_t{done} * kIndexEntrySize, block.data(), block.size());
        // A short read keeps the whole entries it got; the check below then stops, so a cut index
        // yields a partial list instead of failing.
        const std::size_t entries = got / kIndexEntrySize;
        for (std::size_t e = 0; e < entries; ++e) {
            const std::uint8_t* entry = block.data() + e * kIndexEntrySize;
            const FourCC id = ReadLE32(entry);
            const int stream = ChunkStream(id);
            const Kind kind = StreamKind(info, stream);
            const std::uint64_t offset = *base + ReadLE32(entry + 8);
            const std::uint32_t size = ReadLE32(entry + 12);
            // Drops entries whose suffix does not fit the stream, and entries whose 8-byte header
            // plus data would run past the file's end.
            if (!TypeFits(kind, id) || offset + 8 + size > info.fileSize) continue;
            // Sound chunks are always key; a video chunk is key only when the entry's flags word
            // (bytes 4-7) has the key-frame bit.
            const bool key = kind != Kind::Video || (ReadLE32(entry + 4) & kIndexKeyFrame) != 0;
            Add(info, stream, offset, size, key);
        }
        if (entries < count) break;
        done += count;
    }
    return true;
}

// The chunks of every video and sound stream as their OpenDML indexes list them, merged into
// file order; false when a video or sound stream has no sane index.
bool MoviIndex::ReadOdml(const ByteSource& source, const AviFileInfo& info) {
    struct Listed {
        IndexedChunk chunk;
        int stream;
    };
    std::vector<Listed> all;
    for (std::size_t s = 0; s < info.streams.size(); ++s) {
        const int stream = static_cast<int>(s);
        const Kind kind = StreamKind(info, stream);
        if (kind == Kind::Other) continue;
        // Any video or sound stream without a readable index rejects the OpenDML path as a whole.
        const auto chunks = ReadOdmlStreamIndex(source, info, stream);
        // Each stream's chunks never overlap, so neither may all of them together.
        if (!chunks || chunks->size() > info.fileSize / 8 - all.size()) return false;
        for (IndexedChunk c : *chunks) {
            // Sound chunks are key whatever the index says.
            c.key = c.key || kind != Kind::Video;
            all.push_back({c, stream});
        }
    }
    if (all.empty()) return false;
    // Sorting by offset interleaves the streams into file order; chunks at equal offsets keep
    // their own order, and the overlap check below then rejects them.
    std::stable_sort(all.begin(), all.end(),
                     [](const Listed& a, const Listed& b) { return a.chunk.offset < b.chunk.offset; });
    for (std::size_t i = 1; i < all.size(); ++i)
        if (all[i].chunk.offset < all[i - 1].chunk.offset + 8 + all[i - 1].chunk.size) return false;
    // Add runs only after every check has passed, so a rejected index adds nothing.
    for (const Listed& l : all) Add(info, l.stream, l.chunk.offset, l.chunk.size, l.chunk.key);
    return true;
}

void MoviIndex::Walk(const ByteSource& source, const AviFileInfo& info, const AviMoviList& list) {
    // Walking starts just past the four-byte movi identifier.
    std::uint64_t at = list.fourccOffset + 4;
    // The chunk header plus kHeadBytes of data, so the H.264 key test needs no second read.
    std::uint8_t head[8 + kHeadBytes];
    std::vector<KeyRule> rules;
    for (std::size_t s = 0; s < info.streams.size(); ++s) rules.push_back(KeyRuleOf(info, static_cast<int>(s)));
    // Fewer than 8 bytes of header read also ends the walk.
    while (at + 8 <= list.end) {
        const std::size_t got = source.ReadAt(at, head, sizeof head);
        if (got < 8) return;
        const FourCC id = ReadLE32(head);
        const std::uint32_t size = ReadLE32(head + 4);
        // Steps only the 12-byte list header (id, size, type), so the members of a rec list are
        // walked as ordinary chunks.
        if (id == kFccList) {  // "rec " groups: step into them
            at += 12;
            continue;
        }
        // A skippable chunk is stepped over only when it lies wholly inside the list.
        if (IsSkippableMoviChunk(id) && at + 8 + size <= list.end) {  // an OpenDML index, filler
            at += 8 + PaddedSize(size);
            continue;
        }
        // A chunk naming no stream, or running past the list's end, ends the walk; everything
        // before it stays indexed.
        if (ChunkStream(id) < 0 || at + 8 + size > list.end) return;
        const int stream = ChunkStream(id);
        const Kind kind = StreamKind(info, stream);
        if (TypeFits(kind, id)) {
            bool key = true;
            if (kind == Kind::Video) {
                const KeyRule rule = rules[static_cast<std::size_t>(stream)];
                // Only the bytes actually read are tested. FirstOnly leaves key false here, and
                // MarkFirstKeyFrames later marks the stream's first chunk.
                key = rule == KeyRule::Every ||
                      (rule == KeyRule::H264 && StartsWithKeyFrame(head + 8, std::min<std::size_t>(size, got - 8)));
            }
            Add(info, stream, at, size, key);
        }
        // The step uses PaddedSize of the data size, so the next header is read after any RIFF pad
        // byte.
        at += 8 + PaddedSize(size);
    }
}

// Every picture of an intra-only codec is a key frame, whatever an index says; another stream
// without any chunk marked as a key frame is decoded from its first chunk on.
void MoviIndex::MarkFirstKeyFrames(const AviFileInfo& info) {
    for (std::size_t s = 0; s < byStream_.size(); ++s) {
        if (StreamKind(info, static_cast<int>(s)) != Kind::Video || byStream_[s].empty()) continue;
        if (KeyRuleOf(info, static_cast<int>(s)) == KeyRule::Every) {
            for (const std::uint32_t at : byStream_[s]) chunks_[at].key = true;
            continue;
        }
        const bool anyKey = std::any_of(byStream_[s].begin(), byStream_[s].end(),
                                        [&](std::uint32_t at) { return chunks_[at].key; });
        // With no key chunk anywhere, the first chunk becomes the key so decoding has a starting
        // point.
        if (!anyKey) chunks_[byStream_[s].front()].key = true;
    }
}

MoviIndex MoviIndex::Build(const ByteSource& source, const AviFileInfo& info) {
    MoviIndex index;
    index.Clear(info.streams.size());
    if (index.ReadOdml(source, info)) {
        index.source_ = IndexSource::OpenDml;
    } else {
        // Each fallback starts from a cleared index, so chunks from a rejected source are not
        // kept.
        index.Clear(info.streams.size());
        // An idx1 that yields no usable chunk counts as absent.
        if (index.ReadIdx1(source, info) && !index.chunks_.empty()) {
            // idx1 covers the first RIFF part: the parts after it are walked.
            index.source_ = IndexSource::Idx1;
            // The last idx1 chunk's offset marks how far idx1 reached. Movi lists from the second
            // on are walked only if they start beyond it.
            const std::uint64_t indexed = index.chunks_.back().offset;
            for (std::size_t l = 1; l < info.moviLists.size(); ++l)
                if (info.moviLists[l].fourccOffset > indexed) index.Walk(source, info, info.moviLists[l]);
        } else {
            index.Clear(info.streams.size());
            index.source_ = IndexSource::Walk;
            for (const AviMoviList& list : info.moviLists) index.Walk(source, info, list);
        }
    }
    // Runs for every source, after all chunks are in.
    index.MarkFirstKeyFrames(info);
    return index;
}

}  // namespace kx
