/*
 * Serializes a JSONValue through a single write() template that is generic over a sink. StringSink
 * collects the output; ComparingSink checks it against existing text and reports stopped() at the
 * first mismatch, so write() quits early. write() walks containers with a vector of frames, each
 * holding a container and its next child index, in place of recursion. The public functions choose
 * the sink and the indent, where -1 selects the minified form.
 */
#include "JSONFormatter.h"

#include <algorithm>
#include <vector>

namespace {

// Collects the written text.
struct StringSink
{
    QString text;
    static constexpr bool stopped() { return false; }
    void append(QStringView part) { text.append(part); }
    void append(QChar c) { text.append(c); }
    // resize() with a fill character pads the text with count spaces in one step.
    void appendSpaces(qsizetype count) { text.resize(text.size() + count, u' '); }
};

// Compares the written text with an existing one as it goes, without building a copy: a note
// that differs from its indented form usually does so within the first characters.
struct ComparingSink
{
    QStringView expected;
    qsizetype position = 0;
    bool differs = false;

    bool stopped() const { return differs; }
    void append(QStringView part)
    {
        // The length check comes first so that sliced() never reads past expected. Once differs is
        // set, every later append is ignored.
        if (differs || expected.size() - position < part.size() || expected.sliced(position, part.size()) != part) {
            differs = true;
            return;
        }
        position += part.size();
    }
    void append(QChar c) { append(QStringView(&c, 1)); }
    void appendSpaces(qsizetype count)
    {
        // The loop stops at the first mismatching space instead of comparing the rest.
        for (qsizetype i = 0; i < count && !differs; ++i)
            append(QChar(u' '));
    }
};

template<typename Sink>
void appendQuoted(Sink &out, QStringView text)
{
    // Runs of characters that need no escape are copied in a single append; a run is flushed only
    // when a character needs escaping.
    static constexpr char hexDigits[] = "0123456789abcdef";
    out.append(u'"');
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // Everything from 0x20 up passes unchanged, including non-ASCII characters and surrogates,
        // except the quote and the backslash.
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
            out.append(QChar(QLatin1Char(hexDigits[c >> 4])));
            out.append(QChar(QLatin1Char(hexDigits[c & 0xF])));
        }
    }
    // This flushes the run left after the last escaped character, or the whole text when nothing
    // needed escaping.
    out.append(text.mid(runStart));
    out.append(u'"');
}

// Both writers: `indent` < 0 means minified.
template<typename Sink>
void write(const JSONValue &root, int indent, Sink &out)
{
    const bool pretty = indent >= 0;
    struct Frame
    {
        const JSONValue *container;
        size_t next;
    };
    std::vector<Frame> open;

    // begin() writes a scalar or an empty container whole. For a non-empty container it writes
    // only the opening bracket and pushes a frame, and the loop below then writes the children.
    auto begin = [&](const JSONValue &value) {
        switch (value.type()) {
        case JSONValue::Type::object:
        case JSONValue::Type::array:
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
    // Each pass writes one child of the top frame or closes that frame. level is the container's
    // own depth: its children are indented by level + 1 steps and its closing bracket by level.
    // Example: with indent 2, the members of a root object start at 2 spaces and its closing brace
    // at column 0.
    while (!open.empty() && !out.stopped()) {
        Frame &frame = open.back();
        const JSONValue &container = *frame.container;
        const size_t count = size_t(container.childCount());
        const qsizetype level = qsizetype(open.size()) - 1;
        // The comma goes before every child except the first and never before the closing bracket.
        if (frame.next > 0 && frame.next < count)
            out.append(pretty ? u",\n" : u",");
        if (frame.next == count) {
            if (pretty) {
                out.append(u'\n');
                out.appendSpaces(indent * level);
            }
            out.append(container.isObject() ? u'}' : u']');
            open.pop_back();
            continue;
        }
        // frame.next is advanced before begin() runs, because a push_back in begin() can
        // reallocate the vector and leave frame dangling.
        const size_t index = frame.next++;
        if (pretty)
            out.appendSpaces(indent * (level + 1));
        if (container.isObject()) {
            const JSONMember &member = container.members()[index];
            appendQuoted(out, member.key);
            out.append(pretty ? u": " : u":");
            begin(member.value);
        } else {
            begin(container.elements()[index]);
        }
    }
}

QString written(const JSONValue &root, int indent)
{
    StringSink sink;
    write(root, indent, sink);
    return sink.text;
}

} // namespace

namespace JSONFormatter {

QString prettyPrinted(const JSONValue &value, int indent)
{
    Q_ASSERT(indent >= 0);
    // In a release build std::max clamps a negative indent to 0, so a bad argument can never
    // select the minified form.
    return written(value, std::max(indent, 0));
}

bool isPrettyPrinted(QStringView text, const JSONValue &value, int indent)
{
    Q_ASSERT(indent >= 0);
    ComparingSink sink{text};
    write(value, std::max(indent, 0), sink);
    // position must also reach the end of text, so text with anything after the generated output
    // counts as different.
    return !sink.differs && sink.position == text.size();
}

QString minified(const JSONValue &value)
{
    return written(value, -1);
}

QString quoted(QStringView text)
{
    StringSink out;
    // The reserve covers the common case of a string with no escapes, which adds only the two
    // quotes.
    out.text.reserve(text.size() + 2);
    appendQuoted(out, text);
    return out.text;
}

} // namespace JSONFormatter
