// Rebuilding recordings that cannot play as they are: the layout of the rebuilt file, the
// silence plan, the index, and every way a damaged or hostile recording must fail cleanly.

#include "avi/CardRecordingRebuild.h"
#include "avi/RecordingRebuild.h"
#include "avi/BufferedFile.h"
#include "avi/SilentAudio.h"

#include "OdmlAvi.h"
#include "RecordingProbe.h"
#include "SmallAvi.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <unistd.h>

using namespace kx;
using namespace kx::test;
namespace fs = std::filesystem;

namespace {

PreparedRecording Prepare(const std::string& path, const std::string& scratch, const std::string& name = "") {
    FileRecordingReader reader;
    EXPECT_TRUE(reader.Open(path));
    return PrepareCardRecording(reader, name.empty() ? fs::path(path).filename().string() : name, scratch);
}

std::uint32_t Le32(const Bytes& b, std::size_t at) { return ReadLE32(&b[at]); }

constexpr std::uint8_t kIndx[] = {'i', 'n', 'd', 'x'};

// Inserts `bytes` zero-filled "JUNK" at `at`; with `grow` the size field at `grow` counts it.
void InsertJunk(const std::string& path, std::size_t at, std::uint32_t bytes, std::optional<std::size_t> grow) {
    std::string f = ReadFileBytes(path);
    std::string junk(8 + bytes, '\0');
    std::memcpy(junk.data(), "JUNK", 4);
    WriteLE32(junk.data() + 4, bytes);
    f.insert(at, junk);
    if (grow) WriteLE32(f.data() + *grow, ReadLE32(f.data() + *grow) + 8 + bytes);
    WriteFileBytes(path, f);
}

class Rebuild : public ::testing::Test {
protected:
    TempDir dir;
    std::string scratch = dir / "temp";
};

// A minute of one-channel video at 30 fps without sound: 600 silent chunks of 2205 samples,
// a frame time of 333 (0.1 ms), one silent chunk after every third or fourth video chunk.
TEST_F(Rebuild, AddsAMinuteOfSilenceToATwoStreamRecording) {
    WriteSmallAvi(dir / "REC_1.avi", {.videoStreams = 1, .frames = 1800, .fps = 30});
    const Bytes in = ReadAll(dir / "REC_1.avi");
    const auto prepared = Prepare(dir / "REC_1.avi", scratch);
    ASSERT_EQ(prepared.play, PreparedRecording::Play::Rebuilt) << prepared.error;
    EXPECT_EQ(prepared.path, scratch + "/REC_1.avi_AddAudio.avi");
    EXPECT_EQ(ReadAll(scratch + "/REC_1.avi_hdlr"), Bytes(in.begin(), in.begin() + 20 + Le32(in, 16)));

    const Bytes out = ReadAll(prepared.path);
    const Riff r = Walk(out);
    EXPECT_EQ(Le32(out, 16), Le32(in, 16) + 100);              // header list grows by the silent list
    EXPECT_EQ(r.riffSize, Le32(in, 4) + 100 + 600 * 4434);      // R + 100 + n x 4434
    EXPECT_EQ(r.riffSize + 8, out.size());
    EXPECT_EQ(r.main.streams, 3u);
    EXPECT_EQ(r.main.totalFrames, 1800u);
    ASSERT_EQ(r.headers.size(), 3u);
    const auto silentList = SilentStreamList(1323000);
    EXPECT_EQ(Bytes(out.begin() + 212, out.begin() + 312), Bytes(silentList.begin(), silentList.end()));
    EXPECT_EQ(r.headers[1].length, 1323000u);
    EXPECT_EQ(r.headers[2].type, kFccTxts);

    // Chunks: text renumbered 02, silence as 01, after every third or fourth video chunk.
    EXPECT_TRUE(r.Of("01tx").empty());
    EXPECT_EQ(r.Of("02tx").size(), 1800u + 180u);
    EXPECT_EQ(r.Of("01wb").size(), 600u);
    int videoSinceSilence = 0;
    int gaps = 0;
    const auto first = std::find_if(r.chunks.begin(), r.chunks.end(), [](const Chunk& c) { return c.id == "01wb"; });
    ASSERT_NE(first, r.chunks.begin());
    EXPECT_EQ((first - 1)->id, "00dc");  // right after the fourth frame: 4 x 333 passes 1000
    EXPECT_EQ(std::count_if(r.chunks.begin(), first, [](const Chunk& c) { return c.id == "00dc"; }), 4);
    for (const Chunk& c : std::vector<Chunk>(r.chunks.begin(), r.chunks.end() - 1)) {  // the last is the remainder
        if (c.id == "00dc") ++videoSinceSilence;
        if (c.id != "01wb" || videoSinceSilence == 0) continue;
        EXPECT_TRUE(videoSinceSilence == 3 || videoSinceSilence == 4) << videoSinceSilence;
        videoSinceSilence = 0;
        ++gaps;
    }
    EXPECT_GT(gaps, 500);

    // Index: one entry per chunk, offsets from "movi" starting at 4 and chained.
    ASSERT_TRUE(r.hasIndex);
    ASSERT_EQ(r.index.size(), r.chunks.size());
    EXPECT_EQ(r.index[0].offset, 4u);
    for (std::size_t i = 0; i < r.index.size(); ++i) {
        EXPECT_EQ(r.index[i].id, r.chunks[i].id);
        EXPECT_EQ(r.index[i].offset, r.chunks[i].offset);
        if (i > 0) {
            EXPECT_EQ(r.index[i].offset, r.index[i - 1].offset + PaddedSize(r.index[i - 1].size) + 8);
        }
        const std::uint32_t key = r.chunks[i].id == "00dc" ? (r.chunks[i].data[4] == 0x67 ? 0x10 : 0)
                                  : r.chunks[i].id == "01wb" ? 0 : 0x10;
        EXPECT_EQ(r.index[i].flags, key) << i << " " << r.chunks[i].id;
    }
}

TEST_F(Rebuild, RepairsACutOffTwoStreamRecordingWithSilence) {
    WriteSmallAvi(dir / "REC_2.avi", {.videoStreams = 1, .frames = 1800, .fps = 30, .finish = false});
    const Bytes in = ReadAll(dir / "REC_2.avi");
    const auto prepared = Prepare(dir / "REC_2.avi", scratch);
    ASSERT_EQ(prepared.play, PreparedRecording::Play::Rebuilt) << prepared.error;
    EXPECT_EQ(prepared.path, scratch + "/REC_2.avi_REPAIR.avi");
    const Bytes out = ReadAll(prepared.path);
    const Riff r = Walk(out);
    const std::uint32_t S = Le32(in, 16);
    const std::uint64_t D = in.size() - (20 + S) - 12;  // every chunk is intact
    const std::uint64_t chunks = 1800 + 1800 + 180;
    EXPECT_EQ(r.riffSize, 16 * chunks + S + (D + 4) + 28 + 100 + 600 * 4434);
    EXPECT_EQ(r.riffSize + 8, out.size());
    EXPECT_EQ(r.main.totalFrames, 1800u);
    EXPECT_EQ(r.headers[0].length, 1800u);
    EXPECT_EQ(r.Of("01wb").size(), 600u);
    EXPECT_EQ(r.index.size(), chunks + 600);
}

// A reader as a card gives it (no copy inside the kernel) that sets the cancel flag after a
// number of reads, as the window does when it closes during the copy.
class CancellingReader final : public RecordingReader {
public:
    CancellingReader(const std::string& path, int readsBeforeCancel, std::atomic<bool>& cancel)
        : left_(readsBeforeCancel), cancel_(cancel) {
        EXPECT_TRUE(file_.Open(path));
    }
    long long Read(void* buffer, std::size_t size) override {
        if (--left_ == 0) cancel_ = true;
        return file_.Read(buffer, size);
    }

private:
    FileRecordingReader file_;
    int left_;
    std::atomic<bool>& cancel_;
};

// Cancelling stops the copy to the work files and the rebuild itself; either way nothing is
// left in the scratch folder.
TEST_F(Rebuild, ACancelledCopyOrRebuildStopsAndRemovesItsFiles) {
    WriteSmallAvi(dir / "REC_3.avi", {.videoStreams = 1, .frames = 900, .fps = 30, .finish = false});
    std::atomic<bool> cancel{false};
    CancellingReader reader(dir / "REC_3.avi", 4, cancel);
    const auto copy = PrepareCardRecording(reader, "REC_3.avi", scratch, &cancel);
    EXPECT_EQ(copy.play, PreparedRecording::Play::Failed);
    EXPECT_EQ(copy.error, kRebuildCancelled);
    EXPECT_TRUE(fs::is_empty(scratch));

    // The header work file made without a cancel, then a rebuild (reading the recording where it
    // is, after its header list) that is cancelled from the start.
    ASSERT_EQ(Prepare(dir / "REC_3.avi", scratch).play, PreparedRecording::Play::Rebuilt);
    const std::string target = scratch + "/again.avi";
    std::string error;
    cancel = true;
    EXPECT_FALSE(RebuildRecording(scratch + "/REC_3.avi_hdlr", dir / "REC_3.avi", target, false, 0, &error, &cancel,
                                  fs::file_size(scratch + "/REC_3.avi_hdlr")));
    EXPECT_EQ(error, kRebuildCancelled);
    EXPECT_FALSE(fs::exists(target));
    EXPECT_FALSE(fs::exists(target + ".idx"));
}

// A recording on disk is rebuilt without a movi work file (patched in place, or read where it
// is); one from a card goes through the work files. Every shape comes out byte for byte the
// same either way.
TEST_F(Rebuild, RecordingsOnDiskAndOnACardRebuildToTheSameBytes) {
    struct Shape {
        const char* name;
        SmallAviShape shape;
        bool cutInRearFrame;
    };
    const Shape shapes[] = {
        {"cut-off with sound (in place)", {.videoStreams = 2, .sound = true, .frames = 30, .fps = 10, .finish = false}, false},
        {"cut-off without sound (silence)", {.videoStreams = 1, .frames = 30, .fps = 10, .finish = false}, false},
        {"complete without sound (silence)", {.videoStreams = 1, .frames = 30, .fps = 10}, false},
        {"rear cut in its first frame (left out)", {.videoStreams = 2, .sound = true, .frames = 3, .finish = false}, true},
    };
    for (const Shape& s : shapes) {
        SCOPED_TRACE(s.name);
        const std::string path = dir / "REC_5.avi";
        WriteSmallAvi(path, s.shape);
        if (s.cutInRearFrame) {
            Bytes in = ReadAll(path);
            const Riff whole = Walk(in);
            const std::size_t movi = 20 + Le32(in, 16) + 8;
            in.resize(movi + whole.Of("01dc")[0]->offset + 12);  // cut inside the first rear frame
            WriteFileBytes(path, std::string(in.begin(), in.end()));
        }
        fs::remove_all(scratch);
        const auto disk = Prepare(path, scratch);
        ASSERT_EQ(disk.play, PreparedRecording::Play::Rebuilt) << disk.error;
        // (A stream left out moves every chunk after it: then the copy becomes the work file.)
        EXPECT_EQ(fs::exists(scratch + "/REC_5.avi_movi"), s.cutInRearFrame) << "the data were written twice";
        const Bytes fromDisk = ReadAll(disk.path);

        const std::string cardScratch = dir / "card-temp";
        fs::remove_all(cardScratch);
        std::atomic<bool> never{false};
        CancellingReader card(path, -1, never);  // reads like a card file: no disk path
        const auto fromCard = PrepareCardRecording(card, "REC_5.avi", cardScratch);
        ASSERT_EQ(fromCard.play, PreparedRecording::Play::Rebuilt) << fromCard.error;
        EXPECT_TRUE(ReadAll(fromCard.path) == fromDisk);
    }
}

TEST_F(Rebuild, ACutRecordingKeepsEveryIntactChunkOfEveryStream) {
    WriteSmallAvi(dir / "REC_3.avi", {.videoStreams = 2, .sound = true, .frames = 20, .fps = 10, .finish = false});
    Bytes in = ReadAll(dir / "REC_3.avi");
    const Riff whole = Walk(in);
    // Cut in the middle of the 16th front video chunk.
    const auto front = whole.Of("00dc");
    const std::size_t movi = 20 + Le32(in, 16) + 8;
    const std::size_t cut = movi + front[15]->offset + 8 + 10;
    in.resize(cut);
    WriteFileBytes(dir / "REC_3.avi", std::string(in.begin(), in.end()));

    const auto prepared = Prepare(dir / "REC_3.avi", scratch);
    ASSERT_EQ(prepared.play, PreparedRecording::Play::Rebuilt) << prepared.error;
    const Riff r = Walk(ReadAll(prepared.path));
    ASSERT_EQ(r.headers.size(), 4u);  // no silence: the recording has sound
    EXPECT_EQ(r.main.streams, 4u);
    EXPECT_EQ(r.main.totalFrames, 15u);
    EXPECT_EQ(r.headers[0].length, 15u);
    EXPECT_EQ(r.headers[1].length, 15u);
    EXPECT_EQ(r.headers[2].length, 15u * 2205);  // PCM counts samples
    EXPECT_EQ(r.headers[3].length, 15u + 2u);
    EXPECT_EQ(r.Of("01dc").size(), 15u);
    EXPECT_EQ(r.Of("03tx").size(), 17u);
    for (std::size_t i = 0; i < r.chunks.size(); ++i)
        EXPECT_EQ(r.chunks[i].data, whole.chunks[i].data) << i;
    EXPECT_EQ(r.index.size(), r.chunks.size());
}

TEST_F(Rebuild, ARearChannelWithoutAnIntactFrameIsLeftOut) {
    WriteSmallAvi(dir / "REC_4.avi", {.videoStreams = 2, .sound = true, .frames = 3, .finish = false});
    Bytes in = ReadAll(dir / "REC_4.avi");
    const Riff whole = Walk(in);
    const std::size_t movi = 20 + Le32(in, 16) + 8;
    in.resize(movi + whole.Of("01dc")[0]->offset + 12);  // cut inside the first rear frame
    WriteFileBytes(dir / "REC_4.avi", std::string(in.begin(), in.end()));

    const auto prepared = Prepare(dir / "REC_4.avi", scratch);
    ASSERT_EQ(prepared.play, PreparedRecording::Play::Rebuilt) << prepared.error;
    const Bytes out = ReadAll(prepared.path);
    const Riff r = Walk(out);
    EXPECT_EQ(r.main.streams, 3u);
    ASSERT_EQ(r.headers.size(), 3u);
    EXPECT_EQ(r.headers[1].type, kFccAuds);
    EXPECT_EQ(r.headers[2].type, kFccTxts);
    EXPECT_EQ(Le32(out, 16), Le32(in, 16) - 124);  // one video stream list fewer
    EXPECT_EQ(r.Of("00dc").size(), 1u);
    EXPECT_TRUE(r.Of("01dc").empty());
    EXPECT_TRUE(r.Of("03tx").empty());
    EXPECT_EQ(r.riffSize + 8, out.size());
}

TEST_F(Rebuild, CompleteRecordingsWithSoundOrTwoChannelsPlayAsTheyAre) {
    WriteSmallAvi(dir / "a.avi", {.videoStreams = 2, .frames = 5});
    WriteSmallAvi(dir / "b.avi", {.videoStreams = 1, .sound = true, .frames = 5});
    for (const char* name : {"a.avi", "b.avi"}) {
        EXPECT_EQ(Prepare(dir / name, scratch).play, PreparedRecording::Play::Original);
        EXPECT_FALSE(fs::exists(scratch + "/" + name + "_hdlr"));
    }
}

TEST_F(Rebuild, FindsAMoviListThatDoesNotFollowTheHeaderList) {
    WriteSmallAvi(dir / "j.avi", {.videoStreams = 1, .frames = 12, .finish = false});
    const Bytes in = ReadAll(dir / "j.avi");
    InsertJunk(dir / "j.avi", 20 + Le32(in, 16), 300, std::nullopt);
    const auto prepared = Prepare(dir / "j.avi", scratch);
    ASSERT_EQ(prepared.play, PreparedRecording::Play::Rebuilt) << prepared.error;
    const Riff r = Walk(ReadAll(prepared.path));
    EXPECT_EQ(r.Of("00dc").size(), 12u);
    EXPECT_EQ(r.riffSize + 8, ReadAll(prepared.path).size());
}

TEST_F(Rebuild, StreamsHeaderListsChunksAndIndexesBeyondAnyFixedBuffer) {
    // A header list over 1,000,000 bytes, a 1.2 MB chunk, and more than 62,500 index entries.
    WriteSmallAvi(dir / "big.avi", {.videoStreams = 1, .frames = 40000, .fps = 30, .finish = false});
    const Bytes small = ReadAll(dir / "big.avi");
    const std::uint32_t S = Le32(small, 16);
    InsertJunk(dir / "big.avi", 20 + S, 1100000, 16);
    std::string f = ReadFileBytes(dir / "big.avi");
    std::string bigFrame(8 + 1200000, '\x11');
    std::memcpy(bigFrame.data(), "00dc", 4);
    WriteLE32(bigFrame.data() + 4, 1200000);
    bigFrame[8] = bigFrame[9] = bigFrame[10] = 0;
    bigFrame[11] = 1;
    bigFrame[12] = 0x65;
    f += bigFrame;
    WriteFileBytes(dir / "big.avi", f);

    const auto prepared = Prepare(dir / "big.avi", scratch);
    ASSERT_EQ(prepared.play, PreparedRecording::Play::Rebuilt) << prepared.error;
    const Bytes out = ReadAll(prepared.path);
    const Riff r = Walk(out);
    EXPECT_EQ(r.riffSize + 8, out.size());
    EXPECT_EQ(Le32(out, 16), S + 8 + 1100000 + 100);
    EXPECT_EQ(r.main.totalFrames, 40001u);
    ASSERT_EQ(r.Of("00dc").size(), 40001u);
    EXPECT_EQ(r.Of("00dc").back()->data.size(), 1200000u);
    EXPECT_EQ(r.index.size(), r.chunks.size());
    EXPECT_GT(r.index.size(), 62500u);
    const auto big = std::find_if(r.index.begin(), r.index.end(), [](const IndexEntry& e) { return e.size == 1200000; });
    ASSERT_NE(big, r.index.end());
    EXPECT_EQ(big->flags, 0x10u);  // an IDR slice
}

// The copy writes a recording from a window of it a few megabytes long. Chunks larger than
// the window (one kept as it is, one renumbered with its pad byte mended) come out whole, and
// so do the chunks after them; the bytes after the movi list, which the target leaves out, do
// not linger at its end. The same from disk and from a card.
TEST_F(Rebuild, ChunksLargerThanTheCopyWindowComeOutWhole) {
    const std::string path = dir / "REC_6.avi";
    WriteSmallAvi(path, {.videoStreams = 1, .frames = 8, .fps = 10});
    std::string f = ReadFileBytes(path);
    const std::size_t moviList = 20 + ReadLE32(f.data() + 16);
    struct Appended {
        const char* id;
        std::uint32_t size;
        char pad;  // after an odd size
    };
    const Appended appended[] = {
        {"00dc", 5 << 20, 0},              // larger than the window, kept as it is
        {"01tx", (5 << 20) + 1, '\xEE'},  // larger, renumbered, its pad byte mended
        {"00dc", 3001, '\x55'},           // small, its pad byte mended
        {"01tx", 9, 0},                    // small, renumbered
        {"00dc", 4000, 0},
    };
    std::string chunks;
    for (const Appended& a : appended) {
        std::string c(8 + a.size, '\0');
        std::memcpy(c.data(), a.id, 4);
        WriteLE32(c.data() + 4, a.size);
        for (std::uint32_t i = 0; i < a.size; ++i) c[8 + i] = static_cast<char>(i * 7 + a.size);
        if (a.size & 1) c += a.pad;
        chunks += c;
    }
    // The chunks go at the end of the movi list, before the index; JUNK follows the index.
    const std::size_t moviEnd = moviList + 8 + ReadLE32(f.data() + moviList + 4);
    f.insert(moviEnd, chunks);
    WriteLE32(f.data() + moviList + 4, ReadLE32(f.data() + moviList + 4) + static_cast<std::uint32_t>(chunks.size()));
    std::string junk(8 + 65536, '\0');
    std::memcpy(junk.data(), "JUNK", 4);
    WriteLE32(junk.data() + 4, 65536);
    f += junk;
    WriteLE32(f.data() + 4, static_cast<std::uint32_t>(f.size() - 8));
    WriteFileBytes(path, f);
    const Riff in = Walk(ReadAll(path));
    ASSERT_GT(in.chunks.size(), std::size(appended));
    ASSERT_EQ(in.chunks.back().data.size(), 4000u);

    const auto disk = Prepare(path, scratch);
    ASSERT_EQ(disk.play, PreparedRecording::Play::Rebuilt) << disk.error;
    const Bytes out = ReadAll(disk.path);
    const Riff r = Walk(out);
    EXPECT_EQ(r.riffSize + 8, out.size());
    EXPECT_EQ(r.Of("01wb").size(), 8u);
    const std::size_t movi = 20 + Le32(out, 16) + 8;
    std::vector<const Chunk*> kept;
    for (const Chunk& c : r.chunks)
        if (c.id != "01wb") kept.push_back(&c);
    ASSERT_EQ(kept.size(), in.chunks.size());
    for (std::size_t i = 0; i < kept.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(kept[i]->id, in.chunks[i].id == "01tx" ? "02tx" : in.chunks[i].id);
        EXPECT_TRUE(kept[i]->data == in.chunks[i].data);
        if (kept[i]->data.size() & 1) {
            EXPECT_EQ(out[movi + kept[i]->offset + 8 + kept[i]->data.size()], 0);
        }
    }
    ASSERT_EQ(r.index.size(), r.chunks.size());
    for (std::size_t i = 0; i < r.index.size(); ++i) {
        EXPECT_EQ(r.index[i].offset, r.chunks[i].offset);
        EXPECT_EQ(r.index[i].size, r.chunks[i].data.size());
    }

    std::atomic<bool> never{false};
    CancellingReader card(path, -1, never);
    const auto fromCard = PrepareCardRecording(card, "REC_6.avi", dir / "card-temp");
    ASSERT_EQ(fromCard.play, PreparedRecording::Play::Rebuilt) << fromCard.error;
    EXPECT_TRUE(ReadAll(fromCard.path) == out);
}

TEST_F(Rebuild, AnOddLastChunkMissingOnlyItsPadByteIsKept) {
    WriteSmallAvi(dir / "odd.avi", {.videoStreams = 1, .frames = 3, .finish = false});
    std::string f = ReadFileBytes(dir / "odd.avi");
    const std::string packet = "GPRMC,1,A";  // odd length, no pad byte after it
    std::string chunk = "01tx" + std::string(4, '\0') + packet;
    WriteLE32(chunk.data() + 4, static_cast<std::uint32_t>(packet.size()));
    WriteFileBytes(dir / "odd.avi", f + chunk);
    const auto prepared = Prepare(dir / "odd.avi", scratch);
    ASSERT_EQ(prepared.play, PreparedRecording::Play::Rebuilt) << prepared.error;
    const Riff r = Walk(ReadAll(prepared.path));
    ASSERT_FALSE(r.chunks.empty());
    EXPECT_EQ(std::string(r.chunks.back().data.begin(), r.chunks.back().data.end()), packet);
    EXPECT_EQ(r.index.back().size, packet.size());
}

TEST_F(Rebuild, ACompleteAddAudioTargetIsReusedAndAnIncompleteOneRebuilt) {
    WriteSmallAvi(dir / "s.avi", {.videoStreams = 1, .frames = 30});
    const auto first = Prepare(dir / "s.avi", scratch);
    ASSERT_EQ(first.play, PreparedRecording::Play::Rebuilt);
    const std::string good = ReadFileBytes(first.path);
    fs::remove(scratch + "/s.avi_hdlr");  // reused: the work files are not made again
    EXPECT_EQ(Prepare(dir / "s.avi", scratch).path, first.path);
    EXPECT_FALSE(fs::exists(scratch + "/s.avi_hdlr"));

    WriteFileBytes(first.path, good.substr(0, good.size() / 2));  // an interrupted rebuild
    EXPECT_EQ(Prepare(dir / "s.avi", scratch).play, PreparedRecording::Play::Rebuilt);
    EXPECT_EQ(ReadFileBytes(first.path), good);
}

TEST_F(Rebuild, DamagedRecordingsFailCleanlyAndLeaveNoTarget) {
    WriteSmallAvi(dir / "ok.avi", {.videoStreams = 1, .frames = 4, .finish = false});
    const std::string ok = ReadFileBytes(dir / "ok.avi");
    const std::uint32_t S = ReadLE32(ok.data() + 16);
    auto with32 = [&](std::size_t at, std::uint32_t v) {
        std::string s = ok;
        WriteLE32(s.data() + at, v);
        return s;
    };
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"empty", ""},
        {"short", ok.substr(0, 10)},
        {"header only", ok.substr(0, 20 + S)},
        {"header cut", ok.substr(0, 100)},
        {"absurd header size", with32(16, 0xFFFFFFFFu)},
        {"absurd first chunk", with32(20 + S + 12 + 4, 0xFFFFFFFFu)},
        {"no movi list", with32(20 + S + 8, MakeFourCC("junk"))},
        {"no video header", with32(88 + 20, MakeFourCC("auds"))},
        {"zero rate", with32(132, 0)},  // no sound: silence needs the frame rate
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        WriteFileBytes(dir / "bad.avi", bytes);
        const auto prepared = Prepare(dir / "bad.avi", scratch);
        EXPECT_EQ(prepared.play, PreparedRecording::Play::Failed);
        EXPECT_FALSE(prepared.error.empty());
        EXPECT_FALSE(fs::exists(scratch + "/bad.avi_REPAIR.avi"));
        EXPECT_FALSE(fs::exists(scratch + "/bad.avi_REPAIR.avi.idx"));
    }
}

// An OpenDML recording (three RIFF parts, each movi list ending in standard index chunks) cut
// after its first part was closed: its first RIFF size is intact, yet it is repaired, and the
// rebuilt plain AVI keeps the intact frames and text packets of every part in order, indexed,
// with no super index left pointing into the file it came from.
TEST_F(Rebuild, ACutOpenDmlRecordingKeepsTheIntactChunksOfEveryPart) {
    const OdmlAvi file = BuildOdmlAvi({3, 8, 10, true});
    const std::string path = dir / "REC_20240307_090500_1.avi";
    const auto cutAt = [&](std::uint64_t cut) {
        WriteFileBytes(path, std::string(file.bytes.begin(), file.bytes.begin() + static_cast<std::ptrdiff_t>(cut)));
    };
    cutAt(file.bytes.size());
    EXPECT_EQ(Prepare(path, scratch).play, PreparedRecording::Play::Original);

    const struct {
        const char* name;
        std::uint64_t cut;
    } cases[] = {
        {"in a frame of the first part", file.frameOffsets[3] + 12},
        {"in a frame of the second part", file.frameOffsets[12] + 12},
        {"right after the third part's movi header", file.frameOffsets[16]},
        {"in the last part's index chunks", file.standardIndex[0][2] + 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(scratch);
        cutAt(c.cut);
        const auto prepared = Prepare(path, scratch);
        ASSERT_EQ(prepared.play, PreparedRecording::Play::Rebuilt) << prepared.error;
        const Bytes out = ReadAll(prepared.path);
        const Riff r = Walk(out);
        std::vector<Bytes> frames, texts;
        for (std::size_t k = 0; k < file.frameOffsets.size(); ++k) {
            const std::uint64_t at = file.frameOffsets[k] + 8;
            if (at + file.frameSizes[k] > c.cut) break;
            frames.emplace_back(file.bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                file.bytes.begin() + static_cast<std::ptrdiff_t>(at + file.frameSizes[k]));
            const std::uint64_t text = at + PaddedSize(file.frameSizes[k]) + 8;
            if (text + file.packets[k].bytes.size() > c.cut) break;
            texts.emplace_back(file.packets[k].bytes.begin(), file.packets[k].bytes.end());
        }
        const auto video = r.Of("00dc");
        const auto text = r.Of("01tx");
        ASSERT_EQ(video.size(), frames.size());
        ASSERT_EQ(text.size(), texts.size());
        EXPECT_EQ(r.chunks.size(), frames.size() + texts.size());  // no index chunk came along
        for (std::size_t k = 0; k < frames.size(); ++k) EXPECT_TRUE(video[k]->data == frames[k]) << "frame " << k;
        for (std::size_t k = 0; k < texts.size(); ++k) EXPECT_TRUE(text[k]->data == texts[k]) << "text " << k;
        EXPECT_EQ(r.main.totalFrames, frames.size());
        EXPECT_EQ(r.headers[0].length, frames.size());
        EXPECT_EQ(Le32(out, static_cast<std::size_t>(file.dmlh)), frames.size());
        ASSERT_TRUE(r.hasIndex);
        EXPECT_EQ(r.index.size(), r.chunks.size());
        EXPECT_EQ(r.riffSize + 8, out.size());
        EXPECT_EQ(std::search(out.begin(), out.end(), kIndx, kIndx + 4), out.end());
    }
}

// A recording shortened after it was opened (or on a card pulled out): the window refuses the
// pages that are gone instead of handing out memory that would stop the process when read, and
// reading the file there gives nothing.
TEST(MappedWindow, PagesThatCannotBeReadAreRefusedNotHandedOut) {
    TempDir dir;
    const std::string path = dir / "shortened.avi";
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    Bytes bytes(3 * page);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);
    WriteFileBytes(path, std::string(bytes.begin(), bytes.end()));
    MappedFile file;
    ASSERT_TRUE(file.Open(path, 0));
    ASSERT_EQ(file.Size(), 3 * page);
    std::filesystem::resize_file(path, page);

    EXPECT_EQ(file.Window(0, 3 * page), nullptr);
    EXPECT_EQ(file.Window(2 * page, page), nullptr);
    std::uint8_t read[16] = {};
    EXPECT_EQ(file.ReadAt(2 * page, read, sizeof read), 0u);
    const std::uint8_t* kept = file.Window(0, page);
    ASSERT_NE(kept, nullptr);
    EXPECT_TRUE(std::equal(kept, kept + page, bytes.begin()));
    EXPECT_EQ(file.ReadAt(16, read, sizeof read), sizeof read);
    EXPECT_TRUE(std::equal(read, read + sizeof read, bytes.begin() + 16));
}

TEST(ScratchFileName, NeverLeavesTheScratchFolder) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"REC_20240307_090500_2.avi", "REC_20240307_090500_2.avi"},
        {"../../etc/passwd", "______etc_passwd"},
        {"a\\..\\b", "a____b"},
        {"..", "__"},
        {".", "recording"},
        {"", "recording"},
        {"x\ny\x7Fz", "x_y_z"},
        {"...avi", "__.avi"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(ScratchFileName(in), out) << in;
    EXPECT_EQ(ScratchFileName(std::string(300, 'a')).size(), 200u);
    // A cut never splits a character: 199 ASCII bytes then three-byte characters.
    std::string korean;
    for (int i = 0; i < 10; ++i) korean += "녹";
    EXPECT_EQ(ScratchFileName(std::string(199, 'a') + korean), std::string(199, 'a'));
}

TEST_F(Rebuild, HostileNamesFromTheCardStayInTheScratchFolder) {
    WriteSmallAvi(dir / "h.avi", {.videoStreams = 1, .frames = 4, .finish = false});
    const auto prepared = Prepare(dir / "h.avi", scratch, "../../../h.avi");
    ASSERT_EQ(prepared.play, PreparedRecording::Play::Rebuilt);
    EXPECT_EQ(fs::path(prepared.path).parent_path(), fs::path(scratch));
    for (const auto& e : fs::directory_iterator(dir.path()))
        EXPECT_TRUE(e.path() == dir / "h.avi" || e.path() == scratch) << e.path();
}

}  // namespace
