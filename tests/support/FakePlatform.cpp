/*
 * Implements the fake platform's recording calls and its timer queue. Each scheduled callback goes
 * into a map ordered by due time and then by a rising id. advance pops entries in that order and
 * moves the monotonic clock and the wall-clock date to each due time before running the callback.
 * The date starts at a fixed UTC moment and otherwise moves only through setCurrentDate.
 */
#include "FakePlatform.h"

#include <QPlainTextDocumentLayout>
#include <QTimeZone>

FakePlatform::FakePlatform()
    : m_date(QDate(2026, 3, 14), QTime(9, 30), QTimeZone::utc())
{
}

bool FakePlatform::openUrl(const QUrl &url)
{
    openedUrls.append(url);
    return openUrlResult;
}

QStringList FakePlatform::runImportPanel(const QString &buttonText, const QString &message)
{
    importPanelTexts = {buttonText, message};
    return importPanelAnswer;
}

std::optional<QString> FakePlatform::runSavePanel(const QString &proposedFileName)
{
    savePanelProposals.append(proposedFileName);
    if (whileSavePanelIsUp)
        whileSavePanelIsUp();
    return savePanelAnswer;
}

Platform::TimerId FakePlatform::schedule(std::chrono::milliseconds delay, const QObject *context,
                                         std::function<void()> callback)
{
    // Ids start at 1 and rise by one, so calls due at the same moment keep the order in which they
    // were scheduled.
    const TimerId id = ++m_lastId;
    // hasContext records whether a context was given at all, because a QPointer alone cannot tell
    // a null context from one already destroyed.
    m_calls.emplace(std::pair(m_now + delay, id),
                    Call{QPointer<const QObject>(context), context != nullptr, std::move(callback)});
    return id;
}

void FakePlatform::cancel(TimerId id)
{
    // The map is keyed by due time, so the whole map is scanned; an unknown or already-run id
    // erases nothing.
    std::erase_if(m_calls, [id](const auto &entry) { return entry.first.second == id; });
}

bool FakePlatform::isScheduled(TimerId id) const
{
    return std::any_of(m_calls.begin(), m_calls.end(),
                       [id](const auto &entry) { return entry.first.second == id; });
}

QAbstractTextDocumentLayout *FakePlatform::makePlainTextLayout(QTextDocument *document)
{
    if (plainTextLayouts)
        return plainTextLayouts(document);
    return new QPlainTextDocumentLayout(document);
}

void FakePlatform::advance(std::chrono::milliseconds step)
{
    const std::chrono::nanoseconds end = m_now + step;
    // The first entry is read again on each pass, so a call that a callback schedules due by end
    // also runs in this step.
    while (!m_calls.empty() && m_calls.begin()->first.first <= end) {
        // Taking the node out before running it lets the callback schedule or cancel without
        // touching the entry being run.
        auto node = m_calls.extract(m_calls.begin());
        const std::chrono::nanoseconds due = node.key().first;
        m_date = m_date.addMSecs(std::chrono::duration_cast<std::chrono::milliseconds>(due - m_now).count());
        m_now = due;
        const Call &call = node.mapped();
        // A call given a context is dropped once that object is gone; a call without one always
        // runs.
        if (!call.hasContext || call.context)
            call.callback();
    }
    // Both clocks then move the rest of the way to end, even when no call fell due.
    m_date = m_date.addMSecs(std::chrono::duration_cast<std::chrono::milliseconds>(end - m_now).count());
    m_now = end;
}
