// The parse stage on simulator recordings: its pins, its chunk index (from idx1 and from a
// walk of a cut-off file), seeking the demultiplexer, the telemetry packets, and how it reads
// a recording from disk or from a card.

#include "PlaybackHarness.h"
#include "SmallAvi.h"
#include "avi/TextPacketReader.h"
#include "playback/PinCount.h"
#include "playback/RecordingBytes.h"
#include "playback/StreamParseFilter.h"

#include <filesystem>

using namespace kx;
using namespace kx::test;

namespace {

// Runs the parse stage (StreamParseFilter) over recordings that the harness's Make and Small
// build. Each test loads a fresh filter, because a second Load on the same filter fails. The tests
// check what Load and its index report: the pin list and the counting helpers, whether the chunk
// index came from idx1 or from a walk, where the demultiplexer resumes after Seek, the text
// packets compared with an independent TextPacketReader, the error codes for bad input, and the
// card path through SetCardFileOpener. The fixture adds nothing to PlaybackTest.
class ParseStageTest : public PlaybackTest {};

// Collects the pin names in pin order, so a whole case can be checked with one vector comparison.
std::vector<std::string> PinNames(const StreamParseFilter& f) {
    std::vector<std::string> names;
    for (const OutputPin& p : f.Pins()) names.push_back(p.name);
    return names;
}

TEST_F(ParseStageTest, PinsFollowTheStreamsAndAreCountedByName) {
    struct Case {
        int channels;
        sim::AudioKind audio;
        std::vector<std::string> names;
        int videoPins;
        int audioPins;
    };
    // Each row pairs a simulator layout (channel count and audio kind) with the expected pin names
    // in order and the values the two counting helpers must return. A recording without audio has
    // no Audio pin but still has a Text pin.
    const Case cases[] = {
        {2, sim::AudioKind::Aac, {"Video 1", "Video 2", "Audio", "Text"}, 2, 1},
        {1, sim::AudioKind::Pcm, {"Video 1", "Audio", "Text"}, 1, 1001},
        {2, sim::AudioKind::None, {"Video 1", "Video 2", "Text"}, 2, 0},
    };
    // Gives each case its own file name (r0.avi, r1.avi, ...).
    int n = 0;
    for (const Case& c : cases) {
        const std::string path = Make("r" + std::to_string(n++) + ".avi", Small(c.channels, c.audio, 1));
        StreamParseFilter filter;
        ASSERT_EQ(filter.Load(path), kSOk);
        EXPECT_EQ(PinNames(filter), c.names);
        EXPECT_EQ(CountVideoPins(filter), c.videoPins);
        EXPECT_EQ(CountAudioPins(filter), c.audioPins);
        for (const OutputPin& p : filter.Pins()) {
            // Text pins must index no chunks, and video pins 30 (one second at 30 frames per
            // second). Audio pins are compared with themselves, so any audio count passes.
            EXPECT_EQ(p.chunks, p.media == PinMedia::Text ? 0u : p.media == PinMedia::Video ? 30u : p.chunks) << p.name;
        }
        // VideoDuration is in 100 ns units, so 10,000,000 is the one second recorded.
        EXPECT_EQ(filter.VideoDuration(), 10'000'000);
    }
}

// A camera that lost power leaves no index: the walk must find the same chunks, times and key
// frames as idx1 gives for the part that was written.
TEST_F(ParseStageTest, WalkOfACutFileAgreesWithTheIndexOfTheWholeFile) {
    auto options = Small(2, sim::AudioKind::Aac, 3);
    const std::string whole = Make("whole.avi", options);
    // Cutting at two thirds of the whole file's size leaves a file with no idx1, so Load has to
    // walk the movi data.
    options.cut = std::filesystem::file_size(whole) * 2 / 3;
    const std::string cut = Make("cut.avi", options);

    StreamParseFilter a, b;
    ASSERT_EQ(a.Load(whole), kSOk);
    ASSERT_EQ(b.Load(cut), kSOk);
    // These assertions pin down the index source of each file, so the comparison below really sets
    // idx1 against a walk.
    ASSERT_TRUE(a.Index().FromIdx1());
    ASSERT_FALSE(b.Index().FromIdx1());
    const auto& full = a.Index().Chunks();
    const auto& walked = b.Index().Chunks();
    // Cut at two thirds, the walk must find more than half of the chunks but fewer than all of
    // them.
    ASSERT_GT(walked.size(), full.size() / 2);
    ASSERT_LT(walked.size(), full.size());
    int keys = 0;
    // The walked chunks must match the first entries of the full index one by one, in the same
    // order.
    for (std::size_t i = 0; i < walked.size(); ++i) {
        EXPECT_EQ(walked[i].offset, full[i].offset) << i;
        EXPECT_EQ(walked[i].stream, full[i].stream) << i;
        EXPECT_EQ(walked[i].start, full[i].start) << i;
        EXPECT_EQ(walked[i].key, full[i].key) << i;
        // Counts key chunks of streams 0 and 1 only (the two video channels); the bool adds 1 or
        // 0.
        keys += walked[i].key && walked[i].stream < 2;
    }
    EXPECT_EQ(keys, 4);  // frames 0 and 30 of both channels
}

TEST_F(ParseStageTest, SeekDeliversFromTheKeyFrameBeforeTheTargetAndTheSoundThatHoldsIt) {
    const std::string path = Make("r.avi", Small(2, sim::AudioKind::Aac, 3));
    StreamParseFilter filter;
    ASSERT_EQ(filter.Load(path), kSOk);
    MoviReader& demux = filter.Demux();
    // Every pin is marked wanted, so Next hands out packets of all streams, sound included.
    for (std::size_t p = 0; p < filter.Pins().size(); ++p) demux.SetWanted(p, true);
    struct Case {
        std::int64_t ms;
        std::int64_t firstFrame;
    };
    // The key frames of the 3 s file are 0, 30 and 60. For example, 1500 ms is frame 45, so
    // delivery resumes at 30; 999 ms resumes at 0, 1000 ms exactly at 30, and a target past the
    // end at the last key frame, 60.
    for (const Case c : {Case{1500, 30}, Case{999, 0}, Case{1000, 30}, Case{0, 0}, Case{99999, 60}}) {
        demux.Seek(c.ms);
        PacketPtr packet = MakePacket();
        std::size_t pin = 0;
        std::vector<std::int64_t> firstOf(filter.Pins().size(), -1);
        // Reads at most 400 packets per seek and keeps the pts of the first packet each pin
        // delivers; -1 means that pin delivered none.
        for (int i = 0; i < 400 && demux.Next(pin, *packet); ++i)
            if (firstOf[pin] < 0) firstOf[pin] = packet->pts;
        EXPECT_EQ(firstOf[0], c.firstFrame) << c.ms;
        EXPECT_EQ(firstOf[1], c.firstFrame) << c.ms;
        // Sound block j covers [j, j + 1) x 1024 / 22050 s.
        const std::int64_t block = std::min<std::int64_t>(c.ms, 3000) * 22050 / 1024 / 1000;
        // Past the 3 s of sound there is no block to expect, so the 99999 ms case skips the audio
        // check.
        if (c.ms < 3000) {
            EXPECT_EQ(firstOf[2], block) << c.ms;
        }
    }
}

TEST_F(ParseStageTest, TextPacketsComeOutWithTheirTimesThenEndWith38) {
    const std::string path = Make("r.avi", Small(2, sim::AudioKind::Aac, 2));
    StreamParseFilter filter;
    ASSERT_EQ(filter.Load(path), kSOk);
    auto bytes = FileByteSource::Open(path);
    std::string error;
    // The reference reader is built on the file's own bytes and header; the error text is not
    // checked.
    TextPacketReader reference(*bytes, *ReadAviFile(*bytes, error));

    int packets = 0;
    for (;;) {
        // Buffers are zeroed and lengths reset on every round, because both calls write the actual
        // packet length back.
        std::uint8_t got[1024] = {}, want[1024] = {};
        std::uint32_t gotLength = 1024, wantLength = 1024, gotTime = 0, wantTime = 0;
        const HResult hr = filter.NextTextPacket(got, gotLength, gotTime);
        const int expected = reference.Next(want, wantLength, wantTime);
        // The filter's HResult must mirror the reader: kTextPacketOk maps to delivered, and any
        // other result maps to no more packets.
        ASSERT_EQ(hr, expected == kTextPacketOk ? kTextPacketDelivered : kNoMoreTextPackets);
        if (hr == kNoMoreTextPackets) break;
        ASSERT_EQ(gotLength, wantLength);
        EXPECT_EQ(std::memcmp(got, want, gotLength), 0);
        EXPECT_EQ(gotTime, wantTime);
        ++packets;
    }
    EXPECT_EQ(packets, 20 + 2);  // a G-sensor sample every 100 ms, a fix every second
    // A further call after the end, even with a smaller buffer, must still report no more packets.
    std::uint8_t buffer[16];
    std::uint32_t length = 16, time = 0;
    EXPECT_EQ(filter.NextTextPacket(buffer, length, time), kNoMoreTextPackets);
}

TEST_F(ParseStageTest, LoadRefusesWhatIsNotARecording) {
    const std::string good = Make("r.avi", Small(1, sim::AudioKind::None, 1));
    const std::string bytes = ReadFileBytes(good);
    WriteFileBytes(dir / "text.avi", "hello, not a recording");
    WriteFileBytes(dir / "header.avi", bytes.substr(0, 200));  // cut inside the header list
    struct Case {
        std::string path;
        HResult result;
    };
    // A missing file and a directory path both give file-not-found; plain text and a header cut at
    // 200 bytes give invalid format. On any failure no pins are left behind.
    for (const Case& c : {Case{dir / "missing.avi", kEFileNotFound}, Case{dir / "text.avi", kVfwInvalidFileFormat},
                          Case{dir / "header.avi", kVfwInvalidFileFormat}, Case{dir.path(), kEFileNotFound}}) {
        StreamParseFilter filter;
        EXPECT_EQ(filter.Load(c.path), c.result) << c.path;
        EXPECT_TRUE(filter.Pins().empty());
    }
    StreamParseFilter twice;
    EXPECT_EQ(twice.Load(good), kSOk);
    // A filter loads only once, so a second Load of the same good file returns kEFail.
    EXPECT_EQ(twice.Load(good), kEFail);
}

// A card file is read through the card layer's byte source, in place.
TEST_F(ParseStageTest, ACardFileIsReadThroughTheRegisteredOpener) {
    const std::string path = Make("r.avi", Small(2, sim::AudioKind::Aac, 1));
    const std::string bytes = ReadFileBytes(path);
    std::uintptr_t seenContext = 0;
    std::int32_t seenLocator = 0;
    // The opener records what it was called with and returns a byte source only for locator 7.
    // bytes is declared before the filters, so it is destroyed after them.
    SetCardFileOpener([&](std::uintptr_t context, std::int32_t locator) -> std::unique_ptr<ByteSource> {
        seenContext = context;
        seenLocator = locator;
        if (locator != 7) return nullptr;
        return std::make_unique<MemoryByteSource>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    });
    StreamParseFilter card;
    card.SetSource(0x1234, 7);
    // With a card source set, the path given to Load is not what gets read; context and locator go
    // to the opener.
    EXPECT_EQ(card.Load("ignored"), kSOk);
    EXPECT_EQ(seenContext, 0x1234u);
    EXPECT_EQ(seenLocator, 7);
    EXPECT_EQ(CountVideoPins(card), 2);

    StreamParseFilter unknown;
    unknown.SetSource(0x1234, 8);
    // The opener returns nullptr for locator 8, and Load reports that as file-not-found.
    EXPECT_EQ(unknown.Load("ignored"), kEFileNotFound);
    SetCardFileOpener({});
    StreamParseFilter noLibrary;
    noLibrary.SetSource(0x1234, 7);
    // Once the opener is cleared, a filter with a card source fails even when given a real file on
    // disk.
    EXPECT_EQ(noLibrary.Load(path), kEFileNotFound);
}

TEST(KeyFrameTest, FirstNalUnitsTellKeyFrames) {
    struct Case {
        std::vector<std::uint8_t> bytes;
        bool key;
    };
    const Case cases[] = {
        {{0, 0, 0, 1, 0x67, 0x64}, true},                      // SPS first
        {{0, 0, 0, 1, 0x65, 0x88}, true},                      // IDR slice
        {{0, 0, 0, 1, 0x41, 0x9a}, false},                     // other slice
        {{0, 0, 0, 1, 0x09, 0xf0, 0, 0, 0, 1, 0x67}, true},    // delimiter, then SPS
        {{0, 0, 1, 0x06, 0x05, 0, 0, 1, 0x01}, false},         // SEI, then a slice
        {{1, 2, 3, 4, 5, 6}, false},                           // no start code
    };
    // The cases use both four-byte and three-byte start codes. A leading delimiter is passed over
    // to the unit after it, while an SEI followed by an ordinary slice is not a key frame, and
    // bytes without a start code never are.
    for (const Case& c : cases) EXPECT_EQ(StartsWithKeyFrame(c.bytes.data(), c.bytes.size()), c.key);
}

}  // namespace
