/*
 * Serialises a JSON value back to text, pretty or minified, with one writer that keeps a stack of
 * open containers and the next child index of each instead of recursing. Scalars are written
 * directly, numbers as their stored lexeme; strings and keys are escaped by appendQuoted, which
 * copies each unescaped run in one piece.
 */
#include "JSONFormatter.h"

#include <algorithm>
#include <vector>

namespace {

void appendQuoted(QString &out, QStringView text)
{
    static constexpr char hexDigits[] = "0123456789abcdef";
    out.append(u'"');
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // Only characters below 0x20, the quote and the backslash need escaping; everything else,
        // non-ASCII included, stays in the current run.
        if (c >= 0x20 && c != u'"' && c != u'\\')
            continue;
        out.append(text.mid(runStart, i - runStart));
        runStart = i + 1;
        switch (c) {
        case u'"': out.append(u"\\\""); break;
        case u'\\': out.append(u"\\\\"); break;
        case u'\b': out.append(u"\\b"); break;
        case u'\f': out.append(u"\\f"); break;
        case u'\n': out.append(u"\\n"); break;
        case u'\r': out.append(u"\\r"); break;
        case u'\t': out.append(u"\\t"); break;
        default:
            out.append(u"\\u00");
            out.append(QLatin1Char(hexDigits[c >> 4]));
            out.append(QLatin1Char(hexDigits[c & 0xF]));
        }
    }
    out.append(text.mid(runStart));
    out.append(u'"');
}

// Both writers: `indent` < 0 means minified.
QString write(const JSONValue &root, int indent)
{
    const bool pretty = indent >= 0;
    struct Frame
    {
        const JSONValue *container;
        size_t next;
    };
    std::vector<Frame> open;
    QString out;

    auto begin = [&](const JSONValue &value) {
        switch (value.type()) {
        case JSONValue::Type::object:
        case JSONValue::Type::array:
            // Empty containers close at once as {} or [] and never get a frame, so every frame has
            // at least one child.
            if (value.childCount() == 0) {
                out.append(value.isObject() ? u"{}" : u"[]");
            } else {
                out.append(value.isObject() ? u'{' : u'[');
                if (pretty)
                    out.append(u'\n');
                open.push_back({&value, 0});
            }
            break;
        case JSONValue::Type::string:
            appendQuoted(out, value.text());
            break;
        case JSONValue::Type::number:
            out.append(value.text());
            break;
        case JSONValue::Type::boolean:
            out.append(value.boolValue() ? u"true" : u"false");
            break;
        case JSONValue::Type::null:
            out.append(u"null");
            break;
        }
    };

    begin(root);
    while (!open.empty()) {
        // frame is not touched after begin, because begin's push_back may reallocate open.
        Frame &frame = open.back();
        const JSONValue &container = *frame.container;
        const size_t count = size_t(container.childCount());
        const qsizetype level = qsizetype(open.size()) - 1;
        // A comma precedes every child but the first; none follows the last, since then next
        // equals count.
        if (frame.next > 0 && frame.next < count)
            out.append(pretty ? u",\n" : u",");
        if (frame.next == count) {
            if (pretty) {
                out.append(u'\n');
                // The closing bracket sits at the container's own level: with indent 2 and one
                // enclosing open container, level is 1 and 2 spaces precede it.
                out.resize(out.size() + indent * level, u' ');
            }
            out.append(container.isObject() ? u'}' : u']');
            open.pop_back();
            continue;
        }
        const size_t index = frame.next++;
        if (pretty)
            out.resize(out.size() + indent * (level + 1), u' ');
        if (container.isObject()) {
            const JSONMember &member = container.members()[index];
            appendQuoted(out, member.key);
            out.append(pretty ? u": " : u":");
            begin(member.value);
        } else {
            begin(container.elements()[index]);
        }
    }
    return out;
}

} // namespace

namespace JSONFormatter {

QString prettyPrinted(const JSONValue &value, int indent)
{
    Q_ASSERT(indent >= 0);
    // Without the assertion a negative indent is clamped to 0 rather than giving minified output.
    return write(value, std::max(indent, 0));
}

QString minified(const JSONValue &value)
{
    return write(value, -1);
}

QString quoted(QStringView text)
{
    QString out;
    out.reserve(text.size() + 2);
    appendQuoted(out, text);
    return out;
}

} // namespace JSONFormatter
