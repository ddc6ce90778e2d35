#include "avi/TextPacketReader.h"

#include "avi/OdmlIndex.h"

#include <algorithm>
#include <cstring>

namespace kx {

namespace {
constexpr std::uint32_t kEntriesPerBlock = 4096;
}

TextPacketReader::TextPacketReader(const ByteSource& source, AviFileInfo info)
    : source_(source), info_(std::move(info)), textStream_(info_.TextStream()) {
    lists_ = info_.moviLists;
    if (lists_.empty()) lists_.push_back({info_.moviFourccOffset, info_.moviEnd});
    walkAt_ = lists_.front().fourccOffset + 4;
    if (textStream_ < 0) {
        mode_ = Mode::Done;
    } else if (ReadOdmlIndexes()) {
        mode_ = Mode::Odml;
    } else if (info_.indexOffset && info_.indexEntries > 0) {
        ChooseIndexBase();
    }
    usesIndex_ = mode_ == Mode::Odml || mode_ == Mode::Index;
}

// The text chunks listed by the OpenDML indexes, each placed after the stream-00 video chunks
// that come before it in the file.
bool TextPacketReader::ReadOdmlIndexes() {
    if (info_.streams.empty() || info_.streams[0].header.type != kFccVids) return false;
    const auto texts = ReadOdmlStreamIndex(source_, info_, textStream_);
    if (!texts) return false;
    const auto video = ReadOdmlStreamIndex(source_, info_, 0);
    if (!video) return false;
    odmlPackets_.reserve(texts->size());
    std::size_t before = 0;
    for (const IndexedChunk& t : *texts) {
        while (before < video->size() && (*video)[before].offset < t.offset) ++before;
        odmlPackets_.push_back({t.offset, t.size, before});
    }
    return true;
}

bool TextPacketReader::NextOdmlEntry(Entry& entry) {
    if (nextOdml_ >= odmlPackets_.size()) return false;
    const OdmlPacket& p = odmlPackets_[nextOdml_++];
    entry = {StreamChunkId(textStream_, "tx"), p.offset, p.size};
    videoFrames_ = p.framesBefore;
    return true;
}

void TextPacketReader::WalkPartsAfter(std::uint64_t offset) {
    mode_ = Mode::Walk;
    walkList_ = 1;
    while (walkList_ < lists_.size() && lists_[walkList_].fourccOffset <= offset) ++walkList_;
    if (walkList_ < lists_.size()) walkAt_ = lists_[walkList_].fourccOffset + 4;
}

// Index offsets count from the "movi" identifier; some writers use file offsets instead. The
// first entry tells which: its chunk id must stand at the offset it names.
void TextPacketReader::ChooseIndexBase() {
    std::uint8_t entry[16];
    if (!source_.ReadExact(*info_.indexOffset, entry, 16)) return;
    const FourCC id = ReadLE32(entry);
    const std::uint64_t offset = ReadLE32(entry + 8);
    for (const std::uint64_t base : {info_.moviFourccOffset, std::uint64_t{0}}) {
        std::uint8_t found[4];
        if (source_.ReadExact(base + offset, found, 4) && ReadLE32(found) == id) {
            indexBase_ = base;
            mode_ = Mode::Index;
            return;
        }
    }
}

bool TextPacketReader::IsVideoFrame(FourCC id) const {
    return ChunkStream(id) == 0 && (ChunkTypeIs(id, "dc") || ChunkTypeIs(id, "db"));
}

bool TextPacketReader::IsTextPacket(FourCC id) const {
    return ChunkStream(id) == textStream_ && ChunkTypeIs(id, "tx");
}

bool TextPacketReader::NextIndexEntry(Entry& entry) {
    if (nextEntry_ >= info_.indexEntries) return false;
    if (block_.empty() || nextEntry_ >= blockFirst_ + block_.size() / kIndexEntrySize) {
        const std::uint32_t count = std::min(kEntriesPerBlock, info_.indexEntries - nextEntry_);
        block_.resize(std::size_t{count} * kIndexEntrySize);
        const std::size_t got = source_.ReadAt(*info_.indexOffset + std::uint64_t{nextEntry_} * kIndexEntrySize,
                                               block_.data(), block_.size());
        block_.resize(got - got % kIndexEntrySize);
        blockFirst_ = nextEntry_;
        if (block_.empty()) return false;
    }
    const std::uint8_t* e = block_.data() + std::size_t{nextEntry_ - blockFirst_} * kIndexEntrySize;
    entry.id = ReadLE32(e);
    entry.chunkOffset = indexBase_ + ReadLE32(e + 8);
    entry.size = ReadLE32(e + 12);
    lastIndexed_ = std::max(lastIndexed_, entry.chunkOffset);
    ++nextEntry_;
    return true;
}

bool TextPacketReader::NextWalkEntry(Entry& entry) {
    while (walkList_ < lists_.size()) {
        const std::uint64_t end = lists_[walkList_].end;
        std::uint8_t header[8];
        if (walkAt_ + 8 <= end && source_.ReadExact(walkAt_, header, 8)) {
            const FourCC id = ReadLE32(header);
            const std::uint32_t size = ReadLE32(header + 4);
            if (id == kFccList) {  // "rec " groups: step into them
                walkAt_ += 12;
                continue;
            }
            const bool fits = walkAt_ + 8 + size <= end;
            if (fits && IsSkippableMoviChunk(id)) {  // an OpenDML index, filler
                walkAt_ += 8 + PaddedSize(size);
                continue;
            }
            if (fits && ChunkStream(id) >= 0) {
                entry = {id, walkAt_, size};
                walkAt_ += 8 + PaddedSize(size);
                return true;
            }
        }
        // The end of the list or its first damaged or cut chunk: on to the next part.
        if (++walkList_ < lists_.size()) walkAt_ = lists_[walkList_].fourccOffset + 4;
    }
    return false;
}

int TextPacketReader::Next(std::uint8_t* buffer, std::uint32_t& length, std::uint32_t& time) {
    Entry entry{};
    while (mode_ != Mode::Done) {
        bool more = false;
        if (mode_ == Mode::Odml) more = NextOdmlEntry(entry);
        else if (mode_ == Mode::Index) more = NextIndexEntry(entry);
        else more = NextWalkEntry(entry);
        if (!more && mode_ == Mode::Index && lists_.size() > 1) {
            WalkPartsAfter(lastIndexed_);
            continue;
        }
        if (!more) break;
        if (IsVideoFrame(entry.id)) {
            ++videoFrames_;
            continue;
        }
        if (!IsTextPacket(entry.id)) continue;
        // Header and data in one read; the header must name the chunk the entry names.
        const std::uint32_t wanted = std::min(entry.size, length);
        chunk_.resize(8 + std::size_t{wanted});
        const std::size_t got = source_.ReadAt(entry.chunkOffset, chunk_.data(), chunk_.size());
        if (got < 8 || ReadLE32(chunk_.data()) != entry.id) continue;
        length = static_cast<std::uint32_t>(std::min<std::size_t>({got - 8, ReadLE32(chunk_.data() + 4), wanted}));
        std::memcpy(buffer, chunk_.data() + 8, length);
        time = info_.VideoFrameTimeMs(videoFrames_ ? videoFrames_ - 1 : 0);
        return kTextPacketOk;
    }
    mode_ = Mode::Done;
    length = 0;
    return kTextPacketEnd;
}

}  // namespace kx
