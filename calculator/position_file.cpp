// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#include "calculator/position_file.h"

#include "calculator/json_text.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QSaveFile>

#include <climits>
#include <cmath>
#include <initializer_list>
#include <optional>

namespace calculator {

namespace {

// Any file whose top-level "format" is not exactly this text is rejected as another format.
constexpr char kFormatName[] = "varigon-strategy";
// Files with a higher whole version are refused with NewerVersion; the writer always writes this
// number.
constexpr int kFormatVersion = 1;

// Every text the user may read about a file, so that the window and the
// command line say the same. `where` is empty at the top, "market" or "leg N".

QString In(const QString &where, const QString &text)
{
    // At the top level the text stands alone; elsewhere it is led by its place, e.g. "leg 2: the
    // field \"strike\" is missing".
    return where.isEmpty() ? text : where + QStringLiteral(": ") + text;
}

QString MarketPlace()
{
    return QStringLiteral("market");
}

QString LegPlace(qsizetype index)
{
    // Places count from 1 for the user: index 0 reads "leg 1".
    return QStringLiteral("leg %1").arg(index + 1);
}

QString NotJson(const QJsonParseError &error)
{
    return QStringLiteral("it is not JSON (%1 at byte %2)").arg(error.errorString()).arg(error.offset);
}

QString OtherFormat()
{
    return QStringLiteral("it is not a Varigon strategy file");
}

QString NewerVersion(double version)
{
    // The version is printed with 17 significant digits, so an odd value such as 1.0000001 shows
    // as read rather than rounded to 1.
    return QStringLiteral("it was made by a newer Varigon (file version %1; this one reads version %2)")
        .arg(version, 0, 'g', 17)
        .arg(kFormatVersion);
}

QString Missing(const QString &where, const char *key)
{
    return In(where, QStringLiteral("the field \"%1\" is missing").arg(QLatin1StringView(key)));
}

QString Mistyped(const QString &where, const char *key, const char *expected)
{
    return In(where,
              QStringLiteral("the field \"%1\" is not %2").arg(QLatin1StringView(key), QLatin1StringView(expected)));
}

QString OutOfRange(const QString &where, const char *key, const QString &rule)
{
    return In(where, QStringLiteral("the field \"%1\" %2").arg(QLatin1StringView(key), rule));
}

QString Unknown(const QString &where, const QString &key)
{
    return In(where, QStringLiteral("unknown field \"%1\"").arg(key));
}

QString TooManyLegs(qsizetype count)
{
    return QStringLiteral("it has %1 legs; a position holds at most %2").arg(count).arg(kMaxPositionLegs);
}

QString TooLarge()
{
    return QStringLiteral("it is larger than 1 MiB");
}

QString CannotOpen(const QString &path, const QString &reason)
{
    return QStringLiteral("Cannot open \"%1\": %2.").arg(path, reason);
}

QString CannotSave(const QString &path, const QString &reason)
{
    return QStringLiteral("Cannot save \"%1\": %2.").arg(path, reason);
}

// Every failure in this file goes through here as an EPositionFile carrying the user's text.
[[noreturn]] void Fail(const QString &text)
{
    throw EPositionFile(text.toStdString());
}

// What a number of the file must be; the writer keeps the same rules, so
// whatever it saves opens again.
enum class TRule { Finite, NotNegative, Positive, Quantity };

// Non-finite values fail every rule first, so NaN never reaches a comparison. Positive is tested
// as !(value > 0), and a value that passes gives no text.
std::optional<QString> Broken(double value, TRule rule)
{
    if (!std::isfinite(value))
        return QStringLiteral("is not a finite number");
    switch (rule) {
    case TRule::Finite:
        return std::nullopt;
    case TRule::NotNegative:
        if (value < 0)
            return QStringLiteral("must not be negative");
        return std::nullopt;
    case TRule::Positive:
        if (!(value > 0))
            return QStringLiteral("must be above 0");
        return std::nullopt;
    case TRule::Quantity:
        // Quantity must be whole and from 1 to INT_MAX: 3 passes, while 0, 2.5 and 3e10 fail. This
        // keeps the later cast to int in range.
        if (value < 1 || value > INT_MAX || value != std::floor(value))
            return QStringLiteral("must be a whole number from 1 to %1").arg(INT_MAX);
        return std::nullopt;
    }
    // This is reached only for a value outside the enum; such a value passes the rule once it is
    // finite.
    return std::nullopt;
}

void Check(const QString &where, const char *key, double value, TRule rule)
{
    if (const std::optional<QString> broken = Broken(value, rule))
        Fail(OutOfRange(where, key, *broken));
}

const char *SideName(bool isLong)
{
    return isLong ? "buy" : "sell";
}

const char *KindName(TLegKind kind)
{
    switch (kind) {
    case TLegKind::Call:
        return "call";
    case TLegKind::Put:
        return "put";
    case TLegKind::Stock:
        return "stock";
    }
    // A kind outside the enum is written as "call".
    return "call";
}

// One object of the file: every member named, present and of its type.
class TObjectReader {
public:
    // Unknown members are refused before any member is read, so a file with an extra key fails on
    // that key even when everything else is valid.
    TObjectReader(const QJsonObject &object, QString where, std::initializer_list<const char *> keys)
        : object_(object), where_(std::move(where))
    {
        for (auto it = object.begin(); it != object.end(); ++it) {
            bool known = false;
            for (const char *key : keys)
                known = known || it.key() == QLatin1StringView(key);
            if (!known)
                Fail(Unknown(where_, it.key()));
        }
    }

    // Only an absent member counts as missing; a JSON null is present and is left for the typed
    // readers to accept or refuse.
    QJsonValue Get(const char *key) const
    {
        const QJsonValue value = object_.value(QLatin1StringView(key));
        if (value.isUndefined())
            Fail(Missing(where_, key));
        return value;
    }

    double Number(const char *key, TRule rule) const
    {
        const QJsonValue value = Get(key);
        // QJsonValue keeps every JSON number as a double, so integers pass this test too.
        if (!value.isDouble())
            Fail(Mistyped(where_, key, "a number"));
        Check(where_, key, value.toDouble(), rule);
        return value.toDouble();
    }

    // Null, where allowed, gives `absent`.
    double OptionalNumber(const char *key, TRule rule, double absent) const
    {
        const QJsonValue value = Get(key);
        if (value.isNull())
            return absent;
        if (!value.isDouble())
            Fail(Mistyped(where_, key, "a number or null"));
        Check(where_, key, value.toDouble(), rule);
        return value.toDouble();
    }

    // Null, where allowed, gives an invalid date. Only the text the writer
    // writes is a date, so that saving again gives the same bytes.
    QDate Date(const char *key, bool nullable) const
    {
        const QJsonValue value = Get(key);
        if (nullable && value.isNull())
            return {};
        // For a non-string value, toString() is empty and the date is invalid; the isString test
        // still names the type error.
        const QString text = value.toString();
        const QDate date = QDate::fromString(text, Qt::ISODate);
        // The round trip refuses text that parses but would be written differently, so only the
        // writer's own YYYY-MM-DD form opens.
        if (!value.isString() || !date.isValid() || date.toString(Qt::ISODate) != text)
            Fail(Mistyped(where_, key, nullable ? "a date (YYYY-MM-DD) or null" : "a date (YYYY-MM-DD)"));
        return date;
    }

    QString Text(const char *key) const
    {
        const QJsonValue value = Get(key);
        if (!value.isString())
            Fail(Mistyped(where_, key, "text"));
        return value.toString();
    }

    // The member's text, which must be one of `names`; its index there.
    int Choice(const char *key, std::initializer_list<const char *> names, const char *expected) const
    {
        const QJsonValue value = Get(key);
        int index = 0;
        // The index follows the order of `names`; a non-string value matches none and fails with
        // `expected`.
        for (const char *name : names) {
            if (value.isString() && value.toString() == QLatin1StringView(name))
                return index;
            ++index;
        }
        Fail(Mistyped(where_, key, expected));
    }

    QJsonObject Object(const char *key) const
    {
        const QJsonValue value = Get(key);
        if (!value.isObject())
            Fail(Mistyped(where_, key, "an object"));
        return value.toObject();
    }

    QJsonArray Array(const char *key) const
    {
        const QJsonValue value = Get(key);
        if (!value.isArray())
            Fail(Mistyped(where_, key, "a list"));
        return value.toArray();
    }

private:
    QJsonObject object_;
    QString where_;
};

TMarket ReadMarket(const QJsonObject &object)
{
    const TObjectReader market(object, MarketPlace(),
                               {"securityPrice", "rate", "volatility", "dividend", "dividendDate", "calculationDate"});
    TMarket result;
    // Each reader throws at the first bad member, so the error names the first failing field in
    // this order.
    result.SecurityPrice = market.Number("securityPrice", TRule::NotNegative);
    result.Rate = market.Number("rate", TRule::Finite);
    result.Volatility = market.Number("volatility", TRule::NotNegative);
    result.Dividend = market.Number("dividend", TRule::NotNegative);
    result.DividendDate = market.Date("dividendDate", true);
    // The dividend date may be null, but the calculation date must always be a real date.
    result.CalculationDate = market.Date("calculationDate", false);
    return result;
}

TStrategyLeg ReadLeg(const QJsonValue &value, qsizetype index)
{
    if (!value.isObject())
        Fail(In(LegPlace(index), QStringLiteral("not an object")));
    const TObjectReader leg(value.toObject(), LegPlace(index),
                            {"side", "quantity", "type", "strike", "expiration", "volatility", "entryPrice"});
    TStrategyLeg result;
    // Index 0 is "buy", so only "buy" makes the leg long.
    result.IsLong = leg.Choice("side", {"buy", "sell"}, "\"buy\" or \"sell\"") == 0;
    result.Quantity = static_cast<int>(leg.Number("quantity", TRule::Quantity));
    // The cast relies on TLegKind numbering call, put and stock as 0, 1 and 2, matching the order
    // of the names here.
    result.Kind = static_cast<TLegKind>(leg.Choice("type", {"call", "put", "stock"}, "\"call\", \"put\" or \"stock\""));
    if (result.Kind == TLegKind::Stock) {
        // For stock, strike and expiration must still be present, as the writer writes them as
        // null, but whatever they hold is ignored.
        leg.Get("strike");
        leg.Get("expiration");
    } else {
        result.Strike = leg.Number("strike", TRule::NotNegative);
        result.Expiration = leg.Date("expiration", false);
    }
    // A null volatility reads as 0, the value the writer turns back into null; a number here must
    // be above 0.
    result.Volatility = leg.OptionalNumber("volatility", TRule::Positive, 0);
    result.EntryPrice = leg.Number("entryPrice", TRule::NotNegative);
    return result;
}

void WriteDate(TJsonText &json, const QDate &date)
{
    // An invalid date is written as null, which Date() reads back as invalid where null is
    // allowed.
    if (date.isValid())
        json.String(date.toString(Qt::ISODate));
    else
        json.Null();
}

void WriteMarket(TJsonText &json, const TMarket &market)
{
    const QString where = MarketPlace();
    // Every value is checked by the reader's rules before anything is written, so whatever is
    // saved opens again.
    Check(where, "securityPrice", market.SecurityPrice, TRule::NotNegative);
    Check(where, "rate", market.Rate, TRule::Finite);
    Check(where, "volatility", market.Volatility, TRule::NotNegative);
    Check(where, "dividend", market.Dividend, TRule::NotNegative);
    if (!market.CalculationDate.isValid())
        Fail(Mistyped(where, "calculationDate", "a date (YYYY-MM-DD)"));
    json.BeginObject();
    json.Key("securityPrice");
    json.Number(market.SecurityPrice);
    json.Key("rate");
    json.Number(market.Rate);
    json.Key("volatility");
    json.Number(market.Volatility);
    json.Key("dividend");
    json.Number(market.Dividend);
    json.Key("dividendDate");
    WriteDate(json, market.DividendDate);
    json.Key("calculationDate");
    WriteDate(json, market.CalculationDate);
    json.End();
}

void WriteLeg(TJsonText &json, const TStrategyLeg &leg, qsizetype index)
{
    const QString where = LegPlace(index);
    const bool stock = leg.Kind == TLegKind::Stock;
    // Quantity is checked as a double by the same rule as the reader, which accepts 1 to INT_MAX.
    Check(where, "quantity", leg.Quantity, TRule::Quantity);
    if (!stock) {
        Check(where, "strike", leg.Strike, TRule::NotNegative);
        if (!leg.Expiration.isValid())
            Fail(Mistyped(where, "expiration", "a date (YYYY-MM-DD)"));
    }
    // Zero volatility means none and is written as null, so it is not checked as a positive
    // number.
    if (leg.Volatility != 0)
        Check(where, "volatility", leg.Volatility, TRule::Positive);
    Check(where, "entryPrice", leg.EntryPrice, TRule::NotNegative);

    json.BeginObject();
    json.Key("side");
    json.String(QLatin1StringView(SideName(leg.IsLong)));
    json.Key("quantity");
    json.Number(leg.Quantity);
    json.Key("type");
    json.String(QLatin1StringView(KindName(leg.Kind)));
    json.Key("strike");
    if (stock)
        json.Null();
    else
        json.Number(leg.Strike);
    json.Key("expiration");
    // A stock leg's strike and expiration are always null, whatever the struct holds.
    WriteDate(json, stock ? QDate() : leg.Expiration);
    json.Key("volatility");
    if (leg.Volatility == 0)
        json.Null();
    else
        json.Number(leg.Volatility);
    json.Key("entryPrice");
    json.Number(leg.EntryPrice);
    json.End();
}

} // namespace

QByteArray WritePosition(const TPosition &position)
{
    const auto legCount = static_cast<qsizetype>(position.Legs.size());
    // The leg limit is checked before any text is built, and a throw from any part returns no
    // bytes at all.
    if (legCount > kMaxPositionLegs)
        Fail(TooManyLegs(legCount));
    TJsonText json;
    json.BeginObject();
    json.Key("format");
    json.String(QLatin1StringView(kFormatName));
    json.Key("version");
    json.Number(kFormatVersion);
    json.Key("market");
    WriteMarket(json, position.Market);
    json.Key("legs");
    json.BeginArray();
    for (qsizetype i = 0; i < legCount; ++i)
        WriteLeg(json, position.Legs[static_cast<std::size_t>(i)], i);
    json.End();
    json.Key("note");
    json.String(position.Note);
    json.End();
    return json.Bytes();
}

TPosition ReadPosition(const QByteArray &bytes)
{
    // Oversized input is refused before parsing, so at most kMaxPositionFileBytes are ever parsed.
    if (bytes.size() > kMaxPositionFileBytes)
        Fail(TooLarge());
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        Fail(NotJson(error));
    // object() of a non-object document is empty, and the isObject test then refuses it as another
    // format.
    const QJsonObject top = document.object();
    if (!document.isObject() || top.value(QLatin1StringView("format")) != QJsonValue(QLatin1StringView(kFormatName)))
        Fail(OtherFormat());

    // The version before any other member: a newer file may have members this
    // one does not know.
    const QJsonValue version = top.value(QLatin1StringView("version"));
    if (version.isUndefined())
        Fail(Missing({}, "version"));
    if (!version.isDouble())
        Fail(Mistyped({}, "version", "a number"));
    const double number = version.toDouble();
    // A newer whole version is reported before any other rule, so 2 reads as newer. Values such as
    // 1.5 or 0 fail the Quantity rule below instead.
    if (number > kFormatVersion && number == std::floor(number))
        Fail(NewerVersion(number));
    Check({}, "version", number, TRule::Quantity);

    // Unknown top-level members are refused only after the version check, so a newer file with new
    // members still gets the newer-version message.
    const TObjectReader file(top, {}, {"format", "version", "market", "legs", "note"});
    TPosition position;
    position.Market = ReadMarket(file.Object("market"));
    const QJsonArray legs = file.Array("legs");
    // The leg count is checked before any leg is read, so a long list fails at once.
    if (legs.size() > kMaxPositionLegs)
        Fail(TooManyLegs(legs.size()));
    for (qsizetype i = 0; i < legs.size(); ++i)
        position.Legs.push_back(ReadLeg(legs.at(i), i));
    // The note must be text; an empty string is allowed, but null is not.
    position.Note = file.Text("note");
    return position;
}

TPosition OpenPositionFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        Fail(CannotOpen(path, file.errorString()));
    // The size first, so a huge file is never read; then at most one byte
    // more than allowed, for files whose size the system does not know.
    if (file.size() > kMaxPositionFileBytes)
        Fail(CannotOpen(path, TooLarge()));
    // Reading one byte past the limit lets ReadPosition refuse a file that grew or whose size was
    // unknown, without reading all of it.
    const QByteArray bytes = file.read(kMaxPositionFileBytes + 1);
    if (file.error() != QFileDevice::NoError)
        Fail(CannotOpen(path, file.errorString()));
    try {
        return ReadPosition(bytes);
    } catch (const EPositionFile &error) {
        // The reader's text is wrapped with the path, e.g. Cannot open "a.json": leg 1: the field
        // "side" is missing.
        Fail(CannotOpen(path, QString::fromStdString(error.what())));
    }
}

void SavePositionFile(const QString &path, const TPosition &position)
{
    QByteArray bytes;
    try {
        // The position is serialized before the file is opened, so a position that breaks the
        // rules never creates a temporary file.
        bytes = WritePosition(position);
    } catch (const EPositionFile &error) {
        Fail(CannotSave(path, QString::fromStdString(error.what())));
    }
    // Never written in place: without its temporary file the save fails.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        Fail(CannotSave(path, file.errorString()));
    // A full disk first shows as a short write with no reason; the next write
    // fails with the system's own. Unbuffered, so it fails here, not later.
    for (qint64 done = 0; done < bytes.size();) {
        // A short write advances `done` and the loop writes the rest. Only a write of 0 or less
        // fails.
        const qint64 written = file.write(bytes.constData() + done, bytes.size() - done);
        if (written <= 0) {
            // The reason is taken before cancelWriting, which discards the temporary file and
            // leaves the target untouched.
            const QString reason = file.errorString();
            file.cancelWriting();
            Fail(CannotSave(path, reason));
        }
        done += written;
    }
    // Only commit replaces the target file; if it fails, the old file stays as it was.
    if (!file.commit())
        Fail(CannotSave(path, file.errorString()));
}

} // namespace calculator
