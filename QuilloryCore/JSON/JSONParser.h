#pragma once

// A strict JSON reader (RFC 8259) that keeps what a viewer and a re-formatter need: members in
// source order with duplicate keys, and every number as written. It stops at the first fault
// and reports it in Italian with its line and column. Scans UTF-8 bytes in one pass; nesting is
// limited, so neither the parse nor the value it returns can exhaust the stack. A pure function:
// safe on any thread.

#include "JSONParseError.h"
#include "JSONValue.h"
#include "QuilloryCore/Support/Expected.h"

#include <QByteArrayView>
#include <QStringView>

struct JSONParser final
{
    // Deeper documents are refused: every open container costs a few stack frames of the
    // parser, and no document a person writes comes near this.
    static constexpr int maximumDepth = 100;

    // The text is read as UTF-8 (a lone surrogate becomes U+FFFD); a leading byte-order mark is
    // skipped.
    static Expected<JSONValue, JSONParseError> parse(QStringView text);
    // The same over UTF-8 bytes as they come; invalid sequences inside strings become U+FFFD.
    static Expected<JSONValue, JSONParseError> parseUtf8(QByteArrayView utf8);
    // Whether head could begin a JSON text: it holds no fault, and it ends before its value does
    // (a text cut short). A whole value is not a head: what follows it would be a fault.
    static bool opensValue(QStringView head);
};
