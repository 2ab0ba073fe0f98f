#include "DocumentTextReader.h"

#include "Model/ContinuationBlocks.h"
#include "Model/NoteDocument.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace {

// A line longer than this is read a piece at a time: a note of one 32 MiB line (minified
// JSON) would otherwise be copied in one turn.
constexpr int pieceLength = 1 << 18;

} // namespace

DocumentTextReader::DocumentTextReader(QTextDocument *document, QObject *parent)
    : QObject(parent)
    , m_document(document)
{
    m_turn.setSingleShot(true);
    m_turn.setInterval(0);
    connect(&m_turn, &QTimer::timeout, this, &DocumentTextReader::readSlice);
    // A note's long text document is destroyed on another thread after its note goes, out of
    // the guard's sight meanwhile: the reading stops with the note.
    if (document && document->parent())
        connect(document->parent(), &QObject::destroyed, this, [this] {
            m_document = nullptr;
            m_turn.stop();
        });
}

DocumentTextReader::~DocumentTextReader() = default;

void DocumentTextReader::start()
{
    m_started = true;
    restart();
    m_turn.start();
}

QString DocumentTextReader::takeText()
{
    Q_ASSERT(m_finished);
    return std::exchange(m_text, QString());
}

void DocumentTextReader::restart()
{
    m_text.clear();
    m_position = 0;
    m_finished = false;
    if (m_document) {
        m_revision = m_document->revision();
        m_text.reserve(m_document->characterCount());
    }
}

void DocumentTextReader::readSlice()
{
    if (!m_document)
        return;
    if (m_document->revision() != m_revision)
        restart();
    QElapsedTimer clock;
    clock.start();
    // Block by block, each joined to the next by "\n": the same text as the raw text with its
    // paragraph separators made line ends.
    QTextBlock block = m_document->findBlock(m_position);
    while (block.isValid()) {
        const int end = block.position() + block.length() - 1;
        if (m_position == block.position() && end - m_position <= pieceLength) {
            m_text += NoteDocument::fromStoredForm(block.text());
            m_position = end;
        } else {
            QTextCursor cursor(m_document);
            cursor.setPosition(m_position);
            cursor.setPosition(std::min(end, m_position + pieceLength), QTextCursor::KeepAnchor);
            m_text += NoteDocument::fromStoredForm(cursor.selectedText());
            m_position = cursor.position();
        }
        if (m_position == end) {
            block = block.next();
            if (!block.isValid())
                break;
            // The blocks of a long line join without a line end.
            if (!ContinuationBlocks::continues(block))
                m_text += u'\n';
            m_position = block.position();
        }
        if (clock.elapsed() >= m_sliceDuration.count()) {
            m_turn.start();
            return;
        }
    }
    m_finished = true;
    Q_EMIT finished();
}
