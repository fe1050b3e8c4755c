// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#include "window_fixture.h"

#include "ui/mylabel.h"

#include <QApplication>
#include <QChartView>
#include <QDateEdit>
#include <QGroupBox>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTabWidget>

#include <ostream>
#include <string>
#include <vector>

namespace {

// A dark desktop as Qt themes make it, set on the application before the window exists.
QPalette DarkPalette()
{
    QPalette p;
    const QColor face(53, 53, 53), field(42, 42, 42), text(Qt::white), greyed(127, 127, 127);
    p.setColor(QPalette::Window, face);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, field);
    p.setColor(QPalette::AlternateBase, QColor(66, 66, 66));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, face);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::Light, QColor(80, 80, 80));
    p.setColor(QPalette::Midlight, QColor(66, 66, 66));
    p.setColor(QPalette::Mid, QColor(44, 44, 44));
    p.setColor(QPalette::Dark, QColor(35, 35, 35));
    p.setColor(QPalette::Shadow, QColor(20, 20, 20));
    p.setColor(QPalette::Highlight, QColor(42, 130, 218));
    p.setColor(QPalette::HighlightedText, Qt::black);
    // QPalette::setColor without a group sets every colour group, so the greyed text and the
    // face-coloured Base are written into the Disabled group only after the other roles are set.
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, greyed);
    p.setColor(QPalette::Disabled, QPalette::Base, face);
    return p;
}

// One run of the readability test: name labels the generated test and each failure message, and
// dark chooses whether DarkPalette replaces the application palette.
struct PaletteCase {
    const char *name;
    bool dark;
};

// Lets googletest print a parameter readably, as in "Dark palette".
std::ostream &operator<<(std::ostream &os, const PaletteCase &c)
{
    return os << c.name << " palette";
}

class Readability : public WindowTest, public testing::WithParamInterface<PaletteCase> {
protected:
    // The desktop palette is saved before anything changes it, so that TearDown can put it back
    // and a later Default run measures the desktop's own colours again.
    void SetUp() override
    {
        desktop_ = QApplication::palette();
        if (GetParam().dark)
            QApplication::setPalette(DarkPalette());
        WindowTest::SetUp();
    }

    void TearDown() override
    {
        // The window goes first, then the palette it was built under is restored.
        WindowTest::TearDown();
        QApplication::setPalette(desktop_);
    }

private:
    QPalette desktop_;
};

// A piece of text as drawn: its background is the most common colour of the
// area, its text the pixel that stands out most from that.
struct Reading {
    // If no pixel beats a contrast of 1 against the background, text stays 0 and contrast stays 1.
    QRgb text = 0;
    QRgb background = 0;
    double contrast = 1;
};

// Clipping the area to the image means pixels outside are never read; an area wholly outside gives
// the default Reading. Alpha is forced opaque so one colour counts once whatever its alpha. Strict
// comparisons keep the first winner found in hash order. For example, with 70 white, 25 black and
// 5 anti-aliased grey pixels, white becomes the background, and the text is whichever colour has
// the highest Contrast against white.
Reading Read(const QImage &image, const QRect &area)
{
    QHash<QRgb, int> counts;
    const QRect inside = area & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            ++counts[image.pixel(x, y) | 0xFF000000u];
    Reading r;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most)
            most = it.value(), r.background = it.key();
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (Contrast(it.key(), r.background) > r.contrast)
            r.contrast = Contrast(it.key(), r.background), r.text = it.key();
    return r;
}

// A region to measure: what names it in failures, area is in form coordinates, and least is the
// lowest contrast ratio accepted.
struct Text {
    std::string what;
    QRect area; // in the window
    double least;
};

// Gives the colour as a "#rrggbb" name for failure messages; the alpha is not shown.
std::string Hex(QRgb c)
{
    return QColor(c).name().toStdString();
}

// Every input text and result at 4.5:1 or better against its field, every
// caption at 4:1 or better against the face, under the desktop's palette and
// under a dark one: the worked example typed in, so that every field holds text.
TEST_P(Readability, TextsAndCaptionsStandOutFromTheirBackground)
{
    TMainForm &f = Form();
    EnterInputs("100", "100", "30");
    Type(f.EditVol, "25");
    ASSERT_EQ(f.EditOptPrice->text(), "3.0015");
    Focus(f.Chart3); // no focus frame on a field measured

    // Moves a widget-local rectangle into form coordinates by mapping its top-left corner; the
    // size is kept.
    const auto in = [&f](const QWidget *w, const QRect &r) { return QRect(w->mapTo(&f, r.topLeft()), r.size()); };
    std::vector<Text> texts;
    for (QLineEdit *field : {f.EditLife, f.EditDividend, f.EditRate, f.EditSecurityPrice, f.EditStrike, f.EditVol,
                             f.EditOptPrice, f.EditDelta, f.EditGamma, f.EditTheta, f.EditVega})
        texts.push_back({field->objectName().toStdString(), in(field, field->rect().adjusted(3, 3, -3, -3)), 4.5});
    for (QDateEdit *picker : {f.CalculationDate, f.ExpirationDate}) // left of the drop-down button
        texts.push_back({picker->objectName().toStdString(), in(picker, picker->rect().adjusted(2, 2, -22, -2)), 4.5});
    for (QLabel *label : std::initializer_list<QLabel *>{f.Label1, f.Label2, f.Label3, f.Label4, f.Label5, f.Label6, f.Label7, f.Label8, f.Label9,
                          f.Label10, f.Label11, f.Label12, f.Label13, f.website, f.LabelAdvCalc})
        texts.push_back({label->objectName().toStdString(), in(label, label->rect()), 4});
    for (QGroupBox *group : {f.GroupBoxExpDate, f.GroupBox_CallPut, f.GroupBox1}) // the title's strip
        texts.push_back({group->objectName().toStdString(),
                         in(group, QRect(4, 0, group->width() - 8, group->fontMetrics().height())), 4});
    for (QRadioButton *button : {f.RadioButtonCall, f.RadioButtonPut}) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        // The contents rectangle leaves out the round indicator, so only the caption is measured.
        const QRect label = button->style()->subElementRect(QStyle::SE_RadioButtonContents, &option, button);
        texts.push_back({button->objectName().toStdString(), in(button, label), 4});
    }
    texts.push_back({"tab caption", in(f.PageControl->tabBar(), f.PageControl->tabBar()->tabRect(0).adjusted(3, 3, -3, -3)), 4});
    texts.push_back({"ButtonClose", in(f.ButtonClose, f.ButtonClose->rect().adjusted(3, 3, -3, -3)), 4});

    // With the sizes equal, the form coordinates from in() index the image pixels directly.
    const QImage window = f.grab().toImage();
    ASSERT_EQ(window.size(), f.size()) << "one image pixel per window pixel";
    for (const Text &t : texts) {
        const Reading r = Read(window, t.area);
        EXPECT_GE(r.contrast, t.least) << GetParam().name << ": " << t.what << " in " << Hex(r.text) << " on "
                                       << Hex(r.background);
    }
}

// The third argument names each instance after its case, so the suite's tests end in /Default and
// /Dark.
INSTANTIATE_TEST_SUITE_P(Palettes, Readability,
                         testing::Values(PaletteCase{"Default", false}, PaletteCase{"Dark", true}),
                         [](const testing::TestParamInfo<PaletteCase> &info) { return info.param.name; });

} // namespace
