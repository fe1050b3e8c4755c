// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#include "ui/amount_table_view.h"

#include "calculator/amount_table_model.h"
#include "platform/handler_guard.h"
#include "ui/chart_menu.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QHeaderView>
#include <QPainter>
#include <QRawFont>
#include <QStyleOptionFocusRect>
#include <QStyleOptionHeader>
#include <QStyledItemDelegate>
#include <QTableView>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

namespace {

// Between a cell's text and its edges.
constexpr int kCellPadding = 4;

// Writes and measures a font's printable ASCII, which is all the figures are
// made of, from glyphs looked up once: a paint then shapes no text. Anything
// else goes the ordinary way.
class FigureGlyphs {
public:
    explicit FigureGlyphs(const QFont &font) : font_(font), metrics_(font), raw_(QRawFont::fromFont(font))
    {
        if (!raw_.isValid())
            return;
        QString ascii;
        for (char c = kFirst; c <= kLast; ++c)
            ascii += QLatin1Char(c);
        const QList<quint32> glyphs = raw_.glyphIndexesForString(ascii);
        if (glyphs.size() != ascii.size())
            return;
        const QList<QPointF> advances = raw_.advancesForGlyphIndexes(glyphs);
        for (qsizetype i = 0; i < glyphs.size(); ++i) {
            glyphs_[i] = glyphs[i];
            advances_[i] = advances.value(i).x();
        }
        baseline_ = (raw_.ascent() - raw_.descent()) / 2;
        valid_ = true;
    }

    double Width(const QString &text) const
    {
        double width = 0;
        for (const QChar c : text) {
            if (!Covered(c))
                return metrics_.horizontalAdvance(text);
            width += advances_[c.unicode() - kFirst];
        }
        return width;
    }

    // The text right-aligned and centred on the rectangle's middle, in the painter's pen.
    void Draw(QPainter &painter, const QRectF &rect, const QString &text) const
    {
        if (text.isEmpty())
            return;
        indexes_.clear();
        positions_.clear();
        double x = 0;
        for (const QChar c : text) {
            if (!Covered(c)) {
                painter.setFont(font_);
                painter.drawText(rect, Qt::AlignRight | Qt::AlignVCenter, text);
                return;
            }
            const int at = c.unicode() - kFirst;
            indexes_.push_back(glyphs_[at]);
            positions_.push_back(QPointF(x, 0));
            x += advances_[at];
        }
        QGlyphRun run;
        run.setRawFont(raw_);
        run.setGlyphIndexes(indexes_);
        run.setPositions(positions_);
        painter.drawGlyphRun(QPointF(rect.right() - x, rect.center().y() + baseline_), run);
    }

private:
    static constexpr char kFirst = ' ';
    static constexpr char kLast = '~';

    bool Covered(QChar c) const { return valid_ && c.unicode() >= kFirst && c.unicode() <= kLast; }

    QFont font_;
    QFontMetricsF metrics_;
    QRawFont raw_;
    bool valid_ = false;
    std::array<quint32, kLast - kFirst + 1> glyphs_{};
    std::array<double, kLast - kFirst + 1> advances_{};
    double baseline_ = 0;
    mutable QList<quint32> indexes_;
    mutable QList<QPointF> positions_;
};

QFont Bold(QFont font)
{
    font.setBold(true);
    return font;
}

// Paints a cell from the model's own text and shade rather than through the
// style's text layout: a keystroke repaints every cell, and laying out each
// one's text is most of that.
class AmountDelegate : public QStyledItemDelegate {
public:
    AmountDelegate(const QFont &font, QObject *parent)
        : QStyledItemDelegate(parent), regular_(font), bold_(Bold(font))
    {
    }

    const FigureGlyphs &Glyphs(bool bold) const { return bold ? bold_ : regular_; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const auto &model = static_cast<const calculator::TAmountTableModel &>(*index.model());
        const int row = index.row(), column = index.column();
        const QPalette::ColorGroup group =
            option.state.testFlag(QStyle::State_Active) ? QPalette::Active : QPalette::Inactive;
        const bool selected = option.state.testFlag(QStyle::State_Selected);
        painter->save();
        painter->fillRect(option.rect, selected ? option.palette.color(group, QPalette::Highlight)
                                                : model.CellBackground(row, column));
        QColor text = option.palette.color(group, QPalette::HighlightedText);
        if (!selected)
            text = index.data(Qt::ForegroundRole).value<QBrush>().color();
        painter->setPen(text);
        Glyphs(row == model.BoldRow())
            .Draw(*painter, QRectF(option.rect).adjusted(kCellPadding, 0, -kCellPadding, 0), model.CellText(row, column));
        if (option.state.testFlag(QStyle::State_HasFocus)) {
            QStyleOptionFocusRect focus;
            focus.QStyleOption::operator=(option);
            focus.backgroundColor = option.palette.color(group, selected ? QPalette::Highlight : QPalette::Base);
            const QStyle *style = option.widget ? option.widget->style() : QApplication::style();
            style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, option.widget);
        }
        painter->restore();
    }

private:
    FigureGlyphs regular_;
    FigureGlyphs bold_;
};

// Qt's corner button of a table draws an empty header section; this one
// writes its text in it, wrapped to the row headers' width.
class CornerText : public QObject {
public:
    explicit CornerText(QAbstractButton &corner) : QObject(&corner) { corner.installEventFilter(this); }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint)
            return false;
        auto &corner = static_cast<QAbstractButton &>(*watched);
        QStyleOptionHeader option;
        option.initFrom(&corner);
        // Disabled only so that a click selects nothing: it reads as a header.
        option.state |= QStyle::State_Enabled | QStyle::State_Raised;
        option.palette.setCurrentColorGroup(QPalette::Active);
        option.text = corner.text();
        option.textAlignment = Qt::Alignment(Qt::AlignCenter | Qt::TextWordWrap);
        option.position = QStyleOptionHeader::OnlyOneSection;
        option.orientation = Qt::Horizontal;
        QPainter painter(&corner);
        corner.style()->drawControl(QStyle::CE_Header, &option, &painter, &corner);
        return true;
    }
};

// The widths that show every text whole: each column as wide as the widest
// header or cell of any column (the columns share the page evenly, and scroll
// when they cannot), the row headers as wide as the widest price and the
// corner's longest word.
void FitWidths(QTableView &grid, const calculator::TAmountTableModel &model, const AmountDelegate &delegate,
               bool grow)
{
    QHeaderView &columns = *grid.horizontalHeader();
    QHeaderView &rows = *grid.verticalHeader();
    const int margin = 2 * grid.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, &columns) + 2;
    double column = 0;
    for (int c = 0; c < model.columnCount(); ++c)
        column = std::max(column, delegate.Glyphs(c == model.BoldColumn()).Width(model.ColumnText(c)) + margin);
    double row = 0;
    for (const QString &word : AmountTableCorner().split(u' '))
        row = std::max(row, delegate.Glyphs(false).Width(word) + margin);
    for (int r = 0; r < model.rowCount(); ++r) {
        const FigureGlyphs &glyphs = delegate.Glyphs(r == model.BoldRow());
        row = std::max(row, glyphs.Width(model.RowText(r)) + margin);
        for (int c = 0; c < model.columnCount(); ++c)
            column = std::max(column, glyphs.Width(model.CellText(r, c)) + 2 * kCellPadding + 1);
    }
    // Within one shape of table the widths only grow: a width that follows
    // each keystroke's amounts lays out and repaints the whole page each time.
    const auto fit = [grow](int now, double needed) {
        const int width = static_cast<int>(std::ceil(needed));
        return grow ? std::max(now, width) : width;
    };
    const int columnWidth = fit(columns.minimumSectionSize(), column);
    if (columns.minimumSectionSize() != columnWidth)
        columns.setMinimumSectionSize(columnWidth);
    const int rowWidth = fit(rows.minimumWidth(), row);
    if (rows.minimumWidth() != rowWidth)
        rows.setMinimumWidth(rowWidth);
}

} // namespace

QString AmountTableCorner()
{
    return QStringLiteral("Security price");
}

void SetUpAmountTable(QObject &context, QTableView &grid, calculator::TAmountTableModel &model)
{
    model.SetFont(grid.font());
    grid.setModel(&model);
    auto *delegate = new AmountDelegate(grid.font(), &grid);
    grid.setItemDelegate(delegate);
    grid.setWordWrap(false);
    grid.setTextElideMode(Qt::ElideNone);

    // Fixed row heights: a rebuild measures no row.
    const QFontMetrics metrics(grid.font());
    const int rowHeight = metrics.height() + 3;
    grid.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid.verticalHeader()->setMinimumSectionSize(rowHeight);
    grid.verticalHeader()->setDefaultSectionSize(rowHeight);
    grid.horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    grid.horizontalHeader()->setTextElideMode(Qt::ElideNone);
    grid.verticalHeader()->setTextElideMode(Qt::ElideNone);
    // Two lines: the corner's text wraps between its words.
    grid.horizontalHeader()->setMinimumHeight(2 * metrics.height() + 6);

    grid.setCornerButtonEnabled(false);
    if (auto *corner = grid.findChild<QAbstractButton *>()) {
        corner->setText(AmountTableCorner());
        corner->setAccessibleName(AmountTableCorner());
        new CornerText(*corner);
    }
    FitWidths(grid, model, *delegate, false);
    // A new shape of table sizes afresh; Rebuilt follows the reset.
    auto reset = std::make_shared<bool>(true);
    QObject::connect(&model, &QAbstractItemModel::modelReset, &grid, [reset] { *reset = true; });
    QObject::connect(&model, &calculator::TAmountTableModel::Rebuilt, &grid,
                     platform::Guarded([&grid, &model, delegate, reset] {
                         FitWidths(grid, model, *delegate, !*reset);
                         *reset = false;
                     }));

    grid.setContextMenuPolicy(Qt::ActionsContextMenu);
    AddMenuAction(context, &grid, QStringLiteral("Copy Table"), "ActionCopyTable",
                  [&model] { QGuiApplication::clipboard()->setText(model.CopyText()); });
    auto *copy = grid.findChild<QAction *>(QStringLiteral("ActionCopyTable"));
    // Before there is a table there is nothing to copy, and the clipboard keeps what it holds.
    copy->setEnabled(model.HasTable());
    QObject::connect(&model, &calculator::TAmountTableModel::Rebuilt, copy, platform::Guarded([copy] { copy->setEnabled(true); }));
}
