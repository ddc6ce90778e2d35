#pragma once
// The clip's sound track. AAC from the recordings is copied packet by packet (each packet kept
// when its middle lies inside the range); any other sound (the camera's PCM) is decoded, cut
// to the range sample by sample and encoded as AAC, which MP4 players expect.

#include "export/ClipRecording.h"
#include "export/Mp4Output.h"
#include "playback/FfmpegPtr.h"

#include <optional>
#include <string>
#include <vector>

struct AVAudioFifo;

namespace kx::clip {

class ClipSound {
public:
    ~ClipSound();
    ClipSound() = default;
    ClipSound(const ClipSound&) = delete;
    ClipSound& operator=(const ClipSound&) = delete;

    // Whether the recordings' sound can make one track: every one has sound of the same
    // codec, rate, channels and set-up. False with the reason in `why` otherwise.
    bool Plan(const std::vector<ClipRecording*>& recordings, std::string& why);
    bool AddStream(Mp4Output& out, std::string& error);
    // About how many packets `lengthMs` of sound in `segments` parts makes (AAC's 1024 samples
    // a packet, and a part packet at each end of a part), for the room of the file's index.
    std::int64_t PacketsFor(double lengthMs, std::size_t segments) const;

    // The part of a recording that follows: its sound from `fromMs` to `toMs` (the recording's
    // own times) goes to the clip from `clipMs` on.
    bool BeginSegment(const OutputPin& pin, double fromMs, double toMs, double clipMs, std::string& error);
    // One packet of the sound pin; `past` becomes true at the first packet after the range.
    bool Take(const AVPacket& packet, bool& past, std::string& error);
    bool EndSegment(std::string& error);
    // Writes what the encoder still holds.
    bool Finish(std::string& error);

private:
    bool WriteEncoded(const AVFrame* frame, std::string& error);
    bool TakeDecoded(AVFrame& frame, bool& past, std::string& error);
    bool EncodeWhole(bool last, std::string& error);

    bool copy_ = false;
    OutputPin format_;
    Mp4Output* out_ = nullptr;
    int stream_ = -1;
    int sampleRate_ = 0;
    // The current segment.
    double unitMs_ = 0;
    double fromMs_ = 0, toMs_ = 0, clipMs_ = 0;
    std::int64_t nextPts_ = 0;  // in samples: where the next packet may start
    // Encoding.
    CodecContextPtr decoder_;
    CodecContextPtr encoder_;
    SwrContextPtr convert_;
    AVAudioFifo* fifo_ = nullptr;
    bool firstSample_ = true;
    PacketPtr packet_ = MakePacket();
};

}  // namespace kx::clip
