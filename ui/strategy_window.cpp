// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#include "ui/strategy_window.h"

#include "calculator/axis_labels.h"
#include "calculator/chart_readout.h"
#include "calculator/conversions.h"
#include "calculator/field_text.h"
#include "calculator/main_form.h"
#include "calculator/strategy_legs_model.h"
#include "calculator/strategy_presets.h"
#include "calculator/strategy_table_model.h"
#include "platform/announcer.h"
#include "platform/controls.h"
#include "platform/exceptions.h"
#include "platform/fp_faults.h"
#include "platform/handler_guard.h"
#include "platform/line_series.h"
#include "platform/stale_marks.h"
#include "ui/amount_table_view.h"
#include "ui/chart_menu.h"
#include "ui/strategy_file_actions.h"

#include <QAction>
#include <QApplication>
#include <QChart>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QGraphicsLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QUndoStack>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <utility>

using calculator::TLegKind;
using calculator::TLegsModel;
using calculator::TMarket;
using calculator::TStrategyLeg;
using calculator::TStrategyState;
using calculator::TStrategySummary;

namespace {

const QColor kExpirationColour(0, 0, 255);
const QColor kTodayColour(0, 128, 0);
const QColor kChosenColour(190, 90, 0);

// Points on each line besides the strikes: enough for a smooth curve at any
// window size, few enough for a keystroke.
constexpr int kLinePoints = 120;

// The merge keys of the undo steps: one step for a run of keystrokes in one field.
enum MergeId { kNoMerge = -1, kMarketField = 1, kDateField = 10 };

// Four decimals, as the first page writes its prices and Greeks.
QString Figure(double x, int decimals = 4)
{
    // RoundedForDisplay can throw a platform exception. The number is then written unrounded
    // rather than not at all.
    try {
        return calculator::NumberText(calculator::RoundedForDisplay(x, decimals));
    } catch (const platform::Exception &) {
        return calculator::NumberText(x);
    }
}

QString Amount(double x)
{
    // Amounts are shown with two decimals, as against the four that Figure uses for other numbers.
    return Figure(x, 2);
}

// A caption whose access key ('&') moves the focus to its field.
QLabel *Caption(const QString &text, QWidget *buddy)
{
    auto *label = new QLabel(text);
    label->setBuddy(buddy);
    return label;
}

QLineEdit *ResultField(const char *name, const QString &tip)
{
    auto *field = new QLineEdit;
    field->setObjectName(QString::fromLatin1(name));
    field->setReadOnly(true);
    // Read-only, but the field still takes focus from the keyboard, so its text can be reached and
    // copied.
    field->setFocusPolicy(Qt::StrongFocus);
    field->setToolTip(tip);
    return field;
}

QLabel *ErrorLabel(const char *name)
{
    auto *label = new QLabel;
    label->setObjectName(QString::fromLatin1(name));
    label->setWordWrap(true);
    QPalette palette = label->palette();
    // A fixed dark red for error text. Each error label starts hidden until SetError gives it
    // text.
    palette.setColor(QPalette::WindowText, QColor(170, 0, 0));
    label->setPalette(palette);
    label->hide();
    return label;
}

// A keystroke changes a few of the texts shown; the others are left alone,
// without a new layout of their text.
template <typename Widget>
void SetTextIfNew(Widget *widget, const QString &text)
{
    // Replacing text that is the same would still lay it out again; skipping it keeps a
    // keystroke's recomputation cheap.
    if (widget->text() != text)
        widget->setText(text);
}

void SetError(QLabel *label, const QString &text)
{
    label->setText(text);
    // An empty text both clears the message and hides the label, so it takes no room in the
    // layout.
    label->setVisible(!text.isEmpty());
}

platform::TLineSeries *Line(QChart *chart, const char *name, const QColor &colour, int width,
                            Qt::PenStyle style = Qt::SolidLine)
{
    auto *series = new platform::TLineSeries(chart);
    series->setObjectName(QString::fromLatin1(name));
    // The line width picks out the lines: 3 for the expiration line, 2 for today's and the chosen
    // date's, and 1 for the zero line and the price mark.
    series->setPen(QPen(colour, width, style));
    series->setPointsVisible(false);
    chart->addSeries(series);
    return series;
}

QValueAxis *Axis(QChart *chart, Qt::Alignment alignment, const QString &title)
{
    auto *axis = new QValueAxis(chart);
    axis->setTitleText(title);
    axis->setLineVisible(false);
    // A placeholder range, which TAxisLabels replaces each time the lines are drawn.
    axis->setRange(0, 10);
    chart->addAxis(axis, alignment);
    return axis;
}

// The window's own undo keys win over a line edit's: undo covers the whole
// window, never half of a field's typing.
class UndoKeysFilter : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject *, QEvent *event) override
    {
        // ShortcutOverride is the event in which a focused widget claims a key before the window's
        // shortcuts see it.
        if (event->type() != QEvent::ShortcutOverride)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        const QKeyCombination combination = key->keyCombination();
        // Ctrl+Shift+Z is checked on its own because, on some platforms, the standard Redo
        // sequence is Ctrl+Y only.
        const bool undoKey = key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo) ||
                             combination == QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z);
        if (!undoKey)
            return false;
        // Ignoring the override means the line edit does not claim the key, so the window's undo
        // or redo action fires. Returning true keeps the line edit from seeing the event at all.
        event->ignore();
        return true;
    }
};

// The legs table's editors: lists for the side and the type, a spin box for
// the quantity, a date for the expiration and the window's conversions for
// the numbers. A number that does not convert is not taken; its error goes
// to `report`.
class LegDelegate : public QStyledItemDelegate {
public:
    LegDelegate(QObject *parent, std::function<void(const QString &)> report)
        : QStyledItemDelegate(parent), report_(std::move(report))
    {
    }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        switch (index.column()) {
        case TLegsModel::kSide:
        case TLegsModel::kType: {
            auto *combo = new QComboBox(parent);
            // The combo's row number is the model's value. Both lists come from the model, so
            // their order matches the values it stores.
            combo->addItems(index.column() == TLegsModel::kSide ? TLegsModel::SideNames() : TLegsModel::KindNames());
            return combo;
        }
        case TLegsModel::kQuantity: {
            auto *spin = new QSpinBox(parent);
            spin->setRange(1, 1000000);
            return spin;
        }
        case TLegsModel::kExpiration: {
            auto *date = new QDateEdit(parent);
            // The editor writes dates in the same short locale format that the table shows.
            date->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
            return date;
        }
        default:
            // The numbers are typed as text and read by the window's conversions.
            return new QLineEdit(parent);
        }
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        const QVariant value = index.data(Qt::EditRole);
        if (auto *combo = qobject_cast<QComboBox *>(editor))
            combo->setCurrentIndex(value.toInt());
        else if (auto *spin = qobject_cast<QSpinBox *>(editor))
            spin->setValue(value.toInt());
        else if (auto *date = qobject_cast<QDateEdit *>(editor)) {
            date->setDate(value.toDate());
            // Editing starts at the day, the section most often changed.
            date->setCurrentSection(QDateTimeEdit::DaySection);
        }
        else if (auto *line = qobject_cast<QLineEdit *>(editor))
            line->setText(index.data(Qt::DisplayRole).toString());
    }

    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        if (auto *combo = qobject_cast<QComboBox *>(editor)) {
            model->setData(index, combo->currentIndex());
        } else if (auto *spin = qobject_cast<QSpinBox *>(editor)) {
            // Takes in digits that were typed into the spin box but not yet taken as its value.
            spin->interpretText();
            model->setData(index, spin->value());
        } else if (auto *date = qobject_cast<QDateEdit *>(editor)) {
            model->setData(index, date->date());
        } else if (auto *line = qobject_cast<QLineEdit *>(editor)) {
            const QString text = line->text();
            try {
                double value = 0;
                // An empty volatility becomes 0, a leg without a volatility of its own, which then
                // follows the market's. Any other text is read as percent, and the other number
                // columns are read unscaled.
                if (index.column() == TLegsModel::kVolatility)
                    value = text.trimmed().isEmpty()
                                ? 0.0
                                : calculator::ScaledParameter(calculator::ParseReal(text.toStdString()),
                                                              calculator::kPercent);
                else
                    value = calculator::ScaledParameter(calculator::ParseReal(text.toStdString()), 1.0L);
                // The error label is cleared before the model changes. A failed conversion leaves
                // the model's value as it was and shows the reason.
                report_({});
                model->setData(index, value);
            } catch (const platform::Exception &error) {
                report_(QString::fromStdString(error.what()));
            }
        }
    }

private:
    std::function<void(const QString &)> report_;
};

// The state with the first page's market: its texts as typed, its dates, and
// the dividend paid at half its life (rounded down), where the first page
// takes it to be paid.
TStrategyState WithMarketOf(TStrategyState state, const TMainForm &form)
{
    state.SecurityPrice = form.EditSecurityPrice->text();
    state.Rate = form.EditRate->text();
    state.Volatility = form.EditVol->text();
    state.Dividend = form.EditDividend->text();
    state.CalculationDate = form.CalculationDate->date();
    // A life that does not parse counts as 0 days, and a negative life is raised to 0. Integer
    // division then halves it: a life of 45 puts the dividend 22 days after the calculation date.
    std::int32_t life = 0;
    try {
        life = calculator::ParseWhole(calculator::TextOf(form.EditLife));
    } catch (const platform::EConvertError &) {
        life = 0;
    }
    state.DividendDate = state.CalculationDate.addDays(std::max<std::int32_t>(life, 0) / 2);
    return state;
}

} // namespace

// One change to the market or the legs, as the whole state before and after it.
class TStrategyWindow::StateCommand : public QUndoCommand {
public:
    // The whole state is kept before and after, so undo and redo just apply one state or the
    // other, whatever field or leg changed.
    StateCommand(TStrategyWindow &window, TStrategyState before, TStrategyState after, const QString &text,
                 int mergeId)
        : QUndoCommand(text), window_(window), before_(std::move(before)), after_(std::move(after)),
          mergeId_(mergeId)
    {
    }

    // QUndoStack calls redo as soon as the command is pushed, so each Push reaches the window
    // through Apply.
    void undo() override { window_.Apply(before_); }
    void redo() override { window_.Apply(after_); }
    int id() const override { return mergeId_; }

    // QUndoStack calls this only for a command with the same id that is not -1 (kNoMerge), so any
    // two merged commands are edits of one field. The merged step keeps the first command's before
    // state and takes the latest after state. For example, typing "1", "0", "5" in the price field
    // gives one step from the old price to 105.
    bool mergeWith(const QUndoCommand *other) override
    {
        const auto *next = static_cast<const StateCommand *>(other);
        after_ = next->after_;
        return true;
    }

private:
    TStrategyWindow &window_;
    TStrategyState before_;
    TStrategyState after_;
    int mergeId_;
};

// The chart as its read-out and its pictures see it: the lines as last drawn.
class TStrategyWindow::ChartSubject : public calculator::TChartSubject {
public:
    explicit ChartSubject(const TStrategyWindow &window) : window_(window) {}

    platform::TChartView &View() const override { return *window_.Chart; }
    QXYSeries &Line() const override { return *window_.ExpirationLine; }
    // The read-out works only once a position has been drawn, with at least two points on the
    // expiration line.
    bool Readable() const override { return window_.drawn_ && window_.ExpirationLine->points().size() >= 2; }

    // "Security price 105", "At expiration: profit 500", "Today: profit
    // 212.4", "On 4/2/26: profit 350.07", "Break-even 102.5".
    QString ReadoutAt(double price, double pixel) const override
    {
        // Reads from the state last drawn, not the fields being edited, so the read-out matches
        // the lines on screen while a field holds an error.
        const Drawn &drawn = *window_.drawn_;
        const auto outcome = [&](const QDate &on) {
            return calculator::ProfitOrLossText(
                calculator::StrategyProfit(drawn.legs, drawn.market, on, price, drawn.shift));
        };
        QStringList breakEvens;
        for (const double breakEven : drawn.breakEvens)
            breakEvens.append(calculator::BreakEvenText(breakEven, pixel));
        // No break-even, one break-even, or several joined by "; ", with the label set in the
        // singular or the plural to match.
        const QString breakEvenLine = breakEvens.isEmpty()      ? QStringLiteral("No break-even")
                                      : breakEvens.size() == 1 ? QStringLiteral("Break-even ") + breakEvens.front()
                                                               : QStringLiteral("Break-evens ") +
                                                                     breakEvens.join(QStringLiteral("; "));
        const QString chosen = QLocale().toString(drawn.chosen, QLocale::ShortFormat);
        return QStringList{QStringLiteral("Security price ") + calculator::NumberText(price),
                           QStringLiteral("At expiration: ") + outcome(drawn.expiration),
                           QStringLiteral("Today: ") + outcome(drawn.market.CalculationDate),
                           QStringLiteral("On ") + chosen + QStringLiteral(": ") + outcome(drawn.chosen),
                           breakEvenLine}
            .join(u'\n');
    }

    std::optional<double> SecurityPrice() const override
    {
        if (!window_.drawn_)
            return std::nullopt;
        return window_.drawn_->market.SecurityPrice;
    }

    QString PointerTip(const QString &readout) const override { return window_.Stale->TipWith(readout); }

    // "Buy 1 Call 100, Sell 1 Call 110 (expiring 4/2/26); security price 100".
    QString PictureTitle() const override
    {
        if (!window_.drawn_)
            return window_.windowTitle();
        const Drawn &drawn = *window_.drawn_;
        const QLocale locale;
        QStringList legs;
        for (const TStrategyLeg &leg : drawn.legs) {
            QString text = QStringLiteral("%1 %2 %3")
                               .arg(leg.IsLong ? QStringLiteral("Buy") : QStringLiteral("Sell"))
                               .arg(leg.Quantity)
                               .arg(TLegsModel::KindNames().value(static_cast<int>(leg.Kind)));
            if (leg.Kind != TLegKind::Stock) {
                text += u' ' + Figure(leg.Strike);
                if (leg.Expiration != drawn.expiration)
                    text += QStringLiteral(" expiring ") + locale.toString(leg.Expiration, QLocale::ShortFormat);
            }
            legs.append(text);
        }
        return QStringLiteral("%1 (expiring %2); security price %3")
            .arg(legs.join(QStringLiteral(", ")), locale.toString(drawn.expiration, QLocale::ShortFormat),
                 Figure(drawn.market.SecurityPrice));
    }

    // "strategy-buy-call100-sell-call110"; a long position by its number of legs.
    QString PictureName() const override
    {
        // Uses the current legs, which may differ from the ones drawn. Zero legs, or more than
        // four, give just the count, for example "strategy-0-legs" or "strategy-7-legs".
        const std::vector<TStrategyLeg> &legs = window_.state_.Legs;
        if (legs.empty() || legs.size() > 4)
            return QStringLiteral("strategy-%1-legs").arg(legs.size());
        QStringList parts{QStringLiteral("strategy")};
        for (const TStrategyLeg &leg : legs) {
            parts.append(leg.IsLong ? QStringLiteral("buy") : QStringLiteral("sell"));
            // The type name in lower case, followed by its strike unless the leg is stock, for
            // example "call100".
            QString kind = TLegsModel::KindNames().value(static_cast<int>(leg.Kind)).toLower();
            if (leg.Kind != TLegKind::Stock)
                kind += Figure(leg.Strike);
            parts.append(kind);
        }
        return parts.join(u'-');
    }

private:
    const TStrategyWindow &window_;
};

TStrategyWindow::TStrategyWindow(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("StrategyWindow"));
    setWindowTitle(QStringLiteral("Varigon Strategy"));
    setMinimumSize(880, 640);
    resize(1040, 760);

    Undo = new QUndoStack(this);
    // A single filter serves every market field and the shift spin box, so Ctrl+Z in any of them
    // undoes a window step.
    auto *undoKeys = new UndoKeysFilter(this);

    // Market.
    auto *market = new QGroupBox(QStringLiteral("Market"));
    auto *marketGrid = new QGridLayout(market);
    const auto marketField = [&](const char *name, const QString &caption, const QString &tip, int row) {
        auto *edit = new QLineEdit;
        edit->setObjectName(QString::fromLatin1(name));
        edit->setToolTip(tip);
        edit->installEventFilter(undoKeys);
        auto *error = ErrorLabel("FieldError");
        marketGrid->addWidget(Caption(caption, edit), row, 0);
        marketGrid->addWidget(edit, row, 1);
        marketGrid->addWidget(error, row, 2);
        // Error labels are indexed by row; Recompute uses the number of the market field that
        // failed to find the right label.
        FieldErrors[row] = error;
        return edit;
    };
    EditSecurityPrice = marketField("EditSecurityPrice", QStringLiteral("&Security price"),
                                    QStringLiteral("The security's price now, in currency"), 0);
    EditRate = marketField("EditRate", QStringLiteral("&Rate % a year"),
                           QStringLiteral("Interest rate, continuously compounded, in % a year"), 1);
    EditVolatility = marketField("EditVolatility", QStringLiteral("&Volatility % a year"),
                                 QStringLiteral("Volatility in % a year, for every leg without its own"), 2);
    EditDividend = marketField("EditDividend", QStringLiteral("&Dividend"),
                               QStringLiteral("Cash dividend per share, in currency"), 3);
    DividendDate = new platform::TDateTimePicker;
    DividendDate->setObjectName(QStringLiteral("DividendDate"));
    DividendDate->setCalendarPopup(true);
    // The tooltip states that a dividend on or before the calculation date counts as none; that
    // rule lies with the calculation code.
    DividendDate->setToolTip(QStringLiteral("The day the dividend is paid; on or before the calculation date "
                                            "it counts as none"));
    marketGrid->addWidget(Caption(QStringLiteral("Dividend da&te"), DividendDate), 4, 0);
    marketGrid->addWidget(DividendDate, 4, 1);
    CalculationDate = new platform::TDateTimePicker;
    CalculationDate->setObjectName(QStringLiteral("CalculationDate"));
    CalculationDate->setCalendarPopup(true);
    CalculationDate->setToolTip(QStringLiteral("The day the position is valued: today's line and the Greeks"));
    marketGrid->addWidget(Caption(QStringLiteral("Calc&ulation date"), CalculationDate), 5, 0);
    marketGrid->addWidget(CalculationDate, 5, 1);
    MarketError = ErrorLabel("MarketError");
    // MarketError spans all three columns under the fields. It takes errors that are not about a
    // single field.
    marketGrid->addWidget(MarketError, 6, 0, 1, 3);
    marketGrid->setColumnStretch(2, 1);

    // Summary.
    auto *summary = new QGroupBox(QStringLiteral("Summary"));
    auto *summaryGrid = new QGridLayout(summary);
    EditNet = ResultField("EditNet", QStringLiteral("What the position cost (debit) or brought in (credit), "
                                                    "in currency"));
    EditMaxProfit = ResultField("EditMaxProfit", QStringLiteral("The largest profit at the earliest expiration, "
                                                                "in currency"));
    EditMaxLoss = ResultField("EditMaxLoss", QStringLiteral("The largest loss at the earliest expiration, "
                                                            "in currency"));
    EditBreakEvens = ResultField("EditBreakEvens", QStringLiteral("The security prices at the earliest "
                                                                  "expiration where the position neither gains "
                                                                  "nor loses"));
    EditProbability = ResultField("EditProbability", QStringLiteral("The chance of a profit at the earliest "
                                                                    "expiration, risk-neutral"));
    EditDelta = ResultField("EditDelta", QStringLiteral("Change in value per currency unit of the security price"));
    EditGamma = ResultField("EditGamma", QStringLiteral("Change in delta per currency unit of the security price"));
    EditTheta = ResultField("EditTheta", QStringLiteral("Change in value per day"));
    EditVega = ResultField("EditVega", QStringLiteral("Change in value per volatility point"));
    EditRho = ResultField("EditRho", QStringLiteral("Change in value per rate point"));
    const std::pair<QString, QLineEdit *> summaryRows[] = {
        {QStringLiteral("Net"), EditNet},
        {QStringLiteral("Largest profit"), EditMaxProfit},
        {QStringLiteral("Largest l&oss"), EditMaxLoss},
        {QStringLiteral("Brea&k-evens"), EditBreakEvens},
        {QStringLiteral("Probability of profit"), EditProbability},
        {QStringLiteral("&Greeks: delta"), EditDelta},
        {QStringLiteral("Gamma"), EditGamma},
        {QStringLiteral("Theta"), EditTheta},
        {QStringLiteral("Vega"), EditVega},
        {QStringLiteral("Rho"), EditRho},
    };
    int summaryRow = 0;
    // The first five results fill columns 0 and 1 and the other five fill columns 2 and 3, with
    // row = index mod 5. Delta, the sixth, lands in row 0, column 2.
    for (const auto &[caption, field] : summaryRows) {
        const int column = summaryRow < 5 ? 0 : 2;
        const int row = summaryRow % 5;
        summaryGrid->addWidget(Caption(caption, field), row, column);
        summaryGrid->addWidget(field, row, column + 1);
        ++summaryRow;
    }

    // Legs.
    auto *legsBox = new QGroupBox;
    auto *legsLayout = new QVBoxLayout(legsBox);
    Legs = new TLegsModel(this);
    Legs->setObjectName(QStringLiteral("LegsModel"));
    GridLegs = new QTableView;
    GridLegs->setObjectName(QStringLiteral("GridLegs"));
    GridLegs->setModel(Legs);
    GridLegs->setAccessibleName(QStringLiteral("Legs"));
    // With Tab key navigation off, Tab leaves the table for the next control instead of moving
    // between its cells.
    GridLegs->setTabKeyNavigation(false);
    GridLegs->setSelectionMode(QAbstractItemView::SingleSelection);
    GridLegs->setSelectionBehavior(QAbstractItemView::SelectItems);
    GridLegs->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                              QAbstractItemView::AnyKeyPressed);
    GridLegs->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    GridLegs->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Five legs in view, an iron condor's four and a row to spare.
    GridLegs->setMinimumHeight(GridLegs->horizontalHeader()->sizeHint().height() +
                               5 * GridLegs->verticalHeader()->defaultSectionSize() + 4);
    LegsError = ErrorLabel("LegsError");
    // The delegate reports failed conversions through this callback, so they show under the legs
    // table.
    GridLegs->setItemDelegate(new LegDelegate(GridLegs, [this](const QString &text) { SetError(LegsError, text); }));
    ComboPreset = new QComboBox;
    ComboPreset->setObjectName(QStringLiteral("ComboPreset"));
    for (int preset = 0; preset < calculator::kPresetCount; ++preset)
        ComboPreset->addItem(calculator::PresetName(static_cast<calculator::TPreset>(preset)));
    ComboPreset->setToolTip(QStringLiteral("A named strategy around the security price; Use preset replaces the "
                                           "legs with it"));
    ButtonPreset = new QPushButton(QStringLiteral("Use &preset"));
    ButtonPreset->setObjectName(QStringLiteral("ButtonPreset"));
    ButtonAddLeg = new QPushButton(QStringLiteral("&Add leg"));
    ButtonAddLeg->setObjectName(QStringLiteral("ButtonAddLeg"));
    ButtonAddLeg->setToolTip(QStringLiteral("Adds a leg after the current one (Insert in the table)"));
    ButtonRemoveLeg = new QPushButton(QStringLiteral("Re&move leg"));
    ButtonRemoveLeg->setObjectName(QStringLiteral("ButtonRemoveLeg"));
    ButtonRemoveLeg->setToolTip(QStringLiteral("Removes the current leg (Delete in the table)"));
    auto *legsTools = new QHBoxLayout;
    legsTools->addWidget(Caption(QStringLiteral("&Legs"), GridLegs));
    legsTools->addStretch(1);
    legsTools->addWidget(Caption(QStringLiteral("Pr&eset"), ComboPreset));
    legsTools->addWidget(ComboPreset);
    legsTools->addWidget(ButtonPreset);
    legsTools->addSpacing(12);
    legsTools->addWidget(ButtonAddLeg);
    legsTools->addWidget(ButtonRemoveLeg);
    legsLayout->addLayout(legsTools);
    legsLayout->addWidget(GridLegs, 1);
    legsLayout->addWidget(LegsError);
    // Insert and Delete work only while the table has the focus (WidgetShortcut), so Delete in a
    // text field still deletes text.
    for (const auto &[key, slot] : {std::pair{Qt::Key_Insert, &TStrategyWindow::AddLeg},
                                    std::pair{Qt::Key_Delete, &TStrategyWindow::RemoveLeg}}) {
        auto *action = new QAction(GridLegs);
        action->setShortcut(key);
        action->setShortcutContext(Qt::WidgetShortcut);
        connect(action, &QAction::triggered, this, platform::Guarded([this, slot = slot] { (this->*slot)(); }));
        GridLegs->addAction(action);
    }

    // The chosen date and the volatility shift.
    ChosenDate = new platform::TDateTimePicker;
    ChosenDate->setObjectName(QStringLiteral("ChosenDate"));
    ChosenDate->setCalendarPopup(true);
    ChosenDate->setToolTip(QStringLiteral("The date of the third line, from the calculation date to the earliest "
                                          "expiration"));
    SliderDate = new QSlider(Qt::Horizontal);
    SliderDate->setObjectName(QStringLiteral("SliderDate"));
    SliderDate->setToolTip(ChosenDate->toolTip());
    SliderDate->setAccessibleName(QStringLiteral("Days from now"));
    SpinShift = new QDoubleSpinBox;
    SpinShift->setObjectName(QStringLiteral("SpinShift"));
    SpinShift->setDecimals(1);
    // The upper bound is fixed here. FollowVolatilities moves the lower bound so the shift never
    // takes a volatility to 0 or below.
    SpinShift->setRange(-99.9, 50);
    SpinShift->setSingleStep(1);
    SpinShift->setSuffix(QStringLiteral(" points"));
    SpinShift->setToolTip(QStringLiteral("Moves every volatility by this many points for today's and the chosen "
                                         "date's lines, the table, the summary and the Greeks"));
    SpinShift->installEventFilter(undoKeys);
    auto *viewTools = new QHBoxLayout;
    viewTools->addWidget(Caption(QStringLiteral("C&hosen date"), ChosenDate));
    viewTools->addWidget(ChosenDate);
    viewTools->addWidget(Caption(QStringLiteral("Days from no&w"), SliderDate));
    viewTools->addWidget(SliderDate, 1);
    viewTools->addSpacing(12);
    viewTools->addWidget(Caption(QStringLiteral("Volatility sh&ift"), SpinShift));
    viewTools->addWidget(SpinShift);

    // Chart.
    QChart *chart = platform::NewPayoffChart();
    Chart = new platform::TChartView(chart);
    Chart->setBackgroundBrush(QColor(205, 205, 205));
    Chart->setObjectName(QStringLiteral("StrategyChart"));
    Chart->setAccessibleName(QStringLiteral("Profit/loss chart"));
    Chart->setRenderHint(QPainter::Antialiasing);
    Chart->setFocusPolicy(Qt::StrongFocus);
    Chart->setMinimumSize(320, 220);
    QValueAxis *bottom = Axis(chart, Qt::AlignBottom, QStringLiteral("Security Price"));
    QValueAxis *left = Axis(chart, Qt::AlignLeft, QStringLiteral("Profit/Loss $"));
    ZeroLine = Line(chart, "ZeroLine", Qt::red, 1);
    SpotMark = Line(chart, "SpotMark", QColor(128, 128, 128), 1, Qt::DashLine);
    ChosenLine = Line(chart, "ChosenLine", kChosenColour, 2, Qt::DashLine);
    TodayLine = Line(chart, "TodayLine", kTodayColour, 2);
    ExpirationLine = Line(chart, "ExpirationLine", kExpirationColour, 3);
    for (platform::TLineSeries *series : {ZeroLine, SpotMark, ChosenLine, TodayLine, ExpirationLine}) {
        series->attachAxis(bottom);
        series->attachAxis(left);
    }
    // TAxisLabels owns the axis ranges and their labels. DrawLines gives it new ranges each time
    // the lines are drawn.
    axes_ = new calculator::TAxisLabels(*chart, *bottom, 50, *left, 1);
    ChartKey = new QLabel;
    ChartKey->setObjectName(QStringLiteral("ChartKey"));
    ChartKey->setTextFormat(Qt::RichText);

    // Table.
    Table = new calculator::TStrategyTableModel(this);
    Table->setObjectName(QStringLiteral("StrategyTableModel"));
    GridTable = new QTableView;
    GridTable->setObjectName(QStringLiteral("GridStrategyTable"));
    GridTable->setAccessibleName(QStringLiteral("Profit/loss by price and date"));
    GridTable->setTabKeyNavigation(false);
    GridTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridTable->setSelectionMode(QAbstractItemView::SingleSelection);
    // The table writes its dates in the same format as the calculation date picker.
    Table->SetDateFormat(CalculationDate->displayFormat());
    SetUpAmountTable(*this, *GridTable, *Table);

    auto *chartPane = new QWidget;
    auto *chartLayout = new QVBoxLayout(chartPane);
    chartLayout->setContentsMargins(0, 0, 0, 0);
    auto *chartHead = new QHBoxLayout;
    chartHead->addWidget(Caption(QStringLiteral("&Chart"), Chart));
    chartHead->addWidget(ChartKey, 1);
    chartLayout->addLayout(chartHead);
    chartLayout->addWidget(Chart, 1);
    auto *tablePane = new QWidget;
    auto *tableLayout = new QVBoxLayout(tablePane);
    tableLayout->setContentsMargins(0, 0, 0, 0);
    tableLayout->addWidget(Caption(QStringLiteral("Ta&ble of profit/loss by security price and date"), GridTable));
    tableLayout->addWidget(GridTable, 1);
    auto *views = new QSplitter(Qt::Horizontal);
    views->setChildrenCollapsible(false);
    views->addWidget(chartPane);
    views->addWidget(tablePane);
    views->setStretchFactor(0, 3);
    views->setStretchFactor(1, 2);

    auto *top = new QHBoxLayout;
    top->addWidget(market, 2);
    top->addWidget(summary, 3);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(legsBox, 0);
    layout->addLayout(viewTools);
    layout->addWidget(views, 1);

    // The Tab order follows the layout, top to bottom and left to right.
    QWidget *order[] = {EditSecurityPrice, EditRate, EditVolatility, EditDividend, DividendDate, CalculationDate,
                        EditNet, EditMaxProfit, EditMaxLoss, EditBreakEvens, EditProbability, EditDelta,
                        EditGamma, EditTheta, EditVega, EditRho, GridLegs, ComboPreset, ButtonPreset,
                        ButtonAddLeg, ButtonRemoveLeg, ChosenDate, SliderDate, SpinShift, Chart, GridTable};
    // Each widget in the list is linked to the one before it.
    for (std::size_t i = 1; i < std::size(order); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);

    auto *undo = Undo->createUndoAction(this);
    undo->setShortcut(QKeySequence::Undo);
    auto *redo = Undo->createRedoAction(this);
    redo->setShortcuts({QKeySequence(Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_Z),
                        QKeySequence(Qt::ControlModifier | Qt::Key_Y)});
    // WindowShortcut makes undo and redo work from any control in the window. UndoKeysFilter stops
    // the line edits from taking those keys first.
    for (QAction *action : {undo, redo}) {
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
    }

    Announcements = new platform::Announcer(this);
    // The chart read-out and the chart pictures share one subject, which reads the window's state
    // as last drawn.
    const auto subject = std::make_shared<ChartSubject>(*this);
    calculator::AddChartReadout(subject);
    AddChartPictures(subject, *this);
    // The read-out cursor's words, spoken as the cursor moves along the chart.
    connect(Chart, &platform::TChartView::readoutSpoken, Announcements, &platform::Announcer::announce);

    Stale = new platform::TStaleMarks(this);
    for (QLineEdit *field : {EditNet, EditMaxProfit, EditMaxLoss, EditBreakEvens, EditProbability, EditDelta,
                             EditGamma, EditTheta, EditVega, EditRho})
        Stale->AddField(field);
    for (platform::TLineSeries *line : {ExpirationLine, TodayLine, ChosenLine})
        Stale->AddLine(line);
    // When results go stale, the table gets the reason and the chart shows it as its tooltip.
    Stale->AddFollower([this](const QString &reason) {
        Table->SetStale(reason);
        Chart->setToolTip(reason);
    });

    // The legs model does not change itself: each edit comes back as a new list of legs and
    // becomes an undo step. Redo then applies it, table included.
    Legs->SetEditHandler([this](std::vector<TStrategyLeg> legs, const QString &what) {
        TStrategyState after = state_;
        after.Legs = std::move(legs);
        Push(after, what);
    });
    const std::pair<QLineEdit *, int> fields[] = {
        {EditSecurityPrice, 0}, {EditRate, 1}, {EditVolatility, 2}, {EditDividend, 3}};
    for (const auto &[edit, field] : fields)
        connect(edit, &QLineEdit::textChanged, this, platform::Guarded([this, field = field] { MarketEdited(field); }));
    connect(DividendDate, &QDateEdit::dateChanged, this, platform::Guarded([this] { DateEdited(0); }));
    connect(CalculationDate, &QDateEdit::dateChanged, this, platform::Guarded([this] { DateEdited(1); }));
    connect(ButtonPreset, &QPushButton::clicked, this, platform::Guarded([this] { UsePreset(); }));
    connect(ButtonAddLeg, &QPushButton::clicked, this, platform::Guarded([this] { AddLeg(); }));
    connect(ButtonRemoveLeg, &QPushButton::clicked, this, platform::Guarded([this] { RemoveLeg(); }));
    // The chosen date, the slider and the shift are view settings outside the state, so they
    // change the picture without an undo step. Each blocks the other's signal so the two controls
    // do not trigger each other.
    connect(SliderDate, &QSlider::valueChanged, this, platform::Guarded([this] {
                if (applying_)
                    return;
                const QSignalBlocker quiet(ChosenDate);
                ChosenDate->setDate(state_.CalculationDate.addDays(SliderDate->value()));
                Recompute(true);
            }));
    connect(ChosenDate, &QDateEdit::dateChanged, this, platform::Guarded([this] {
                if (applying_)
                    return;
                const QSignalBlocker quiet(SliderDate);
                SliderDate->setValue(static_cast<int>(state_.CalculationDate.daysTo(ChosenDate->date())));
                Recompute(true);
            }));
    connect(SpinShift, &QDoubleSpinBox::valueChanged, this, platform::Guarded([this] {
                if (!applying_)
                    Recompute(true);
            }));

    // The first state is applied directly rather than pushed, so the stack starts empty and clean.
    // The dividend date equals the calculation date.
    TStrategyState start;
    start.CalculationDate = QDate::currentDate();
    start.DividendDate = start.CalculationDate;
    Apply(start);
}

// The undo stack dies among the window's children, after this body: what it
// tells then (a clean state as it empties) would reach a window that is no
// longer one.
TStrategyWindow::~TStrategyWindow()
{
    Undo->disconnect();
}

QDate TStrategyWindow::Chosen() const
{
    return ChosenDate->date();
}

void TStrategyWindow::Push(const TStrategyState &after, const QString &what, int mergeId)
{
    // An after state equal to the current one makes no step. For example, taking the first page's
    // market when it already matches adds nothing to undo.
    if (after == state_)
        return;
    // QUndoStack runs the command's redo on push, so state_ is updated and the window redrawn
    // before Push returns.
    Undo->push(new StateCommand(*this, state_, after, what, mergeId));
}

void TStrategyWindow::SetState(const TStrategyState &state, const QString &what)
{
    Push(state, what);
}

void TStrategyWindow::Apply(const TStrategyState &state)
{
    state_ = state;
    {
        // While applying_ is set, the textChanged signals from the fields below find MarketEdited
        // returning early, so applying a state never pushes another step.
        applying_ = true;
        // Setting text that is already there would put the cursor at the end of the field the user
        // is typing in; equal text is therefore left alone.
        const auto set = [](QLineEdit *edit, const QString &text) {
            if (edit->text() != text)
                edit->setText(text);
        };
        set(EditSecurityPrice, state.SecurityPrice);
        set(EditRate, state.Rate);
        set(EditVolatility, state.Volatility);
        set(EditDividend, state.Dividend);
        for (const auto &[picker, date] : {std::pair{DividendDate, state.DividendDate},
                                           std::pair{CalculationDate, state.CalculationDate}}) {
            // The date pickers are silenced instead, so DateEdited does not run.
            const QSignalBlocker quiet(picker);
            picker->setDate(date);
        }
        // The model is reset only when the legs differ, so editing the market keeps the table's
        // current cell.
        if (Legs->Legs() != state.Legs)
            Legs->SetLegs(state.Legs);
        applying_ = false;
    }
    // Recompute runs after applying_ is cleared, with everything on screen now matching state_.
    Recompute(true);
}

void TStrategyWindow::MarketEdited(int field)
{
    if (applying_)
        return;
    TStrategyState after = state_;
    QString *texts[] = {&after.SecurityPrice, &after.Rate, &after.Volatility, &after.Dividend};
    QLineEdit *edits[] = {EditSecurityPrice, EditRate, EditVolatility, EditDividend};
    *texts[field] = edits[field]->text();
    static const char *const names[] = {"Security price", "Rate", "Volatility", "Dividend"};
    // The merge ids run from 1 to 4, one per field, so a run of keystrokes in one field becomes
    // one step. The next field starts a new one.
    Push(after, QString::fromLatin1(names[field]), kMarketField + field);
}

void TStrategyWindow::DateEdited(int field)
{
    if (applying_)
        return;
    TStrategyState after = state_;
    if (field == 0)
        after.DividendDate = DividendDate->date();
    else
        after.CalculationDate = CalculationDate->date();
    // The dividend date and the calculation date merge under ids 10 and 11, so a spin through days
    // in one picker also becomes one step.
    Push(after, field == 0 ? QStringLiteral("Dividend date") : QStringLiteral("Calculation date"),
         kDateField + field);
}

void TStrategyWindow::FillMarketFrom(const TMainForm &form)
{
    Push(WithMarketOf(state_, form), QStringLiteral("Market from the first page"));
}

void TStrategyWindow::AddLegFrom(const TMainForm &form)
{
    using calculator::ParameterOf;
    // Each of these checks that the first page's text is a number above 0. The exception goes to
    // the caller, which for the Add to Strategy menu runs through platform::Guarded.
    if (!calculator::PositiveWhole(form.EditLife) || !calculator::PositiveReal(form.EditSecurityPrice) ||
        !calculator::PositiveReal(form.EditStrike))
        throw platform::Exception("The first page has no option to add: it needs a life, a security price and a "
                                  "strike above 0");
    TStrategyLeg leg;
    leg.Kind = form.RadioButtonCall->isChecked() ? TLegKind::Call : TLegKind::Put;
    leg.IsLong = true;
    leg.Quantity = 1;
    leg.Strike = ParameterOf(form.EditStrike);
    leg.Expiration = form.ExpirationDate->date();
    leg.Volatility = form.PricedWith().sigma;
    leg.EntryPrice = ParameterOf(form.EditOptPrice);
    // The volatility comes from the first page's last pricing. A value that is not above 0, NaN
    // included, means nothing has been priced yet.
    if (!(leg.Volatility > 0))
        throw platform::Exception("The first page has no option to add: it has not priced one yet");

    // The leg is added along with the first page's market, in one undo step.
    TStrategyState after = WithMarketOf(state_, form);
    if (static_cast<int>(after.Legs.size()) >= calculator::kMaxLegs)
        throw platform::Exception("A position holds at most 100 legs");
    after.Legs.push_back(leg);
    Push(after, QStringLiteral("Add to Strategy"));
    // Selects the new leg, which is always the last row.
    GridLegs->setCurrentIndex(Legs->index(Legs->rowCount() - 1, 0));
}

void TStrategyWindow::AddLeg()
{
    if (static_cast<int>(state_.Legs.size()) >= calculator::kMaxLegs) {
        SetError(LegsError, QStringLiteral("A position holds at most 100 legs"));
        return;
    }
    // The new leg goes right after the current row, or at the end when no cell is current. With
    // row 1 current it becomes row 2, and the step is named "Add leg 3".
    const int current = GridLegs->currentIndex().isValid() ? GridLegs->currentIndex().row() : -1;
    TStrategyLeg leg;
    // The new leg expires with the earliest leg, or 30 days after the calculation date when there
    // are no legs yet.
    QDate expiration = calculator::EarliestExpiration(state_.Legs);
    if (!expiration.isValid())
        expiration = state_.CalculationDate.addDays(30);
    leg.Expiration = expiration;
    try {
        const TMarket market = calculator::MarketOf(state_);
        // The leg copies the first leg of the Long Call preset for this market. When the market
        // does not parse, it keeps the default leg with a strike of 100.
        const std::vector<TStrategyLeg> call = calculator::PresetLegs(calculator::TPreset::LongCall, market, expiration);
        if (!call.empty())
            leg = call.front();
    } catch (const platform::Exception &) {
        // Without a market to price it, the leg starts from a strike of 100 bought for nothing.
        leg.Strike = 100;
    }
    platform::ClearStaleFaults();
    TStrategyState after = state_;
    const int row = current < 0 ? static_cast<int>(after.Legs.size()) : current + 1;
    after.Legs.insert(after.Legs.begin() + row, leg);
    Push(after, QStringLiteral("Add leg %1").arg(row + 1));
    GridLegs->setCurrentIndex(Legs->index(row, 0));
}

void TStrategyWindow::RemoveLeg()
{
    const QModelIndex current = GridLegs->currentIndex();
    // Nothing is removed without a valid current cell, or when the cell's row is past the end of
    // the legs.
    if (!current.isValid() || current.row() >= static_cast<int>(state_.Legs.size()))
        return;
    TStrategyState after = state_;
    after.Legs.erase(after.Legs.begin() + current.row());
    Push(after, QStringLiteral("Remove leg %1").arg(current.row() + 1));
    // The cursor stays on the same row, or moves to the new last row. Removing row 3 of 4 rows
    // (rows 0 to 3) puts it on row 2.
    if (!after.Legs.empty())
        GridLegs->setCurrentIndex(
            Legs->index(std::min(current.row(), static_cast<int>(after.Legs.size()) - 1), current.column()));
}

void TStrategyWindow::UsePreset()
{
    // The combo's rows follow the TPreset values from 0 to kPresetCount − 1, so the row number is
    // the preset.
    const auto preset = static_cast<calculator::TPreset>(ComboPreset->currentIndex());
    QDate expiration = calculator::EarliestExpiration(state_.Legs);
    if (!expiration.isValid())
        expiration = state_.CalculationDate.addDays(30);
    try {
        const TMarket market = calculator::MarketOf(state_);
        TStrategyState after = state_;
        // The preset replaces every leg, expiring on the earliest current expiration, or 30 days
        // out when there are no legs.
        after.Legs = calculator::PresetLegs(preset, market, expiration);
        platform::ClearStaleFaults();
        SetError(LegsError, {});
        Push(after, calculator::PresetName(preset));
    } catch (const platform::Exception &error) {
        platform::ClearStaleFaults();
        // When the market does not parse, the legs stay as they are and the reason shows under the
        // table.
        SetError(LegsError, QStringLiteral("The preset needs a market: ") + QString::fromStdString(error.what()));
    }
}

void TStrategyWindow::FollowEarliestExpiration(const TMarket &market)
{
    const QDate earliest = calculator::EarliestExpiration(state_.Legs);
    // The days from the calculation date to the earliest expiration: 0 when there are no legs, or
    // when an expiration has already passed.
    const int days = earliest.isValid() ? std::max<int>(0, static_cast<int>(market.CalculationDate.daysTo(earliest)))
                                        : 0;
    const QSignalBlocker quietSlider(SliderDate);
    const QSignalBlocker quietDate(ChosenDate);
    // setRange clamps the slider's old value into the new range, so the chosen date stays as close
    // as it can to where it was. With 45 days the page step is 4.
    SliderDate->setRange(0, days);
    SliderDate->setPageStep(std::max(1, days / 10));
    ChosenDate->setDateRange(market.CalculationDate, market.CalculationDate.addDays(days));
    // The chosen date is derived from the slider's value, with both controls silenced so neither
    // handler calls Recompute again from here.
    ChosenDate->setDate(market.CalculationDate.addDays(SliderDate->value()));
    // With no days between the calculation date and the earliest expiration, both controls are
    // disabled.
    SliderDate->setEnabled(days > 0);
    ChosenDate->setEnabled(days > 0);
}

// The shift may take every volatility down to just above 0: to a tenth of a
// point above it, in the control's steps.
void TStrategyWindow::FollowVolatilities(const TMarket &market)
{
    double lowest = market.Volatility;
    for (const TStrategyLeg &leg : state_.Legs)
        if (leg.Kind != TLegKind::Stock && leg.Volatility > 0)
            lowest = std::min(lowest, leg.Volatility);
    // A volatility that is 0, negative or not finite leaves the minimum as it was.
    if (!(lowest > 0) || !std::isfinite(lowest))
        return;
    // The lowest volatility in points, rounded up to a tenth, less a tenth. 20% gives 20.0 − 0.1 =
    // 19.9, so the floor is −19.9. 12.34% rounds to 12.4 and gives −12.3. The 1e-9 keeps
    // 200.00000001 from rounding up to 201.
    const double floorPoints = std::ceil(lowest * 1000 - 1e-9) / 10 - 0.1;
    const QSignalBlocker quiet(SpinShift);
    SpinShift->setMinimum(-std::max(0.0, floorPoints));
}

void TStrategyWindow::Recompute(bool spoken)
{
    // Every error shown is cleared first. The steps below show again any error that still holds.
    for (QLabel *error : FieldErrors)
        SetError(error, {});
    SetError(MarketError, {});

    calculator::TMarketField bad{};
    TMarket market;
    try {
        // MarketOf records in bad which field failed, so its message shows beside that field. The
        // old lines and summary stay, marked stale with the reason.
        market = calculator::MarketOf(state_, &bad);
    } catch (const platform::Exception &error) {
        const QString text = QString::fromStdString(error.what());
        SetError(FieldErrors[static_cast<int>(bad)], text);
        MarkStale(text);
        return;
    }
    FollowEarliestExpiration(market);
    FollowVolatilities(market);
    // The spin box's points are converted to the volatility's own scale with calculator::kPercent.
    const double shift = SpinShift->value() * static_cast<double>(calculator::kPercent);

    TStrategySummary summary;
    try {
        // Stale floating-point faults are cleared before the valuation and again on every exit
        // from it, success or failure.
        platform::ClearStaleFaults();
        summary = calculator::AnalyseStrategy(state_.Legs, market, shift);
        DrawLines(state_.Legs, market, summary, shift);
        platform::ClearStaleFaults();
    } catch (const platform::Exception &error) {
        platform::ClearStaleFaults();
        const QString text = QString::fromStdString(error.what());
        // Messages that start with "leg", and any failure while there are no legs, go under the
        // legs table. Other messages go under the market.
        if (text.startsWith(QStringLiteral("leg"), Qt::CaseInsensitive) || state_.Legs.empty())
            SetError(LegsError, text);
        else
            SetError(MarketError, text);
        MarkStale(text);
        return;
    }
    // This clears any message under the legs table, the delegate's conversion errors included,
    // once the position values.
    if (LegsError->text().startsWith(QStringLiteral("leg"), Qt::CaseInsensitive) || !LegsError->text().isEmpty())
        SetError(LegsError, {});
    ShowSummary(summary);
    Stale->Clear();
    // Screen readers hear the new summary after a pause, so a run of keystrokes ends in one
    // announcement.
    if (spoken)
        Announcements->announceAfterPause(SummaryText());
}

void TStrategyWindow::ShowSummary(const TStrategySummary &summary)
{
    summary_ = summary;
    // A positive net premium is a debit. A negative one is shown as a credit of its absolute
    // value, so −150 reads "Credit" with 150 in the Amount format.
    if (summary.NetPremium > 0)
        SetTextIfNew(EditNet, QStringLiteral("Debit ") + Amount(summary.NetPremium));
    else if (summary.NetPremium < 0)
        SetTextIfNew(EditNet, QStringLiteral("Credit ") + Amount(-summary.NetPremium));
    else
        SetTextIfNew(EditNet, QStringLiteral("0"));
    // A missing largest profit or loss means it has no bound and shows as "Unlimited".
    SetTextIfNew(EditMaxProfit, summary.MaxProfit ? Amount(*summary.MaxProfit) : QStringLiteral("Unlimited"));
    SetTextIfNew(EditMaxLoss, summary.MaxLoss ? Amount(*summary.MaxLoss) : QStringLiteral("Unlimited"));
    QStringList breakEvens;
    for (const double price : summary.BreakEvens)
        breakEvens.append(Amount(price));
    SetTextIfNew(EditBreakEvens, breakEvens.isEmpty() ? QStringLiteral("None") : breakEvens.join(QStringLiteral("; ")));
    // The probability is held as a fraction: 0.634 shows as 63.4 with one decimal, followed by "
    // %".
    SetTextIfNew(EditProbability, Figure(summary.ProbabilityOfProfit * 100, 1) + QStringLiteral(" %"));
    SetTextIfNew(EditDelta, Figure(summary.Delta));
    SetTextIfNew(EditGamma, Figure(summary.Gamma));
    SetTextIfNew(EditTheta, Figure(summary.Theta));
    SetTextIfNew(EditVega, Figure(summary.Vega));
    SetTextIfNew(EditRho, Figure(summary.Rho));
}

QString TStrategyWindow::StaleReason() const
{
    return Stale->Reason();
}

QString TStrategyWindow::SummaryText() const
{
    // While results are stale, the reason takes the place of the summary.
    if (Stale->IsMarked())
        return Stale->Reason();
    if (!summary_)
        return {};
    // The nine-argument arg fills %1 to %9 and the last arg fills the remaining %10.
    return QStringLiteral("%1, largest profit %2, largest loss %3, break-even %4, probability of profit %5, "
                          "delta %6, gamma %7, theta %8, vega %9, rho %10")
        .arg(EditNet->text(), EditMaxProfit->text(), EditMaxLoss->text(), EditBreakEvens->text(),
             EditProbability->text(), EditDelta->text(), EditGamma->text(), EditTheta->text(), EditVega->text())
        .arg(EditRho->text());
}

void TStrategyWindow::DrawLines(const std::vector<TStrategyLeg> &legs, const TMarket &market,
                                const TStrategySummary &summary, double shift)
{
    const QDate earliest = calculator::EarliestExpiration(legs);
    const QDate today = market.CalculationDate;
    const QDate chosen = ChosenDate->date();

    // Every strike, the security price and every break-even, with a margin.
    std::vector<double> marks{market.SecurityPrice};
    for (const TStrategyLeg &leg : legs)
        if (leg.Kind != TLegKind::Stock)
            marks.push_back(leg.Strike);
    marks.insert(marks.end(), summary.BreakEvens.begin(), summary.BreakEvens.end());
    const auto [lowest, highest] = std::minmax_element(marks.begin(), marks.end());
    const double span = *highest - *lowest;
    const double margin = std::max(span * 0.2, market.SecurityPrice * 0.05);
    const double xMin = std::max(0.0, *lowest - margin);
    const double xMax = *highest + margin;

    std::vector<double> xs;
    xs.reserve(kLinePoints + marks.size() + 1);
    // kLinePoints + 1 evenly spaced prices. Each mark in the range is added as well, so every kink
    // at a strike is a point of its own.
    for (int i = 0; i <= kLinePoints; ++i)
        xs.push_back(xMin + (xMax - xMin) * i / kLinePoints);
    for (const double x : marks)
        if (x >= xMin && x <= xMax)
            xs.push_back(x);
    std::sort(xs.begin(), xs.end());
    // After the sort, std::unique drops only exact duplicates, such as a strike that falls on a
    // grid point.
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());

    // The position is checked once, here; the lines and the table are valued
    // from its preparation.
    calculator::TStrategyPosition position(legs, market, shift);
    std::vector<double> ys(xs.size());
    // The y range starts from 0, so the zero line is always in view.
    double yMin = 0, yMax = 0;
    const auto line = [&](platform::TLineSeries *series, QDate on) {
        position.Profits(on, xs, ys);
        QList<QPointF> points(static_cast<qsizetype>(xs.size()));
        for (std::size_t i = 0; i < xs.size(); ++i) {
            points[static_cast<qsizetype>(i)] = {xs[i], ys[i]};
            // Points that are not finite are still plotted, but they do not stretch the y range.
            if (std::isfinite(ys[i])) {
                yMin = std::min(yMin, ys[i]);
                yMax = std::max(yMax, ys[i]);
            }
        }
        series->SetPoints(points);
    };
    line(ExpirationLine, earliest);
    line(TodayLine, today);
    // The chosen date starts at the calculation date, where it is today's line.
    if (chosen == today)
        ChosenLine->SetPoints(TodayLine->points());
    else
        line(ChosenLine, chosen);
    // The table is valued from the same prepared position, over the same price range as the chart.
    Table->Update(position, legs, market, xMin, xMax);
    // drawn_ holds what the read-out and the picture title describe, until the next drawing.
    drawn_ = Drawn{legs, market, shift, earliest, chosen, summary.BreakEvens};

    // A margin of 5% of the y span, and at least 1, so a flat line still has room above and below.
    const double pad = std::max((yMax - yMin) * 0.05, 1.0);
    yMin -= pad;
    yMax += pad;
    ZeroLine->SetPoints({{xMin, 0}, {xMax, 0}});
    SpotMark->SetPoints({{market.SecurityPrice, yMin}, {market.SecurityPrice, yMax}});
    axes_->SetBottomRange(xMin, xMax);
    axes_->SetLeftRange(yMin, yMax);

    const QLocale locale;
    // The key's colours come from the same constants as the lines, and its dates follow the
    // expiration and the chosen date.
    SetTextIfNew(ChartKey, QStringLiteral("<span style='color:%1'>&#9644; at expiration %2</span> &nbsp; "
                                     "<span style='color:%3'>&#9644; today</span> &nbsp; "
                                     "<span style='color:%4'>&#9476; on %5</span> &nbsp; "
                                     "<span style='color:gray'>&#9482; security price</span>")
                          .arg(kExpirationColour.name(), locale.toString(earliest, QLocale::ShortFormat),
                               kTodayColour.name(), kChosenColour.name(),
                               locale.toString(chosen, QLocale::ShortFormat)));
    const QString description = QStringLiteral("Profit or loss at expiration %1, today and on %2")
                                    .arg(locale.toString(earliest, QLocale::ShortFormat),
                                         locale.toString(chosen, QLocale::ShortFormat));
    // The description changes only with the dates; it is reset only then.
    if (Chart->accessibleDescription() != description)
        Chart->setAccessibleDescription(description);
}

void TStrategyWindow::MarkStale(const QString &reason)
{
    // The stale marks keep the figures last shown and flag them with the reason; the reason is
    // also spoken.
    Stale->Mark(reason);
    Announcements->announceAfterPause(reason);
}

// The first page's side.

namespace {

// The main window's closing takes the strategy window with it.
class CloseFollower : public QObject {
public:
    // The follower is a child of the strategy window, so it goes when that window is destroyed.
    CloseFollower(TMainForm &form, TStrategyWindow &window) : QObject(&window), window_(window)
    {
        form.installEventFilter(this);
    }

    bool eventFilter(QObject *, QEvent *event) override
    {
        // The strategy window may ask to save its changes; a Cancel there keeps both windows open.
        if (event->type() != QEvent::Close || window_.close())
            return false;
        event->ignore();
        return true;
    }

private:
    TStrategyWindow &window_;
};

void Raise(TStrategyWindow &window)
{
    window.show();
    window.raise();
    window.activateWindow();
}

} // namespace

TStrategyWindow &OpenStrategyWindow(TMainForm &form)
{
    // One strategy window per main form, as its direct child. It is made on first use, with its
    // close follower and its file actions, which are both children of it.
    TStrategyWindow *window = StrategyWindowOf(form);
    if (!window) {
        window = new TStrategyWindow(&form);
        new CloseFollower(form, *window);
        new TStrategyFileActions(*window);
    }
    return *window;
}

TStrategyWindow *StrategyWindowOf(const TMainForm &form)
{
    return form.findChild<TStrategyWindow *>(QString(), Qt::FindDirectChildrenOnly);
}

void AddStrategyWindow(TMainForm &form)
{
    // A fixed position on the first page, in the same parent and font as the Close button. Its
    // focus policy leaves it out of the Tab order.
    form.ButtonStrategy = new QPushButton(QStringLiteral("Strateg&y…"), form.ButtonClose->parentWidget());
    form.ButtonStrategy->setObjectName(QStringLiteral("ButtonStrategy"));
    form.ButtonStrategy->setGeometry(299, 433, 80, 25);
    form.ButtonStrategy->setFont(form.ButtonClose->font());
    form.ButtonStrategy->setFocusPolicy(Qt::ClickFocus);
    QObject::connect(form.ButtonStrategy, &QPushButton::clicked, &form, platform::Guarded([&form] {
                         TStrategyWindow &window = OpenStrategyWindow(form);
                         // Only a window that is not showing takes the first page's market. A
                         // window already open keeps its own market.
                         if (!window.isVisible())
                             window.FillMarketFrom(form);
                         Raise(window);
                     }));
    // Both Add to Strategy menus add the first page's option as a new leg and bring the window to
    // the front. AddLegFrom throws when there is no priced option, so the window is not raised
    // then.
    const auto addToStrategy = [&form] {
        TStrategyWindow &window = OpenStrategyWindow(form);
        window.AddLegFrom(form);
        Raise(window);
    };
    AddMenuAction(form, form.Chart3, QStringLiteral("Add to Strategy"), "ActionAddToStrategy", addToStrategy);
    AddMenuAction(form, form.GridOverTime, QStringLiteral("Add to Strategy"), "ActionAddToStrategyTable",
                  addToStrategy);
}
