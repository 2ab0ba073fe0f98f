#pragma once

// The "Generale" tab: the notes folder (shown with ~ for the home folder, chosen in a folder
// dialog, opened in the file manager), the appearance and the tray item, and the format, order
// and paste detection of notes. Changing the folder goes through the notes model, which saves
// every edited note first; a folder that cannot hold notes is refused with its reason.

#include <QWidget>
#include <optional>

class AppSettings;
class NotesStore;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;

class GeneralSettingsView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GeneralSettingsView)

public:
    GeneralSettingsView(NotesStore *store, AppSettings *settings, QWidget *parent = nullptr);
    ~GeneralSettingsView() override;

    // Asks for a folder through the platform's panel (starting in the current one) and, when one
    // is chosen and can hold notes, makes it the notes folder.
    void chooseFolder();
    // Why a folder cannot be the notes folder, or nothing when it can.
    static std::optional<QString> folderProblem(const QString &path);
    // The path with the home folder written as ~.
    static QString abbreviatedPath(const QString &path);

private:
    void refresh();

    NotesStore *const m_store;
    AppSettings *const m_settings;
    QLabel *m_path = nullptr;
    QButtonGroup *m_appearance = nullptr;
    QCheckBox *m_showsTray = nullptr;
    QComboBox *m_format = nullptr;
    QComboBox *m_sortOrder = nullptr;
    QCheckBox *m_detect = nullptr;
};
