#pragma once

// One visible row of the JSON preview's tree: the value at a path, how deep it sits, what names
// it in its parent, and whether its children follow in the row list.

#include "JSONValue.h"

#include <QString>

struct JSONTreeRow
{
    // What names the row's value in its parent.
    struct Label
    {
        enum class Kind : quint8 {
            key,   // an object member: `key`
            index, // an array element: `index`, from 0
            root,  // the document itself
        };
        Kind kind = Kind::root;
        QString key;
        qsizetype index = 0;

        static Label fromKey(QString key) { return {Kind::key, std::move(key), 0}; }
        static Label fromIndex(qsizetype index) { return {Kind::index, {}, index}; }
        static Label root() { return {}; }
        friend bool operator==(const Label &, const Label &) = default;
    };

    // The row's path, unique within one tree; it identifies the row.
    QString id;
    int depth = 0;
    Label label;
    JSONValue value;
    // True only for a container whose children follow.
    bool isExpanded = false;

    friend bool operator==(const JSONTreeRow &, const JSONTreeRow &) = default;
};
