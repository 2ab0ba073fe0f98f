#pragma once

// Reads the inline Markdown of one block's text (a paragraph, a heading, a table cell) into
// styled runs for the preview: emphasis and strong emphasis by CommonMark's delimiter-run
// rules, strikethrough (~ and ~~), code spans, inline links and autolinks with their targets,
// backslash escapes and character references. Block syntax is never read: the text is a
// block's content already. Line breaks stay line breaks, as written. Images show their
// alternative text; raw HTML stays text; reference links (the block parser keeps no link
// definitions) stay as written.
//
// Pure and linear in practice: code-span closers are found through an index of backtick runs,
// emphasis keeps CommonMark's openers-bottom bounds, link targets nest at most
// maxDestinationParentheses parentheses.

#include <QList>
#include <QString>
#include <QStringView>

struct MarkdownInlineRun
{
    enum Style : quint8 {
        plain = 0,
        emphasis = 1,
        strong = 2,
        code = 4,
        strikethrough = 8,
    };

    QString text;
    // A combination of Style flags.
    quint8 style = plain;
    // The link target as written (escapes and references resolved); empty for no link.
    QString link;

    friend bool operator==(const MarkdownInlineRun &, const MarkdownInlineRun &) = default;
};

namespace MarkdownInlineParser {

// Balanced parentheses a link target may nest, as in CommonMark's reference implementation.
inline constexpr int maxDestinationParentheses = 32;

// Adjacent runs never share both style and link.
QList<MarkdownInlineRun> parse(QStringView text);

} // namespace MarkdownInlineParser
