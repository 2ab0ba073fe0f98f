#pragma once

// A one-line field for renaming in place (a note's title, a folder's name). It takes the
// keyboard focus and selects its whole text as soon as it is shown in a window, and ends with
// exactly one of two signals: committed (Return, or leaving the field) or cancelled (Escape).
// What the name becomes, and what happens after, is the owner's business.
//
// Leaving the field commits only once the input that moved the focus has been handled: a click
// on another row commits after that click's release has been delivered, so an owner that
// learns of a change of the open note in between can call abandon() and nothing is committed.
// Focus lost to another window or to a popup menu is no leaving: the field stays open.

#include <QLineEdit>

class InlineTextField final : public QLineEdit
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InlineTextField)

public:
    explicit InlineTextField(const QString &text = {}, QWidget *parent = nullptr);
    ~InlineTextField() override;

    // Sets the text from outside; ignored while the user is editing (the field has the
    // focus), so typing is never overwritten.
    void setBoundText(const QString &text);
    // Ends the run without a signal (the owner dropped the edit).
    void abandon();
    bool isFinished() const { return m_isFinished; }

Q_SIGNALS:
    void committed();
    void cancelled();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void takeFocus();
    void finish(bool commit);
    void commitSoon();
    void stopWaiting();

    bool m_isFinished = false;
    // A commit on leaving waits for the end of the input that moved the focus.
    bool m_commitPending = false;
    bool m_waitsForRelease = false;
};
