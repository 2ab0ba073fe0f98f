#pragma once

// The one view the detail pane shows in place of the editor while a note's preview is on. It
// picks the Markdown, JSON or CSV preview by the format of the note's current file name and
// wires it to the notes model: Markdown links go to NotesStore::openLink, the JSON preview's
// reformatting to NotesStore::replaceText. Plain, HTML, CSS, JavaScript and PHP notes get an
// empty page (the pane does not show the host for them in the first place).
//
// A preview belongs to one note: another note gets a new one, so a preview's own state (the
// CSV header choice, the JSON tree's open rows) starts afresh. The preview re-reads the text
// only when the note's text was replaced or first loaded, and only the shown note is parsed.

#include <QPointer>
#include <QWidget>

class AppSettings;
class NoteItem;
class NotesStore;
class QUrl;

class NotePreview final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NotePreview)

public:
    NotePreview(NotesStore *store, AppSettings *settings, QWidget *parent = nullptr);
    ~NotePreview() override;

    NoteItem *item() const { return m_item; }
    // Shows the preview of item (null: nothing). The same item keeps its preview.
    void setItem(NoteItem *item);
    // The preview on show (a MarkdownPreview, JSONPreview or CSVPreview), null for none.
    QWidget *content() const { return m_content; }

private:
    void rebuild();
    void updateText();
    void openLink(const QUrl &url);

    NotesStore *const m_store;
    AppSettings *const m_settings;
    QPointer<NoteItem> m_item;
    QWidget *m_content = nullptr;
    int m_contentFormat = -1;
};
