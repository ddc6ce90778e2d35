#include "export/ExportClip.h"

#include "export/ClipCodecs.h"
#include "export/ClipOverlay.h"
#include "export/ClipPicture.h"
#include "export/ClipRecording.h"
#include "export/ClipSound.h"
#include "export/ClipTimeline.h"
#include "export/HiddenFile.h"
#include "export/Mp4Output.h"
#include "export/H264Units.h"
#include "export/TrackFiles.h"
#include "telemetry/TelemetryLookup.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <future>
#include <limits>
#include <memory>
#include <unistd.h>

namespace kx::clip {

namespace {

// The pictures before the first key frame of a copied clip are encoded again: at a quality at
// least that of the camera's own, as fast as libx264 goes (they hold up the start of the copy),
// but with 8x8 transforms so that the clip's set-up (taken from them) names the High profile
// the camera's pictures that follow use. CAVLC rather than CABAC: at this quality the entropy
// coder is a fifth of the encoder's time, and the High profile allows either. A constant
// quantiser rather than a rate factor: rate control would cost a look at every picture, and
// these few pictures need no bit budget.
constexpr int kHeadQp = 16;
constexpr char kHeadPreset[] = "ultrafast";
constexpr char kHeadParams[] = "cabac=0:8x8dct=1";

std::string BaseName(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A sidecar written under a hidden name beside its target, renamed once the clip is complete.
struct PendingFile {
    std::string temp;
    std::string target;
};

bool WriteHidden(const std::string& target, const std::string& text, PendingFile& file, std::string& error) {
    std::string temp;
    const int fd = CreateHiddenBeside(target, temp, error);
    if (fd < 0) return false;
    file = {temp, target};
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0 || done != text.size()) {
        error = "cannot write " + target;
        return false;
    }
    return true;
}

// Milliseconds of frame `frame` rounded up, so that a seek there lands on that frame.
std::int64_t FrameStartMs(const OutputPin& pin, std::int64_t frame) {
    if (!pin.rate) return 0;
    const std::int64_t scaled = frame * static_cast<std::int64_t>(pin.scale) * 1000;
    return (scaled + pin.rate - 1) / pin.rate;
}

class ClipJob {
public:
    ClipJob(const ClipRequest& request, const ClipProgress& progress) : req_(request), progress_(progress) {}
    ClipResult Run();

private:
    bool Fail(ClipStatus status, const std::string& error) {
        result_.status = status;
        result_.error = error;
        return false;
    }
    // An encoder's failure; when a packet could not be written, its reason is kept instead.
    bool EncoderFailed(const std::string& error) {
        return result_.status == ClipStatus::Ok ? Fail(ClipStatus::Failed, error) : false;
    }
    bool Open();
    void StartOnThePictureShown(ClipSegment& segment);
    bool CheckChannels();
    // Whether the pictures of the segment's main channel use B slices (looked at for the
    // first few seconds).
    bool ReordersPictures(ClipRecording& r, const ClipSegment& segment);
    bool PlanSound();
    bool RunCopySegment(const ClipSegment& segment);
    bool RunEncodeSegment(const ClipSegment& segment);
    bool WriteSidecars(std::vector<PendingFile>& files);
    bool Advance();
    bool WriteVideo(AVPacket& packet);
    bool EncodePicture(const ClipSegment& segment, ClipRecording& recording, const AVFrame& main, const AVFrame* second);
    std::int64_t ClipPts(const ClipSegment& segment, std::int64_t frame) const;
    int MainPin(const ClipRecording& r) const {
        return req_.layout == ClipLayout::Rear ? r.RearPin() : r.FrontPin();
    }
    int SecondPin(const ClipRecording& r) const {
        return req_.layout == ClipLayout::SideBySide || req_.layout == ClipLayout::RearInset ? r.RearPin() : -1;
    }

    const ClipRequest& req_;
    const ClipProgress& progress_;
    ClipResult result_;
    std::vector<std::unique_ptr<ClipRecording>> recordings_;
    std::vector<TimelineFile> timeline_;
    ClipSpan span_;
    Mp4Output out_;
    ClipSound sound_;
    bool withSound_ = false;
    bool copy_ = false;
    int videoStream_ = -1;
    bool videoConfigured_ = false;
    AVRational videoTimeBase_{1, 30};
    double periodMs_ = 0;
    std::int64_t framesTotal_ = 0;
    std::int64_t framesDone_ = 0;
    std::int64_t lastPts_ = std::numeric_limits<std::int64_t>::min();
    // Encoding.
    PictureEncoder encoder_;
    bool encoderOpen_ = false;
    PictureSize size_;
    std::unique_ptr<PictureComposer> composer_;
    std::unique_ptr<OverlayFilter> overlay_;
    TrackSnapshot<CGPSData> fixes_;  // of the recording being encoded, for the overlay
};

bool ClipJob::Open() {
    if (req_.recordings.empty()) return Fail(ClipStatus::BadRequest, "no recordings");
    if (req_.output.empty()) return Fail(ClipStatus::BadRequest, "no output file");
    for (const std::string& path : req_.recordings) {
        std::error_code ec;
        for (const std::string* out : {&req_.output, &req_.gpx, &req_.kml, &req_.csv})
            if (!out->empty() && std::filesystem::equivalent(path, *out, ec))
                return Fail(ClipStatus::BadRequest, *out + " is one of the recordings");
        std::string error;
        auto r = ClipRecording::Open(path, error);
        if (!r) return Fail(ClipStatus::Unreadable, error);
        timeline_.push_back(r->Timeline());
        recordings_.push_back(std::move(r));
    }
    std::string error;
    const auto span = PlanSpan(timeline_, req_.fromMs, req_.toMs, error);
    if (!span) return Fail(ClipStatus::BadRequest, error);
    span_ = *span;
    StartOnThePictureShown(span_.segments.front());
    for (const ClipSegment& s : span_.segments) framesTotal_ += s.endFrame - s.firstFrame;
    const ClipSegment& start = span_.segments.front();
    const TimelineFile& first = timeline_[start.file];
    span_.startMs = start.offsetMs + static_cast<double>(start.firstFrame) * first.FrameMs();
    periodMs_ = first.FrameMs();
    videoTimeBase_ = AVRational{static_cast<int>(first.scale), static_cast<int>(first.rate)};
    result_.startMs = span_.startMs;
    result_.lengthMs = span_.LengthMs();
    return true;
}

// An AVI stream may leave a frame slot empty (a chunk of no bytes: the picture before stays on
// the screen). When the in-point falls in one, the clip starts with the picture on show.
void ClipJob::StartOnThePictureShown(ClipSegment& segment) {
    ClipRecording& r = *recordings_[segment.file];
    if (!r.Parse().IsAvi() || MainPin(r) < 0) return;
    const MoviIndex& index = r.Parse().Index();
    const auto& chunks = index.StreamChunks(r.Pin(MainPin(r)).stream);
    std::int64_t shown = segment.firstFrame;
    for (std::uint32_t at : chunks) {
        const MoviChunk& c = index.Chunks()[at];
        if (c.start > segment.firstFrame) break;
        if (c.size > 0) shown = c.start;
    }
    segment.firstFrame = shown;
}

bool ClipJob::CheckChannels() {
    copy_ = (req_.layout == ClipLayout::Front || req_.layout == ClipLayout::Rear) && !req_.overlay;
    for (const ClipSegment& s : span_.segments) {
        ClipRecording& r = *recordings_[s.file];
        if (MainPin(r) < 0 || ((req_.layout == ClipLayout::SideBySide || req_.layout == ClipLayout::RearInset) &&
                               SecondPin(r) < 0))
            return Fail(ClipStatus::BadRequest, r.Path() + " has no rear channel");
        const OutputPin& pin = r.Pin(MainPin(r));
        // Pictures are copied only out of AVI files whose H.264 chunks come in presentation
        // order, as the camera writes them; anything else is encoded.
        if (copy_ && (pin.codec != AV_CODEC_ID_H264 || !r.Parse().IsAvi() || ReordersPictures(r, s))) copy_ = false;
    }
    return true;
}

bool ClipJob::ReordersPictures(ClipRecording& r, const ClipSegment& segment) {
    constexpr int kChunksLooked = 90;
    const int pinNumber = MainPin(r);
    PacketSource& packets = r.Parse().Packets();
    for (std::size_t p = 0; p < r.Parse().Pins().size(); ++p) packets.SetWanted(p, static_cast<int>(p) == pinNumber);
    packets.Seek(FrameStartMs(r.Pin(pinNumber), segment.firstFrame));
    PacketPtr packet = MakePacket();
    std::size_t from = 0;
    for (int n = 0; n < kChunksLooked && packets.Next(from, *packet) && packet->pts < segment.endFrame; ++n)
        if (HasBSlice(packet->data, static_cast<std::size_t>(packet->size))) return true;
    return false;
}

bool ClipJob::PlanSound() {
    if (!req_.sound) return true;
    std::vector<ClipRecording*> used;
    for (const ClipSegment& s : span_.segments) used.push_back(recordings_[s.file].get());
    std::string why;
    withSound_ = sound_.Plan(used, why);
    if (!withSound_ && !why.empty()) result_.warning = "the clip has no sound: " + why;
    return true;
}

std::int64_t ClipJob::ClipPts(const ClipSegment& segment, std::int64_t frame) const {
    const double ms = segment.offsetMs + static_cast<double>(frame) * timeline_[segment.file].FrameMs() - span_.startMs;
    return std::llround(ms / periodMs_);
}

bool ClipJob::Advance() {
    ++framesDone_;
    if (progress_ && !progress_(static_cast<double>(framesDone_) / static_cast<double>(framesTotal_)))
        return Fail(ClipStatus::Cancelled, "cancelled");
    return true;
}

bool ClipJob::WriteVideo(AVPacket& packet) {
    if (!videoConfigured_) {
        // The first picture's parameter sets (or the encoder's) become the MP4's avcC record;
        // later key frames keep theirs in front of them, so pictures copied from a recording
        // whose encoder set-up differs still decode.
        const AVCodecContext* c = encoderOpen_ ? encoder_.Context() : nullptr;
        if (c && c->extradata_size > 0) {
            out_.SetConfig(videoStream_, c->extradata, static_cast<std::size_t>(c->extradata_size));
        } else {
            const auto sets = ParameterSetsOf(packet.data, static_cast<std::size_t>(packet.size));
            if (sets.empty()) return Fail(ClipStatus::Failed, "the first picture carries no H.264 parameter sets");
            out_.SetConfig(videoStream_, sets.data(), sets.size());
        }
        videoConfigured_ = true;
    }
    std::string error;
    if (!out_.Write(packet, videoStream_, error)) return Fail(ClipStatus::Failed, error);
    return true;
}

bool ClipJob::RunCopySegment(const ClipSegment& segment) {
    ClipRecording& r = *recordings_[segment.file];
    const int pinNumber = MainPin(r);
    const OutputPin& pin = r.Pin(pinNumber);
    const MoviIndex& index = r.Parse().Index();
    // The first key frame at or after the in-point: from there on the chunks are copied.
    std::int64_t nextKey = segment.endFrame;
    for (std::uint32_t at : index.StreamChunks(pin.stream)) {
        const MoviChunk& c = index.Chunks()[at];
        if (c.start >= segment.firstFrame && c.key && c.size > 0) {
            nextKey = std::min(nextKey, c.start);
            break;
        }
    }
    const bool head = nextKey > segment.firstFrame;
    std::string error;
    CodecContextPtr decoder;
    PictureEncoder headEncoder;
    // libx264 takes a few milliseconds to open; it does so on a thread of its own while the
    // pictures before the in-point decode. Waited for before the first picture is encoded, and
    // on every way out of this function (the future's destructor).
    std::string encoderError;
    std::future<bool> encoderOpened;
    if (head) {
        decoder = OpenDecoder(pin, 0, error);
        if (!decoder) return Fail(ClipStatus::Failed, error);
        EncoderSettings s;
        s.width = pin.width;
        s.height = pin.height;
        s.timeBase = videoTimeBase_;
        s.preset = kHeadPreset;
        s.x264Params = kHeadParams;
        s.qp = std::min(req_.crf, kHeadQp);
        s.threads = req_.threads;
        s.globalHeader = false;  // its parameter sets in front of its key frame, as the camera's
        s.bFrames = false;       // the copied pictures follow with plain increasing times
        encoderOpened = std::async(std::launch::async,
                                   [&headEncoder, &encoderError, s] { return headEncoder.Open(s, encoderError); });
    }
    bool encoderReady = false;
    const auto sinkHead = [&](AVPacket& p) { return WriteVideo(p); };
    bool headOpen = head;
    const auto encodeHeadFrame = [&](FramePtr frame) {
        if (!headOpen || frame->pts < segment.firstFrame || frame->pts >= std::min(nextKey, segment.endFrame)) return true;
        if (!encoderReady) {
            if (!encoderOpened.get()) return Fail(ClipStatus::Failed, encoderError);
            encoderReady = true;
        }
        frame->pts = ClipPts(segment, frame->pts);
        frame->pict_type = AV_PICTURE_TYPE_NONE;
        lastPts_ = frame->pts;
        ++result_.encodedFrames;
        if (!headEncoder.Encode(frame.get(), sinkHead, error)) return EncoderFailed(error);
        return Advance();
    };
    const auto finishHead = [&]() {
        if (!headOpen) return true;
        avcodec_send_packet(decoder.get(), nullptr);
        bool ok = true;
        ReceivePictures(*decoder, [&](FramePtr f) {
            if (ok) ok = encodeHeadFrame(std::move(f));
        });
        headOpen = false;
        if (!ok) return false;
        if (!encoderReady) return true;  // no picture of the head decoded: nothing to flush
        if (!headEncoder.Flush(sinkHead, error)) return EncoderFailed(error);
        return true;
    };

    PacketSource& packets = r.Parse().Packets();
    const int soundPin = withSound_ ? r.SoundPin() : -1;
    for (std::size_t p = 0; p < r.Parse().Pins().size(); ++p)
        packets.SetWanted(p, static_cast<int>(p) == pinNumber || static_cast<int>(p) == soundPin);
    const double frameMs = timeline_[segment.file].FrameMs();
    const double fromMs = static_cast<double>(segment.firstFrame) * frameMs;
    const double toMs = static_cast<double>(segment.endFrame) * frameMs;
    if (withSound_ && !sound_.BeginSegment(r.Pin(soundPin), fromMs, toMs, segment.offsetMs + fromMs - span_.startMs, error))
        return Fail(ClipStatus::Failed, error);
    packets.Seek(FrameStartMs(pin, segment.firstFrame));

    PacketPtr packet = MakePacket();
    bool videoPast = false;
    bool soundPast = soundPin < 0;
    std::size_t from = 0;
    while (!(videoPast && soundPast) && packets.Next(from, *packet)) {
        if (static_cast<int>(from) == soundPin) {
            if (!soundPast && !sound_.Take(*packet, soundPast, error)) return Fail(ClipStatus::Failed, error);
            continue;
        }
        const std::int64_t k = packet->pts;
        if (videoPast) continue;
        if (k >= segment.endFrame) {
            videoPast = true;
            if (!finishHead()) return false;
            continue;
        }
        if (k < nextKey) {
            if (avcodec_send_packet(decoder.get(), packet.get()) < 0) continue;  // a damaged chunk
            bool ok = true;
            ReceivePictures(*decoder, [&](FramePtr f) {
                if (ok) ok = encodeHeadFrame(std::move(f));
            });
            if (!ok) return false;
            continue;
        }
        if (!finishHead()) return false;
        const std::int64_t pts = ClipPts(segment, k);
        if (pts <= lastPts_) continue;
        lastPts_ = pts;
        packet->pts = packet->dts = pts;
        packet->duration = std::max<std::int64_t>(1, std::llround(frameMs / periodMs_));
        packet->pos = -1;
        if (!WriteVideo(*packet) || !Advance()) return false;
    }
    if (!finishHead()) return false;
    if (withSound_ && !sound_.EndSegment(error)) return Fail(ClipStatus::Failed, error);
    return true;
}

bool ClipJob::EncodePicture(const ClipSegment& segment, ClipRecording& recording, const AVFrame& main,
                            const AVFrame* second) {
    std::string error;
    if (!encoderOpen_) {
        EncoderSettings s;
        s.width = size_.width;
        s.height = size_.height;
        s.timeBase = videoTimeBase_;
        s.preset = req_.preset;
        s.crf = req_.crf;
        s.threads = req_.threads;
        if (!encoder_.Open(s, error)) return Fail(ClipStatus::Failed, error);
        encoderOpen_ = true;
        composer_ = std::make_unique<PictureComposer>(req_.layout == ClipLayout::Rear ? ClipLayout::Front : req_.layout);
        if (req_.overlay) {
            overlay_ = std::make_unique<OverlayFilter>();
            if (!overlay_->Open(size_.width, size_.height, AV_PIX_FMT_YUV420P, error))
                return Fail(ClipStatus::Failed, error);
        }
    }
    FramePtr picture = composer_->Compose(main, second, size_, error);
    if (!picture) return Fail(ClipStatus::Failed, error);
    if (overlay_) {
        const double localMs = static_cast<double>(main.pts) * timeline_[segment.file].FrameMs();
        const auto ms = static_cast<std::uint32_t>(localMs);
        const std::int64_t seconds = recording.StartSeconds() + static_cast<std::int64_t>(localMs / 1000);
        picture = overlay_->Draw(*picture, OverlayText(seconds, FindRecordAt(fixes_, ms)), error);
        if (!picture) return Fail(ClipStatus::Failed, error);
    }
    picture->pts = ClipPts(segment, main.pts);
    if (picture->pts <= lastPts_) return true;
    lastPts_ = picture->pts;
    picture->pict_type = AV_PICTURE_TYPE_NONE;
    ++result_.encodedFrames;
    if (!encoder_.Encode(picture.get(), [&](AVPacket& p) { return WriteVideo(p); }, error))
        return EncoderFailed(error);
    return Advance();
}

bool ClipJob::RunEncodeSegment(const ClipSegment& segment) {
    ClipRecording& r = *recordings_[segment.file];
    struct Channel {
        int pin = -1;
        CodecContextPtr decoder;
        PictureNumbers numbers;
        bool presentationTimes = false;
        std::deque<FramePtr> frames;
        bool past = false;      // no more packets go in
        bool finished = false;  // the decoder is drained
    };
    Channel channels[2];
    channels[0].pin = MainPin(r);
    channels[1].pin = SecondPin(r);
    std::string error;
    for (Channel& c : channels) {
        if (c.pin < 0) {
            c.past = c.finished = true;
            continue;
        }
        c.decoder = OpenDecoder(r.Pin(c.pin), 0, error);
        if (!c.decoder) return Fail(ClipStatus::Failed, error);
        c.presentationTimes = r.Pin(c.pin).presentationTimes;
    }
    const auto take = [](Channel& c) {
        return [&c](FramePtr f) {
            f->pts = c.numbers.Of(*f, c.decoder->has_b_frames > 0 && !c.presentationTimes);
            c.frames.push_back(std::move(f));
        };
    };
    if (req_.overlay) {
        fixes_.records = r.Telemetry().gps;
        fixes_.nonDecreasing = true;
        for (std::size_t i = 1; i < fixes_.records.size(); ++i)
            if (fixes_.records[i].time < fixes_.records[i - 1].time) fixes_.nonDecreasing = false;
    }
    const bool twoChannels = channels[1].pin >= 0;
    // Pictures leave in the front channel's order, each with the rear picture on show at its time.
    const auto pump = [&]() {
        Channel& main = channels[0];
        Channel& second = channels[1];
        while (!main.frames.empty()) {
            AVFrame& f = *main.frames.front();
            if (f.pts < segment.firstFrame || f.pts >= segment.endFrame) {
                main.frames.pop_front();
                continue;
            }
            if (twoChannels && !second.finished && (second.frames.empty() || second.frames.back()->pts < f.pts)) break;
            while (second.frames.size() >= 2 && second.frames[1]->pts <= f.pts) second.frames.pop_front();
            const AVFrame* s = second.frames.empty() ? nullptr : second.frames.front().get();
            if (twoChannels && !s) return Fail(ClipStatus::Failed, r.Path() + ": the rear channel has no picture");
            if (!EncodePicture(segment, r, f, s)) return false;
            main.frames.pop_front();
        }
        return true;
    };

    PacketSource& packets = r.Parse().Packets();
    const int soundPin = withSound_ ? r.SoundPin() : -1;
    for (std::size_t p = 0; p < r.Parse().Pins().size(); ++p) {
        const int n = static_cast<int>(p);
        packets.SetWanted(p, n == channels[0].pin || n == channels[1].pin || n == soundPin);
    }
    const double frameMs = timeline_[segment.file].FrameMs();
    const double fromMs = static_cast<double>(segment.firstFrame) * frameMs;
    const double toMs = static_cast<double>(segment.endFrame) * frameMs;
    if (withSound_ && !sound_.BeginSegment(r.Pin(soundPin), fromMs, toMs, segment.offsetMs + fromMs - span_.startMs, error))
        return Fail(ClipStatus::Failed, error);
    packets.Seek(FrameStartMs(r.Pin(channels[0].pin), segment.firstFrame));

    PacketPtr packet = MakePacket();
    bool soundPast = soundPin < 0;
    std::size_t from = 0;
    while (!(channels[0].past && channels[1].past && soundPast) && packets.Next(from, *packet)) {
        const int n = static_cast<int>(from);
        if (n == soundPin) {
            if (!soundPast && !sound_.Take(*packet, soundPast, error)) return Fail(ClipStatus::Failed, error);
            continue;
        }
        Channel& c = n == channels[0].pin ? channels[0] : channels[1];
        if (c.past) continue;
        if (packet->pts >= segment.endFrame) {
            c.past = true;
            continue;
        }
        if (avcodec_send_packet(c.decoder.get(), packet.get()) < 0) continue;  // a damaged chunk
        c.numbers.Fed(packet->pts);
        ReceivePictures(*c.decoder, take(c));
        if (!pump()) return false;
    }
    for (Channel& c : channels) {
        if (!c.decoder) continue;
        avcodec_send_packet(c.decoder.get(), nullptr);
        ReceivePictures(*c.decoder, take(c));
        c.finished = true;
    }
    if (!pump()) return false;
    if (withSound_ && !sound_.EndSegment(error)) return Fail(ClipStatus::Failed, error);
    return true;
}

bool ClipJob::WriteSidecars(std::vector<PendingFile>& files) {
    if (req_.gpx.empty() && req_.kml.empty() && req_.csv.empty()) return true;
    std::vector<ClipRecord> records;
    double offset = 0;
    for (std::size_t i = 0; i < recordings_.size(); ++i) {
        const double lengthMs = timeline_[i].LengthMs();
        if (offset < span_.endMs && offset + lengthMs > span_.startMs && recordings_[i]->Parse().IsAvi()) {
            const TelemetryLoad& t = recordings_[i]->Telemetry();
            std::size_t g = 0, m = 0;
            for (char kind : recordings_[i]->TelemetryOrder()) {
                ClipRecord record;
                if (kind == 'G') record.gps = &t.gps[g++];
                else record.gsensor = &t.gsensor[m++];
                const double joint = offset + (record.gps ? record.gps->time : record.gsensor->time);
                if (joint < span_.startMs || joint >= span_.endMs) continue;
                record.clipMs = joint - span_.startMs;
                records.push_back(record);
            }
        }
        offset += lengthMs;
    }
    const std::string name = BaseName(req_.output);
    const std::pair<const std::string*, std::string> texts[] = {
        {&req_.gpx, req_.gpx.empty() ? "" : GpxText(records, name)},
        {&req_.kml, req_.kml.empty() ? "" : KmlText(records, name)},
        {&req_.csv, req_.csv.empty() ? "" : CsvText(records)}};
    for (const auto& [target, text] : texts) {
        if (target->empty()) continue;
        PendingFile file;
        std::string error;
        const bool ok = WriteHidden(*target, text, file, error);
        if (!file.temp.empty()) files.push_back(file);
        if (!ok) return Fail(ClipStatus::Failed, error);
    }
    return true;
}

ClipResult ClipJob::Run() {
    if (!Open() || !CheckChannels() || !PlanSound()) return result_;
    std::string error;
    if (!out_.Create(req_.output, error)) {
        Fail(ClipStatus::Failed, error);
        return result_;
    }
    const ClipSegment& first = span_.segments.front();
    const ClipRecording& r0 = *recordings_[first.file];
    const OutputPin& mainPin = r0.Pin(MainPin(r0));
    const PictureSize mainSize{mainPin.width, mainPin.height};
    if (copy_) {
        size_ = mainSize;
    } else {
        const int second = SecondPin(r0);
        const PictureSize secondSize = second >= 0 ? PictureSize{r0.Pin(second).width, r0.Pin(second).height} : mainSize;
        size_ = LayoutSize(req_.layout == ClipLayout::Rear ? ClipLayout::Front : req_.layout, mainSize, secondSize);
    }
    videoStream_ = out_.AddVideo(size_.width, size_.height, videoTimeBase_,
                                 AVRational{videoTimeBase_.den, videoTimeBase_.num});
    if (videoStream_ < 0 || (withSound_ && !sound_.AddStream(out_, error))) {
        Fail(ClipStatus::Failed, error.empty() ? "cannot add the picture track" : error);
        return result_;
    }
    // Every picture of the range, at most, and the sound's packets: the index is written in
    // front of them in one pass.
    out_.ReserveIndex(framesTotal_ + (withSound_ ? sound_.PacketsFor(span_.LengthMs(), span_.segments.size()) : 0));
    std::vector<PendingFile> sidecars;
    bool ok = true;
    for (const ClipSegment& s : span_.segments) {
        ok = copy_ ? RunCopySegment(s) : RunEncodeSegment(s);
        if (!ok) break;
    }
    if (ok && encoderOpen_ && !encoder_.Flush([&](AVPacket& p) { return WriteVideo(p); }, error))
        ok = EncoderFailed(error);
    if (ok && withSound_ && !sound_.Finish(error)) ok = Fail(ClipStatus::Failed, error);
    ok = ok && WriteSidecars(sidecars);
    if (ok && !out_.Finish(error)) ok = Fail(ClipStatus::Failed, error);
    if (ok) result_.written.push_back(req_.output);
    for (const PendingFile& f : sidecars) {
        if (ok && std::rename(f.temp.c_str(), f.target.c_str()) != 0)
            ok = Fail(ClipStatus::Failed, "cannot write " + f.target + ": " + std::strerror(errno));
        else if (ok) result_.written.push_back(f.target);
    }
    if (!ok) {
        for (const PendingFile& f : sidecars) std::remove(f.temp.c_str());
        for (const std::string& w : result_.written) std::remove(w.c_str());
        result_.written.clear();
        return result_;
    }
    result_.copied = copy_;
    result_.sound = withSound_;
    return result_;
}

}  // namespace

ClipResult ExportClip(const ClipRequest& request, const ClipProgress& progress) {
    ClipJob job(request, progress);
    return job.Run();
}

TimelineLengths ReadTimelineLengths(const std::vector<std::string>& recordings) {
    TimelineLengths lengths;
    for (const std::string& path : recordings) {
        const auto r = ClipRecording::Open(path, lengths.error);
        if (!r) {
            lengths.lengthsMs.clear();
            return lengths;
        }
        lengths.lengthsMs.push_back(r->Timeline().LengthMs());
    }
    return lengths;
}

const char* LayoutName(ClipLayout layout) {
    switch (layout) {
    case ClipLayout::Front: return "front";
    case ClipLayout::Rear: return "rear";
    case ClipLayout::SideBySide: return "side";
    case ClipLayout::RearInset: return "inset";
    }
    return "front";
}

bool ParseLayout(const std::string& name, ClipLayout& layout) {
    for (ClipLayout l : {ClipLayout::Front, ClipLayout::Rear, ClipLayout::SideBySide, ClipLayout::RearInset}) {
        if (name == LayoutName(l)) {
            layout = l;
            return true;
        }
    }
    return false;
}

}  // namespace kx::clip
