#pragma once

// The platform of the running application: DesktopPlatform with the parts that need widgets or
// D-Bus filled in — the widget library's beep, file dialogs for import and save, the file
// manager's reveal over D-Bus, the editor's plain-text document layout, and the clipboard's text
// fetched beside the window as the editor's paste fetches it.

#include "Model/DesktopPlatform.h"
#include "Model/FileWorkBesideWindow.h"

class ApplicationPlatform final : public DesktopPlatform
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ApplicationPlatform)

public:
    explicit ApplicationPlatform(QObject *parent = nullptr);

    void beep() override;
    QStringList runImportPanel(const QString &buttonText, const QString &message) override;
    std::optional<QString> runSavePanel(const QString &proposedFileName) override;
    std::optional<QString> runFolderPanel(const QString &start, const QString &buttonText) override;
    // Asks the file manager (org.freedesktop.FileManager1.ShowItems) to select the file; when
    // no file manager answers, opens the folder that holds it.
    void revealFile(const QString &path) override;
    QAbstractTextDocumentLayout *makePlainTextLayout(QTextDocument *document) override;
    // Another program's clipboard through SelectionFetch; a long selection of ours put together
    // on a worker (SelectionMimeData::textMaker()); any other text of ours at once.
    void fetchClipboardText(const QObject *context, std::function<void(const QString &text)> done) override;

private:
    // Each apart from the others: two new notes asked for at once get a text each.
    FileWorkBesideWindow m_selectionTexts;
};
