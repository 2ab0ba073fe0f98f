/*
 * Builds a row of three buttons that step the editor's font size down, reset it to the default,
 * and step it up, each writing AppSettings::fontSize through EditorZoom and touching no view
 * directly. refresh() rereads the setting on every fontSizeChanged, and once at construction, to
 * enable the steps and label the reset button with a percentage.
 */
#include "ZoomControl.h"
#include "Views/Shared/AccessibleHelp.h"

#include "Views/ThemeIcon.h"

#include "EditorZoom.h"
#include "Model/AppSettings.h"
#include "Views/Shared/Theme.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QKeySequence>
#include <QToolButton>

namespace {

// Puts the combination in parentheses in the platform's own notation, then tail, which is empty by
// default.
QString withShortcut(const QString &help, QKeyCombination keys, const QString &tail = {})
{
    return help + QStringLiteral(" (") + QKeySequence(keys).toString(QKeySequence::NativeText) + u')' + tail;
}

// When the theme has no icon of that name, the fallback text shows instead, in the same fixed 14
// by 14 square.
QToolButton *makeStepButton(const QString &objectName, const QString &iconName, const QString &fallback,
                            QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setAutoRaise(true);
    button->setIcon(ThemeIcon::named(iconName));
    if (button->icon().isNull())
        button->setText(fallback);
    button->setIconSize(QSize(10, 10));
    button->setFixedSize(14, 14);
    return button;
}

} // namespace

ZoomControl::ZoomControl(AppSettings *settings, QWidget *parent)
    : QWidget(parent)
    , m_settings(settings)
{
    setObjectName(QStringLiteral("zoomControl"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);

    m_zoomOut = makeStepButton(QStringLiteral("zoomOut"), QStringLiteral("list-remove-symbolic"),
                               QStringLiteral("\u2212"), this);
    AccessibleHelp::set(m_zoomOut, withShortcut(tr("Riduci testo"), Qt::CTRL | Qt::Key_Minus));
    m_reset = new QToolButton(this);
    m_reset->setObjectName(QStringLiteral("zoomReset"));
    m_reset->setAutoRaise(true);
    m_reset->setMinimumWidth(34);
    m_reset->setFont(Theme::caption());
    AccessibleHelp::set(m_reset, withShortcut(tr("Dimensione predefinita"), Qt::CTRL | Qt::Key_0));
    m_zoomIn = makeStepButton(QStringLiteral("zoomIn"), QStringLiteral("list-add-symbolic"), QStringLiteral("+"),
                              this);
    // Built with arg() rather than withShortcut(), because the shortcut sits inside the translated
    // sentence with more text after it.
    AccessibleHelp::set(m_zoomIn, tr("Ingrandisci testo (%1)  \u00B7  anche pizzicando il trackpad")
                                 .arg(QKeySequence(Qt::CTRL | Qt::Key_Plus).toString(QKeySequence::NativeText)));
    layout->addWidget(m_zoomOut);
    layout->addWidget(m_reset);
    layout->addWidget(m_zoomIn);

    // Reads the current size at each click, so repeated clicks keep stepping from wherever the
    // last one left it.
    connect(m_zoomOut, &QToolButton::clicked, this,
            [this] { m_settings->setFontSize(EditorZoom::steppedSize(m_settings->fontSize(), -1)); });
    connect(m_reset, &QToolButton::clicked, this, [this] { m_settings->setFontSize(EditorZoom::defaultSize); });
    connect(m_zoomIn, &QToolButton::clicked, this,
            [this] { m_settings->setFontSize(EditorZoom::steppedSize(m_settings->fontSize(), 1)); });
    connect(m_settings, &AppSettings::fontSizeChanged, this, &ZoomControl::refresh);
    // Nothing has been emitted yet, so this call makes the buttons match the size already set.
    refresh();
}

ZoomControl::~ZoomControl() = default;

void ZoomControl::refresh()
{
    const double size = m_settings->fontSize();
    // At or beyond a limit, the step toward it is disabled.
    m_zoomOut->setEnabled(size > EditorZoom::minimumSize);
    m_zoomIn->setEnabled(size < EditorZoom::maximumSize);
    m_reset->setText(QString::number(EditorZoom::percentage(size)) + u'%');
}
