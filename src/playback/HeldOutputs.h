#pragma once
// The player's outputs as each media graph sees them. A recording built ahead of time (the
// next one of a trip) decodes its first pictures and sound while the current one plays; its
// windows hold the latest picture instead of showing it, and its sound waits, until the player
// hands the screens and the sound device over. The sound device stays open across the
// hand-over, so the next recording's sound follows the last samples of the one before in the
// device's own buffer.

#include "playback/AudioSink.h"
#include "playback/VideoSink.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace kx {

// The real sound device, shared by the graphs of the player. The device pulls from one feed at
// a time; the feed changes without closing the device when the format stays the same.
class SharedSoundDevice {
public:
    explicit SharedSoundDevice(AudioSink* device) : device_(device) {}
    ~SharedSoundDevice();
    SharedSoundDevice(const SharedSoundDevice&) = delete;
    SharedSoundDevice& operator=(const SharedSoundDevice&) = delete;

    AudioSink* Device() const { return device_; }
    // Makes `feed` the one the device pulls from, opening (or reopening, for another format)
    // the device. The format the device plays, or nullopt without a device.
    std::optional<AudioFormat> Attach(const AudioFormat& wanted, AudioFeed& feed);
    // Whether a feed of `wanted` could take over without reopening; the format it would get.
    std::optional<AudioFormat> FormatFor(const AudioFormat& wanted) const;
    // The device stops pulling from `feed` (silence until another is attached); when `feed` is
    // the attached one the device closes. After it returns, `feed` is not called again.
    void Detach(AudioFeed& feed);
    void SetPaused(AudioFeed& feed, bool paused);
    void Flush(AudioFeed& feed);
    // Called from the device's thread when the attached feed has handed out its last sample
    // and `next` is armed: `next` becomes the attached feed and `onSwitch` runs (it must not
    // block). Cleared with ClearSuccessor.
    void ArmSuccessor(AudioFeed& next, std::function<void()> onSwitch);
    void ClearSuccessor();

private:
    class Forwarder final : public AudioFeed {
    public:
        explicit Forwarder(SharedSoundDevice& owner) : owner_(owner) {}
        double Read(std::int16_t* out, int frames, double delaySeconds) override;
    private:
        SharedSoundDevice& owner_;
    };

    AudioSink* const device_;
    Forwarder forwarder_{*this};
    std::mutex deviceMutex_;  // opening and closing the device
    mutable std::mutex feedMutex_;  // the attached feed and the successor; held while pulling
    AudioFeed* feed_ = nullptr;
    AudioFeed* successor_ = nullptr;
    std::function<void()> onSwitch_;
    bool open_ = false;
    AudioFormat wanted_{};
    AudioFormat format_{};
    int channels_ = 0;
};

// What one graph's sound stages see as the sound device.
class HeldSound final : public AudioSink {
public:
    HeldSound(SharedSoundDevice& device, bool active) : device_(device), active_(active) {}
    std::optional<AudioFormat> Open(const AudioFormat& wanted, AudioFeed& feed) override;
    void SetPaused(bool paused) override;
    void Flush() override;
    void Close() override;

    // The graph's feed, once its sound opened.
    AudioFeed* Feed() const { return feed_; }
    // Takes the device over (the feed attached, the pause state applied).
    void Activate();
    // An active graph's sound takes the device back after a graph built ahead let it go.
    void Reclaim();
    bool Active() const { return active_.load(); }

private:
    SharedSoundDevice& device_;
    std::mutex mutex_;
    std::atomic<bool> active_;
    AudioFeed* feed_ = nullptr;
    AudioFormat wanted_{};
    bool paused_ = true;
};

// One window as the graphs see it: the graph that owns the screen shows its pictures, a graph
// built ahead keeps only its latest one until it takes the window over.
class HeldWindow final : public VideoSink {
public:
    // `gate` is shared by every HeldWindow of the same real window.
    HeldWindow(VideoSink* window, std::shared_ptr<std::mutex> gate, bool active)
        : window_(window), gate_(std::move(gate)), active_(active) {}
    VideoSize Size() const override { return window_->Size(); }
    void Present(const VideoPicture& picture) override;
    // Shows the held picture, if any, and from now on every picture.
    void Activate();
    // Stops showing pictures (the window belongs to another graph now).
    void Deactivate();

private:
    VideoSink* const window_;
    std::shared_ptr<std::mutex> gate_;
    bool active_;
    bool hasHeld_ = false;
    VideoPicture held_;
    std::vector<std::uint8_t> heldPixels_;
};

}  // namespace kx
