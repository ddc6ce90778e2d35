#pragma once
// Evidence clips: a range of one or more recordings written as an MP4 file, with the GPS
// track of the same range as GPX, KML and CSV beside it.
//
// The recordings are laid end to end in the order given (the joint timeline); the range may
// cross from one into the next. A front or rear clip without overlay keeps the camera's own
// H.264 pictures (only the pictures from the in-point up to the next key frame are encoded
// again, so that the clip starts at the in-point); every other layout is encoded with libx264
// at the source's size and frame rate. The export runs on the calling thread and reports
// progress through a callback that can cancel it; a failed or cancelled export leaves no file
// behind. Nothing here touches global state, so a worker thread may run it while the player
// plays.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kx::clip {

enum class ClipLayout {
    Front,       // the front picture
    Rear,        // the rear picture
    SideBySide,  // front on the left, rear on the right (scaled to the front's height)
    RearInset,   // the front picture with the rear in its lower right corner
};

struct ClipRequest {
    std::vector<std::string> recordings;  // paths, in the order of the joint timeline
    std::int64_t fromMs = 0;              // on the joint timeline
    std::int64_t toMs = 0;                // exclusive; past the end means up to the end
    ClipLayout layout = ClipLayout::Front;
    bool overlay = false;  // burn in date and time, speed and coordinates
    bool sound = true;
    std::string output;  // the MP4 file
    // Sidecar files of the same range; empty: not written.
    std::string gpx;
    std::string kml;
    std::string csv;
    // libx264 settings of encoded pictures. threads 0: libx264 chooses.
    std::string preset = "veryfast";
    int crf = 20;
    int threads = 0;
};

enum class ClipStatus {
    Ok,
    BadRequest,  // the request cannot be carried out: empty range, missing channel, no output
    Unreadable,  // a recording cannot be opened or read
    Cancelled,   // the progress callback returned false
    Failed,      // writing or encoding failed
};

struct ClipResult {
    ClipStatus status = ClipStatus::Ok;
    std::string error;                 // why, for a message; empty when Ok
    std::string warning;               // what the clip lacks that was asked for (the sound)
    std::vector<std::string> written;  // the files made: the MP4 first, then the sidecars
    // The clip on the joint timeline: from the start of the picture shown at the in-point to
    // the end of the last picture before the out-point.
    double startMs = 0;
    double lengthMs = 0;
    bool copied = false;       // the pictures were copied rather than encoded
    int encodedFrames = 0;     // pictures encoded (in copy mode: the ones before the first key frame)
    bool sound = false;        // the clip has a sound track
    bool ok() const { return status == ClipStatus::Ok; }
};

// Called as the export proceeds with the share done (0..1); returning false cancels it.
using ClipProgress = std::function<bool(double done)>;

ClipResult ExportClip(const ClipRequest& request, const ClipProgress& progress = {});

// Length in milliseconds of each recording on the joint timeline (its front channel), or the
// reason one cannot be read.
struct TimelineLengths {
    std::vector<double> lengthsMs;
    std::string error;
};
TimelineLengths ReadTimelineLengths(const std::vector<std::string>& recordings);

const char* LayoutName(ClipLayout layout);
// "front", "rear", "side", "inset"; false for anything else.
bool ParseLayout(const std::string& name, ClipLayout& layout);

}  // namespace kx::clip
