#pragma once
// Recordings made by FFmpeg's own muxers and encoders (a producer nobody here wrote), from
// pictures that carry the simulator's frame mark, and FFmpeg's own decode of them to compare
// the player's pictures with.

#include "RunCommand.h"
#include "sim/FrameMark.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace kx::test {

inline constexpr int kForeignWidth = 320;
inline constexpr int kForeignHeight = 180;
inline constexpr int kForeignFps = 30;

// Writes `frames` raw yuv420p pictures: a smooth moving gradient with frame k's mark on top.
inline bool WriteMarkedFrames(const std::string& path, int frames, int channel = 0) {
    std::ofstream out(path, std::ios::binary);
    const int w = kForeignWidth, h = kForeignHeight;
    std::vector<std::uint8_t> y(static_cast<std::size_t>(w) * h), c(static_cast<std::size_t>(w / 2) * (h / 2));
    for (int k = 0; k < frames; ++k) {
        for (int row = 0; row < h; ++row)
            for (int x = 0; x < w; ++x)
                y[static_cast<std::size_t>(row) * w + x] = static_cast<std::uint8_t>(64 + (x / 2 + row / 3 + 2 * k) % 128);
        sim::DrawFrameMark(y.data(), w, w, h, channel, static_cast<std::uint32_t>(k));
        out.write(reinterpret_cast<const char*>(y.data()), static_cast<std::streamsize>(y.size()));
        for (int plane = 0; plane < 2; ++plane) {
            for (int row = 0; row < h / 2; ++row)
                for (int x = 0; x < w / 2; ++x)
                    c[static_cast<std::size_t>(row) * (w / 2) + x] =
                        static_cast<std::uint8_t>(plane ? 96 + (x + k) % 64 : 160 - (row + k) % 64);
            out.write(reinterpret_cast<const char*>(c.data()), static_cast<std::streamsize>(c.size()));
        }
    }
    return static_cast<bool>(out);
}

// Runs ffmpeg on the marked pictures (2 s at 30 fps unless `frames` says otherwise) with
// `inputs` (further inputs, e.g. a sine) and `args` (codecs, muxer options); true when it wrote
// `out`.
inline bool MakeForeignFile(const std::string& dir, const std::string& out, const std::string& inputs,
                            const std::string& args, int frames = 2 * kForeignFps, int channel = 0) {
    const std::string raw = dir + "/marked-" + std::to_string(channel) + ".yuv";
    if (!WriteMarkedFrames(raw, frames, channel)) return false;
    const std::string cmd = "ffmpeg -nostdin -v error -y -f rawvideo -pix_fmt yuv420p -s " +
                            std::to_string(kForeignWidth) + "x" + std::to_string(kForeignHeight) + " -r " +
                            std::to_string(kForeignFps) + " -i '" + raw + "' " + inputs + " " + args + " '" + out +
                            "' 2>&1";
    const CommandResult r = RunCommand(cmd);
    if (r.status != 0) std::fprintf(stderr, "%s\n%s\n", cmd.c_str(), r.output.c_str());
    return r.status == 0;
}

// FFmpeg's decode of one video stream of `path`, every picture in the order FFmpeg presents
// them, as 32-bit B, G, R, A pixels.
inline std::vector<std::vector<std::uint8_t>> FfmpegPictures(const std::string& path, int videoStream = 0) {
    const std::string raw = path + ".bgra";
    RunCommand("ffmpeg -nostdin -v error -y -i '" + path + "' -map 0:v:" + std::to_string(videoStream) +
               " -fps_mode passthrough -f rawvideo -pix_fmt bgra '" + raw + "' 2>&1");
    std::ifstream in(raw, std::ios::binary);
    std::vector<std::vector<std::uint8_t>> pictures;
    const std::size_t size = std::size_t{kForeignWidth} * kForeignHeight * 4;
    for (;;) {
        std::vector<std::uint8_t> p(size);
        if (!in.read(reinterpret_cast<char*>(p.data()), static_cast<std::streamsize>(size))) break;
        pictures.push_back(std::move(p));
    }
    return pictures;
}

// The frame slots (time x frame rate) of a video stream's packets by the time `field` ffprobe
// gives them (dts_time or pts_time), sorted.
inline std::vector<int> FfmpegPacketSlots(const std::string& path, int videoStream, const char* field) {
    const CommandResult r = RunCommand("ffprobe -v error -select_streams v:" + std::to_string(videoStream) +
                                       " -show_entries packet=" + field + " -of csv=p=0 '" + path + "'");
    std::vector<int> picSlots;
    std::istringstream lines(r.output);
    for (std::string line; std::getline(lines, line);)
        if (line.find_first_of("-0123456789") == 0) picSlots.push_back(static_cast<int>(std::lround(std::stod(line) * kForeignFps)));
    std::sort(picSlots.begin(), picSlots.end());
    return picSlots;
}

// The frame slot of each of FfmpegPictures' pictures, in the same order: the slots of the
// stream's packets as FFmpeg's AVI reader times them, sorted (a reordering decoder hands out
// its pictures in presentation order). A muxer may leave slots empty (an AVI with MP3 or AAC
// sound often starts its second picture one slot late); the picture before then stays on the
// screen.
inline std::vector<int> FfmpegPictureSlots(const std::string& path, int videoStream = 0) {
    return FfmpegPacketSlots(path, videoStream, "dts_time");
}

// The same for a container whose packets carry presentation times (MP4, MOV, Matroska): the
// slots of the packets' pts. (Their dts run ahead of the pts where there are B-frames.)
inline std::vector<int> FfmpegPresentationSlots(const std::string& path, int videoStream = 0) {
    return FfmpegPacketSlots(path, videoStream, "pts_time");
}

// The picture FFmpeg shows at `slot`: the last one whose slot is not later; -1 before the first.
inline int PictureAtSlot(const std::vector<int>& picSlots, int slot) {
    int shown = -1;
    for (std::size_t i = 0; i < picSlots.size() && picSlots[i] <= slot; ++i) shown = static_cast<int>(i);
    return shown;
}

// Peak signal-to-noise ratio of two B, G, R, A pictures over the colour bytes, in dB
// (infinity when they are equal).
inline double Psnr(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    if (a.size() != b.size() || a.empty()) return 0;
    double sum = 0;
    std::size_t n = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (i % 4 == 3) continue;
        const double d = static_cast<double>(a[i]) - static_cast<double>(b[i]);
        sum += d * d;
        ++n;
    }
    if (sum == 0) return INFINITY;
    return 10 * std::log10(255.0 * 255.0 / (sum / static_cast<double>(n)));
}

}  // namespace kx::test
