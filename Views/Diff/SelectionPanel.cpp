/*
 * Shows the notes of a multi-selection as cards, with the actions that apply to them, and rebuilds
 * the cards each time setItems receives a different list. The notes are held through QPointer, so
 * items() yields only those still alive. Each action reads that live list, or the store, when it
 * runs, not a copy taken at rebuild. The constructor makes the buttons, hint label and shortcuts
 * once and forwards them to the NotesStore; rebuild only empties and refills the cards area.
 */
#include "SelectionPanel.h"
#include "Views/Shared/AccessibleHelp.h"

#include "Views/ThemeIcon.h"

#include "CardPile.h"
#include "NoteCard.h"
#include "Model/NoteItem.h"
#include "Model/NotesStore.h"
#include "Model/Platform.h"
#include "Views/Shared/Theme.h"
#include "Views/Sidebar/MoveToFolderMenuItems.h"

#include <QBoxLayout>
#include <QIcon>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>

namespace {

// Spells a key combination the way the platform writes it, so the hint matches the shortcuts shown
// elsewhere.
QString keyText(QKeyCombination keys)
{
    return QKeySequence(keys).toString(QKeySequence::NativeText);
}

} // namespace

SelectionPanel::SelectionPanel(NotesStore *store, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
{
    setObjectName(QStringLiteral("selectionPanel"));
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(40, 40, 40, 40);
    column->setSpacing(22);
    // This stretch and the one after the hint keep the whole block vertically centred in the pane.
    column->addStretch(1);
    m_cards = new QWidget(this);
    m_cards->setObjectName(QStringLiteral("selectionCards"));
    m_cardsLayout = new QVBoxLayout(m_cards);
    m_cardsLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_cards, 0, Qt::AlignHCenter);

    auto *buttons = new QHBoxLayout();
    buttons->setSpacing(10);
    buttons->addStretch(1);
    m_cancelButton = new QPushButton(tr("Annulla"), this);
    m_cancelButton->setObjectName(QStringLiteral("cancelSelection"));
    // Cancelling only asks the store to end the multi-selection; nothing here hides the panel.
    connect(m_cancelButton, &QPushButton::clicked, store, &NotesStore::clearMultiSelection);
    buttons->addWidget(m_cancelButton);

    m_moveButton = new QPushButton(ThemeIcon::named(QStringLiteral("folder-symbolic")), tr("Sposta in"), this);
    m_moveButton->setObjectName(QStringLiteral("moveSelection"));
    m_moveMenu = new QMenu(m_moveButton);
    m_moveMenu->setObjectName(QStringLiteral("moveSelectionMenu"));
    m_moveButton->setMenu(m_moveMenu);
    // The lambda runs each time the menu opens, so the notes to move are those alive at that
    // moment, not those of the last rebuild.
    MoveToFolderMenuItems::rebuildOnShow(m_moveMenu, store, [this] { return items(); });
    buttons->addWidget(m_moveButton);

    m_newFolderButton = new QPushButton(ThemeIcon::named(QStringLiteral("folder-new-symbolic")), tr("Nuova cartella"), this);
    m_newFolderButton->setObjectName(QStringLiteral("newFolderFromSelection"));
    connect(m_newFolderButton, &QPushButton::clicked, this, &SelectionPanel::createFolder);
    buttons->addWidget(m_newFolderButton);

    m_compareButton = new QPushButton(ThemeIcon::named(QStringLiteral("view-dual-symbolic")), tr("Confronta differenze"), this);
    m_compareButton->setObjectName(QStringLiteral("compareSelection"));
    m_compareButton->setFont(Theme::font(12.5, QFont::Medium));
    connect(m_compareButton, &QPushButton::clicked, store, &NotesStore::showDiff);
    buttons->addWidget(m_compareButton);
    buttons->addStretch(1);
    column->addLayout(buttons);

    m_hint = new QLabel(this);
    m_hint->setObjectName(QStringLiteral("selectionHint"));
    m_hint->setTextFormat(Qt::PlainText);
    m_hint->setAlignment(Qt::AlignCenter);
    m_hint->setWordWrap(true);
    m_hint->setFont(Theme::caption());
    m_hint->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(m_hint);
    column->addStretch(1);

    // The panel's keys work wherever the focus is in the window while the panel is shown.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        // Both the main Return key and the keypad Enter are bound, each to answerReturn.
        auto *shortcut = new QShortcut(QKeySequence(key), this);
        connect(shortcut, &QShortcut::activated, this, &SelectionPanel::answerReturn);
    }
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Escape goes through the button's click, so it acts exactly like pressing Annulla.
    connect(escape, &QShortcut::activated, m_cancelButton, &QPushButton::click);
}

SelectionPanel::~SelectionPanel() = default;

QList<NoteItem *> SelectionPanel::items() const
{
    QList<NoteItem *> result;
    // A QPointer turns null when its note is destroyed; such entries are skipped, so the result
    // can be shorter than the list given to setItems.
    for (const QPointer<NoteItem> &item : m_items) {
        if (item)
            result.append(item);
    }
    return result;
}

void SelectionPanel::setItems(const QList<NoteItem *> &items)
{
    // Comparing QPointer lists compares the note addresses in order, so the same notes in the same
    // order skip the rebuild, while a reordering triggers one.
    QList<QPointer<NoteItem>> next(items.cbegin(), items.cend());
    if (next == m_items)
        return;
    m_items = std::move(next);
    rebuild();
}

QString SelectionPanel::title(qsizetype count)
{
    // %n picks the plural form of the translation for count.
    return tr("%n note selezionate", nullptr, int(count));
}

QString SelectionPanel::names(const QList<NoteItem *> &items)
{
    QStringList titles;
    // With 8 notes the loop stops at listedNames, 6 titles, and the check below appends " · …";
    // with 3 notes all three are joined and nothing is appended.
    for (qsizetype i = 0; i < std::min(items.size(), listedNames); ++i)
        titles.append(items.at(i)->title());
    QString result = titles.join(QStringLiteral(" · "));
    if (items.size() > listedNames)
        result += QStringLiteral(" · …");
    return result;
}

QString SelectionPanel::hint(qsizetype count)
{
    const QString escape = keyText(QKeyCombination(Qt::Key_Escape));
    const QString returnKey = keyText(QKeyCombination(Qt::Key_Return));
    const QString newFolder = keyText(Qt::CTRL | Qt::Key_G);
    // Only a pair can be compared, so only then does the hint offer Return for comparing; any
    // other count gets the folder hint.
    if (count == 2) {
        // The modifier of a click: "Ctrl+G" without its "+G".
        return tr("%1 confronta  ·  %2 nuova cartella  ·  %3clic per cambiare selezione  ·  %4 annulla")
            .arg(returnKey, newFolder, newFolder.first(newFolder.size() - 2) + QLatin1Char('-'), escape);
    }
    return tr("%1 oppure %2 nuova cartella con le note  ·  trascinale su una cartella  ·  %3 annulla")
        .arg(returnKey, newFolder, escape);
}

void SelectionPanel::rebuild()
{
    // Deletes every item of the previous rebuild; deleting the names label also ends the
    // titleChanged connections made with it as context.
    while (QLayoutItem *child = m_cardsLayout->takeAt(0)) {
        delete child->widget();
        delete child->layout();
        delete child;
    }
    const QList<NoteItem *> notes = items();
    // The first note becomes A and the second B, in the order setItems received them.
    const bool isPair = notes.size() == 2;
    if (isPair) {
        auto *pair = new QWidget(m_cards);
        auto *row = new QHBoxLayout(pair);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(16);
        auto *first = new NoteCard(notes.at(0), QStringLiteral("A"), Theme::diffRemoved(), pair);
        first->setObjectName(QStringLiteral("cardA"));
        auto *swap = new QToolButton(pair);
        swap->setObjectName(QStringLiteral("swapCards"));
        swap->setAutoRaise(true);
        swap->setFixedSize(28, 28);
        swap->setIcon(ThemeIcon::named(QStringLiteral("object-flip-horizontal-symbolic")));
        AccessibleHelp::set(swap, tr("Scambia A e B"));
        // The panel does not reorder the cards itself; swapping is left to the store.
        connect(swap, &QToolButton::clicked, m_store, &NotesStore::swapComparison);
        auto *second = new NoteCard(notes.at(1), QStringLiteral("B"), Theme::diffAdded(), pair);
        second->setObjectName(QStringLiteral("cardB"));
        row->addWidget(first);
        row->addWidget(swap);
        row->addWidget(second);
        m_cardsLayout->addWidget(pair);
    } else {
        // Every count other than two, including zero or one, takes the pile branch.
        auto *pile = new CardPile(m_cards);
        pile->setItems(notes);
        m_cardsLayout->addWidget(pile, 0, Qt::AlignHCenter);
        auto *title = new QLabel(SelectionPanel::title(notes.size()), m_cards);
        title->setObjectName(QStringLiteral("selectionTitle"));
        title->setTextFormat(Qt::PlainText);
        title->setAlignment(Qt::AlignCenter);
        title->setFont(Theme::font(15, QFont::DemiBold));
        m_cardsLayout->addWidget(title);
        auto *listed = new QLabel(m_cards);
        listed->setObjectName(QStringLiteral("selectionNames"));
        listed->setTextFormat(Qt::PlainText);
        listed->setAlignment(Qt::AlignCenter);
        listed->setWordWrap(true);
        listed->setFont(Theme::font(11.5));
        listed->setForegroundRole(QPalette::PlaceholderText);
        // A wrapping label in a centring layout gets no width of its own: as wide as its text,
        // at most 460.
        const auto showNames = [this, listed] {
            // Reads items() when it runs, so a later title change lists the notes alive then, not
            // the list captured at rebuild.
            const QString text = names(items());
            listed->setText(text);
            // A text measuring 200 pixels gives a 202-pixel label; one measuring 700 is held at
            // 460 and wraps.
            listed->setFixedWidth(std::min(maximumNamesWidth, listed->fontMetrics().horizontalAdvance(text) + 2));
        };
        showNames();
        // Each note's title change reruns the same lambda, with the label as context, so the
        // connection ends when the label is deleted.
        for (NoteItem *note : notes)
            connect(note, &NoteItem::titleChanged, listed, showNames);
        m_cardsLayout->addWidget(listed, 0, Qt::AlignHCenter);
        m_cardsLayout->setSpacing(14);
    }
    m_compareButton->setVisible(isPair);
    m_hint->setText(hint(notes.size()));
}

void SelectionPanel::answerReturn()
{
    // Counts the live notes, so if one of a pair has been destroyed since the rebuild, Return goes
    // to the folder button instead.
    if (items().size() == 2)
        m_compareButton->click();
    else
        m_newFolderButton->click();
}

void SelectionPanel::createFolder()
{
    // Takes the notes from the store's action targets, not from this panel's list; with none, the
    // store is not asked and the platform beeps.
    const QList<NoteItem *> targets = m_store->actionTargets();
    if (targets.isEmpty()) {
        m_store->platform().beep();
        return;
    }
    m_store->createFolder(targets);
}
