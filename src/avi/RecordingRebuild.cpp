#include "avi/RecordingRebuild.h"

#include "avi/AviReader.h"
#include "avi/SilentAudio.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <unistd.h>
#include <fcntl.h>
#include <cerrno>

namespace kx {

namespace {

constexpr std::size_t kPieceBytes = 1 << 20;
// The window of the movi work file that a copy maps in and writes from at a time.
constexpr std::uint64_t kWindowBytes = 4 << 20;
constexpr int kMaxHeaderChunks = 4096;
constexpr int kMaxTopLevelChunks = 4096;
constexpr std::uint64_t kMaxRiffBytes = std::numeric_limits<std::uint32_t>::max();
constexpr std::uint32_t kTenthOfASecond = 1000;  // in the 0.1 ms units of the frame time
constexpr int kNalIdr = 5;
constexpr int kNalSps = 7;

bool Fail(RebuildJob& job, std::string why) {
    if (job.error.empty()) job.error = std::move(why);
    return false;
}

bool IsMoviChunkType(FourCC id) {
    return ChunkTypeIs(id, "dc") || ChunkTypeIs(id, "tx") || ChunkTypeIs(id, "wb");
}

struct Chunk {
    FourCC id = 0;
    std::uint32_t size = 0;
    std::uint64_t at = 0;    // chunk header
    std::uint64_t next = 0;  // the chunk after it
    std::uint8_t first[8] = {};  // the first data bytes (as many as the chunk has)
    bool padZero = false;        // an odd chunk's pad byte is there and 0
};

// The intact chunk at `at`, or nothing when it is damaged or cut short. A few bytes are read
// around it (its header and first data bytes, and after an odd chunk its pad byte and what
// follows), never its data.
std::optional<Chunk> ChunkAt(const MappedFile& r, std::uint64_t at, std::uint64_t limit) {
    std::uint8_t h[16];
    if (at + 8 > limit || r.ReadAt(at, h, 16) < 8) return std::nullopt;
    Chunk c{ReadLE32(h), ReadLE32(h + 4), at, 0, {}, false};
    if (!IsMoviChunkType(c.id)) return std::nullopt;
    const std::uint64_t dataEnd = at + 8 + c.size;
    if (dataEnd > limit) return std::nullopt;
    std::memcpy(c.first, h + 8, std::min<std::uint32_t>(c.size, 8));
    c.next = dataEnd + (c.size & 1);
    if (c.size & 1) {
        // An odd chunk whose data are all there is intact even without its pad byte: at the
        // very end of a cut recording, or from a writer that leaves pad bytes out.
        std::uint8_t after[9];
        const std::size_t got = r.ReadAt(dataEnd, after, 9);
        const auto validAt = [&](std::uint64_t p, std::size_t k) {
            return p + 8 <= limit && got >= k + 8 && IsMoviChunkType(ReadLE32(after + k));
        };
        if (c.next > limit) c.next = dataEnd;
        else if (!validAt(dataEnd + 1, 1) && validAt(dataEnd, 0)) c.next = dataEnd;
        c.padZero = c.next > dataEnd && got >= 1 && after[0] == 0;
    }
    return c;
}

struct MoviList {
    std::uint64_t offset = 0;  // "LIST"
    std::uint32_t size = 0;
};

// The movi list among the chunks in [from, to): it normally comes first, but a writer may put
// other chunks (JUNK) before it.
std::optional<MoviList> FindMoviListIn(const MappedFile& r, std::uint64_t from, std::uint64_t to) {
    std::uint64_t at = from;
    for (int i = 0; i < kMaxTopLevelChunks && at + 12 <= to; ++i) {
        std::uint8_t h[12];
        if (r.ReadAt(at, h, 12) != 12) return std::nullopt;
        if (ReadLE32(h) == kFccList && ReadLE32(h + 8) == kFccMovi) return MoviList{at, ReadLE32(h + 4)};
        at += 8 + PaddedSize(ReadLE32(h + 4));
    }
    return std::nullopt;
}

// A further OpenDML part: its movi list, and where the part ends by its RIFF size.
struct OdmlPart {
    MoviList movi;
    std::uint64_t end = 0;
};

std::optional<MoviList> FindMoviList(const MappedFile& r) { return FindMoviListIn(r, 0, r.Size()); }

std::optional<OdmlPart> OdmlPartAt(const MappedFile& r, std::uint64_t at) {
    std::uint8_t h[12];
    if (r.ReadAt(at, h, 12) != 12 || ReadLE32(h) != kFccRiff || ReadLE32(h + 8) != kFccAvix) return std::nullopt;
    const std::uint32_t size = ReadLE32(h + 4);
    // A part whose size was never written runs to the end of the file.
    const std::uint64_t end = size == 0 ? r.Size() : at + 8 + std::uint64_t{size};
    const auto movi = FindMoviListIn(r, at + 12, std::min(end, r.Size()));
    if (!movi) return std::nullopt;
    return OdmlPart{*movi, end};
}

// The whole chunk at `at` when it is a standard index ("ix##") or padding, which an OpenDML
// movi list holds beside the stream chunks: where the chunk after it starts.
std::optional<std::uint64_t> SkippableChunkAt(const MappedFile& r, std::uint64_t at, std::uint64_t limit) {
    std::uint8_t h[8];
    if (at + 8 > limit || r.ReadAt(at, h, 8) != 8) return std::nullopt;
    const FourCC id = ReadLE32(h);
    const bool index = (id & 0xFFFFu) == ('i' | 'x' << 8);
    if (!index && id != kFccJunk) return std::nullopt;
    const std::uint64_t next = at + 8 + PaddedSize(ReadLE32(h + 4));
    if (next > limit) return std::nullopt;
    return next;
}


int NalType(const std::uint8_t* data, std::size_t size) { return size > 4 ? data[4] & 0x1F : -1; }

// The index flags of a chunk: video key frames start with an IDR slice or a sequence parameter
// set; sound and text chunks are all key chunks.
std::uint32_t IndexFlags(FourCC id, const std::uint8_t* data, std::uint32_t size) {
    const int nal = NalType(data, size);
    return !ChunkTypeIs(id, "dc") || nal == kNalIdr || nal == kNalSps ? kIndexKeyFrame : 0;
}

// Copies [from, to) of the header work file to the target, with 32-bit fields replaced.
bool CopyWithPatches(RebuildJob& job, std::uint64_t from, std::uint64_t to,
                     const std::map<std::uint64_t, std::uint32_t>& patches) {
    std::vector<std::uint8_t> piece;
    for (std::uint64_t at = from; at < to;) {
        piece.resize(static_cast<std::size_t>(std::min<std::uint64_t>(kPieceBytes, to - at)));
        if (job.header.ReadAt(at, piece.data(), piece.size()) != piece.size()) return Fail(job, "header cut short");
        for (const auto& [offset, value] : patches) {
            std::uint8_t bytes[4];
            WriteLE32(bytes, value);
            for (std::uint64_t i = 0; i < 4; ++i)
                if (offset + i >= at && offset + i < at + piece.size()) piece[offset + i - at] = bytes[i];
        }
        if (!job.target.Write(piece.data(), piece.size())) return Fail(job, "cannot write the target");
        at += piece.size();
    }
    return true;
}

// Writes the header list with its patches, without the stream lists of dropped streams, and,
// when asked, with the silent stream list after the first stream list.
bool WriteHeader(RebuildJob& job, std::map<std::uint64_t, std::uint32_t> patches, bool insertSilence,
                 std::uint32_t silentLength, const std::vector<bool>& drop) {
    const HeaderLayout& h = job.layout;
    struct Range {
        std::uint64_t from, to;
    };
    std::vector<Range> skips;
    std::uint64_t dropped = 0;
    for (std::size_t i = 0; i < h.streams.size(); ++i) {
        if (!drop[i]) continue;
        const std::uint64_t from = std::min(h.end, h.streams[i].listOffset);
        const std::uint64_t to = std::min(h.end, from + 8 + PaddedSize(h.streams[i].listSize));
        skips.push_back({from, to});
        dropped += to - from;
    }
    patches[16] = static_cast<std::uint32_t>(h.end - 20 - dropped) + (insertSilence ? kSilentListBytes : 0);

    const HeaderLayout::Stream& first = h.streams.front();
    const std::uint64_t insertAt = std::min(h.end, first.listOffset + 8 + PaddedSize(first.listSize));
    std::uint64_t at = 0;
    bool inserted = !insertSilence;
    const auto copyTo = [&](std::uint64_t to) {
        const bool ok = to <= at || CopyWithPatches(job, at, to, patches);
        at = std::max(at, to);
        return ok;
    };
    const auto insert = [&] {
        const auto silent = SilentStreamList(silentLength);
        inserted = true;
        return copyTo(insertAt) &&
               (job.target.Write(silent.data(), silent.size()) || Fail(job, "cannot write the target"));
    };
    for (const Range& skip : skips) {
        if (!inserted && insertAt <= skip.from && !insert()) return false;
        if (!copyTo(skip.from)) return false;
        at = std::max(at, skip.to);
    }
    if (!inserted && !insert()) return false;
    return copyTo(h.end);
}

// The chunk id with another stream number.
FourCC Renumbered(FourCC id, int stream) {
    return (id & 0xFFFF0000u) | static_cast<FourCC>('0' + stream / 10 % 10) | static_cast<FourCC>('0' + stream % 10) << 8;
}

bool AddIndexEntry(RebuildJob& job, FourCC id, std::uint32_t flags, std::uint64_t offset, std::uint32_t size) {
    if (offset > kMaxRiffBytes) return Fail(job, "recording too large for AVI");
    std::uint8_t e[16];
    WriteLE32(e, id);
    WriteLE32(e + 4, flags);
    WriteLE32(e + 8, static_cast<std::uint32_t>(offset));
    WriteLE32(e + 12, size);
    ++job.indexEntries;
    return job.index.Write(e, 16) || Fail(job, "cannot write the index work file");
}

// The walk of the movi list, with `visit` seeing each intact chunk as it is counted; a visit
// that returns false ends the walk.
std::uint64_t WalkMoviVisiting(RebuildJob& job, const std::function<bool(const Chunk&)>& visit);

class MoviCopy {
public:
    // `numbers` gives each stream its number in the rebuilt file. With `walk`, the copy walks
    // the movi list itself, in the same pass; otherwise it copies the chunks of job.walk.
    MoviCopy(RebuildJob& job, bool addSilence, std::uint64_t frameTime, std::uint32_t silentChunks,
             std::vector<int> numbers, bool walk = false)
        : job_(job), addSilence_(addSilence), frameTime_(frameTime), silentChunks_(silentChunks),
          numbers_(std::move(numbers)), walk_(walk) {}

    bool Run() {
        listAt_ = job_.target.Position();
        if (!job_.target.WriteLE32(kFccList) || !job_.target.WriteLE32(0) || !job_.target.WriteLE32(kFccMovi))
            return Fail(job_, "cannot write the target");
        moviFd_ = ::open(job_.moviPath.c_str(), O_RDONLY | O_CLOEXEC);
        job_.target.Reserve(ExpectedSize());
        const bool ok = CopyChunks();
        if (moviFd_ >= 0) ::close(moviFd_);
        return ok;
    }

private:
    bool CopyChunks() {
        if (walk_) {
            bool ok = true;
            WalkMoviVisiting(job_, [&](const Chunk& chunk) {
                if (job_.cancel && job_.cancel->load(std::memory_order_relaxed)) ok = Fail(job_, kRebuildCancelled);
                ok = ok && CopyChunk(chunk);
                return ok;
            });
            if (!ok) return false;
            if (job_.walk.chunks == 0) return Fail(job_, "no intact chunk in the movi list");
        }
        const std::vector<MoviWalk::Range> none;
        for (const MoviWalk::Range& range : walk_ ? none : job_.walk.ranges) {
            for (std::uint64_t at = range.from; at < range.to;) {
                const auto chunk = ChunkAt(job_.movi, at, range.to);
                if (!chunk) return Fail(job_, "movi work file changed during the rebuild");
                if (job_.cancel && job_.cancel->load(std::memory_order_relaxed)) return Fail(job_, kRebuildCancelled);
                if (!CopyChunk(*chunk)) return false;
                at = chunk->next;
            }
        }
        while (addSilence_ && silentWritten_ < silentChunks_)
            if (!WriteSilentChunk()) return false;
        return FinishList() && WriteIndex();
    }

    // What the target will hold, about, once the copy and the index are written: from the walk
    // when it was made, else from the bytes after the header list (their chunks and their
    // index, which grow by the silent chunks and their entries).
    std::uint64_t ExpectedSize() const {
        const std::uint64_t silence = std::uint64_t{silentChunks_} * (kSilentChunkBytes + kIndexEntrySize);
        if (walk_) return job_.target.Position() + job_.movi.Size() + silence;
        const MoviWalk& w = job_.walk;
        return job_.target.Position() + 12 + w.dataBytes + 8 + std::uint64_t{w.chunks} * kIndexEntrySize + silence;
    }

    // The bytes [from, to) of the movi work file, from a window of it mapped in ahead of the
    // copy: the chunks in it are gathered as pieces of the target without copying them and
    // written with one writev every few megabytes, and the walk reads their headers from it
    // without a system call. The window moves on once the target holds what was gathered from
    // it. Null for bytes that do not fit in a window (a chunk larger than it).
    const std::uint8_t* Source(std::uint64_t from, std::uint64_t to) {
        if (to - from > kWindowBytes) return nullptr;
        if (from < windowFrom_ || to > windowTo_ || !window_) {
            if (!job_.target.Flush()) return nullptr;
            const std::uint64_t size = std::min<std::uint64_t>(kWindowBytes, job_.movi.Size() - from);
            window_ = size >= to - from ? job_.movi.Window(from, static_cast<std::size_t>(size)) : nullptr;
            if (!window_) return nullptr;
            windowFrom_ = from;
            windowTo_ = from + size;
        }
        return window_ + (from - windowFrom_);
    }

    bool CopyChunk(const Chunk& c) {
        const int stream = ChunkStream(c.id);
        const FourCC id = stream >= 0 ? Renumbered(c.id, numbers_[static_cast<std::size_t>(stream)]) : c.id;
        const std::uint32_t flags = IndexFlags(c.id, c.first, c.size);
        static constexpr std::uint8_t pad = 0;
        // An odd chunk's pad byte comes out 0: kept when it is there and 0, written otherwise.
        const bool mendPad = (c.size & 1) && !c.padZero;
        const std::uint64_t keptEnd = mendPad ? c.at + 8 + c.size : c.next;
        if (const std::uint8_t* bytes = Source(c.at, keptEnd)) {
            // The chunk as it is, or with its new id in front of its size and data.
            const bool ok = id == c.id ? job_.target.WriteRef(bytes, keptEnd - c.at)
                                       : job_.target.WriteLE32(id) && job_.target.WriteRef(bytes + 4, keptEnd - c.at - 4);
            if (!ok || (mendPad && !job_.target.Write(&pad, 1))) return Fail(job_, "cannot write the target");
        } else if (job_.target.Failed()) {
            return Fail(job_, "cannot write the target");
        } else if (moviFd_ >= 0 && id == c.id && !mendPad) {
            // A chunk larger than the window, unchanged: copied inside the kernel.
            if (!job_.target.WriteFileRange(moviFd_, job_.moviFrom + c.at, c.next - c.at))
                return Fail(job_, "cannot write the target");
        } else {
            // A large chunk renumbered or with its pad byte mended, read a piece at a time.
            if (!job_.target.WriteLE32(id) || !job_.target.WriteLE32(c.size)) return Fail(job_, "cannot write the target");
            for (std::uint64_t done = 0; done < c.size;) {
                buffer_.resize(static_cast<std::size_t>(std::min<std::uint64_t>(c.size - done, kPieceBytes)));
                if (job_.movi.ReadAt(c.at + 8 + done, buffer_.data(), buffer_.size()) != buffer_.size())
                    return Fail(job_, "movi work file changed during the rebuild");
                if (!job_.target.Write(buffer_.data(), buffer_.size())) return Fail(job_, "cannot write the target");
                done += buffer_.size();
            }
            if ((c.size & 1) && !job_.target.Write(&pad, 1)) return Fail(job_, "cannot write the target");
        }
        if (!AddIndexEntry(job_, id, flags, offset_, c.size)) return false;
        offset_ += 8 + PaddedSize(c.size);

        if (stream == 0 && ChunkTypeIs(c.id, "dc")) timeAccumulator_ += frameTime_;
        if (addSilence_ && silentWritten_ < silentChunks_ && timeAccumulator_ >= kTenthOfASecond) {
            timeAccumulator_ -= kTenthOfASecond;
            return WriteSilentChunk();
        }
        return true;
    }

    bool WriteSilentChunk() {
        const FourCC id = StreamChunkId(1, "wb");
        // The whole chunk, header and silence, stays in memory and is written from there.
        static const std::array<std::uint8_t, kSilentChunkBytes> chunk = [id] {
            std::array<std::uint8_t, kSilentChunkBytes> b{};
            WriteLE32(b.data(), id);
            WriteLE32(b.data() + 4, kSilentChunkDataBytes);
            return b;
        }();
        if (!job_.target.WriteRef(chunk.data(), chunk.size())) return Fail(job_, "cannot write the target");
        if (!AddIndexEntry(job_, id, 0, offset_, kSilentChunkDataBytes)) return false;
        offset_ += kSilentChunkBytes;
        ++silentWritten_;
        return true;
    }

    bool FinishList() {
        const std::uint64_t size = job_.target.Position() - (listAt_ + 8);
        if (size > kMaxRiffBytes) return Fail(job_, "recording too large for AVI");
        return job_.target.PatchLE32(listAt_ + 4, static_cast<std::uint32_t>(size)) || Fail(job_, "cannot write the target");
    }

    bool WriteIndex() {
        if (!job_.index.Close()) return Fail(job_, "cannot write the index work file");
        const std::uint64_t bytes = std::uint64_t{job_.indexEntries} * kIndexEntrySize;
        if (job_.target.Position() + 8 + bytes - 8 > kMaxRiffBytes) return Fail(job_, "recording too large for AVI");
        if (!job_.target.WriteLE32(kFccIdx1) || !job_.target.WriteLE32(static_cast<std::uint32_t>(bytes)))
            return Fail(job_, "cannot write the target");
        BufferedReader entries;
        if (!entries.Open(job_.indexPath)) return Fail(job_, "cannot read the index work file");
        for (std::uint64_t left = bytes; left > 0;) {
            buffer_.resize(static_cast<std::size_t>(std::min<std::uint64_t>(left, kPieceBytes)));
            if (!entries.ReadExact(buffer_.data(), buffer_.size())) return Fail(job_, "index work file cut short");
            if (!job_.target.Write(buffer_.data(), buffer_.size())) return Fail(job_, "cannot write the target");
            left -= buffer_.size();
        }
        return true;
    }

    RebuildJob& job_;
    bool addSilence_;
    std::uint64_t frameTime_;
    std::uint32_t silentChunks_;
    std::uint32_t silentWritten_ = 0;
    std::uint64_t timeAccumulator_ = 0;
    std::uint64_t offset_ = 4;  // index offsets count from the "movi" identifier
    std::uint64_t listAt_ = 0;
    std::vector<int> numbers_;
    std::vector<std::uint8_t> buffer_;
    bool walk_;
    int moviFd_ = -1;  // the movi work file, for large chunks copied in the kernel
    const std::uint8_t* window_ = nullptr;  // the mapped window of the movi work file
    std::uint64_t windowFrom_ = 0;
    std::uint64_t windowTo_ = 0;
};

constexpr std::size_t kStreamNumbers = 100;  // chunk ids carry two digits

// Stream numbers in the rebuilt file: with silence, the silent stream becomes 01 and the text
// stream 02; dropped streams leave no gap.
std::vector<int> StreamNumbers(bool addSilence, const std::vector<bool>& drop) {
    std::vector<int> numbers(kStreamNumbers);
    int removed = 0;
    for (std::size_t k = 0; k < kStreamNumbers; ++k) {
        numbers[k] = static_cast<int>(k) - removed + (addSilence && k >= 1 ? 1 : 0);
        if (k < drop.size() && drop[k]) ++removed;
    }
    return numbers;
}

// Silence for `frames` video frames at rate/scale: the number of 0.1 s chunks and the frame
// time in 0.1 ms.
struct SilencePlan {
    std::uint32_t chunks = 0;
    std::uint64_t frameTime = 0;
};

std::optional<SilencePlan> PlanSilence(std::uint32_t frames, const AviStreamHeader& video) {
    if (frames == 0) return SilencePlan{};
    const double seconds = static_cast<double>(frames) / (static_cast<double>(video.rate) / static_cast<double>(video.scale));
    const double frameTime = std::trunc(seconds * 10000 / frames);
    const double chunks = std::trunc(seconds * 10);
    // Silence must fit in an AVI file of at most 4 GiB.
    if (!std::isfinite(seconds) || seconds < 0 || chunks * kSilentChunkBytes > static_cast<double>(kMaxRiffBytes))
        return std::nullopt;
    return SilencePlan{static_cast<std::uint32_t>(chunks), static_cast<std::uint64_t>(frameTime)};
}

bool Finish(RebuildJob& job) {
    const std::uint64_t size = job.target.Position() - 8;
    if (size > kMaxRiffBytes) return Fail(job, "recording too large for AVI");
    if (!job.target.PatchLE32(4, static_cast<std::uint32_t>(size)) || !job.target.Close())
        return Fail(job, "cannot write the target");
    return true;
}

std::uint32_t StreamLength(const RebuildJob& job, std::size_t stream) {
    const MoviWalk& w = job.walk;
    if (stream >= w.streamChunks.size()) return 0;
    const std::uint32_t sampleSize = job.layout.streams[stream].header.sampleSize;
    return sampleSize ? static_cast<std::uint32_t>(std::min<std::uint64_t>(w.streamBytes[stream] / sampleSize, kMaxRiffBytes))
                      : w.streamChunks[stream];
}

// The OpenDML fields of the header: the super indexes point at the standard indexes of the
// recording that was read, not of the rebuilt one (a plain AVI with an idx1), so each becomes
// padding; the total frame count is the video chunks kept.
void PatchOdmlHeader(const HeaderLayout& h, std::optional<std::uint32_t> videoChunks,
                     std::map<std::uint64_t, std::uint32_t>& patches) {
    for (const std::uint64_t at : h.superIndexOffsets) patches[at] = kFccJunk;
    if (h.odmlFramesOffset != 0 && videoChunks) patches[h.odmlFramesOffset] = *videoChunks;
}

}  // namespace

bool ReadHeaderLayout(RebuildJob& job) {
    HeaderLayout& h = job.layout;
    const BufferedReader& r = job.header;
    std::uint8_t b[24];
    if (r.ReadAt(0, b, 24) != 24 || ReadLE32(b) != kFccRiff || ReadLE32(b + 8) != kFccAvi || ReadLE32(b + 12) != kFccList ||
        ReadLE32(b + 20) != kFccHdrl)
        return Fail(job, "not an AVI recording");
    h.riffSize = ReadLE32(b + 4);
    h.headerListSize = ReadLE32(b + 16);
    h.end = std::min<std::uint64_t>(20 + std::uint64_t{h.headerListSize}, r.Size());
    std::uint64_t at = 24;
    for (int i = 0; i < kMaxHeaderChunks && at + 8 <= h.end; ++i) {
        std::uint8_t c[12];
        if (r.ReadAt(at, c, 8) != 8) break;
        const FourCC id = ReadLE32(c);
        const std::uint32_t size = ReadLE32(c + 4);
        const std::uint64_t next = at + 8 + PaddedSize(size);
        if (id == kFccAvih && h.mainHeaderOffset == 0 && size >= 28 && at + 8 + 28 <= h.end) {
            h.mainHeaderOffset = at + 8;
        } else if (id == kFccList && r.ReadAt(at + 8, c + 8, 4) == 4 && ReadLE32(c + 8) == kFccStrl &&
                   h.streams.size() < kMaxStreams) {
            const std::uint64_t listEnd = std::min(next, h.end);
            bool found = false;
            for (std::uint64_t p = at + 12; p + 8 <= listEnd;) {
                std::uint8_t s[8];
                if (r.ReadAt(p, s, 8) != 8) break;
                const std::uint32_t chunkSize = ReadLE32(s + 4);
                if (!found && ReadLE32(s) == kFccStrh && chunkSize >= 36 && p + 8 + 36 <= listEnd) {
                    std::uint8_t data[kAviStreamHeaderSize] = {};
                    const std::size_t got = r.ReadAt(p + 8, data, std::min<std::uint32_t>(chunkSize, kAviStreamHeaderSize));
                    h.streams.push_back({at, size, p + 8, ParseStreamHeader(data, got)});
                    found = true;
                } else if (found && ReadLE32(s) == kFccIndx) {
                    h.superIndexOffsets.push_back(p);
                }
                p += 8 + PaddedSize(chunkSize);
            }
        } else if (id == kFccList && r.ReadAt(at + 8, c + 8, 4) == 4 && ReadLE32(c + 8) == kFccOdml) {
            std::uint8_t d[8];
            if (at + 24 <= h.end && r.ReadAt(at + 12, d, 8) == 8 && ReadLE32(d) == kFccDmlh && ReadLE32(d + 4) >= 4)
                h.odmlFramesOffset = at + 20;
        }
        at = next;
    }
    if (h.mainHeaderOffset == 0) return Fail(job, "no main header");
    if (h.streams.empty() || h.streams[0].header.type != kFccVids) return Fail(job, "no video stream header");
    return true;
}

namespace {

std::uint64_t WalkMoviVisiting(RebuildJob& job, const std::function<bool(const Chunk&)>& visit) {
    MoviWalk& w = job.walk;
    w = {};
    auto list = FindMoviList(job.movi);
    if (!list) return 0;
    w.chunksStart = list->offset + 12;
    // Once the first RIFF part was closed (its size written), further OpenDML parts may follow
    // it; their movi lists hold standard index chunks, which are passed over.
    const HeaderLayout& h = job.layout;
    const bool closed = h.riffSize != 0 && 8 + std::uint64_t{h.riffSize} >= h.end;
    std::uint64_t partEnd = closed ? 8 + std::uint64_t{h.riffSize} - h.end : 0;
    std::uint64_t at = w.chunksStart;
    for (;;) {
        // A cut-off recording's movi list has the size 0: its chunks run to the end of the file.
        const std::uint64_t declaredEnd = list->offset + 8 + std::uint64_t{list->size};
        const std::uint64_t limit = list->size == 0 ? job.movi.Size() : std::min(declaredEnd, job.movi.Size());
        std::uint64_t from = at;
        for (;;) {
            if (const auto chunk = ChunkAt(job.movi, at, limit)) {
                const int stream = ChunkStream(chunk->id);
                if (stream >= 0) {
                    if (w.streamChunks.size() <= static_cast<std::size_t>(stream)) {
                        w.streamChunks.resize(static_cast<std::size_t>(stream) + 1);
                        w.streamBytes.resize(static_cast<std::size_t>(stream) + 1);
                    }
                    ++w.streamChunks[static_cast<std::size_t>(stream)];
                    w.streamBytes[static_cast<std::size_t>(stream)] += chunk->size;
                }
                ++w.chunks;
                w.dataBytes += chunk->next - chunk->at;
                const bool more = !visit || visit(*chunk);
                at = chunk->next;
                job.movi.DoneBefore(at);
                if (more) continue;
                w.ranges.push_back({from, at});
                w.chunksEnd = at;
                return w.dataBytes;
            }
            const auto skipped = closed ? SkippableChunkAt(job.movi, at, limit) : std::nullopt;
            if (!skipped) break;
            if (at > from) w.ranges.push_back({from, at});
            from = at = *skipped;
        }
        if (at > from) w.ranges.push_back({from, at});
        // The next part, after a movi list that was walked to its end.
        if (!closed || list->size == 0 || at != declaredEnd) break;
        const auto part = OdmlPartAt(job.movi, partEnd);
        if (!part) break;
        list = part->movi;
        partEnd = part->end;
        at = list->offset + 12;
    }
    w.chunksEnd = at;
    return w.dataBytes;
}

}  // namespace

std::uint64_t WalkMovi(RebuildJob& job) { return WalkMoviVisiting(job, {}); }

bool Repair(RebuildJob& job) {
    const HeaderLayout& h = job.layout;
    const std::uint32_t videoChunks = job.walk.streamChunks.empty() ? 0 : job.walk.streamChunks[0];
    if (videoChunks == 0) return Fail(job, "no intact video frame");
    SilencePlan silence;
    if (job.addSilence) {
        const auto plan = PlanSilence(videoChunks, h.streams[0].header);
        if (!plan) return Fail(job, "the video stream's frame rate is unreadable");
        silence = *plan;
    }

    // A further video stream without a single intact frame (the rear channel of a recording cut
    // within its first frame) is left out: players refuse a video stream they cannot decode.
    std::vector<bool> drop(h.streams.size(), false);
    std::uint32_t kept = 0;
    for (std::size_t i = 0; i < h.streams.size(); ++i) {
        drop[i] = i > 0 && h.streams[i].header.type == kFccVids && StreamLength(job, i) == 0;
        kept += drop[i] ? 0 : 1;
    }
    std::map<std::uint64_t, std::uint32_t> patches;
    patches[h.mainHeaderOffset + 16] = videoChunks;  // total frames
    for (std::size_t i = 0; i < h.streams.size(); ++i) patches[h.streams[i].headerOffset + 32] = StreamLength(job, i);
    if (job.addSilence) patches[h.mainHeaderOffset + 24] = 3;  // stream count
    else if (kept != h.streams.size()) patches[h.mainHeaderOffset + 24] = kept;
    PatchOdmlHeader(h, videoChunks, patches);
    return WriteHeader(job, std::move(patches), job.addSilence, silence.chunks * kSilentSamplesPerChunk, drop) &&
           MoviCopy(job, job.addSilence, silence.frameTime, silence.chunks, StreamNumbers(job.addSilence, drop)).Run() &&
           Finish(job);
}

bool AddSilence(RebuildJob& job, std::uint32_t /*riffSize: the sizes are counted from what is written*/) {
    const HeaderLayout& h = job.layout;
    const auto plan = PlanSilence(h.streams[0].header.length, h.streams[0].header);
    if (!plan) return Fail(job, "the video stream's frame rate is unreadable");
    // One pass: nothing in the header depends on the walk, which goes along with the copy.
    std::map<std::uint64_t, std::uint32_t> patches;
    patches[h.mainHeaderOffset + 24] = 3;  // stream count; total frames stay as they are
    PatchOdmlHeader(h, std::nullopt, patches);
    const std::vector<bool> keepAll(h.streams.size(), false);
    return WriteHeader(job, std::move(patches), true, plan->chunks * kSilentSamplesPerChunk, keepAll) &&
           MoviCopy(job, true, plan->frameTime, plan->chunks, StreamNumbers(true, keepAll), true).Run() && Finish(job);
}

namespace {

bool PwriteAll(int fd, const void* data, std::size_t size, std::uint64_t at) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, bytes, size, static_cast<off_t>(at));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        size -= static_cast<std::size_t>(n);
        at += static_cast<std::uint64_t>(n);
    }
    return true;
}

struct FileCloser {
    int fd;
    ~FileCloser() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

InPlaceRepair RepairInPlace(const std::string& headerPath, const std::string& targetPath, std::string* error,
                            const std::atomic<bool>* cancel) {
    RebuildJob job;
    job.cancel = cancel;
    const auto failed = [&](std::string why) {
        if (error) *error = job.error.empty() ? std::move(why) : job.error;
        return InPlaceRepair::Failed;
    };
    if (!job.header.Open(headerPath)) return failed("cannot read the header work file");
    if (!ReadHeaderLayout(job)) return failed("");
    const HeaderLayout& h = job.layout;
    // The movi list must follow the header list directly, as the rebuilt file has it.
    if (!job.movi.Open(targetPath, h.end)) return failed("cannot read " + targetPath);
    const auto list = FindMoviList(job.movi);
    if (!list || list->offset != 0) return InPlaceRepair::NotInPlace;
    // One pass: the walk counts the chunks and makes the index as the copy would write it, and
    // notes the pad bytes to clear. A chunk that lacks its pad byte before another chunk would
    // move every chunk after it: not in place.
    std::vector<std::uint8_t> index;
    std::vector<std::uint64_t> padsToClear;
    std::uint64_t offset = 4;  // index offsets count from the "movi" identifier
    int missingPads = 0;
    bool lastMissesPad = false, cancelled = false;
    const std::uint64_t found = WalkMoviVisiting(job, [&](const Chunk& c) {
        if (job.cancel && job.cancel->load(std::memory_order_relaxed)) cancelled = true;
        const std::uint64_t dataEnd = c.at + 8 + c.size;
        lastMissesPad = (c.size & 1) && c.next == dataEnd;
        if (lastMissesPad) ++missingPads;
        std::uint8_t e[16];
        WriteLE32(e, c.id);
        WriteLE32(e + 4, IndexFlags(c.id, c.first, c.size));
        WriteLE32(e + 8, static_cast<std::uint32_t>(std::min<std::uint64_t>(offset, kMaxRiffBytes)));
        WriteLE32(e + 12, c.size);
        index.insert(index.end(), e, e + 16);
        if ((c.size & 1) && c.next > dataEnd && !c.padZero) padsToClear.push_back(h.end + dataEnd);
        offset += 8 + PaddedSize(c.size);
        return !cancelled;
    });
    if (cancelled) return failed(kRebuildCancelled);
    if (found == 0) return failed("no intact chunk in the movi list");
    if (job.walk.ranges.size() > 1) return InPlaceRepair::NotInPlace;  // chunks to move together
    const std::uint32_t videoChunks = job.walk.streamChunks.empty() ? 0 : job.walk.streamChunks[0];
    if (videoChunks == 0) return failed("no intact video frame");
    for (std::size_t i = 1; i < h.streams.size(); ++i)  // a stream to leave out: not in place
        if (h.streams[i].header.type == kFccVids && StreamLength(job, i) == 0) return InPlaceRepair::NotInPlace;
    // A missing pad byte is fine only on the last chunk: the file ends there.
    if (missingPads > (lastMissesPad ? 1 : 0)) return InPlaceRepair::NotInPlace;
    job.movi.Close();

    std::map<std::uint64_t, std::uint32_t> patches;
    patches[16] = static_cast<std::uint32_t>(h.end - 20);
    patches[h.mainHeaderOffset + 16] = videoChunks;  // total frames
    for (std::size_t i = 0; i < h.streams.size(); ++i) patches[h.streams[i].headerOffset + 32] = StreamLength(job, i);
    const std::uint64_t moviEnd = h.end + 8 + offset;  // after the last chunk and its pad byte
    const std::uint64_t fileEnd = moviEnd + 8 + index.size();
    if (moviEnd - (h.end + 8) > kMaxRiffBytes || fileEnd - 8 > kMaxRiffBytes) return failed("recording too large for AVI");

    FileCloser target{::open(targetPath.c_str(), O_RDWR | O_CLOEXEC)};
    if (target.fd < 0) return failed("cannot write " + targetPath);
    std::vector<std::uint8_t> header(static_cast<std::size_t>(h.end));
    if (job.header.ReadAt(0, header.data(), header.size()) != header.size()) return failed("header cut short");
    for (const auto& [field, value] : patches)
        if (field + 4 <= header.size()) WriteLE32(header.data() + field, value);
    WriteLE32(header.data() + 4, static_cast<std::uint32_t>(fileEnd - 8));
    std::uint8_t listSize[4], indexHead[8];
    WriteLE32(listSize, static_cast<std::uint32_t>(moviEnd - (h.end + 8)));
    WriteLE32(indexHead, kFccIdx1);
    WriteLE32(indexHead + 4, static_cast<std::uint32_t>(index.size()));
    static constexpr std::uint8_t zero = 0;
    bool ok = ::ftruncate(target.fd, static_cast<off_t>(moviEnd)) == 0;
    for (const std::uint64_t pad : padsToClear) ok = ok && PwriteAll(target.fd, &zero, 1, pad);
    ok = ok && PwriteAll(target.fd, indexHead, 8, moviEnd) && PwriteAll(target.fd, index.data(), index.size(), moviEnd + 8) &&
         PwriteAll(target.fd, listSize, 4, h.end + 4) && PwriteAll(target.fd, header.data(), header.size(), 0);
    if (!ok) return failed("cannot write " + targetPath);
    return InPlaceRepair::Done;
}

bool RebuildRecording(const std::string& headerPath, const std::string& moviPath, const std::string& targetPath,
                      bool addSilence, std::uint32_t riffSize, std::string* error, const std::atomic<bool>* cancel,
                      std::uint64_t moviFrom) {
    RebuildJob job;
    job.cancel = cancel;
    job.moviPath = moviPath;
    job.moviFrom = moviFrom;
    job.addSilence = addSilence || riffSize != 0;
    job.targetPath = targetPath;
    job.indexPath = targetPath + ".idx";
    bool ok = (job.header.Open(headerPath) || Fail(job, "cannot read the header work file")) &&
              (job.movi.Open(moviPath, moviFrom) || Fail(job, "cannot read the movi work file")) &&
              (job.target.Create(targetPath) || Fail(job, "cannot create " + targetPath)) &&
              (job.index.Create(job.indexPath) || Fail(job, "cannot create the index work file")) &&
              ReadHeaderLayout(job);
    if (ok && riffSize != 0) {
        ok = AddSilence(job, riffSize);
    } else if (ok) {
        ok = (WalkMovi(job) > 0 || Fail(job, "no intact chunk in the movi list")) && Repair(job);
    }
    job.index.Close();
    std::error_code ec;
    std::filesystem::remove(job.indexPath, ec);
    if (!ok) {
        job.target.Close();
        std::filesystem::remove(targetPath, ec);
        if (error) *error = job.error;
    }
    return ok;
}

}  // namespace kx
