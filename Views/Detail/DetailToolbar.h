#pragma once

// The detail pane's toolbar: with a note, its editable title, the format menu and the copy button (the note's
// actions); with a multi-selection, only its title ("Confronto" or the number of notes). Menus
// are rebuilt from the model each time they open.

#include <QPointer>
#include <QWidget>
#include <optional>

class AppSettings;
class CopyContentButton;
class EditableTitle;
class NoteItem;
class NotesStore;
class QLabel;
class QMenu;
class QToolButton;
class TarqButton;
class TarqController;

class DetailToolbar final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DetailToolbar)

public:
    DetailToolbar(NotesStore *store, AppSettings *settings, QWidget *parent = nullptr);
    ~DetailToolbar() override;

    // item: the note the actions apply to (null: none). selectionTitle: shown instead of the
    // actions while several notes are selected; isShowingDiff picks its icon.
    void setContent(NoteItem *item, const std::optional<QString> &selectionTitle, bool isShowingDiff);

    // Adds the send button, which shows while a note is shown and Tarq's tool was found.
    void setTarq(TarqController *tarq);
    TarqButton *tarqButton() const { return m_tarqButton; }

    QToolButton *formatButton() const { return m_formatButton; }
    QToolButton *previewButton() const { return m_previewButton; }
    // The preview toggle's help: "Torna all'editor" while the item shows its preview, else
    // "Anteprima formattata", followed by the toggle's shortcut in parentheses when it has one.
    static QString previewHelp(const NoteItem *item, const AppSettings &settings);
    CopyContentButton *copyButton() const { return m_copyButton; }
    EditableTitle *title() const { return m_title; }

private:
    void rebuildFormatMenu();
    void updatePreviewButton();
    // Puts the selected note's whole text on the clipboard, when it is loaded.

    NotesStore *const m_store;
    AppSettings *const m_settings;
    QPointer<NoteItem> m_item;
    EditableTitle *m_title = nullptr;
    QLabel *m_selectionIcon = nullptr;
    QLabel *m_selectionTitle = nullptr;
    QToolButton *m_formatButton = nullptr;
    QMenu *m_formatMenu = nullptr;
    QToolButton *m_previewButton = nullptr;
    CopyContentButton *m_copyButton = nullptr;
    TarqButton *m_tarqButton = nullptr;
    bool m_hasSelectionTitle = false;
};
