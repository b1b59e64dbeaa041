// The monitor window as the user sees it: pictures and tooltips on its three glyph buttons, and
// a grey list in a white fixed-pitch font under readable column headers.
#include "tests/support/editor_fixture.h"

#include "dialogs/monitor.h"

#include <QFontInfo>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>

#include <cmath>
#include <set>

namespace {

using MonitorWindow = testsupport::EditorTest;

// The contrast of two colours as the accessibility guidelines measure it (1 .. 21).
double contrast(const QColor& a, const QColor& b) {
    auto luminance = [](const QColor& c) {
        auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST_F(MonitorWindow, GlyphButtonsShowPicturesAndTooltips) {
    Form16->Show();
    std::set<qint64> pictures;
    std::set<QString> tips;
    for (TBitBtn* b : {Form16->BitBtn1, Form16->BitBtn2, Form16->BitBtn3}) {
        auto* button = qobject_cast<QPushButton*>(b->widget());
        ASSERT_NE(button, nullptr) << b->Name;
        EXPECT_FALSE(button->icon().isNull()) << b->Name;
        EXPECT_FALSE(button->icon().pixmap(16, 16).isNull()) << b->Name;
        EXPECT_FALSE(button->toolTip().isEmpty()) << b->Name;
        pictures.insert(button->icon().pixmap(16, 16).toImage().cacheKey());
        tips.insert(button->toolTip());
    }
    // Clear, pause and resume each look and read differently.
    EXPECT_EQ(tips.size(), 3u);
    EXPECT_EQ(pictures.size(), 3u);
    Form16->Hide();
}

TEST_F(MonitorWindow, ListIsGreyWithAWhiteFixedPitchFontAndReadableHeaders) {
    Form16->Show();
    auto* list = qobject_cast<QTreeWidget*>(Form16->ListView1->widget());
    ASSERT_NE(list, nullptr);
    Form16->ListView1->AddItem("41 42 ", {"AB"});

    const QPalette rows = list->viewport()->palette();
    EXPECT_EQ(rows.color(QPalette::Base), QColor(128, 128, 128));
    EXPECT_EQ(rows.color(QPalette::Text), QColor(255, 255, 255));
    EXPECT_TRUE(QFontInfo(list->font()).fixedPitch()) << QFontInfo(list->font()).family().toStdString();

    const QPalette header = list->header()->palette();
    EXPECT_GE(contrast(header.color(QPalette::ButtonText), header.color(QPalette::Button)), 4.5);
    EXPECT_GE(contrast(header.color(QPalette::WindowText), header.color(QPalette::Window)), 4.5);
    Form16->Hide();
}

} // namespace
