/*
 * Writes an AVI file in one forward pass, then goes back to fill in what was not known up front.
 * Open writes the RIFF header, avih and one LIST strl per stream, with the RIFF size, movi size,
 * total frames and stream lengths all 0, and records where each stream's length field lands.
 * WriteChunk appends chunks to the movi list and keeps an idx1 entry and a running length for each
 * stream. Finish appends idx1, seeks back to patch the sizes and counts, and closes the file. The
 * calls go Open, then WriteChunk any number of times, then Finish or Abandon.
 */
#include "avi/AviWriter.h"

#include <cerrno>
#include <cstring>
#include <limits>

namespace kx {

namespace {
// The main header sits at 32 in the file: total frames at 48.
constexpr std::uint64_t kTotalFramesOffset = 48;
constexpr std::uint64_t kStreamLengthInHeader = 32;  // offset of dwLength inside "strh" data
}  // namespace

// A writer that was never finished closes the file with no index and zero sizes, which is the
// power-loss shape the header describes.
AviWriter::~AviWriter() { Abandon(); }

bool AviWriter::Fail(std::string message) {
    error_ = std::move(message);
    return false;
}

// All output goes through here, so written_ is always the file offset of the next byte; every
// offset that Open and WriteChunk record is taken from it.
bool AviWriter::Write(const void* data, std::size_t size) {
    if (!file_) return Fail("file is not open");
    if (size && std::fwrite(data, 1, size, file_) != size) return Fail(std::strerror(errno));
    written_ += size;
    return true;
}

bool AviWriter::WriteLE32Field(std::uint32_t v) {
    std::uint8_t b[4];
    WriteLE32(b, v);
    return Write(b, 4);
}

// Seeks away from the end of the file, so it is only used in Finish, after the last sequential
// write.
bool AviWriter::PatchLE32(std::uint64_t at, std::uint32_t v) {
    std::uint8_t b[4];
    WriteLE32(b, v);
    if (std::fseek(file_, static_cast<long>(at), SEEK_SET) != 0 || std::fwrite(b, 1, 4, file_) != 4)
        return Fail(std::strerror(errno));
    return true;
}

bool AviWriter::Open(const std::string& path, AviMainHeader main, std::vector<AviStreamSpec> streams) {
    Abandon();
    file_ = std::fopen(path.c_str(), "wb");
    if (!file_) return Fail(path + ": " + std::strerror(errno));
    written_ = 0;
    index_.clear();
    streams_ = std::move(streams);
    main_ = main;
    main_.streams = static_cast<std::uint32_t>(streams_.size());
    chunkCounts_.assign(streams_.size(), 0);
    lengthOffsets_.clear();

    std::vector<std::vector<std::uint8_t>> lists;
    // The LIST size counts from the "hdrl" identifier on: 4 for it, 8 for the avih chunk header,
    // the header itself, and then each strl list added below.
    std::uint32_t hdrlSize = 4 + 8 + kAviMainHeaderSize;
    for (const AviStreamSpec& s : streams_) {
        AviStreamHeader h = s.header;
        // Written as 0 and patched by Finish with the counted length.
        h.length = 0;
        const auto strh = SerializeStreamHeader(h);
        const std::uint32_t strfSize = static_cast<std::uint32_t>(s.format.size());
        // 12 for LIST, size and "strl", 8 for the strh chunk header and 8 for the strf chunk
        // header; an odd strf is padded to even with the zero byte the vector starts with.
        std::vector<std::uint8_t> list(12 + 8 + strh.size() + 8 + PaddedSize(strfSize));
        std::uint8_t* p = list.data();
        WriteLE32(p, kFccList);
        // A LIST size leaves out the "LIST" identifier and the size field itself, hence minus 8.
        WriteLE32(p + 4, static_cast<std::uint32_t>(list.size() - 8));
        WriteLE32(p + 8, kFccStrl);
        WriteLE32(p + 12, kFccStrh);
        WriteLE32(p + 16, static_cast<std::uint32_t>(strh.size()));
        std::memcpy(p + 20, strh.data(), strh.size());
        p += 20 + strh.size();
        WriteLE32(p, kFccStrf);
        WriteLE32(p + 4, strfSize);
        if (strfSize) std::memcpy(p + 8, s.format.data(), strfSize);
        hdrlSize += static_cast<std::uint32_t>(list.size());
        lists.push_back(std::move(list));
    }

    main_.totalFrames = 0;
    const auto avih = SerializeMainHeader(main_);
    bool ok = WriteLE32Field(kFccRiff) && WriteLE32Field(0) && WriteLE32Field(kFccAvi) &&
              WriteLE32Field(kFccList) && WriteLE32Field(hdrlSize) && WriteLE32Field(kFccHdrl) &&
              WriteLE32Field(kFccAvih) && WriteLE32Field(kAviMainHeaderSize) && Write(avih.data(), avih.size());
    for (const auto& list : lists) {
        // The list starts at written_; its 12-byte list header plus the 8-byte strh chunk header
        // reach the strh data at 20, and dwLength lies 32 bytes into that data.
        lengthOffsets_.push_back(written_ + 20 + kStreamLengthInHeader);
        ok = ok && Write(list.data(), list.size());
    }
    // The movi LIST size stays 0 until Finish; both that size and the idx1 offsets are measured
    // from the "movi" identifier recorded next.
    ok = ok && WriteLE32Field(kFccList) && WriteLE32Field(0);
    moviFourccOffset_ = written_;
    ok = ok && WriteLE32Field(kFccMovi);
    // A failed header write still leaves the partly written file on disk, closed.
    if (!ok) Abandon();
    return ok;
}

bool AviWriter::WriteChunk(int stream, std::span<const std::uint8_t> data, bool keyFrame) {
    if (!file_) return Fail("file is not open");
    if (stream < 0 || static_cast<std::size_t>(stream) >= streams_.size()) return Fail("no such stream");
    if (data.size() > std::numeric_limits<std::uint32_t>::max() - 8) return Fail("chunk too large");
    const FourCC id = StreamChunkId(stream, streams_[static_cast<std::size_t>(stream)].chunkType);
    const auto size = static_cast<std::uint32_t>(data.size());
    // This is the offset of the chunk's header from the "movi" identifier, and idx1 stores it in
    // 32 bits; the first chunk gets 4.
    const std::uint64_t offset = written_ - moviFourccOffset_;
    if (offset > std::numeric_limits<std::uint32_t>::max()) return Fail("recording too large for AVI");
    static constexpr std::uint8_t pad = 0;
    // An odd-sized chunk gets one pad byte so the next chunk starts at an even offset; the size
    // field keeps the unpadded size.
    if (!WriteLE32Field(id) || !WriteLE32Field(size) || !Write(data.data(), data.size()) ||
        ((size & 1) && !Write(&pad, 1)))
        return false;
    index_.push_back({id, keyFrame ? kIndexKeyFrame : 0u, static_cast<std::uint32_t>(offset), size});
    // A stream with a fixed sample size (PCM) counts its length in samples, others in chunks.
    const std::uint32_t sampleSize = streams_[static_cast<std::size_t>(stream)].header.sampleSize;
    // With sampleSize 4, a 4096-byte chunk adds 1024; with sampleSize 0, every chunk adds 1.
    chunkCounts_[static_cast<std::size_t>(stream)] += sampleSize ? size / sampleSize : 1;
    return true;
}

bool AviWriter::Finish() {
    if (!file_) return Fail("file is not open");
    // The movi list ends where idx1 begins.
    const std::uint64_t moviEnd = written_;
    const auto indexBytes = static_cast<std::uint32_t>(index_.size() * kIndexEntrySize);
    bool ok = WriteLE32Field(kFccIdx1) && WriteLE32Field(indexBytes);
    for (const IndexEntry& e : index_) {
        ok = ok && WriteLE32Field(e.id) && WriteLE32Field(e.flags) && WriteLE32Field(e.offset) &&
             WriteLE32Field(e.size);
    }
    // The RIFF size leaves out the 8 bytes of "RIFF" and the size field; when it does not fit in
    // 32 bits, every patch is skipped but the file is still closed.
    if (written_ - 8 > std::numeric_limits<std::uint32_t>::max()) ok = Fail("recording too large for AVI");
    ok = ok && PatchLE32(4, static_cast<std::uint32_t>(written_ - 8));
    ok = ok && PatchLE32(moviFourccOffset_ - 4, static_cast<std::uint32_t>(moviEnd - moviFourccOffset_));
    std::uint32_t videoFrames = 0;
    for (std::size_t i = 0; i < streams_.size(); ++i) {
        // Stream 0's count becomes the main header's total frames.
        if (i == 0) videoFrames = chunkCounts_[i];
        ok = ok && PatchLE32(lengthOffsets_[i], chunkCounts_[i]);
    }
    ok = ok && PatchLE32(kTotalFramesOffset, videoFrames);
    // fclose writes out the stdio buffer, so a late write error shows up here and becomes the
    // result.
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    return ok && (closed || Fail(std::strerror(errno)));
}

void AviWriter::Abandon() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
}

}  // namespace kx
