/*
 * Parses JSON held as UTF-8 bytes into a JSONValue with a recursive-descent Parser that moves one
 * index over a byte view. Every failing path calls fail(), which records the message with a line
 * and a grapheme-based column and returns false up the call chain. Text given as a QString is
 * first converted with utf8WithReplacement(). parse(), parseUtf8() and opensValue() each build a
 * fresh Parser and call run() once. opensValue() uses the ranOut flag, which is set when a failure
 * happens at the end of the bytes, to tell an incomplete value from a wrong one.
 */
#include "JSONParser.h"

#include "QuilloryCore/Text/GraphemeClusters.h"

#include <QCoreApplication>
#include <QStringDecoder>
#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("JSONParser", text);
}

// QString::toUtf8() writes a lone surrogate as "?", which would make it look like a character
// the text never had; the parser must see U+FFFD there.
QByteArray utf8WithReplacement(QStringView text)
{
    // Three bytes per UTF-16 unit is the worst case: a BMP unit needs at most three, and a
    // surrogate pair needs four for two units. The excess is truncated at the end.
    QByteArray bytes;
    bytes.resize(text.size() * 3);
    char *out = bytes.data();
    const char16_t *units = text.utf16();
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        char32_t c = units[i];
        if (c < 0x80) {
            *out++ = char(c);
            continue;
        }
        if (c < 0x800) {
            *out++ = char(0xC0 | (c >> 6));
            *out++ = char(0x80 | (c & 0x3F));
            continue;
        }
        // A high surrogate followed by a low one is combined into one four-byte sequence. Any
        // other surrogate, alone or in the wrong order, is encoded as U+FFFD.
        if (QChar::isSurrogate(c)) {
            if (QChar::isHighSurrogate(c) && i + 1 < size && QChar::isLowSurrogate(units[i + 1])) {
                c = QChar::surrogateToUcs4(char16_t(c), units[++i]);
                *out++ = char(0xF0 | (c >> 18));
                *out++ = char(0x80 | ((c >> 12) & 0x3F));
                *out++ = char(0x80 | ((c >> 6) & 0x3F));
                *out++ = char(0x80 | (c & 0x3F));
                continue;
            }
            c = 0xFFFD;
        }
        *out++ = char(0xE0 | (c >> 12));
        *out++ = char(0x80 | ((c >> 6) & 0x3F));
        *out++ = char(0x80 | (c & 0x3F));
    }
    bytes.truncate(out - bytes.constData());
    return bytes;
}

void appendUtf8(QByteArray &buffer, char32_t c)
{
    char encoded[4];
    int length = 0;
    if (c < 0x80) {
        encoded[length++] = char(c);
    } else if (c < 0x800) {
        encoded[length++] = char(0xC0 | (c >> 6));
        encoded[length++] = char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        encoded[length++] = char(0xE0 | (c >> 12));
        encoded[length++] = char(0x80 | ((c >> 6) & 0x3F));
        encoded[length++] = char(0x80 | (c & 0x3F));
    } else {
        encoded[length++] = char(0xF0 | (c >> 18));
        encoded[length++] = char(0x80 | ((c >> 12) & 0x3F));
        encoded[length++] = char(0x80 | ((c >> 6) & 0x3F));
        encoded[length++] = char(0x80 | (c & 0x3F));
    }
    buffer.append(encoded, length);
}

// QString::fromUtf8 drops a byte-order mark at the start of what it is given, which would eat a
// U+FEFF that opens a string or a line. Invalid sequences become U+FFFD.
QString decodeUtf8(const uchar *bytes, qsizetype length)
{
    const auto *chars = reinterpret_cast<const char *>(bytes);
    if (length < 3 || std::memcmp(chars, "\xEF\xBB\xBF", 3) != 0)
        return QString::fromUtf8(chars, length);
    // Stateless keeps calls independent of each other, and ConvertInitialBom keeps a leading
    // U+FEFF as a character.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(QByteArrayView(chars, length));
}

int hexDigitValue(uchar byte)
{
    if (byte >= '0' && byte <= '9')
        return byte - '0';
    if (byte >= 'a' && byte <= 'f')
        return byte - 'a' + 10;
    if (byte >= 'A' && byte <= 'F')
        return byte - 'A' + 10;
    return -1;
}

bool isDigit(uchar byte)
{
    return byte >= '0' && byte <= '9';
}

class Parser final
{
public:
    explicit Parser(QByteArrayView bytes)
        : m_bytes(reinterpret_cast<const uchar *>(bytes.data()))
        , m_size(bytes.size())
    {
    }

    Expected<JSONValue, JSONParseError> run()
    {
        // A byte-order mark at the very start of the document is skipped rather than parsed as
        // content.
        if (m_size >= 3 && std::memcmp(m_bytes, "\xEF\xBB\xBF", 3) == 0)
            m_index = 3;
        skipWhitespace();
        JSONValue value;
        // Every false return passes through fail(), so m_error is always set here.
        if (!parseValue(value))
            return Unexpected{std::move(*m_error)};
        skipWhitespace();
        if (!atEnd()) {
            // A second value after a complete one, as in "1 2", fails at the position of the
            // second value.
            fail(tr("Contenuto inatteso dopo la fine del JSON"));
            return Unexpected{std::move(*m_error)};
        }
        return value;
    }

    // Whether the parse failed only because the bytes ran out.
    bool ranOut() const { return m_ranOut; }

private:
    bool atEnd() const { return m_index >= m_size; }
    uchar current() const { return m_bytes[m_index]; }

    void skipWhitespace()
    {
        while (m_index < m_size) {
            const uchar byte = m_bytes[m_index];
            if (byte != ' ' && byte != '\t' && byte != '\n' && byte != '\r')
                return;
            ++m_index;
        }
    }

    bool parseValue(JSONValue &out)
    {
        if (atEnd())
            return fail(tr("Fine inattesa del testo"));
        // The literal cases assign out before checking the spelling; if the check fails, run()
        // returns the error and out is discarded.
        switch (current()) {
        case '"': {
            QString text;
            if (!parseString(text))
                return false;
            out = JSONValue::fromString(std::move(text));
            return true;
        }
        case '[':
            return parseArray(out);
        case '{':
            return parseObject(out);
        case 't':
            out = JSONValue::fromBool(true);
            return expectLiteral("true");
        case 'f':
            out = JSONValue::fromBool(false);
            return expectLiteral("false");
        case 'n':
            out = JSONValue::null();
            return expectLiteral("null");
        default:
            // Only '-' or a digit starts a number, so a leading '+' or '.' is reported as an
            // unexpected character.
            if (current() == '-' || isDigit(current()))
                return parseNumber(out);
            return fail(tr("Carattere inatteso «%1»").arg(characterAtIndex()));
        }
    }

    // The first user-perceived character of the (at most four) bytes at the current position.
    QString characterAtIndex() const
    {
        // Four bytes is the longest UTF-8 sequence. A cluster longer than that is cut to what
        // those bytes decode to.
        const qsizetype length = std::min<qsizetype>(4, m_size - m_index);
        const QString decoded = decodeUtf8(m_bytes + m_index, length);
        return decoded.left(GraphemeClusters::prefixLength(decoded, 1));
    }

    bool enterContainer()
    {
        // Depth is counted on entry and decremented in closeContainer(). After a failure no
        // decrement is needed, because the whole parse stops.
        if (++m_depth > JSONParser::maximumDepth)
            return fail(tr("Annidamento troppo profondo"));
        return true;
    }

    // Steps over the opening bracket and the whitespace after it; isEmpty tells whether the
    // closing bracket follows at once (the index then rests on it).
    bool openContainer(uchar closing, bool &isEmpty)
    {
        if (!enterContainer())
            return false;
        ++m_index;
        skipWhitespace();
        // At the end of the bytes isEmpty is false, so the loop reports the missing key or value,
        // and fail() marks the error as ran out.
        isEmpty = !atEnd() && current() == closing;
        return true;
    }

    // Entered on the closing bracket.
    void closeContainer()
    {
        ++m_index;
        --m_depth;
    }

    bool parseObject(JSONValue &out)
    {
        bool isEmpty = false;
        if (!openContainer('}', isEmpty))
            return false;
        std::vector<JSONMember> members;
        while (!isEmpty) {
            // A trailing comma such as {"a":1,} fails here, because the comma branch below skips
            // whitespace and then finds '}' where a key should be.
            if (atEnd() || current() != '"')
                return fail(tr("Attesa una chiave tra virgolette"));
            JSONMember member;
            if (!parseKey(member.key))
                return false;
            skipWhitespace();
            if (atEnd() || current() != ':')
                return fail(tr("Attesi i due punti «:»"));
            ++m_index;
            skipWhitespace();
            if (!parseValue(member.value))
                return false;
            // Repeated keys are kept as separate members in input order.
            members.push_back(std::move(member));
            skipWhitespace();
            if (atEnd() || (current() != ',' && current() != '}'))
                return fail(tr("Attesa «,» oppure «}»"));
            // The break leaves the index on '}' for closeContainer(); a ',' is stepped over and
            // the loop reads the next key.
            if (current() == '}')
                break;
            ++m_index;
            skipWhitespace();
        }
        closeContainer();
        out = JSONValue::fromObject(std::move(members));
        return true;
    }

    bool parseArray(JSONValue &out)
    {
        bool isEmpty = false;
        if (!openContainer(']', isEmpty))
            return false;
        std::vector<JSONValue> elements;
        while (!isEmpty) {
            // This skip is needed after the ',' that the end of the loop stepped over. A trailing
            // comma, as in [1,], reaches parseValue() on ']' and fails there.
            skipWhitespace();
            JSONValue element;
            if (!parseValue(element))
                return false;
            elements.push_back(std::move(element));
            skipWhitespace();
            if (atEnd() || (current() != ',' && current() != ']'))
                return fail(tr("Attesa «,» oppure «]»"));
            if (current() == ']')
                break;
            ++m_index;
        }
        closeContainer();
        out = JSONValue::fromArray(std::move(elements));
        return true;
    }

    // Keys repeat from record to record: a short key without escapes that was just seen is
    // shared (implicitly) instead of being decoded and stored again.
    bool parseKey(QString &out)
    {
        // The scan covers at most maximumSharedKeyLength + 1 bytes. Reaching the limit, an escape,
        // a control byte or the end of the input hands the key to parseString(), so only keys of
        // up to 64 plain bytes are shared.
        const qsizetype start = m_index + 1;
        const qsizetype limit = std::min(m_size, start + maximumSharedKeyLength + 1);
        qsizetype end = start;
        while (end < limit && m_bytes[end] != '"' && m_bytes[end] != '\\' && m_bytes[end] >= 0x20)
            ++end;
        if (end == limit || m_bytes[end] != '"')
            return parseString(out);
        const QByteArrayView bytes(reinterpret_cast<const char *>(m_bytes + start), end - start);
        // A 64-slot table indexed by hash: a different key with the same hash simply replaces the
        // slot, and a match returns the earlier QString.
        SharedKey &slot = m_sharedKeys[qHash(bytes) % m_sharedKeys.size()];
        if (slot.bytes != bytes) {
            if (!parseString(out))
                return false;
            slot = {bytes.toByteArray(), out};
            return true;
        }
        out = slot.key;
        // This steps past the closing quote, the same position parseString() would leave.
        m_index = end + 1;
        return true;
    }

    bool parseString(QString &out)
    {
        ++m_index; // the opening quote
        // buffer is used only once an escape appears; a string without escapes is decoded straight
        // from the input. Example: a\nb appends run "a", then the line feed from the escape, then
        // run "b" at the closing quote.
        QByteArray buffer;
        bool escaped = false;
        qsizetype runStart = m_index;
        while (true) {
            while (m_index < m_size) {
                const uchar byte = m_bytes[m_index];
                // Bytes from 0x80 up pass here; invalid UTF-8 among them becomes U+FFFD when the
                // string is decoded.
                if (byte == '"' || byte == '\\' || byte < 0x20)
                    break;
                ++m_index;
            }
            if (atEnd())
                return fail(tr("Stringa non terminata"));
            const uchar byte = current();
            // A raw control byte, including a literal line feed, is rejected inside a string.
            if (byte < 0x20)
                return fail(tr("Carattere di controllo non ammesso in una stringa"));
            const char *run = reinterpret_cast<const char *>(m_bytes + runStart);
            if (byte == '"') {
                if (escaped) {
                    buffer.append(run, m_index - runStart);
                    out = decodeUtf8(reinterpret_cast<const uchar *>(buffer.constData()), buffer.size());
                } else {
                    out = decodeUtf8(m_bytes + runStart, m_index - runStart);
                }
                ++m_index;
                return true;
            }
            buffer.append(run, m_index - runStart);
            escaped = true;
            if (!appendEscape(buffer))
                return false;
            // appendEscape() leaves the index on the escape's last byte, so this step moves past
            // it and the next run starts there.
            ++m_index;
            runStart = m_index;
        }
    }

    // Entered on the backslash; leaves the index on the escape's last byte.
    bool appendEscape(QByteArray &buffer)
    {
        ++m_index;
        if (atEnd())
            return fail(tr("Stringa non terminata"));
        switch (current()) {
        case '"':
        case '/':
        case '\\':
            buffer.append(char(current()));
            return true;
        case 'b':
            buffer.append('\b');
            return true;
        case 'f':
            buffer.append('\f');
            return true;
        case 'n':
            buffer.append('\n');
            return true;
        case 'r':
            buffer.append('\r');
            return true;
        case 't':
            buffer.append('\t');
            return true;
        case 'u': {
            char32_t scalar = 0;
            if (!parseUnicodeEscape(scalar))
                return false;
            appendUtf8(buffer, scalar);
            return true;
        }
        default:
            return fail(tr("Sequenza di escape non valida"));
        }
    }

    // Entered on the `u`; leaves the index on the last digit of what it consumed.
    bool parseUnicodeEscape(char32_t &scalar)
    {
        char16_t first = 0;
        if (!readHex4(first))
            return false;
        // A non-surrogate value, including U+0000, is used as it is.
        if (!QChar::isSurrogate(first)) {
            scalar = first;
            return true;
        }
        scalar = QChar::ReplacementCharacter;
        if (QChar::isLowSurrogate(first) || m_index + 2 >= m_size || m_bytes[m_index + 1] != '\\'
            || m_bytes[m_index + 2] != 'u') {
            return true;
        }
        const qsizetype firstEnd = m_index;
        // This moves the index onto the second escape's 'u', where readHex4() expects to start.
        m_index += 2;
        char16_t second = 0;
        // A malformed second escape fails the whole string.
        if (!readHex4(second))
            return false;
        if (QChar::isLowSurrogate(second)) {
            scalar = QChar::surrogateToUcs4(first, second);
            return true;
        }
        // Not the low half of a pair: the high half alone is the replacement character, and the
        // second escape is read again on its own instead of being swallowed with it.
        m_index = firstEnd;
        return true;
    }

    // Entered on the `u`; leaves the index on the last of the four digits.
    bool readHex4(char16_t &value)
    {
        if (m_size - m_index - 1 < 4) {
            m_ranOut = std::all_of(m_bytes + m_index + 1, m_bytes + m_size, [](uchar byte) { return hexDigitValue(byte) >= 0; });
            return fail(tr("Escape \\u incompleto"));
        }
        int result = 0;
        for (int i = 1; i <= 4; ++i) {
            const int digit = hexDigitValue(m_bytes[m_index + i]);
            if (digit < 0)
                return fail(tr("Escape \\u non valido"));
            result = result * 16 + digit;
        }
        m_index += 4;
        value = char16_t(result);
        return true;
    }

    void skipDigits()
    {
        while (m_index < m_size && isDigit(m_bytes[m_index]))
            ++m_index;
    }

    bool parseNumber(JSONValue &out)
    {
        const qsizetype start = m_index;
        if (current() == '-')
            ++m_index;
        if (atEnd() || !isDigit(current()))
            return fail(tr("Numero non valido"));
        // A leading zero takes exactly one digit, so in 01 the '1' is left over and fails in the
        // caller as unexpected content or a missing ',' separator.
        if (current() == '0')
            ++m_index;
        else
            skipDigits();
        if (!atEnd() && current() == '.') {
            ++m_index;
            if (atEnd() || !isDigit(current()))
                return fail(tr("Numero non valido"));
            skipDigits();
        }
        if (!atEnd() && (current() == 'e' || current() == 'E')) {
            ++m_index;
            if (!atEnd() && (current() == '+' || current() == '-'))
                ++m_index;
            if (atEnd() || !isDigit(current()))
                return fail(tr("Esponente non valido"));
            skipDigits();
        }
        // The lexeme is kept as text, so 1.50 and 1e2 are written back unchanged. Latin-1 decoding
        // is exact because a number holds only ASCII bytes.
        out = JSONValue::fromNumber(QString::fromLatin1(reinterpret_cast<const char *>(m_bytes + start), m_index - start));
        return true;
    }

    bool expectLiteral(const char *literal)
    {
        const qsizetype length = qsizetype(std::strlen(literal));
        if (m_size - m_index < length) {
            // Input that ends inside a literal counts as ran out only if the bytes present match
            // its beginning: "tr" does, "tx" does not.
            m_ranOut = std::memcmp(m_bytes + m_index, literal, size_t(m_size - m_index)) == 0;
            return fail(tr("Valore non valido, atteso «%1»").arg(QLatin1StringView(literal)));
        }
        if (std::memcmp(m_bytes + m_index, literal, size_t(length)) != 0)
            return fail(tr("Valore non valido, atteso «%1»").arg(QLatin1StringView(literal)));
        m_index += length;
        return true;
    }

    bool fail(const QString &message)
    {
        // The flag also becomes true for any failure at the end of the bytes, such as [1, or an
        // unterminated string. Once set, it stays set.
        m_ranOut = m_ranOut || m_index >= m_size;
        const qsizetype position = std::min(m_index, m_size);
        const uchar *lineStart = m_bytes;
        qsizetype line = 1;
        // Only line feeds start a new line, found with memchr up to the error position; a carriage
        // return counts as column text.
        for (const uchar *p = m_bytes, *end = m_bytes + position; p < end; ++p) {
            p = static_cast<const uchar *>(std::memchr(p, '\n', size_t(end - p)));
            if (!p)
                break;
            ++line;
            lineStart = p + 1;
        }
        const qsizetype lineLength = m_bytes + position - lineStart;
        // A pure ASCII line uses its byte count; otherwise the line is decoded and its grapheme
        // clusters are counted. Example: an error after "ab" on its line is at column 3.
        const bool ascii = std::all_of(lineStart, lineStart + lineLength, [](uchar b) { return b < 0x80; });
        const qsizetype column = 1
            + (ascii ? lineLength
                     : GraphemeClusters::count(decodeUtf8(lineStart, lineLength)));
        m_error = JSONParseError{message, line, column};
        return false;
    }

    static constexpr qsizetype maximumSharedKeyLength = 64;
    struct SharedKey
    {
        QByteArray bytes;
        QString key;
    };

    const uchar *m_bytes;
    qsizetype m_size;
    // Empty slots hold default values, and each one is filled the first time a key hashes to it.
    std::array<SharedKey, 64> m_sharedKeys;
    qsizetype m_index = 0;
    int m_depth = 0;
    std::optional<JSONParseError> m_error;
    bool m_ranOut = false;
};

} // namespace

Expected<JSONValue, JSONParseError> JSONParser::parse(QStringView text)
{
    // Lone surrogates reach the parser as U+FFFD, not the "?" that toUtf8() would write.
    return parseUtf8(utf8WithReplacement(text));
}

Expected<JSONValue, JSONParseError> JSONParser::parseUtf8(QByteArrayView utf8)
{
    return Parser(utf8).run();
}

bool JSONParser::opensValue(QStringView head)
{
    const QByteArray bytes = utf8WithReplacement(head);
    Parser parser(bytes);
    // The result is true only when the parse fails and the failure came from running out of input.
    // A complete value gives false, and so does any text with a fault before its end. Example:
    // {"a": [1 gives true, {] gives false.
    return !parser.run() && parser.ranOut();
}
