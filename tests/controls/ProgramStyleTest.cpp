// What Qt draws itself in the program's style: message boxes and drop-down lists show light
// text on a dark background, never near-white on white.

#include "controls/ProgramStyle.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

#include <map>

namespace {

int Luminance(QRgb c) { return (qRed(c) * 299 + qGreen(c) * 587 + qBlue(c) * 114) / 1000; }

// The luminance of the picture's most common colour (its background) and the largest
// difference any pixel has from it (its text).
std::pair<int, int> BackgroundAndContrast(const QImage& picture) {
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    std::map<QRgb, int> counts;
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x) ++counts[rgb.pixel(x, y)];
    QRgb background = 0;
    int most = 0;
    for (const auto& [colour, n] : counts)
        if (n > most) most = n, background = colour;
    int contrast = 0;
    for (const auto& [colour, n] : counts) contrast = std::max(contrast, std::abs(Luminance(colour) - Luminance(background)));
    return {Luminance(background), contrast};
}

TEST(ProgramStyle, MessageBoxesAndDropDownListsShowLightTextOnDark) {
    kx::ApplyProgramStyle(*qApp);

    QMessageBox box(QMessageBox::NoIcon, "KX480 Viewer", "The SD card has been formatted.", QMessageBox::Ok);
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    const auto [boxBackground, boxContrast] = BackgroundAndContrast(box.grab().toImage());
    EXPECT_LT(boxBackground, 100);
    EXPECT_GT(boxContrast, 120);

    QComboBox combo;
    combo.addItems({"Level 1", "Level 2", "Level 3"});
    combo.resize(150, 20);
    combo.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&combo));
    combo.showPopup();
    QAbstractItemView* popup = combo.view();
    ASSERT_TRUE(QTest::qWaitFor([&] { return popup->isVisible(); }, 2000));
    const auto [listBackground, listContrast] = BackgroundAndContrast(popup->grab().toImage());
    EXPECT_LT(listBackground, 100);
    EXPECT_GT(listContrast, 120);
    combo.hidePopup();
}

}  // namespace
