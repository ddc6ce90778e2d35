#pragma once
// The clip's MP4 file while it is written: a hidden file beside the target that becomes the
// target only when it is complete, and is removed otherwise. The index (moov) goes in front of
// the media data so that players start at once: into space kept for it at the start when the
// number of packets was told beforehand, else moved there by a second pass over the file.
// Packets of a stream whose set-up is not known yet wait in memory until the video stream's
// parameter sets arrive with its first packet. The media data goes to the disk as it is
// written (WriteBehind).

#include "export/WriteBehind.h"
#include "playback/FfmpegPtr.h"

#include <deque>
#include <memory>
#include <string>
#include <vector>

struct AVFormatContext;
struct AVStream;

namespace kx::clip {

class Mp4Output {
public:
    ~Mp4Output();
    Mp4Output() = default;
    Mp4Output(const Mp4Output&) = delete;
    Mp4Output& operator=(const Mp4Output&) = delete;

    // Makes the hidden file beside `target`; false with `error` set when it cannot be made.
    bool Create(const std::string& target, std::string& error);

    // Streams. `timeBase` is the time base of the packets that will be written to them.
    int AddVideo(int width, int height, AVRational timeBase, AVRational frameRate);
    int AddSound(const AVCodecParameters& parameters, AVRational timeBase);
    // The codec configuration of a stream (an encoder's extradata, H.264 parameter sets in
    // Annex B form, an AudioSpecificConfig).
    void SetConfig(int stream, const std::uint8_t* data, std::size_t size);
    // Keeps room for the index of up to `packets` packets in front of the media data, so that
    // the file is written in one pass. Should more packets come, the index goes to the end
    // and the room becomes a "free" box. Called before the first Write.
    void ReserveIndex(std::int64_t packets);
    // The header is written before the first video packet; until then packets wait.
    bool Write(AVPacket& packet, int stream, std::string& error);
    // Writes the end of the file and gives it the target's name.
    bool Finish(std::string& error);
    // Removes the hidden file (also done by the destructor when Finish did not succeed).
    void Abandon();

    const std::string& Target() const { return target_; }

private:
    bool WriteHeader(std::string& error);
    bool Send(AVPacket& packet, std::string& error);
    std::int64_t IndexBound(std::int64_t packets) const;
    bool FreeTheRoom(std::string& error);

    AVFormatContext* format_ = nullptr;
    std::string target_;
    std::string temp_;
    int videoStream_ = -1;
    bool headerWritten_ = false;
    bool finished_ = false;
    std::deque<PacketPtr> waiting_;
    std::vector<AVRational> timeBases_;  // per stream: the time base packets arrive in
    std::int64_t planned_ = 0;            // packets told to ReserveIndex
    std::int64_t room_ = 0;               // bytes kept for the index; 0: moved at the end
    std::int64_t written_ = 0;            // packets given to the muxer
    int fd_ = -1;                         // the hidden file, until the write-behind takes it
    std::unique_ptr<WriteBehind> writeBehind_;
};

// A message for an FFmpeg error code.
std::string AvErrorText(int code);

}  // namespace kx::clip
