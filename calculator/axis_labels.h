// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#pragma once

#include <QFont>
#include <QHash>
#include <QObject>

#include <memory>
#include <vector>

class QChart;
class QGraphicsPathItem;
class QGraphicsRectItem;
class QGraphicsSimpleTextItem;
class QRectF;
class QValueAxis;

namespace calculator {

enum class LabelNotation : int;

// The labels, titles and tick marks of a chart's bottom and left value axes,
// drawn here because Qt's own write numbers in C notation, cut a long one short
// to "..." and cannot set the ticks' length.
//
// Each axis shows exactly the range it is given. Its labels sit at the multiples
// of a round step, 1, 2, 2.5 or 5 times a power of ten, and read as FormatReal
// writes numbers. The step is the finest whose labels keep a gap of at least
// `separation` percent of the larger neighbour's size along the axis (its width
// on the bottom axis, its height on the left), preferring two labels or more to
// one. Every label stays inside the chart's panel, clear of its frame line: the
// plot's ends move in to make room for the bottom axis's end labels.
// Every axis keeps two labels or more and the plot at least 60 % of the
// chart's width. Where plain numbers cannot, the bottom axis first takes a
// coarser step whose end labels move the plot's ends in less; then both axes
// write their numbers short, in the thousands, millions or billions that the
// axis's largest label calls for ("40k", "-1.5M", "2.5G"); only beyond
// 10^12, or where even those do not fit, in FormatReal's notation for numbers
// beyond its plain range ("4E12", "1.5E13").
// The Qt axes keep their grid lines on the same multiples, and the plot area is
// laid out here to make room for the labels; its background is drawn here too,
// since Qt's stays where its own layout would put the plot.
class TAxisLabels : public QObject {
    Q_OBJECT

public:
    TAxisLabels(QChart &chart, QValueAxis &bottom, int bottom_separation, QValueAxis &left, int left_separation);
    ~TAxisLabels() override;

    void SetBottomRange(double min, double max);
    void SetLeftRange(double min, double max);

private:
    struct Axis {
        Axis(QValueAxis &axis, int separation) : axis(axis), separation(separation / 100.0) {}

        QValueAxis &axis;
        double separation;
        double min = 0;
        double max = 0;
        double step = 0;
        QGraphicsSimpleTextItem *title = nullptr;
        std::vector<QGraphicsSimpleTextItem *> labels;
    };

    struct Arrangement;
    struct BottomMemo;

    void SetRange(Axis &axis, double min, double max);
    double Width(const QString &text);
    Arrangement Arrange(const QRectF &inside, const QRectF &plot, double left_labels_left, LabelNotation notation,
                        bool keep_separation);
    void Layout();
    QGraphicsSimpleTextItem *Label(Axis &axis, std::size_t index);

    QChart &chart_;
    Axis bottom_;
    Axis left_;
    QFont label_font_;
    double label_height_ = 0;
    // Label widths measured so far, by text.
    QHash<QString, double> widths_;
    QGraphicsRectItem *plot_background_ = nullptr;
    QGraphicsPathItem *ticks_ = nullptr;
    // The decimal separator the labels were written with.
    char separator_ = 0;
    std::unique_ptr<BottomMemo> bottom_memo_;
};

} // namespace calculator
