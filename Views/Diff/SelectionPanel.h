#pragma once

// What the detail pane shows while several notes are selected and no comparison is on: the notes
// as cards (two side by side as A and B with a swap button, more as a fanned pile of up to three
// with their names listed), the buttons to cancel, move, gather into a new folder and, for two
// notes, compare, and a line reminding the keys. Return answers "Confronta differenze" with two
// notes, else "Nuova cartella"; Escape answers "Annulla". Everything goes through the notes model.

#include <QList>
#include <QPointer>
#include <QWidget>

class NoteItem;
class NotesStore;
class QBoxLayout;
class QLabel;
class QMenu;
class QPushButton;
class QShortcut;

class SelectionPanel final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SelectionPanel)

public:
    // Names listed under the pile before " · …".
    static constexpr qsizetype listedNames = 6;
    static constexpr int maximumNamesWidth = 460;

    explicit SelectionPanel(NotesStore *store, QWidget *parent = nullptr);
    ~SelectionPanel() override;

    // The notes to show, in multi-selection order.
    void setItems(const QList<NoteItem *> &items);
    QList<NoteItem *> items() const;

    // The key reminder for a number of notes.
    static QString hint(qsizetype count);
    // "%n note selezionate" for the number of notes.
    static QString title(qsizetype count);
    // The first six titles joined by " · ", and " · …" after them when there are more.
    static QString names(const QList<NoteItem *> &items);

private:
    void rebuild();
    void answerReturn();
    void createFolder();

    NotesStore *const m_store;
    QList<QPointer<NoteItem>> m_items;
    QWidget *m_cards = nullptr;
    QBoxLayout *m_cardsLayout = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QPushButton *m_moveButton = nullptr;
    QMenu *m_moveMenu = nullptr;
    QPushButton *m_newFolderButton = nullptr;
    QPushButton *m_compareButton = nullptr;
    QLabel *m_hint = nullptr;
};
