#pragma once

// The paper-plane button of the detail toolbar that opens the send panel for the note shown.
// It is there only while a note is shown and Tarq's command-line tool was found, and it is
// disabled until the note's text is loaded. It owns the popover: the controller's
// isPanelPresented opens and closes it (the button, the menu command and a successful send all
// act on that flag), and a dismissal by the user writes false back. What the panel is given —
// the editor's selection in this note or the whole text, and the note's title — is taken each
// time the popover opens; the text is read again whenever that note's text changes while the
// popover is open, and at each send.

#include "Model/NoteItem.h"

#include <QPointer>
#include <QToolButton>

class DetailToolbar;
class NotesStore;
class TarqController;
class TarqSendPanel;

class TarqButton final : public QToolButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TarqButton)

public:
    TarqButton(NotesStore *store, TarqController *tarq, QWidget *parent = nullptr);
    ~TarqButton() override;

    // Makes the button at the end of the detail pane's toolbar, following the note it shows.
    static TarqButton *addTo(DetailToolbar *toolbar, NotesStore *store, TarqController *tarq);

    // The note shown; null hides the button.
    void setItem(NoteItem *item);
    NoteItem *item() const { return m_item; }

    // The open popover and its panel; null while closed.
    QWidget *popover() const { return m_popover; }
    TarqSendPanel *panel() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void refreshState();
    void presentedChanged();
    void openPopover();
    void closePopover();

    NotesStore *const m_store;
    TarqController *const m_tarq;
    QPointer<NoteItem> m_item;
    QPointer<QWidget> m_popover;
    QPointer<TarqSendPanel> m_panel;
};
