#include "SelectionMimeData.h"

#include "QuilloryCore/Support/BackgroundWork.h"
#include "SelectionTransfers.h"

#include <QPointer>
#include <QTextDocument>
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

// The bytes of one selection, shared by the copies of it; the work stops when the last goes, and
// a transfer still waiting for them then gets none.
struct SelectionMimeData::Encoding
{
    Encoding(const NoteTextPatch &snapshot, TextRange range)
    {
        work.start([snapshot, range, utf8 = utf8](const BackgroundWork::Token &token) {
            utf8->settle(utf8Of(snapshot, range, token));
        }, [] {});
    }

    ~Encoding() { utf8->settle(std::nullopt); }

    // The bytes, once made; none when cancelled.
    std::optional<QByteArray> bytes()
    {
        // At once when the worker is done; it is waited for otherwise, and done here when no
        // thread has come to it yet.
        work.wait();
        return utf8->wait();
    }

    QObject receiver;
    BackgroundWork work{&receiver};
    std::shared_ptr<PreparedBytes> utf8 = std::make_shared<PreparedBytes>();
};

SelectionMimeData::SelectionMimeData(NoteTextPatch snapshot, TextRange range, const QTextDocument *source)
    : m_snapshot(std::move(snapshot))
    , m_range(range)
{
    // The last selection's bytes, for another copy of it: the same stretch of the same text.
    struct Last
    {
        QPointer<const QTextDocument> source;
        int revision = 0;
        TextRange range;
        std::weak_ptr<Encoding> encoding;
    };
    static Last last;
    if (source && last.source == source && last.revision == source->revision() && last.range == range)
        m_encoding = last.encoding.lock();
    SelectionTransfers::ensureStarted();
    if (!m_encoding) {
        m_encoding = std::make_shared<Encoding>(*m_snapshot, range);
        last = {source, source ? source->revision() : 0, range, m_encoding};
    }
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

std::shared_ptr<const PreparedBytes> SelectionMimeData::utf8() const
{
    return m_encoding->utf8;
}

std::function<QString()> SelectionMimeData::textMaker() const
{
    if (!m_snapshot)
        return [text = m_text] { return text; };
    return [snapshot = *m_snapshot, range = m_range] { return snapshot.documentText(range); };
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
        if (std::optional<QByteArray> bytes = m_encoding->bytes())
            return *bytes;
    }
    if (m_snapshot) {
        putTogetherCount.fetch_add(1, std::memory_order_relaxed);
        m_text = m_snapshot->documentText(m_range);
        m_snapshot.reset();
    }
    return m_text;
}
