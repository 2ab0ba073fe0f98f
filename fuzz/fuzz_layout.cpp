// Any bytes in the layout file load without fault, and what loads writes back to the same
// layout; the folder order it gives is always a permutation of the folders asked about.
#include "QuilloryCore/Files/SidebarLayout.h"

#include <QSet>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const SidebarLayout layout = SidebarLayout::fromJson(QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (!(SidebarLayout::fromJson(layout.toJson()) == layout))
        std::abort();

    QStringList names = layout.collapsedFolders;
    names.removeDuplicates();
    const QStringList shown = layout.ordered(names);
    if (shown.size() != names.size() || QSet<QString>(shown.cbegin(), shown.cend()) != QSet<QString>(names.cbegin(), names.cend()))
        std::abort();
    const QStringList notes = layout.manuallyOrdered(names, std::nullopt);
    if (notes.size() != names.size())
        std::abort();
    return 0;
}
