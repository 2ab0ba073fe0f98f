// A note's text kept compactly (NoteText), edited, and put together for a save from its last
// saved text and the stretch edited since (NoteTextPatch) is at every step the plain string that
// the same edits make: its line ends come back in the file's style, U+2029 and the frame marks
// stay characters, the bytes written read back as the text, and in a file with stray bytes every
// line before and after the edited stretch keeps its bytes.
//
// The input is a script: a file's bytes, then steps. The steps are data (Step) read by one
// reader and applied by one interpreter, so that new kinds of edit are new table entries.
#include "NoteDocument.h"
#include "NoteText.h"
#include "NoteTextDecoder.h"
#include "NoteTextEncoder.h"
#include "NoteTextPatch.h"

#include <QList>
#include <QString>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// Says which property broke before stopping.
#define check(condition)                                                                                 \
    do {                                                                                                 \
        if (!(condition)) {                                                                              \
            std::fprintf(stderr, "broken: %s (line %d)\n", #condition, __LINE__);                         \
            std::abort();                                                                                \
        }                                                                                                \
    } while (false)

// What edits insert: letters of one and two bytes in Windows-1252 and UTF-8, a pair, every line
// end the file may hold, and the characters a text document would take for its own breaks.
const std::array<QString, 16> pieces = {
    QStringLiteral("a"),      QStringLiteral(" "),      QStringLiteral("è"),      QStringLiteral("€"),
    QStringLiteral("😀"),     QStringLiteral("\n"),     QStringLiteral("\r\n"),   QStringLiteral("\r"),
    QStringLiteral("\u2029"), QStringLiteral("\u2028"), QStringLiteral("\uFDD0"), QStringLiteral("\uFDD1"),
    QStringLiteral("\uFEFF"), QStringLiteral("\u00A0"), QStringLiteral("Ã"),      QStringLiteral("¨"),
};

struct Step
{
    enum class Kind { replace, save };
    Kind kind;
    // For replace: where, how many units go, and what comes in.
    qsizetype position = 0;
    qsizetype removed = 0;
    QString inserted;
};

class Script
{
public:
    Script(const uint8_t *data, size_t size)
        : m_data(data)
        , m_size(size)
    {
    }
    bool atEnd() const { return m_at >= m_size; }
    uint8_t byte() { return atEnd() ? 0 : m_data[m_at++]; }
    QByteArray bytes(size_t count)
    {
        const size_t taken = std::min(count, m_size - m_at);
        const QByteArray result(reinterpret_cast<const char *>(m_data + m_at), qsizetype(taken));
        m_at += taken;
        return result;
    }
    // A step; positions are fractions of the text's length, so a step means something whatever
    // the text has become.
    Step step(qsizetype length)
    {
        const uint8_t kind = byte();
        if (kind % 4 == 3)
            return {Step::Kind::save};
        Step step{Step::Kind::replace};
        step.position = length * byte() / 255;
        step.removed = (length - step.position) * (byte() % 16) / 15 * (kind % 4 == 0 ? 1 : 0);
        for (int count = byte() % 6; count > 0; --count)
            step.inserted += pieces[byte() % pieces.size()];
        return step;
    }

private:
    const uint8_t *m_data;
    size_t m_size;
    size_t m_at = 0;
};

// The plain string's own rules, written apart from the code under test.
QString documentForm(QString fileText)
{
    return fileText.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
}

NoteDocument::LineEnding lineEndingOf(const QString &fileText)
{
    const qsizetype lf = fileText.indexOf(u'\n');
    const qsizetype cr = fileText.indexOf(u'\r');
    if (cr < 0 || (lf >= 0 && lf < cr))
        return NoteDocument::LineEnding::lf;
    return cr + 1 == lf ? NoteDocument::LineEnding::crlf : NoteDocument::LineEnding::cr;
}

QString fileForm(QString text, NoteDocument::LineEnding lineEnding)
{
    switch (lineEnding) {
    case NoteDocument::LineEnding::lf:
        return text;
    case NoteDocument::LineEnding::crlf:
        return text.replace(u'\n', QStringLiteral("\r\n"));
    case NoteDocument::LineEnding::cr:
        return text.replace(u'\n', u'\r');
    }
    return text;
}

// Never between the halves of a pair: an editor's cursor cannot stand there.
qsizetype outsidePairs(const QString &text, qsizetype position)
{
    if (position > 0 && position < text.size() && text[position - 1].isHighSurrogate() && text[position].isLowSurrogate())
        return position - 1;
    return position;
}

// The lines of a file's bytes without their line ends, after any UTF-8 byte-order mark.
QList<QByteArray> byteLines(QByteArray bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    QList<QByteArray> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '\n' && bytes[i] != '\r')
            continue;
        lines.append(bytes.mid(start, i - start));
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < bytes.size())
        lines.append(bytes.mid(start));
    return lines;
}

void checkNoteText(const NoteText &text, const QString &plain, NoteDocument::LineEnding lineEnding)
{
    check(text.toString() == plain && text.length() == plain.size() && text.lineEnding() == lineEnding);
    check(text.textForSave() == fileForm(plain, lineEnding));
    check(text.left(plain.size() / 2) == plain.left(plain.size() / 2));
    check(text.mid(plain.size() / 3, 7) == plain.mid(plain.size() / 3, 7));
    check(text.lineEndCount(0, plain.size()) == plain.count(u'\n'));
    // The text document keeps U+2029 and the frame marks as stand-ins, and gives them back.
    const QString stored = NoteDocument::storedForm(plain);
    check(!stored.contains(QChar::ParagraphSeparator) && !stored.contains(QChar(0xFDD0)) && !stored.contains(QChar(0xFDD1)));
    check(NoteDocument::fromStoredForm(stored) == plain);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Script script(data, size);
    QByteArray fileBytes = script.bytes(script.byte());
    NoteTextDecoder::Result read = NoteTextDecoder::decodeFile(fileBytes);
    const NoteDocument::LineEnding lineEnding = lineEndingOf(read.text);
    NoteTextEncoding encoding = read.encoding;

    QString plain = documentForm(read.text);
    NoteText base = NoteText::fromFileText(read.text);
    checkNoteText(base, plain, lineEnding);
    checkNoteText(NoteText::fromFileText(QString(read.text)), plain, lineEnding);
    // The edited stretch as a document tracks it: units kept at the start and at the end.
    bool edited = false;
    qsizetype head = 0;
    qsizetype tail = 0;

    for (int steps = 0; !script.atEnd() && steps < 64; ++steps) {
        const Step step = script.step(plain.size());
        if (step.kind == Step::Kind::replace) {
            const qsizetype position = outsidePairs(plain, step.position);
            const qsizetype end = outsidePairs(plain, position + step.removed);
            // A line end typed goes in as the document holds it.
            const QString inserted = documentForm(step.inserted);
            head = edited ? std::min(head, position) : position;
            tail = edited ? std::min(tail, plain.size() - end) : plain.size() - end;
            edited = true;
            plain.replace(position, end - position, inserted);
            continue;
        }

        const NoteTextPatch patch = edited
            ? NoteTextPatch(base, head, base.length() - tail, plain.mid(head, plain.size() - head - tail), lineEnding)
            : NoteTextPatch(base, 0, 0, QString(), lineEnding);
        const QString text = patch.documentText();
        check(text == plain && patch.length() == plain.size());
        check(NoteTextPatch(plain, lineEnding).documentText() == plain);
        const QString saved = NoteDocument::withLineEnding(text, lineEnding);
        check(saved == fileForm(plain, lineEnding));

        const NoteTextEncoder::Result written = NoteTextEncoder::encode(saved, encoding, patch.untouchedLines());
        const NoteTextDecoder::Result again = NoteTextDecoder::decodeFile(written.bytes);
        check(again.text == saved);
        // A text without a line end has no style of its own to come back with.
        const NoteText reread = NoteText::fromFileText(again.text);
        check(reread.toString() == plain && (!plain.contains(u'\n') || reread.lineEnding() == lineEnding));

        if (encoding.kind == NoteTextEncoding::Kind::utf8WithStrayBytes && !fileBytes.startsWith("\xFF\xFE")
            && !fileBytes.startsWith("\xFE\xFF")) {
            // Lines wholly before the stretch, and wholly after it, kept their bytes.
            const qsizetype leading = edited ? plain.first(head).count(u'\n') : plain.count(u'\n') + 1;
            qsizetype trailing = 0;
            if (edited && tail > 0) {
                const qsizetype start = plain.size() - tail;
                const qsizetype baseStart = base.length() - tail;
                trailing = plain.sliced(start, tail - 1).count(u'\n');
                if ((start == 0 || plain[start - 1] == u'\n') && (baseStart == 0 || base.at(baseStart - 1) == u'\n'))
                    ++trailing;
            } else if (!edited) {
                trailing = plain.count(u'\n') + 1;
            }
            const QList<QByteArray> before = byteLines(fileBytes);
            const QList<QByteArray> after = byteLines(written.bytes);
            for (qsizetype i = 0; i < std::min({leading, before.size(), after.size()}); ++i)
                check(after[i] == before[i]);
            for (qsizetype i = 1; i <= std::min({trailing, before.size(), after.size()}); ++i)
                check(after[after.size() - i] == before[before.size() - i]);
        }

        // The save's text is the next one's base, and the bytes written the file's.
        base = NoteText::fromDocumentText(text, lineEnding);
        encoding = written.encoding;
        fileBytes = written.bytes;
        edited = false;
    }
    return 0;
}
