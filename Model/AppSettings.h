#pragma once

// Every user setting, each kept in the settings file under its own key: read once when made
// (a missing or unreadable value gives that setting's default, key by key) and written back
// at every assignment, off the window's thread (SettingsFileWriter). Also owns the user's shortcut choices: custom shortcuts per action and
// the actions whose shortcut is switched off, with the lookups the keyboard controller and the
// menus use. Main thread only. Applying the appearance to the application is left to whoever
// listens to applyAppearanceRequested().

#include "AppAppearance.h"
#include "EditorFontStyle.h"
#include "ShortcutAction.h"
#include "QuilloryCore/Files/NoteFormat.h"
#include "QuilloryCore/Files/NoteSortOrder.h"
#include "QuilloryCore/Keys/KeyShortcut.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QSettings>
#include <QString>
#include <memory>
#include <optional>

class SettingsFileWriter;

class AppSettings final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppSettings)
    Q_PROPERTY(QString notesDirectory READ notesDirectory WRITE setNotesDirectory NOTIFY notesDirectoryChanged)
    Q_PROPERTY(double fontSize READ fontSize WRITE setFontSize NOTIFY fontSizeChanged)
    Q_PROPERTY(EditorFontStyle fontStyle READ fontStyle WRITE setFontStyle NOTIFY fontStyleChanged)
    Q_PROPERTY(bool wrapLines READ wrapLines WRITE setWrapLines NOTIFY wrapLinesChanged)
    Q_PROPERTY(NoteFormat defaultFormat READ defaultFormat WRITE setDefaultFormat NOTIFY defaultFormatChanged)
    Q_PROPERTY(NoteSortOrder sortOrder READ sortOrder WRITE setSortOrder NOTIFY sortOrderChanged)
    Q_PROPERTY(bool autoDetectFormat READ autoDetectFormat WRITE setAutoDetectFormat NOTIFY autoDetectFormatChanged)
    Q_PROPERTY(QString tarqMode READ tarqMode WRITE setTarqMode NOTIFY tarqModeChanged)
    Q_PROPERTY(std::optional<qint64> tarqProjectID READ tarqProjectID WRITE setTarqProjectID NOTIFY tarqProjectIDChanged)
    Q_PROPERTY(std::optional<qint64> tarqAgentToolID READ tarqAgentToolID WRITE setTarqAgentToolID NOTIFY
                   tarqAgentToolIDChanged)
    Q_PROPERTY(bool tarqSubmitAfterPaste READ tarqSubmitAfterPaste WRITE setTarqSubmitAfterPaste NOTIFY
                   tarqSubmitAfterPasteChanged)
    Q_PROPERTY(bool tarqBringToFront READ tarqBringToFront WRITE setTarqBringToFront NOTIFY tarqBringToFrontChanged)
    Q_PROPERTY(bool showsMenuBarExtra READ showsMenuBarExtra WRITE setShowsMenuBarExtra NOTIFY showsMenuBarExtraChanged)
    Q_PROPERTY(AppAppearance appearance READ appearance WRITE setAppearance NOTIFY appearanceChanged)
    Q_PROPERTY(CustomShortcuts customShortcuts READ customShortcuts NOTIFY customShortcutsChanged)
    Q_PROPERTY(DisabledShortcuts disabledShortcuts READ disabledShortcuts NOTIFY disabledShortcutsChanged)

public:
    using CustomShortcuts = QHash<ShortcutAction, KeyShortcut>;
    using DisabledShortcuts = QSet<ShortcutAction>;

    // Reads every setting from store and keeps it; writes nothing. Changes go to store's file
    // through a QSettings of their own: store itself is not kept.
    explicit AppSettings(std::unique_ptr<QSettings> store, QObject *parent = nullptr);
    // The same over an INI file at iniPath.
    explicit AppSettings(const QString &iniPath, QObject *parent = nullptr);
    // Waits for the changes still on their way to the file.
    ~AppSettings() override;

    // Waits until every change made so far is in the file: the quit ends the process without
    // tearing this down.
    void finishWriting();

    // The user's settings file (INI, in the user's configuration folder).
    static std::unique_ptr<QSettings> standardStore();
    // The Documents folder's "Quillory" (the home folder's when there is no Documents folder).
    static QString defaultDirectory();

    // Absolute path of the notes folder.
    QString notesDirectory() const { return m_notesDirectory; }
    void setNotesDirectory(const QString &path);
    // Points. Read back rounded and kept within 9...28; stored as given, so callers clamp.
    double fontSize() const { return m_fontSize; }
    void setFontSize(double size);
    EditorFontStyle fontStyle() const { return m_fontStyle; }
    void setFontStyle(EditorFontStyle style);
    bool wrapLines() const { return m_wrapLines; }
    void setWrapLines(bool wrap);
    NoteFormat defaultFormat() const { return m_defaultFormat; }
    void setDefaultFormat(NoteFormat format);
    NoteSortOrder sortOrder() const { return m_sortOrder; }
    void setSortOrder(NoteSortOrder order);
    bool autoDetectFormat() const { return m_autoDetectFormat; }
    void setAutoDetectFormat(bool detect);
    QString tarqMode() const { return m_tarqMode; }
    void setTarqMode(const QString &mode);
    std::optional<qint64> tarqProjectID() const { return m_tarqProjectID; }
    // Absent removes the key.
    void setTarqProjectID(std::optional<qint64> id);
    std::optional<qint64> tarqAgentToolID() const { return m_tarqAgentToolID; }
    // Absent removes the key.
    void setTarqAgentToolID(std::optional<qint64> id);
    bool tarqSubmitAfterPaste() const { return m_tarqSubmitAfterPaste; }
    void setTarqSubmitAfterPaste(bool submit);
    bool tarqBringToFront() const { return m_tarqBringToFront; }
    void setTarqBringToFront(bool bring);
    bool showsMenuBarExtra() const { return m_showsMenuBarExtra; }
    void setShowsMenuBarExtra(bool shows);
    AppAppearance appearance() const { return m_appearance; }
    // Writes the key and asks for the appearance to be applied, also when it did not change.
    void setAppearance(AppAppearance appearance);
    // Emits applyAppearanceRequested() with the current appearance.
    void applyAppearance();

    // Shortcuts. A custom entry never equals the action's default, and setting or disabling a
    // shortcut removes the other kind of entry; values read from the file are taken as they
    // are, and a disabled entry wins over a custom one.
    const CustomShortcuts &customShortcuts() const { return m_customShortcuts; }
    const DisabledShortcuts &disabledShortcuts() const { return m_disabledShortcuts; }
    // The effective shortcut: none when disabled, else the custom one, else the default.
    std::optional<KeyShortcut> shortcut(ShortcutAction action) const;
    // None disables the action; its default shortcut (key text aside) makes it default again.
    void setShortcut(const std::optional<KeyShortcut> &shortcut, ShortcutAction action);
    // The first action in allCases() order whose effective shortcut has the same key code and
    // modifiers.
    std::optional<ShortcutAction> action(const KeyShortcut &shortcut) const;
    bool isDefault(ShortcutAction action) const;
    void resetShortcut(ShortcutAction action);

Q_SIGNALS:
    void notesDirectoryChanged();
    void fontSizeChanged();
    void fontStyleChanged();
    void wrapLinesChanged();
    void defaultFormatChanged();
    void sortOrderChanged();
    void autoDetectFormatChanged();
    void tarqModeChanged();
    void tarqProjectIDChanged();
    void tarqAgentToolIDChanged();
    void tarqSubmitAfterPasteChanged();
    void tarqBringToFrontChanged();
    void showsMenuBarExtraChanged();
    void appearanceChanged();
    void customShortcutsChanged();
    void disabledShortcutsChanged();
    // The application should now show this appearance.
    void applyAppearanceRequested(AppAppearance appearance);

private:
    // Puts value in member, writes stored under key (an invalid variant removes the key) and
    // notifies through changed when the value differs.
    template<typename T>
    void assign(T &member, T value, void (AppSettings::*changed)(), const char *key, const QVariant &stored);
    // Reads "shortcuts" and "disabledShortcuts".
    void loadShortcuts(const QSettings &store);
    // Replaces both shortcut collections (custom first), notifies those that changed, persists.
    void changeShortcuts(CustomShortcuts custom, DisabledShortcuts disabled);
    void persistShortcuts();
    static CustomShortcuts decodeShortcuts(const QVariant &stored);

    std::unique_ptr<SettingsFileWriter> m_writer;
    QString m_notesDirectory;
    double m_fontSize = 13;
    EditorFontStyle m_fontStyle;
    bool m_wrapLines = true;
    NoteFormat m_defaultFormat = NoteFormat::markdown;
    NoteSortOrder m_sortOrder = NoteSortOrder::created;
    bool m_autoDetectFormat = true;
    QString m_tarqMode;
    std::optional<qint64> m_tarqProjectID;
    std::optional<qint64> m_tarqAgentToolID;
    bool m_tarqSubmitAfterPaste = true;
    bool m_tarqBringToFront = true;
    bool m_showsMenuBarExtra = true;
    AppAppearance m_appearance;
    CustomShortcuts m_customShortcuts;
    DisabledShortcuts m_disabledShortcuts;
};
