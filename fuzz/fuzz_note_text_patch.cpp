// A note's text kept compactly (NoteText), edited, and put together for a save from its last
// saved text and the stretch edited since (NoteTextPatch) is at every step the plain string that
// the same edits make: its line ends come back in the file's style, U+2029 and the frame marks
// stay characters, the bytes written read back as the text, and in a file with stray bytes every
// line before and after the edited stretch keeps its bytes.
//
// The same edits, undos and redos go through the note's text document too, which holds a long
// line as blocks of a bounded length: the cut length comes from the input (a few units), so that
// short inputs make many cuts; at every step the document reads as the plain string, no block
// outgrows its bound nor splits a surrogate pair, no cut parts a letter from its marks where they
// fit in a block, and its own save snapshot writes bytes that read back as the string.
//
// The input is a script: a file's bytes, the cut length and how the document is built, then
// steps. The steps are data (Step) read by one
// reader and applied by one interpreter, so that new kinds of edit are new table entries.
#include "Model/ContinuationBlocks.h"
#include "Model/NoteDocument.h"
#include "Model/NoteText.h"
#include "Model/NoteTextPatch.h"
#include "QuilloryCore/Text/NoteTextDecoder.h"
#include "QuilloryCore/Text/NoteTextEncoder.h"

#include <QGuiApplication>
#include <QList>
#include <QAbstractTextDocumentLayout>
#include <QString>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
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
// For long lines: a run that outgrows a block at once, a comma where a cut prefers to fall, a
// flag and a family (clusters of several units) and a lone combining mark.
const std::array<QString, 21> pieces = {
    QStringLiteral("a"),      QStringLiteral(" "),      QStringLiteral("è"),      QStringLiteral("€"),
    QStringLiteral("😀"),     QStringLiteral("\n"),     QStringLiteral("\r\n"),   QStringLiteral("\r"),
    QStringLiteral("\u2029"), QStringLiteral("\u2028"), QStringLiteral("\uFDD0"), QStringLiteral("\uFDD1"),
    QStringLiteral("\uFEFF"), QStringLiteral("\u00A0"), QStringLiteral("Ã"),      QStringLiteral("¨"),
    QString(40, u'x'),        QStringLiteral(","),      QStringLiteral("🇮🇹"),     QStringLiteral("👨‍👩‍👧"),
    QStringLiteral("\u0301"),
};

struct Step
{
    enum class Kind { replace, save, undo, redo };
    Kind kind;
    // For replace: where, how many units go, and what comes in.
    qsizetype position = 0;
    qsizetype removed = 0;
    QString inserted;
    // Put in as the editor pastes, which lets the note take the text without reading it back;
    // else as the program puts a note's text in.
    bool pasted = false;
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
        switch (kind % 8) {
        case 7:
            return {Step::Kind::save};
        case 6:
            return {Step::Kind::undo};
        case 5:
            return {Step::Kind::redo};
        default:
            break;
        }
        Step step{Step::Kind::replace};
        step.position = length * byte() / 255;
        step.removed = (length - step.position) * (byte() % 16) / 15 * (kind % 4 == 0 ? 1 : 0);
        for (int count = byte() % 6; count > 0; --count)
            step.inserted += pieces[byte() % pieces.size()];
        step.pasted = kind & 0x80;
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

// A layout that places nothing: the text document reports its changes only to a document with a
// layout, and the fuzzer has no use for shaping.
class ReportingLayout final : public QAbstractTextDocumentLayout
{
public:
    using QAbstractTextDocumentLayout::QAbstractTextDocumentLayout;
    void draw(QPainter *, const PaintContext &) override {}
    int hitTest(const QPointF &, Qt::HitTestAccuracy) const override { return -1; }
    int pageCount() const override { return 1; }
    QSizeF documentSize() const override { return {}; }
    QRectF frameBoundingRect(QTextFrame *) const override { return {}; }
    QRectF blockBoundingRect(const QTextBlock &) const override { return {}; }

protected:
    void documentChanged(int, int, int) override {}
};

// Whether a character joins the one before it into a cluster: a mark or a joiner.
bool isExtending(QStringView text, qsizetype at)
{
    const char32_t c = text[at].isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate()
        ? QChar::surrogateToUcs4(text[at], text[at + 1])
        : text[at].unicode();
    return QChar::isMark(c) || c == 0x200C || c == 0x200D;
}

// The document holds the string, in blocks no longer than the cuts allow, none cut between the
// halves of a pair nor before a mark or a joiner, unless the cluster around the cut may be longer
// than a cut. (Qt's grapheme finder is no oracle for the rest: it pairs flags after two
// emoji wrongly, and gives other boundaries near Indic letters depending on where its text starts.)
void checkDocument(NoteDocument &document, const QString &plain)
{
    check(document.text() == plain && document.length() == plain.size());
    const qsizetype longest = 3 * ContinuationBlocks::cutLength();
    for (QTextBlock first = document.textDocument()->begin(); first.isValid();) {
        check(first.length() - 1 <= longest);
        QString line = first.text();
        QList<qsizetype> cuts;
        QTextBlock block = first.next();
        for (; ContinuationBlocks::continues(block); block = block.next()) {
            check(block.length() - 1 <= longest);
            cuts.append(line.size());
            line += block.text();
        }
        first = block;
        for (const qsizetype cut : cuts) {
            check(!(cut > 0 && cut < line.size() && line[cut - 1].isHighSurrogate() && line[cut].isLowSurrogate()));
            if (cut == 0 || cut == line.size() || !isExtending(line, cut))
                continue;
            // A cluster lies within a stretch with no boundary between two characters below the
            // combining marks (no rule joins those): the oracle measures the stretch, so that
            // flags, Hangul syllables and emoji sequences need no rules of their own here.
            const auto joins = [&line](qsizetype at) {
                return line[at - 1].unicode() >= 0x300 || line[at].unicode() >= 0x300;
            };
            qsizetype start = cut - 1;
            while (start > 0 && joins(start))
                --start;
            qsizetype end = cut + 1;
            while (end < line.size() && joins(end))
                ++end;
            check(end - start > ContinuationBlocks::cutLength());
        }
    }
}

// The change between two texts, as the units kept at the start and at the end.
std::pair<qsizetype, qsizetype> keptEnds(const QString &before, const QString &after)
{
    const qsizetype shorter = std::min(before.size(), after.size());
    qsizetype head = 0;
    while (head < shorter && before[head] == after[head])
        ++head;
    qsizetype tail = 0;
    while (tail < shorter - head && before[before.size() - 1 - tail] == after[after.size() - 1 - tail])
        ++tail;
    return {head, tail};
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // Text documents lay out with fonts: a GUI application without a screen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication application(*argc, *argv);
    return 0;
}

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
    const auto widenEdited = [&](qsizetype keptHead, qsizetype keptTail) {
        head = edited ? std::min(head, keptHead) : keptHead;
        tail = edited ? std::min(tail, keptTail) : keptTail;
        edited = true;
    };

    const uint8_t shape = script.byte();
    ContinuationBlocks::setCutLengthForTesting(2 + shape % 31);
    const NoteDocument::LayoutFactory layout = [](QTextDocument *d) { return new ReportingLayout(d); };
    NoteDocument document(QString(), NoteDocument::LineEnding::lf, layout);
    if (shape & 0x80) {
        // By slices, as a note read in the background arrives.
        document.awaitText();
        document.buildFrom(NoteText::fromFileText(read.text));
        document.complete();
    } else {
        document.replaceAll(read.text);
    }
    check(document.lineEnding() == lineEnding);
    checkDocument(document, plain);
    ContinuationBlocks &cuts = ContinuationBlocks::of(document.textDocument());
    // The texts before each edit not undone, and after each undone.
    QList<QString> undoTexts;
    QList<QString> redoTexts;

    for (int steps = 0; !script.atEnd() && steps < 64; ++steps) {
        const Step step = script.step(plain.size());
        if (step.kind == Step::Kind::replace) {
            const qsizetype position = outsidePairs(plain, step.position);
            const qsizetype end = outsidePairs(plain, position + step.removed);
            // A line end typed goes in as the document holds it; a paragraph separator or a frame
            // mark pasted breaks the line, as in any editor.
            QString inserted = documentForm(step.inserted);
            if (step.pasted) {
                for (const char16_t breaks : {u'\u2029', u'\uFDD0', u'\uFDD1'})
                    inserted.replace(QChar(breaks), u'\n');
            }
            widenEdited(position, plain.size() - end);
            if (position != end || !inserted.isEmpty()) {
                undoTexts.append(plain);
                redoTexts.clear();
            }
            // An empty stretch at a cut is one place, not the cut between two.
            const TextRange range = cuts.toDocument(TextRange{position, end - position});
            QTextCursor cursor(document.textDocument());
            cursor.setPosition(int(range.location));
            cursor.setPosition(int(range.end()), QTextCursor::KeepAnchor);
            if (step.pasted)
                ContinuationBlocks::insertPasted(cursor, documentForm(step.inserted));
            else
                // As the program puts a note's text in: U+2029 and the frame marks stay characters.
                ContinuationBlocks::insertText(cursor, NoteDocument::storedForm(inserted));
            ContinuationBlocks::cutIfLong(cursor.block());
            plain.replace(position, end - position, inserted);
            checkDocument(document, plain);
            // An edit that changes nothing is no edit: what was undone can still be redone.
            check(document.textDocument()->isRedoAvailable() == !redoTexts.isEmpty());
            continue;
        }
        if (step.kind == Step::Kind::undo || step.kind == Step::Kind::redo) {
            QList<QString> &from = step.kind == Step::Kind::undo ? undoTexts : redoTexts;
            QList<QString> &to = step.kind == Step::Kind::undo ? redoTexts : undoTexts;
            if (from.isEmpty())
                continue;
            if (step.kind == Step::Kind::undo)
                document.textDocument()->undo();
            else
                document.textDocument()->redo();
            to.append(plain);
            const QString restored = from.takeLast();
            const auto [keptHead, keptTail] = keptEnds(plain, restored);
            widenEdited(keptHead, keptTail);
            plain = restored;
            checkDocument(document, plain);
            continue;
        }

        // What the document's own save writes.
        const NoteTextPatch snapshot = document.takeSaveSnapshot();
        const quint64 snapshotCount = document.changeCount();
        check(snapshot.documentText() == plain && snapshot.length() == plain.size());
        check(document.textForSave() == fileForm(plain, lineEnding));
        const QString documentSaved = NoteDocument::withLineEnding(snapshot.documentText(), lineEnding);
        const NoteTextEncoder::Result documentWritten = NoteTextEncoder::encode(documentSaved, encoding, snapshot.untouchedLines());
        check(NoteTextDecoder::decodeFile(documentWritten.bytes).text == documentSaved);
        document.adoptSavedText(NoteText::fromDocumentText(snapshot.documentText(), lineEnding), snapshotCount);

        const NoteTextPatch patch = edited
            ? NoteTextPatch(base, head, base.length() - tail, plain.mid(head, plain.size() - head - tail), lineEnding)
            : NoteTextPatch(base, 0, 0, QString(), lineEnding);
        const QString text = patch.documentText();
        check(text == plain && patch.length() == plain.size());
        check(NoteTextPatch(plain, lineEnding).documentText() == plain);
        // The same taken out of a patch that alone holds its saved text, which is edited in place.
        NoteTextPatch owned(NoteText::fromDocumentText(QString(base.toString().constData(), base.length()), lineEnding),
                            edited ? head : 0, edited ? base.length() - tail : 0,
                            edited ? plain.mid(head, plain.size() - head - tail) : QString(), lineEnding);
        if (const std::optional<QByteArray> latin1 = owned.takeLatin1DocumentText())
            check(QString::fromLatin1(*latin1) == plain);
        else
            check(owned.takeDocumentText() == plain);
        const QString saved = NoteDocument::withLineEnding(text, lineEnding);
        check(saved == fileForm(plain, lineEnding));

        const NoteTextEncoder::Result written = NoteTextEncoder::encode(saved, encoding, patch.untouchedLines());
        // A long note's save hands the encoder the document's text, whose line ends it puts in as
        // it writes: the same bytes, also from one byte per character.
        QByteArray streamed;
        const auto append = [&streamed](QByteArrayView piece) {
            streamed += piece;
            return true;
        };
        const QLatin1StringView lineEnd = patch.lineEnd();
        check(NoteTextEncoder::encodeDocumentTo(text, lineEnd, encoding, patch.untouchedLines(), append) == written.encoding
              && streamed == written.bytes);
        if (std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() <= 0xFF; })) {
            streamed.clear();
            check(NoteTextEncoder::encodeLatin1DocumentTo(text.toLatin1(), lineEnd, encoding, patch.untouchedLines(), append)
                      == written.encoding
                  && streamed == written.bytes);
        }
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
            // Except a kept line that would now begin the file with a UTF-16 mark: it goes as UTF-8,
            // or the file would be read as UTF-16.
            for (qsizetype i = 1; i <= std::min({trailing, before.size(), after.size()}); ++i) {
                const QByteArray &kept = before[before.size() - i];
                if (i == after.size() && (kept.startsWith("\xFF\xFE") || kept.startsWith("\xFE\xFF")))
                    continue;
                check(after[after.size() - i] == kept);
            }
        }

        // The save's text is the next one's base, and the bytes written the file's.
        base = NoteText::fromDocumentText(text, lineEnding);
        encoding = written.encoding;
        fileBytes = written.bytes;
        edited = false;
    }
    ContinuationBlocks::setCutLengthForTesting(0);
    return 0;
}
