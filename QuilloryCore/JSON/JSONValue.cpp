/*
 * Implements the immutable JSON value: a container keeps its members or elements in a Children
 * block held by shared_ptr, so copies share one block and a reference count. Destruction and
 * equality both walk the tree with explicit work lists instead of recursion, so deep nesting uses
 * heap and not call stack. Accessors on values of the other kind fall back to static empty
 * vectors.
 */
#include "JSONValue.h"

#include <utility>

// Holds both lists, but the factories fill only the one that matches the owning value's type.
struct JSONValue::Children
{
    std::vector<JSONMember> members;
    std::vector<JSONValue> elements;

    Children() = default;
    // Not copyable: a block is only ever shared through shared_ptr, never duplicated.
    Children(const Children &) = delete;
    Children &operator=(const Children &) = delete;

    // Plain member destruction would recurse once per nesting level. Instead the children's own
    // child lists are moved onto a local work list first; a list still shared with another value
    // is only released, never emptied.
    ~Children()
    {
        std::vector<std::shared_ptr<Children>> pending;
        auto takeChildrenOf = [&pending](Children &children) {
            for (JSONValue &element : children.elements) {
                if (element.m_children)
                    pending.push_back(std::move(element.m_children));
            }
            for (JSONMember &member : children.members) {
                if (member.value.m_children)
                    pending.push_back(std::move(member.value.m_children));
            }
        };
        takeChildrenOf(*this);
        while (!pending.empty()) {
            std::shared_ptr<Children> next = std::move(pending.back());
            pending.pop_back();
            // Only a block that this list alone owns is unpacked; a block another value still
            // references stays intact, and dropping next here only lowers its count. A block that
            // is freed has already had its children moved out, so freeing it recurses no further.
            if (next.use_count() == 1)
                takeChildrenOf(*next);
        }
    }
};

namespace {

// Returned by reference for values that are not objects, so members() never has to look at a null
// m_children.
const std::vector<JSONMember> &noMembers()
{
    static const std::vector<JSONMember> empty;
    return empty;
}

const std::vector<JSONValue> &noElements()
{
    static const std::vector<JSONValue> empty;
    return empty;
}

} // namespace

JSONValue JSONValue::fromObject(std::vector<JSONMember> members)
{
    JSONValue value;
    value.m_type = Type::object;
    value.m_children = std::make_shared<Children>();
    value.m_children->members = std::move(members);
    return value;
}

JSONValue JSONValue::fromArray(std::vector<JSONValue> elements)
{
    JSONValue value;
    value.m_type = Type::array;
    value.m_children = std::make_shared<Children>();
    value.m_children->elements = std::move(elements);
    return value;
}

JSONValue JSONValue::fromString(QString text)
{
    JSONValue value;
    value.m_type = Type::string;
    value.m_text = std::move(text);
    return value;
}

JSONValue JSONValue::fromNumber(QString lexeme)
{
    JSONValue value;
    value.m_type = Type::number;
    value.m_text = std::move(lexeme);
    return value;
}

JSONValue JSONValue::fromBool(bool flag)
{
    JSONValue value;
    value.m_type = Type::boolean;
    value.m_bool = flag;
    return value;
}

qsizetype JSONValue::childCount() const noexcept
{
    if (!m_children)
        return 0;
    return qsizetype(m_type == Type::object ? m_children->members.size() : m_children->elements.size());
}

const std::vector<JSONMember> &JSONValue::members() const noexcept
{
    // Relies on every object having a Children block, which fromObject always creates.
    return m_type == Type::object ? m_children->members : noMembers();
}

const std::vector<JSONValue> &JSONValue::elements() const noexcept
{
    return m_type == Type::array ? m_children->elements : noElements();
}

bool operator==(const JSONValue &a, const JSONValue &b)
{
    std::vector<std::pair<const JSONValue *, const JSONValue *>> pending{{&a, &b}};
    while (!pending.empty()) {
        const auto [left, right] = pending.back();
        pending.pop_back();
        if (left->m_type != right->m_type || left->m_bool != right->m_bool || left->m_text != right->m_text)
            return false;
        // Pointer equality on the shared blocks: copies of one container compare equal without
        // walking it.
        if (left->m_children == right->m_children)
            continue; // the same shared list, or both without children
        // Equal counts keep the index loops below within both vectors; types already matched
        // above, so both sides use the same kind of list.
        if (left->childCount() != right->childCount())
            return false;
        const auto &leftMembers = left->members();
        const auto &rightMembers = right->members();
        for (size_t i = 0; i < leftMembers.size(); ++i) {
            if (leftMembers[i].key != rightMembers[i].key)
                return false;
            pending.emplace_back(&leftMembers[i].value, &rightMembers[i].value);
        }
        const auto &leftElements = left->elements();
        const auto &rightElements = right->elements();
        for (size_t i = 0; i < leftElements.size(); ++i)
            pending.emplace_back(&leftElements[i], &rightElements[i]);
    }
    return true;
}
