/*
 * Loads every setting from the file once, at construction, and writes each one back as it is
 * assigned. Small readers turn what QSettings returns into a typed value or nothing, and each
 * setting falls back to its own default on nothing. Every setter goes through assign(), which
 * updates the member, hands the key and its stored form to the SettingsFileWriter at once, and
 * only then emits the change signal, and only when the value differs. The shortcut keys are read
 * separately by loadShortcuts(), last in the constructor.
 */
#include "AppSettings.h"

#include "SettingsFileWriter.h"

#include <QDir>
#include <QStandardPaths>
#include <cmath>

namespace {

// The settings file's keys; existing files depend on these names.
constexpr char notesDirectoryKey[] = "notesDirectory";
constexpr char fontSizeKey[] = "fontSize";
constexpr char fontStyleKey[] = "fontStyle";
constexpr char wrapLinesKey[] = "wrapLines";
constexpr char defaultFormatKey[] = "defaultFormat";
constexpr char sortOrderKey[] = "sortOrder";
constexpr char autoDetectFormatKey[] = "autoDetectFormat";
constexpr char tarqModeKey[] = "tarqMode";
constexpr char tarqProjectIDKey[] = "tarqProjectID";
constexpr char tarqAgentToolIDKey[] = "tarqAgentToolID";
constexpr char tarqSubmitAfterPasteKey[] = "tarqSubmitAfterPaste";
constexpr char tarqBringToFrontKey[] = "tarqBringToFront";
constexpr char showsMenuBarExtraKey[] = "showsMenuBarExtra";
constexpr char appearanceKey[] = "appearance";

// Default and bounds of the editor's font size in points; a stored size is pulled into 9...28.
constexpr double defaultFontSize = 13;
constexpr double smallestFontSize = 9;
constexpr double largestFontSize = 28;

// The readers accept a value of the right kind, in either form QSettings hands it back: typed
// while the file is cached in this process, as text once it has been read from disk. Anything
// else reads as unreadable, so the caller falls back to the default.

std::optional<QString> readString(const QVariant &value)
{
    // Only a real string counts: a number or boolean kept typed in the cache reads as nothing
    // here.
    if (value.typeId() == QMetaType::QString)
        return value.toString();
    return std::nullopt;
}

std::optional<bool> readBool(const QVariant &value)
{
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    // Text must be exactly "true" or "false"; "True", "1" or "yes" read as nothing.
    const std::optional<QString> text = readString(value);
    if (text == u"true")
        return true;
    if (text == u"false")
        return false;
    return std::nullopt;
}

std::optional<double> readDouble(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return value.toDouble();
    // Text from the file must parse whole as a number, so "13pt" reads as nothing; a typed bool
    // matches no case and also reads as nothing.
    case QMetaType::QString: {
        bool ok = false;
        const double number = value.toString().toDouble(&ok);
        return ok ? std::optional(number) : std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

std::optional<qint64> readInteger(const QVariant &value)
{
    bool ok = false;
    qint64 number = 0;
    // A double is not accepted, even a whole one, and ok stays false for any type not listed, so
    // the result is then nothing.
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
        number = value.toLongLong(&ok);
        break;
    case QMetaType::ULongLong:
        number = value.toULongLong(&ok) <= quint64(std::numeric_limits<qint64>::max()) ? value.toLongLong(&ok) : 0;
        break;
    case QMetaType::QString:
        // Base 10 only: "0x10" or "12.0" read as nothing.
        number = value.toString().toLongLong(&ok, 10);
        break;
    default:
        break;
    }
    return ok ? std::optional(number) : std::nullopt;
}

// Missing, zero or not a finite number: the default. Otherwise rounded, halves away from zero,
// into the range the editor offers.
double fontSizeFromStored(const QVariant &value)
{
    const double size = readDouble(value).value_or(0);
    // A stored 0 and a missing or unreadable value both land here as 0.
    if (size == 0 || !std::isfinite(size))
        return defaultFontSize;
    // Rounded before clamping: 13.5 gives 14, 40 gives 28, 3 and -5 give 9.
    return std::clamp(std::round(size), smallestFontSize, largestFontSize);
}

// An empty or relative path names no folder the application could use: the default instead.
QString notesDirectoryFromStored(const QVariant &value)
{
    const QString path = readString(value).value_or(QString());
    // A relative path such as "notes" would depend on the working directory, so it gives the
    // default too.
    if (path.isEmpty() || !QDir::isAbsolutePath(path))
        return AppSettings::defaultDirectory();
    return path;
}

QVariant storedInteger(std::optional<qint64> number)
{
    // An absent number becomes an invalid variant, which assign() writes as a removal of the key.
    return number ? QVariant(*number) : QVariant();
}

} // namespace

// The writer reuses the file name and format of store, which is dropped when the constructor ends;
// the reading below uses it only as a const view.
AppSettings::AppSettings(std::unique_ptr<QSettings> store, QObject *parent)
    : QObject(parent)
    , m_writer(std::make_unique<SettingsFileWriter>(store->fileName(), store->format()))
{
    Q_ASSERT(store);
    const QSettings &s = *store;
    m_notesDirectory = notesDirectoryFromStored(s.value(notesDirectoryKey));
    m_fontSize = fontSizeFromStored(s.value(fontSizeKey));
    // Only the exact text "system" selects the system font; a missing, other or typed value gives
    // monospaced.
    m_fontStyle = readString(s.value(fontStyleKey)) == u"system" ? EditorFontStyle::system : EditorFontStyle::monospaced;
    m_wrapLines = readBool(s.value(wrapLinesKey)).value_or(true);
    const QString format = readString(s.value(defaultFormatKey)).value_or(QString());
    // An empty or unknown raw value gives Markdown; the same pattern follows for sort order and
    // appearance.
    m_defaultFormat = NoteFormat::fromRawValue(format).value_or(NoteFormat::markdown);
    const QString order = readString(s.value(sortOrderKey)).value_or(QString());
    m_sortOrder = NoteSortOrder::fromRawValue(order).value_or(NoteSortOrder::created);
    m_autoDetectFormat = readBool(s.value(autoDetectFormatKey)).value_or(true);
    const QString appearance = readString(s.value(appearanceKey)).value_or(QString());
    m_appearance = AppAppearance::fromRawValue(appearance).value_or(AppAppearance::system);
    m_showsMenuBarExtra = readBool(s.value(showsMenuBarExtraKey)).value_or(true);
    // The mode is taken as any string, unchecked; missing or not a string gives "newSession".
    m_tarqMode = readString(s.value(tarqModeKey)).value_or(QStringLiteral("newSession"));
    // The two IDs stay absent when the key is missing or unreadable, with no default.
    m_tarqProjectID = readInteger(s.value(tarqProjectIDKey));
    m_tarqAgentToolID = readInteger(s.value(tarqAgentToolIDKey));
    m_tarqSubmitAfterPaste = readBool(s.value(tarqSubmitAfterPasteKey)).value_or(true);
    m_tarqBringToFront = readBool(s.value(tarqBringToFrontKey)).value_or(true);
    // Runs last, over the same store, before it is released.
    loadShortcuts(s);
}

AppSettings::AppSettings(const QString &iniPath, QObject *parent)
    : AppSettings(std::make_unique<QSettings>(iniPath, QSettings::IniFormat), parent)
{
}

AppSettings::~AppSettings() = default;

void AppSettings::finishWriting()
{
    m_writer->finish();
}

std::unique_ptr<QSettings> AppSettings::standardStore()
{
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Quillory"),
                                       QStringLiteral("Quillory"));
}

QString AppSettings::defaultDirectory()
{
    // Example: with Documents at /home/u/Documents the result is /home/u/Documents/Quillory.
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty())
        documents = QDir::homePath();
    return documents + QStringLiteral("/Quillory");
}

template<typename T>
void AppSettings::assign(T &member, T value, void (AppSettings::*changed)(), const char *key, const QVariant &stored)
{
    // Compared before the move, since value may be empty after it; only operator== is needed of T.
    const bool differs = !(member == value);
    member = std::move(value);
    // On its way to the disk now, not at the event loop's next turn or at the quit: a crash
    // right after choosing a new notes folder must not forget it.
    m_writer->write({{QString::fromLatin1(key), stored}});
    // The key is written even when the value is unchanged; only the signal depends on differs.
    if (differs)
        Q_EMIT(this->*changed)();
}

void AppSettings::setNotesDirectory(const QString &path)
{
    assign(m_notesDirectory, path, &AppSettings::notesDirectoryChanged, notesDirectoryKey, path);
}

void AppSettings::setFontSize(double size)
{
    // The size goes to the file unclamped; only the next start rounds and clamps it.
    assign(m_fontSize, size, &AppSettings::fontSizeChanged, fontSizeKey, size);
}

void AppSettings::setFontStyle(EditorFontStyle style)
{
    // Enumerations are stored by raw value, the text the constructor matches against.
    assign(m_fontStyle, style, &AppSettings::fontStyleChanged, fontStyleKey, style.rawValue());
}

void AppSettings::setWrapLines(bool wrap)
{
    assign(m_wrapLines, wrap, &AppSettings::wrapLinesChanged, wrapLinesKey, wrap);
}

void AppSettings::setDefaultFormat(NoteFormat format)
{
    assign(m_defaultFormat, format, &AppSettings::defaultFormatChanged, defaultFormatKey, format.rawValue());
}

void AppSettings::setSortOrder(NoteSortOrder order)
{
    assign(m_sortOrder, order, &AppSettings::sortOrderChanged, sortOrderKey, order.rawValue());
}

void AppSettings::setAutoDetectFormat(bool detect)
{
    assign(m_autoDetectFormat, detect, &AppSettings::autoDetectFormatChanged, autoDetectFormatKey, detect);
}

void AppSettings::setTarqMode(const QString &mode)
{
    assign(m_tarqMode, mode, &AppSettings::tarqModeChanged, tarqModeKey, mode);
}

void AppSettings::setTarqProjectID(std::optional<qint64> id)
{
    assign(m_tarqProjectID, id, &AppSettings::tarqProjectIDChanged, tarqProjectIDKey, storedInteger(id));
}

void AppSettings::setTarqAgentToolID(std::optional<qint64> id)
{
    assign(m_tarqAgentToolID, id, &AppSettings::tarqAgentToolIDChanged, tarqAgentToolIDKey, storedInteger(id));
}

void AppSettings::setTarqSubmitAfterPaste(bool submit)
{
    assign(m_tarqSubmitAfterPaste, submit, &AppSettings::tarqSubmitAfterPasteChanged, tarqSubmitAfterPasteKey, submit);
}

void AppSettings::setTarqBringToFront(bool bring)
{
    assign(m_tarqBringToFront, bring, &AppSettings::tarqBringToFrontChanged, tarqBringToFrontKey, bring);
}

void AppSettings::setShowsMenuBarExtra(bool shows)
{
    assign(m_showsMenuBarExtra, shows, &AppSettings::showsMenuBarExtraChanged, showsMenuBarExtraKey, shows);
}

void AppSettings::setAppearance(AppAppearance appearance)
{
    assign(m_appearance, appearance, &AppSettings::appearanceChanged, appearanceKey, appearance.rawValue());
    // Applied even when assign() saw no change, so a caller can reapply the current appearance.
    applyAppearance();
}

void AppSettings::applyAppearance()
{
    // Carries the value as it is now; nothing here touches the application's palette or style.
    Q_EMIT applyAppearanceRequested(m_appearance);
}
