// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#pragma once

#include <exception>

class QString;

namespace platform {

// The text the error display shows for a message: a full stop is added unless
// the message is empty or already ends in a character not above '.'.
QString DisplayText(const QString &message);

// A modal box with the critical icon and one OK button, titled exactly as given:
// the window manager sees the title with nothing added to it. A text waiting to
// be announced (Announcer) is dropped as the box opens.
void ShowErrorBox(const QString &title, const QString &text);

// Shows the error in ShowErrorBox, titled with the application's display name.
// An exception not derived from platform::Exception shows an empty text.
void ShowException(std::exception_ptr error);

} // namespace platform
