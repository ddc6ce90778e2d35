// The Open picker: what it returns for the selections a user makes, the files it lists, and the
// history of places it keeps in viewer.ini.

#include "ViewerFixture.h"

#include "viewer/CFolderPickerDlg.h"
#include "viewer/ViewerSettings.h"

#include <QComboBox>
#include <QFileSystemModel>
#include <QItemSelectionModel>
#include <QTreeView>

#include <fstream>

namespace kx::test {
namespace {

namespace fs = std::filesystem;

void Touch(const fs::path& path) { std::ofstream(path) << "x"; }

// The names the view lists in its folder, once the model has read it.
QStringList Listed(CFolderPickerDlg& picker, int expected) {
    QFileSystemModel* model = picker.Model();
    const QModelIndex root = picker.View()->rootIndex();
    if (!QTest::qWaitFor([&] { return model->rowCount(root) >= expected; }, 5000))
        ADD_FAILURE() << "the picker listed fewer than " << expected << " entries in "
                      << model->filePath(root).toStdString() << " (root valid " << root.isValid() << ", rows "
                      << model->rowCount(root) << ")";
    QStringList names;
    for (int r = 0; r < model->rowCount(root); ++r) names << model->fileName(model->index(r, 0, root));
    names.sort();
    return names;
}

void Select(CFolderPickerDlg& picker, const QStringList& names) {
    QFileSystemModel* model = picker.Model();
    for (const QString& name : names) {
        const QModelIndex index = model->index(picker.Folder() + "/" + name);
        ASSERT_TRUE(index.isValid()) << name.toStdString();
        picker.View()->selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
}

TEST_F(ViewerTest, ThePickerReturnsWhatIsSelectedAndRemembersWhereItWas) {
    const fs::path trip = fs::path(dir_ / "trip");
    fs::create_directories(trip / "day2");
    Touch(trip / "a.avi");
    Touch(trip / "b.AVI");
    Touch(trip / "c.mp4");
    Touch(trip / "notes.txt");
    const QString folder = QString::fromStdString(trip.string());

    struct Case {
        const char* what;
        QStringList select;
        QString path;
        QStringList items;
    };
    const Case cases[] = {
        {"nothing: the folder shown", {}, folder, {folder}},
        {"one folder: that folder", {"day2"}, folder + "/day2", {folder + "/day2"}},
        {"files: the folder and the files", {"c.mp4", "a.avi"}, folder, {folder + "/a.avi", folder + "/c.mp4"}},
        {"a file and a folder", {"day2", "b.AVI"}, folder, {folder + "/b.AVI", folder + "/day2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CFolderPickerDlg picker(nullptr, {}, folder);
        // Recordings of every listed kind and folders; other files are left out.
        EXPECT_EQ(Listed(picker, 4), QStringList({"a.avi", "b.AVI", "c.mp4", "day2"}));
        Select(picker, c.select);
        picker.accept();
        EXPECT_EQ(picker.result(), QDialog::Accepted);
        EXPECT_EQ(picker.ChosenPath(), c.path);
        EXPECT_EQ(picker.ChosenItems(), c.items);
    }

    // The next picker without a start place opens where the last choice was made, and the
    // history box lists it first.
    EXPECT_EQ(PickerHistory().front(), folder);
    CFolderPickerDlg again(nullptr, {});
    EXPECT_EQ(again.Folder(), folder);
    EXPECT_EQ(again.HistoryBox()->itemText(0), folder);
}

TEST_F(ViewerTest, ThePickerHistoryKeepsTenPlacesOnceEachNewestFirst) {
    for (int i = 0; i < 12; ++i) RememberPickerPlace(QString("/place/%1").arg(i));
    RememberPickerPlace("/place/5");
    const QStringList history = PickerHistory();
    ASSERT_EQ(history.size(), 10);
    EXPECT_EQ(history.front(), "/place/5");
    EXPECT_EQ(history.count("/place/5"), 1);
    EXPECT_EQ(history.at(1), "/place/11");
    EXPECT_FALSE(history.contains("/place/1"));  // the oldest went
    // It lives in the viewer's own settings file, not in the camera's options.
    EXPECT_TRUE(fs::exists(fs::path(dir_ / "config") / "kx480-viewer" / "viewer.ini"));
}

}  // namespace
}  // namespace kx::test
