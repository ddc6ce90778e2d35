#pragma once
// Small OpenDML AVI files built in memory: several RIFF parts ("RIFF AVI " then "RIFF AVIX"),
// each with its movi list and one standard index chunk per stream at the end of it, a super
// index in each stream list, the total frame count in "dmlh", and idx1 for the first part only,
// as FFmpeg's muxer lays a file over 1 GiB out. Stream 00 is video with stand-in H.264 chunks
// (a key frame every fifth), stream 01 the camera's telemetry text stream with one packet
// after every frame. The positions of the index structures are kept so that tests can damage
// them.

#include "SmallAvi.h"
#include "avi/AviFormat.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kx::test {

struct OdmlShape {
    int parts = 3;
    int framesPerPart = 8;
    std::uint32_t fps = 10;
    bool idx1 = true;
};

struct OdmlAvi {
    std::vector<std::uint8_t> bytes;
    std::vector<WrittenPacket> packets;          // in file order, with the time each is read with
    std::vector<std::uint64_t> frameOffsets;     // chunk header of every video frame
    std::vector<std::uint32_t> frameSizes;
    std::vector<bool> keyFrames;
    std::uint64_t superIndex[2] = {0, 0};        // data of each stream's "indx"
    std::vector<std::uint64_t> standardIndex[2]; // chunk header of each part's "ix##" per stream
    std::uint64_t dmlh = 0;                      // data of "dmlh"
};

namespace odml_detail {

class Bytes {
public:
    std::vector<std::uint8_t> out;
    std::uint64_t Size() const { return out.size(); }
    void U8(std::uint8_t v) { out.push_back(v); }
    void U16(std::uint16_t v) {
        U8(static_cast<std::uint8_t>(v));
        U8(static_cast<std::uint8_t>(v >> 8));
    }
    void U32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) U8(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void U64(std::uint64_t v) {
        U32(static_cast<std::uint32_t>(v));
        U32(static_cast<std::uint32_t>(v >> 32));
    }
    void Put(const std::vector<std::uint8_t>& b) { out.insert(out.end(), b.begin(), b.end()); }
    // Starts a chunk (or a LIST/RIFF with `type`); returns where its size goes.
    std::uint64_t Begin(FourCC id, FourCC type = 0) {
        U32(id);
        const std::uint64_t at = Size();
        U32(0);
        if (type) U32(type);
        return at;
    }
    void End(std::uint64_t sizeAt) {
        const auto size = static_cast<std::uint32_t>(Size() - sizeAt - 4);
        WriteLE32(out.data() + sizeAt, size);
        if (size & 1) U8(0);
    }
    void Chunk(FourCC id, const std::vector<std::uint8_t>& data) {
        const std::uint64_t at = Begin(id);
        Put(data);
        End(at);
    }
    void Patch32(std::uint64_t at, std::uint32_t v) { WriteLE32(out.data() + at, v); }
    void Patch64(std::uint64_t at, std::uint64_t v) {
        Patch32(at, static_cast<std::uint32_t>(v));
        Patch32(at + 4, static_cast<std::uint32_t>(v >> 32));
    }
};

struct Entry {
    FourCC id;
    std::uint64_t offset;  // chunk header
    std::uint32_t size;
    bool key;
};

}  // namespace odml_detail

inline OdmlAvi BuildOdmlAvi(const OdmlShape& shape) {
    using namespace odml_detail;
    OdmlAvi result;
    Bytes b;
    const FourCC ids[2] = {StreamChunkId(0, "dc"), StreamChunkId(1, "tx")};
    const int frames = shape.parts * shape.framesPerPart;

    const std::uint64_t riff = b.Begin(kFccRiff, kFccAvi);
    const std::uint64_t hdrl = b.Begin(kFccList, kFccHdrl);
    AviMainHeader main;
    main.microSecPerFrame = 1'000'000 / shape.fps;
    main.flags = shape.idx1 ? kAvifHasIndex : 0;
    main.totalFrames = static_cast<std::uint32_t>(shape.framesPerPart);  // the first part's, as FFmpeg writes
    main.streams = 2;
    main.width = 320;
    main.height = 180;
    b.Chunk(kFccAvih, SerializeMainHeader(main));
    for (int s = 0; s < 2; ++s) {
        const std::uint64_t strl = b.Begin(kFccList, kFccStrl);
        AviStreamHeader h;
        h.type = s == 0 ? kFccVids : kFccTxts;
        h.handler = s == 0 ? kFccH264 : 0;
        h.scale = 1;
        h.rate = shape.fps;
        h.length = static_cast<std::uint32_t>(frames);
        b.Chunk(kFccStrh, SerializeStreamHeader(h));
        b.Chunk(kFccStrf, s == 0 ? MakeBitmapInfoHeader(320, 180, kFccH264) : std::vector<std::uint8_t>{0, 0, 0, 0});
        const std::uint64_t indx = b.Begin(kFccIndx);
        result.superIndex[s] = b.Size();
        b.U16(4);
        b.U8(0);
        b.U8(kOdmlIndexOfIndexes);
        b.U32(static_cast<std::uint32_t>(shape.parts));
        b.U32(ids[s]);
        for (int i = 0; i < 3; ++i) b.U32(0);
        for (int p = 0; p < shape.parts; ++p)
            for (int i = 0; i < 4; ++i) b.U32(0);  // filled in at the end
        b.End(indx);
        b.End(strl);
    }
    const std::uint64_t odml = b.Begin(kFccList, kFccOdml);
    const std::uint64_t dmlh = b.Begin(kFccDmlh);
    result.dmlh = b.Size();
    b.U32(static_cast<std::uint32_t>(frames));
    for (int i = 0; i < 61; ++i) b.U32(0);
    b.End(dmlh);
    b.End(odml);
    b.End(hdrl);

    struct IndexRef {
        std::uint64_t offset;
        std::uint32_t size;
        std::uint32_t duration;
    };
    std::vector<IndexRef> refs[2];
    std::vector<Entry> partOne;
    std::uint64_t partOneMovi = 0;
    std::uint64_t part = riff;
    int frame = 0;
    for (int p = 0; p < shape.parts; ++p) {
        if (p > 0) part = b.Begin(kFccRiff, kFccAvix);
        const std::uint64_t movi = b.Begin(kFccList, kFccMovi);
        const std::uint64_t moviFourcc = movi + 4;
        if (p == 0) partOneMovi = moviFourcc;
        std::vector<Entry> entries;
        for (int k = 0; k < shape.framesPerPart; ++k, ++frame) {
            const bool key = frame % 5 == 0;
            std::vector<std::uint8_t> data = {0, 0, 0, 1, static_cast<std::uint8_t>(key ? 0x65 : 0x41)};
            for (int i = 0; i < 4 + frame % 3; ++i) data.push_back(static_cast<std::uint8_t>(frame + i));
            entries.push_back({ids[0], b.Size(), static_cast<std::uint32_t>(data.size()), key});
            result.frameOffsets.push_back(b.Size());
            result.frameSizes.push_back(static_cast<std::uint32_t>(data.size()));
            result.keyFrames.push_back(key);
            b.Chunk(ids[0], data);
            const std::string text = (frame % 4 == 0 ? "G" : "M") + std::to_string(frame);
            entries.push_back({ids[1], b.Size(), static_cast<std::uint32_t>(text.size()), true});
            b.Chunk(ids[1], std::vector<std::uint8_t>(text.begin(), text.end()));
            result.packets.push_back({text, static_cast<std::uint32_t>(std::uint64_t{static_cast<std::uint64_t>(frame)} * 1000 / shape.fps)});
        }
        for (int s = 0; s < 2; ++s) {
            const std::uint64_t at = b.Size();
            result.standardIndex[s].push_back(at);
            const std::uint64_t ix = b.Begin(MakeFourCC(s == 0 ? "ix00" : "ix01"));
            b.U16(2);
            b.U8(0);
            b.U8(kOdmlIndexOfChunks);
            b.U32(static_cast<std::uint32_t>(shape.framesPerPart));
            b.U32(ids[s]);
            b.U64(moviFourcc);
            b.U32(0);
            for (const Entry& e : entries) {
                if (e.id != ids[s]) continue;
                b.U32(static_cast<std::uint32_t>(e.offset + 8 - moviFourcc));
                b.U32(e.size | (e.key ? 0 : kOdmlDeltaFrame));
            }
            b.End(ix);
            refs[s].push_back({at, static_cast<std::uint32_t>(b.Size() - at - 8),
                               static_cast<std::uint32_t>(shape.framesPerPart)});
        }
        b.End(movi);
        if (p == 0) {
            partOne = entries;
            if (shape.idx1) {
                const std::uint64_t idx1 = b.Begin(kFccIdx1);
                for (const Entry& e : partOne) {
                    b.U32(e.id);
                    b.U32(e.key ? kIndexKeyFrame : 0);
                    b.U32(static_cast<std::uint32_t>(e.offset - partOneMovi));
                    b.U32(e.size);
                }
                b.End(idx1);
            }
        }
        b.End(part);
    }
    for (int s = 0; s < 2; ++s)
        for (std::size_t p = 0; p < refs[s].size(); ++p) {
            const std::uint64_t at = result.superIndex[s] + kOdmlIndexHeaderSize + p * kSuperIndexEntrySize;
            b.Patch64(at, refs[s][p].offset);
            b.Patch32(at + 8, refs[s][p].size);
            b.Patch32(at + 12, refs[s][p].duration);
        }
    result.bytes = std::move(b.out);
    return result;
}

}  // namespace kx::test
