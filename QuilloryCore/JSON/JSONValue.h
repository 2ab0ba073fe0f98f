#pragma once

// One JSON value as the parser read it: objects keep their members in source order with
// duplicate keys, and numbers keep the exact text they were written with, so that a document can
// be shown and written back without changing what it says. Values are immutable and implicitly
// shared: copying one (tree rows hold whole subtrees) costs a reference count, and destroying
// even a very deep tree takes a bounded amount of stack.

#include <QString>
#include <memory>
#include <vector>

struct JSONMember;

class JSONValue final
{
public:
    // In the order of the cases; `boolean` stands for JSON's true and false.
    enum class Type : quint8 {
        object,
        array,
        string,
        number,
        boolean,
        null,
    };

    // null
    JSONValue() = default;

    static JSONValue fromObject(std::vector<JSONMember> members);
    static JSONValue fromArray(std::vector<JSONValue> elements);
    static JSONValue fromString(QString text);
    // The number's source text, kept as written ("1.0" and "1" are different values).
    static JSONValue fromNumber(QString lexeme);
    static JSONValue fromBool(bool value);
    static JSONValue null() { return {}; }

    Type type() const noexcept { return m_type; }
    bool isObject() const noexcept { return m_type == Type::object; }
    bool isArray() const noexcept { return m_type == Type::array; }
    bool isString() const noexcept { return m_type == Type::string; }
    bool isNumber() const noexcept { return m_type == Type::number; }
    bool isBool() const noexcept { return m_type == Type::boolean; }
    bool isNull() const noexcept { return m_type == Type::null; }
    bool isContainer() const noexcept { return isObject() || isArray(); }
    // Members of an object or elements of an array; 0 for every other value.
    qsizetype childCount() const noexcept;

    // Empty for anything but an object, resp. an array.
    const std::vector<JSONMember> &members() const noexcept;
    const std::vector<JSONValue> &elements() const noexcept;
    // The decoded text of a string, the lexeme of a number; empty otherwise.
    const QString &text() const noexcept { return m_text; }
    bool boolValue() const noexcept { return m_bool; }

    // Structural: same type, same lexemes, same members in the same order (duplicates included).
    // Walks with an explicit stack, so depth costs no call stack.
    friend bool operator==(const JSONValue &a, const JSONValue &b);

private:
    struct Children;
    std::shared_ptr<Children> m_children; // containers only
    QString m_text;
    Type m_type = Type::null;
    bool m_bool = false;
};

struct JSONMember
{
    QString key;
    JSONValue value;

    friend bool operator==(const JSONMember &a, const JSONMember &b)
    {
        return a.key == b.key && a.value == b.value;
    }
};
