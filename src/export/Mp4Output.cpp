#include "export/Mp4Output.h"

#include "export/HiddenFile.h"
#include "export/WriteBehind.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <unistd.h>
#include <utility>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/opt.h>
}

namespace kx::clip {

namespace {
// avio keeps up to this much in its buffer before handing it to the kernel.
constexpr std::int64_t kAvioBufferMargin = 64 << 10;
}  // namespace

std::string AvErrorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

Mp4Output::~Mp4Output() {
    if (!finished_) Abandon();
    if (fd_ >= 0) ::close(fd_);
}

bool Mp4Output::Create(const std::string& target, std::string& error) {
    target_ = target;
    fd_ = CreateHiddenBeside(target, temp_, error);
    if (fd_ < 0) return false;
    const int rc = avformat_alloc_output_context2(&format_, nullptr, "mp4", temp_.c_str());
    if (rc < 0 || !format_) {
        error = "the MP4 writer is missing: " + AvErrorText(rc);
        return false;
    }
    const int io = avio_open(&format_->pb, temp_.c_str(), AVIO_FLAG_WRITE);
    if (io < 0) {
        error = "cannot write " + temp_ + ": " + AvErrorText(io);
        return false;
    }
    return true;
}

int Mp4Output::AddVideo(int width, int height, AVRational timeBase, AVRational frameRate) {
    AVStream* s = avformat_new_stream(format_, nullptr);
    if (!s) return -1;
    s->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
    s->codecpar->codec_id = AV_CODEC_ID_H264;
    s->codecpar->width = width;
    s->codecpar->height = height;
    s->codecpar->format = AV_PIX_FMT_YUV420P;
    s->time_base = timeBase;
    s->avg_frame_rate = frameRate;
    videoStream_ = s->index;
    timeBases_.push_back(timeBase);
    return s->index;
}

int Mp4Output::AddSound(const AVCodecParameters& parameters, AVRational timeBase) {
    AVStream* s = avformat_new_stream(format_, nullptr);
    if (!s || avcodec_parameters_copy(s->codecpar, &parameters) < 0) return -1;
    s->codecpar->codec_tag = 0;
    s->time_base = timeBase;
    timeBases_.push_back(timeBase);
    return s->index;
}

void Mp4Output::SetConfig(int stream, const std::uint8_t* data, std::size_t size) {
    AVCodecParameters* par = format_->streams[stream]->codecpar;
    av_freep(&par->extradata);
    par->extradata_size = 0;
    par->extradata = static_cast<std::uint8_t*>(av_mallocz(size + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!par->extradata) return;
    std::memcpy(par->extradata, data, size);
    par->extradata_size = static_cast<int>(size);
}

// What FFmpeg's MP4 writer needs at most for its index: per packet a time (stts), a time
// offset (ctts), a key mark (stss), a dependency byte (sdtp), a size (stsz), a chunk offset
// (co64), a sample-to-chunk entry (stsc) and a sample group entry: 53 bytes, taken as 64. Per
// file the movie, track and sample description boxes with the codec set-ups, and the edit
// lists: a few hundred bytes a track, taken as 8 KiB plus the set-ups.
std::int64_t Mp4Output::IndexBound(std::int64_t packets) const {
    std::int64_t bound = 64 * packets + 8192;
    for (unsigned i = 0; i < format_->nb_streams; ++i) bound += 2 * format_->streams[i]->codecpar->extradata_size;
    return bound;
}

void Mp4Output::ReserveIndex(std::int64_t packets) {
    if (!headerWritten_) planned_ = std::max<std::int64_t>(0, packets);
}

bool Mp4Output::WriteHeader(std::string& error) {
    AVDictionary* options = nullptr;
    room_ = planned_ > 0 ? IndexBound(planned_) : 0;  // with the set-ups of every stream, known now
    if (room_ > std::numeric_limits<int>::max()) room_ = 0;
    if (room_ > 0)
        av_dict_set_int(&options, "moov_size", room_, 0);
    else
        av_dict_set(&options, "movflags", "+faststart", 0);
    const int rc = avformat_write_header(format_, &options);
    av_dict_free(&options);
    if (rc < 0) {
        error = "cannot start the MP4 file: " + AvErrorText(rc);
        return false;
    }
    headerWritten_ = true;
    // The header and the index's room will be written again at the end; the media data after
    // them goes to the disk as it is written.
    writeBehind_ = std::make_unique<WriteBehind>(std::exchange(fd_, -1), avio_tell(format_->pb));
    while (!waiting_.empty()) {
        PacketPtr p = std::move(waiting_.front());
        waiting_.pop_front();
        av_packet_rescale_ts(p.get(), timeBases_[static_cast<std::size_t>(p->stream_index)],
                             format_->streams[p->stream_index]->time_base);
        if (!Send(*p, error)) return false;
    }
    return true;
}

bool Mp4Output::Send(AVPacket& packet, std::string& error) {
    const int rc = av_interleaved_write_frame(format_, &packet);
    if (rc < 0) {
        error = "cannot write the MP4 file: " + AvErrorText(rc);
        return false;
    }
    ++written_;
    if (writeBehind_) writeBehind_->Written(avio_tell(format_->pb) - kAvioBufferMargin);
    return true;
}

// The index did not fit the room kept for it: FFmpeg's writer then puts it after the media
// data (told so by a room of 0), and the room, zeros between the file type box and the media
// data, is made a "free" box that readers skip.
bool Mp4Output::FreeTheRoom(std::string& error) {
    const int fd = ::open(temp_.c_str(), O_RDWR | O_CLOEXEC);
    std::uint8_t size[4] = {};
    bool ok = fd >= 0 && ::pread(fd, size, sizeof size, 0) == static_cast<ssize_t>(sizeof size);
    if (ok) {
        const std::uint32_t fileTypeSize = std::uint32_t(size[0]) << 24 | std::uint32_t(size[1]) << 16 |
                                           std::uint32_t(size[2]) << 8 | size[3];
        const auto room = static_cast<std::uint32_t>(room_);
        const std::uint8_t box[8] = {std::uint8_t(room >> 24), std::uint8_t(room >> 16), std::uint8_t(room >> 8),
                                     std::uint8_t(room), 'f', 'r', 'e', 'e'};
        ok = ::pwrite(fd, box, sizeof box, fileTypeSize) == static_cast<ssize_t>(sizeof box);
    }
    if (!ok) error = "cannot finish the MP4 file: " + std::string(std::strerror(errno));
    if (fd >= 0 && ::close(fd) != 0 && ok) {
        error = "cannot finish the MP4 file: " + std::string(std::strerror(errno));
        ok = false;
    }
    return ok;
}

bool Mp4Output::Write(AVPacket& packet, int stream, std::string& error) {
    AVStream* s = format_->streams[stream];
    packet.stream_index = stream;
    if (!headerWritten_) {
        if (stream != videoStream_) {
            PacketPtr copy = MakePacket();
            if (!copy || av_packet_ref(copy.get(), &packet) < 0) {
                error = "out of memory";
                return false;
            }
            waiting_.push_back(std::move(copy));
            return true;
        }
        if (!WriteHeader(error)) return false;
    }
    av_packet_rescale_ts(&packet, timeBases_[static_cast<std::size_t>(stream)], s->time_base);
    return Send(packet, error);
}

bool Mp4Output::Finish(std::string& error) {
    if (!headerWritten_) {
        error = "the clip has no pictures";
        return false;
    }
    const bool overflow = room_ > 0 && IndexBound(written_) > room_;
    if (overflow) av_opt_set_int(format_->priv_data, "moov_size", 0, 0);
    writeBehind_.reset();
    const int rc = av_write_trailer(format_);
    avio_closep(&format_->pb);
    if (rc < 0) {
        error = "cannot finish the MP4 file: " + AvErrorText(rc);
        return false;
    }
    if (overflow && !FreeTheRoom(error)) return false;
    if (std::rename(temp_.c_str(), target_.c_str()) != 0) {
        error = "cannot write " + target_ + ": " + std::strerror(errno);
        return false;
    }
    finished_ = true;
    avformat_free_context(format_);
    format_ = nullptr;
    return true;
}

void Mp4Output::Abandon() {
    writeBehind_.reset();
    if (format_) {
        if (format_->pb) avio_closep(&format_->pb);
        avformat_free_context(format_);
        format_ = nullptr;
    }
    if (!temp_.empty()) std::remove(temp_.c_str());
    temp_.clear();
}

}  // namespace kx::clip
