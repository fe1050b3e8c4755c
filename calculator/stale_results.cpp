// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#include "calculator/main_form.h"

#include "calculator/conversions.h"
#include "calculator/field_text.h"
#include "platform/announcer.h"
#include "platform/exceptions.h"
#include "platform/stale_marks.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QRadioButton>

#include <optional>

namespace {

// The field's number, or none for a text that is not one (the empty text too).
std::optional<long double> NumberIn(const QLineEdit *field)
{
    try {
        return calculator::ParseReal(calculator::TextOf(field));
    } catch (const platform::EConvertError &) {
        return std::nullopt;
    }
}

bool PositiveLife(const QLineEdit *field)
{
    try {
        return calculator::ParseWhole(calculator::TextOf(field)) > 0;
    } catch (const platform::EConvertError &) {
        return false;
    }
}

// Why a field stops the computation: it holds no number, or (for the fields
// the modes test for it) none above 0. Empty when it does not.
QString ProblemOf(const QLineEdit *field, const char *caption, const char *mustBePositive = nullptr)
{
    const std::optional<long double> number = NumberIn(field);
    if (!number)
        return QStringLiteral("Not a number: ") + QString::fromLatin1(caption);
    if (mustBePositive && !(*number > 0))
        return QString::fromLatin1(mustBePositive);
    return {};
}

} // namespace

TMainForm::TShownInputs TMainForm::ShownInputs() const
{
    return {EditLife->text(),
            EditSecurityPrice->text(),
            EditStrike->text(),
            EditVol->text(),
            EditOptPrice->text(),
            EditRate->text(),
            EditDividend->text(),
            RadioButtonCall->isChecked(),
            CalculationDate->date()};
}

// The first input, in the order the modes test and read them, that keeps the
// mode the focus chooses from computing.
QString TMainForm::InputProblem() const
{
    if (!PositiveLife(EditLife))
        return QStringLiteral("Life must be a whole number of days above 0");
    const bool solving = ActiveControl() == EditOptPrice;
    for (const QString &problem :
         {ProblemOf(EditSecurityPrice, "Security price", "The security price must be above 0"),
          ProblemOf(EditStrike, "Strike", "The strike must be above 0"),
          solving ? ProblemOf(EditOptPrice, "Option Price", "The option price must be above 0")
                  : ProblemOf(EditVol, "Volatility", "The volatility must be above 0"),
          ProblemOf(EditRate, "Interest Rate"), ProblemOf(EditDividend, "Dividend")})
        if (!problem.isEmpty())
            return problem;
    return {};
}

// The results answer to the inputs they were computed from; the empty results
// at the start answer to nothing and are never marked.
void TMainForm::InputEnded(std::exception_ptr error)
{
    if (FInputDepth > 0 || !FComputedFrom)
        return;
    if (ShownInputs() == *FComputedFrom) {
        Stale->Clear();
        return;
    }
    QString reason = InputProblem();
    if (reason.isEmpty() && error) {
        try {
            std::rethrow_exception(error);
        } catch (const platform::Exception &e) {
            reason = QString::fromStdString(e.what());
        } catch (...) {
        }
    }
    if (reason.isEmpty())
        reason = QStringLiteral("The results are for other inputs");
    Stale->Mark(reason);
    // In place of the results; an error box that follows drops it for its own message.
    Announcements->announceAfterPause(reason);
}
