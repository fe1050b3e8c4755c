// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#pragma once

#include "calculator/strategy.h"
#include "calculator/strategy_state.h"

#include <QWidget>

#include <array>
#include <optional>

class QComboBox;
class QDateEdit;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QTableView;
class QUndoStack;
class TMainForm;

namespace calculator {
class TAxisLabels;
class TLegsModel;
class TStrategyTableModel;
} // namespace calculator

namespace platform {
class Announcer;
class TChartView;
class TLineSeries;
class TStaleMarks;
} // namespace platform

// "Varigon Strategy": a position of several legs with its market, its summary,
// its profit or loss on a chart and in a table. Every change to the market or
// the legs recomputes everything at once and can be undone.
class TStrategyWindow : public QWidget {
    Q_OBJECT

public:
    explicit TStrategyWindow(QWidget *parent = nullptr);
    ~TStrategyWindow() override;

    // The market, its conversion errors beside each field.
    QLineEdit *EditSecurityPrice = nullptr;
    QLineEdit *EditRate = nullptr;
    QLineEdit *EditVolatility = nullptr;
    QLineEdit *EditDividend = nullptr;
    QDateEdit *DividendDate = nullptr;
    QDateEdit *CalculationDate = nullptr;
    std::array<QLabel *, 4> FieldErrors{};
    // The model's word on the market (a price of 0, a shift too far).
    QLabel *MarketError = nullptr;

    QTableView *GridLegs = nullptr;
    calculator::TLegsModel *Legs = nullptr;
    QComboBox *ComboPreset = nullptr;
    QPushButton *ButtonPreset = nullptr;
    QPushButton *ButtonAddLeg = nullptr;
    QPushButton *ButtonRemoveLeg = nullptr;
    // The model's word on a leg, or a leg's text that did not convert.
    QLabel *LegsError = nullptr;

    QLineEdit *EditNet = nullptr;
    QLineEdit *EditMaxProfit = nullptr;
    QLineEdit *EditMaxLoss = nullptr;
    QLineEdit *EditBreakEvens = nullptr;
    QLineEdit *EditProbability = nullptr;
    QLineEdit *EditDelta = nullptr;
    QLineEdit *EditGamma = nullptr;
    QLineEdit *EditTheta = nullptr;
    QLineEdit *EditVega = nullptr;
    QLineEdit *EditRho = nullptr;

    QDateEdit *ChosenDate = nullptr;
    QSlider *SliderDate = nullptr;
    QDoubleSpinBox *SpinShift = nullptr;

    platform::TChartView *Chart = nullptr;
    platform::TLineSeries *ZeroLine = nullptr;
    platform::TLineSeries *ExpirationLine = nullptr;
    platform::TLineSeries *TodayLine = nullptr;
    platform::TLineSeries *ChosenLine = nullptr;
    platform::TLineSeries *SpotMark = nullptr;
    QLabel *ChartKey = nullptr;

    QTableView *GridTable = nullptr;
    calculator::TStrategyTableModel *Table = nullptr;

    QUndoStack *Undo = nullptr;
    platform::Announcer *Announcements = nullptr;
    // The summary, the three profit lines and the table, marked while they do
    // not answer to the inputs shown.
    platform::TStaleMarks *Stale = nullptr;

    // What a position file saves.
    const calculator::TStrategyState &State() const { return state_; }
    // Replaces the whole state, as one step that undo takes back.
    void SetState(const calculator::TStrategyState &state, const QString &what);

    // The market of the first page's fields; the dividend paid at half its life, rounded down.
    void FillMarketFrom(const TMainForm &form);
    // Adds the first page's option as a bought leg and takes its market.
    void AddLegFrom(const TMainForm &form);

    // Adds a leg after the current one (at the security price's round strike,
    // the earliest expiration, priced at the market), or removes the current one.
    void AddLeg();
    void RemoveLeg();
    // Replaces the legs with the preset chosen in the list.
    void UsePreset();

    // The results no longer match the inputs shown; the reason, or empty.
    QString StaleReason() const;

    // The summary as one sentence, as a screen reader speaks it.
    QString SummaryText() const;

    // The last summary computed, if the inputs gave one.
    const std::optional<calculator::TStrategySummary> &Summary() const { return summary_; }

    // The date the chosen-date line and its field show.
    QDate Chosen() const;

private:
    class StateCommand;
    class ChartSubject;

    // What the chart's lines were last drawn from: its read-out reads them.
    struct Drawn {
        std::vector<calculator::TStrategyLeg> legs;
        calculator::TMarket market;
        double shift = 0;
        QDate expiration;
        QDate chosen;
        std::vector<double> breakEvens;
    };

    void Apply(const calculator::TStrategyState &state);
    void Push(const calculator::TStrategyState &after, const QString &what, int mergeId = -1);
    void MarketEdited(int field);
    void DateEdited(int field);
    void Recompute(bool spoken);
    void ShowSummary(const calculator::TStrategySummary &summary);
    void DrawLines(const std::vector<calculator::TStrategyLeg> &legs, const calculator::TMarket &market,
                   const calculator::TStrategySummary &summary, double shift);
    void FollowEarliestExpiration(const calculator::TMarket &market);
    void FollowVolatilities(const calculator::TMarket &market);
    void MarkStale(const QString &reason);

    calculator::TStrategyState state_;
    bool applying_ = false;
    std::optional<calculator::TStrategySummary> summary_;
    std::optional<Drawn> drawn_;
    calculator::TAxisLabels *axes_ = nullptr;
};

// The first page's "Strategy…" button and its "Add to Strategy" entries in
// the chart's and the table's menus.
void AddStrategyWindow(TMainForm &form);

// The form's strategy window, made (hidden, with its file actions) on the first call.
TStrategyWindow &OpenStrategyWindow(TMainForm &form);

// The form's strategy window, once it has been opened.
TStrategyWindow *StrategyWindowOf(const TMainForm &form);
