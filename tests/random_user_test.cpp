// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#include "window_fixture.h"

#include "calculator/conversions.h"
#include "calculator/strategy_legs_model.h"
#include "calculator/strategy_presets.h"
#include "platform/application.h"
#include "platform/exceptions.h"
#include "platform/fp_faults.h"
#include "platform/line_series.h"
#include "platform/stale_marks.h"
#include "pricing/black_scholes.h"
#include "pricing/implied_volatility.h"
#include "ui/chart_menu.h"
#include "ui/strategy_window.h"

#include <QAction>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGuiApplication>
#include <QLabel>
#include <QSlider>
#include <QTableView>
#include <QUndoStack>
#include <QApplication>
#include <QChartView>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QHelpEvent>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <mutex>
#include <random>
#include <set>
#include <sstream>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace {

// Reads an unsigned number from the environment. When the variable is unset or not a number
// toULongLong accepts, the fallback is used without any message.
std::uint64_t EnvNumber(const char *name, std::uint64_t fallback)
{
    bool ok = false;
    const qulonglong value = qgetenv(name).toULongLong(&ok);
    return ok ? value : fallback;
}

// A hang shows as an action that does not return: the watchdog names it and ends the run,
// since a blocked GUI thread can report nothing itself.
class Watchdog {
public:
    // The watching thread starts while the object is being built, from thread_'s initializer. It
    // is declared last, so the limit, mutex and condition already exist when it runs, and it is
    // stopped and joined before they are destroyed.
    explicit Watchdog(std::chrono::seconds limit) : limit_(limit) {}

    // Overwrites the action being timed and restarts its clock. Run calls it before each action
    // without an End in between, so each action is timed from its own start.
    void Begin(const std::string &action)
    {
        const std::lock_guard lock(mutex_);
        action_ = action;
        since_ = Clock::now();
    }

    // Clears the action so the watcher stops timing until the next Begin.
    void End()
    {
        const std::lock_guard lock(mutex_);
        action_.clear();
    }

private:
    using Clock = std::chrono::steady_clock;

    // The predicate is always false, so wait_for returns only after the one-second timeout or a
    // stop request, and the loop checks the clock once a second. With the 60 s limit, an action
    // begun at time t is reported on the first tick after t + 60 s.
    void Watch(std::stop_token stop)
    {
        std::unique_lock lock(mutex_);
        while (!wake_.wait_for(lock, stop, std::chrono::seconds(1), [] { return false; }) &&
               !stop.stop_requested()) {
            // Both the action and its start time are read under the lock that Begin and End hold
            // while writing them.
            if (!action_.empty() && Clock::now() - since_ > limit_) {
                std::fprintf(stderr, "hang: %s has not returned after %lld s\n", action_.c_str(),
                             static_cast<long long>(limit_.count()));
                // Aborting ends the whole test process, since a GUI thread blocked inside the
                // action could not report the hang itself.
                std::abort();
            }
        }
    }

    std::chrono::seconds limit_;
    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::string action_;
    Clock::time_point since_;
    // std::jthread requests stop and joins when it is destroyed, which ends the wait in Watch at
    // once instead of after the next timeout.
    std::jthread thread_{[this](std::stop_token stop) { Watch(stop); }};
};

// Keystrokes a user types, as characters; two stand for the editing keys.
constexpr char kBackspace = '\b';
// Not typed as a character: Perform sends it as Ctrl+A followed by Delete.
constexpr char kSelectAllDelete = '\x7f';

// A key that a user presses on a control, as the control a mouse click would
// have focused first; kFocused presses it wherever the focus is.
enum class KeyTarget { kCall, kPut, kCalculationDate, kExpirationDate, kChart, kFocused };

// A key sent to a control: weight is its relative chance in WeightedPick, and target names the
// control that is focused first.
struct KeyPress {
    const char *name;
    int weight;
    KeyTarget target;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
};

// The keys beside typing into the fields, one line each.
constexpr KeyPress kKeyPresses[] = {
    {"Left on Call", 2, KeyTarget::kCall, Qt::Key_Left, Qt::NoModifier},
    {"Right on Call", 2, KeyTarget::kCall, Qt::Key_Right, Qt::NoModifier},
    {"Up on Put", 2, KeyTarget::kPut, Qt::Key_Up, Qt::NoModifier},
    {"Down on Put", 2, KeyTarget::kPut, Qt::Key_Down, Qt::NoModifier},
    {"Down on Call", 1, KeyTarget::kCall, Qt::Key_Down, Qt::NoModifier},
    {"Up on Call", 1, KeyTarget::kCall, Qt::Key_Up, Qt::NoModifier},
    {"Left on the calculation date", 2, KeyTarget::kCalculationDate, Qt::Key_Left, Qt::NoModifier},
    {"Right on the calculation date", 2, KeyTarget::kCalculationDate, Qt::Key_Right, Qt::NoModifier},
    {"Up on the calculation date", 2, KeyTarget::kCalculationDate, Qt::Key_Up, Qt::NoModifier},
    {"Left on the expiration date", 2, KeyTarget::kExpirationDate, Qt::Key_Left, Qt::NoModifier},
    {"Right on the expiration date", 2, KeyTarget::kExpirationDate, Qt::Key_Right, Qt::NoModifier},
    {"Down on the expiration date", 2, KeyTarget::kExpirationDate, Qt::Key_Down, Qt::NoModifier},
    {"PageUp on the expiration date", 1, KeyTarget::kExpirationDate, Qt::Key_PageUp, Qt::NoModifier},
    {"Home on the expiration date", 1, KeyTarget::kExpirationDate, Qt::Key_Home, Qt::NoModifier},
    {"Left on the chart", 1, KeyTarget::kChart, Qt::Key_Left, Qt::NoModifier},
    {"Right on the chart", 1, KeyTarget::kChart, Qt::Key_Right, Qt::NoModifier},
    {"Home on the chart", 1, KeyTarget::kChart, Qt::Key_Home, Qt::NoModifier},
    {"End on the chart", 1, KeyTarget::kChart, Qt::Key_End, Qt::NoModifier},
    {"PageUp on the chart", 1, KeyTarget::kChart, Qt::Key_PageUp, Qt::NoModifier},
    {"PageDown on the chart", 1, KeyTarget::kChart, Qt::Key_PageDown, Qt::NoModifier},
    {"Alt+A", 1, KeyTarget::kFocused, Qt::Key_A, Qt::AltModifier},
    {"Alt+E", 1, KeyTarget::kFocused, Qt::Key_E, Qt::AltModifier},
    {"Alt+L", 1, KeyTarget::kFocused, Qt::Key_L, Qt::AltModifier},
    {"Alt+C", 1, KeyTarget::kFocused, Qt::Key_C, Qt::AltModifier},
    {"Alt+P", 1, KeyTarget::kFocused, Qt::Key_P, Qt::AltModifier},
    {"Alt+D", 1, KeyTarget::kFocused, Qt::Key_D, Qt::AltModifier},
    {"Alt+R", 1, KeyTarget::kFocused, Qt::Key_R, Qt::AltModifier},
    {"Alt+S", 1, KeyTarget::kFocused, Qt::Key_S, Qt::AltModifier},
    {"Alt+K", 1, KeyTarget::kFocused, Qt::Key_K, Qt::AltModifier},
    {"Alt+T", 1, KeyTarget::kFocused, Qt::Key_T, Qt::AltModifier},
    {"Alt+O", 1, KeyTarget::kFocused, Qt::Key_O, Qt::AltModifier},
};

// The chart's menu items; a save goes to one of kSaveNames in a scratch folder,
// with one of the dialog's filters.
enum class MenuItem { kCopyChart, kSaveChart, kCopyResults };

struct MenuEntry {
    const char *action;  // the QAction's object name
    int weight;
    MenuItem item;
};

// The weights add up to 5, so three menu actions in five are saves.
constexpr MenuEntry kMenuEntries[] = {
    {"ActionCopyChart", 1, MenuItem::kCopyChart},
    {"ActionSaveChart", 3, MenuItem::kSaveChart},
    {"ActionCopyResults", 1, MenuItem::kCopyResults},
};

// Names typed into the save dialog, some of which cannot be written: "plain"
// is a file, "missing" no folder, and only PNG and SVG are written.
const char *const kSaveNames[] = {
    "chart.png", "chart.SVG", "chart", "spread 1.5 call", "call.svg", "chart.jpg", "missing/chart.png",
    "plain/chart.svg", "plain",
};

// One user action, either drawn at random or written in a script. Fields that a kind does not use
// keep their defaults. Key, StepDate and Press build actions by the member order kind, target,
// key, section, up, so reordering members would change what they build.
struct Action {
    enum Kind { kKey, kClickField, kTab, kBacktab, kClickRadio, kStepDate, kPress, kReadout, kMenu, kClose };

    Kind kind = kKey;
    int target = 0; // an input field, the radio button (0 call, 1 put), the picker (0 calculation, 1 expiration),
                    // an entry of kKeyPresses or kMenuEntries
    char key = 0;
    // section and up are read only for kStepDate.
    QDateTimeEdit::Section section = QDateTimeEdit::DaySection;
    bool up = true;
    QPointF at{};       // the read-out's point, as a fraction of the chart's view
    int save_name = 0;  // of kSaveNames
    bool svg_filter = false;
};

// Picks an index with a chance proportional to its weight. For kMenuEntries the total is 5: random
// 7 gives roll 2, entry 0 (weight 1) leaves roll 1, and entry 1 (weight 3) takes it, so the save
// is chosen.
template <typename Entry, std::size_t N>
int WeightedPick(const Entry (&entries)[N], std::uint64_t random)
{
    int total = 0;
    for (const Entry &entry : entries)
        total += entry.weight;
    int roll = static_cast<int>(random % static_cast<std::uint64_t>(total));
    for (std::size_t i = 0; i < N; ++i) {
        if (roll < entries[i].weight)
            return static_cast<int>(i);
        roll -= entries[i].weight;
    }
    return 0;
}

// The fields as one array: the inputs first, in the order of kInputs, then the Greeks.
enum Field { kLife, kSecurity, kStrike, kRate, kDividend, kVol, kOptPrice, kDelta, kGamma, kTheta, kVega, kFields };
// kOptPrice comes before kDelta, so the seven inputs include the option price, which the user
// types in implied-volatility mode. The Greeks follow from index kInputs on.
constexpr int kInputs = kDelta;

// The texts of all eleven fields plus the kind and both dates, taken before and after each action.
struct Snapshot {
    std::array<QString, kFields> texts;
    bool call = true;
    QDate calculation, expiration;
};

// What one run of the dispatcher makes of the current texts and focus, derived afresh from the
// engine and the conversions. Unknown: the derivation itself met an error or a report, so the
// window must have shown a box if it computed at all.
struct Outcome {
    enum Kind { kNone, kPrice, kVolatility, kUnknown };

    Kind kind = kNone;
    QString written; // the option price (price mode) or the volatility (implied-volatility mode)
    std::array<QString, 4> greeks;
};

// Rounds at the given digit and formats, matching the texts the window writes: -4 for the price
// and the Greeks, 0 for the volatility.
QString Shown(double x, int digit)
{
    return QString::fromStdString(calculator::FormatReal(calculator::RoundToDigit(x, digit)));
}

std::string Utf8(const QString &text)
{
    return text.toStdString();
}

class RandomUserTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        TMainForm &f = Form();
        // The order must follow Field, since every check indexes fields_ by Field.
        fields_ = {f.EditLife,   f.EditSecurityPrice, f.EditStrike, f.EditRate,  f.EditDividend, f.EditVol,
                   f.EditOptPrice, f.EditDelta,       f.EditGamma,  f.EditTheta, f.EditVega};
        // The baseline for the application's count of escaped errors. Step asserts after each
        // action that the count has not moved.
        escaped_at_start_ = App().EscapedErrors();
        // A change event can come without a change of the text (a selection replaced by the same
        // character), so a run of the dispatcher is told by the events, not by the texts.
        for (int i = 0; i < kInputs; ++i)
            QObject::connect(fields_[i], &QLineEdit::textChanged, fields_[i], [this] { ++change_events_; });
        // Changes of a picker's date count as runs too. One toggled connection on Call is enough,
        // since switching the kind toggles Call either on or off.
        for (QDateEdit *picker : {f.CalculationDate, f.ExpirationDate})
            QObject::connect(picker, &QDateEdit::dateChanged, picker, [this] { ++change_events_; });
        QObject::connect(f.RadioButtonCall, &QRadioButton::toggled, f.RadioButtonCall, [this] { ++change_events_; });
        ASSERT_TRUE(folder_.isValid());
        // Creates an empty file named "plain" in the scratch folder. The save name
        // "plain/chart.svg" then finds a file where a folder should be, and "plain" names a file
        // that already exists.
        QFile plain(folder_.filePath(QStringLiteral("plain")));
        ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
        // The chart's save dialog takes its answer from save_choice_, which Perform sets before it
        // triggers a menu item.
        SetChartFileChooser([this](QFileDialog &) { return save_choice_; });
    }

    void TearDown() override
    {
        // Removes the chooser before the fixture goes away, since the lambda captures this.
        SetChartFileChooser({});
        WindowTest::TearDown();
    }

    static platform::Application &App() { return *static_cast<platform::Application *>(qApp); }

    // Runs the actions one by one and checks the window after each; stops at the first failing one.
    void Run(std::uint64_t seed, const std::vector<Action> &script, std::uint64_t random_actions)
    {
        // The same seed gives the same draws, but RandomAction also reads the window's texts and
        // focus. A run therefore repeats only as far as the window answers the same way.
        std::mt19937_64 rng(seed);
        // A non-empty script sets the count and random_actions is ignored; an empty one means
        // random actions.
        const std::uint64_t count = script.empty() ? random_actions : script.size();
        std::uint64_t i = 0;
        // The loop stops at the first action that leaves a failure. i then counts the actions
        // performed, including the one that failed.
        for (; i < count && !HasFailure(); ++i) {
            const Action action = script.empty() ? RandomAction(rng) : script[i];
            // Built before Step, so Describe quotes the field texts as they were before the
            // action.
            const std::string where = "seed " + std::to_string(seed) + ", action #" + std::to_string(i) + ": " +
                                      Describe(action);
            SCOPED_TRACE(where);
            watchdog_.Begin(where);
            Step(action);
        }
        // The timing is cleared only once, after the loop.
        watchdog_.End();
        std::cout << "[ random   ] seed " << seed << ": " << i << " actions, " << boxes_seen_ << " boxes, "
                  << price_runs_ << " price and " << volatility_runs_ << " implied-volatility results checked, "
                  << charts_ << " actions left a chart, " << looks_ << " read-outs and menu items changed nothing, "
                  << files_checked_ << " saved files checked\n";
    }

private:
    Snapshot Take()
    {
        Snapshot s;
        for (int i = 0; i < kFields; ++i)
            s.texts[i] = fields_[i]->text();
        s.call = Form().RadioButtonCall->isChecked();
        s.calculation = Form().CalculationDate->date();
        s.expiration = Form().ExpirationDate->date();
        return s;
    }

    QDateEdit *Picker(int which) { return which == 0 ? Form().CalculationDate : Form().ExpirationDate; }

    QWidget *KeyTargetWidget(KeyTarget target)
    {
        switch (target) {
        case KeyTarget::kCall:
            return Form().RadioButtonCall;
        case KeyTarget::kPut:
            return Form().RadioButtonPut;
        case KeyTarget::kCalculationDate:
            return Form().CalculationDate;
        case KeyTarget::kExpirationDate:
            return Form().ExpirationDate;
        case KeyTarget::kChart:
            return Form().Chart3;
        case KeyTarget::kFocused:
            break;
        }
        return Form().focusWidget() ? Form().focusWidget() : &Form();
    }

    QRadioButton *Radio(int which) { return which == 0 ? Form().RadioButtonCall : Form().RadioButtonPut; }

    // Returns the Field index of the focused input, or -1 when focus is on any other widget or on
    // none.
    int FocusedInput()
    {
        QWidget *focus = Form().focusWidget();
        for (int i = 0; i < kInputs; ++i)
            if (fields_[i] == focus)
                return i;
        return -1;
    }

    // The life must parse both as a whole number and as a real number; the other fields are parsed
    // only as reals. A parse error is thrown as platform::Exception and counts as unreadable.
    bool Readable(int field)
    {
        try {
            const std::string text = Utf8(fields_[field]->text());
            if (field == kLife)
                calculator::ParseWhole(text);
            calculator::ParseReal(text);
            return true;
        } catch (const platform::Exception &) {
            return false;
        }
    }

    // The chances of each kind, out of 100: 62 keys, 6 field clicks, 4 Tab or Shift+Tab, 7 radio
    // clicks, 8 date steps, 7 key presses, 4 read-outs and 2 menu items. kClose is never drawn, so
    // only a script closes the window.
    Action RandomAction(std::mt19937_64 &rng)
    {
        const auto roll = [&rng](int n) { return static_cast<int>(rng() % static_cast<std::uint64_t>(n)); };
        Action a;
        const int kind = roll(100);
        if (kind < 62) {
            a.kind = Action::kKey;
            const int focused = FocusedInput();
            // Three times in four the key goes to the focused input. Otherwise, or when no input
            // has focus, it goes to any input at random.
            a.target = focused >= 0 && roll(4) != 0 ? focused : roll(kInputs);
            // The chances of each key, out of 100: 45 digits, 8 decimal separators, 4 '-', 3 '+',
            // 4 'e', 3 letters, 3 spaces, 25 Backspaces and 5 select-all deletes.
            const int key = roll(100);
            // sizeof counts the terminating null, hence the -1 when picking a letter.
            static constexpr char kLetters[] = "abxzE";
            if (key < 45)
                a.key = static_cast<char>('0' + roll(10));
            else if (key < 53)
                a.key = calculator::DecimalSeparator();
            else if (key < 57)
                a.key = '-';
            else if (key < 60)
                a.key = '+';
            else if (key < 64)
                a.key = 'e';
            else if (key < 67)
                a.key = kLetters[roll(sizeof kLetters - 1)];
            else if (key < 70)
                a.key = ' ';
            else if (key < 95)
                a.key = kBackspace;
            else
                a.key = kSelectAllDelete;
            // A user wants results: fills an empty field, mends a text the program refused and
            // shortens a long one, more often than not.
            const QString current = fields_[a.target]->text();
            // An empty field gets a digit three times in four. For a typed character, a text that
            // does not parse or is too long gets a Backspace three times in four, for example a
            // life of "12345", five characters against the limit of 4.
            if (current.isEmpty() && roll(4) != 0)
                a.key = static_cast<char>('0' + roll(10));
            else if (key < 70 && (!Readable(a.target) || current.size() > (a.target == kLife ? 4 : 7)) && roll(4) != 0)
                a.key = kBackspace;
        } else if (kind < 68) {
            a.kind = Action::kClickField;
            a.target = roll(kInputs);
        } else if (kind < 72) {
            a.kind = roll(2) == 0 ? Action::kTab : Action::kBacktab;
        } else if (kind < 79) {
            a.kind = Action::kClickRadio;
            a.target = roll(2);
        } else if (kind < 87) {
            a.kind = Action::kStepDate;
            a.target = roll(2);
            static constexpr QDateTimeEdit::Section kSections[] = {
                QDateTimeEdit::DaySection, QDateTimeEdit::MonthSection, QDateTimeEdit::YearSection};
            a.section = kSections[roll(3)];
            a.up = roll(2) == 0;
        } else if (kind < 94) {
            a.kind = Action::kPress;
            // The pick takes a fresh draw of its own, not one reduced by roll.
            a.target = WeightedPick(kKeyPresses, rng());
        } else if (kind < 98) {
            a.kind = Action::kReadout;
            // Both coordinates run from 0 to 1 in thousandths, including both edges of the view.
            a.at = QPointF(roll(1001) / 1000.0, roll(1001) / 1000.0);
        } else {
            a.kind = Action::kMenu;
            a.target = WeightedPick(kMenuEntries, rng());
            a.save_name = roll(static_cast<int>(std::size(kSaveNames)));
            a.svg_filter = roll(2) == 0;
        }
        return a;
    }

    // Reads the field's current text, so it must run before Perform to describe what the user saw.
    std::string Describe(const Action &a)
    {
        std::ostringstream out;
        switch (a.kind) {
        case Action::kKey:
            out << "key ";
            if (a.key == kBackspace)
                out << "Backspace";
            else if (a.key == kSelectAllDelete)
                out << "Ctrl+A, Delete";
            else
                out << '\'' << a.key << '\'';
            out << " into " << fields_[a.target]->objectName().toStdString() << " (text \""
                << Utf8(fields_[a.target]->text()) << "\")";
            break;
        case Action::kClickField:
            out << "click on " << fields_[a.target]->objectName().toStdString();
            break;
        case Action::kTab:
        case Action::kBacktab:
            out << (a.kind == Action::kTab ? "Tab" : "Shift+Tab") << " from " << Describe(Form().focusWidget());
            break;
        case Action::kClickRadio:
            out << "click on " << Radio(a.target)->objectName().toStdString();
            break;
        case Action::kStepDate:
            out << (a.up ? "Up" : "Down") << " on the "
                << (a.section == QDateTimeEdit::DaySection     ? "day"
                    : a.section == QDateTimeEdit::MonthSection ? "month"
                                                               : "year")
                << " of " << Picker(a.target)->objectName().toStdString() << " ("
                << Picker(a.target)->date().toString(Qt::ISODate).toStdString() << ")";
            break;
        case Action::kPress:
            out << kKeyPresses[a.target].name << " (focus on " << Describe(Form().focusWidget()) << ")";
            break;
        case Action::kReadout:
            out << "pointer rests on the chart at (" << a.at.x() << ", " << a.at.y() << ") of its view";
            break;
        case Action::kMenu:
            out << "menu item " << kMenuEntries[a.target].action;
            if (kMenuEntries[a.target].item == MenuItem::kSaveChart)
                out << " as \"" << kSaveNames[a.save_name] << "\" with the " << (a.svg_filter ? "SVG" : "PNG")
                    << " filter";
            break;
        case Action::kClose:
            out << "click on Close";
            break;
        }
        return out.str();
    }

    // Performs the action as a user would.
    void Perform(const Action &a)
    {
        Activate();
        switch (a.kind) {
        case Action::kKey: {
            QLineEdit *field = fields_[a.target];
            // The field is clicked only when it lacks focus, as a user would before typing.
            if (Form().focusWidget() != field)
                QTest::mouseClick(field, Qt::LeftButton);
            if (a.key == kBackspace) {
                QTest::keyClick(field, Qt::Key_Backspace);
            } else if (a.key == kSelectAllDelete) {
                QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClick(field, Qt::Key_Delete);
            } else {
                QTest::keyClick(field, a.key);
            }
            break;
        }
        case Action::kClickField:
            QTest::mouseClick(fields_[a.target], Qt::LeftButton);
            break;
        case Action::kTab:
        case Action::kBacktab: {
            // Tab goes to the focused widget, or to the form when nothing has focus.
            QWidget *from = Form().focusWidget() ? Form().focusWidget() : &Form();
            QTest::keyClick(from, a.kind == Action::kTab ? Qt::Key_Tab : Qt::Key_Backtab);
            break;
        }
        case Action::kClickRadio:
            Click(Radio(a.target));
            break;
        case Action::kStepDate: {
            QDateEdit *picker = Picker(a.target);
            // The picker is focused and its section chosen, so Up or Down steps the day, month or
            // year.
            Focus(picker);
            picker->setCurrentSection(a.section);
            QTest::keyClick(picker, a.up ? Qt::Key_Up : Qt::Key_Down);
            break;
        }
        case Action::kPress: {
            const KeyPress &press = kKeyPresses[a.target];
            QWidget *target = KeyTargetWidget(press.target);
            // A kFocused key is sent without moving the focus first.
            if (press.target != KeyTarget::kFocused)
                Focus(target);
            QTest::keyClick(target, press.key, press.modifiers);
            break;
        }
        case Action::kReadout: {
            QWidget *viewport = Form().Chart3->viewport();
            // Scaling by width - 1 keeps 1.0 on the last pixel: a view 401 pixels wide maps 0.5 to
            // x 200.
            const QPoint pos(static_cast<int>(a.at.x() * (viewport->width() - 1)),
                             static_cast<int>(a.at.y() * (viewport->height() - 1)));
            // The tooltip request is sent directly to the viewport. The text is read as soon as
            // the call returns.
            QHelpEvent event(QEvent::ToolTip, pos, viewport->mapToGlobal(pos));
            QApplication::sendEvent(viewport, &event);
            QString text = QToolTip::isVisible() ? QToolTip::text() : QString();
            // A stale line's read-out comes after the reason, on a line of its own.
            if (Form().Stale->IsMarked()) {
                const QString reason = Form().Stale->Reason();
                EXPECT_TRUE(text == reason || text.startsWith(reason + u'\n')) << Utf8(text);
                // Drops the reason and its newline. When the text is the reason alone, mid starts
                // past the end and leaves an empty text.
                text = text.mid(reason.size() + 1);
            }
            // What is left is either nothing or a read-out that begins with "Security price ".
            EXPECT_TRUE(text.isEmpty() || text.startsWith(QStringLiteral("Security price "))) << Utf8(text);
            break;
        }
        case Action::kMenu: {
            // Set before triggering, since the chooser installed in SetUp returns save_choice_
            // when the save asks for a file.
            save_choice_ = {folder_.filePath(QString::fromUtf8(kSaveNames[a.save_name])),
                            a.svg_filter ? ChartFormat::kSvg : ChartFormat::kPng};
            QAction *action = nullptr;
            for (QAction *candidate : Form().Chart3->actions())
                if (candidate->objectName() == QLatin1String(kMenuEntries[a.target].action))
                    action = candidate;
            // A missing action ends Perform through the assertion, and Step then reports the
            // failure.
            ASSERT_NE(action, nullptr) << kMenuEntries[a.target].action;
            action->trigger();
            break;
        }
        case Action::kClose:
            ClickCentre(Form().ButtonClose);
            // Only scripts use kClose, and they place it last.
            EXPECT_FALSE(Form().isVisible()) << "Close left the window open";
            break;
        }
    }

    // changed is read before processEvents, so only change events raised while the action itself
    // ran count as a run of the dispatcher.
    void Step(const Action &a)
    {
        const Snapshot before = Take();
        const QList<QPointF> line_before = Form().LineSeries2->points();
        const std::uint64_t events_before = change_events_;
        Perform(a);
        const bool changed = change_events_ != events_before;
        // Lets queued work finish before the second snapshot, so after holds everything the action
        // caused.
        QCoreApplication::processEvents();
        const Snapshot after = Take();
        // Draining the boxes here makes each step see only its own boxes.
        const std::vector<RecordedBox> boxes = TakeBoxes();
        boxes_seen_ += boxes.size();

        // An escaped error stops this step at once, since nothing after it can be trusted.
        ASSERT_EQ(App().EscapedErrors(), escaped_at_start_) << "an error reached the application's last net";
        for (const RecordedBox &box : boxes) {
            // Each box must be one the program's own computation or a save explains.
            EXPECT_TRUE(IsOwnMessage(box, before, after) || IsSaveMessage(a, box))
                << "box " << testing::PrintToString(box);
        }
        CheckChart();
        // A read-out or menu item must leave the fields, dates, kind and plotted line as they
        // were. A save also has its files checked.
        if (a.kind == Action::kReadout || a.kind == Action::kMenu) {
            ++looks_;
            EXPECT_EQ(change_events_, events_before) << "a field changed";
            EXPECT_EQ(Print(after), Print(before));
            EXPECT_EQ(Form().LineSeries2->points(), line_before) << "the chart changed";
            if (a.kind == Action::kMenu && kMenuEntries[a.target].item == MenuItem::kSaveChart)
                CheckSavedFiles();
        } else if (boxes.empty()) {
            CheckOutputs(a, changed, before, after);
        }
        // Prints the window before and after the action once, after all other failures of this
        // step.
        if (HasFailure())
            ADD_FAILURE() << "the window before the action: " << Print(before) << "\nafter it: " << Print(after)
                          << "\nfocus on " << Describe(Form().focusWidget());
    }

    std::string Print(const Snapshot &s)
    {
        std::ostringstream out;
        for (int i = 0; i < kFields; ++i)
            out << fields_[i]->objectName().toStdString() << " \"" << Utf8(s.texts[i]) << "\", ";
        out << (s.call ? "call" : "put") << ", " << s.calculation.toString(Qt::ISODate).toStdString() << " to "
            << s.expiration.toString(Qt::ISODate).toStdString();
        return out.str();
    }

    static std::string Describe(const QWidget *widget)
    {
        return widget ? widget->objectName().toStdString() : "nothing";
    }

    // The system's own messages only, each with the error display's full stop.
    bool IsOwnMessage(const RecordedBox &box, const Snapshot &before, const Snapshot &after)
    {
        // Accepts the math reports of log, exp and sqrt, and the three floating-point faults.
        if (box == MathReportBox("log: SING error") || box == MathReportBox("log: DOMAIN error") ||
            box == MathReportBox("exp: OVERFLOW error") || box == MathReportBox("sqrt: DOMAIN error"))
            return true;
        for (const char *fault :
             {"Invalid floating point operation.", "Floating point division by zero.", "Floating point overflow."})
            if (box == ErrorBox(QString::fromLatin1(fault)))
                return true;
        // Accepts a conversion error that quotes any input text from before or after the action.
        // For example a life of "3x" gives "'3x' is not a valid integer value.".
        for (const Snapshot *s : {&before, &after}) {
            for (int i = 0; i < kInputs; ++i)
                if (box == ErrorBox(QStringLiteral("'%1' is not a valid floating point value.").arg(s->texts[i])))
                    return true;
            if (box == ErrorBox(QStringLiteral("'%1' is not a valid integer value.").arg(s->texts[kLife])))
                return true;
        }
        return false;
    }

    // A save that went wrong says so in one box: a file that cannot be
    // written or a suffix that is not PNG's or SVG's. An added suffix that
    // names a file already there is asked about (and the closed question
    // keeps the file).
    bool IsSaveMessage(const Action &a, const RecordedBox &box) const
    {
        // Only the save menu item may explain a box here.
        if (a.kind != Action::kMenu || kMenuEntries[a.target].item != MenuItem::kSaveChart)
            return false;
        // The question about replacing a file that already exists.
        if (box.caption == QStringLiteral("Save Chart As") && box.icon == QMessageBox::Question &&
            box.text.endsWith(QStringLiteral("\" already exists. Replace it?")))
            return true;
        // The failure box has to name the file that save_choice_ chose.
        return box.caption == QStringLiteral("Varigon") && box.icon == QMessageBox::Critical &&
               box.text.startsWith(QStringLiteral("Could not save the chart as \"") + save_choice_.name);
    }

    // Every file in the save folder is a whole picture of the kind its suffix
    // names: a failed save leaves nothing behind, not even a scratch file.
    void CheckSavedFiles()
    {
        // Hidden files are listed too, so a scratch file left by a failed save would be found.
        const QStringList names = QDir(folder_.path()).entryList(QDir::Files | QDir::Hidden);
        for (const QString &name : names) {
            // "plain" was written by SetUp, not by a save.
            if (name == QStringLiteral("plain"))
                continue;
            ++files_checked_;
            QFile file(folder_.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << Utf8(name);
            const QByteArray bytes = file.readAll();
            // Suffixes are matched case-insensitively, so "chart.SVG" is checked as an SVG. A file
            // with any other suffix, or none, fails.
            if (name.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive)) {
                EXPECT_FALSE(QImage::fromData(bytes, "PNG").isNull()) << Utf8(name) << " is no whole PNG";
            } else if (name.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive)) {
                EXPECT_TRUE(QSvgRenderer(bytes).isValid()) << Utf8(name) << " is no whole SVG";
            } else {
                ADD_FAILURE() << "a file the save should not have left: " << Utf8(name);
            }
        }
    }

    void CheckChart()
    {
        const auto &legs = Form().Legs();
        // With no legs the chart has nothing to check.
        if (legs.empty())
            return;
        ++charts_;
        // A chart that is shown must hold two legs, and each of its two series five points with x
        // never decreasing.
        EXPECT_EQ(legs.size(), 2u);
        for (const platform::TLineSeries *series : {Form().LineSeries1, Form().LineSeries2}) {
            const QList<QPointF> points = series->points();
            EXPECT_EQ(points.size(), 5) << series->objectName().toStdString();
            for (qsizetype i = 1; i < points.size(); ++i)
                EXPECT_LE(points[i - 1].x(), points[i].x())
                    << series->objectName().toStdString() << " point " << i << " out of order";
        }
    }

    // Where a mode ran, its outputs are what a fresh computation gives; elsewhere no output moved.
    void CheckOutputs(const Action &a, bool changed, const Snapshot &before, const Snapshot &after)
    {
        const bool typed_opt_price = a.kind == Action::kKey && a.target == kOptPrice;
        const bool typed_vol = a.kind == Action::kKey && a.target == kVol;
        // Without a change event the dispatcher did not run, so kNone stands and no output may
        // move.
        const Outcome outcome = changed ? Derive() : Outcome{};
        switch (outcome.kind) {
        // The derivation met an error while the window showed no box, so there is no figure to
        // compare.
        case Outcome::kUnknown:
            return;
        // No mode ran: the Greeks keep their texts, and so do the option price and the volatility
        // unless the key was typed into them.
        case Outcome::kNone:
            for (int i = kDelta; i < kFields; ++i) {
                EXPECT_EQ(after.texts[i], before.texts[i]) << fields_[i]->objectName().toStdString();
            }
            if (!typed_opt_price) {
                EXPECT_EQ(after.texts[kOptPrice], before.texts[kOptPrice]);
            }
            if (!typed_vol) {
                EXPECT_EQ(after.texts[kVol], before.texts[kVol]);
            }
            return;
        // Price mode writes the option price; the volatility keeps its text unless it was the
        // field typed into.
        case Outcome::kPrice:
            ++price_runs_;
            EXPECT_EQ(after.texts[kOptPrice], outcome.written) << "option price";
            if (!typed_vol) {
                EXPECT_EQ(after.texts[kVol], before.texts[kVol]);
            }
            break;
        case Outcome::kVolatility:
            ++volatility_runs_;
            EXPECT_EQ(after.texts[kVol], outcome.written) << "volatility";
            if (!typed_opt_price) {
                EXPECT_EQ(after.texts[kOptPrice], before.texts[kOptPrice]);
            }
            break;
        }
        // Both modes write all four Greeks.
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(after.texts[kDelta + i], outcome.greeks[i]) << fields_[kDelta + i]->objectName().toStdString();
        }
        // After a date step or key press the life must be the absolute day count between the
        // dates. An expiration 30 days before or after the calculation date both give 30.
        if (a.kind == Action::kStepDate || a.kind == Action::kPress) {
            EXPECT_EQ(after.texts[kLife].toLongLong(), std::abs(after.calculation.daysTo(after.expiration)));
        }
    }

    Outcome Derive()
    {
        const auto text = [this](int i) { return Utf8(fields_[i]->text()); };
        const auto filled = [this](int i) { return !fields_[i]->text().isEmpty(); };
        // The focus picks the mode: in the option price field it is implied volatility, anywhere
        // else it is price.
        const bool in_opt_price = Form().focusWidget() == fields_[kOptPrice];
        // Life, security and strike must be non-empty in both modes.
        const bool common = filled(kLife) && filled(kSecurity) && filled(kStrike);
        const bool price = common && filled(kVol) && !in_opt_price;
        const bool volatility = common && filled(kOptPrice) && in_opt_price;
        if (!price && !volatility)
            return {};

        Outcome outcome;
        try {
            using calculator::kPercent, calculator::kYearsPerDay, calculator::ParseReal, calculator::ParseWhole,
                calculator::ScaledParameter;
            platform::ClearStaleFaults();
            // A zero or negative life, security, strike or given value means no result, as in the
            // silent stops of price mode. Rate and dividend may be zero or negative.
            if (ParseWhole(text(kLife)) <= 0 || ParseReal(text(kSecurity)) <= 0 || ParseReal(text(kStrike)) <= 0 ||
                ParseReal(text(price ? kVol : kOptPrice)) <= 0)
                return {};
            // Security, strike, option price and dividend pass through StoreDouble, while life,
            // volatility and rate are scaled with ScaledParameter by kYearsPerDay or kPercent.
            const double S = platform::StoreDouble(ParseReal(text(kSecurity)));
            const double K = platform::StoreDouble(ParseReal(text(kStrike)));
            const double T = ScaledParameter(ParseReal(text(kLife)), kYearsPerDay);
            // The given value is the volatility scaled by kPercent in price mode, and the option
            // price in implied-volatility mode.
            const double given = price ? ScaledParameter(ParseReal(text(kVol)), kPercent)
                                       : platform::StoreDouble(ParseReal(text(kOptPrice)));
            const double r = ScaledParameter(ParseReal(text(kRate)), kPercent);
            const double D = platform::StoreDouble(ParseReal(text(kDividend)));
            const bool call = Form().RadioButtonCall->isChecked();

            // In implied-volatility mode sigma is replaced by the solved volatility, so the Greeks
            // use it rather than the price.
            double sigma = given;
            if (price) {
                outcome.kind = Outcome::kPrice;
                outcome.written = Shown(call ? pricing::CallPriceDiv(S, K, r, sigma, T, D)
                                             : pricing::PutPriceDiv(S, K, r, sigma, T, D),
                                        -4);
            } else {
                outcome.kind = Outcome::kVolatility;
                sigma = call ? pricing::CallImpliedVolDiv(S, K, r, T, given, D)
                             : pricing::PutImpliedVolDiv(S, K, r, T, given, D);
                // Scaled by 100 and rounded at digit 0: sigma 0.2497 becomes 24.97 and is written
                // as "25".
                outcome.written = Shown(ScaledParameter(sigma, 100.0L), 0);
            }
            double delta = 0, gamma = 0, theta = 0, vega = 0, rho = 0;
            if (call)
                pricing::CallGreeksDiv(S, K, r, sigma, T, D, delta, gamma, theta, vega, rho);
            else
                pricing::PutGreeksDiv(S, K, r, sigma, T, D, delta, gamma, theta, vega, rho);
            // Vega is scaled by kPercent, as in price mode's FromEngine; the other Greeks are
            // rounded as they are.
            outcome.greeks = {Shown(delta, -4), Shown(gamma, -4), Shown(theta, -4),
                              Shown(ScaledParameter(vega, kPercent), -4)};
        } catch (const platform::Exception &) {
            outcome.kind = Outcome::kUnknown;
        }
        // Step has already drained the window's boxes, so any box here came from the derivation
        // itself. It makes the outcome unknown and is drained so the next step does not see it.
        if (!TakeBoxes().empty())
            outcome.kind = Outcome::kUnknown;
        return outcome;
    }

    // The scratch folder for saved charts. QTemporaryDir removes it with the fixture.
    QTemporaryDir folder_;
    ChartChoice save_choice_;
    std::uint64_t looks_ = 0;
    std::uint64_t files_checked_ = 0;
    std::array<QLineEdit *, kFields> fields_{};
    int escaped_at_start_ = 0;
    // Counts textChanged of the inputs, dateChanged of both pickers and toggled of Call.
    std::uint64_t change_events_ = 0;
    Watchdog watchdog_{std::chrono::seconds(60)};
    std::uint64_t boxes_seen_ = 0;
    std::uint64_t price_runs_ = 0;
    std::uint64_t volatility_runs_ = 0;
    std::uint64_t charts_ = 0;
};

TEST_F(RandomUserTest, EveryActionLeavesTheWindowConsistent)
{
    // VARIGON_SEED and VARIGON_ACTIONS override the seed and the number of actions.
    Run(EnvNumber("VARIGON_SEED", 20240611), {}, EnvNumber("VARIGON_ACTIONS", 5000));
}

Action Key(Field field, char key)
{
    return {Action::kKey, field, key};
}

std::vector<Action> Keys(Field field, const std::string &keys)
{
    std::vector<Action> actions;
    for (const char key : keys)
        actions.push_back(Key(field, key));
    return actions;
}

Action StepDate(int picker, QDateTimeEdit::Section section, bool up)
{
    return {Action::kStepDate, picker, 0, section, up};
}

// Finds a key press by its name. An unknown name fails the test and returns a default Action.
Action Press(const char *name)
{
    for (std::size_t i = 0; i < std::size(kKeyPresses); ++i)
        if (std::string(kKeyPresses[i].name) == name)
            return {Action::kPress, static_cast<int>(i)};
    ADD_FAILURE() << "no key press " << name;
    return {};
}

Action Readout(double x, double y)
{
    Action a{Action::kReadout};
    a.at = QPointF(x, y);
    return a;
}

// Targets the last entry with the given item, and records the save name and filter for a save.
Action Menu(MenuItem item, int save_name = 0, bool svg_filter = false)
{
    Action a{Action::kMenu};
    for (std::size_t i = 0; i < std::size(kMenuEntries); ++i)
        if (kMenuEntries[i].item == item)
            a.target = static_cast<int>(i);
    a.save_name = save_name;
    a.svg_filter = svg_filter;
    return a;
}

// A short fixed session touching every path once: it is what runs under the memory checker.
TEST_F(RandomUserTest, ScriptedSession)
{
    std::vector<Action> script;
    const auto add = [&script](const std::vector<Action> &more) { script.insert(script.end(), more.begin(), more.end()); };
    // Empties the life before typing, so the session starts from a known text.
    add({Key(kLife, kSelectAllDelete)});
    add(Keys(kLife, "30"));
    add(Keys(kSecurity, "100"));
    add(Keys(kStrike, "100"));
    add(Keys(kVol, "25"));
    // Put, then Call again, with the price-mode inputs filled.
    add({{Action::kClickRadio, 1}, {Action::kClickRadio, 0}});
    // The string is split because a '3' right after \x7f would be read as part of the hex escape.
    add(Keys(kOptPrice, "\x7f" "3.02"));
    // Four Backspaces remove "3.02", and "100" is typed in its place.
    add(Keys(kOptPrice, "\b\b\b\b" "100"));
    add({{Action::kClickRadio, 1}, {Action::kClickField, kOptPrice}});
    add(Keys(kOptPrice, "\b"));
    add({StepDate(1, QDateTimeEdit::MonthSection, true), StepDate(1, QDateTimeEdit::DaySection, true),
         StepDate(0, QDateTimeEdit::DaySection, true), StepDate(0, QDateTimeEdit::YearSection, false)});
    add(Keys(kStrike, "x\b"));
    // A dividend of 150 exceeds the security price of 100.
    add(Keys(kDividend, "\x7f" "150"));
    add(Keys(kRate, "\b-1e9"));
    add({{Action::kTab}, {Action::kTab}, {Action::kBacktab}});
    add({Press("Up on Put"), Press("Left on Call"), Press("Right on the expiration date"),
         Press("Up on the calculation date"), Press("Left on the chart")});
    add({Readout(0.5, 0.5), Readout(0, 0)});
    add({Menu(MenuItem::kCopyChart), Menu(MenuItem::kCopyResults)});
    // Saves under every name once, using the SVG filter for even indices.
    for (int name = 0; name < static_cast<int>(std::size(kSaveNames)); ++name)
        add({Menu(MenuItem::kSaveChart, name, name % 2 == 0)});
    // Close comes last, since it closes the window.
    add({{Action::kClose}});
    // Seed 0 with a script: the count is the script's length.
    Run(0, script, 0);
}

// The strategy window driven at random: keys in the market fields, legs added,
// removed and edited in their table, presets, undo and redo, the shift, the
// chosen date, Add to Strategy from the first page. After each action the
// window must agree with its own state, no box may open and no error escape;
// every so often undo and redo must bring the same state back.
using calculator::TLegsModel;

class RandomStrategyUserTest : public WindowTest {
protected:
    void Run(std::uint64_t seed, std::uint64_t count)
    {
        // The main window is filled to price mode first, then the strategy window is opened from
        // its button.
        EnterInputs(QStringLiteral("100"), QStringLiteral("100"), QStringLiteral("30"));
        Retype(Form().EditVol, QStringLiteral("25"));
        ClickCentre(Form().ButtonStrategy);
        window_ = StrategyWindowOf(Form());
        ASSERT_NE(window_, nullptr);
        // The baseline for escaped errors, taken once the strategy window is open.
        const int escaped = App().EscapedErrors();
        std::mt19937_64 rng(seed);
        std::uint64_t i = 0, stale = 0;
        for (; i < count && !HasFailure(); ++i) {
            std::string what;
            // Act runs before Begin, so the watchdog times the event processing and the checks
            // that follow the action.
            Act(rng, what);
            SCOPED_TRACE("seed " + std::to_string(seed) + ", action #" + std::to_string(i) + ": " + what);
            watchdog_.Begin(what);
            QCoreApplication::processEvents();
            ASSERT_EQ(App().EscapedErrors(), escaped) << "an error reached the application's last net";
            // In this window every box is a failure, whatever it says.
            for (const RecordedBox &box : TakeBoxes())
                ADD_FAILURE() << "box " << testing::PrintToString(box) << " at " << Describe(window_->State());
            Check();
            // The shift is kept in a static so that Describe, a static member, can print it.
            window_shift_ = window_->SpinShift->value();
            stale += !window_->StaleReason().isEmpty();
            // Every 97th action, starting with the first, must survive an undo followed by a redo.
            if (i % 97 == 0)
                CheckUndoRedo();
        }
        watchdog_.End();
        std::cout << "[ random   ] strategy seed " << seed << ": " << i << " actions, " << stale
                  << " left the results marked stale, " << window_->State().Legs.size() << " legs at the end\n";
    }

private:
    static platform::Application &App() { return *static_cast<platform::Application *>(qApp); }

    static std::string Describe(const calculator::TStrategyState &state)
    {
        std::ostringstream out;
        out << "S \"" << Utf8(state.SecurityPrice) << "\" r \"" << Utf8(state.Rate) << "\" vol \""
            << Utf8(state.Volatility) << "\" D \"" << Utf8(state.Dividend) << "\" on "
            << state.CalculationDate.daysTo(state.DividendDate) << " days, shift " << window_shift_ << ", legs";
        for (const calculator::TStrategyLeg &leg : state.Legs)
            out << " [" << (leg.IsLong ? "+" : "-") << leg.Quantity << " " << static_cast<int>(leg.Kind) << " K "
                << leg.Strike << " in " << state.CalculationDate.daysTo(leg.Expiration) << " vol " << leg.Volatility
                << " at " << leg.EntryPrice << "]";
        return out.str();
    }

    // Activates the widget's own window, waiting up to a second, before setting focus, since Key
    // and Char send to whichever widget has the application's focus.
    void Focus(QWidget *widget)
    {
        QWidget *window = widget->window();
        if (QGuiApplication::focusWindow() != window->windowHandle()) {
            window->activateWindow();
            QTest::qWaitFor([window] { return QGuiApplication::focusWindow() == window->windowHandle(); }, 1000);
        }
        widget->setFocus(Qt::MouseFocusReason);
    }

    // Sends nothing when no widget has focus.
    static void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        if (QWidget *focus = QApplication::focusWidget())
            QTest::keyClick(focus, key, modifiers);
    }

    static void Char(char c)
    {
        if (QWidget *focus = QApplication::focusWidget())
            QTest::keyClick(focus, c);
    }

    // The chances of each kind, out of 100: 30 market keys, 8 inserts or deletes, 20 leg edits, 6
    // presets, 12 undos or redos, 8 shift keys, 8 slider keys, 5 date steps and 3 Add to Strategy.
    void Act(std::mt19937_64 &rng, std::string &what)
    {
        TStrategyWindow &w = *window_;
        const auto roll = [&rng](int n) { return static_cast<int>(rng() % static_cast<std::uint64_t>(n)); };
        QLineEdit *market[] = {w.EditSecurityPrice, w.EditRate, w.EditVolatility, w.EditDividend};
        // Sixteen of the 21 characters are digits, so most typed texts stay numeric.
        static constexpr char kChars[] = "0123456789012345.-ex ";
        const int kind = roll(100);
        if (kind < 30) {
            QLineEdit *field = market[roll(4)];
            Focus(field);
            const int key = roll(10);
            // A user mends a text the window refuses more often than not.
            if (!w.StaleReason().isEmpty() && roll(3) != 0 && !field->text().isEmpty()) {
                what = "Backspace in " + field->objectName().toStdString();
                Key(Qt::Key_Backspace);
            } else if (key < 2 || field->text().size() > 6) {
                what = "Backspace in " + field->objectName().toStdString();
                Key(Qt::Key_Backspace);
            } else {
                const char c = kChars[roll(sizeof kChars - 1)];
                what = std::string("'") + c + "' into " + field->objectName().toStdString();
                Char(c);
            }
        } else if (kind < 38) {
            // Insert two times in three while there are fewer than 30 legs; otherwise Delete.
            what = w.State().Legs.size() < 30 && roll(3) != 0 ? "Insert" : "Delete";
            Focus(w.GridLegs);
            if (w.Legs->rowCount() > 0)
                w.GridLegs->setCurrentIndex(w.Legs->index(roll(w.Legs->rowCount()), roll(TLegsModel::kColumnCount)));
            Key(what == "Insert" ? Qt::Key_Insert : Qt::Key_Delete);
        } else if (kind < 58) {
            // Without rows there is nothing to edit, so an Insert is made instead.
            if (w.Legs->rowCount() == 0) {
                what = "Insert";
                Focus(w.GridLegs);
                Key(Qt::Key_Insert);
                return;
            }
            const int row = roll(w.Legs->rowCount()), column = roll(TLegsModel::kColumnCount);
            what = "edit leg " + std::to_string(row + 1) + " column " + std::to_string(column);
            Focus(w.GridLegs);
            w.GridLegs->setCurrentIndex(w.Legs->index(row, column));
            // F2 opens the cell's editor. Side, type, expiration and quantity are stepped with Up
            // or Down, and the other columns get their text replaced by one to four characters.
            Key(Qt::Key_F2);
            switch (column) {
            case TLegsModel::kSide:
            case TLegsModel::kType:
            case TLegsModel::kExpiration:
            case TLegsModel::kQuantity:
                Key(roll(2) == 0 ? Qt::Key_Up : Qt::Key_Down);
                break;
            default: {
                Key(Qt::Key_A, Qt::ControlModifier);
                const int length = 1 + roll(4);
                for (int k = 0; k < length; ++k)
                    Char(kChars[roll(sizeof kChars - 1)]);
                what += " typed";
            }
            }
            // Escape, one time in eight, cancels the edit; Return commits it.
            Key(roll(8) == 0 ? Qt::Key_Escape : Qt::Key_Return);
        } else if (kind < 64) {
            what = "preset " + std::to_string(roll(calculator::kPresetCount));
            // The index is read back from what after "preset ", seven characters, so the trace and
            // the chosen preset always agree.
            w.ComboPreset->setCurrentIndex(std::stoi(what.substr(7)));
            Focus(w.ButtonPreset);
            w.ButtonPreset->click();
        } else if (kind < 76) {
            // Undo two times in three, sent from the grid or from a market field.
            const bool undo = roll(3) != 0;
            what = undo ? "Ctrl+Z" : "Ctrl+Shift+Z";
            Focus(roll(2) == 0 ? static_cast<QWidget *>(w.GridLegs) : market[roll(4)]);
            Key(Qt::Key_Z, undo ? Qt::ControlModifier : Qt::ControlModifier | Qt::ShiftModifier);
        } else if (kind < 84) {
            static constexpr Qt::Key kKeys[] = {Qt::Key_Up, Qt::Key_Down, Qt::Key_PageUp, Qt::Key_PageDown,
                                                Qt::Key_Home, Qt::Key_End};
            const Qt::Key key = kKeys[roll(6)];
            what = "key " + std::to_string(key) + " on the shift";
            Focus(w.SpinShift);
            Key(key);
        } else if (kind < 92) {
            static constexpr Qt::Key kKeys[] = {Qt::Key_Left, Qt::Key_Right, Qt::Key_PageUp, Qt::Key_PageDown,
                                                Qt::Key_Home, Qt::Key_End};
            const Qt::Key key = kKeys[roll(6)];
            what = "key " + std::to_string(key) + " on the chosen date's slider";
            Focus(w.SliderDate);
            Key(key);
        } else if (kind < 97) {
            QDateEdit *dates[] = {w.CalculationDate, w.DividendDate, w.ChosenDate};
            QDateEdit *date = dates[roll(3)];
            what = "Up/Down on " + date->objectName().toStdString();
            Focus(date);
            date->setCurrentSection(roll(2) == 0 ? QDateTimeEdit::DaySection : QDateTimeEdit::MonthSection);
            Key(roll(2) == 0 ? Qt::Key_Up : Qt::Key_Down);
        } else {
            what = "Add to Strategy";
            for (QAction *action : Form().Chart3->actions())
                if (action->objectName() == QLatin1String("ActionAddToStrategy"))
                    action->trigger();
        }
    }

    // The window shows its own state, and a result it shows is a whole one.
    void Check()
    {
        TStrategyWindow &w = *window_;
        // The fields, the calculation date and the legs model must all equal the window's state.
        const calculator::TStrategyState &state = w.State();
        EXPECT_EQ(w.EditSecurityPrice->text(), state.SecurityPrice);
        EXPECT_EQ(w.EditRate->text(), state.Rate);
        EXPECT_EQ(w.EditVolatility->text(), state.Volatility);
        EXPECT_EQ(w.EditDividend->text(), state.Dividend);
        EXPECT_EQ(w.CalculationDate->date(), state.CalculationDate);
        EXPECT_EQ(w.Legs->rowCount(), static_cast<int>(state.Legs.size()));
        EXPECT_TRUE(w.Legs->Legs() == state.Legs);
        EXPECT_LE(state.Legs.size(), static_cast<std::size_t>(calculator::kMaxLegs));
        // Results marked stale are not checked any further.
        if (!w.StaleReason().isEmpty())
            return;
        EXPECT_FALSE(w.EditNet->text().isEmpty());
        EXPECT_FALSE(w.EditDelta->text().isEmpty());
        for (const QPointF &point : w.ExpirationLine->points())
            ASSERT_TRUE(std::isfinite(point.x())) << "a line point off the scale";
        // The shift is in hundredths, so a spin value of 5 adds 0.05 to the market's volatility,
        // and the sum must stay above 0.
        const double shifted = 0.01 * w.SpinShift->value();
        const calculator::TMarket market = calculator::MarketOf(state);
        EXPECT_GT(market.Volatility + shifted, 0) << "the shift brought the market's volatility to 0";
    }

    void CheckUndoRedo()
    {
        TStrategyWindow &w = *window_;
        const calculator::TStrategyState now = w.State();
        // Undo followed by redo must give back an equal state. Nothing is checked when there is
        // nothing to undo.
        if (w.Undo->canUndo()) {
            w.Undo->undo();
            w.Undo->redo();
            EXPECT_TRUE(w.State() == now) << "undo and redo did not bring the state back";
        }
    }

    TStrategyWindow *window_ = nullptr;
    // Static so that the static Describe can read it.
    static inline double window_shift_ = 0;
    Watchdog watchdog_{std::chrono::seconds(60)};
};

TEST_F(RandomStrategyUserTest, EveryActionInTheStrategyWindowKeepsItConsistent)
{
    Run(EnvNumber("VARIGON_SEED", 20260302), EnvNumber("VARIGON_ACTIONS", 3000));
}

} // namespace
