#pragma once

// The real Platform over QtGui: the clipboard, QDesktopServices, the system clocks and
// QTimer. What needs widgets or D-Bus (the beep, the file panels, the file manager's reveal,
// the plain-text document layout) is virtual here with a modest default, and the application
// overrides it. Opening a link never goes through a shell, and a local file that could run as a
// program is revealed instead of opened.

#include "Platform.h"

#include <QHash>
#include <QObject>

class QTimer;

class DesktopPlatform : public QObject, public Platform
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DesktopPlatform)

public:
    explicit DesktopPlatform(QObject *parent = nullptr);
    ~DesktopPlatform() override;

    // Does nothing here: the application plays the widget library's beep.
    void beep() override;

    QString clipboardText() const override;
    void setClipboardText(const QString &text) override;

    // Through QDesktopServices only; a local file for which revealsInsteadOfOpening() holds
    // is revealed and the answer is true.
    bool openUrl(const QUrl &url) override;
    // Opens the folder that holds the file; the application asks the file manager over D-Bus
    // to select the file itself.
    void revealFile(const QString &path) override;

    // Without widgets there is no panel: cancelled.
    QStringList runImportPanel(const QString &buttonText, const QString &message) override;
    std::optional<QString> runSavePanel(const QString &proposedFileName) override;
    std::optional<QString> runFolderPanel(const QString &start, const QString &buttonText) override;

    QDateTime currentDate() const override;
    std::chrono::nanoseconds monotonicNow() const override;

    TimerId schedule(std::chrono::milliseconds delay, const QObject *context,
                     std::function<void()> callback) override;
    void cancel(TimerId id) override;
    bool isScheduled(TimerId id) const override;

    // None here; the application returns a QPlainTextDocumentLayout.
    QAbstractTextDocumentLayout *makePlainTextLayout(QTextDocument *document) override;

    // Whether opening a local file would let it run instead of showing it: a launcher
    // (".desktop", any case) or an executable file. Folders are opened. Callers check the
    // file's own name and, for a symbolic link, its target's name as well.
    static bool revealsInsteadOfOpening(const QString &fileName, bool isDirectory,
                                        bool isExecutable);

private:
    QHash<TimerId, QTimer *> m_timers;
    TimerId m_lastTimerId = 0;
};
