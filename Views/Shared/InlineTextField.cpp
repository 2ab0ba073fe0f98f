#include "InlineTextField.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>

InlineTextField::InlineTextField(const QString &text, QWidget *parent)
    : QLineEdit(text, parent)
{
    setObjectName(QStringLiteral("inlineTextField"));
    setFrame(false);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    // Clear background: the owner draws the outline around it.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    setPalette(palette);
    // The field stays short of the owner's width: the start of a long name shows first.
    setCursorPosition(0);
}

InlineTextField::~InlineTextField()
{
    stopWaiting();
}

void InlineTextField::setBoundText(const QString &text)
{
    if (hasFocus() || this->text() == text)
        return;
    setText(text);
}

void InlineTextField::abandon()
{
    m_isFinished = true;
    m_commitPending = false;
    stopWaiting();
}

void InlineTextField::showEvent(QShowEvent *event)
{
    QLineEdit::showEvent(event);
    // Keys typed right after the command that opened the field (a quick Ctrl+R and a name) may
    // already be queued: take the focus now, or they reach the editor behind the field.
    if (isVisible() && window()->isVisible()) {
        takeFocus();
        return;
    }
    // The field becomes focusable only once its window has shown it.
    QPointer<InlineTextField> field = this;
    QTimer::singleShot(0, this, [field] {
        if (field)
            field->takeFocus();
    });
}

void InlineTextField::takeFocus()
{
    if (m_isFinished || !isVisible())
        return;
    setFocus(Qt::OtherFocusReason);
    selectAll();
}

void InlineTextField::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        finish(true);
        event->accept();
        return;
    case Qt::Key_Escape:
        finish(false);
        event->accept();
        return;
    default:
        QLineEdit::keyPressEvent(event);
    }
}

void InlineTextField::focusInEvent(QFocusEvent *event)
{
    // Back in the field before the commit ran: the user is still editing.
    m_commitPending = false;
    stopWaiting();
    QLineEdit::focusInEvent(event);
}

void InlineTextField::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    if (m_isFinished)
        return;
    // Another window or a menu took the focus for a while: the edit goes on.
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
        return;
    commitSoon();
}

void InlineTextField::commitSoon()
{
    m_commitPending = true;
    if (QGuiApplication::mouseButtons() != Qt::NoButton) {
        // The click that took the focus is still going on; what it does happens on release.
        if (!m_waitsForRelease) {
            m_waitsForRelease = true;
            qApp->installEventFilter(this);
        }
        return;
    }
    QPointer<InlineTextField> field = this;
    QTimer::singleShot(0, this, [field] {
        if (field && field->m_commitPending)
            field->finish(true);
    });
}

bool InlineTextField::eventFilter(QObject *watched, QEvent *event)
{
    if (m_waitsForRelease && event->type() == QEvent::MouseButtonRelease
        && QGuiApplication::mouseButtons() == Qt::NoButton) {
        stopWaiting();
        // The release is delivered after this filter: commit once it has been handled.
        QPointer<InlineTextField> field = this;
        QTimer::singleShot(0, this, [field] {
            if (field && field->m_commitPending)
                field->finish(true);
        });
    }
    return QLineEdit::eventFilter(watched, event);
}

void InlineTextField::stopWaiting()
{
    if (!m_waitsForRelease)
        return;
    m_waitsForRelease = false;
    qApp->removeEventFilter(this);
}

void InlineTextField::finish(bool commit)
{
    if (m_isFinished)
        return;
    m_isFinished = true;
    m_commitPending = false;
    stopWaiting();
    if (commit)
        Q_EMIT committed();
    else
        Q_EMIT cancelled();
}
