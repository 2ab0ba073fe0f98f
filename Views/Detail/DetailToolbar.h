#pragma once

// The detail pane's toolbar: with a note, its editable title, the format menu and the copy button (the note's
// actions); with a multi-selection, only its title ("Confronto" or the number of notes). Menus
// are rebuilt from the model each time they open. Widgets the application adds after the
// note's actions (addTrailingWidget) follow the note through contentChanged.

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

    // Puts widget at the end of the row, after the note's actions; the toolbar takes it as a child.
    void addTrailingWidget(QWidget *widget);
    // The note the actions apply to; null without a note and during a multi-selection.
    NoteItem *actionItem() const { return m_hasSelectionTitle ? nullptr : m_item.data(); }

    QToolButton *formatButton() const { return m_formatButton; }
    QToolButton *previewButton() const { return m_previewButton; }
    // The preview toggle's help: "Torna all'editor" while the item shows its preview, else
    // "Anteprima formattata", followed by the toggle's shortcut in parentheses when it has one.
    static QString previewHelp(const NoteItem *item, const AppSettings &settings);
    CopyContentButton *copyButton() const { return m_copyButton; }
    EditableTitle *title() const { return m_title; }

Q_SIGNALS:
    // Sent each time the content is set, with actionItem(), even when it is the same note: its
    // state (loaded, format) may have changed.
    void contentChanged(NoteItem *actionItem);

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
    bool m_hasSelectionTitle = false;
};
