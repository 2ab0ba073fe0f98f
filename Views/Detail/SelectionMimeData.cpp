#include "SelectionMimeData.h"

#include <atomic>

namespace {

const QString plainText = QStringLiteral("text/plain");
std::atomic<quint64> putTogetherCount{0};

} // namespace

SelectionMimeData::SelectionMimeData(NoteTextPatch snapshot, TextRange range)
    : m_snapshot(std::move(snapshot))
    , m_range(range)
{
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
    // Another program's paste asks for UTF-8 bytes. Of a text all ASCII they are the bytes a
    // note keeps it in, shared with the note when the selection is its whole text saved: making
    // UTF-16 of 32 MiB and then UTF-8 of that held the window for 0.7 s of a paste elsewhere.
    if (type.id() == QMetaType::QByteArray && m_snapshot) {
        if (std::optional<QByteArray> latin1 = m_snapshot->latin1DocumentText()) {
            QByteArray selected = latin1->mid(m_range.location, m_range.length);
            if (QtPrivate::isAscii(QLatin1StringView(selected))) {
                putTogetherCount.fetch_add(1, std::memory_order_relaxed);
                return selected;
            }
        }
    }
    if (m_snapshot) {
        putTogetherCount.fetch_add(1, std::memory_order_relaxed);
        m_text = m_snapshot->documentText(m_range);
        m_snapshot.reset();
    }
    return m_text;
}
