/*
 * Fills in the parts of DesktopPlatform that need widgets or D-Bus. The file dialogs are modal and
 * parented to the active window; a cancel becomes an empty list or nullopt. Revealing a file asks
 * the file manager over the session bus without waiting for it. Clipboard text reaches the caller
 * through done in one of three ways: at once, after SelectionFetch's signal, or from the
 * m_selectionTexts worker; the last two drop the text when the context object is gone by then.
 */
#include "ApplicationPlatform.h"

#include "Views/Detail/NoteDocumentLayout.h"
#include "Views/Detail/SelectionFetch.h"
#include "Views/Detail/SelectionMimeData.h"

#include <QApplication>
#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeData>
#include <QPointer>
#include <QUrl>

ApplicationPlatform::ApplicationPlatform(QObject *parent)
    : DesktopPlatform(parent)
    , m_selectionTexts(this)
{
}

void ApplicationPlatform::beep()
{
    QApplication::beep();
}

QStringList ApplicationPlatform::runImportPanel(const QString &buttonText, const QString &message)
{
    // The message is the dialog's caption. ExistingFiles lets the user pick several files, and all
    // of them are returned.
    QFileDialog dialog(QApplication::activeWindow(), message);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setLabelText(QFileDialog::Accept, buttonText);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

std::optional<QString> ApplicationPlatform::runSavePanel(const QString &proposedFileName)
{
    QFileDialog dialog(QApplication::activeWindow());
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.selectFile(proposedFileName);
    // Cancelled, or accepted with nothing selected: no path.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

std::optional<QString> ApplicationPlatform::runFolderPanel(const QString &start, const QString &buttonText)
{
    QFileDialog dialog(QApplication::activeWindow());
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setDirectory(start);
    dialog.setLabelText(QFileDialog::Accept, buttonText);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

void ApplicationPlatform::revealFile(const QString &path)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // ShowItems takes a list of URIs and a startup id. The path is made absolute so that a
    // relative one still names the file; the empty string gives no startup id.
    call << QStringList{QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString()} << QString();
    // Asynchronous: starting a file manager through D-Bus activation can take a while, and the
    // interface must not freeze meanwhile.
    auto *watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
    // The watcher is deleted later, not inside its own finished signal. A failed call, for example
    // when no file manager is on the bus, falls back to the base class's reveal.
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, path] {
        watcher->deleteLater();
        if (watcher->isError())
            DesktopPlatform::revealFile(path);
    });
}

QAbstractTextDocumentLayout *ApplicationPlatform::makePlainTextLayout(QTextDocument *document)
{
    return new NoteDocumentLayout(document);
}

void ApplicationPlatform::fetchClipboardText(const QObject *context, std::function<void(const QString &text)> done)
{
    const QMimeData *source = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    const QPointer<const QObject> receiver = context;
    // Another program's clipboard. SelectionFetch fetches it asynchronously and is deleted once it
    // has delivered. The QPointer keeps done from running for a context destroyed in the meantime.
    if (const std::optional<QClipboard::Mode> mode = SelectionFetch::foreignSelection(source)) {
        auto *fetch = new SelectionFetch(*mode, this);
        connect(fetch, &SelectionFetch::fetched, this, [fetch, receiver, done = std::move(done)](const QString &text) {
            fetch->deleteLater();
            if (receiver)
                done(text);
        });
        return;
    }
    // Our own long selection. Its text maker runs on m_selectionTexts' worker, which ignores the
    // cancellation token, and done runs only if the receiver still lives.
    if (const auto *copied = qobject_cast<const SelectionMimeData *>(source)) {
        m_selectionTexts.start([make = copied->textMaker()](const BackgroundWork::Token &) { return make(); },
                               [receiver, done = std::move(done)](const QString &text) {
                                   if (receiver)
                                       done(text);
                               });
        return;
    }
    // Synchronous, so the context needs no check. No data, or data without text, gives an empty
    // string.
    done(source && source->hasText() ? source->text() : QString());
}
