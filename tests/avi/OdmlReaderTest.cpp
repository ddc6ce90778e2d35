// OpenDML files (RIFF parts after the first, super indexes pointing at standard index chunks):
// the header reader finds every part's movi list, the index reader lists every frame of every
// part, the telemetry reader gives the packets of every part with their times whether it uses
// the indexes, idx1 and a walk, or a walk alone, and damaged or hostile index fields are
// refused without a crash or an unbounded allocation.

#include "OdmlAvi.h"
#include "RunCommand.h"
#include "TempDir.h"
#include "avi/OdmlIndex.h"
#include "avi/TextPacketReader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

using namespace kx;
using namespace kx::test;

namespace {

std::vector<WrittenPacket> ReadPackets(const ByteSource& src, bool* indexed = nullptr) {
    std::string error;
    const auto info = ReadAviFile(src, error);
    if (!info) return {};
    TextPacketReader reader(src, *info);
    if (indexed) *indexed = reader.UsesIndex();
    std::vector<WrittenPacket> packets;
    std::uint8_t buffer[256];
    std::uint32_t length = sizeof buffer, time = 0;
    // More packets than the file holds bytes would mean a loop.
    while (packets.size() <= src.Size() && reader.Next(buffer, length, time) == kTextPacketOk) {
        packets.push_back({std::string(reinterpret_cast<char*>(buffer), length), time});
        length = sizeof buffer;
    }
    return packets;
}

void ExpectPackets(const std::vector<WrittenPacket>& got, const std::vector<WrittenPacket>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].bytes, want[i].bytes) << i;
        EXPECT_EQ(got[i].time, want[i].time) << i;
    }
}

TEST(OdmlReader, FindsEveryPartAndListsEveryFrameThroughTheIndexes) {
    const OdmlAvi file = BuildOdmlAvi({});
    const MemoryByteSource src(file.bytes);
    std::string error;
    const auto info = ReadAviFile(src, error);
    ASSERT_TRUE(info) << error;
    ASSERT_EQ(info->moviLists.size(), 3u);
    EXPECT_EQ(info->moviLists[0].fourccOffset, info->moviFourccOffset);
    EXPECT_EQ(info->moviLists[0].end, info->moviEnd);
    EXPECT_EQ(info->odmlTotalFrames, std::optional<std::uint32_t>(24));
    EXPECT_EQ(info->indexEntries, 16u);  // idx1: the first part's frames and packets
    ASSERT_EQ(info->streams.size(), 2u);
    EXPECT_EQ(info->streams[0].superIndex.size(), 3u);
    EXPECT_EQ(info->streams[1].superIndex.size(), 3u);

    const auto video = ReadOdmlStreamIndex(src, *info, 0);
    ASSERT_TRUE(video);
    ASSERT_EQ(video->size(), file.frameOffsets.size());
    for (std::size_t k = 0; k < video->size(); ++k) {
        EXPECT_EQ((*video)[k].offset, file.frameOffsets[k]) << k;
        EXPECT_EQ((*video)[k].size, file.frameSizes[k]) << k;
        EXPECT_EQ((*video)[k].key, file.keyFrames[k]) << k;
    }
    const auto text = ReadOdmlStreamIndex(src, *info, 1);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->size(), file.packets.size());
}

// The file the helper builds is one FFmpeg reads as the same frames: checked once here.
TEST(OdmlReader, FfprobeCountsTheFramesOfEveryPart) {
    const OdmlAvi file = BuildOdmlAvi({});
    TempDir dir;
    const std::string path = dir / "odml.avi";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.bytes.data()),
                                                static_cast<std::streamsize>(file.bytes.size()));
    const CommandResult r = RunCommand("ffprobe -v error -select_streams v:0 -show_entries packet=pos,size -of csv=p=0 '" + path + "'");
    ASSERT_EQ(r.status, 0) << r.output;
    std::istringstream lines(r.output);
    std::vector<std::string> got, want;
    for (std::string line; std::getline(lines, line);)
        if (!line.empty()) got.push_back(line);
    for (std::size_t k = 0; k < file.frameOffsets.size(); ++k)
        want.push_back(std::to_string(file.frameSizes[k]) + "," + std::to_string(file.frameOffsets[k] + 8));  // FFmpeg: the data
    EXPECT_EQ(got, want);
}

TEST(OdmlReader, TelemetryOfEveryPartWithTheIndexesAnIdx1AndAWalk) {
    struct Case {
        const char* name;
        bool idx1;
        bool breakTextIndex;  // a standard index chunk of the text stream no longer where it was
        bool indexed;
    };
    const Case cases[] = {
        {"odml indexes", true, false, true},
        {"idx1, then a walk of the later parts", true, true, true},
        {"a walk of every part", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OdmlAvi file = BuildOdmlAvi({3, 8, 10, c.idx1});
        if (c.breakTextIndex) WriteLE32(file.bytes.data() + file.standardIndex[1][1], MakeFourCC("JUNK"));
        bool indexed = false;
        ExpectPackets(ReadPackets(MemoryByteSource(file.bytes), &indexed), file.packets);
        EXPECT_EQ(indexed, c.indexed);
    }
}

// A damaged chunk in one part ends the walk of that part only. The packets after it are timed by
// the frames the walk found, as the walked video is.
TEST(OdmlReader, AWalkGoesOnWithTheNextPartAfterADamagedChunk) {
    OdmlAvi file = BuildOdmlAvi({3, 8, 10, false});
    WriteLE32(file.bytes.data() + file.standardIndex[1][0], MakeFourCC("JUNK"));  // no usable index
    WriteLE32(file.bytes.data() + file.frameOffsets[12], MakeFourCC("????"));       // part two, frame 12
    std::vector<WrittenPacket> want(file.packets.begin(), file.packets.begin() + 12);
    for (std::size_t k = 16; k < file.packets.size(); ++k)
        want.push_back({file.packets[k].bytes, file.packets[k].time - 4 * 100});  // 4 frames of 100 ms lost
    ExpectPackets(ReadPackets(MemoryByteSource(file.bytes)), want);
}

TEST(OdmlReader, DamagedIndexFieldsAreRefused) {
    struct Case {
        const char* name;
        void (*damage)(OdmlAvi&);
    };
    const Case cases[] = {
        {"ix entries in use past its size",
         [](OdmlAvi& f) { WriteLE32(f.bytes.data() + f.standardIndex[0][1] + 12, 0xFFFFFFFFu); }},
        {"ix entry size per entry huge",
         [](OdmlAvi& f) { WriteLE16(f.bytes.data() + f.standardIndex[0][1] + 8, 0xFFFF); }},
        {"ix base offset near 2^64", [](OdmlAvi& f) {
             WriteLE32(f.bytes.data() + f.standardIndex[0][2] + 20, 0xFFFFFFF0u);
             WriteLE32(f.bytes.data() + f.standardIndex[0][2] + 24, 0xFFFFFFFFu);
         }},
        {"ix names another stream",
         [](OdmlAvi& f) { WriteLE32(f.bytes.data() + f.standardIndex[0][0] + 16, StreamChunkId(1, "tx")); }},
        {"super index lists one ix twice", [](OdmlAvi& f) {
             std::memcpy(f.bytes.data() + f.superIndex[0] + kOdmlIndexHeaderSize + kSuperIndexEntrySize,
                         f.bytes.data() + f.superIndex[0] + kOdmlIndexHeaderSize, kSuperIndexEntrySize);
         }},
        {"super index points past the file",
         [](OdmlAvi& f) { WriteLE32(f.bytes.data() + f.superIndex[0] + kOdmlIndexHeaderSize + 4, 0x100u); }},
        {"an entry points outside the movi lists",
         [](OdmlAvi& f) { WriteLE32(f.bytes.data() + f.standardIndex[0][0] + 32, 0x7FFFFFF0u); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OdmlAvi file = BuildOdmlAvi({});
        c.damage(file);
        const MemoryByteSource src(file.bytes);
        std::string error;
        const auto info = ReadAviFile(src, error);
        ASSERT_TRUE(info) << error;
        EXPECT_FALSE(ReadOdmlStreamIndex(src, *info, 0));
        // The telemetry reader then finds the packets through idx1 and a walk of the later parts.
        ExpectPackets(ReadPackets(src), file.packets);
    }
}

// Cuts and overwritten bytes anywhere: a clean answer, never a crash or a loop.
TEST(OdmlReader, CutOrOverwrittenFilesGiveACleanAnswer) {
    const OdmlAvi file = BuildOdmlAvi({});
    const std::size_t size = file.bytes.size();
    std::vector<std::vector<std::uint8_t>> variants;
    for (std::size_t cut = 0; cut < size; cut += 7) variants.emplace_back(file.bytes.begin(), file.bytes.begin() + static_cast<std::ptrdiff_t>(cut));
    for (std::size_t at = 0; at + 4 <= size; at += 3) {
        for (const std::uint32_t v : {0u, 0xFFFFFFFFu, 0x80000000u}) {
            auto broken = file.bytes;
            WriteLE32(broken.data() + at, v);
            variants.push_back(std::move(broken));
        }
    }
    for (const auto& bytes : variants) {
        const MemoryByteSource src(bytes);
        std::string error;
        const auto info = ReadAviFile(src, error);
        if (!info) continue;
        for (const AviMoviList& list : info->moviLists) ASSERT_LE(list.end, bytes.size());
        for (int s = 0; s < static_cast<int>(info->streams.size()); ++s) {
            const auto chunks = ReadOdmlStreamIndex(src, *info, s);
            if (!chunks) continue;
            for (const IndexedChunk& c : *chunks) ASSERT_LE(c.offset + 8 + c.size, bytes.size());
        }
        ASSERT_LE(ReadPackets(src).size(), file.packets.size() + 1);
    }
}

}  // namespace
