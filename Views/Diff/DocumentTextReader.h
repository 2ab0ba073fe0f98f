#pragma once

// Reads a text document's whole text, with "\n" line ends, a few milliseconds at a time between
// turns of the event loop. A text document may only be read on its own thread, and reading a
// large note's in one go (over a second for 32 MiB) would freeze the window. A change to the
// document while it is read (its revision moves) starts the reading again, so the text handed
// over is always one the document held. What the text is used for is the caller's business.

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <chrono>

class QTextDocument;

class DocumentTextReader final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DocumentTextReader)

public:
    // The time one turn of reading may take by default; the window answers between turns.
    static constexpr std::chrono::milliseconds defaultSliceDuration{4};

    explicit DocumentTextReader(QTextDocument *document, QObject *parent = nullptr);
    ~DocumentTextReader() override;

    // With zero, each turn reads one line (or one piece of a very long line).
    void setSliceDuration(std::chrono::milliseconds duration) { m_sliceDuration = duration; }
    // Starts reading at the next turn of the event loop.
    void start();
    bool isStarted() const { return m_started; }
    bool isFinished() const { return m_finished; }
    // The text read, once finished; it is handed over, not copied.
    QString takeText();

Q_SIGNALS:
    // The whole text is read. Not sent when the document is destroyed first.
    void finished();

private:
    void readSlice();
    void restart();

    QPointer<QTextDocument> m_document;
    QTimer m_turn;
    QString m_text;
    // Where the next slice starts, as a position in the document: a block handle would not
    // survive a change to the document.
    int m_position = 0;
    int m_revision = 0;
    bool m_started = false;
    bool m_finished = false;
    std::chrono::milliseconds m_sliceDuration = defaultSliceDuration;
};
