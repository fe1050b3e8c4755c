// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#include "calculator/position_summary.h"

#include "calculator/json_text.h"
#include "calculator/position_file.h"
#include "platform/exceptions.h"

#include <QString>

#include <optional>
#include <ostream>

namespace calculator {

namespace {

// An unbounded figure is an empty optional and is written as JSON null.
void Bound(TJsonText &json, const char *key, const std::optional<double> &value)
{
    json.Key(key);
    if (value)
        json.Number(*value);
    else
        json.Null();
}

} // namespace

QByteArray SummaryJson(const TStrategySummary &summary)
{
    TJsonText json;
    json.BeginObject();
    json.Key("NetPremium");
    json.Number(summary.NetPremium);
    Bound(json, "MaxProfit", summary.MaxProfit);
    Bound(json, "MaxLoss", summary.MaxLoss);
    json.Key("BreakEvens");
    json.BeginArray();
    for (const double price : summary.BreakEvens)
        json.Number(price);
    // Closes the BreakEvens array; the End at the close of the function closes the object.
    json.End();
    json.Key("ProbabilityOfProfit");
    json.Number(summary.ProbabilityOfProfit);
    json.Key("Delta");
    json.Number(summary.Delta);
    json.Key("Gamma");
    json.Number(summary.Gamma);
    json.Key("Theta");
    json.Number(summary.Theta);
    json.Key("Vega");
    json.Number(summary.Vega);
    json.Key("Rho");
    json.Number(summary.Rho);
    json.End();
    return json.Bytes();
}

int PrintPositionSummary(const QString &path, std::ostream &out, std::ostream &err)
{
    TPosition position;
    try {
        position = OpenPositionFile(path);
    } catch (const EPositionFile &error) {
        err << error.what() << '\n';
        return kSummaryUnreadable;
    }
    QByteArray json;
    try {
        // No shift is passed, so the summary is at the calculation date with no volatility shift.
        json = SummaryJson(AnalyseStrategy(position.Legs, position.Market));
    } catch (const platform::Exception &error) {
        err << error.what() << '\n';
        return kSummaryRefused;
    }
    // Flushed so the JSON is fully written before the exit status is returned.
    out << json.constData() << std::flush;
    return kSummaryPrinted;
}

} // namespace calculator
