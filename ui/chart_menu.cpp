// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#include "ui/chart_menu.h"

#include "calculator/main_form.h"
#include "platform/controls.h"
#include "platform/exceptions.h"
#include "platform/handler_guard.h"

#include <QAction>
#include <QChartView>
#include <QClipboard>
#include <QDateEdit>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QRadioButton>
#include <QSaveFile>
#include <QSvgGenerator>

#include <utility>

namespace {

ChartFileChooser gChooser;

// The suffix decides the format; a name typed without one gets the suffix of
// the chosen filter.
QString AskForChartFile(QWidget *parent)
{
    const QString png = QStringLiteral("PNG image (*.png)");
    const QString svg = QStringLiteral("SVG image (*.svg)");
    QFileDialog dialog(parent, QStringLiteral("Save Chart As"), QString(), png + QStringLiteral(";;") + svg);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("png"));
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog, svg](const QString &filter) {
        dialog.setDefaultSuffix(filter == svg ? QStringLiteral("svg") : QStringLiteral("png"));
    });
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
}

// The chart as it shows on the screen, frame included.
QImage ChartImage(TMainForm &form)
{
    return form.Chart3->grab().toImage();
}

void WriteSvg(TMainForm &form, QIODevice &device)
{
    QSvgGenerator svg;
    svg.setOutputDevice(&device);
    svg.setSize(form.Chart3->size());
    svg.setViewBox(form.Chart3->rect());
    svg.setTitle(form.Chart3->accessibleName());
    svg.setDescription(form.Chart3->accessibleDescription());
    QPainter painter(&svg);
    form.Chart3->render(&painter);
}

// Written to a scratch file beside the target and renamed over it only once
// complete: a failed save leaves whatever was there before.
void SaveChart(TMainForm &form, const QString &path)
{
    QSaveFile file(path);
    QString reason;
    if (!file.open(QIODevice::WriteOnly)) {
        reason = file.errorString();
    } else {
        bool encoded = true;
        if (path.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive))
            WriteSvg(form, file);
        else
            encoded = ChartImage(form).save(&file, "PNG");
        if (!encoded)
            reason = file.error() != QFileDevice::NoError ? file.errorString()
                                                          : QStringLiteral("the image could not be encoded");
        else if (!file.commit())
            reason = file.errorString();
        else
            return;
    }
    const QString message = QStringLiteral("Could not save the chart as \"%1\": %2");
    throw platform::Exception(message.arg(QDir::toNativeSeparators(path), reason).toStdString());
}

void AddAction(TMainForm &form, const QString &text, const char *name, std::function<void()> handler)
{
    auto *action = new QAction(text, form.Chart3);
    action->setObjectName(QString::fromLatin1(name));
    QObject::connect(action, &QAction::triggered, &form, platform::Guarded(std::move(handler)));
    form.Chart3->addAction(action);
}

} // namespace

QString ResultsText(const TMainForm &form)
{
    const std::pair<const char *, QString> fields[] = {
        {"Calculation date", form.CalculationDate->text()},
        {"Expiration date", form.ExpirationDate->text()},
        {"Life", form.EditLife->text()},
        {"Call/Put", form.RadioButtonCall->isChecked() ? QStringLiteral("Call") : QStringLiteral("Put")},
        {"Dividend", form.EditDividend->text()},
        {"Interest Rate", form.EditRate->text()},
        {"Security price", form.EditSecurityPrice->text()},
        {"Strike", form.EditStrike->text()},
        {"Volatility", form.EditVol->text()},
        {"Option Price", form.EditOptPrice->text()},
        {"Delta", form.EditDelta->text()},
        {"Gamma", form.EditGamma->text()},
        {"Theta", form.EditTheta->text()},
        {"Vega", form.EditVega->text()},
    };
    QString text;
    for (const auto &[caption, value] : fields)
        text += QString::fromLatin1(caption) + u'\t' + value + u'\n';
    return text;
}

void SetChartFileChooser(ChartFileChooser chooser)
{
    gChooser = std::move(chooser);
}

void AddChartMenu(TMainForm &form)
{
    form.Chart3->setContextMenuPolicy(Qt::ActionsContextMenu);
    AddAction(form, QStringLiteral("Copy Chart"), "ActionCopyChart",
              [&form] { QGuiApplication::clipboard()->setImage(ChartImage(form)); });
    AddAction(form, QStringLiteral("Save Chart As…"), "ActionSaveChart", [&form] {
        const QString path = gChooser ? gChooser(&form) : AskForChartFile(&form);
        if (!path.isEmpty())
            SaveChart(form, path);
    });
    AddAction(form, QStringLiteral("Copy Results"), "ActionCopyResults",
              [&form] { QGuiApplication::clipboard()->setText(ResultsText(form)); });
}
