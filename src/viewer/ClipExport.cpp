// The main window's evidence clips: in and out points marked with I and O (shown on the seek
// bar), the "Export clip" dialog, and the export on a worker with a progress dialog.

#include "controls/CDvListCtrl.h"
#include "controls/CDvSliderCtrl.h"
#include "viewer/CDravikViewerDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QStandardPaths>

#include <chrono>
#include <filesystem>

namespace kx {

namespace {

// Without an out point a clip runs this long from the in point (or the position).
constexpr std::int64_t kDefaultClipMs = 30000;

}  // namespace

std::int64_t CDravikViewerDlg::TimelineOfPoint(int row, std::int64_t ms) {
    if (row < 0 || currentRow_ < 0) return -1;
    if (row == currentRow_ && !tripTimeline_) return ms;
    if (!tripTimeline_ || !SameTrip(row, currentRow_)) return -1;
    return trip::TripOffsetMs(tripItems_, static_cast<std::size_t>(TripFirstRow(currentRow_)), static_cast<std::size_t>(row)) + ms;
}

std::int64_t CDravikViewerDlg::ClipInMs() { return TimelineOfPoint(clipInRow_, clipInMs_); }
std::int64_t CDravikViewerDlg::ClipOutMs() { return TimelineOfPoint(clipOutRow_, clipOutMs_); }

void CDravikViewerDlg::ApplyClipMarks() {
    if (!seek_) return;
    seek_->SetClipRange(static_cast<int>(ClipInMs()), static_cast<int>(ClipOutMs()));
}

void CDravikViewerDlg::MarkClipPoint(bool in) {
    if (IsOpening() || !PlayingOrPaused() || currentRow_ < 0) return;
    (in ? clipInRow_ : clipOutRow_) = currentRow_;
    (in ? clipInMs_ : clipOutMs_) = static_cast<std::int64_t>(player_.GetPositionMs());
    // The other point goes when the two no longer make a range: out before in, or another trip.
    int& other = in ? clipOutRow_ : clipInRow_;
    if (other >= 0 && (!SameTrip(clipOutRow_, clipInRow_) || clipOutRow_ < clipInRow_ ||
                       (clipOutRow_ == clipInRow_ && clipOutMs_ <= clipInMs_)))
        other = -1;
    ApplyClipMarks();
}

std::optional<clip::ClipRequest> CDravikViewerDlg::ClipRequestFromMarks(std::string& why) {
    if (!IsRecordingOpen() || currentRow_ < 0 || static_cast<std::size_t>(currentRow_) >= rowFiles_.size()) {
        why = "Open a recording first.";
        return std::nullopt;
    }
    int firstRow = currentRow_;
    std::int64_t from = static_cast<std::int64_t>(player_.GetPositionMs());
    if (clipInRow_ >= 0) {
        firstRow = clipInRow_;
        from = clipInMs_;
    }
    int lastRow = firstRow;
    std::int64_t to = -1;  // on the joint timeline of firstRow..lastRow
    if (clipOutRow_ >= 0 && SameTrip(firstRow, clipOutRow_) && clipOutRow_ >= firstRow) {
        lastRow = clipOutRow_;
        to = trip::TripOffsetMs(tripItems_, static_cast<std::size_t>(firstRow), static_cast<std::size_t>(lastRow)) +
             clipOutMs_;
    }
    if (to < 0) {
        // 30 s from the in point, into the next recordings of the trip where it goes on.
        to = from + kDefaultClipMs;
        while (SameTrip(lastRow, lastRow + 1) &&
               trip::TripOffsetMs(tripItems_, static_cast<std::size_t>(firstRow), static_cast<std::size_t>(lastRow) + 1) < to)
            ++lastRow;
        // No further than the end of the last of them, where its length is known (the playing
        // one's from the player).
        const auto last = static_cast<std::size_t>(lastRow);
        std::int64_t lastLength = last < tripItems_.size() ? tripItems_[last].lengthMs : 0;
        if (lastRow == currentRow_) lastLength = std::max(lastLength, static_cast<std::int64_t>(player_.GetDurationMs()));
        const std::int64_t end = trip::TripOffsetMs(tripItems_, static_cast<std::size_t>(firstRow), last) + lastLength;
        if (lastLength > 0 && end > from) to = std::min(to, end);
    }
    if (to <= from) {
        why = "The out point lies before the in point.";
        return std::nullopt;
    }
    clip::ClipRequest request;
    for (int row = firstRow; row <= lastRow; ++row) {
        const trip::RowFile& file = rowFiles_[static_cast<std::size_t>(row)];
        if (file.path.empty()) {
            why = "Clips are made from recordings on the computer: copy the recording from the card first.";
            return std::nullopt;
        }
        request.recordings.push_back(file.path);
    }
    request.fromMs = from;
    request.toMs = to;
    request.layout = view_ == ChannelView::Rear ? clip::ClipLayout::Rear
                     : view_ == ChannelView::Both && player_.GetVideoPinCount() >= 2 ? clip::ClipLayout::SideBySide
                                                                                       : clip::ClipLayout::Front;
    return request;
}

clip::ClipResult CDravikViewerDlg::RunClipExport(const clip::ClipRequest& request) {
    exporting_ = true;
    std::atomic<bool> cancel{false};
    std::atomic<double> done{0};
    std::atomic<bool> finished{false};
    clip::ClipResult result;
    std::thread worker([&] {
        result = clip::ExportClip(request, [&](double share) {
            done = share;
            return !cancel.load();
        });
        finished = true;
    });
    std::unique_ptr<QProgressDialog> progress;
    if (clipProgressShown_) {
        progress = std::make_unique<QProgressDialog>("Exporting the clip...", "Cancel", 0, 1000, this);
        progress->setObjectName("ClipProgress");
        progress->setWindowTitle(windowTitle());
        progress->setWindowModality(Qt::WindowModal);
        progress->setMinimumDuration(300);
        progress->setAutoClose(false);
        progress->setAutoReset(false);
    }
    // The window goes on playing and painting while the worker writes.
    while (!finished.load()) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
        if (progress) {
            progress->setValue(static_cast<int>(done.load() * 1000));
            if (progress->wasCanceled()) cancel = true;
        }
        if (closing_) cancel = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    worker.join();
    if (progress) progress->close();
    exporting_ = false;
    if (closing_ || result.status == clip::ClipStatus::Cancelled) return result;
    if (result.ok()) {
        QString text = "The clip has been saved:";
        for (const std::string& file : result.written) text += "\n" + QDir::toNativeSeparators(QString::fromStdString(file));
        if (!result.warning.empty()) text += "\n\n" + QString::fromStdString(result.warning);
        ShowText(text);
    } else {
        ShowText("The clip could not be saved.\n" + QString::fromStdString(result.error));
    }
    return result;
}

void CDravikViewerDlg::OnExportClipDialog() {
    if (exporting_) return;
    std::string why;
    auto request = ClipRequestFromMarks(why);
    if (!request) {
        ShowText(QString::fromStdString(why));
        return;
    }
    const bool resume = State() == PlayState::Running;
    if (resume) PausePlayback();

    QDialog dialog(this);
    dialog.setObjectName("ExportClipDialog");
    dialog.setWindowTitle("Export clip");
    auto* form = new QFormLayout(&dialog);
    QString names;
    for (const std::string& path : request->recordings)
        names += (names.isEmpty() ? "" : "\n") + QFileInfo(QString::fromStdString(path)).fileName();
    form->addRow("Recordings", new QLabel(names, &dialog));
    const auto seconds = [&](const char* name, double value) {
        auto* box = new QDoubleSpinBox(&dialog);
        box->setObjectName(name);
        box->setDecimals(3);
        box->setRange(0, 24 * 3600);
        box->setSuffix(" s");
        box->setValue(value);
        return box;
    };
    auto* from = seconds("from", static_cast<double>(request->fromMs) / 1000.0);
    auto* to = seconds("to", static_cast<double>(request->toMs) / 1000.0);
    form->addRow("From (from the start of the first recording)", from);
    form->addRow("To", to);
    auto* layout = new QComboBox(&dialog);
    layout->setObjectName("layout");
    const bool twoChannels = player_.GetVideoPinCount() >= 2;
    layout->addItem("Front", static_cast<int>(clip::ClipLayout::Front));
    if (twoChannels) {
        layout->addItem("Rear", static_cast<int>(clip::ClipLayout::Rear));
        layout->addItem("Side by side", static_cast<int>(clip::ClipLayout::SideBySide));
        layout->addItem("Rear inset in the front picture", static_cast<int>(clip::ClipLayout::RearInset));
    }
    layout->setCurrentIndex(std::max(0, layout->findData(static_cast<int>(request->layout))));
    form->addRow("Layout", layout);
    auto* overlay = new QCheckBox("Date and time, speed and coordinates burned in", &dialog);
    overlay->setObjectName("overlay");
    form->addRow("Overlay", overlay);
    auto* sound = new QCheckBox("Sound", &dialog);
    sound->setObjectName("sound");
    sound->setChecked(true);
    form->addRow("", sound);
    auto* gpx = new QCheckBox("GPX", &dialog);
    auto* kml = new QCheckBox("KML", &dialog);
    auto* csv = new QCheckBox("CSV", &dialog);
    auto* sidecars = new QHBoxLayout;
    for (QCheckBox* box : {gpx, kml, csv}) {
        box->setObjectName(box->text().toLower());
        sidecars->addWidget(box);
    }
    form->addRow("Track files of the range", sidecars);
    QString folder = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    if (folder.isEmpty()) folder = QDir::homePath();
    const QString stem = QFileInfo(QString::fromStdString(request->recordings.front())).completeBaseName();
    auto* output = new QLineEdit(folder + "/" + stem + QString("_clip_%1s.mp4").arg(request->fromMs / 1000), &dialog);
    output->setObjectName("output");
    auto* browse = new QPushButton("Browse...", &dialog);
    auto* outputRow = new QHBoxLayout;
    outputRow->addWidget(output, 1);
    outputRow->addWidget(browse);
    form->addRow("Save as", outputRow);
    connect(browse, &QPushButton::clicked, &dialog, [&] {
        const QString chosen = QFileDialog::getSaveFileName(&dialog, "Export clip", output->text(), "MP4 video (*.mp4)");
        if (!chosen.isEmpty()) output->setText(chosen.endsWith(".mp4", Qt::CaseInsensitive) ? chosen : chosen + ".mp4");
    });
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setText("Export");
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        if (to->value() <= from->value() || output->text().trimmed().isEmpty()) return;
        dialog.accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    if (dialog.exec() == QDialog::Accepted) {
        request->fromMs = static_cast<std::int64_t>(std::llround(from->value() * 1000));
        request->toMs = static_cast<std::int64_t>(std::llround(to->value() * 1000));
        request->layout = static_cast<clip::ClipLayout>(layout->currentData().toInt());
        request->overlay = overlay->isChecked();
        request->sound = sound->isChecked();
        request->output = output->text().trimmed().toStdString();
        const std::string base = request->output.substr(0, request->output.size() - (QString::fromStdString(request->output)
                                                                                          .endsWith(".mp4", Qt::CaseInsensitive)
                                                                                      ? 4
                                                                                      : 0));
        if (gpx->isChecked()) request->gpx = base + ".gpx";
        if (kml->isChecked()) request->kml = base + ".kml";
        if (csv->isChecked()) request->csv = base + ".csv";
        // The suggested folder (the user's videos) may not exist yet.
        QDir().mkpath(QFileInfo(output->text().trimmed()).absolutePath());
        RunClipExport(*request);
    }
    if (resume && !closing_) ResumePlayback();
}

}  // namespace kx
