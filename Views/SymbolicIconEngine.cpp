/*
 * Wraps a source icon and draws its shapes in a colour taken from the application palette for each
 * mode. paint turns the target rectangle into device pixels, asks pixmap for that size, and tags
 * the result with the same ratio so that it maps back onto the rectangle. pixmap tints the
 * source's own pixmap and keeps the result in QPixmapCache. Size, name and null queries pass
 * straight to the source.
 */
#include "SymbolicIconEngine.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QPixmapCache>

SymbolicIconEngine::SymbolicIconEngine(const QIcon &source)
    : m_source(source)
{
}

// Normal and Active both fall through to the active window text colour.
QColor SymbolicIconEngine::color(QIcon::Mode mode)
{
    const QPalette palette = QGuiApplication::palette();
    switch (mode) {
    case QIcon::Disabled:
        return palette.color(QPalette::Disabled, QPalette::WindowText);
    case QIcon::Selected:
        return palette.color(QPalette::Active, QPalette::HighlightedText);
    case QIcon::Normal:
    case QIcon::Active:
        break;
    }
    return palette.color(QPalette::Active, QPalette::WindowText);
}

void SymbolicIconEngine::paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state)
{
    // The painter's device ratio wins; for example, a 16x16 rectangle at ratio 2 asks for a 32x32
    // pixmap, and tagging it with ratio 2 draws it back into 16x16.
    const qreal scale = painter->device() ? painter->device()->devicePixelRatioF() : qApp->devicePixelRatio();
    QPixmap drawn = pixmap((QSizeF(rect.size()) * scale).toSize(), mode, state);
    drawn.setDevicePixelRatio(scale);
    painter->drawPixmap(rect, drawn);
}

QPixmap SymbolicIconEngine::pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state)
{
    const QColor tint = color(mode);
    // The tint is part of the key as eight hex digits, so after a palette switch the old entries
    // are missed and new ones are made.
    const QString cacheKey = QStringLiteral("quillory-symbolic-%1-%2x%3-%4-%5")
                                     .arg(m_source.cacheKey())
                                     .arg(size.width())
                                     .arg(size.height())
                                     .arg(int(state))
                                     .arg(tint.rgba(), 8, 16, QLatin1Char('0'));
    QPixmap tinted;
    if (QPixmapCache::find(cacheKey, &tinted))
        return tinted;
    // The shapes in their own colour at exactly this many device pixels, then every covered
    // pixel takes the tint, keeping its coverage (anti-aliased edges stay smooth).
    QImage image = m_source.pixmap(size, 1.0, QIcon::Normal, state)
                           .toImage()
                           .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // A null image, from a source with no pixmap, is cached and returned untinted.
    if (!image.isNull()) {
        QPainter painter(&image);
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), tint);
    }
    tinted = QPixmap::fromImage(std::move(image));
    QPixmapCache::insert(cacheKey, tinted);
    return tinted;
}

QSize SymbolicIconEngine::actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state)
{
    return m_source.actualSize(size, mode, state);
}

QList<QSize> SymbolicIconEngine::availableSizes(QIcon::Mode mode, QIcon::State state)
{
    return m_source.availableSizes(mode, state);
}

QString SymbolicIconEngine::iconName()
{
    return m_source.name();
}

bool SymbolicIconEngine::isNull()
{
    return m_source.isNull();
}

QString SymbolicIconEngine::key() const
{
    return QStringLiteral("SymbolicIconEngine");
}

QIconEngine *SymbolicIconEngine::clone() const
{
    // Each clone wraps the same source icon, so it tints the same way.
    return new SymbolicIconEngine(m_source);
}
