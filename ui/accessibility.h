// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#pragma once

class TMainForm;

// What a screen reader needs to say each control: caption labels as the
// buddies of their fields (the fields their access keys reach), a name for
// every control in its caption's words, the link labels as links.
void DescribeForScreenReaders(TMainForm &form);
