#include "SelectionMimeData.h"

#include <atomic>

namespace {

const QString plainText = QStringLiteral("text/plain");
std::atomic<quint64> putTogetherCount{0};
// Units of the selection put together and encoded at a time: a selection replaced meanwhile
// stops the work within one.
constexpr qsizetype encodingPiece = 1 << 20;

// The selected stretch's UTF-8 bytes; none when cancelled. Of a text all ASCII they are the
// bytes a note keeps it in, shared with the note when the selection is its whole text saved.
std::optional<QByteArray> utf8Of(const NoteTextPatch &snapshot, TextRange range, const BackgroundWork::Token &token)
{
    if (std::optional<QByteArray> latin1 = snapshot.latin1DocumentText()) {
        QByteArray selected = latin1->mid(range.location, range.length);
        if (QtPrivate::isAscii(QLatin1StringView(selected)))
            return selected;
    }
    QByteArray bytes;
    bytes.reserve(range.length);
    for (qsizetype at = 0; at < range.length;) {
        if (token.isCancelled())
            return std::nullopt;
        qsizetype length = std::min(encodingPiece, range.length - at);
        QString piece = snapshot.documentText(TextRange{range.location + at, length});
        // A surrogate pair is encoded whole.
        if (at + length < range.length && !piece.isEmpty() && piece.back().isHighSurrogate())
            piece = snapshot.documentText(TextRange{range.location + at, ++length});
        bytes += piece.toUtf8();
        at += length;
    }
    return bytes;
}

} // namespace

SelectionMimeData::SelectionMimeData(NoteTextPatch snapshot, TextRange range)
    : m_snapshot(std::move(snapshot))
    , m_range(range)
{
    m_encoding.start([snapshot = *m_snapshot, range, utf8 = m_utf8](
                             const BackgroundWork::Token &token) { *utf8 = utf8Of(snapshot, range, token); },
                     [] {});
}

SelectionMimeData::~SelectionMimeData() = default;

bool SelectionMimeData::hasFormat(const QString &mimeType) const
{
    return mimeType == plainText;
}

QStringList SelectionMimeData::formats() const
{
    return {plainText};
}

quint64 SelectionMimeData::textsPutTogether()
{
    return putTogetherCount.load(std::memory_order_relaxed);
}

QVariant SelectionMimeData::retrieveData(const QString &mimeType, QMetaType type) const
{
    if (mimeType != plainText)
        return {};
    if (type.id() == QMetaType::QByteArray) {
        // At once when the worker is done; it is waited for otherwise, and done here when no
        // thread has come to it yet.
        m_encoding.wait();
        if (*m_utf8)
            return **m_utf8;
    }
    if (m_snapshot) {
        putTogetherCount.fetch_add(1, std::memory_order_relaxed);
        m_text = m_snapshot->documentText(m_range);
        m_snapshot.reset();
    }
    return m_text;
}
