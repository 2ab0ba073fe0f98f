#pragma once

// One section of the sidebar list: a note folder with its notes, a titled run of top-level
// notes (a date group or the single group "Note"), or an untitled list (search results, or the
// top-level notes when there are no folders). Computed by the notes model; drawn by the sidebar.

#include <QList>
#include <QString>

class NoteItem;

struct SidebarSection
{
    struct Kind
    {
        enum Case : quint8 {
            folder,
            group,
            plain,
        };
        Case kind = plain;
        // The folder's name or the group's title; empty for plain.
        QString text;

        static Kind makeFolder(const QString &name) { return {folder, name}; }
        static Kind makeGroup(const QString &title) { return {group, title}; }
        static Kind makePlain() { return {plain, QString()}; }

        friend bool operator==(const Kind &, const Kind &) = default;
    };

    Kind kind;
    QList<NoteItem *> items;

    // "folder:" + name, "group:" + title, or "plain".
    QString id() const
    {
        switch (kind.kind) {
        case Kind::folder:
            return QStringLiteral("folder:") + kind.text;
        case Kind::group:
            return QStringLiteral("group:") + kind.text;
        case Kind::plain:
            break;
        }
        return QStringLiteral("plain");
    }

    friend bool operator==(const SidebarSection &, const SidebarSection &) = default;
};

inline size_t qHash(const SidebarSection::Kind &kind, size_t seed = 0) noexcept
{
    return qHashMulti(seed, int(kind.kind), kind.text);
}
