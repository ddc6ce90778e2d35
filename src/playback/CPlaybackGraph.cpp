#include "playback/CPlaybackGraph.h"

#include "core/DebugLog.h"
#include "core/Registry.h"
#include "playback/StreamParseFilter.h"
#include "playback/VideoDecoder.h"
#include "playback/VolumeLevel.h"

#include <cmath>
#include <mutex>

extern "C" {
#include <libavutil/log.h>
}

namespace kx {

namespace {

constexpr std::int64_t kUnitsPerMs = 10'000;

// FFmpeg's own messages about damaged data go to the debug log's stream only when it is on.
void QuietFfmpeg() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(DebugLogEnabled() ? AV_LOG_WARNING : AV_LOG_QUIET); });
}

}  // namespace

CPlaybackGraph::CPlaybackGraph(RegistryMark mark) {
    QuietFfmpeg();
    if (mark == RegistryMark::Write) {
        // Nothing reads the value back; a hive that cannot be written is no error.
        const auto key = RegistryKey::Create(RegistryHive::LocalMachine, "SOFTWARE\\Ostrel");
        if (!key || !key->SetDword("usingDShow", 1)) DebugLog("playback: cannot write usingDShow");
    }
}

CPlaybackGraph::~CPlaybackGraph() {
    StopAdvancer();
    std::lock_guard lock(mutex_);
    next_.reset();
    nextOutputs_ = {};
    graph_.reset();
    outputs_ = {};
}

CPlaybackGraph::Outputs CPlaybackGraph::MakeOutputsLocked(bool active) {
    Outputs outputs;
    for (int k = 0; k < kMaxChannels; ++k) {
        if (!windows_[k]) continue;
        if (!gates_[k]) gates_[k] = std::make_shared<std::mutex>();
        outputs.windows[k] = std::make_unique<HeldWindow>(windows_[k], gates_[k], active);
    }
    if (sound_) {
        if (!device_ || device_->Device() != sound_) device_ = std::make_unique<SharedSoundDevice>(sound_);
        outputs.sound = std::make_unique<HeldSound>(*device_, active);
    }
    return outputs;
}

GraphSettings CPlaybackGraph::SettingsFor(const Outputs& outputs) const {
    GraphSettings s;
    s.channelCount = channelCount_;
    for (int k = 0; k < kMaxChannels; ++k) s.windows[k] = outputs.windows[k].get();
    s.sound = outputs.sound.get();
    s.option = option_;
    s.freeRun = freeRun_;
    return s;
}

void CPlaybackGraph::ApplyRememberedLocked(CMediaGraph& graph) {
    graph.SetRateValue(rate_);
    if (volumePercent_) graph.SetVolumeLevel(VolumeLevelForPercent(*volumePercent_));
    if (mirror_) graph.SetRearMirror(*mirror_);
    for (const auto& [key, value] : decoderParams_)
        if (VideoDecoder* decoder = graph.Decoder(key.first)) decoder->PutParam(key.second, value);
}

void CPlaybackGraph::AttachWindows(VideoSink* front, VideoSink* rear) { AttachWindows({front, rear, nullptr, nullptr}, 2); }

void CPlaybackGraph::AttachWindows(const ChannelWindows& windows, int channelCount) {
    std::lock_guard lock(mutex_);
    windows_ = windows;
    channelCount_ = std::clamp(channelCount, 1, kMaxChannels);
    if (!graph_) {
        outputs_ = MakeOutputsLocked(true);
        graph_ = std::make_unique<CMediaGraph>(SettingsFor(outputs_));
    }
}

void CPlaybackGraph::AttachSound(AudioSink* sink) {
    std::lock_guard lock(mutex_);
    sound_ = sink;
}

void CPlaybackGraph::SetFreeRun(bool freeRun) {
    std::lock_guard lock(mutex_);
    freeRun_ = freeRun;
}

void CPlaybackGraph::SetOption(std::uint8_t option) {
    std::lock_guard lock(mutex_);
    option_ = option;
}

std::uint8_t CPlaybackGraph::Option() const {
    std::lock_guard lock(mutex_);
    return option_;
}

int CPlaybackGraph::ChannelCount() const {
    std::lock_guard lock(mutex_);
    return channelCount_;
}

bool CPlaybackGraph::OpenRecording(const std::string& path, std::uintptr_t context, std::int32_t locator) {
    DropNext();
    std::lock_guard lock(mutex_);
    if (!windows_[0] || path.empty()) return false;
    if (graph_) {
        graph_->Stop();
        graph_->SetPosition(0);
        graph_.reset();
    }
    outputs_ = MakeOutputsLocked(true);
    graph_ = std::make_unique<CMediaGraph>(SettingsFor(outputs_));
    const BuildOutcome outcome = graph_->Build(path, context, locator);
    if (outcome.cannotOpen) {
        graph_.reset();
        return false;
    }
    if (!Succeeded(outcome.result)) DebugLog("playback: %s built in part (0x%08X)", path.c_str(), outcome.result);
    // A new recording starts with the player's settings as the window sets them again.
    volumePercent_.reset();
    mirror_.reset();
    decoderParams_.clear();
    return true;
}

void CPlaybackGraph::CloseRecording() {
    DropNext();
    std::lock_guard lock(mutex_);
    graph_.reset();
}

bool CPlaybackGraph::PrepareNext(const std::string& path, std::uintptr_t context, std::int32_t locator) {
    DropNext();
    Outputs outputs;
    GraphSettings settings;
    {
        std::lock_guard lock(mutex_);
        if (!graph_ || !windows_[0] || path.empty()) return false;
        outputs = MakeOutputsLocked(false);
        settings = SettingsFor(outputs);
        settings.option = 0;
    }
    // Built without the player's lock: the open recording plays and answers meanwhile.
    auto graph = std::make_unique<CMediaGraph>(settings);
    const BuildOutcome outcome = graph->Build(path, context, locator);
    if (outcome.cannotOpen || graph->VideoPinCount() == 0) return false;
    std::lock_guard lock(mutex_);
    if (!graph_) return false;
    // Sound the device cannot take over without reopening would play silently: not ahead. (With
    // no sound device at all, neither plays any.)
    if (outputs.sound && outputs.sound->Feed() && graph_->HasSound() && !graph->HasSound()) return false;
    ApplyRememberedLocked(*graph);
    CMediaGraph* current = graph_.get();
    const bool soundHandOver = outputs_.sound && outputs_.sound->Feed() && current->HasSound() && outputs.sound &&
                               outputs.sound->Feed();
    next_ = std::move(graph);
    nextOutputs_ = std::move(outputs);
    nextRunning_ = false;
    {
        std::lock_guard advance(advanceMutex_);
        stopAdvance_ = false;
        soundSwitched_ = false;
    }
    if (soundHandOver) {
        device_->ArmSuccessor(*nextOutputs_.sound->Feed(), [this] {
            {
                std::lock_guard advance(advanceMutex_);
                soundSwitched_ = true;
            }
            advanceCond_.notify_all();
        });
    }
    advancer_ = std::thread([this, current, next = next_.get(), soundHandOver] { Advance(current, next, soundHandOver); });
    return true;
}

void CPlaybackGraph::Advance(CMediaGraph* current, CMediaGraph* next, bool soundHandOver) {
    for (;;) {
        bool switched = false;
        {
            std::unique_lock advance(advanceMutex_);
            advanceCond_.wait_for(advance, std::chrono::milliseconds(2), [&] { return stopAdvance_ || soundSwitched_; });
            if (stopAdvance_) return;
            switched = soundSwitched_;
        }
        if (switched && soundHandOver) {
            // The device has taken the last sample of the open recording and now pulls the
            // next one's: it plays from here, its pictures held until the open one's last is due.
            std::lock_guard lock(mutex_);
            if (next_.get() != next || graph_.get() != current) return;
            if (!nextRunning_) {
                next_->Run();
                nextRunning_ = true;
            }
        }
        if (current->WaitForCompletion(switched ? 2 : 0)) break;
    }
    Retired old;
    {
        std::lock_guard lock(mutex_);
        if (next_.get() != next || graph_.get() != current) return;
        old = SwapLocked();
    }
    old.graph.reset();
    old.outputs = {};
    std::function<void()> handler;
    {
        std::lock_guard lock(mutex_);
        handler = advanceHandler_;
    }
    if (handler) handler();
}

CPlaybackGraph::Retired CPlaybackGraph::SwapLocked() {
    Retired old;
    for (auto& window : outputs_.windows)
        if (window) window->Deactivate();
    old.graph = std::move(graph_);
    old.outputs = std::move(outputs_);
    graph_ = std::move(next_);
    outputs_ = std::move(nextOutputs_);
    for (auto& window : outputs_.windows)
        if (window) window->Activate();
    if (outputs_.sound) outputs_.sound->Activate();
    if (!nextRunning_) graph_->Run();
    nextRunning_ = false;
    if (device_) device_->ClearSuccessor();
    return old;
}

void CPlaybackGraph::FinishHandOver() {
    {
        std::lock_guard lock(mutex_);
        if (!next_ || !nextRunning_) return;
    }
    StopAdvancer();
    Retired old;
    std::function<void()> handler;
    {
        std::lock_guard lock(mutex_);
        if (!next_ || !nextRunning_) return;
        old = SwapLocked();
        handler = advanceHandler_;
    }
    old.graph.reset();
    old.outputs = {};
    if (handler) handler();
}

void CPlaybackGraph::StopAdvancer() {
    {
        std::lock_guard advance(advanceMutex_);
        stopAdvance_ = true;
    }
    advanceCond_.notify_all();
    if (advancer_.joinable() && advancer_.get_id() != std::this_thread::get_id()) advancer_.join();
    else if (advancer_.joinable()) advancer_.detach();
}

void CPlaybackGraph::DropNext() {
    StopAdvancer();
    Retired dropped;
    {
        std::lock_guard lock(mutex_);
        if (device_) device_->ClearSuccessor();
        dropped.graph = std::move(next_);
        dropped.outputs = std::move(nextOutputs_);
        nextRunning_ = false;
    }
    if (!dropped.graph) return;
    // When the device already pulled from the dropped graph, the open one takes it back.
    dropped.graph.reset();
    dropped.outputs = {};
    std::lock_guard lock(mutex_);
    if (outputs_.sound) outputs_.sound->Reclaim();
}

bool CPlaybackGraph::HasNext() const {
    std::lock_guard lock(mutex_);
    return next_ != nullptr;
}

void CPlaybackGraph::SetAdvanceHandler(std::function<void()> handler) {
    std::lock_guard lock(mutex_);
    advanceHandler_ = std::move(handler);
}

int CPlaybackGraph::SetRate(float rate) {
    FinishHandOver();
    std::lock_guard lock(mutex_);
    rate_ = rate;
    if (next_) next_->SetRateValue(rate);
    if (!graph_) return 0;
    const PlayState was = graph_->State();
    graph_->Pause();
    graph_->SetRateValue(rate);
    if (was == PlayState::Running) graph_->Run();
    return 1;
}

int CPlaybackGraph::SeekMs(int ms) {
    bool handingOver = false;
    {
        std::lock_guard lock(mutex_);
        handingOver = nextRunning_;
    }
    // A seek in the open recording after its sound went over to the next takes the sound back.
    if (handingOver) DropNext();
    std::lock_guard lock(mutex_);
    if (!graph_) return 1;
    return Succeeded(graph_->SetPosition(static_cast<std::int64_t>(ms) * kUnitsPerMs)) ? 1 : 0;
}

std::uint64_t CPlaybackGraph::GetPositionMs() {
    std::lock_guard lock(mutex_);
    return graph_ ? static_cast<std::uint64_t>(graph_->Position100ns()) / kUnitsPerMs : 0;
}

std::uint64_t CPlaybackGraph::GetDurationMs() {
    std::lock_guard lock(mutex_);
    return graph_ ? static_cast<std::uint64_t>(graph_->Duration100ns()) / kUnitsPerMs : 0;
}

double CPlaybackGraph::FrameIntervalMs() {
    std::lock_guard lock(mutex_);
    std::uint32_t rate = 0, scale = 0;
    if (!graph_ || !graph_->VideoFrameRate(rate, scale)) return 0;
    return 1000.0 * scale / rate;
}

std::optional<int> CPlaybackGraph::FrameStepTargetMs(int frames) {
    std::lock_guard lock(mutex_);
    std::uint32_t rate = 0, scale = 0;
    if (!graph_ || !graph_->VideoFrameRate(rate, scale)) return std::nullopt;
    const std::int64_t position = graph_->Position100ns() / kUnitsPerMs;
    const std::int64_t duration = graph_->Duration100ns() / kUnitsPerMs;
    // Picture k spans [k * scale / rate, (k + 1) * scale / rate) seconds.
    const auto pictureAt = [&](std::int64_t ms) {
        return static_cast<std::int64_t>(std::floor((static_cast<double>(ms) + 1e-6) * rate / (1000.0 * scale)));
    };
    const std::int64_t target = pictureAt(position) + frames;
    if (target < 0) return std::nullopt;
    const auto ms = static_cast<std::int64_t>(std::ceil(static_cast<double>(target) * 1000.0 * scale / rate - 1e-6));
    if (ms >= duration) return std::nullopt;
    return static_cast<int>(ms);
}

int CPlaybackGraph::SetVolume(int percent) {
    std::lock_guard lock(mutex_);
    volumePercent_ = percent;
    if (next_) next_->SetVolumeLevel(VolumeLevelForPercent(percent));
    if (!graph_) return 1;
    return Succeeded(graph_->SetVolumeLevel(VolumeLevelForPercent(percent))) ? 1 : 0;
}

bool CPlaybackGraph::GrabChannelImage(int channel, ChannelImage& image) {
    std::lock_guard lock(mutex_);
    return graph_ && graph_->GrabChannelImage(channel, image);
}

HResult CPlaybackGraph::Run() {
    std::lock_guard lock(mutex_);
    return graph_ ? graph_->Run() : kVfwWrongState;
}

HResult CPlaybackGraph::Pause() {
    FinishHandOver();
    std::lock_guard lock(mutex_);
    return graph_ ? graph_->Pause() : kSOk;
}

HResult CPlaybackGraph::Stop() {
    FinishHandOver();
    std::lock_guard lock(mutex_);
    return graph_ ? graph_->Stop() : kVfwWrongState;
}

PlayState CPlaybackGraph::GetPlayState() const {
    std::lock_guard lock(mutex_);
    return graph_ ? graph_->State() : PlayState::Idle;
}

int CPlaybackGraph::GetVideoPinCount() const {
    std::lock_guard lock(mutex_);
    return graph_ ? graph_->VideoPinCount() : 0;
}

HResult CPlaybackGraph::SetRearMirror(bool on) {
    std::lock_guard lock(mutex_);
    mirror_ = on;
    if (next_) next_->SetRearMirror(on);
    return graph_ ? graph_->SetRearMirror(on) : 0;
}

HResult CPlaybackGraph::RepaintFirstChannel() {
    std::lock_guard lock(mutex_);
    return graph_ ? graph_->RepaintFirstChannel() : 0;
}

HResult CPlaybackGraph::RepositionChannels() {
    std::lock_guard lock(mutex_);
    return graph_ ? graph_->RepositionChannels() : kSOk;
}

HResult CPlaybackGraph::PutDecoderParam(int channel, unsigned param, int value) {
    std::lock_guard lock(mutex_);
    decoderParams_[{channel, param}] = value;
    if (VideoDecoder* next = next_ ? next_->Decoder(channel) : nullptr) next->PutParam(param, value);
    VideoDecoder* decoder = graph_ ? graph_->Decoder(channel) : nullptr;
    return decoder ? decoder->PutParam(param, value) : kENoInterface;
}

HResult CPlaybackGraph::NextTextPacket(std::uint8_t* buffer, std::uint32_t& length, std::uint32_t& time) {
    std::lock_guard lock(mutex_);
    StreamParseFilter* parse = graph_ ? graph_->ParseFilter() : nullptr;
    return parse ? parse->NextTextPacket(buffer, length, time) : kENoInterface;
}

CMediaGraph* CPlaybackGraph::MediaGraph() {
    std::lock_guard lock(mutex_);
    return graph_.get();
}

}  // namespace kx
