#pragma once

// The first notes of a larger selection drawn as a fanned pile of cards: the first note's card on
// top, each card below turned a little further counter-clockwise and shifted left and down.

#include <QList>
#include <QPointer>
#include <QWidget>

class NoteItem;

class CardPile final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CardPile)

public:
    static constexpr qsizetype maximumCards = 3;

    explicit CardPile(QWidget *parent = nullptr);
    ~CardPile() override;

    // Shows the first three of the notes.
    void setItems(const QList<NoteItem *> &items);
    qsizetype cardCount() const { return m_items.size(); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<QPointer<NoteItem>> m_items;
};
