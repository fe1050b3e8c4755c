// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#include "ui/chart_menu.h"

#include "calculator/chart_readout.h"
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
#include <QFontMetrics>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QRadioButton>
#include <QSaveFile>
#include <QSet>
#include <QStandardPaths>
#include <QSvgGenerator>
#include <QTreeView>

#include <optional>
#include <utility>

namespace {

ChartFileChooser gChooser;

const QString kPngFilter = QStringLiteral("PNG image (*.png)");
const QString kSvgFilter = QStringLiteral("SVG image (*.svg)");

QString SuffixOf(ChartFormat format)
{
    return format == ChartFormat::kSvg ? QStringLiteral("svg") : QStringLiteral("png");
}

using calculator::TChartSubject;

// What the chart shows, for a file name. A character that a file name cannot
// hold, or that would read as a folder, becomes "_".
QString ChartName(const TChartSubject &subject)
{
    QString name = subject.PictureName();
    for (QChar &c : name)
        if (!c.isLetterOrNumber() && c != u'.' && c != u',' && c != u'-' && c != u'+')
            c = u'_';
    return name;
}

// The folder of the last save in this run, else the user's pictures, else home.
QString StartFolder(const QString &last_folder)
{
    if (!last_folder.isEmpty() && QDir(last_folder).exists())
        return last_folder;
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (!pictures.isEmpty() && QDir(pictures).exists())
        return pictures;
    return QDir::homePath();
}

// Suffixes of the picture formats the chart is not written in: a name ending
// in one asks for a format it would not get. Qt's own readers and writers
// add those of its plugins.
const QSet<QString> &OtherPictureSuffixes()
{
    static const QSet<QString> suffixes = [] {
        QSet<QString> known{"jpg",  "jpeg", "jpe", "jfif", "gif", "bmp", "dib",  "tif", "tiff", "webp",
                            "svgz", "pdf",  "eps", "ps",   "ico", "cur", "icns", "xpm", "xbm",  "ppm",
                            "pgm",  "pbm",  "pnm", "tga",  "psd", "heic", "heif", "avif", "jxl", "jp2",
                            "wbmp", "emf",  "wmf", "apng", "mng", "xcf"};
        for (const QList<QByteArray> &formats : {QImageReader::supportedImageFormats(),
                                                 QImageWriter::supportedImageFormats()})
            for (const QByteArray &format : formats)
                known.insert(QString::fromLatin1(format).toLower());
        known.remove(QStringLiteral("png"));
        known.remove(QStringLiteral("svg"));
        return known;
    }();
    return suffixes;
}

ChartChoice RunDialog(QFileDialog &dialog)
{
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return {dialog.selectedFiles().value(0),
            dialog.selectedNameFilter() == kSvgFilter ? ChartFormat::kSvg : ChartFormat::kPng};
}

// The suffix is not the dialog's to add: it would take "1.5 call" for one.
// The suggested name follows the filter until the user changes it.
ChartChoice AskForChartFile(const TChartSubject &subject, const QString &last_folder)
{
    QFileDialog dialog(subject.View().window(), QStringLiteral("Save Chart As"), StartFolder(last_folder),
                       kPngFilter + QStringLiteral(";;") + kSvgFilter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setViewMode(QFileDialog::Detail);
    // Name, size, type and date side by side, none of them cut short: Qt's own
    // dialog gives the date too little room for a long date format.
    dialog.resize(dialog.sizeHint().expandedTo(QSize(820, 480)));
    if (auto *files = dialog.findChild<QTreeView *>()) {
        QHeaderView *header = files->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int column = 1; column < header->count(); ++column)
            header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }
    const QString name = ChartName(subject);
    dialog.selectFile(name + QStringLiteral(".png"));
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, platform::Guarded([&dialog, name] {
        const QString typed = QFileInfo(dialog.selectedFiles().value(0)).fileName();
        const ChartFormat filter = dialog.selectedNameFilter() == kSvgFilter ? ChartFormat::kSvg : ChartFormat::kPng;
        if (typed == name + QStringLiteral(".png") || typed == name + QStringLiteral(".svg"))
            dialog.selectFile(name + u'.' + SuffixOf(filter));
    }));
    return gChooser ? gChooser(dialog) : RunDialog(dialog);
}

// The picture's pixels per pixel of the screen: twice what the screen shows,
// sharp enough to print or to paste into a larger document.
constexpr qreal kPictureScale = 2;

// The line above the chart in its pictures, in the window's font.
QFont TitleFont(const TChartSubject &subject)
{
    QFont font = subject.View().window()->font();
    font.setPixelSize(12);
    font.setBold(true);
    return font;
}

// Room for the title, on as many lines as the chart's width needs.
QRect TitleRect(const TChartSubject &subject)
{
    const QRect room(6, 4, subject.View().width() - 12, 1000);
    const QRect used =
        QFontMetrics(TitleFont(subject)).boundingRect(room, Qt::TextWordWrap, subject.PictureTitle());
    return QRect(room.topLeft(), QSize(room.width(), used.height()));
}

int TitleHeight(const TChartSubject &subject)
{
    return TitleRect(subject).bottom() + 1 + 4;
}

QSize PictureSize(const TChartSubject &subject)
{
    return subject.View().size() + QSize(0, TitleHeight(subject));
}

// The title line and, below it, the chart as on the screen, panel frame
// included, without what shows where the keyboard is.
void DrawPicture(const TChartSubject &subject, QPainter &painter)
{
    platform::TChartView &view = subject.View();
    const platform::TChartView::WithoutKeyboardMarks plain(view);
    const int title = TitleHeight(subject);
    painter.save();
    painter.fillRect(QRect(0, 0, view.width(), title), Qt::white);
    painter.setPen(Qt::black);
    painter.setFont(TitleFont(subject));
    painter.drawText(TitleRect(subject), Qt::TextWordWrap | Qt::AlignLeft, subject.PictureTitle());
    painter.restore();
    // The widget as on the screen, frame included; QGraphicsView::render would draw the scene alone.
    view.QWidget::render(&painter, QPoint(0, title));
}

QImage ChartImage(const TChartSubject &subject)
{
    const qreal scale = kPictureScale * subject.View().devicePixelRatioF();
    QImage image(PictureSize(subject) * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    DrawPicture(subject, painter);
    painter.end();
    return image;
}

// True when the picture was drawn in full.
bool WriteSvg(const TChartSubject &subject, QIODevice &device)
{
    QSvgGenerator svg;
    svg.setOutputDevice(&device);
    svg.setSize(PictureSize(subject));
    svg.setViewBox(QRect(QPoint(0, 0), PictureSize(subject)));
    svg.setTitle(subject.PictureTitle());
    svg.setDescription(subject.View().accessibleDescription());
    QPainter painter;
    if (!painter.begin(&svg))
        return false;
    DrawPicture(subject, painter);
    return painter.end();
}

// Written to a scratch file beside the target and renamed over it only once
// complete: a failed save leaves whatever was there before.
void SaveChart(const TChartSubject &subject, const ChartFile &target)
{
    QSaveFile file(target.path);
    QString reason;
    if (!file.open(QIODevice::WriteOnly)) {
        reason = file.errorString();
    } else {
        const bool encoded = target.format == ChartFormat::kSvg ? WriteSvg(subject, file)
                                                                : ChartImage(subject).save(&file, "PNG");
        if (!encoded)
            reason = file.error() != QFileDevice::NoError ? file.errorString()
                                                          : QStringLiteral("the picture could not be drawn");
        else if (!file.commit())
            reason = file.errorString();
        else
            return;
    }
    const QString message = QStringLiteral("Could not save the chart as \"%1\": %2");
    throw platform::Exception(message.arg(QDir::toNativeSeparators(target.path), reason).toStdString());
}

void SaveChartAs(const TChartSubject &subject, QString &last_folder)
{
    const ChartChoice choice = AskForChartFile(subject, last_folder);
    if (choice.name.isEmpty())
        return;
    const std::optional<ChartFile> target = ChartFileFor(choice.name, choice.filter);
    if (!target) {
        const QString message = QStringLiteral("Could not save the chart as \"%1\": only .png and .svg files can be "
                                               "written");
        throw platform::Exception(message.arg(QDir::toNativeSeparators(choice.name)).toStdString());
    }
    // The dialog asked before replacing the name as typed, not the one with the suffix added.
    if (target->path != choice.name && QFileInfo::exists(target->path) &&
        QMessageBox::question(subject.View().window(), QStringLiteral("Save Chart As"),
                              QStringLiteral("\"%1\" already exists. Replace it?")
                                  .arg(QDir::toNativeSeparators(target->path))) != QMessageBox::Yes)
        return;
    SaveChart(subject, *target);
    last_folder = QFileInfo(target->path).absolutePath();
}

} // namespace

QString ResultsForClipboard(const TMainForm &form)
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

QString ChartTitle(const TMainForm &form)
{
    return calculator::FirstPageChart(form)->PictureTitle();
}

std::optional<ChartFile> ChartFileFor(const QString &typed, ChartFormat filter)
{
    const QString name = QFileInfo(typed).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString tail = dot <= 0 ? QString() : name.mid(dot + 1).toLower();
    for (const ChartFormat format : {ChartFormat::kPng, ChartFormat::kSvg})
        if (tail == SuffixOf(format))
            return ChartFile{typed, format};
    if (OtherPictureSuffixes().contains(tail))
        return std::nullopt;
    const QString joint = typed.endsWith(u'.') ? QString() : QStringLiteral(".");
    return ChartFile{typed + joint + SuffixOf(filter), filter};
}

void AddMenuAction(QObject &context, QWidget *widget, const QString &text, const char *name,
                   std::function<void()> handler)
{
    auto *action = new QAction(text, widget);
    action->setObjectName(QString::fromLatin1(name));
    QObject::connect(action, &QAction::triggered, &context, platform::Guarded(std::move(handler)));
    widget->addAction(action);
}

void SetChartFileChooser(ChartFileChooser chooser)
{
    gChooser = std::move(chooser);
}

void AddChartPictures(const std::shared_ptr<const TChartSubject> &subject, QObject &context)
{
    platform::TChartView &view = subject->View();
    view.setContextMenuPolicy(Qt::ActionsContextMenu);
    AddMenuAction(context, &view, QStringLiteral("Copy Chart"), "ActionCopyChart",
                  [subject] { QGuiApplication::clipboard()->setImage(ChartImage(*subject)); });
    AddMenuAction(context, &view, QStringLiteral("Save Chart As…"), "ActionSaveChart",
                  [subject, last_folder = QString()]() mutable { SaveChartAs(*subject, last_folder); });
}

void AddChartMenu(TMainForm &form)
{
    AddChartPictures(calculator::FirstPageChart(form), form);
    AddMenuAction(form, form.Chart3, QStringLiteral("Copy Results"), "ActionCopyResults",
              [&form] { QGuiApplication::clipboard()->setText(ResultsForClipboard(form)); });
}
