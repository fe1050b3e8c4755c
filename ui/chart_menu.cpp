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
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QRadioButton>
#include <QSaveFile>
#include <QStandardPaths>
#include <QSvgGenerator>
#include <QTreeView>

#include <algorithm>
#include <optional>
#include <utility>

namespace {

// The chooser set through SetChartFileChooser. AskForChartFile tests it on every save, and while
// it is empty the dialog runs its own exec() through RunDialog.
ChartFileChooser gChooser;

// These strings also serve as keys. RunDialog and the filterSelected handler compare
// selectedNameFilter() with kSvgFilter, so any other filter text reads as PNG.
const QString kPngFilter = QStringLiteral("PNG image (*.png)");
const QString kSvgFilter = QStringLiteral("SVG image (*.svg)");

// Every format other than kSvg gives "png". ChartFileFor compares typed suffixes with these words
// without regard to case.
QString SuffixOf(ChartFormat format)
{
    return format == ChartFormat::kSvg ? QStringLiteral("svg") : QStringLiteral("png");
}

// What the chart shows, for a file name: "call-K100-30d". A character that a
// file name cannot hold, or that would read as a folder, becomes "_".
QString ChartName(const TMainForm &form)
{
    QStringList parts{form.RadioButtonCall->isChecked() ? QStringLiteral("call") : QStringLiteral("put")};
    // Trimmed fields that are empty add no part, so a put with no strike and no life is named just
    // "put".
    if (!form.EditStrike->text().trimmed().isEmpty())
        parts.append(QStringLiteral("K") + form.EditStrike->text().trimmed());
    if (!form.EditLife->text().trimmed().isEmpty())
        parts.append(form.EditLife->text().trimmed() + QStringLiteral("d"));
    QString name = parts.join(u'-');
    // Letters and digits of any script pass, as do '.', ',', '-' and '+'. For example, "K 1/2"
    // becomes "K_1_2".
    for (QChar &c : name)
        if (!c.isLetterOrNumber() && c != u'.' && c != u',' && c != u'-' && c != u'+')
            c = u'_';
    return name;
}

// The folder of the last save in this run, else the user's pictures, else home.
QString StartFolder(const QString &last_folder)
{
    // A remembered folder that has since gone falls through to the pictures folder, then to home.
    // Home is the last resort and is used without a check.
    if (!last_folder.isEmpty() && QDir(last_folder).exists())
        return last_folder;
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (!pictures.isEmpty() && QDir(pictures).exists())
        return pictures;
    return QDir::homePath();
}

ChartChoice RunDialog(QFileDialog &dialog)
{
    // On cancel, the returned ChartChoice has an empty name, which tells SaveChartAs to stop.
    if (dialog.exec() != QDialog::Accepted)
        return {};
    // Only the first selected file counts. If none is selected, value(0) gives an empty name,
    // which also reads as a cancel.
    return {dialog.selectedFiles().value(0),
            dialog.selectedNameFilter() == kSvgFilter ? ChartFormat::kSvg : ChartFormat::kPng};
}

// The suffix is not the dialog's to add: it would take "1.5 call" for one.
// The suggested name follows the filter until the user changes it.
ChartChoice AskForChartFile(TMainForm &form, const QString &last_folder)
{
    QFileDialog dialog(&form, QStringLiteral("Save Chart As"), StartFolder(last_folder),
                       kPngFilter + QStringLiteral(";;") + kSvgFilter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setViewMode(QFileDialog::Detail);
    // Name, size, type and date side by side, none of them cut short: Qt's own
    // dialog gives the date too little room for a long date format.
    dialog.resize(dialog.sizeHint().expandedTo(QSize(820, 480)));
    // The file list is found by its type. When no tree view is found, the columns keep the
    // dialog's own sizing.
    if (auto *files = dialog.findChild<QTreeView *>()) {
        QHeaderView *header = files->header();
        // The last section stops stretching, so the name column can take the spare width while the
        // other columns fit their contents.
        header->setStretchLastSection(false);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int column = 1; column < header->count(); ++column)
            header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }
    const QString name = ChartName(form);
    // The suggestion starts with ".png" because the PNG filter comes first in the list and so is
    // the one selected at the start.
    dialog.selectFile(name + QStringLiteral(".png"));
    // The suffix follows a filter change only while the name box still holds the exact suggestion
    // with either suffix. For example, "call-K100-30d.png" becomes "call-K100-30d.svg" when SVG is
    // chosen, but a name the user typed, such as "mine.png", is kept.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, platform::Guarded([&dialog, name] {
        const QString typed = QFileInfo(dialog.selectedFiles().value(0)).fileName();
        const ChartFormat filter = dialog.selectedNameFilter() == kSvgFilter ? ChartFormat::kSvg : ChartFormat::kPng;
        if (typed == name + QStringLiteral(".png") || typed == name + QStringLiteral(".svg"))
            dialog.selectFile(name + u'.' + SuffixOf(filter));
    }));
    // A chooser takes the place of exec() alone, so it receives the dialog with its folder,
    // filters and suggested name already set.
    return gChooser ? gChooser(dialog) : RunDialog(dialog);
}

// While one lives the chart paints as a picture of it: as on the screen,
// panel frame included, the focus frame and the keyboard's cursor not.
class AsPicture {
public:
    // The picture state lasts as long as plain_, so an AsPicture must outlive the grab or render
    // it covers.
    explicit AsPicture(TMainForm &form) : plain_(*form.Chart3) {}

private:
    platform::TChartView::WithoutFocusFrame plain_;
};

QImage ChartImage(TMainForm &form)
{
    // The grab happens while `picture` still exists.
    const AsPicture picture(form);
    return form.Chart3->grab().toImage();
}

// True when the picture was drawn in full.
bool WriteSvg(TMainForm &form, QIODevice &device)
{
    // The size and the view box both use the view's pixel rectangle, so one SVG unit is one pixel
    // of the view. The title and description carry the chart's accessible name and description
    // into the file.
    QSvgGenerator svg;
    svg.setOutputDevice(&device);
    svg.setSize(form.Chart3->size());
    svg.setViewBox(form.Chart3->rect());
    svg.setTitle(form.Chart3->accessibleName());
    svg.setDescription(form.Chart3->accessibleDescription());
    const AsPicture picture(form);
    QPainter painter;
    // When begin() fails, the false return leads SaveChart to report either the file's error or a
    // drawing failure.
    if (!painter.begin(&svg))
        return false;
    form.Chart3->render(&painter);
    return painter.end();
}

// Written to a scratch file beside the target and renamed over it only once
// complete: a failed save leaves whatever was there before.
void SaveChart(TMainForm &form, const ChartFile &target)
{
    QSaveFile file(target.path);
    QString reason;
    // If the file cannot be opened, nothing is written.
    if (!file.open(QIODevice::WriteOnly)) {
        reason = file.errorString();
    } else {
        // The format "PNG" is passed explicitly rather than taken from the path.
        const bool encoded = target.format == ChartFormat::kSvg ? WriteSvg(form, file)
                                                                : ChartImage(form).save(&file, "PNG");
        // A device error, such as a full disk, is preferred as the reason. When there is none, the
        // drawing itself failed. Without commit(), QSaveFile discards its scratch file.
        if (!encoded)
            reason = file.error() != QFileDevice::NoError ? file.errorString()
                                                          : QStringLiteral("the picture could not be drawn");
        else if (!file.commit())
            reason = file.errorString();
        else
            return;
    }
    // Every failure path reaches this point. The message shows the path with native separators,
    // and the text is converted to UTF-8 for the exception.
    const QString message = QStringLiteral("Could not save the chart as \"%1\": %2");
    throw platform::Exception(message.arg(QDir::toNativeSeparators(target.path), reason).toStdString());
}

void SaveChartAs(TMainForm &form, QString &last_folder)
{
    const ChartChoice choice = AskForChartFile(form, last_folder);
    // A cancel, or a chooser that returns no name, does nothing and leaves last_folder as it was.
    if (choice.name.isEmpty())
        return;
    // For example, "chart" under the SVG filter becomes "chart.svg", "a.PNG" under the SVG filter
    // stays a PNG, and "a.jpg" gives no file, which leads to the error below.
    const std::optional<ChartFile> target = ChartFileFor(choice.name, choice.filter);
    if (!target) {
        const QString message = QStringLiteral("Could not save the chart as \"%1\": only .png and .svg files can be "
                                               "written");
        throw platform::Exception(message.arg(QDir::toNativeSeparators(choice.name)).toStdString());
    }
    // The dialog asked before replacing the name as typed, not the one with the suffix added.
    if (target->path != choice.name && QFileInfo::exists(target->path) &&
        QMessageBox::question(&form, QStringLiteral("Save Chart As"),
                              QStringLiteral("\"%1\" already exists. Replace it?")
                                  .arg(QDir::toNativeSeparators(target->path))) != QMessageBox::Yes)
        return;
    SaveChart(form, *target);
    // The folder is remembered only after a successful save, because SaveChart throws on any
    // failure and so skips this line.
    last_folder = QFileInfo(target->path).absolutePath();
}

} // namespace

QString ResultsForClipboard(const TMainForm &form)
{
    // The captions are fixed, while the texts are taken unchanged from the controls, empty ones
    // included. Every line ends in '\n', the last one too.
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

std::optional<ChartFile> ChartFileFor(const QString &typed, ChartFormat filter)
{
    // Only the file's own name is searched for a dot, so "v1.2/chart" is not taken to have a
    // suffix.
    const QString name = QFileInfo(typed).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString tail = dot < 0 ? QString() : name.mid(dot + 1);
    // The condition dot > 0 means a name that starts with its only dot has no suffix, so ".svg"
    // becomes ".svg.png" under the PNG filter. In "spread 1.5 call" the tail "5 call" holds a
    // space, and in "K99.5" the tail "5" has no letter, so both get the filter's suffix.
    const bool has_suffix =
        dot > 0 && std::all_of(tail.begin(), tail.end(), [](QChar c) { return c.isLetterOrNumber(); }) &&
        std::any_of(tail.begin(), tail.end(), [](QChar c) { return c.isLetter(); });
    if (!has_suffix) {
        // A trailing dot is reused, so "chart." becomes "chart.png" rather than "chart..png".
        const QString joint = typed.endsWith(u'.') ? QString() : QStringLiteral(".");
        return ChartFile{typed + joint + SuffixOf(filter), filter};
    }
    for (const ChartFormat format : {ChartFormat::kPng, ChartFormat::kSvg})
        if (tail.compare(SuffixOf(format), Qt::CaseInsensitive) == 0)
            return ChartFile{typed, format};
    // Any other suffix of letters and digits, such as "jpg", gives no file.
    return std::nullopt;
}

void AddMenuAction(TMainForm &form, QWidget *widget, const QString &text, const char *name,
                   std::function<void()> handler)
{
    // The widget is the action's parent and so owns it.
    auto *action = new QAction(text, widget);
    action->setObjectName(QString::fromLatin1(name));
    // The form is the connection's context: the connection ends with the form, and the handler
    // runs in the form's thread.
    QObject::connect(action, &QAction::triggered, &form, platform::Guarded(std::move(handler)));
    // Under Qt::ActionsContextMenu, the widget's actions form its context menu in the order they
    // were added.
    widget->addAction(action);
}

void SetChartFileChooser(ChartFileChooser chooser)
{
    // An empty function restores the dialog's own exec(), because AskForChartFile tests gChooser
    // before calling it.
    gChooser = std::move(chooser);
}

void AddChartMenu(TMainForm &form)
{
    // With this policy, the actions added below become the chart's context menu.
    form.Chart3->setContextMenuPolicy(Qt::ActionsContextMenu);
    AddMenuAction(form, form.Chart3, QStringLiteral("Copy Chart"), "ActionCopyChart",
              [&form] { QGuiApplication::clipboard()->setImage(ChartImage(form)); });
    AddMenuAction(form, form.Chart3, QStringLiteral("Save Chart As…"), "ActionSaveChart",
              [&form, last_folder = QString()]() mutable { SaveChartAs(form, last_folder); });
    AddMenuAction(form, form.Chart3, QStringLiteral("Copy Results"), "ActionCopyResults",
              [&form] { QGuiApplication::clipboard()->setText(ResultsForClipboard(form)); });
}
