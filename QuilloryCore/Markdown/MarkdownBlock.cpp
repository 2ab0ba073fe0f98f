/*
 * Implements the block value type on top of an implicitly shared payload. The factory functions
 * allocate a MarkdownBlockData holding the kind, level, text, language and one child variant. The
 * accessors read that payload back, or return fixed defaults when the pointer is null, which is
 * how a rule is stored. Equality and destruction both replace per-level recursion with a work
 * list: equal() pops pairs of blocks, compares their own fields and pushes their child pairs,
 * while the payload destructor moves children it holds alone into a vector and empties each one
 * before it dies.
 */
#include "MarkdownBlock.h"

#include <utility>
#include <variant>
#include <vector>

// The shared payload of a block. Only the fields of its kind are set.
class MarkdownBlockData final : public QSharedData
{
public:
    using Children = std::variant<std::monostate, QList<MarkdownBlock>, MarkdownList, MarkdownTable>;

    MarkdownBlockData(MarkdownBlock::Kind kind, int level, QString text, std::optional<QString> language,
                      Children children)
        : kind(kind)
        , level(level)
        , text(std::move(text))
        , language(std::move(language))
        , children(std::move(children))
    {
    }
    // QSharedDataPointer's detach copies through this; the child QLists are implicitly shared, so
    // the copy costs reference counts, not a deep tree copy.
    MarkdownBlockData(const MarkdownBlockData &) = default;

    // Destroying a tree one level per call would overflow the stack on a deep enough tree.
    // Instead the children that only this block holds are moved out into a work list, and
    // each is emptied the same way before it dies, so every destructor sees a leaf.
    ~MarkdownBlockData()
    {
        std::vector<MarkdownBlock> pending;
        moveOutChildren(pending);
        while (!pending.empty()) {
            MarkdownBlock block = std::move(pending.back());
            pending.pop_back();
            // A payload with a count above 1 only loses a reference here and keeps its children
            // with the other owner. With a count of 1, data() has nothing to detach and returns
            // this very payload.
            if (block.d && block.d->ref.loadRelaxed() == 1)
                block.d.data()->moveOutChildren(pending);
        }
    }

    // Moves out quote blocks, and list item blocks only when the item list itself is unshared,
    // because non-const iteration over a shared QList would detach and copy it. Tables hold no
    // blocks. Resetting to monostate then destroys containers whose elements are already null.
    void moveOutChildren(std::vector<MarkdownBlock> &pending)
    {
        if (auto *blocks = std::get_if<QList<MarkdownBlock>>(&children)) {
            moveOut(*blocks, pending);
        } else if (auto *list = std::get_if<MarkdownList>(&children)) {
            if (list->items.isDetached()) {
                for (MarkdownListItem &item : list->items)
                    moveOut(item.blocks, pending);
            }
        }
        children = std::monostate();
    }

    static void moveOut(QList<MarkdownBlock> &blocks, std::vector<MarkdownBlock> &pending)
    {
        // A list shared with another owner stays alive there; dropping our reference is flat.
        if (!blocks.isDetached())
            return;
        // A moved-from block has a null payload, so destroying the emptied list afterwards reaches
        // no deeper level.
        for (MarkdownBlock &block : blocks)
            pending.push_back(std::move(block));
    }

    // 1 to 6 for a heading, 0 for every other kind, as set by the factories.
    MarkdownBlock::Kind kind;
    int level;
    QString text;
    std::optional<QString> language;
    // QList for quote, MarkdownList for list, MarkdownTable for table, monostate otherwise.
    Children children;
};

namespace {

// Returns a function-local static default when there is no payload or the variant holds another
// alternative, so the reference stays valid after the block is gone; blocks() on a paragraph
// yields an empty list.
template<typename T>
const T &childrenOrEmpty(const MarkdownBlockData *data)
{
    static const T empty;
    if (!data)
        return empty;
    const T *value = std::get_if<T>(&data->children);
    return value ? *value : empty;
}

// Fields of the two blocks except their child blocks, which the caller compares.
bool sameOwnFields(const MarkdownBlock &a, const MarkdownBlock &b)
{
    if (a.kind() != b.kind())
        return false;
    switch (a.kind()) {
    case MarkdownBlock::Kind::heading:
        return a.level() == b.level() && a.text() == b.text();
    case MarkdownBlock::Kind::paragraph:
        return a.text() == b.text();
    case MarkdownBlock::Kind::code:
        return a.language() == b.language() && a.text() == b.text();
    case MarkdownBlock::Kind::quote:
        // Quote and list compare only block counts here, which lets equal() pair children index by
        // index under addPairs' size assertion.
        return a.blocks().size() == b.blocks().size();
    case MarkdownBlock::Kind::list: {
        const MarkdownList &x = a.list();
        const MarkdownList &y = b.list();
        if (x.ordered != y.ordered || x.start != y.start || x.items.size() != y.items.size())
            return false;
        for (qsizetype i = 0; i < x.items.size(); ++i) {
            if (x.items[i].checked != y.items[i].checked
                || x.items[i].blocks.size() != y.items[i].blocks.size())
                return false;
        }
        return true;
    }
    case MarkdownBlock::Kind::table:
        // Table cells are plain strings, so the defaulted member-wise comparison needs no work
        // list.
        return a.table() == b.table();
    case MarkdownBlock::Kind::rule:
        return true;
    }
    // Reached only by a Kind value outside the declared cases.
    return false;
}

} // namespace

MarkdownBlock::MarkdownBlock() noexcept = default;
MarkdownBlock::MarkdownBlock(const MarkdownBlock &other) noexcept = default;
MarkdownBlock::MarkdownBlock(MarkdownBlock &&other) noexcept = default;
MarkdownBlock &MarkdownBlock::operator=(const MarkdownBlock &other) noexcept = default;
MarkdownBlock &MarkdownBlock::operator=(MarkdownBlock &&other) noexcept = default;
MarkdownBlock::~MarkdownBlock() = default;

// Takes ownership of a freshly allocated payload; the pointer raises its count to 1.
MarkdownBlock::MarkdownBlock(MarkdownBlockData *data) noexcept
    : d(data)
{
}

MarkdownBlock MarkdownBlock::heading(int level, QString text)
{
    Q_ASSERT(level >= 1 && level <= 6);
    return MarkdownBlock(new MarkdownBlockData(Kind::heading, level, std::move(text), std::nullopt, {}));
}

MarkdownBlock MarkdownBlock::paragraph(QString text)
{
    return MarkdownBlock(new MarkdownBlockData(Kind::paragraph, 0, std::move(text), std::nullopt, {}));
}

MarkdownBlock MarkdownBlock::code(std::optional<QString> language, QString text)
{
    return MarkdownBlock(new MarkdownBlockData(Kind::code, 0, std::move(text), std::move(language), {}));
}

MarkdownBlock MarkdownBlock::quote(QList<MarkdownBlock> blocks)
{
    return MarkdownBlock(new MarkdownBlockData(Kind::quote, 0, {}, std::nullopt, std::move(blocks)));
}

MarkdownBlock MarkdownBlock::list(MarkdownList list)
{
    Q_ASSERT(!list.items.isEmpty() && list.start >= 1);
    return MarkdownBlock(new MarkdownBlockData(Kind::list, 0, {}, std::nullopt, std::move(list)));
}

MarkdownBlock MarkdownBlock::table(MarkdownTable table)
{
    Q_ASSERT(table.header.size() == table.alignments.size());
    return MarkdownBlock(new MarkdownBlockData(Kind::table, 0, {}, std::nullopt, std::move(table)));
}

MarkdownBlock::Kind MarkdownBlock::kind() const noexcept
{
    // A null payload reads as a rule, which also covers default-constructed and moved-from blocks.
    return d ? d->kind : Kind::rule;
}

int MarkdownBlock::level() const noexcept
{
    return d ? d->level : 0;
}

const QString &MarkdownBlock::text() const noexcept
{
    static const QString empty;
    return d ? d->text : empty;
}

const std::optional<QString> &MarkdownBlock::language() const noexcept
{
    static const std::optional<QString> absent;
    return d ? d->language : absent;
}

const QList<MarkdownBlock> &MarkdownBlock::blocks() const noexcept
{
    return childrenOrEmpty<QList<MarkdownBlock>>(d.constData());
}

const MarkdownList &MarkdownBlock::list() const noexcept
{
    return childrenOrEmpty<MarkdownList>(d.constData());
}

const MarkdownTable &MarkdownBlock::table() const noexcept
{
    return childrenOrEmpty<MarkdownTable>(d.constData());
}

namespace {

using BlockPairs = std::vector<std::pair<const MarkdownBlock *, const MarkdownBlock *>>;

void addPairs(const QList<MarkdownBlock> &x, const QList<MarkdownBlock> &y, BlockPairs &pending)
{
    Q_ASSERT(x.size() == y.size());
    // Lists sharing storage are equal element by element; stored pointers into x and y stay valid
    // because nothing modifies the lists during the walk.
    if (x.isSharedWith(y))
        return;
    for (qsizetype i = 0; i < x.size(); ++i)
        pending.emplace_back(&x[i], &y[i]);
}

} // namespace

// Pairs of blocks still to compare: each block's children join the work list instead of
// being compared by a nested call.
bool MarkdownBlock::equal(BlockPairs &pending)
{
    while (!pending.empty()) {
        // Pairs are popped last-in first-out, so the walk goes depth-first and the work list grows
        // with the number of pending siblings, not with nesting depth.
        const auto [p, q] = pending.back();
        pending.pop_back();
        // The same payload, including two null rules, needs no field comparison.
        if (p->d == q->d)
            continue;
        if (!sameOwnFields(*p, *q))
            return false;
        // Only quote and list carry child blocks; sameOwnFields already checked that the counts
        // line up.
        if (p->kind() == Kind::quote) {
            addPairs(p->blocks(), q->blocks(), pending);
        } else if (p->kind() == Kind::list) {
            for (qsizetype j = 0; j < p->list().items.size(); ++j)
                addPairs(p->list().items[j].blocks, q->list().items[j].blocks, pending);
        }
    }
    return true;
}

bool operator==(const MarkdownBlock &a, const MarkdownBlock &b)
{
    BlockPairs pending{{&a, &b}};
    return MarkdownBlock::equal(pending);
}

bool markdownBlocksEqual(const QList<MarkdownBlock> &a, const QList<MarkdownBlock> &b)
{
    // Checked first because addPairs asserts equal sizes.
    if (a.size() != b.size())
        return false;
    BlockPairs pending;
    addPairs(a, b, pending);
    return MarkdownBlock::equal(pending);
}
