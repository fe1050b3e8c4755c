// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#include "window_fixture.h"

#include "calculator/conversions.h"

#include <QApplication>
#include <QAction>
#include <QMenu>
#include <QFileInfo>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QTimerEvent>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdlib>

// Prints the box's three fields in one line, so that a failed comparison of RecordedBox values
// shows which caption, text or icon differed.
void PrintTo(const RecordedBox &box, std::ostream *os)
{
    *os << "{caption \"" << box.caption.toStdString() << "\", text \"" << box.text.toStdString() << "\", icon "
        << box.icon << "}";
}

void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

// The luminances are relative luminances of sRGB colours, so black against white gives (1 + 0.05)
// / (0 + 0.05) = 21, and any colour against itself gives 1.
double Contrast(QRgb a, QRgb b)
{
    const auto luminance = [](QRgb c) {
        const auto linear = [](int channel) {
            const double v = channel / 255.0;
            // Turns the gamma-encoded channel into linear light: the low range is a straight line,
            // the rest a power curve.
            return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(qRed(c)) + 0.7152 * linear(qGreen(c)) + 0.0722 * linear(qBlue(c));
    };
    const double la = luminance(a), lb = luminance(b);
    // The lighter luminance always goes on top, so the order of the arguments does not change the
    // ratio.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

void EndPause(QTimer &timer)
{
    // ASSERT_TRUE returns from this function on failure, so no event is sent to a stopped timer.
    ASSERT_TRUE(timer.isActive()) << "no announcement was waiting";
    // Sending the timer its own timer event makes QTimer emit timeout at once, without waiting
    // through the interval.
    QTimerEvent event(timer.timerId());
    QCoreApplication::sendEvent(&timer, &event);
}

QStringList MenuOpenedBy(const std::function<void()> &action)
{
    QStringList shown;
    QTimer closer;
    // The popup's own event loop blocks inside action(), so only a timer can read its entries and
    // close it; closing it lets action() return.
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto *popup = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            for (QAction *entry : popup->actions())
                shown.append(entry->text());
            popup->close();
        }
    });
    // A 0 ms timer fires as soon as the event loop runs, which is once the popup is showing.
    closer.start(0);
    action();
    return shown;
}

RecordedBox ErrorBox(const QString &text)
{
    return {QStringLiteral("Varigon"), text, QMessageBox::Critical};
}

RecordedBox MathReportBox(const QString &text)
{
    return {QFileInfo(QCoreApplication::applicationFilePath()).fileName(), text, QMessageBox::Critical};
}

DecimalCommaLocale::DecimalCommaLocale()
    : separator_(calculator::DecimalSeparator()), c_locale_(std::setlocale(LC_NUMERIC, nullptr))
{
    // LOCPATH must be set before setlocale, so that the C library looks for the comma locale in
    // the test directory.
    setenv("LOCPATH", VARIGON_TEST_LOCPATH, 1);
    // A failure is only recorded, so the test continues, with Qt's locale and the conversions'
    // separator switched anyway.
    if (!std::setlocale(LC_NUMERIC, VARIGON_COMMA_LOCALE))
        ADD_FAILURE() << VARIGON_COMMA_LOCALE << " cannot be set from " << VARIGON_TEST_LOCPATH;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    calculator::SetDecimalSeparator(',');
}

// Undoes the constructor's three changes in reverse order; qt_locale_ holds the default that was
// current before the constructor's body changed it.
DecimalCommaLocale::~DecimalCommaLocale()
{
    calculator::SetDecimalSeparator(separator_);
    QLocale::setDefault(qt_locale_);
    std::setlocale(LC_NUMERIC, c_locale_.c_str());
}

WindowTest::WindowTest() = default;
WindowTest::~WindowTest() = default;

void WindowTest::SetUp()
{
    // The box closer runs before the form exists, so boxes opened while the form is built are
    // recorded too.
    box_closer_ = std::make_unique<QTimer>();
    box_closer_->setInterval(0);
    QObject::connect(box_closer_.get(), &QTimer::timeout, [this] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        // Only a QMessageBox has a text and an icon; any other modal is recorded by its title
        // alone.
        RecordedBox box{modal->windowTitle(), {}, QMessageBox::NoIcon};
        if (auto *message = qobject_cast<QMessageBox *>(modal)) {
            box.text = message->text();
            box.icon = message->icon();
        }
        boxes_.push_back(box);
        // The box is closed unless the answer function handled it and returned true.
        if (!answer_ || !answer_(modal))
            modal->close();
    });
    box_closer_->start();

    form_ = std::make_unique<TMainForm>();
    form_->show();
    form_->activateWindow();
    // A fatal failure here stops the test before its body runs.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
}

void WindowTest::TearDown()
{
    // Stopped first, so no box is recorded while the leftover boxes are being reported.
    box_closer_->stop();
    for (const RecordedBox &box : boxes_)
        ADD_FAILURE() << "unexpected box " << testing::PrintToString(box);
    form_.reset();
}

void WindowTest::Activate()
{
    if (form_->isActiveWindow())
        return;
    form_->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(form_.get()));
}

void WindowTest::Focus(QWidget *widget)
{
    Activate();
    widget->setFocus(Qt::MouseFocusReason);
}

void WindowTest::Type(QLineEdit *field, const QString &text)
{
    Focus(field);
    // End puts the cursor after the current text, so the text is appended rather than inserted
    // where the cursor was.
    QTest::keyClick(field, Qt::Key_End);
    QTest::keyClicks(field, text);
}

void WindowTest::Erase(QLineEdit *field)
{
    Focus(field);
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Delete);
}

void WindowTest::Retype(QLineEdit *field, const QString &text)
{
    Erase(field);
    QTest::keyClicks(field, text);
}

void WindowTest::EnterInputs(const QString &security, const QString &strike, const QString &life)
{
    Retype(form_->EditSecurityPrice, security);
    Retype(form_->EditStrike, strike);
    Retype(form_->EditLife, life);
}

void WindowTest::Backspace(QLineEdit *field)
{
    Focus(field);
    QTest::keyClick(field, Qt::Key_End);
    QTest::keyClick(field, Qt::Key_Backspace);
}

void WindowTest::Click(QRadioButton *button)
{
    Activate();
    // x = 8 falls on the indicator at the button's left edge, halfway down, rather than on its
    // text.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
}

void WindowTest::ClickCentre(QWidget *widget)
{
    Activate();
    QTest::mouseClick(widget, Qt::LeftButton);
}

void WindowTest::AnswerBoxes(std::function<bool(QWidget *modal)> answer)
{
    answer_ = std::move(answer);
}

bool WindowTest::ClickButton(QWidget *modal, QMessageBox::StandardButton button)
{
    auto *box = qobject_cast<QMessageBox *>(modal);
    if (!box || !box->button(button))
        return false;
    box->button(button)->click();
    return true;
}

void WindowTest::AnswerQuestions(QMessageBox::StandardButton button)
{
    // A modal that is not a question, or has no such button, makes ClickButton return false, and
    // so it is closed as usual.
    AnswerBoxes([button](QWidget *modal) { return ClickButton(modal, button); });
}

std::vector<RecordedBox> WindowTest::TakeBoxes()
{
    // Leaves boxes_ empty, so boxes a test has taken are not reported again by TearDown.
    return std::exchange(boxes_, {});
}
