#pragma once

// The parsed structure of a Markdown note as the preview draws it: a tree of blocks (headings,
// paragraphs, code, quotes, lists, tables, rules). Inline syntax stays inside the texts; the
// preview renders it. Blocks are immutable values with structural equality; a block's payload
// is implicitly shared, so copying a block or a whole subtree costs one reference count.
// Comparing and destroying a tree walk it with an explicit stack, so a hand-built tree of any
// depth neither overflows the call stack nor recurses per level.

#include <QList>
#include <QSharedDataPointer>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

class MarkdownBlockData;
struct MarkdownList;
struct MarkdownTable;

class MarkdownBlock final
{
public:
    // The cases in their declared order.
    enum class Kind : quint8 {
        heading,
        paragraph,
        code,
        quote,
        list,
        table,
        rule,
    };

    // A rule; also what a moved-from block holds.
    MarkdownBlock() noexcept;
    MarkdownBlock(const MarkdownBlock &other) noexcept;
    MarkdownBlock(MarkdownBlock &&other) noexcept;
    MarkdownBlock &operator=(const MarkdownBlock &other) noexcept;
    MarkdownBlock &operator=(MarkdownBlock &&other) noexcept;
    ~MarkdownBlock();

    // level 1 to 6; a setext heading's text may hold "\n".
    static MarkdownBlock heading(int level, QString text);
    // The paragraph's lines, each trimmed, joined by "\n".
    static MarkdownBlock paragraph(QString text);
    // language: the first word of a fence's info text; absent for indented code or a bare fence.
    static MarkdownBlock code(std::optional<QString> language, QString text);
    static MarkdownBlock quote(QList<MarkdownBlock> blocks);
    static MarkdownBlock list(MarkdownList list);
    static MarkdownBlock table(MarkdownTable table);
    static MarkdownBlock rule() noexcept { return MarkdownBlock(); }

    Kind kind() const noexcept;
    // heading: its level; 0 for the other kinds.
    int level() const noexcept;
    // heading, paragraph and code: the text; empty for the other kinds.
    const QString &text() const noexcept;
    // code: the language; absent for the other kinds.
    const std::optional<QString> &language() const noexcept;
    // quote: the blocks inside it; empty for the other kinds.
    const QList<MarkdownBlock> &blocks() const noexcept;
    // list and table: the record; an empty one for the other kinds.
    const MarkdownList &list() const noexcept;
    const MarkdownTable &table() const noexcept;

    friend bool operator==(const MarkdownBlock &a, const MarkdownBlock &b);
    friend bool operator!=(const MarkdownBlock &a, const MarkdownBlock &b) { return !(a == b); }
    friend bool markdownBlocksEqual(const QList<MarkdownBlock> &a, const QList<MarkdownBlock> &b);

private:
    friend class MarkdownBlockData;
    static bool equal(std::vector<std::pair<const MarkdownBlock *, const MarkdownBlock *>> &pending);
    explicit MarkdownBlock(MarkdownBlockData *data) noexcept;

    // Null for a rule: the one kind without a payload needs no allocation.
    QSharedDataPointer<MarkdownBlockData> d;
};

Q_DECLARE_TYPEINFO(MarkdownBlock, Q_RELOCATABLE_TYPE);

// Structural equality of two block lists without recursion per nesting level.
bool markdownBlocksEqual(const QList<MarkdownBlock> &a, const QList<MarkdownBlock> &b);

struct MarkdownListItem
{
    // Absent for a plain item, false for an open task, true for a done one.
    std::optional<bool> checked;
    QList<MarkdownBlock> blocks;

    friend bool operator==(const MarkdownListItem &a, const MarkdownListItem &b)
    {
        return a.checked == b.checked && markdownBlocksEqual(a.blocks, b.blocks);
    }
};

struct MarkdownList
{
    bool ordered = false;
    // The number shown for the first item: at least 1; 1 for a bullet list.
    int start = 1;
    QList<MarkdownListItem> items;

    friend bool operator==(const MarkdownList &, const MarkdownList &) = default;
};

struct MarkdownTable
{
    enum class Alignment : quint8 {
        leading,
        center,
        trailing,
    };

    // Trimmed inline texts. One alignment per header cell; every row has as many cells as the
    // header, so views may index the alignments by column.
    QList<QString> header;
    QList<Alignment> alignments;
    QList<QList<QString>> rows;

    friend bool operator==(const MarkdownTable &, const MarkdownTable &) = default;
};
