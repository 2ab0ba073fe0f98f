#pragma once

// File-name arithmetic for the note file store: splitting a name into base and extension,
// counting user-perceived characters, and building the numbered candidates "base.ext",
// "base 2.ext", ... cut so that each fits the 255-byte limit Linux puts on one name. Pure.

#include <QString>

struct NoteFileName final
{
    // Linux's limit on one path component, in bytes (UTF-8 here).
    static constexpr qsizetype maxNameBytes = 255;

    // The part after the last dot, unless that dot begins the name; "" when none.
    static QString extension(const QString &fileName);
    // The name without ".extension".
    static QString baseName(const QString &fileName);
    // directory + "/" + name, without doubling the slash of the root directory.
    static QString childPath(const QString &directory, const QString &name)
    {
        return directory.endsWith(u'/') ? directory + name : directory + u'/' + name;
    }
    // The last path component.
    static QString lastComponent(const QString &path);

    // The number of UTF-16 units in the first count user-perceived characters of text, or -1
    // when text has count characters or fewer. Looks only as far into text as it needs to.
    static qsizetype graphemePrefixLength(const QString &text, qsizetype count);

    // The candidate name for number (1: "base.ext", n: "base n.ext"; no dot for an empty
    // extension), with base cut at a character boundary so that the name fits maxNameBytes.
    // Empty when no character of base fits beside the suffix.
    static QString candidate(const QString &base, int number, const QString &extension);
};
