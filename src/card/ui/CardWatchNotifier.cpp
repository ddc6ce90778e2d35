#include "card/ui/CardWatchNotifier.h"

#include <QSocketNotifier>

#include <poll.h>

namespace kx {

CardWatchNotifier::CardWatchNotifier(QObject* parent, CardWatchSources sources)
    : QObject(parent), watcher_(std::move(sources)) {
    for (const CardWatcher::Descriptor& d : watcher_.Descriptors()) {
        // The mount table signals with POLLPRI, which Qt's dispatchers watch as an exception.
        const auto type = (d.events & POLLPRI) ? QSocketNotifier::Exception : QSocketNotifier::Read;
        auto* notifier = new QSocketNotifier(d.fd, type, this);
        connect(notifier, &QSocketNotifier::activated, this, &CardWatchNotifier::Collect);
        notifiers_.push_back(notifier);
    }
}

CardWatchNotifier::~CardWatchNotifier() {
    // Off before the watcher closes the descriptors they watch.
    for (QSocketNotifier* notifier : notifiers_) notifier->setEnabled(false);
}

void CardWatchNotifier::Collect() {
    const std::vector<CardChange> changes = watcher_.Collect();
    for (const CardChange& change : changes) {
        const QString root = QString::fromStdString(change.root);
        if (change.kind == CardChange::Kind::Removed) emit volumeRemoved(root);
        else emit cardArrived(root);
    }
    if (!changes.empty()) emit cardsChanged();
}

}  // namespace kx
