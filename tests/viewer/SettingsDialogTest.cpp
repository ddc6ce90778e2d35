// The settings dialog over a card folder: reading the camera's files when a card is picked,
// writing them back on OK (the clock only with its box checked), the viewer options, and the
// main window's follow-up.

#include "TempDir.h"
#include "ViewerFixture.h"
#include "core/LanguageTable.h"
#include "core/StringIds.h"
#include "core/ViewerOptions.h"
#include "controls/CDvButtonCtrl.h"
#include "controls/CDvListCtrl.h"
#include "controls/CSkinVerticleScrollbar.h"
#include "card/ui/CFileInfoView.h"
#include "settings/SetupFile.h"
#include "settings/ui/CSettingDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPixmap>
#include <QIcon>
#include <QLineEdit>
#include <QSlider>
#include <QTimer>

#include <fstream>
#include <map>
#include <sstream>

namespace kx::test {
namespace {

namespace fs = std::filesystem;

QString Text(int number) {
    const auto text = LanguageString(number);
    return text ? QString::fromStdString(*text) : QString();
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class SettingsDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        TheViewerOptions() = ViewerOptions{};
        fs::create_directories(card_);
        settings::CameraSettings values;
        values.modelName = "KX480";
        settings::ApplyCameraDefaults(values);
        values.triggerIndex = 5;
        values.volt24 = true;
        values.cutOffIndex = 6;
        values.softwareVersion = "V2.3";
        ASSERT_TRUE(settings::WriteSetupFile(card_ + "/setup.cfg", values));
        std::ofstream(card_ + "/time.cfg", std::ios::binary) << "24/03/07\r\n09/05/00\r\n";
        setup_ = ReadFile(card_ + "/setup.cfg");
    }

    CardMaintenanceHooks Hooks() {
        CardMaintenanceHooks hooks;
        hooks.list = [this] { return std::vector<SettingsCard>{{"KX480(" + card_ + ")", card_, nullptr}}; };
        return hooks;
    }

    std::string Options() { return ReadFile(dir_ / "config/kx480-viewer/option.ini"); }

    TempDir dir_;
    ScopedEnv config_{"XDG_CONFIG_HOME", dir_ / "config"};
    std::string card_ = dir_ / "card";
    std::string setup_;
};

TEST_F(SettingsDialogTest, OkWithoutACardAsksAndWritesOnlyTheViewerOptions) {
    CSettingDlg dialog(nullptr, Hooks());
    EXPECT_EQ(dialog.size(), QSize(900, 650));
    EXPECT_EQ(dialog.Combo(CSettingDlg::kModelList)->currentIndex(), 0);
    EXPECT_EQ(dialog.Combo(CSettingDlg::kCardList)->count(), 1);
    EXPECT_EQ(dialog.Combo(CSettingDlg::kCardList)->currentIndex(), -1);
    // Camera defaults stand until a card is picked; the clock lists are off.
    EXPECT_EQ(dialog.Combo(CSettingDlg::kTriggerList)->currentIndex(), 3);
    EXPECT_EQ(dialog.Combo(CSettingDlg::kCutOffList)->currentText(), "11.9V");
    EXPECT_FALSE(dialog.Combo(CSettingDlg::kYear)->isEnabled());

    static_cast<QLineEdit*>(dialog.Control(CSettingDlg::kFolderEdit))->setText(QString::fromStdString(dir_ / "shots"));
    static_cast<QSlider*>(dialog.Control(CSettingDlg::kPlaySlider))->setValue(7);
    EXPECT_EQ(static_cast<QLabel*>(dialog.Control(CSettingDlg::kPlayText))->text(), "7");
    static_cast<QCheckBox*>(dialog.Control(CSettingDlg::kMirrorCheck))->setChecked(true);

    std::vector<QString> asked;
    dialog.SetQuestion([&](const QString& text) {
        asked.push_back(text);
        return asked.size() > 1;  // Cancel first, then OK
    });
    dialog.OnOk();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_TRUE(Options().empty());
    dialog.OnOk();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].toStdString(), LanguageString(kStrMsgNoCardSelected).value_or("?"));
    const std::string options = Options();
    EXPECT_NE(options.find("SAVE_DIRECTORY=" + (dir_ / "shots") + "\r\n"), std::string::npos) << options;
    EXPECT_NE(options.find("PLAY_VALUE=7\r\n"), std::string::npos);
    EXPECT_NE(options.find("REAR_MIRROR=1\r\n"), std::string::npos);
    EXPECT_NE(options.find("MODEL=0\r\n"), std::string::npos);
    EXPECT_EQ(ReadFile(card_ + "/setup.cfg"), setup_);
    EXPECT_EQ(ReadFile(card_ + "/time.cfg"), "24/03/07\r\n09/05/00\r\n");
}

TEST_F(SettingsDialogTest, PickingACardReadsItsFilesAndOkWritesThemBack) {
    CSettingDlg dialog(nullptr, Hooks());
    dialog.Combo(CSettingDlg::kCardList)->setCurrentIndex(0);
    EXPECT_EQ(dialog.SetupPath(), card_ + "/setup.cfg");
    EXPECT_EQ(dialog.Combo(CSettingDlg::kTriggerList)->currentIndex(), 5);
    EXPECT_TRUE(static_cast<QAbstractButton*>(dialog.Control(CSettingDlg::kVolt24))->isChecked());
    EXPECT_EQ(dialog.Combo(CSettingDlg::kCutOffList)->currentText(), "24.4V");
    EXPECT_EQ(dialog.Combo(CSettingDlg::kYear)->currentText(), "2024");
    EXPECT_EQ(dialog.Combo(CSettingDlg::kMinute)->currentText(), "05");

    // Back to 12 V: the cut-off list is rebuilt and keeps its place.
    dialog.OnVoltage(false);
    EXPECT_EQ(dialog.Combo(CSettingDlg::kCutOffList)->currentText(), "12.5V");
    dialog.Combo(CSettingDlg::kQualityList)->setCurrentIndex(0);
    dialog.OnOk();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    settings::CameraSettings written;
    written.modelName = "KX480";
    ASSERT_TRUE(settings::ReadSetupFile(card_ + "/setup.cfg", written));
    EXPECT_EQ(written.qualityIndex, 0);
    EXPECT_FALSE(written.volt24);
    EXPECT_EQ(written.cutOffIndex, 6);
    EXPECT_EQ(written.softwareVersion, "V2.3");
    // The clock box was not checked: time.cfg stays as it was.
    EXPECT_EQ(ReadFile(card_ + "/time.cfg"), "24/03/07\r\n09/05/00\r\n");

    CSettingDlg again(nullptr, Hooks());
    again.Combo(CSettingDlg::kCardList)->setCurrentIndex(0);
    static_cast<QCheckBox*>(again.Control(CSettingDlg::kTimeCheck))->setChecked(true);
    EXPECT_TRUE(again.Combo(CSettingDlg::kYear)->isEnabled());
    again.Combo(CSettingDlg::kYear)->setCurrentText("2030");
    again.Combo(CSettingDlg::kMonth)->setCurrentText("12");
    again.Combo(CSettingDlg::kDay)->setCurrentText("31");
    again.Combo(CSettingDlg::kHour)->setCurrentText("23");
    again.Combo(CSettingDlg::kMinute)->setCurrentText("59");
    again.Combo(CSettingDlg::kSecond)->setCurrentText("59");
    again.OnOk();
    EXPECT_EQ(ReadFile(card_ + "/time.cfg"), "30/12/31\r\n23/59/59\r\n");
}

TEST_F(SettingsDialogTest, ACameraFileThatCannotBeReadGivesTheDefaults) {
    fs::remove(card_ + "/setup.cfg");
    CSettingDlg dialog(nullptr, Hooks());
    dialog.Combo(CSettingDlg::kTriggerList)->setCurrentIndex(6);
    dialog.Combo(CSettingDlg::kCardList)->setCurrentIndex(0);
    EXPECT_EQ(dialog.Combo(CSettingDlg::kTriggerList)->currentIndex(), 3);
    // The failed read leaves the viewer's own options alone; the next Defaults press resets them
    // as it always does (the failure does not outlive the read).
    EXPECT_EQ(static_cast<QLineEdit*>(dialog.Control(CSettingDlg::kFolderEdit))->text(), "");
    static_cast<QLineEdit*>(dialog.Control(CSettingDlg::kFolderEdit))->setText("/kept");
    static_cast<QSlider*>(dialog.Control(CSettingDlg::kPlaySlider))->setValue(8);
    dialog.OnDefaults();
    EXPECT_EQ(static_cast<QLabel*>(dialog.Control(CSettingDlg::kPlayText))->text(), "5");
    EXPECT_NE(static_cast<QLineEdit*>(dialog.Control(CSettingDlg::kFolderEdit))->text(), "/kept");
}

// A card that arrives or goes while the dialog is open changes the card list; the picked card
// stays picked while it is there, and when it goes the camera controls keep their values.
TEST_F(SettingsDialogTest, TheCardListFollowsCardsThatComeAndGoAndTheDialogHasTheIcon) {
    const std::string table = dir_ / "mountinfo";
    std::ofstream(table) << "30 22 8:17 / " << card_ << " rw - vfat /dev/sdb1 rw\n";
    std::vector<SettingsCard> present = {{"KX480(" + card_ + ")", card_, nullptr}};
    CardMaintenanceHooks hooks;
    hooks.list = [&] { return present; };
    hooks.mountTable = table;
    QWidget owner;
    QPixmap mark(16, 16);
    mark.fill(Qt::red);
    owner.setWindowIcon(QIcon(mark));
    CSettingDlg dialog(&owner, hooks);
    EXPECT_FALSE(dialog.windowIcon().isNull());
    QComboBox* cards = dialog.Combo(CSettingDlg::kCardList);
    cards->setCurrentIndex(0);
    EXPECT_EQ(dialog.Combo(CSettingDlg::kTriggerList)->currentIndex(), 5);

    // Another card arrives: listed, and the picked one stays picked without being read again.
    present.insert(present.begin(), SettingsCard{"OTHER(/media/other)", "/media/other", nullptr});
    dialog.CheckMountTable();
    EXPECT_EQ(cards->count(), 1) << "nothing changed in the mount table yet";
    std::ofstream(table, std::ios::app) << "31 22 8:33 / /media/other rw - vfat /dev/sdc1 rw\n";
    dialog.CheckMountTable();
    ASSERT_EQ(cards->count(), 2);
    EXPECT_EQ(cards->currentIndex(), 1);
    EXPECT_EQ(dialog.SetupPath(), card_ + "/setup.cfg");

    // The picked card goes: no card is picked, the controls keep what they show.
    present.pop_back();
    std::ofstream(table) << "31 22 8:33 / /media/other rw - vfat /dev/sdc1 rw\n";
    dialog.CheckMountTable();
    EXPECT_EQ(cards->count(), 1);
    EXPECT_EQ(cards->currentIndex(), -1);
    EXPECT_EQ(dialog.SetupPath(), "");
    EXPECT_EQ(dialog.Combo(CSettingDlg::kTriggerList)->currentIndex(), 5);
}

TEST_F(SettingsDialogTest, CaptionsOfTheSettingsTheModelLacksAreThereAndDisabled) {
    TheViewerOptions().modelIndex = 0;
    CSettingDlg dialog(nullptr, Hooks());
    for (int id : {1058, 1076, 1133, 1096, 1097, 1105, 1124, 1125, 1126}) {
        auto* caption = dialog.findChild<QWidget*>(QString::number(id));
        ASSERT_NE(caption, nullptr) << id;
        EXPECT_FALSE(caption->isEnabled()) << id;
        const auto* label = qobject_cast<QLabel*>(caption);
        const auto* group = qobject_cast<QGroupBox*>(caption);
        EXPECT_FALSE(label ? label->text().isEmpty() : group->title().isEmpty()) << id;
    }
    bool snapshotGroup = false;
    for (const QGroupBox* group : dialog.findChildren<QGroupBox*>())
        snapshotGroup |= group->title() == Text(190) && group->geometry().intersects(QRect(126, 434, 288, 23));
    EXPECT_TRUE(snapshotGroup) << "group 190 frames the snapshot folder row";
}

TEST_F(SettingsDialogTest, WithTheSecondLanguageOnlyThreeNotesMoveUp) {
    const auto noteRects = [](int language) {
        TheViewerOptions().languageIndex = language;
        CSettingDlg dialog(nullptr, CardMaintenanceHooks{});
        std::map<QString, QRect> rects;
        for (const char* id : {"1131", "1077", "1074"}) rects[id] = dialog.findChild<QLabel*>(id)->geometry();
        for (const QLabel* label : dialog.findChildren<QLabel*>())
            if (label->text() == Text(154) || label->text() == Text(176)) rects[label->text()] = label->geometry();
        return rects;
    };
    const auto plain = noteRects(0);
    const auto second = noteRects(2);
    ASSERT_EQ(plain.size(), 5u);
    ASSERT_EQ(second.size(), 5u);
    for (const char* id : {"1131", "1077", "1074"}) {
        EXPECT_EQ(second.at(id).top(), plain.at(id).top() - 10) << id;
        EXPECT_EQ(plain.at(id).height(), 19) << id;
        EXPECT_EQ(second.at(id).height(), 29) << id;
    }
    // The trigger and display-off notes stay where they are.
    for (const auto& [key, rect] : plain) {
        if (key.startsWith("10") || key.startsWith("11")) continue;
        EXPECT_EQ(second.at(key), rect) << key.toStdString();
    }
}

TEST_F(SettingsDialogTest, AnotherModelNeitherReadsNorWritesTheCameraFile) {
    TheViewerOptions().modelIndex = 3;
    CSettingDlg dialog(nullptr, Hooks());
    EXPECT_EQ(dialog.Combo(CSettingDlg::kModelList)->currentIndex(), -1);
    EXPECT_TRUE(dialog.Camera().modelName.empty());
    EXPECT_EQ(dialog.Combo(CSettingDlg::kCutOffList)->count(), 5);  // "no cut-off" and four voltages
    dialog.Combo(CSettingDlg::kCardList)->setCurrentIndex(0);
    EXPECT_NE(dialog.Combo(CSettingDlg::kTriggerList)->currentIndex(), 5);
    fs::remove(card_ + "/setup.cfg");
    dialog.OnOk();
    EXPECT_FALSE(fs::exists(card_ + "/setup.cfg"));
    EXPECT_NE(Options().find("MODEL=-1\r\n"), std::string::npos);
}

TEST_F(ViewerTest, SettingsOkReloadsTheTooltipsOfTheMainWindow) {
    EXPECT_EQ(dlg_->Button(cmd::kAbout)->toolTip().toStdString(), LanguageString(kStrTipAbout).value_or("?"));
    bool seen = false;
    QTimer::singleShot(100, [&] {
        auto* settingsDialog = qobject_cast<CSettingDlg*>(QApplication::activeModalWidget());
        seen = settingsDialog != nullptr;
        if (!settingsDialog) return;
        settingsDialog->SetQuestion([](const QString&) { return true; });
        settingsDialog->OnOk();
    });
    dlg_->OnCommand(cmd::kSetting);
    ASSERT_TRUE(seen);
    EXPECT_EQ(dlg_->Button(cmd::kAbout)->toolTip().toStdString(), LanguageString(kStrTipAboutInfo).value_or("?"));
    EXPECT_EQ(dlg_->Button(cmd::kRearMirror)->toolTip().toStdString(), LanguageString(kStrMirrorRear).value_or("?"));
}

}  // namespace
}  // namespace kx::test

namespace kx::test {
namespace {

// Picks the card of `image` in the open settings dialog's card list; false when it is not listed.
bool PickCard(CSettingDlg& dialog, const std::string& image) {
    QComboBox* cards = dialog.Combo(CSettingDlg::kCardList);
    for (int i = 0; i < cards->count(); ++i)
        if (cards->itemText(i).contains(QString::fromStdString(image))) {
            cards->setCurrentIndex(i);
            return true;
        }
    return false;
}

// A card image given without the folder of its first partition: the settings dialog reads and
// writes setup.cfg and time.cfg inside the image, and the card information view finds setup.cfg
// there instead of refusing.
TEST_F(ViewerTest, ACardImageWithoutItsFolderHasItsCameraFilesReadAndWrittenInside) {
    const std::string image = dir_ / "card.img";
    ASSERT_EQ(RunCommand(std::string(KX_PROGRAM_DIR) + "/kx480-tool gen-card " + image +
                         " --size 256M --recordings 1 --seconds 1 2>&1").status, 0);
    const auto onCard = [&](const char* name) {
        return RunCommand("MTOOLS_SKIP_CHECK=1 mtype -i " + image + "@@1048576 ::/" + name + " 2>&1").output;
    };
    ASSERT_EQ(RunCommand("printf '24/03/07\\r\\n09/05/00\\r\\n' > " + dir_ / "time.cfg" +
                         " && MTOOLS_SKIP_CHECK=1 mcopy -o -i " + image + "@@1048576 " + dir_ / "time.cfg" + " ::/time.cfg")
                  .status, 0);
    const std::string setupBefore = onCard("setup.cfg");
    ASSERT_NE(setupBefore.find("KX480"), std::string::npos) << setupBefore;
    dlg_->SetCardImages({{image, ""}});

    bool listed = false;
    QTimer::singleShot(100, [&] {
        auto* settingsDialog = qobject_cast<CSettingDlg*>(QApplication::activeModalWidget());
        if (!settingsDialog) return;
        listed = PickCard(*settingsDialog, image);
        if (!listed) return settingsDialog->reject();
        EXPECT_EQ(settingsDialog->Combo(CSettingDlg::kYear)->currentText(), "2024");
        EXPECT_EQ(settingsDialog->Combo(CSettingDlg::kMinute)->currentText(), "05");
        settingsDialog->Combo(CSettingDlg::kQualityList)->setCurrentIndex(0);
        static_cast<QCheckBox*>(settingsDialog->Control(CSettingDlg::kTimeCheck))->setChecked(true);
        settingsDialog->Combo(CSettingDlg::kYear)->setCurrentText("2030");
        settingsDialog->OnOk();
    });
    dlg_->OnCommand(cmd::kSetting);
    ASSERT_TRUE(listed);
    // Checking the clock box starts from the current time; the year is the one chosen.
    EXPECT_EQ(onCard("time.cfg").rfind("30/", 0), 0u) << onCard("time.cfg");
    const std::string setupAfter = onCard("setup.cfg");
    EXPECT_NE(setupAfter, setupBefore);
    std::ofstream(dir_ / "setup.cfg", std::ios::binary) << setupAfter;
    settings::CameraSettings written;
    written.modelName = "KX480";
    ASSERT_TRUE(settings::ReadSetupFile(dir_ / "setup.cfg", written));
    EXPECT_EQ(written.qualityIndex, 0);

    // The card information view opens (no "setup.cfg was not found").
    const int before = finished_;
    ASSERT_TRUE(dlg_->LoadDrive(image));
    ASSERT_TRUE(WaitFinished(before + 1));
    QString opened;
    QTimer::singleShot(200, [&] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            opened = w->metaObject()->className();
            w->close();
        }
    });
    ShowCardInfo(dlg_.get(), dlg_->Source());
    EXPECT_EQ(opened, "kx::CFileInfoView");
}

TEST_F(ViewerTest, FormattingTheListedCardFromTheSettingsDialogDropsItsListing) {
    const std::string image = dir_ / "card.img";
    const auto made = RunCommand(std::string(KX_PROGRAM_DIR) + "/kx480-tool gen-card " + image +
                                 " --size 256M --recordings 2 --seconds 1 2>&1");
    ASSERT_EQ(made.status, 0) << made.output;
    dlg_->SetCardImages({{image, ""}});
    const int before = finished_;
    ASSERT_TRUE(dlg_->LoadDrive(image));
    ASSERT_TRUE(WaitFinished(before + 1));
    ASSERT_EQ(dlg_->List()->rowCount(), 2);

    std::vector<QString> shown;
    dlg_->SetMessageHandler([&](const QString& text, bool) {
        shown.push_back(text);
        return true;  // Yes to the format
    });
    bool listed = false;
    QTimer::singleShot(100, [&] {
        auto* settingsDialog = qobject_cast<CSettingDlg*>(QApplication::activeModalWidget());
        if (!settingsDialog) return;
        listed = PickCard(*settingsDialog, image);
        if (listed) settingsDialog->OnFormat();
        settingsDialog->reject();
    });
    dlg_->OnCommand(cmd::kSetting);
    ASSERT_TRUE(listed);
    EXPECT_EQ(dlg_->List()->rowCount(), 0);
    EXPECT_NE(dlg_->Player().GetPlayState(), PlayState::Running);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].toStdString(), LanguageString(kStrMsgConfirmFormat).value_or("?"));
    EXPECT_TRUE(shown[1].startsWith(QString::fromStdString(LanguageString(kStrMsgFormatDone).value_or("?"))));
    EXPECT_EQ(shown[2].toStdString(), LanguageString(kStrMsgNoRecordings).value_or("?"));
    // The camera's folders are there again, empty.
    const auto listing = RunCommand(std::string(KX_PROGRAM_DIR) + "/kx480-tool card ls " + image + " NORMAL 2>&1");
    EXPECT_EQ(listing.status, 0) << listing.output;
    EXPECT_EQ(listing.output.find(".avi"), std::string::npos) << listing.output;
}

}  // namespace
}  // namespace kx::test

namespace kx::test {
namespace {

TEST_F(ViewerTest, MergeCopiesThePlayingCardRecordingToTheComputer) {
    const std::string image = dir_ / "card.img";
    ASSERT_EQ(RunCommand(std::string(KX_PROGRAM_DIR) + "/kx480-tool gen-card " + image +
                         " --size 256M --recordings 2 --seconds 1 2>&1")
                  .status,
              0);
    dlg_->SetCardImages({{image, ""}});
    const int before = finished_;
    ASSERT_TRUE(dlg_->LoadDrive(image));
    ASSERT_TRUE(WaitFinished(before + 1));
    ASSERT_TRUE(dlg_->Button(cmd::kMerge)->IsButtonEnabled());

    const std::string target = dir_ / "copy.avi";
    QString suggested;
    QTimer::singleShot(300, [&] {
        auto* picker = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!picker) return;
        suggested = picker->selectedFiles().value(0);
        // The name typed into the dialog's file name box.
        picker->setDirectory(QString::fromStdString(dir_.path()));
        if (auto* name = picker->findChild<QLineEdit*>()) name->setText("copy.avi");
        QMetaObject::invokeMethod(picker, "accept");
    });
    dlg_->OnCommand(cmd::kMerge);
    EXPECT_TRUE(suggested.endsWith("/REC_20240307_090000_2.avi")) << suggested.toStdString();
    // The copy holds the card file's bytes.
    const std::string expected = dir_ / "expected.avi";
    ASSERT_EQ(RunCommand(std::string(KX_PROGRAM_DIR) + "/kx480-tool card cp " + image +
                         " NORMAL/REC_20240307_090000_2.avi " + expected + " 2>&1")
                  .status,
              0);
    ASSERT_TRUE(fs::exists(target));
    EXPECT_EQ(ReadFile(target), ReadFile(expected));
    // The end of the copy says where the file went.
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].toStdString(), LanguageString(kStrMsgCopyDone).value_or("?") + target);
    // Playback paused for the copy goes on.
    EXPECT_EQ(dlg_->Player().GetPlayState(), PlayState::Running);
}

}  // namespace
}  // namespace kx::test
