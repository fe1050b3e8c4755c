// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#include "calculator/json_text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

namespace calculator {

void TJsonText::BeginObject()
{
    StartValue();
    text_ += '{';
    // The new level starts with no members; End pops it and writes its bracket.
    open_.push_back({'}'});
}

void TJsonText::BeginArray()
{
    StartValue();
    text_ += '[';
    open_.push_back({']'});
}

void TJsonText::End()
{
    const TOpen closing = open_.back();
    open_.pop_back();
    // An empty container closes on the same line, as "{}" or "[]". One with members puts its
    // bracket on a new line at the parent's depth.
    if (closing.HasMembers)
        NewLine(static_cast<int>(open_.size()));
    text_ += closing.Close;
    // Closing the outermost container ends the text with a newline.
    if (open_.empty())
        text_ += '\n';
}

void TJsonText::Key(const char *key)
{
    StartValue();
    // The key is escaped and quoted exactly like a string value.
    Scalar(QJsonDocument(QJsonArray{QString::fromUtf8(key)}).toJson(QJsonDocument::Compact));
    text_ += ": ";
    afterKey_ = true;
}

void TJsonText::Number(double value)
{
    StartValue();
    Scalar(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact));
}

void TJsonText::String(const QString &value)
{
    StartValue();
    Scalar(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact));
}

void TJsonText::Null()
{
    StartValue();
    text_ += "null";
}

void TJsonText::StartValue()
{
    // A value right after its key stays on the key's line, with no comma before it.
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    // A top-level value needs no separator or indent.
    if (open_.empty())
        return;
    if (open_.back().HasMembers)
        text_ += ',';
    open_.back().HasMembers = true;
    // For example, a second member at depth 1 is preceded by ",\n" and four spaces.
    NewLine(static_cast<int>(open_.size()));
}

// A one-element array's compact text, brackets taken off: the scalar exactly
// as Qt writes it.
void TJsonText::Scalar(const QByteArray &json)
{
    // For example, "[1.5]" becomes 1.5, and ["a"] becomes "a" with its quotes.
    text_ += json.mid(1, json.size() - 2);
}

void TJsonText::NewLine(int depth)
{
    text_ += '\n';
    text_ += QByteArray(4 * depth, ' ');
}

} // namespace calculator
