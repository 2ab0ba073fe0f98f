#pragma once

// Every call the model makes to the desktop goes through this interface: the beep, the
// clipboard, opening and revealing, the import and save panels, the clock and delayed calls.
// The application supplies the real one (DesktopPlatform, with the widget-bound parts filled in
// by the application); tests supply a fake that counts beeps and runs a clock they advance, so
// that no test sleeps on the wall clock.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <chrono>
#include <functional>
#include <optional>

class QAbstractTextDocumentLayout;
class QObject;
class QTextDocument;

class Platform
{
public:
    // Names one scheduled call; never reused within a run, so cancelling a call that has
    // already run (or was never made) is harmless.
    using TimerId = quint64;

    Platform() = default;
    virtual ~Platform() = default;
    Q_DISABLE_COPY_MOVE(Platform)

    virtual void beep() = 0;

    // The plain text on the clipboard; empty when it holds none.
    virtual QString clipboardText() const = 0;
    // The same handed to done on the main thread, unless context has gone first. Here at once;
    // the application fetches another program's clipboard on a thread of its own, as a paste
    // does: Qt waits on the main thread for every piece of it and decodes it there.
    virtual void fetchClipboardText(const QObject *context, std::function<void(const QString &text)> done)
    {
        Q_UNUSED(context);
        done(clipboardText());
    }
    virtual void setClipboardText(const QString &text) = 0;

    // Asks the desktop to open a URL in its default application. Returns whether the desktop
    // took it.
    virtual bool openUrl(const QUrl &url) = 0;
    // Shows a file or folder selected in the file manager.
    virtual void revealFile(const QString &path) = 0;

    // The import panel: several files, no folders. The chosen paths, empty when cancelled.
    virtual QStringList runImportPanel(const QString &buttonText, const QString &message) = 0;
    // The save panel proposing a file name. The chosen path, or nothing when cancelled.
    virtual std::optional<QString> runSavePanel(const QString &proposedFileName) = 0;
    // The folder panel, starting in start, its accept button reading buttonText. The chosen
    // folder, or nothing when cancelled.
    virtual std::optional<QString> runFolderPanel(const QString &start, const QString &buttonText) = 0;

    // The current date, in UTC.
    virtual QDateTime currentDate() const = 0;
    // A monotonic clock for waits: unaffected by changes of the date.
    virtual std::chrono::nanoseconds monotonicNow() const = 0;

    // Runs callback once on the main thread after delay, unless cancelled first or context is
    // destroyed first (context may be null).
    virtual TimerId schedule(std::chrono::milliseconds delay, const QObject *context,
                             std::function<void()> callback) = 0;
    virtual void cancel(TimerId id) = 0;
    // Whether the call is still waiting to run.
    virtual bool isScheduled(TimerId id) const = 0;

    // The layout a note's text document gets before its text is set: the editor's plain-text
    // layout lives in the widget library, which the model does not link, so the application
    // provides it. Null leaves the document without layout until a view gives it one.
    virtual QAbstractTextDocumentLayout *makePlainTextLayout(QTextDocument *document) = 0;
};
