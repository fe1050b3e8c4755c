// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#pragma once

#include <QByteArray>

#include <vector>

class QString;

namespace calculator {

// JSON text with its members in the order written, one a line, indented by
// four spaces: QJsonDocument sorts an object's keys, which would hide the
// format's name behind the legs. Each scalar is written as Qt's JSON classes
// write it: UTF-8, a number as the shortest text that reads back to the same
// double, whatever the locale.
class TJsonText {
public:
    void BeginObject();
    void BeginArray();
    void End();
    // The member's name; the next value or Begin is its value.
    void Key(const char *key);
    void Number(double value);
    void String(const QString &value);
    void Null();

    const QByteArray &Bytes() const { return text_; }

private:
    void StartValue();
    void Scalar(const QByteArray &json);
    void NewLine(int depth);

    struct TOpen {
        char Close;
        bool HasMembers = false;
    };
    QByteArray text_;
    std::vector<TOpen> open_;
    bool afterKey_ = false;
};

} // namespace calculator
