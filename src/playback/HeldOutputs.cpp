#include "playback/HeldOutputs.h"

#include <cstring>

namespace kx {

// ---- the shared sound device ------------------------------------------------------------------

SharedSoundDevice::~SharedSoundDevice() {
    std::lock_guard device(deviceMutex_);
    if (open_ && device_) device_->Close();
}

double SharedSoundDevice::Forwarder::Read(std::int16_t* out, int frames, double delaySeconds) {
    std::function<void()> switched;
    double first = -1;
    {
        std::lock_guard lock(owner_.feedMutex_);
        if (owner_.feed_ && owner_.successor_ && owner_.feed_->Drained()) {
            owner_.feed_ = owner_.successor_;
            owner_.successor_ = nullptr;
            switched = std::move(owner_.onSwitch_);
            owner_.onSwitch_ = nullptr;
        }
        if (owner_.feed_) {
            first = owner_.feed_->Read(out, frames, delaySeconds);
        } else {
            std::memset(out, 0, static_cast<std::size_t>(frames) * static_cast<std::size_t>(owner_.channels_) *
                                    sizeof(std::int16_t));
        }
    }
    if (switched) switched();
    return first;
}

std::optional<AudioFormat> SharedSoundDevice::Attach(const AudioFormat& wanted, AudioFeed& feed) {
    if (!device_) return std::nullopt;
    std::lock_guard device(deviceMutex_);
    if (open_ && wanted == wanted_) {
        std::lock_guard lock(feedMutex_);
        feed_ = &feed;
        if (successor_ == &feed) successor_ = nullptr, onSwitch_ = nullptr;
        return format_;
    }
    if (open_) {
        {
            std::lock_guard lock(feedMutex_);
            feed_ = nullptr;
        }
        device_->Close();
        open_ = false;
    }
    {
        std::lock_guard lock(feedMutex_);
        feed_ = &feed;
        successor_ = nullptr;
        onSwitch_ = nullptr;
    }
    const std::optional<AudioFormat> format = device_->Open(wanted, forwarder_);
    if (!format) {
        std::lock_guard lock(feedMutex_);
        feed_ = nullptr;
        return std::nullopt;
    }
    open_ = true;
    wanted_ = wanted;
    format_ = *format;
    channels_ = format->channels;
    return format_;
}

std::optional<AudioFormat> SharedSoundDevice::FormatFor(const AudioFormat& wanted) const {
    std::lock_guard device(const_cast<std::mutex&>(deviceMutex_));
    if (open_ && wanted == wanted_) return format_;
    return std::nullopt;
}

void SharedSoundDevice::Detach(AudioFeed& feed) {
    std::lock_guard device(deviceMutex_);
    bool close = false;
    {
        std::lock_guard lock(feedMutex_);
        if (successor_ == &feed) successor_ = nullptr, onSwitch_ = nullptr;
        if (feed_ == &feed) {
            feed_ = nullptr;
            close = true;
        }
    }
    if (close && open_) {
        device_->Close();
        open_ = false;
    }
}

void SharedSoundDevice::SetPaused(AudioFeed& feed, bool paused) {
    std::lock_guard device(deviceMutex_);
    bool mine = false;
    {
        std::lock_guard lock(feedMutex_);
        mine = feed_ == &feed;
    }
    if (mine && open_) device_->SetPaused(paused);
}

void SharedSoundDevice::Flush(AudioFeed& feed) {
    std::lock_guard device(deviceMutex_);
    bool mine = false;
    {
        std::lock_guard lock(feedMutex_);
        mine = feed_ == &feed;
    }
    if (mine && open_) device_->Flush();
}

void SharedSoundDevice::ArmSuccessor(AudioFeed& next, std::function<void()> onSwitch) {
    std::lock_guard lock(feedMutex_);
    successor_ = &next;
    onSwitch_ = std::move(onSwitch);
}

void SharedSoundDevice::ClearSuccessor() {
    std::lock_guard lock(feedMutex_);
    successor_ = nullptr;
    onSwitch_ = nullptr;
}

// ---- one graph's sound ------------------------------------------------------------------------

std::optional<AudioFormat> HeldSound::Open(const AudioFormat& wanted, AudioFeed& feed) {
    std::lock_guard lock(mutex_);
    feed_ = &feed;
    wanted_ = wanted;
    paused_ = true;
    if (active_) return device_.Attach(wanted, feed);
    // Built ahead: it can only take the device over later without reopening it, so it needs
    // the format the device already plays.
    return device_.FormatFor(wanted);
}

void HeldSound::SetPaused(bool paused) {
    std::lock_guard lock(mutex_);
    paused_ = paused;
    if (active_ && feed_) device_.SetPaused(*feed_, paused);
}

void HeldSound::Flush() {
    std::lock_guard lock(mutex_);
    if (active_ && feed_) device_.Flush(*feed_);
}

void HeldSound::Close() {
    std::lock_guard lock(mutex_);
    if (feed_) device_.Detach(*feed_);
    feed_ = nullptr;
}

void HeldSound::Activate() {
    std::lock_guard lock(mutex_);
    if (active_) return;
    active_ = true;
    if (!feed_) return;
    device_.Attach(wanted_, *feed_);
    device_.SetPaused(*feed_, paused_);
}

void HeldSound::Reclaim() {
    std::lock_guard lock(mutex_);
    if (!active_ || !feed_) return;
    device_.Attach(wanted_, *feed_);
    device_.SetPaused(*feed_, paused_);
}

// ---- one window -------------------------------------------------------------------------------

void HeldWindow::Present(const VideoPicture& picture) {
    std::lock_guard lock(*gate_);
    if (active_) {
        window_->Present(picture);
        return;
    }
    held_ = picture;
    hasHeld_ = true;
    if (picture.keep || !picture.pixels) return;  // the pixels stay valid while held
    heldPixels_.assign(picture.pixels, picture.pixels + static_cast<std::size_t>(picture.stride) * picture.height);
    held_.pixels = heldPixels_.data();
}

void HeldWindow::Activate() {
    std::lock_guard lock(*gate_);
    if (active_) return;
    active_ = true;
    if (hasHeld_) window_->Present(held_);
    hasHeld_ = false;
    held_ = VideoPicture();
    heldPixels_.clear();
}

void HeldWindow::Deactivate() {
    std::lock_guard lock(*gate_);
    active_ = false;
    hasHeld_ = false;
    held_ = VideoPicture();
}

}  // namespace kx
