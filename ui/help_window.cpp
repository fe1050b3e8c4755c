// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Varigon developers

#include "ui/help_window.h"

#include "calculator/main_form.h"
#include "platform/handler_guard.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QGuiApplication>
#include <QKeySequence>
#include <QPointer>
#include <QShortcut>
#include <QStringList>
#include <QTextBrowser>
#include <QVBoxLayout>

#include <utility>

namespace {

// The manual page's words in HTML, from the few requests and escapes the page
// uses: .TP terms and their paragraphs, .RS/.RE nesting, .PP, the .B, .I,
// .BR, .BI, .IR fonts and \f font changes, and the named characters.
class Roff {
public:
    // The lines are fed in order. At the end, the open paragraph is closed, then one list level
    // for each .RS still open.
    QString Html(const QStringList &lines)
    {
        for (const QString &line : lines)
            Line(line);
        EndParagraph();
        while (depth_ > 0)
            CloseList();
        return html_;
    }

private:
    // Arguments split at unquoted spaces, and the quotes only group. For example, `"Save Chart" x`
    // gives "Save Chart" and "x". A bare `""` gives one empty argument, because the quote sets
    // `any`.
    static QStringList Arguments(const QString &rest)
    {
        QStringList arguments;
        QString current;
        bool quoted = false, any = false;
        for (const QChar c : rest) {
            if (c == u'"') {
                quoted = !quoted;
                any = true;
            } else if (c == u' ' && !quoted) {
                if (any)
                    arguments.append(std::exchange(current, {}));
                any = false;
            } else {
                current += c;
                any = true;
            }
        }
        if (any)
            arguments.append(current);
        return arguments;
    }

    static QString Tag(QChar font, bool open)
    {
        if (font == u'B')
            return open ? QStringLiteral("<b>") : QStringLiteral("</b>");
        if (font == u'I')
            return open ? QStringLiteral("<i>") : QStringLiteral("</i>");
        return {};
    }

    // Text in the given font, with its escapes and font changes.
    static QString Inline(const QString &text, QChar font)
    {
        static const std::pair<const char *, const char *> named[] = {
            {"en", "\u2013"}, {"em", "\u2014"}, {"lq", "\u201c"}, {"rq", "\u201d"}, {"co", "\u00a9"}};
        QString html = Tag(font, true);
        // previous starts at R, so a \fP before any other change returns to roman.
        QChar previous = u'R';
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text[i];
            // A backslash at the very end is written as itself. The characters <, > and & are
            // escaped so the page's text never becomes markup.
            if (c != u'\\' || i + 1 == text.size()) {
                html += c == u'<' ? QStringLiteral("&lt;") : c == u'>' ? QStringLiteral("&gt;")
                        : c == u'&' ? QStringLiteral("&amp;") : QString(c);
                continue;
            }
            const QChar next = text[++i];
            if (next == u'f' && i + 1 < text.size()) {
                // \fP restores the previous font, and every change swaps `previous` and `font`.
                // For example, in roman, "\fBx\fP" gives "<b>x</b>".
                const QChar chosen = text[++i] == u'P' ? previous : text[i];
                html += Tag(font, false) + Tag(chosen, true);
                previous = std::exchange(font, chosen);
            } else if (next == u'(' && i + 2 < text.size()) {
                const QString name = text.mid(i + 1, 2);
                i += 2;
                for (const auto &[code, character] : named)
                    if (name == QLatin1String(code))
                        html += QString::fromUtf8(character);
            } else if (next == u'-') {
                html += u'-';
            }
            // \& and \% are marks for the formatter alone.
        }
        return html + Tag(font, false);
    }

    // .BR and the like: the arguments alternate between two fonts, run together.
    static QString Alternating(const QStringList &arguments, QChar first, QChar second)
    {
        QString html;
        // Even arguments take the first font and odd ones the second. For example, .BR with "foo"
        // and "(1)" gives "<b>foo</b>(1)".
        for (qsizetype i = 0; i < arguments.size(); ++i)
            html += Inline(arguments[i], i % 2 == 0 ? first : second);
        return html;
    }

    void Text(const QString &html)
    {
        // After .TP, the next text becomes the term, and the <dd> it opens holds the text that
        // follows.
        if (term_) {
            html_ += QStringLiteral("<dt>") + html + QStringLiteral("</dt><dd>");
            term_ = false;
            open_ = true;
            return;
        }
        if (!open_) {
            html_ += QStringLiteral("<p>");
            open_ = true;
            paragraph_ = true;
        }
        // Each piece ends in a space, so source lines run together as one text.
        html_ += html + u' ';
    }

    void EndParagraph()
    {
        if (!open_)
            return;
        // paragraph_ tells which element is open: a <p>, or a term's <dd>.
        html_ += paragraph_ ? QStringLiteral("</p>") : QStringLiteral("</dd>");
        open_ = paragraph_ = false;
    }

    void OpenListIfNeeded()
    {
        // lists_ counts the open <dl>s and depth_ the .RS levels. A new <dl> opens only when none
        // is open at this depth, so consecutive .TP items share one list.
        if (lists_ <= depth_) {
            html_ += QStringLiteral("<dl>");
            ++lists_;
        }
    }

    void CloseList()
    {
        EndParagraph();
        // The list at this depth is closed, if there is one, and then one .RS level is left.
        if (lists_ > depth_) {
            html_ += QStringLiteral("</dl>");
            --lists_;
        }
        if (depth_ > 0)
            --depth_;
    }

    void Line(const QString &line)
    {
        if (!line.startsWith(u'.')) {
            Text(Inline(line, u'R'));
            return;
        }
        const qsizetype space = line.indexOf(u' ');
        // The request runs from after the dot to the first space, or to the end of the line when
        // there is no space.
        const QString request = line.mid(1, space < 0 ? -1 : space - 1);
        const QStringList arguments = space < 0 ? QStringList() : Arguments(line.mid(space + 1));
        if (request == u"TP") {
            EndParagraph();
            OpenListIfNeeded();
            term_ = true;
        } else if (request == u"PP") {
            EndParagraph();
            // .PP ends the list at this depth, so the paragraph follows it outside the list.
            if (lists_ > depth_) {
                html_ += QStringLiteral("</dl>");
                --lists_;
            }
        } else if (request == u"RS") {
            ++depth_;
        } else if (request == u"RE") {
            CloseList();
        } else if (request == u"B" || request == u"I") {
            // .B and .I set all their arguments, joined by spaces, in one font.
            Text(Inline(arguments.join(u' '), request[0]));
        } else if (request.size() == 2 && QStringLiteral("BIR").contains(request[0]) &&
                   QStringLiteral("BIR").contains(request[1])) {
            Text(Alternating(arguments, request[0], request[1]));
        }
        // .PD and comments only change spacing or say nothing.
    }

    QString html_;
    // The open <dl> count and the .RS depth, compared as above.
    int depth_ = 0, lists_ = 0;
    bool term_ = false, open_ = false, paragraph_ = false;
};

// Section gathers the lines that follow the ".SH" heading whose text, with quotes removed, equals
// `name`, up to the next heading. Comment lines are dropped. The result is empty when the heading
// is absent.
QStringList Section(const QStringList &page, const QString &name)
{
    QStringList lines;
    bool inside = false;
    for (const QString &line : page) {
        if (line.startsWith(QStringLiteral(".SH "))) {
            inside = line.mid(4).remove(u'"') == name;
            continue;
        }
        if (inside && !line.startsWith(QStringLiteral(".\\\"")))
            lines.append(line);
    }
    return lines;
}

void ShowHelp(TMainForm &form, QPointer<QDialog> &open)
{
    // QPointer clears itself when WA_DeleteOnClose deletes the dialog, so after a close the next
    // press builds a new dialog.
    if (open) {
        open->raise();
        open->activateWindow();
        return;
    }
    auto *dialog = new QDialog(&form);
    dialog->setObjectName(QStringLiteral("HelpWindow"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QGuiApplication::applicationDisplayName() + QStringLiteral(" Help"));
    auto *text = new QTextBrowser(dialog);
    text->setObjectName(QStringLiteral("HelpText"));
    // With setOpenLinks(false), a clicked link changes nothing in the browser.
    text->setOpenLinks(false);
    text->setHtml(HelpHtml());
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, dialog);
    // Close rejects, which closes the dialog, and the attribute set above then deletes it.
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    auto *layout = new QVBoxLayout(dialog);
    layout->addWidget(text);
    layout->addWidget(buttons);
    dialog->resize(560, 520);
    open = dialog;
    dialog->show();
}

} // namespace

QString HelpHtml()
{
    QFile file(QStringLiteral(":/help/varigon.1"));
    // When the page cannot be read from the resources, the help is empty.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    // Text mode turns line ends into '\n' before the split.
    const QStringList page = QString::fromUtf8(file.readAll()).split(u'\n');
    QString html;
    // Each section gets its heading and a fresh Roff, so no open list or font carries from one
    // section into the next.
    for (const auto &[section, heading] : {std::pair{"FIELDS", "Fields and units"}, std::pair{"KEYS", "Keys"},
                                          std::pair{"STRATEGIES", "Strategies"}})
        html += QStringLiteral("<h3>") + QString::fromLatin1(heading) + QStringLiteral("</h3>") +
                Roff().Html(Section(page, QString::fromLatin1(section)));
    return html;
}

void AddHelp(TMainForm &form)
{
    auto *key = new QShortcut(QKeySequence::HelpContents, &form);
    // A window shortcut answers whichever widget of the window has the focus.
    key->setContext(Qt::WindowShortcut);
    QObject::connect(key, &QShortcut::activated, &form,
                     platform::Guarded([&form, open = QPointer<QDialog>()]() mutable { ShowHelp(form, open); }));
}
