/*
 * Resolves theme icon names, preferring the symbolic form wrapped in SymbolicIconEngine, and keeps
 * a label's pixmap in step with the palette. showOn finds any earlier helper on the label by its
 * object name and deletes it, so a label keeps one helper.
 */
#include "ThemeIcon.h"

#include "SymbolicIconEngine.h"

#include <QEvent>
#include <QLabel>

namespace {

// Sets a label's pixmap again whenever its palette changes.
class LabelIcon final : public QObject
{
public:
    // Parented to the label, the helper is destroyed with it; the first update shows the pixmap at
    // once.
    LabelIcon(QLabel *label, const QIcon &icon, int extent, QIcon::Mode mode)
        : QObject(label)
        , m_label(label)
        , m_icon(icon)
        , m_extent(extent)
        , m_mode(mode)
    {
        setObjectName(objectNameOfLabelIcon());
        label->installEventFilter(this);
        update();
    }

    static QString objectNameOfLabelIcon() { return QStringLiteral("themeIconOfLabel"); }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_label
            && (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange))
            update();
        // Returning false lets the label still handle its palette change.
        return false;
    }

private:
    void update() { m_label->setPixmap(m_icon.pixmap(m_extent, m_extent, m_mode)); }

    QLabel *m_label;
    QIcon m_icon;
    int m_extent;
    QIcon::Mode m_mode;
};

} // namespace

namespace ThemeIcon {

QIcon named(const QString &name)
{
    // A function-local static runs once, on the first call. Only an empty or hicolor fallback is
    // replaced; any other theme already chosen stays.
    static const bool fallbackSet = [] {
        if (QIcon::fallbackThemeName().isEmpty() || QIcon::fallbackThemeName() == u"hicolor")
            QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
        return true;
    }();
    Q_UNUSED(fallbackSet);
    // "edit-copy" becomes "edit-copy-symbolic"; a name already ending in "-symbolic" stays as it
    // is.
    const QString symbolic = name.endsWith(u"-symbolic") ? name : name + QStringLiteral("-symbolic");
    if (!QIcon::hasThemeIcon(symbolic))
        return QIcon::fromTheme(name);
    return QIcon(new SymbolicIconEngine(QIcon::fromTheme(symbolic)));
}

QIcon named(const QString &name, const QString &fallback)
{
    const QIcon icon = named(name);
    return icon.isNull() ? named(fallback) : icon;
}

void showOn(QLabel *label, const QIcon &icon, int extent, QIcon::Mode mode)
{
    delete label->findChild<QObject *>(LabelIcon::objectNameOfLabelIcon(), Qt::FindDirectChildrenOnly);
    new LabelIcon(label, icon, extent, mode);
}

} // namespace ThemeIcon
