#include "NoteTextPatch.h"

#include "PendingNoteText.h"
#include "QuilloryCore/Support/HugePages.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

NoteTextPatch::NoteTextPatch(QString documentText, LineEnding lineEnding)
    : m_pieces{Piece{0, 0, std::move(documentText)}}
    , m_lineEnding(lineEnding)
{
}

NoteTextPatch::NoteTextPatch(NoteText base, qsizetype start, qsizetype baseEnd, SplicedText edited, LineEnding lineEnding)
    : NoteTextPatch(std::move(base), QList<Piece>{Piece{start, baseEnd, std::move(edited)}}, lineEnding)
{
}

NoteTextPatch::NoteTextPatch(NoteText base, QList<Piece> pieces, LineEnding lineEnding)
    : m_base(std::move(base))
    , m_pieces(std::move(pieces))
    , m_lineEnding(lineEnding)
{
    keepPiecesApart();
}

NoteTextPatch::NoteTextPatch(std::shared_ptr<PendingNoteText> base, QList<Piece> pieces, LineEnding lineEnding,
                             bool writesPending)
    : m_pieces(std::move(pieces))
    , m_lineEnding(lineEnding)
    , m_pending(std::move(base))
    , m_hasPendingBase(true)
    , m_writesPending(writesPending)
{
    keepPiecesApart();
}

NoteTextPatch NoteTextPatch::untracked(NoteText text)
{
    const LineEnding lineEnding = text.lineEnding();
    NoteTextPatch patch(std::move(text), QList<Piece>(), lineEnding);
    patch.m_untracked = true;
    return patch;
}

void NoteTextPatch::keepPiecesApart()
{
    // An empty piece changes nothing, and pieces that meet are one: each stands between units of
    // the saved text (which untouchedLines() reads).
    QList<Piece> apart;
    apart.reserve(m_pieces.size());
    for (Piece &piece : m_pieces) {
        Q_ASSERT(0 <= piece.baseStart && piece.baseStart <= piece.baseEnd && piece.baseEnd <= baseLength());
        Q_ASSERT(apart.isEmpty() || apart.constLast().baseEnd <= piece.baseStart);
        if (piece.baseStart == piece.baseEnd && piece.edited.isEmpty())
            continue;
        if (!apart.isEmpty() && apart.constLast().baseEnd == piece.baseStart) {
            apart.last().baseEnd = piece.baseEnd;
            apart.last().edited += piece.edited;
            continue;
        }
        apart.append(std::move(piece));
    }
    m_pieces = std::move(apart);
}

const NoteText &NoteTextPatch::base() const
{
    if (m_hasPendingBase) {
        m_base = m_pending->text(m_writesPending);
        m_hasPendingBase = false;
    }
    return m_base;
}

qsizetype NoteTextPatch::baseLength() const
{
    return m_hasPendingBase ? m_pending->length() : m_base.length();
}

qsizetype NoteTextPatch::length() const
{
    qsizetype length = baseLength();
    for (const Piece &piece : m_pieces)
        length += piece.edited.size() - (piece.baseEnd - piece.baseStart);
    return length;
}

QString NoteTextPatch::documentText() const
{
    if (base().isEmpty() && m_pieces.size() == 1)
        return m_pieces.constFirst().edited.toString();
    if (m_pieces.isEmpty())
        return m_base.toString();
    QString text;
    text.reserve(length());
    // Filled at once: each 4 KiB page of a fresh 64 MiB buffer would fault on its own.
    HugePages::advise(text.data(), text.capacity() * qsizetype(sizeof(char16_t)));
    qsizetype at = 0;
    for (const Piece &piece : m_pieces) {
        m_base.appendTo(text, at, piece.baseStart - at);
        piece.edited.appendTo(text);
        at = piece.baseEnd;
    }
    m_base.appendTo(text, at, m_base.length() - at);
    return text;
}

QString NoteTextPatch::documentText(TextRange range) const
{
    if (range.location == 0 && range.length >= length())
        return documentText();
    QString text;
    text.reserve(range.length);
    // Walks the saved text's stretches and the edited ones in the order they make the text, each
    // taking what of it falls in the range.
    qsizetype at = 0;
    const auto take = [&](qsizetype size, const auto &append) {
        const qsizetype from = std::max(range.location, at);
        const qsizetype to = std::min(range.end(), at + size);
        if (from < to)
            append(from - at, to - from);
        at += size;
    };
    const auto fromBase = [&](qsizetype baseStart) {
        return [&, baseStart](qsizetype offset, qsizetype count) { base().appendTo(text, baseStart + offset, count); };
    };
    qsizetype baseAt = 0;
    for (const Piece &piece : m_pieces) {
        take(piece.baseStart - baseAt, fromBase(baseAt));
        take(piece.edited.size(),
             [&](qsizetype offset, qsizetype count) { piece.edited.sliced(offset, count).appendTo(text); });
        baseAt = piece.baseEnd;
        if (at >= range.end())
            return text;
    }
    take(baseLength() - baseAt, fromBase(baseAt));
    return text;
}

bool NoteTextPatch::fitsLatin1() const
{
    const auto beyondLatin1 = [](char16_t c) { return c > 0xFF; };
    if (!base().isEmpty() && !m_base.isLatin1())
        return false;
    return std::none_of(m_pieces.cbegin(), m_pieces.cend(), [&](const Piece &piece) {
        return piece.edited.indexOf(beyondLatin1) >= 0;
    });
}

std::optional<QByteArray> NoteTextPatch::latin1DocumentText() const
{
    if (!fitsLatin1())
        return std::nullopt;
    if (m_base.isEmpty())
        return m_pieces.isEmpty() ? QByteArray() : m_pieces.constFirst().edited.toString().toLatin1();
    if (m_pieces.isEmpty())
        return m_base.ownedLatin1();
    const QByteArray &saved = m_base.latin1();
    QByteArray text(length(), Qt::Uninitialized);
    HugePages::advise(text.data(), text.size());
    char *out = text.data();
    qsizetype at = 0;
    for (const Piece &piece : m_pieces) {
        std::memcpy(out, saved.constData() + at, size_t(piece.baseStart - at));
        out += piece.baseStart - at;
        piece.edited.forEachStretch([&out](QStringView stretch) {
            for (const QChar c : stretch)
                *out++ = char(c.unicode());
        });
        at = piece.baseEnd;
    }
    std::memcpy(out, saved.constData() + at, size_t(saved.size() - at));
    return text;
}

template<typename Text>
void NoteTextPatch::editInPlace(Text &text)
{
    using Unit = std::remove_pointer_t<decltype(text.data())>;
    // Moving the text between the stretches within memory already written costs a fraction of
    // filling as much fresh memory, whose first touch of every page is slow.
    const qsizetype baseLength = text.size();
    // The saved text after piece i moves by shift[i].
    QList<qsizetype> shift(m_pieces.size());
    qsizetype delta = 0;
    for (qsizetype i = 0; i < m_pieces.size(); ++i) {
        const Piece &piece = m_pieces.at(i);
        delta += piece.edited.size() - (piece.baseEnd - piece.baseStart);
        shift[i] = delta;
    }
    const qsizetype newLength = baseLength + delta;
    if (newLength > baseLength)
        text.resize(newLength);
    Unit *const data = text.data();
    const auto moveAfter = [&](qsizetype i) {
        const qsizetype from = m_pieces.at(i).baseEnd;
        const qsizetype to = i + 1 < m_pieces.size() ? m_pieces.at(i + 1).baseStart : baseLength;
        if (shift[i] != 0 && to > from)
            std::memmove(data + from + shift[i], data + from, size_t(to - from) * sizeof(Unit));
    };
    // A stretch moving back lands where only the stretches before it were, and those moving
    // back have moved already; one moving on lands where only those after it were. So the first
    // go from the start, the others from the end, and each lands on text already moved or
    // written over.
    for (qsizetype i = 0; i < m_pieces.size(); ++i) {
        if (shift[i] < 0)
            moveAfter(i);
    }
    for (qsizetype i = m_pieces.size() - 1; i >= 0; --i) {
        if (shift[i] > 0)
            moveAfter(i);
    }
    qsizetype before = 0;
    for (qsizetype i = 0; i < m_pieces.size(); ++i) {
        const Piece &piece = m_pieces.at(i);
        Unit *out = data + piece.baseStart + before;
        piece.edited.forEachStretch([&out](QStringView stretch) {
            for (const QChar c : stretch)
                *out++ = Unit(c.unicode());
        });
        before = shift[i];
    }
    text.truncate(newLength);
    m_pieces.clear();
}

std::optional<QByteArray> NoteTextPatch::takeLatin1DocumentText()
{
    // Bytes shared with a reader of the saved text stay as they are.
    if (!ownsBase() || !fitsLatin1())
        return latin1DocumentText();
    QByteArray text = m_base.takeLatin1();
    editInPlace(text);
    return text;
}

QString NoteTextPatch::takeDocumentText()
{
    if (!ownsBase() || base().isLatin1())
        return documentText();
    QString text = m_base.takeUtf16();
    editInPlace(text);
    return text;
}

QLatin1StringView NoteTextPatch::lineEnd() const
{
    switch (m_lineEnding) {
    case LineEnding::crlf:
        return QLatin1StringView("\r\n");
    case LineEnding::cr:
        return QLatin1StringView("\r");
    case LineEnding::lf:
        break;
    }
    return QLatin1StringView("\n");
}

NoteText NoteTextPatch::takeText()
{
    // A save's own text, or a reader's with no edit since: the pending text itself.
    if ((m_pending || m_untracked) && m_pieces.isEmpty())
        return base();
    if (std::optional<QByteArray> latin1 = takeLatin1DocumentText())
        return NoteText::fromLatin1DocumentText(*std::move(latin1), m_lineEnding);
    return NoteText::fromDocumentText(takeDocumentText(), m_lineEnding);
}

std::optional<NoteTextEncoder::UntouchedLines> NoteTextPatch::untouchedLines() const
{
    if (m_pending)
        return m_writesPending && m_hasPendingBase ? m_pending->untouchedLines() : std::nullopt;
    if (m_base.isEmpty() || m_untracked)
        return std::nullopt;
    const qsizetype length = m_base.length();
    // With no edit, the text is told as an empty stretch at its start.
    const Piece none;
    const Piece &first = m_pieces.isEmpty() ? none : m_pieces.constFirst();
    const Piece &last = m_pieces.isEmpty() ? none : m_pieces.constLast();
    // Every line that ends before the first stretch.
    const qsizetype leading = m_base.lineEndCount(0, first.baseStart);
    // Every line that begins after a line end in the text after the last stretch, and the one
    // that begins the text after it when a line begins there both before and after the edit.
    qsizetype trailing = last.baseEnd < length ? m_base.lineEndCount(last.baseEnd, length - 1 - last.baseEnd) : 0;
    const auto endsLine = [](const std::optional<char16_t> before) { return !before || *before == u'\n'; };
    const std::optional<char16_t> beforeInBase =
        last.baseEnd > 0 ? std::optional<char16_t>(m_base.at(last.baseEnd - 1)) : std::nullopt;
    // Stretches stand apart: the unit before the last one is the saved text's.
    const std::optional<char16_t> beforeInText = !last.edited.isEmpty() ? std::optional<char16_t>(last.edited.back())
            : last.baseStart > 0                                        ? std::optional<char16_t>(m_base.at(last.baseStart - 1))
                                                                        : std::nullopt;
    if (last.baseEnd < length && endsLine(beforeInBase) && endsLine(beforeInText))
        ++trailing;
    return NoteTextEncoder::UntouchedLines{leading, trailing};
}
