#include "export/Mp4Output.h"

#include "export/HiddenFile.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/error.h>
}

namespace kx::clip {

std::string AvErrorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

Mp4Output::~Mp4Output() {
    if (!finished_) Abandon();
}

bool Mp4Output::Create(const std::string& target, std::string& error) {
    target_ = target;
    const int fd = CreateHiddenBeside(target, temp_, error);
    if (fd < 0) return false;
    ::close(fd);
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

bool Mp4Output::WriteHeader(std::string& error) {
    AVDictionary* options = nullptr;
    av_dict_set(&options, "movflags", "+faststart", 0);
    const int rc = avformat_write_header(format_, &options);
    av_dict_free(&options);
    if (rc < 0) {
        error = "cannot start the MP4 file: " + AvErrorText(rc);
        return false;
    }
    headerWritten_ = true;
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
    return true;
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
    const int rc = av_write_trailer(format_);
    avio_closep(&format_->pb);
    if (rc < 0) {
        error = "cannot finish the MP4 file: " + AvErrorText(rc);
        return false;
    }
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
    if (format_) {
        if (format_->pb) avio_closep(&format_->pb);
        avformat_free_context(format_);
        format_ = nullptr;
    }
    if (!temp_.empty()) std::remove(temp_.c_str());
    temp_.clear();
}

}  // namespace kx::clip
