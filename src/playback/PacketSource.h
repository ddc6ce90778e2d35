#pragma once
// What the graph's reader thread reads packets from: the AVI chunk reader of the parse stage,
// or the libavformat reader for the other containers. Packets carry their times in their pin's
// units (OutputPin::scale / rate).

#include "playback/FfmpegPtr.h"

#include <cstddef>
#include <cstdint>

namespace kx {

class PacketSource {
public:
    virtual ~PacketSource() = default;
    // Packets of pins not wanted are skipped. All pins start unwanted.
    virtual void SetWanted(std::size_t pin, bool wanted) = 0;
    // The next packet of a wanted pin, with its pin; false at the end.
    virtual bool Next(std::size_t& pin, AVPacket& packet) = 0;
    // Places the source so that every wanted stream delivers what it needs to show and sound
    // the recording from `ms` on: video from the key frame at or before it.
    virtual void Seek(std::int64_t ms) = 0;
};

}  // namespace kx
