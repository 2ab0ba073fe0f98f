#pragma once

// The strip of find and replace above the editor, shown while the find controller is visible:
// a find field with three option toggles, the match counter and four buttons, and, while the
// controller shows it, a replace row with its field and two buttons. Everything it shows is
// read from the controller and everything the user does is written to it; the bar keeps only
// which of its fields has the focus.

#include <QWidget>

class FindController;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

class FindBar final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FindBar)

public:
    explicit FindBar(FindController *find, QWidget *parent = nullptr);
    ~FindBar() override;

    // The counter's text as shown.
    QString statusText() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void refresh();
    void updateStatusColour();
    void applyFocusRequest();

    FindController *const m_find;
    QLineEdit *m_findField = nullptr;
    QToolButton *m_caseToggle = nullptr;
    QToolButton *m_wordToggle = nullptr;
    QToolButton *m_regexToggle = nullptr;
    QLabel *m_status = nullptr;
    QToolButton *m_previousButton = nullptr;
    QToolButton *m_nextButton = nullptr;
    QToolButton *m_replaceToggle = nullptr;
    QToolButton *m_closeButton = nullptr;
    QWidget *m_replaceRow = nullptr;
    QLineEdit *m_replaceField = nullptr;
    QPushButton *m_replaceButton = nullptr;
    QPushButton *m_replaceAllButton = nullptr;
};
