#pragma once
// The Open command's picker: a folder view where folders and recordings can be chosen one by
// one or several at once, the mounted cards beside it, and a history of the last ten places
// (kept in viewer.ini). It starts in the last place used.
//
// What it returns is one chosen path and the chosen items: with nothing selected, the folder
// shown (path and only item); with one folder selected, that folder; otherwise the folder shown
// as the path and the selected files and folders as the items.

#include <QDialog>
#include <QString>
#include <QStringList>

#include <vector>

class QComboBox;
class QFileSystemModel;
class QListWidget;
class QTreeView;

namespace kx {

class CFolderPickerDlg : public QDialog {
    Q_OBJECT
public:
    struct Card {
        QString label;  // what the list shows
        QString root;   // the mount point or card image the source knows it by
    };

    // `start` empty: the newest place of the history, else the home folder.
    CFolderPickerDlg(QWidget* parent, std::vector<Card> cards, const QString& start = {});

    // The folder the view shows.
    QString Folder() const { return folder_; }
    void SetFolder(const QString& folder);

    QString ChosenPath() const { return chosenPath_; }
    QStringList ChosenItems() const { return chosenItems_; }

    QTreeView* View() const { return view_; }
    QFileSystemModel* Model() const { return model_; }
    QComboBox* HistoryBox() const { return history_; }
    QListWidget* CardList() const { return cards_; }

    void accept() override;

private:
    void ChooseCard(int row, bool accept);

    std::vector<Card> cardPlaces_;
    QString folder_;
    QString chosenPath_;
    QStringList chosenItems_;
    QFileSystemModel* model_ = nullptr;
    QTreeView* view_ = nullptr;
    QComboBox* history_ = nullptr;
    QListWidget* cards_ = nullptr;
};

}  // namespace kx
