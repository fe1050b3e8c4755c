// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#pragma once

#include "calculator/over_time.h"
#include "calculator/payoff_leg.h"

#include <QDate>
#include <QString>
#include <QWidget>

#include <exception>
#include <memory>
#include <optional>
#include <vector>

class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QString;
class QTabWidget;
class QTableView;
class TmyLabel3d;

namespace platform {
class Announcer;
class TChartView;
class TLineSeries;
class TStaleMarks;
} // namespace platform

namespace calculator {
class TOverTimeModel;
}

// The calculator's one window. Its controls are its state; the handlers and
// computing methods read and write them directly. The layout (the constructor)
// lives in ui/, the behaviour in calculator/.
class TMainForm : public QWidget {
    Q_OBJECT

public:
    explicit TMainForm(QWidget *parent = nullptr);
    ~TMainForm() override;

    // The controls, owned by the window through Qt's parent chain.
    QTabWidget *PageControl = nullptr;
    QWidget *TabSheetOptCalc = nullptr;
    QLabel *Label7 = nullptr;
    QLabel *Label6 = nullptr;
    QLabel *Label4 = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *Label13 = nullptr;
    QLabel *Label11 = nullptr;
    QLabel *Label1 = nullptr;
    QGroupBox *GroupBoxExpDate = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label10 = nullptr;
    QLineEdit *EditLife = nullptr;
    QDateEdit *ExpirationDate = nullptr;
    QGroupBox *GroupBox1 = nullptr;
    QLabel *Label5 = nullptr;
    QLabel *Label12 = nullptr;
    QLabel *Label8 = nullptr;
    QLabel *Label9 = nullptr;
    QLineEdit *EditDelta = nullptr;
    QLineEdit *EditGamma = nullptr;
    QLineEdit *EditTheta = nullptr;
    QLineEdit *EditVega = nullptr;
    QGroupBox *GroupBox_CallPut = nullptr;
    QRadioButton *RadioButtonPut = nullptr;
    QRadioButton *RadioButtonCall = nullptr;
    QLineEdit *EditVol = nullptr;
    QLineEdit *EditStrike = nullptr;
    QLineEdit *EditSecurityPrice = nullptr;
    QLineEdit *EditRate = nullptr;
    QLineEdit *EditOptPrice = nullptr;
    QLineEdit *EditDividend = nullptr;
    QDateEdit *CalculationDate = nullptr;
    QPushButton *ButtonClose = nullptr;
    // Opens the strategy window; placed right of Close, outside the layout's Tab order.
    QPushButton *ButtonStrategy = nullptr;
    platform::TChartView *Chart3 = nullptr;
    platform::TLineSeries *LineSeries1 = nullptr;
    platform::TLineSeries *LineSeries2 = nullptr;
    QLabel *website = nullptr;
    TmyLabel3d *LabelAdvCalc = nullptr;
    QWidget *TabSheetOverTime = nullptr;
    QTableView *GridOverTime = nullptr;

    // The second page's table, which follows every profit/loss line drawn.
    calculator::TOverTimeModel *OverTime = nullptr;

    // Speaks to a screen reader without moving the focus: the results once the
    // typing pauses, the chart's read-out as its cursor moves.
    platform::Announcer *Announcements = nullptr;

    // The results (the mode's result field, the Greeks, the chart's line and
    // the second page's table) while the inputs shown are not those they were
    // computed from.
    platform::TStaleMarks *Stale = nullptr;

    // The event handlers, each bound to its control's event by the layout.
    void FormCreate();
    void CalculationDateChange(QObject *Sender);
    void ExpirationDateChange(QObject *Sender);
    void EditLifeChange(QObject *Sender);
    void EditSecurityPriceChange(QObject *Sender);
    void EditStrikeChange(QObject *Sender);
    void ButtonCloseClick(QObject *Sender);
    void EditRateChange(QObject *Sender);
    void EditDividendChange(QObject *Sender);
    void RadioButtonCallClick(QObject *Sender);
    void RadioButtonPutClick(QObject *Sender);
    void EditVolChange(QObject *Sender);
    void EditOptPriceChange(QObject *Sender);
    void websiteClick(QObject *Sender);
    void LabelAdvCalcClick(QObject *Sender);

    // Runs a handler of the user's input. Once the outermost one has ended,
    // whether it computed, stopped at a test or failed, the results are
    // marked stale with the reason, or the mark goes, as the inputs now stand.
    template <typename Handler>
    void HandleInput(Handler handler);

    // Speaks the results of the last computation again, as the fields show them.
    void SpeakResults();

    // What the results shown were priced with; written only once a mode's
    // result stands. In implied-volatility mode the solved volatility, unrounded.
    const calculator::TPricedWith &PricedWith() const { return FPricedWith; }

    // The payoff legs of the last chart drawn.
    const std::vector<std::unique_ptr<calculator::TPayoffLeg>> &Legs() const { return FLegs; }

private:
    QWidget *ActiveControl() const;
    void Recalculate();
    void CalculatePrice();
    void CalculateVolatility();
    void ShowGreeks(bool call, double S, double K, double r, double sigma, double T, double D);
    void AnnounceResults(const QLineEdit *lead);
    QString SpokenResults() const;
    void DrawPayoff();
    void SeedZeroLine();

    // The inputs as the window shows them, as far as the results depend on them.
    struct TShownInputs {
        QString life, security, strike, volatility, optionPrice, rate, dividend;
        bool call = true;
        QDate calculationDate;

        bool operator==(const TShownInputs &) const = default;
    };
    TShownInputs ShownInputs() const;
    void InputEnded(std::exception_ptr error);
    QString InputProblem() const;

    // The field whose text leads the spoken results: the option price after
    // pricing, the volatility after solving for it; none before either.
    const QLineEdit *FResultsLead = nullptr;
    calculator::TPayoffLeg *FLeg = nullptr;
    std::vector<std::unique_ptr<calculator::TPayoffLeg>> FLegs;
    calculator::TPricedWith FPricedWith;
    // The inputs of the results shown; none before the first computation.
    std::optional<TShownInputs> FComputedFrom;
    int FInputDepth = 0;
};

template <typename Handler>
void TMainForm::HandleInput(Handler handler)
{
    ++FInputDepth;
    try {
        handler();
    } catch (...) {
        --FInputDepth;
        InputEnded(std::current_exception());
        throw;
    }
    --FInputDepth;
    InputEnded(nullptr);
}
