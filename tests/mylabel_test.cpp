// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#include "ui/mylabel.h"

#include <QApplication>
#include <QEnterEvent>
#include <QFontMetrics>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Yellow is used by none of the face, shade or fill colours these tests give the label, so any
// pixel still this colour after Render is one the label left untouched.
const QColor kBackground(255, 255, 0);
// The caption colour, set as WindowText in MakeLabel; Compose, CountColor and InkRows match it
// exactly, which works only because CrispFont turns antialiasing off.
const QColor kFace(0, 0, 255);
// These are what ToQColor gives for the label's default shade values 8421504 and 16777215, as the
// conversion test checks.
const QColor kGray(128, 128, 128);
const QColor kWhite(255, 255, 255);

// Used only in failure messages; the "?" after the switch covers a value outside the four
// enumerators.
std::string Name(T3DEffect style)
{
    switch (style) {
    case T3DEffect::Normal3d: return "Normal3d";
    case T3DEffect::Resit3d: return "Resit3d";
    case T3DEffect::Raised3d: return "Raised3d";
    case T3DEffect::Shadowed3d: return "Shadowed3d";
    }
    return "?";
}

// Only red, green and blue are printed. The images are Format_RGB32, so alpha carries nothing
// there.
std::string Name(const QColor &color)
{
    return "rgb(" + std::to_string(color.red()) + ", " + std::to_string(color.green()) + ", " +
           std::to_string(color.blue()) + ")";
}

// Without antialiasing a glyph moved by whole pixels covers exactly the moved pixels.
QFont CrispFont(int pixelSize)
{
    // Bold strokes give each glyph more face pixels. The style test requires more than 20 for a
    // single "H".
    QFont font("Liberation Sans");
    font.setBold(true);
    font.setPixelSize(pixelSize);
    // With no antialiasing every pixel is either full ink or untouched, so a shifted copy of the
    // ink covers exactly the shifted pixels and can be compared colour for colour.
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

// The defaults of 60 x 40 pixels and a 20-pixel font matter: the empty-caption and fill tests
// count 60 * 40 pixels. The label has no parent and is never shown; it is drawn only through
// QWidget::render.
std::unique_ptr<TmyLabel3d> MakeLabel(const QString &caption, QSize size = {60, 40}, int pixelSize = 20)
{
    auto label = std::make_unique<TmyLabel3d>();
    label->setFont(CrispFont(pixelSize));
    // Only WindowText changes, so the label's other roles, including the disabled text colour,
    // stay as the application palette has them.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, kFace);
    label->setPalette(palette);
    label->setText(caption);
    label->resize(size);
    return label;
}

// Only what the label paints itself lands on the background.
QImage Render(QWidget &widget)
{
    // The image has the widget's size and starts as solid background, so the label has no frame or
    // window behind it to inherit.
    QImage image(widget.size(), QImage::Format_RGB32);
    image.fill(kBackground);
    // Passing only DrawChildren leaves out DrawWindowBackground, so Qt adds no window background
    // of its own.
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// One copy of the plain ink in `color`, moved dx pixels right and dy pixels down; negative values
// move it left or up.
struct Layer {
    QColor color;
    int dx = 0;
    int dy = 0;
};

// Paints the ink of a plain rendering once per layer, moved and coloured, in order.
QImage Compose(const QImage &plain, const QColor &ink, const std::vector<Layer> &layers)
{
    // The expected image starts as bare background and takes the layers in list order, so a later
    // layer overwrites an earlier one where they overlap; that is how the face, pushed last, ends
    // up on top. Ink moved outside the image is dropped, as clipping would drop it: with dy = -5,
    // ink in row 2 would land in row -3 and is skipped.
    QImage expected(plain.size(), QImage::Format_RGB32);
    expected.fill(kBackground);
    for (const Layer &layer : layers)
        for (int y = 0; y < plain.height(); ++y)
            for (int x = 0; x < plain.width(); ++x)
                if (plain.pixelColor(x, y) == ink && expected.rect().contains(x + layer.dx, y + layer.dy))
                    expected.setPixelColor(x + layer.dx, y + layer.dy, layer.color);
    return expected;
}

// Counts pixels that equal the colour exactly; each comparison adds 0 or 1.
int CountColor(const QImage &image, const QColor &color)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixelColor(x, y) == color;
    return count;
}

// Empty when equal, else the number of differing pixels and the first of them.
std::string Difference(const QImage &actual, const QImage &expected)
{
    // Images of different sizes are reported without walking any pixels.
    if (actual.size() != expected.size())
        return "sizes differ";
    int count = 0;
    std::string first;
    for (int y = 0; y < actual.height(); ++y)
        for (int x = 0; x < actual.width(); ++x)
            if (actual.pixelColor(x, y) != expected.pixelColor(x, y) && count++ == 0)
                first = "at (" + std::to_string(x) + ", " + std::to_string(y) + ") " + Name(actual.pixelColor(x, y)) +
                        " instead of " + Name(expected.pixelColor(x, y));
    // An empty string means equal; the tests compare the result with "".
    return count == 0 ? std::string() : std::to_string(count) + " pixels differ, first " + first;
}

// The rows of ink of one colour, top and bottom; {-1, -1} when there is none.
std::pair<int, int> InkRows(const QImage &image, const QColor &ink)
{
    // Rows are scanned top to bottom, so `top` is set once, at the first row with ink, and
    // `bottom` ends at the last such row. Both stay -1 when the ink colour is absent.
    int top = -1;
    int bottom = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == ink) {
                if (top < 0)
                    top = y;
                bottom = y;
            }
    return {top, bottom};
}

std::pair<int, int> InkColumns(const QImage &image, const QColor &ink)
{
    // QTransform(0, 1, 1, 0, 0, 0) maps (x, y) to (y, x), a transpose. Columns become rows, so
    // InkRows returns the leftmost and rightmost ink columns.
    return InkRows(image.transformed(QTransform(0, 1, 1, 0, 0, 0)), ink);
}

// These are the values a label has straight after construction, before any setter runs.
TEST(Label3dTest, NewLabelHasTheDocumentedValues)
{
    const TmyLabel3d label;
    EXPECT_EQ(label.AStyle3D(), T3DEffect::Normal3d);
    EXPECT_EQ(label.AShadeRightBottom(), 8421504u);
    EXPECT_EQ(label.AShadeLeftTop(), 16777215u);
    EXPECT_EQ(label.AHShadeOffSet(), 5);
    EXPECT_EQ(label.AVShadeOffSet(), -5);
    // The layout format's declared default for AShadeLTSet is true; a new label
    // nevertheless starts false, and only an explicit write makes it true.
    EXPECT_FALSE(label.AShadeLTSet());
    EXPECT_TRUE(label.ShowAccelChar());
    EXPECT_FALSE(label.autoFillBackground()) << "a new label is transparent";
    // Checks the enum's storage size, not its values.
    EXPECT_EQ(sizeof(T3DEffect), 1u);
}

// TColor keeps red in the low byte, green in the middle byte and blue in the high byte, so
// 0x123456 gives red 0x56, green 0x34 and blue 0x12. Values with 0x80000000 set stand for system
// colours and are checked against roles of the application palette.
TEST(Label3dTest, ConvertsColourValuesWithRedInTheLowByte)
{
    // The expected system colours come from the running application's palette, so these rows
    // follow whatever theme the test runs under.
    const QPalette system = QGuiApplication::palette();
    const struct {
        TColor value;
        QColor expected;
    } cases[] = {
        {0x0000FF, QColor(255, 0, 0)},
        {0x00FF00, QColor(0, 255, 0)},
        {0xFF0000, QColor(0, 0, 255)},
        {8421504, kGray},
        {16777215, kWhite},
        {0x123456, QColor(0x56, 0x34, 0x12)},
        {0x80000005, system.color(QPalette::Active, QPalette::Base)},
        {0x80000008, system.color(QPalette::Active, QPalette::Text)},
        {0x8000000F, system.color(QPalette::Active, QPalette::Button)},
        {0x80000011, system.color(QPalette::Disabled, QPalette::Text)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ToQColor(c.value), c.expected) << "value 0x" << std::hex << c.value;
}

// Each Qt property must reach the same state its getter reports. setProperty returns true only
// when the property exists and the value converts to its type.
TEST(Label3dTest, PropertiesReadAndWriteThroughTheirSetters)
{
    TmyLabel3d label;
    EXPECT_TRUE(label.setProperty("AStyle3D", QVariant::fromValue(T3DEffect::Raised3d)));
    EXPECT_EQ(label.AStyle3D(), T3DEffect::Raised3d);
    // A string holding an enumerator's name converts to the enum value through Qt's property
    // system.
    EXPECT_TRUE(label.setProperty("AStyle3D", "Shadowed3d")) << "the style's names are known by name";
    EXPECT_EQ(label.AStyle3D(), T3DEffect::Shadowed3d);
    EXPECT_TRUE(label.setProperty("AShadeRightBottom", QVariant::fromValue<TColor>(0x0000FF)));
    EXPECT_EQ(label.AShadeRightBottom(), 0x0000FFu);
    EXPECT_TRUE(label.setProperty("AShadeLeftTop", QVariant::fromValue<TColor>(0x00FF00)));
    EXPECT_EQ(label.AShadeLeftTop(), 0x00FF00u);
    EXPECT_TRUE(label.setProperty("AHShadeOffSet", 3));
    EXPECT_EQ(label.AHShadeOffSet(), 3);
    EXPECT_TRUE(label.setProperty("AVShadeOffSet", -2));
    EXPECT_EQ(label.AVShadeOffSet(), -2);
    // With AShadeLTSet true, the left-top shade reads back as 16777215 even though 0x00FF00 was
    // written just before.
    EXPECT_TRUE(label.setProperty("AShadeLTSet", true));
    EXPECT_TRUE(label.AShadeLTSet());
    EXPECT_EQ(label.AShadeLeftTop(), 16777215u);
    EXPECT_TRUE(label.setProperty("ShowAccelChar", false));
    EXPECT_FALSE(label.ShowAccelChar());
    EXPECT_EQ(label.property("AVShadeOffSet").toInt(), -2);
    EXPECT_EQ(label.property("AShadeRightBottom").value<TColor>(), 0x0000FFu);
}

// One style's drawing: the shades in order, then the face on top.
struct StyleCase {
    // Offsets and colours are applied to the label before rendering. `shades` lists the expected
    // layers in drawing order, without the face.
    T3DEffect style;
    int hOffset;
    int vOffset;
    TColor shadeRightBottom;
    TColor shadeLeftTop;
    std::vector<Layer> shades;
};

std::ostream &operator<<(std::ostream &os, const StyleCase &c)
{
    os << Name(c.style) << " offsets " << c.hOffset << ", " << c.vOffset << " shades right-bottom 0x" << std::hex
       << c.shadeRightBottom << " left-top 0x" << c.shadeLeftTop << std::dec << ", expected";
    for (const Layer &layer : c.shades)
        os << " " << Name(layer.color) << " at (" << layer.dx << ", " << layer.dy << ")";
    return os << " then the face";
}

class Label3dStyleTest : public testing::TestWithParam<StyleCase> {};

// The expected image is built from a plain rendering of the same caption rather than fixed pixels,
// so font metrics do not matter; only the shifting, colouring and layering are checked.
TEST_P(Label3dStyleTest, DrawsTheShadesInOrderAndTheFaceOnTop)
{
    const StyleCase &c = GetParam();
    const auto plain = MakeLabel("H");
    const QImage plainImage = Render(*plain);
    // Without ink in the plain image, Compose would yield bare background and the comparison would
    // hold for any style that draws nothing.
    ASSERT_GT(CountColor(plainImage, kFace), 20) << "the plain caption draws its face";

    const auto label = MakeLabel("H");
    label->SetShadowColor(c.shadeRightBottom);
    label->SetWhiteColor(c.shadeLeftTop);
    label->SetFhOffSet(c.hOffset);
    label->SetFvOffSet(c.vOffset);
    // The style is set after the colours and offsets, so the drawing checked uses all of them.
    label->setStyleEffect(c.style);
    const QImage image = Render(*label);

    std::vector<Layer> layers = c.shades;
    // The face goes last at no offset, so it overwrites the shades wherever they overlap.
    layers.push_back({kFace, 0, 0});
    EXPECT_EQ(Difference(image, Compose(plainImage, kFace, layers)), "") << c;
    // Each layer must show at least one pixel, so a shade that the face covers completely fails
    // here.
    for (const Layer &layer : layers)
        EXPECT_GT(CountColor(image, layer.color), 0) << Name(layer.color) << " shows in " << c;
}

// Normal3d draws only the face, whatever the offsets. Resit3d and Raised3d shift by one pixel each
// way, whether the offsets are (5, -5) or (1, 1). Resit3d puts the left-top colour at (+1, +1)
// under the right-bottom colour at (-1, -1); Raised3d swaps them. Shadowed3d draws only the
// right-bottom colour, at the offsets themselves. The last three rows use red (0x0000FF) and green
// (0x00FF00) so each shade can be told apart.
INSTANTIATE_TEST_SUITE_P(
    Styles, Label3dStyleTest,
    testing::Values(
        StyleCase{T3DEffect::Normal3d, 5, -5, clGray, clWhite, {}},
        StyleCase{T3DEffect::Normal3d, 1, 1, clGray, clWhite, {}},
        StyleCase{T3DEffect::Resit3d, 5, -5, clGray, clWhite, {{kWhite, 1, 1}, {kGray, -1, -1}}},
        StyleCase{T3DEffect::Resit3d, 1, 1, clGray, clWhite, {{kWhite, 1, 1}, {kGray, -1, -1}}},
        StyleCase{T3DEffect::Raised3d, 5, -5, clGray, clWhite, {{kGray, 1, 1}, {kWhite, -1, -1}}},
        StyleCase{T3DEffect::Raised3d, 1, 1, clGray, clWhite, {{kGray, 1, 1}, {kWhite, -1, -1}}},
        StyleCase{T3DEffect::Shadowed3d, 5, -5, clGray, clWhite, {{kGray, 5, -5}}},
        StyleCase{T3DEffect::Shadowed3d, 1, 1, clGray, clWhite, {{kGray, 1, 1}}},
        StyleCase{T3DEffect::Shadowed3d, -3, 2, clGray, clWhite, {{kGray, -3, 2}}},
        StyleCase{
            T3DEffect::Resit3d, 1, 1, 0x0000FF, 0x00FF00, {{QColor(0, 255, 0), 1, 1}, {QColor(255, 0, 0), -1, -1}}},
        StyleCase{
            T3DEffect::Raised3d, 1, 1, 0x0000FF, 0x00FF00, {{QColor(255, 0, 0), 1, 1}, {QColor(0, 255, 0), -1, -1}}},
        StyleCase{T3DEffect::Shadowed3d, 2, 2, 0x0000FF, 0x00FF00, {{QColor(255, 0, 0), 2, 2}}}));

TEST(Label3dTest, DisabledLabelDrawsItsFaceInTheSystemGreyTextAndKeepsItsShades)
{
    const QColor grey = QGuiApplication::palette().color(QPalette::Disabled, QPalette::Text);
    // Distinct colours are needed because Compose and Difference can only tell layers apart by
    // colour.
    ASSERT_NE(grey, kGray) << "the system grey must differ from the dark shade to tell them apart";
    ASSERT_NE(grey, kWhite);
    const auto plain = MakeLabel("H");
    const QImage plainImage = Render(*plain);

    // The label's own colour, set for every group, must not leak into the disabled face.
    const auto label = MakeLabel("H");
    label->setStyleEffect(T3DEffect::Resit3d);
    label->setEnabled(false);
    const QImage image = Render(*label);

    // The Resit3d shades keep their default grey and white, and only the face takes the palette's
    // disabled text colour.
    EXPECT_EQ(Difference(image, Compose(plainImage, kFace, {{kWhite, 1, 1}, {kGray, -1, -1}, {grey, 0, 0}})), "")
        << "disabled Resit3d, system grey " << Name(grey);
    // Not one pixel keeps the enabled face colour.
    EXPECT_EQ(CountColor(image, kFace), 0);
}

// Every pixel of the default 60 x 40 label must remain background, whatever the style.
TEST(Label3dTest, EmptyCaptionDrawsNothingInAnyStyle)
{
    for (T3DEffect style : {T3DEffect::Normal3d, T3DEffect::Resit3d, T3DEffect::Raised3d, T3DEffect::Shadowed3d}) {
        const auto label = MakeLabel("");
        label->setStyleEffect(style);
        EXPECT_EQ(CountColor(Render(*label), kBackground), 60 * 40) << Name(style);
    }
}

// A Window colour is set while autoFillBackground is still false, so the first render must show
// none of it.
TEST(Label3dTest, FillsTheBackgroundOnlyWhenNotTransparent)
{
    const QColor fill(10, 200, 30);
    const auto label = MakeLabel("H");
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, fill);
    label->setPalette(palette);
    const QImage transparent = Render(*label);
    EXPECT_EQ(CountColor(transparent, fill), 0);
    EXPECT_GT(CountColor(transparent, kBackground), 0);

    label->setAutoFillBackground(true);
    const QImage filled = Render(*label);
    EXPECT_EQ(CountColor(filled, kBackground), 0);
    // Once filled, every pixel is either the fill or the face; no yellow and no third colour
    // remains.
    EXPECT_EQ(CountColor(filled, fill) + CountColor(filled, kFace), 60 * 40);
}

// atLeft and atRight say whether the ink should start within 10 pixels of the left edge or end
// within 10 pixels of the right edge of the 80-pixel-wide label.
struct AlignmentCase {
    Qt::Alignment alignment;
    const char *name;
    bool atLeft;
    bool atRight;
};

std::ostream &operator<<(std::ostream &os, const AlignmentCase &c)
{
    return os << "alignment " << c.name;
}

class Label3dAlignmentTest : public testing::TestWithParam<AlignmentCase> {};

TEST_P(Label3dAlignmentTest, FollowsTheHorizontalAlignmentAndAlwaysStartsAtTheTop)
{
    const AlignmentCase &c = GetParam();
    // The reference is aligned top-left. Matching its ink rows shows that VCenter and Bottom do
    // not move the text down.
    const auto top = MakeLabel("I", {80, 60});
    top->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    const auto label = MakeLabel("I", {80, 60});
    label->setAlignment(c.alignment);
    const QImage image = Render(*label);

    const auto [left, right] = InkColumns(image, kFace);
    EXPECT_EQ(InkRows(image, kFace), InkRows(Render(*top), kFace)) << c;
    // A centred "I" satisfies neither bound, so both flags are false for the centred rows.
    EXPECT_EQ(left < 10, c.atLeft) << c << ", ink from column " << left;
    EXPECT_EQ(right > 70, c.atRight) << c << ", ink to column " << right;
}

INSTANTIATE_TEST_SUITE_P(Alignments, Label3dAlignmentTest,
                         testing::Values(AlignmentCase{Qt::AlignLeft | Qt::AlignVCenter, "left, vertically centred",
                                                       true, false},
                                         AlignmentCase{Qt::AlignRight | Qt::AlignBottom, "right, bottom", false, true},
                                         AlignmentCase{Qt::AlignHCenter | Qt::AlignVCenter, "centred", false, false},
                                         AlignmentCase{Qt::AlignCenter, "centred both ways", false, false}));

// "HH HH" does not fit on one line in 50 pixels. Ink spanning more than one line spacing proves
// the words were broken even with wordWrap off.
TEST(Label3dTest, BreaksWordsAndExpandsTabsWhateverWordWrapSays)
{
    const auto wrapped = MakeLabel("HH HH", {50, 80});
    wrapped->setWordWrap(false);
    const auto [top, bottom] = InkRows(Render(*wrapped), kFace);
    EXPECT_GT(bottom - top, QFontMetrics(CrispFont(20)).lineSpacing()) << "two lines, rows " << top << " to " << bottom;

    // A space and a tab are compared in otherwise equal captions. The tab must push the second "I"
    // more than 20 pixels further right.
    const auto spaced = MakeLabel("I I", {200, 40});
    const auto tabbed = MakeLabel("I\tI", {200, 40});
    const int spacedWidth = InkColumns(Render(*spaced), kFace).second;
    const int tabbedWidth = InkColumns(Render(*tabbed), kFace).second;
    EXPECT_GT(tabbedWidth, spacedWidth + 20)
        << "a tab reaches the next tab stop: ink to " << tabbedWidth << ", with a space to " << spacedWidth;
}

// The caption, drawn with showAccel, must render pixel for pixel like the reference drawn with its
// own setting.
struct AccelCase {
    bool showAccel;
    QString caption;
    bool referenceShowAccel;
    QString reference;
};

std::ostream &operator<<(std::ostream &os, const AccelCase &c)
{
    return os << "\"" << c.caption.toStdString() << "\" with ShowAccelChar " << c.showAccel << " against \""
              << c.reference.toStdString() << "\" with ShowAccelChar " << c.referenceShowAccel;
}

class Label3dAccelTest : public testing::TestWithParam<AccelCase> {};

TEST_P(Label3dAccelTest, DrawsLikeItsEquivalent)
{
    const AccelCase &c = GetParam();
    const auto label = MakeLabel(c.caption, {120, 40});
    label->SetShowAccelChar(c.showAccel);
    const auto reference = MakeLabel(c.reference, {120, 40});
    reference->SetShowAccelChar(c.referenceShowAccel);
    const QImage image = Render(*label);
    EXPECT_GT(CountColor(image, kFace), 20) << c;
    EXPECT_EQ(Difference(image, Render(*reference)), "") << c;
}

// With the marker shown, "&&" draws one literal ampersand, like "&" with it off. With it off,
// every ampersand is drawn as itself: "&H" matches "&&H" shown, and "A&&B" matches "A&&&&B" shown.
INSTANTIATE_TEST_SUITE_P(Captions, Label3dAccelTest,
                         testing::Values(AccelCase{true, "&&", false, "&"}, AccelCase{true, "A&&B", false, "A&B"},
                                         AccelCase{false, "&H", true, "&&H"},
                                         AccelCase{false, "A&&B", true, "A&&&&B"}));

TEST(Label3dTest, AccelMarkUnderlinesTheNextCharacterOnlyWhenShown)
{
    const auto marked = MakeLabel("&H");
    const auto plain = MakeLabel("H");
    plain->SetShowAccelChar(false);
    const QImage markedImage = Render(*marked);
    const QImage plainImage = Render(*plain);
    // The lowest row of the unmarked H; an underline must lie below it.
    const int glyphBottom = InkRows(plainImage, kFace).second;

    int extra = 0;
    for (int y = 0; y < plainImage.height(); ++y)
        for (int x = 0; x < plainImage.width(); ++x) {
            // Every pixel of the plain H must also be face in the marked image, so the marker
            // leaves the H where it was. Each extra face pixel must lie below the glyph, as an
            // underline would.
            if (plainImage.pixelColor(x, y) == kFace)
                EXPECT_EQ(markedImage.pixelColor(x, y), kFace) << "the glyph's pixel " << x << ", " << y;
            else if (markedImage.pixelColor(x, y) == kFace) {
                ++extra;
                EXPECT_GT(y, glyphBottom) << "an extra pixel at " << x << ", " << y << " is not below the glyph";
            }
        }
    EXPECT_GT(extra, 0) << "\"&H\" underlines the H";

    marked->SetShowAccelChar(false);
    // Once the marker is off, "&" is drawn as a character, and the ink reaches more than 5 pixels
    // further right than "H" alone.
    EXPECT_GT(InkColumns(Render(*marked), kFace).second, InkColumns(plainImage, kFace).second + 5)
        << "with ShowAccelChar false \"&\" shows as itself";
}

TEST(Label3dTest, DrawsALongCaptionWhole)
{
    QString caption;
    // Words are added until the caption reaches 1500 characters, then "END" marks its last word.
    for (int i = 0; caption.size() < 1500; ++i)
        caption += QString("word%1 ").arg(i);
    caption += "END";
    const QSize size(300, 700);
    const auto label = MakeLabel(caption, size, 12);
    // These flags match what the earlier tests show the label doing: top-left start, words broken
    // and tabs expanded regardless of wordWrap.
    const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap | Qt::TextExpandTabs;
    const QFontMetrics metrics(CrispFont(12));
    // boundingRect gives the height the wrapped text needs in 300 x 700. The two ASSERTs make sure
    // it fits and spans more than 20 lines, so a drawing cut short would stop well above
    // text.bottom().
    const QRect text = metrics.boundingRect(QRect(QPoint(), size), flags, caption);
    ASSERT_LT(text.bottom(), size.height()) << "the label must be tall enough for " << caption.size() << " characters";
    ASSERT_GT(text.height(), 20 * metrics.lineSpacing());

    const int lowestInk = InkRows(Render(*label), kFace).second;
    // Ink must reach into the last line, between one line spacing above text.bottom() and
    // text.bottom() itself.
    EXPECT_GT(lowestInk, text.bottom() - metrics.lineSpacing())
        << caption.size() << " characters in " << text.height() << " pixels of text, ink ends at row " << lowestInk;
    EXPECT_LE(lowestInk, text.bottom());
}

TEST(Label3dTest, LeftTopShadeHeldWhiteWhileShadeLTSetAndRestoredAfter)
{
    const struct {
        const char *steps;
        std::function<void(TmyLabel3d &)> run;
        TColor expectedLeftTop;
        bool expectedSet;
    } cases[] = {
        {"assign red", [](TmyLabel3d &l) { l.SetWhiteColor(0x0000FF); }, 0x0000FF, false},
        {"assign red, set true", [](TmyLabel3d &l) { l.SetWhiteColor(0x0000FF), l.SetShadeLT(true); }, clWhite, true},
        {"assign red, set true, assign green",
         [](TmyLabel3d &l) { l.SetWhiteColor(0x0000FF), l.SetShadeLT(true), l.SetWhiteColor(0x00FF00); }, clWhite,
         true},
        {"assign red, set true, assign green, set false",
         [](TmyLabel3d &l) {
             // Taken together, the cases show the rule: while AShadeLTSet holds, the left-top
             // shade reads white and assigned colours are discarded. Clearing it brings back the
             // colour held before it was set, and a second set to true does not replace that
             // colour with white. On a new label that colour is the default white.
             l.SetWhiteColor(0x0000FF), l.SetShadeLT(true), l.SetWhiteColor(0x00FF00), l.SetShadeLT(false);
         },
         0x0000FF, false},
        {"assign red, set true twice, set false",
         [](TmyLabel3d &l) { l.SetWhiteColor(0x0000FF), l.SetShadeLT(true), l.SetShadeLT(true), l.SetShadeLT(false); },
         0x0000FF, false},
        {"set false on a new label", [](TmyLabel3d &l) { l.SetShadeLT(false); }, clWhite, false},
        {"set true, set false, assign green",
         [](TmyLabel3d &l) { l.SetShadeLT(true), l.SetShadeLT(false), l.SetWhiteColor(0x00FF00); }, 0x00FF00, false},
    };
    for (const auto &c : cases) {
        // A fresh label for each case, so no state carries over from the previous one.
        TmyLabel3d label;
        c.run(label);
        EXPECT_EQ(label.AShadeLeftTop(), c.expectedLeftTop) << c.steps;
        EXPECT_EQ(label.AShadeLTSet(), c.expectedSet) << c.steps;
    }
}

// Counts the events of one type that reach the object it filters.
class EventCounter : public QObject {
public:
    // The filter counts only events of the chosen type and never consumes any, because it returns
    // false.
    explicit EventCounter(QEvent::Type type) : type_(type) {}

    int count = 0;

    bool eventFilter(QObject *, QEvent *event) override
    {
        count += event->type() == type_;
        return false;
    }

private:
    QEvent::Type type_;
};

// `prepare` runs and settles before counting starts, so only the repaints caused by `run` are
// measured.
struct RepaintCase {
    const char *call;
    std::function<void(TmyLabel3d &)> prepare;
    std::function<void(TmyLabel3d &)> run;
    bool repaints;
};

std::ostream &operator<<(std::ostream &os, const RepaintCase &c)
{
    return os << c.call << (c.repaints ? " repaints" : " does not repaint");
}

// A label and, apart from it, a sentinel in one shown window: once the sentinel has
// repainted after an update of its own, the label's pending repaint has run too.
class Label3dRepaintTest : public testing::TestWithParam<RepaintCase> {
protected:
    void SetUp() override
    {
        window_.resize(200, 60);
        label_->setGeometry(0, 0, 80, 40);
        label_->setText("H");
        sentinel_->setGeometry(100, 0, 80, 40);
        label_->installEventFilter(&labelPaints_);
        sentinel_->installEventFilter(&sentinelPaints_);
        window_.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
        // Settling once after the window is exposed absorbs the first paints, so later counts
        // start from a quiet window.
        Settle();
    }

    void Settle()
    {
        // qWaitFor processes events until the sentinel has painted again or its timeout passes. A
        // failing ASSERT ends only Settle, and the test is still marked as failed.
        const int before = sentinelPaints_.count;
        sentinel_->update();
        ASSERT_TRUE(QTest::qWaitFor([&] { return sentinelPaints_.count > before; }));
    }

    // window_ must come before the two pointers, because their initialisers make them its
    // children; it deletes them when it is destroyed.
    QWidget window_;
    TmyLabel3d *label_ = new TmyLabel3d(&window_);
    QWidget *sentinel_ = new QWidget(&window_);
    EventCounter labelPaints_{QEvent::Paint};
    EventCounter sentinelPaints_{QEvent::Paint};
};

// A setter given the value the label already has does not repaint: Normal3d, 8421504, 16777215, 5,
// -5 and true are the defaults. SetWhiteColor does not repaint while AShadeLTSet holds, because
// the colour is discarded. SetShadeLT repaints on every call, even when it sets the current value.
TEST_P(Label3dRepaintTest, RepaintsOnlyWhenTheSetterSaysSo)
{
    const RepaintCase &c = GetParam();
    if (c.prepare) {
        c.prepare(*label_);
        // The repaint caused by `prepare` must run before the count is taken, or it would be
        // credited to `run`.
        Settle();
    }
    const int before = labelPaints_.count;
    c.run(*label_);
    Settle();
    EXPECT_EQ(labelPaints_.count > before, c.repaints) << c;
}

INSTANTIATE_TEST_SUITE_P(
    Setters, Label3dRepaintTest,
    testing::Values(
        RepaintCase{
            "setStyleEffect(Normal3d)", {}, [](TmyLabel3d &l) { l.setStyleEffect(T3DEffect::Normal3d); }, false},
        RepaintCase{"setStyleEffect(Resit3d)", {}, [](TmyLabel3d &l) { l.setStyleEffect(T3DEffect::Resit3d); }, true},
        RepaintCase{"SetShadowColor(8421504)", {}, [](TmyLabel3d &l) { l.SetShadowColor(8421504); }, false},
        RepaintCase{"SetShadowColor(0)", {}, [](TmyLabel3d &l) { l.SetShadowColor(0); }, true},
        RepaintCase{"SetWhiteColor(16777215)", {}, [](TmyLabel3d &l) { l.SetWhiteColor(16777215); }, false},
        RepaintCase{"SetWhiteColor(0)", {}, [](TmyLabel3d &l) { l.SetWhiteColor(0); }, true},
        RepaintCase{"SetWhiteColor(0) while AShadeLTSet", [](TmyLabel3d &l) { l.SetShadeLT(true); },
                    [](TmyLabel3d &l) { l.SetWhiteColor(0); }, false},
        RepaintCase{"SetFhOffSet(5)", {}, [](TmyLabel3d &l) { l.SetFhOffSet(5); }, false},
        RepaintCase{"SetFhOffSet(1)", {}, [](TmyLabel3d &l) { l.SetFhOffSet(1); }, true},
        RepaintCase{"SetFvOffSet(-5)", {}, [](TmyLabel3d &l) { l.SetFvOffSet(-5); }, false},
        RepaintCase{"SetFvOffSet(1)", {}, [](TmyLabel3d &l) { l.SetFvOffSet(1); }, true},
        RepaintCase{"SetShadeLT(false) on a new label", {}, [](TmyLabel3d &l) { l.SetShadeLT(false); }, true},
        RepaintCase{"SetShadeLT(true)", {}, [](TmyLabel3d &l) { l.SetShadeLT(true); }, true},
        RepaintCase{"SetShadeLT(true) again", [](TmyLabel3d &l) { l.SetShadeLT(true); },
                    [](TmyLabel3d &l) { l.SetShadeLT(true); }, true},
        RepaintCase{"SetShowAccelChar(true)", {}, [](TmyLabel3d &l) { l.SetShowAccelChar(true); }, false},
        RepaintCase{"SetShowAccelChar(false)", {}, [](TmyLabel3d &l) { l.SetShowAccelChar(false); }, true}));

// The pointer's events as the window system delivers them to the label.
void Send(QWidget &target, char event, QPoint at)
{
    // 'E', 'M' and 'L' send enter, move and leave; any other character sends nothing. Events go
    // straight to the widget through sendEvent, with the global point mapped from the label's own
    // position.
    const QPointF local(at);
    const QPointF global(target.mapToGlobal(at));
    switch (event) {
    case 'E': {
        QEnterEvent enter(local, local, global);
        QApplication::sendEvent(&target, &enter);
        break;
    }
    case 'M': {
        QMouseEvent move(QEvent::MouseMove, local, global, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&target, &move);
        break;
    }
    case 'L': {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&target, &leave);
        break;
    }
    }
}

// OnMouseOut comes once for each leave that follows an enter. A leave with no enter ("L") or a
// second leave ("EMLL") adds nothing, two enters before one leave count once, and no move is
// needed in between ("ELEL" gives 2).
TEST(Label3dPointerTest, RaisesOnMouseOutOncePerLeave)
{
    const struct {
        const char *events;
        int expected;
    } cases[] = {
        {"EM", 0}, {"EML", 1}, {"EMMMLM", 1}, {"EMLEML", 2}, {"ELEL", 2}, {"L", 0}, {"EMLL", 1}, {"EEML", 1},
    };
    for (const auto &c : cases) {
        // The label is never shown; every event reaches it through Send alone.
        TmyLabel3d label;
        label.resize(60, 20);
        QSignalSpy out(&label, &TmyLabel3d::OnMouseOut);
        for (const char *e = c.events; *e; ++e)
            Send(label, *e, {30, 10});
        EXPECT_EQ(out.count(), c.expected) << "events " << c.events << " (E enter, M move, L leave)";
    }
}

// The pointer moved by the window system across each edge of the label.
// A 60 x 20 label at (50, 30) in a shown window of its own.
struct LabelInWindow {
    // Inside the window the label covers x 50 to 109 and y 30 to 49; the edge and drag cases
    // depend on these bounds.
    QWidget window;
    TmyLabel3d *label = new TmyLabel3d(&window);

    LabelInWindow()
    {
        window.resize(200, 100);
        label->setGeometry(50, 30, 60, 20);
        // show() does not wait; each test waits for the window to be exposed before moving the
        // pointer.
        window.show();
    }
};

TEST(Label3dPointerTest, RaisesOnMouseOutWhenThePointerCrossesAnyEdge)
{
    LabelInWindow shown;
    QWidget &window = shown.window;
    TmyLabel3d *label = shown.label;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QSignalSpy out(label, &TmyLabel3d::OnMouseOut);

    // geometry() is in the parent's coordinates, which are also the QWindow coordinates
    // QTest::mouseMove takes here.
    const QPoint centre = label->geometry().center();
    const struct {
        const char *edge;
        QPoint lastInside;
        QPoint firstOutside;
    } cases[] = {
        {"left", {50, centre.y()}, {49, centre.y()}},
        {"right", {109, centre.y()}, {110, centre.y()}},
        {"top", {centre.x(), 30}, {centre.x(), 29}},
        {"bottom", {centre.x(), 49}, {centre.x(), 50}},
    };
    QWindow *handle = window.windowHandle();
    // Starting at (5, 5), outside the label, makes the first move to the centre an entry.
    QTest::mouseMove(handle, {5, 5});
    int expected = 0;
    // Each of the eight crossings over the two rounds adds exactly one OnMouseOut. Reaching the
    // last pixel inside must not add any.
    for (int round = 0; round < 2; ++round)
        for (const auto &c : cases) {
            QTest::mouseMove(handle, centre);
            QTest::mouseMove(handle, c.lastInside);
            EXPECT_EQ(out.count(), expected) << c.edge << " edge, pointer at " << c.lastInside.x() << ", "
                                             << c.lastInside.y() << " in the window, round " << round;
            QTest::mouseMove(handle, c.firstOutside);
            EXPECT_EQ(out.count(), ++expected) << c.edge << " edge, pointer at " << c.firstOutside.x() << ", "
                                               << c.firstOutside.y() << " in the window, round " << round;
        }
}

// With a button held Qt holds back the leave until the release; the crossing still
// counts. Every row ends released: the button state outlives the window.
TEST(Label3dPointerTest, RaisesOnMouseOutWhenDraggedAcrossTheEdge)
{
    const struct {
        const char *steps;
        const char *expected;
    } cases[] = {
        {"iPoR", "0011"}, {"iPoioR", "001122"}, {"iPoiRo", "001112"}, {"iPoRio", "001112"},
        {"iPRo", "0001"}, {"iPiiR", "00000"},   {"iPoooR", "001111"},
    };
    for (const auto &c : cases) {
        // A new window and label for each case, so neither hover nor button state carries between
        // rows.
        LabelInWindow shown;
        QWidget &window = shown.window;
        TmyLabel3d *label = shown.label;
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QSignalSpy out(label, &TmyLabel3d::OnMouseOut);
        QWindow *handle = window.windowHandle();
        QTest::mouseMove(handle, {5, 5});

        // `at` starts at (0, 0) and follows the last move. Every row begins with 'i', so presses
        // and releases happen at (80, 40) or (150, 40).
        QPoint at;
        std::string counts;
        for (const char *step = c.steps; *step; ++step) {
            switch (*step) {
            // (80, 40) lies inside the label and (150, 40) to its right.
            case 'i': QTest::mouseMove(handle, at = {80, 40}); break;
            case 'o': QTest::mouseMove(handle, at = {150, 40}); break;
            case 'P': QTest::mousePress(handle, Qt::LeftButton, {}, at); break;
            case 'R': QTest::mouseRelease(handle, Qt::LeftButton, {}, at); break;
            }
            // One digit per step. For "iPoR" that gives "0011": the move out with the button held
            // already counts, and the release adds nothing. Moving back in and out again counts a
            // second time ("iPoioR"), while repeated moves outside count once ("iPoooR").
            counts += std::to_string(out.count());
        }
        EXPECT_EQ(counts, c.expected) << "steps " << c.steps
                                      << " (i move in, o move out, P press, R release), OnMouseOut after each step";
    }
}


// A plain label passes pointer moves on to its parent; ours keeps them from
// everything behind it.
TEST(Label3dPointerTest, PointerMovesReachNoHandlerBehindTheLabel)
{
    const struct {
        bool ours;
        Qt::MouseButtons buttons;
        int expected;
    } cases[] = {
        {false, Qt::NoButton, 1},  {false, Qt::LeftButton, 1}, {true, Qt::NoButton, 0},
        {true, Qt::LeftButton, 0}, {true, Qt::RightButton, 0},
    };
    for (const auto &c : cases) {
        QWidget parent;
        // Tracking on both widgets lets a move with no button pressed be delivered to and passed
        // between them; for such a move Qt skips widgets without tracking.
        parent.setMouseTracking(true);
        QLabel *label = c.ours ? new TmyLabel3d(&parent) : new QLabel(&parent);
        label->setMouseTracking(true);
        label->setGeometry(0, 0, 60, 20);
        EventCounter parentMoves(QEvent::MouseMove);
        parent.installEventFilter(&parentMoves);
        // The move goes to the label. If the label leaves it unaccepted, QApplication passes it on
        // to the parent, whose filter counts it.
        QMouseEvent move(QEvent::MouseMove, QPointF(30, 10), QPointF(30, 10), Qt::NoButton, c.buttons, Qt::NoModifier);
        QApplication::sendEvent(label, &move);
        EXPECT_EQ(parentMoves.count, c.expected)
            << (c.ours ? "TmyLabel3d" : "QLabel") << ", buttons 0x" << std::hex << c.buttons.toInt();
    }
}

// (59, 19) is still the bottom-right pixel of the 60 x 20 label, while (60, 10) and (30, -1) lie
// just outside it. A right press and release never clicks.
TEST(Label3dPointerTest, ClickNeedsALeftPressAndReleaseBothOnTheLabel)
{
    const struct {
        Qt::MouseButton button;
        QPoint press;
        QPoint release;
        int expected;
    } cases[] = {
        {Qt::LeftButton, {30, 10}, {30, 10}, 1},  {Qt::LeftButton, {0, 0}, {59, 19}, 1},
        {Qt::LeftButton, {30, 10}, {60, 10}, 0},  {Qt::LeftButton, {30, 10}, {30, -1}, 0},
        {Qt::RightButton, {30, 10}, {30, 10}, 0},
    };
    for (const auto &c : cases) {
        TmyLabel3d label;
        label.resize(60, 20);
        QSignalSpy clicks(&label, &TmyLabel3d::clicked);
        // QTest sends the press and release straight to the unshown widget at the given local
        // positions.
        QTest::mousePress(&label, c.button, Qt::NoModifier, c.press);
        QTest::mouseRelease(&label, c.button, Qt::NoModifier, c.release);
        EXPECT_EQ(clicks.count(), c.expected)
            << "button 0x" << std::hex << c.button << std::dec << " pressed at " << c.press.x() << ", " << c.press.y()
            << " released at " << c.release.x() << ", " << c.release.y();
    }
}

} // namespace
