#pragma once

// A cheap hash of a note folder's name, for the lookups made once per note on every rebuild of
// the sidebar's sections and every refresh of a folder: with ten thousand notes, QString's own
// hash (SipHash) cost more than all the rest of that work. Folder names are few and short, and
// come from the user's own disk.

#include <QStringView>
#include <cstddef>

struct FolderNameHash
{
    size_t operator()(QStringView name) const noexcept
    {
        // FNV-1a over the UTF-16 units.
        size_t hash = 14695981039346656037ull;
        for (const QChar c : name) {
            hash ^= c.unicode();
            hash *= 1099511628211ull;
        }
        return hash;
    }
};
