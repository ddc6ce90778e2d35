#include "viewer/CFolderPickerDlg.h"

#include "core/LanguageTable.h"
#include "core/StringIds.h"
#include "viewer/ViewerSettings.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QTreeView>
#include <QVBoxLayout>

namespace kx {

namespace {

QString Text(int number, const char* fallback) {
    const auto text = LanguageString(number);
    return text ? QString::fromStdString(*text) : QString::fromUtf8(fallback);
}

// The kinds of file the sources list.
const QStringList kRecordingPatterns = {"*.avi", "*.mp4", "*.mov", "*.mkv"};

}  // namespace

CFolderPickerDlg::CFolderPickerDlg(QWidget* parent, std::vector<Card> cards, const QString& start)
    : QDialog(parent), cardPlaces_(std::move(cards)) {
    setWindowTitle(Text(kStrTipOpen, "Open"));
    resize(760, 480);

    history_ = new QComboBox(this);
    history_->setEditable(true);
    history_->setInsertPolicy(QComboBox::NoInsert);
    const QStringList places = PickerHistory();
    history_->addItems(places);
    auto* up = new QPushButton(style()->standardIcon(QStyle::SP_FileDialogToParent), QString(), this);
    up->setToolTip(QStringLiteral(".."));

    cards_ = new QListWidget(this);
    for (const Card& card : cardPlaces_) cards_->addItem(card.label);
    cards_->setMaximumWidth(200);

    model_ = new QFileSystemModel(this);
    // No QDir::Readable here: with it the model lists nothing until permissions are gathered.
    model_->setFilter(QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot);
    model_->setNameFilters(kRecordingPatterns);
    model_->setNameFilterDisables(false);  // other files are left out, not greyed
    view_ = new QTreeView(this);
    view_->setModel(model_);
    view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setRootIsDecorated(false);
    view_->setItemsExpandable(false);
    view_->setSortingEnabled(true);
    view_->sortByColumn(0, Qt::AscendingOrder);
    view_->header()->setSectionResizeMode(0, QHeaderView::Stretch);

    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(Text(kStrButtonOk, "OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(Text(kStrButtonCancel, "Cancel"), QDialogButtonBox::RejectRole);

    auto* top = new QHBoxLayout;
    top->addWidget(history_, 1);
    top->addWidget(up);
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(Text(kStrSetGroupCard, "SD card"), this));
    left->addWidget(cards_, 1);
    auto* middle = new QHBoxLayout;
    middle->addLayout(left);
    middle->addWidget(view_, 1);
    auto* whole = new QVBoxLayout(this);
    whole->addLayout(top);
    whole->addLayout(middle, 1);
    whole->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &CFolderPickerDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CFolderPickerDlg::reject);
    connect(up, &QPushButton::clicked, this, [this] {
        QDir dir(folder_);
        if (dir.cdUp()) SetFolder(dir.absolutePath());
    });
    connect(history_, &QComboBox::activated, this, [this](int index) { SetFolder(history_->itemText(index)); });
    connect(history_->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        const QString typed = history_->lineEdit()->text();
        if (QFileInfo(typed).isDir()) SetFolder(typed);
    });
    connect(view_, &QTreeView::activated, this, [this](const QModelIndex& index) {
        if (model_->isDir(index)) SetFolder(model_->filePath(index));
        else accept();
    });
    connect(cards_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { ChooseCard(cards_->row(item), false); });
    connect(cards_, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { ChooseCard(cards_->row(item), true); });

    QString first = start;
    if (first.isEmpty())
        for (const QString& place : places)
            if (QFileInfo(place).isDir()) {
                first = place;
                break;
            }
    if (first.isEmpty() || !QFileInfo(first).isDir()) first = QDir::homePath();
    SetFolder(first);
}

void CFolderPickerDlg::SetFolder(const QString& folder) {
    folder_ = QDir(folder).absolutePath();
    // The model reads (and watches) the folder it is rooted at, whether or not the view has
    // been shown yet.
    view_->setRootIndex(model_->setRootPath(folder_));
    view_->clearSelection();
    history_->setEditText(QDir::toNativeSeparators(folder_));
}

void CFolderPickerDlg::ChooseCard(int row, bool acceptNow) {
    if (row < 0 || row >= static_cast<int>(cardPlaces_.size())) return;
    const QString root = cardPlaces_[static_cast<std::size_t>(row)].root;
    if (QFileInfo(root).isDir()) SetFolder(root);
    if (!acceptNow) return;
    // A card is loaded as itself: its root (or image) is the path and the only item.
    chosenPath_ = root;
    chosenItems_ = {root};
    RememberPickerPlace(root);
    QDialog::accept();
}

void CFolderPickerDlg::accept() {
    QStringList selected;
    for (const QModelIndex& index : view_->selectionModel()->selectedRows(0)) selected << model_->filePath(index);
    selected.sort();
    if (selected.isEmpty()) {
        chosenPath_ = folder_;
        chosenItems_ = {folder_};
    } else if (selected.size() == 1 && QFileInfo(selected.front()).isDir()) {
        chosenPath_ = selected.front();
        chosenItems_ = selected;
    } else {
        chosenPath_ = folder_;
        chosenItems_ = selected;
    }
    RememberPickerPlace(QFileInfo(chosenPath_).isDir() ? chosenPath_ : folder_);
    QDialog::accept();
}

}  // namespace kx
