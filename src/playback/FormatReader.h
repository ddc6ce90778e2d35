#pragma once
// The parse stage's reader for recordings that are not AVI files (MP4, MOV, Matroska): it
// demultiplexes them with libavformat, reading the recording's bytes through the project's
// ByteSource (a file on disk or a file on a camera card) with a custom I/O context. Up to two
// video streams become the camera channels, the first sound stream the sound; there is no
// telemetry. Video packets are stamped in frame numbers of their pin (pts = the frame's
// presentation slot), sound packets in the stream's own time base, both counted from the
// recording's start.

#include "avi/ByteSource.h"
#include "playback/OutputPin.h"
#include "playback/PacketSource.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct AVFormatContext;
struct AVIOContext;

namespace kx {

inline constexpr int kMaxFormatVideoPins = 2;

class FormatReader final : public PacketSource {
public:
    // Reads the container's header; nullptr with `error` set when the bytes are no container
    // this reader accepts or hold no video stream. `source` must outlive the reader.
    static std::unique_ptr<FormatReader> Open(const ByteSource& source, std::string& error);
    ~FormatReader() override;
    FormatReader(const FormatReader&) = delete;
    FormatReader& operator=(const FormatReader&) = delete;

    // The pins, video first (in stream order), then the sound. A video pin's `chunks` is its
    // length in frames.
    const std::vector<OutputPin>& Pins() const { return pins_; }
    // libavformat's name of the container ("mov,mp4,m4a,3gp,3g2,mj2", "matroska,webm").
    std::string ContainerName() const;

    void SetWanted(std::size_t pin, bool wanted) override;
    bool Next(std::size_t& pin, AVPacket& packet) override;
    void Seek(std::int64_t ms) override;

private:
    struct Io;
    FormatReader() = default;
    bool MakePins(std::string& error);
    void Arm(std::chrono::seconds limit);
    bool FirstPacketOf(int stream, std::int64_t& pts, std::int64_t& dts);

    std::unique_ptr<Io> io_;
    AVFormatContext* format_ = nullptr;
    std::vector<OutputPin> pins_;
    std::vector<int> pinOfStream_;  // -1 for streams without a pin
    std::vector<bool> wanted_;
    std::int64_t origin_ = 0;  // the recording's time zero, in AV_TIME_BASE units
    std::chrono::steady_clock::time_point deadline_{};
};

}  // namespace kx
