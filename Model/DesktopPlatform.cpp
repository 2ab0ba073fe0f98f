/*
 * Implements Platform on QtGui. Clipboard calls use the application clipboard, and links go
 * through QDesktopServices after a check that can turn opening a runnable local file into
 * revealing its folder. Each scheduled callback gets its own single-shot QTimer, kept in m_timers
 * under a counting id; firing or cancelling takes it out, so isScheduled() answers from that table
 * alone.
 */
#include "DesktopPlatform.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>

DesktopPlatform::DesktopPlatform(QObject *parent)
    : QObject(parent)
{
}

DesktopPlatform::~DesktopPlatform()
{
    // Timers still pending when the platform goes are deleted with it; fired or cancelled ones
    // have already left the table and delete themselves later.
    qDeleteAll(m_timers);
}

void DesktopPlatform::beep()
{
}

QString DesktopPlatform::clipboardText() const
{
    return QGuiApplication::clipboard()->text(QClipboard::Clipboard);
}

void DesktopPlatform::setClipboardText(const QString &text)
{
    QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
}

bool DesktopPlatform::openUrl(const QUrl &url)
{
    if (url.isLocalFile()) {
        const QFileInfo info(url.toLocalFile());
        const QFileInfo target(info.canonicalFilePath());
        // Checks the link itself and, for a symbolic link, the file it resolves to, so a link
        // named like a text file that points at an executable is still revealed.
        const bool runnable =
                revealsInsteadOfOpening(info.fileName(), info.isDir(), info.isExecutable())
                || (info.isSymLink()
                    && revealsInsteadOfOpening(target.fileName(), target.isDir(),
                                               target.isExecutable()));
        if (runnable) {
            revealFile(info.absoluteFilePath());
            return true;
        }
    }
    return QDesktopServices::openUrl(url);
}

void DesktopPlatform::revealFile(const QString &path)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

QStringList DesktopPlatform::runImportPanel(const QString &, const QString &)
{
    return {};
}

std::optional<QString> DesktopPlatform::runSavePanel(const QString &)
{
    return std::nullopt;
}

std::optional<QString> DesktopPlatform::runFolderPanel(const QString &, const QString &)
{
    return std::nullopt;
}

QDateTime DesktopPlatform::currentDate() const
{
    return QDateTime::currentDateTimeUtc();
}

std::chrono::nanoseconds DesktopPlatform::monotonicNow() const
{
    return std::chrono::steady_clock::now().time_since_epoch();
}

Platform::TimerId DesktopPlatform::schedule(std::chrono::milliseconds delay,
                                            const QObject *context,
                                            std::function<void()> callback)
{
    // Ids count up from 1, so an id that was cancelled or has fired is not handed out again while
    // the counter has not wrapped.
    const TimerId id = ++m_lastTimerId;
    auto *timer = new QTimer;
    timer->setSingleShot(true);
    // The waits are short (a quarter or half a second): coarse timers may be 5% late.
    timer->setTimerType(Qt::PreciseTimer);
    const QPointer<const QObject> guard(context);
    const bool hasContext = context != nullptr;
    connect(timer, &QTimer::timeout, this,
            [this, id, guard, hasContext, callback = std::move(callback)] {
                // The timer leaves the table before the callback runs, so isScheduled(id) is false
                // inside it. It is deleted later because it is emitting right now.
                if (QTimer *fired = m_timers.take(id))
                    fired->deleteLater();
                // If a context was given and has since been destroyed, the call is dropped; a null
                // context lets the callback run.
                if (!hasContext || guard)
                    callback();
            });
    m_timers.insert(id, timer);
    timer->start(delay);
    return id;
}

void DesktopPlatform::cancel(TimerId id)
{
    if (QTimer *timer = m_timers.take(id)) {
        timer->stop();
        timer->deleteLater();
    }
}

bool DesktopPlatform::isScheduled(TimerId id) const
{
    return m_timers.contains(id);
}

QAbstractTextDocumentLayout *DesktopPlatform::makePlainTextLayout(QTextDocument *)
{
    return nullptr;
}

bool DesktopPlatform::revealsInsteadOfOpening(const QString &fileName, bool isDirectory,
                                              bool isExecutable)
{
    if (isDirectory)
        return false;
    // "Run.DESKTOP" without the execute bit gives true; "notes.txt" that is not executable gives
    // false.
    return isExecutable || fileName.endsWith(QLatin1String(".desktop"), Qt::CaseInsensitive);
}
