#pragma once

// One note drawn as a card of the selection panel: a dot and an optional letter in the card's
// tint, the folder, the format badge, the title, the start of the text and the character count.
// The card follows its note's name, folder, snippet and count. paint() draws a card anywhere,
// so the fanned pile of the panel can draw turned cards without a widget for each.

#include "Views/Shared/ThemeColor.h"

#include <QPointer>
#include <QWidget>
#include <optional>

class NoteItem;

class NoteCard final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NoteCard)

public:
    static constexpr QSize cardSize{230, 128};

    // What a card shows of a note.
    struct Texts
    {
        QString title;
        // The snippet, or "Vuota" for a note without one.
        QString snippet;
        std::optional<QString> folder;
        QString badge;
        // "%1 caratteri" with the count in the locale's digits.
        QString count;
    };
    static Texts texts(const NoteItem &note);

    NoteCard(NoteItem *note, const std::optional<QString> &label, ThemeColor tint, QWidget *parent = nullptr);
    ~NoteCard() override;

    NoteItem *note() const { return m_note; }
    std::optional<QString> label() const { return m_label; }
    ThemeColor tint() const { return m_tint; }

    static void paint(QPainter &painter, const QRectF &rect, const NoteItem &note, const std::optional<QString> &label,
                      ThemeColor tint, const QPalette &palette);

    QSize sizeHint() const override { return cardSize; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPointer<NoteItem> m_note;
    std::optional<QString> m_label;
    ThemeColor m_tint;
};
