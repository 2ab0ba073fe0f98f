/*
 * A tool button that runs the action it was given on each click and then swaps its copy icon for a
 * checkmark, which a wait scheduled through the platform puts back.
 */
#include "CopyContentButton.h"
#include "Views/Shared/AccessibleHelp.h"

#include "Views/ThemeIcon.h"

#include "Model/Platform.h"

#include <QIcon>
#include <QKeySequence>

CopyContentButton::CopyContentButton(Platform &platform, std::function<void()> action, QWidget *parent)
    : QToolButton(parent)
    , m_platform(platform)
    , m_action(std::move(action))
{
    setObjectName(QStringLiteral("copyButton"));
    setAutoRaise(true);
    AccessibleHelp::set(this, tr("Copia il contenuto negli appunti (%1)")
                       .arg(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_C).toString(QKeySequence::NativeText)));
    connect(this, &QToolButton::clicked, this, &CopyContentButton::press);
    // Sets the copy icon and the name Copia up front, before any press.
    setDidCopy(false);
}

CopyContentButton::~CopyContentButton() = default;

void CopyContentButton::press()
{
    // An empty action is skipped, yet the checkmark still shows.
    if (m_action)
        m_action();
    setDidCopy(true);
    // The lambda is tied to this button as context, so the wait is bound to the button's lifetime.
    m_platform.schedule(checkmarkDuration, this, [this] { setDidCopy(false); });
}

void CopyContentButton::setDidCopy(bool didCopy)
{
    m_didCopy = didCopy;
    setIcon(didCopy ? ThemeIcon::named(QStringLiteral("object-select-symbolic"), QStringLiteral("emblem-ok-symbolic"))
                    : ThemeIcon::named(QStringLiteral("edit-copy-symbolic"), QStringLiteral("edit-copy")));
    // The icon speaks for the button; the name is for assistive technology only.
    setAccessibleName(didCopy ? tr("Copiato") : tr("Copia"));
}
