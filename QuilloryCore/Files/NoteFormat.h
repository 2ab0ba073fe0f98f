#pragma once

// The format of a note, which follows from nothing but its file extension: the closed list of
// eight formats, the table of the 27 extensions that make a file a note, and the per-format
// facts the rest of the application asks for (written extension, display name, badge,
// preview, syntax colouring). Stateless; menus list allCases() in this order.

#include "QuilloryCore/Syntax/SyntaxLanguage.h"

#include <QHashFunctions>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>

class NoteFormat final
{
public:
    enum Value : quint8 {
        plain,
        markdown,
        json,
        csv,
        html,
        css,
        javascript,
        php,
    };

    constexpr NoteFormat(Value value = plain) noexcept
        : m_value(value)
    {
    }
    constexpr operator Value() const noexcept { return m_value; }
    constexpr Value value() const noexcept { return m_value; }

    // Exact, case-sensitive match against the raw values.
    static std::optional<NoteFormat> fromRawValue(QStringView raw);
    // The extension (without its dot) lower-cased, matched against the table; plain otherwise.
    static NoteFormat fromFileExtension(QStringView extension);
    // The 27 lower-case extensions that make a file a note.
    static const QSet<QString> &recognizedExtensions();
    static const QList<NoteFormat> &allCases();

    QString rawValue() const;
    // The id used for list identity is the raw value.
    QString id() const { return rawValue(); }
    QString fileExtension() const;
    QString badge() const;
    QString displayName() const;
    bool supportsPreview() const;
    std::optional<SyntaxLanguage> syntaxLanguage() const;

private:
    Value m_value;
};

inline size_t qHash(NoteFormat format, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(format.value()), seed);
}
