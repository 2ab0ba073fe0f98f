#pragma once

// Draws a symbolic icon (the freedesktop "-symbolic" kind: one-colour shapes, drawn dark in the
// theme's files) in the text colour of the application's palette in force, as desktop toolkits
// do, so that it reads on a dark palette as well as on a light one. The disabled and selected
// modes take the palette's disabled text and highlighted text colours. The colour is looked up
// at every paint, so a palette switch recolours what is drawn next. Finding the icon is
// ThemeIcon's job.

#include <QIcon>
#include <QIconEngine>

class SymbolicIconEngine final : public QIconEngine
{
public:
    explicit SymbolicIconEngine(const QIcon &source);

    // The colour an icon is drawn in for a mode, from the application's palette.
    static QColor color(QIcon::Mode mode);

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override;
    QString iconName() override;
    bool isNull() override;
    QString key() const override;
    QIconEngine *clone() const override;

private:
    QIcon m_source;
};
