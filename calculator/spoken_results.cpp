// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#include "calculator/main_form.h"

#include "platform/announcer.h"
#include "platform/stale_marks.h"

#include <QLineEdit>

// A screen reader hears the results once the typing pauses, while the focus
// stays in the field being typed in; an error before the pause ends silences
// them (the error display cancels what waits).
void TMainForm::AnnounceResults(const QLineEdit *lead)
{
    FResultsLead = lead;
    Announcements->announceAfterPause(SpokenResults());
}

// Asked for while the results are stale, the reason comes first.
void TMainForm::SpeakResults()
{
    if (Stale->IsMarked())
        Announcements->announce(Stale->Reason() + QStringLiteral(". Results for earlier inputs: ") + SpokenResults());
    else
        Announcements->announce(SpokenResults());
}

QString TMainForm::SpokenResults() const
{
    if (!FResultsLead)
        return QStringLiteral("No results yet");
    const QString lead = FResultsLead == EditVol ? QStringLiteral("Volatility ") : QStringLiteral("Option price ");
    return lead + FResultsLead->text() + QStringLiteral(", delta ") + EditDelta->text() + QStringLiteral(", gamma ") +
           EditGamma->text() + QStringLiteral(", theta ") + EditTheta->text() + QStringLiteral(", vega ") +
           EditVega->text();
}
