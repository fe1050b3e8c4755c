// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#include "calculator/position_file.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>

// Any bytes either read as a position or raise the reader's error with a
// message. What reads must save, and what was saved must read back and save
// again to the same bytes, however odd the text it came from.
namespace {

[[noreturn]] void Fail(const char *what, const QByteArray &input)
{
    std::fprintf(stderr, "position reader oracle failed: %s\ninput (%lld bytes):\n%s\n", what,
                 static_cast<long long>(input.size()), input.toPercentEncoding(" \n\":,{}[]").constData());
    std::abort();
}

std::optional<calculator::TPosition> TryRead(const QByteArray &bytes)
{
    try {
        return calculator::ReadPosition(bytes);
    } catch (const calculator::EPositionFile &error) {
        if (error.what()[0] == '\0')
            Fail("an error without a message", bytes);
        return std::nullopt;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const std::optional<calculator::TPosition> position = TryRead(input);
    if (!position)
        return 0;
    if (position->Legs.size() > static_cast<std::size_t>(calculator::kMaxPositionLegs))
        Fail("more legs than a file may hold were read", input);
    QByteArray saved;
    try {
        saved = calculator::WritePosition(*position);
    } catch (const calculator::EPositionFile &) {
        Fail("a position that was read cannot be written", input);
    }
    const std::optional<calculator::TPosition> reopened = TryRead(saved);
    if (!reopened)
        Fail("what was written does not read back", input);
    if (calculator::WritePosition(*reopened) != saved)
        Fail("saving what was opened gives other bytes", input);
    return 0;
}
