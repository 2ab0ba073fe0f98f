// Any text parses into a well-formed block tree, twice the same, within the nesting bound; its
// headings get slugs and any text taken as a link gets a target, without fault.
#include "QuilloryCore/Markdown/MarkdownLinks.h"
#include "QuilloryCore/Markdown/MarkdownParser.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

// Walks the tree with an explicit stack, checks the shape the views rely on, and gathers the
// heading texts.
void checkTree(const QList<MarkdownBlock> &blocks, QStringList &headings)
{
    std::vector<std::pair<const QList<MarkdownBlock> *, int>> pending{{&blocks, 0}};
    while (!pending.empty()) {
        const auto [level, depth] = pending.back();
        pending.pop_back();
        require(depth <= MarkdownParser::maxNesting);
        for (const MarkdownBlock &block : *level) {
            switch (block.kind()) {
            case MarkdownBlock::Kind::heading:
                require(block.level() >= 1 && block.level() <= 6);
                headings.append(block.text());
                break;
            case MarkdownBlock::Kind::quote:
                pending.emplace_back(&block.blocks(), depth + 1);
                break;
            case MarkdownBlock::Kind::list:
                require(!block.list().items.isEmpty() && block.list().start >= 1);
                for (const MarkdownListItem &item : block.list().items)
                    pending.emplace_back(&item.blocks, depth + 1);
                break;
            case MarkdownBlock::Kind::table: {
                const MarkdownTable &table = block.table();
                require(table.alignments.size() == table.header.size());
                for (const QList<QString> &row : table.rows)
                    require(row.size() == table.header.size());
                break;
            }
            default:
                break;
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks the reading: UTF-8, or raw UTF-16 units (lone surrogates and all).
    const char *bytes = reinterpret_cast<const char *>(data + 1);
    const qsizetype length = qsizetype(size - 1);
    QString text;
    if (data[0] & 1) {
        text.resize(length / 2);
        std::memcpy(text.data(), bytes, std::size_t(text.size()) * sizeof(QChar));
    } else {
        text = QString::fromUtf8(bytes, length);
    }

    const QList<MarkdownBlock> blocks = MarkdownParser::parse(text);
    require(blocks == MarkdownParser::parse(text));
    QStringList headings;
    checkTree(blocks, headings);
    require(MarkdownLinks::uniqueSlugs(headings).size() == headings.size());

    (void)MarkdownLinks::slug(text);
    (void)MarkdownLinks::target(QUrl(text));
    (void)MarkdownLinks::target(QUrl(u'#' + text));
    return 0;
}
