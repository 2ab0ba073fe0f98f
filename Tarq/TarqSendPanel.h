#pragma once

// The content of the send button's popover: the user chooses how to hand the note's text to
// Tarq — as the first message of a new agent session, or pasted into a session already
// running — and sends it. It shows what is sent (the whole note or a selection, and its
// length), refreshes Tarq's lists each time it is shown, and carries the two hand-off options.
// What it hands over is read from a source (the note it was opened for): again when its owner
// says the note changed, so that the count follows, and at each send, so that what goes out is
// the note as it is then, not as it was when the panel opened. All sending goes through
// TarqController; the panel itself keeps only the session search text, and the choices it shows
// are settings.

#include "Model/NotesStore.h"
#include "Model/ShareableText.h"
#include "QuilloryCore/Support/BackgroundWork.h"
#include "QuilloryCore/Tarq/TarqAgent.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>

class AgentChip;
class AgentRow;
class AppSettings;
class ProjectPicker;
class QAbstractButton;
class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class SearchBox;
class TarqController;

class TarqSendPanel final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TarqSendPanel)

public:
    static constexpr int panelWidth = 360;
    // The session list grows with its content up to this height, then scrolls.
    static constexpr int maximumSessionListHeight = 280;
    // More sessions than this get a search box.
    static constexpr qsizetype sessionsWithoutSearch = 5;

    struct AgentGroup
    {
        QString project;
        QList<TarqAgent> agents;
    };

    // A text this long (UTF-16 code units) or shorter is counted as the panel opens; a longer
    // one on a worker, its count shown when it comes.
    static constexpr qsizetype countedAtOnce = 256 * 1024;

    // Gives the text to hand over as it is now: cheap (a ShareableText is not put together).
    using TextSource = std::function<NotesStore::TextToShare()>;

    TarqSendPanel(TarqController *tarq, const QString &title, TextSource source, QWidget *parent = nullptr);
    // A text that never changes.
    TarqSendPanel(TarqController *tarq, const QString &title, const ShareableText &text, bool isSelection,
                  QWidget *parent = nullptr);
    ~TarqSendPanel() override;

    // The text may have changed: it is read again from the source at the event loop's next
    // turn (a burst of changes is read once), and before a send at the latest.
    void sourceChanged();

    // The running sessions whose name or project holds the trimmed search text.
    QList<TarqAgent> filteredAgents() const;
    // Those sessions by project ("Senza progetto" without one), projects in the order people
    // read names.
    QList<AgentGroup> groupedAgents() const;
    static int sessionListHeight(qsizetype groups, qsizetype rows);

    // The parts, for the popover's keys and for tests.
    QLabel *detailLabel() const { return m_detail; }
    QToolButton *refreshButton() const { return m_refresh; }
    QAbstractButton *modeButton(int index) const;
    QProgressBar *spinner() const { return m_spinner; }
    QWidget *newSessionPane() const { return m_newSession; }
    QWidget *openSessionPane() const { return m_openSession; }
    ProjectPicker *projectPicker() const { return m_picker; }
    QList<AgentChip *> chips() const { return m_chips; }
    QPushButton *startButton() const { return m_start; }
    SearchBox *sessionSearch() const { return m_sessionSearch; }
    QScrollArea *sessionList() const { return m_sessionList; }
    QList<AgentRow *> rows() const { return m_rows; }
    QLabel *errorLabel() const { return m_error; }
    QCheckBox *bringToFrontBox() const { return m_bringToFront; }
    QCheckBox *submitAfterPasteBox() const { return m_submitAfterPaste; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QWidget *buildHeader();
    QWidget *buildNewSession();
    QWidget *buildOpenSession();
    void refreshState();
    // Reads the text from the source now, if a change was announced since the last reading.
    void readPendingText();
    void readText();
    void showCount(std::optional<qsizetype> characters);
    void paintSymbols();
    void rebuildChips();
    void rebuildSessions();

    TarqController *const m_tarq;
    AppSettings *const m_settings;
    const QString m_title;
    const TextSource m_source;
    ShareableText m_text;
    bool m_isSelection = false;
    bool m_textPending = false;

    QLabel *m_detail = nullptr;
    QToolButton *m_refresh = nullptr;
    QList<QAbstractButton *> m_modeButtons;
    QProgressBar *m_spinner = nullptr;
    QWidget *m_spinnerBox = nullptr;
    QWidget *m_newSession = nullptr;
    ProjectPicker *m_picker = nullptr;
    QWidget *m_chipRow = nullptr;
    QList<AgentChip *> m_chips;
    QPushButton *m_start = nullptr;
    QWidget *m_openSession = nullptr;
    SearchBox *m_sessionSearch = nullptr;
    QScrollArea *m_sessionList = nullptr;
    QWidget *m_sessionRows = nullptr;
    QLabel *m_noSessions = nullptr;
    QList<AgentRow *> m_rows;
    QCheckBox *m_submitAfterPaste = nullptr;
    QLabel *m_error = nullptr;
    QCheckBox *m_bringToFront = nullptr;
    BackgroundWork m_counting{this};
};
