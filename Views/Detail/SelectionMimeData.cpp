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
    Q_UNUSED(type)
    if (mimeType != plainText)
        return {};
    if (m_snapshot) {
        putTogetherCount.fetch_add(1, std::memory_order_relaxed);
        m_text = m_snapshot->documentText(m_range);
        m_snapshot.reset();
    }
    return m_text;
}
