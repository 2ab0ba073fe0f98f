#pragma once

// A Platform for model tests: it counts beeps, keeps its own clipboard, records what was opened
// and revealed, answers panels with preset values, and runs a clock that only moves when the
// test calls advance(), firing the calls that fall due in time order.

#include "Model/Platform.h"

#include <QList>
#include <QPointer>
#include <map>

class FakePlatform final : public Platform
{
public:
    FakePlatform();

    void beep() override { ++beeps; }

    QString clipboardText() const override { return clipboard; }
    void setClipboardText(const QString &text) override { clipboard = text; }

    bool openUrl(const QUrl &url) override;
    void revealFile(const QString &path) override { revealedPaths.append(path); }

    QStringList runImportPanel(const QString &buttonText, const QString &message) override;
    std::optional<QString> runSavePanel(const QString &proposedFileName) override;
    std::optional<QString> runFolderPanel(const QString &, const QString &) override { return folderPanelAnswer; }

    QDateTime currentDate() const override { return m_date; }
    std::chrono::nanoseconds monotonicNow() const override { return m_now; }

    TimerId schedule(std::chrono::milliseconds delay, const QObject *context,
                     std::function<void()> callback) override;
    void cancel(TimerId id) override;
    bool isScheduled(TimerId id) const override;

    // The editor's plain-text layout: Qt's, or what plainTextLayouts makes when set (a benchmark
    // gives the application's own).
    QAbstractTextDocumentLayout *makePlainTextLayout(QTextDocument *document) override;
    std::function<QAbstractTextDocumentLayout *(QTextDocument *)> plainTextLayouts;

    // Moves both clocks forward, running each call that falls due at its own time, earliest
    // first (calls made by a callback run too when they fall due within the step).
    void advance(std::chrono::milliseconds step);
    void setCurrentDate(const QDateTime &date) { m_date = date; }
    qsizetype pendingCalls() const { return qsizetype(m_calls.size()); }

    int beeps = 0;
    QString clipboard;
    QList<QUrl> openedUrls;
    QStringList revealedPaths;
    bool openUrlResult = true;
    // Panel answers; the options each panel was shown with are recorded.
    QStringList importPanelAnswer;
    std::optional<QString> savePanelAnswer;
    std::optional<QString> folderPanelAnswer;
    QStringList importPanelTexts;
    QStringList savePanelProposals;
    // What happens while the save panel is up (its event loop runs refreshes and timers).
    std::function<void()> whileSavePanelIsUp;

private:
    struct Call
    {
        QPointer<const QObject> context;
        bool hasContext = false;
        std::function<void()> callback;
    };
    // Keyed by due time, then by id so that calls due together run in the order made.
    std::map<std::pair<std::chrono::nanoseconds, TimerId>, Call> m_calls;
    std::chrono::nanoseconds m_now{0};
    QDateTime m_date;
    TimerId m_lastId = 0;
};
