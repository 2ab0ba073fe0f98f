/*
 * Turns one block's inline text into a list of styled, possibly linked runs in two passes over a
 * vector of nodes. run() scans the text once, buffering plain characters and flushing them into a
 * text node whenever a code span, autolink, delimiter run or bracket needs its own node. Delimiter
 * nodes are also chained by index into a doubly linked list. A closing bracket with an inline
 * target resolves the emphasis inside the brackets, and the end of the text resolves the rest.
 * Resolving only records per node how many styles open and close there; output() replays those
 * counts together with the current link target.
 */
#include "MarkdownInlineParser.h"

#include <QHash>
#include <algorithm>
#include <array>
#include <optional>
#include <vector>

namespace {

bool isAsciiPunctuation(char16_t c)
{
    // The four ranges are the printable ASCII characters that are neither letters, digits nor
    // space.
    return (c >= u'!' && c <= u'/') || (c >= u':' && c <= u'@') || (c >= u'[' && c <= u'`')
           || (c >= u'{' && c <= u'~');
}

// CommonMark's Unicode punctuation: the P and S general categories.
bool isPunctuation(char32_t c)
{
    // ASCII goes through the ranges above and never reaches the Unicode category lookup.
    if (c < 0x80)
        return isAsciiPunctuation(char16_t(c));
    switch (QChar::category(c)) {
    case QChar::Punctuation_Connector:
    case QChar::Punctuation_Dash:
    case QChar::Punctuation_Open:
    case QChar::Punctuation_Close:
    case QChar::Punctuation_InitialQuote:
    case QChar::Punctuation_FinalQuote:
    case QChar::Punctuation_Other:
    case QChar::Symbol_Math:
    case QChar::Symbol_Currency:
    case QChar::Symbol_Modifier:
    case QChar::Symbol_Other:
        return true;
    default:
        return false;
    }
}

bool isWhitespace(char32_t c)
{
    return c == u'\t' || c == u'\n' || c == u'\f' || c == u'\r' || c == u' '
           || QChar::category(c) == QChar::Separator_Space;
}

// The code point ending just before position (a line break at the start of the text).
char32_t codePointBefore(QStringView text, qsizetype position)
{
    // The start of the text counts as a line break, so a run at position 0 is preceded by
    // whitespace and can be left-flanking.
    if (position <= 0)
        return u'\n';
    const QChar low = text[position - 1];
    // A low surrogate without its high half is returned as that single unit.
    if (low.isLowSurrogate() && position >= 2 && text[position - 2].isHighSurrogate())
        return QChar::surrogateToUcs4(text[position - 2], low);
    return low.unicode();
}

// The code point starting at position (a line break past the end).
char32_t codePointAt(QStringView text, qsizetype position)
{
    // Past the end likewise reads as a line break, making a run at the very end right-flanking
    // when what precedes it allows.
    if (position >= text.size())
        return u'\n';
    const QChar high = text[position];
    if (high.isHighSurrogate() && position + 1 < text.size() && text[position + 1].isLowSurrogate())
        return QChar::surrogateToUcs4(high, text[position + 1]);
    return high.unicode();
}

// The named character references people actually type; others stay as written.
const QHash<QString, char32_t> &namedEntities()
{
    static const QHash<QString, char32_t> entities = {
            {QStringLiteral("amp"), U'&'},      {QStringLiteral("lt"), U'<'},
            {QStringLiteral("gt"), U'>'},       {QStringLiteral("quot"), U'"'},
            {QStringLiteral("apos"), U'\''},    {QStringLiteral("nbsp"), U'\u00A0'},
            {QStringLiteral("copy"), U'\u00A9'}, {QStringLiteral("reg"), U'\u00AE'},
            {QStringLiteral("trade"), U'\u2122'}, {QStringLiteral("hellip"), U'\u2026'},
            {QStringLiteral("mdash"), U'\u2014'}, {QStringLiteral("ndash"), U'\u2013'},
            {QStringLiteral("laquo"), U'\u00AB'}, {QStringLiteral("raquo"), U'\u00BB'},
            {QStringLiteral("euro"), U'\u20AC'}, {QStringLiteral("deg"), U'\u00B0'},
            {QStringLiteral("times"), U'\u00D7'}, {QStringLiteral("middot"), U'\u00B7'},
    };
    // Lookup uses the exact name between '&' and ';', so case matters.
    return entities;
}

// A character reference at position ("&amp;", "&#233;", "&#xE9;"): its text and length.
std::optional<std::pair<QString, qsizetype>> entityAt(QStringView text, qsizetype position)
{
    // At most 33 characters after '&' are examined, and the scan stops at the first character that
    // is not a letter, digit or '#'. For "&amp;" at 0, end stops at 4, the name is "amp" and the
    // length is 5.
    qsizetype end = position + 1;
    const qsizetype limit = std::min(text.size(), position + 34);
    while (end < limit && text[end] != u';' && (text[end].isLetterOrNumber() || text[end] == u'#'))
        ++end;
    // Rejects a missing ';', a name that reaches the limit and the empty "&;".
    if (end >= limit || text[end] != u';' || end == position + 1)
        return std::nullopt;
    const QStringView name = text.sliced(position + 1, end - position - 1);
    const qsizetype length = end - position + 1;
    if (name.startsWith(u'#')) {
        // "x" or "X" selects hex; up to 6 hex or 7 decimal digits are accepted.
        const bool hex = name.size() > 1 && (name[1] == u'x' || name[1] == u'X');
        const QStringView digits = name.sliced(hex ? 2 : 1);
        if (digits.isEmpty() || digits.size() > (hex ? 6 : 7))
            return std::nullopt;
        bool ok = false;
        uint value = digits.toUInt(&ok, hex ? 16 : 10);
        if (!ok)
            return std::nullopt;
        // Zero, values above U+10FFFF and surrogate code points all become U+FFFD, so "&#0;"
        // yields the replacement character.
        if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            value = 0xFFFD;
        const char32_t codePoint = value;
        return std::pair{QString::fromUcs4(&codePoint, 1), length};
    }
    const auto found = namedEntities().constFind(name.toString());
    if (found == namedEntities().cend())
        return std::nullopt;
    const char32_t codePoint = *found;
    return std::pair{QString::fromUcs4(&codePoint, 1), length};
}

// "<scheme:...>" or "<local@domain>": the target, the label and the length with brackets.
struct Autolink
{
    QString target;
    QString label;
    qsizetype length = 0;
};

std::optional<Autolink> autolinkAt(QStringView text, qsizetype position)
{
    qsizetype end = position + 1;
    // The candidate ends at the first '>' and fails on '<', space or any control character before
    // it.
    while (end < text.size() && text[end] != u'>' && text[end] != u'<' && text[end] > u' ')
        ++end;
    if (end >= text.size() || text[end] != u'>')
        return std::nullopt;
    const QStringView inside = text.sliced(position + 1, end - position - 1);
    const qsizetype colon = inside.indexOf(u':');
    const auto isSchemeStart = [](QChar c) { return c.unicode() < 0x80 && c.isLetter(); };
    const auto isSchemeChar = [](QChar c) {
        return c.unicode() < 0x80 && (c.isLetterOrNumber() || c == u'+' || c == u'.' || c == u'-');
    };
    if (colon >= 2 && colon <= 32 && isSchemeStart(inside[0])
        && std::all_of(inside.begin() + 1, inside.begin() + colon, isSchemeChar)) {
        return Autolink{inside.toString(), inside.toString(), end - position + 1};
    }
    const qsizetype at = inside.indexOf(u'@');
    // Email form needs an '@' that is neither the first nor the last character.
    if (at <= 0 || at == inside.size() - 1)
        return std::nullopt;
    static const QString localSpecials = QStringLiteral(".!#$%&'*+/=?^_`{|}~-");
    for (qsizetype i = 0; i < inside.size(); ++i) {
        const QChar c = inside[i];
        const bool ascii = c.unicode() < 0x80 && c.isLetterOrNumber();
        // The local part allows ASCII letters, digits and the listed specials; the domain allows
        // ASCII letters, digits, '.' and '-'. indexOf finds the first '@', so a second one fails
        // in the domain.
        const bool ok = i < at ? (ascii || localSpecials.contains(c))
                               : i == at || ascii || c == u'.' || c == u'-';
        if (!ok)
            return std::nullopt;
    }
    // Only the target gains the "mailto:" prefix; the label shows the address as typed.
    return Autolink{QStringLiteral("mailto:") + inside.toString(), inside.toString(), end - position + 1};
}

// One piece of the text between the scan and the output.
struct Node
{
    // Text nodes also hold code spans and autolinks; brackets and delimiters turn into text on
    // output unless resolved away.
    enum class Kind : quint8 { text, delimiter, bracket, linkEnd };
    Kind kind = Kind::text;
    QString text;
    quint8 style = MarkdownInlineRun::plain; // code spans
    QString ownLink;                         // autolinks
    // Delimiter runs.
    char16_t delimiter = 0;
    // Characters of the run not yet used by a match; output prints this many.
    int count = 0;
    // The run length at scan time, kept for the multiple-of-3 rule and the opener search floors.
    int originalCount = 0;
    bool canOpen = false;
    bool canClose = false;
    // Indexes into m_nodes, -1 at either end; since nodes are appended in text order, a smaller
    // index lies earlier in the list.
    int previous = -1; // neighbours in the delimiter list
    int next = -1;
    // Whether the node is still in the delimiter list, which makes unlist repeatable.
    bool listed = false;
    // Brackets.
    bool isImage = false;
    // Cleared once an enclosing link has formed, so its later ']' stays text.
    bool active = true;
    // Emphasis closed before the node's own text and opened after it, per style slot.
    std::array<int, 3> closes{};
    std::array<int, 3> opens{};
    // A link starting after this node (its target) or ending before it.
    std::optional<QString> linkStart;
};

// Style slots of the delimiter characters.
int slotOf(char16_t delimiter, int used)
{
    // Tildes always use the strikethrough slot; '*' and '_' use strong when two characters are
    // matched together and emphasis for one, so "**a**" lands in slot 1.
    if (delimiter == u'~')
        return 2;
    return used >= 2 ? 1 : 0;
}

constexpr std::array<quint8, 3> slotStyles = {MarkdownInlineRun::emphasis, MarkdownInlineRun::strong,
                                              MarkdownInlineRun::strikethrough};

class Parser
{
public:
    // Backtick runs are indexed before scanning so each opening run finds its closer with a binary
    // search instead of a rescan. m_text is a view, so the text must outlive the parser.
    explicit Parser(QStringView text)
        : m_text(text)
    {
        indexBacktickRuns();
    }

    QList<MarkdownInlineRun> run()
    {
        qsizetype position = 0;
        const qsizetype length = m_text.size();
        while (position < length) {
            const QChar c = m_text[position];
            switch (c.unicode()) {
            case u'\\':
                position = backslash(position);
                break;
            case u'`':
                position = backticks(position);
                break;
            case u'*':
            case u'_':
            case u'~':
                position = delimiterRun(position);
                break;
            case u'!':
                // "![" opens an image bracket; a lone '!' is plain text.
                if (position + 1 < length && m_text[position + 1] == u'[') {
                    pushBracket(true);
                    position += 2;
                } else {
                    m_buffer += c;
                    ++position;
                }
                break;
            case u'[':
                pushBracket(false);
                ++position;
                break;
            case u']':
                position = closeBracket(position);
                break;
            case u'<':
                position = angle(position);
                break;
            case u'&':
                if (const auto entity = entityAt(m_text, position)) {
                    m_buffer += entity->first;
                    position += entity->second;
                } else {
                    m_buffer += c;
                    ++position;
                }
                break;
            default:
                m_buffer += c;
                ++position;
                break;
            }
        }
        // Pending text must become a node before the final emphasis pass and output.
        flush();
        processEmphasis(-1);
        return output();
    }

private:
    void indexBacktickRuns()
    {
        qsizetype i = 0;
        while (i < m_text.size()) {
            if (m_text[i] != u'`') {
                ++i;
                continue;
            }
            qsizetype end = i;
            while (end < m_text.size() && m_text[end] == u'`')
                ++end;
            // Maps run length to ascending start positions; "a``b`c``" gives 2 -> [1, 6] and 1 ->
            // [4].
            m_backtickRuns[end - i].push_back(i);
            i = end;
        }
    }

    void flush()
    {
        if (m_buffer.isEmpty())
            return;
        Node node;
        node.text = m_buffer;
        m_nodes.push_back(std::move(node));
        m_buffer.clear();
    }

    qsizetype backslash(qsizetype position)
    {
        if (position + 1 < m_text.size()) {
            const QChar next = m_text[position + 1];
            if (next.unicode() < 0x80 && isAsciiPunctuation(next.unicode())) {
                m_buffer += next;
                return position + 2;
            }
            // A hard line break: the line break is kept as written anyway.
            if (next == u'\n') {
                m_buffer += next;
                return position + 2;
            }
        }
        m_buffer += u'\\';
        return position + 1;
    }

    qsizetype backticks(qsizetype position)
    {
        qsizetype end = position;
        while (end < m_text.size() && m_text[end] == u'`')
            ++end;
        const qsizetype runLength = end - position;
        const auto runs = m_backtickRuns.constFind(runLength);
        std::optional<qsizetype> closer;
        if (runs != m_backtickRuns.cend()) {
            // Runs are maximal, so the first equal-length run starting at or after end is a
            // separate run and can close this one.
            const auto found = std::lower_bound(runs->begin(), runs->end(), end);
            if (found != runs->end())
                closer = *found;
        }
        if (!closer) {
            // With no closer the whole run is literal text, not a single backtick.
            m_buffer += m_text.sliced(position, runLength);
            return end;
        }
        QString content = m_text.sliced(end, *closer - end).toString();
        // Line breaks become spaces, then one space is stripped from each end when both ends have
        // one and the content is not all spaces, so the content " `a` " becomes "`a`".
        content.replace(u'\n', u' ');
        if (content.size() >= 2 && content.front() == u' ' && content.back() == u' '
            && content.count(u' ') != content.size())
            content = content.sliced(1, content.size() - 2);
        flush();
        Node node;
        node.text = content;
        node.style = MarkdownInlineRun::code;
        m_nodes.push_back(std::move(node));
        return *closer + runLength;
    }

    qsizetype delimiterRun(qsizetype position)
    {
        const char16_t delimiter = m_text[position].unicode();
        qsizetype end = position;
        while (end < m_text.size() && m_text[end] == delimiter)
            ++end;
        const qsizetype count = end - position;
        // Strikethrough takes one or two tildes; a longer run is text.
        if (delimiter == u'~' && count > 2) {
            m_buffer += m_text.sliced(position, count);
            return end;
        }
        const char32_t before = codePointBefore(m_text, position);
        const char32_t after = codePointAt(m_text, end);
        // For "a*b" and "a_b" both flags hold; '*' may then open and close, while '_' may do
        // neither because neither neighbour is punctuation, which keeps intraword underscores
        // literal.
        const bool leftFlanking =
                !isWhitespace(after) && (!isPunctuation(after) || isWhitespace(before) || isPunctuation(before));
        const bool rightFlanking =
                !isWhitespace(before) && (!isPunctuation(before) || isWhitespace(after) || isPunctuation(after));
        flush();
        Node node;
        node.kind = Node::Kind::delimiter;
        node.delimiter = delimiter;
        // Capped at one million so the count fits an int; the extra characters are buffered and
        // flushed after the node.
        node.count = node.originalCount = int(std::min<qsizetype>(count, 1'000'000));
        if (delimiter == u'_') {
            node.canOpen = leftFlanking && (!rightFlanking || isPunctuation(before));
            node.canClose = rightFlanking && (!leftFlanking || isPunctuation(after));
        } else {
            node.canOpen = leftFlanking;
            node.canClose = rightFlanking;
        }
        // Runs longer than the node can count stay text beyond it.
        if (count > node.count)
            m_buffer += m_text.sliced(position + node.count, count - node.count);
        // The node's index is the one it will get once pushed.
        appendDelimiter(int(m_nodes.size()), node);
        m_nodes.push_back(std::move(node));
        flush();
        return end;
    }

    void appendDelimiter(int index, Node &node)
    {
        // Appends at the tail, keeping the list in text order.
        node.previous = m_lastDelimiter;
        node.next = -1;
        node.listed = true;
        if (m_lastDelimiter >= 0)
            m_nodes[m_lastDelimiter].next = index;
        m_lastDelimiter = index;
    }

    // Removes in constant time and moves the tail back when the last delimiter leaves.
    void unlist(int index)
    {
        Node &node = m_nodes[index];
        if (!node.listed)
            return;
        if (node.previous >= 0)
            m_nodes[node.previous].next = node.next;
        if (node.next >= 0)
            m_nodes[node.next].previous = node.previous;
        else
            m_lastDelimiter = node.previous;
        node.listed = false;
    }

    void pushBracket(bool image)
    {
        flush();
        Node node;
        node.kind = Node::Kind::bracket;
        node.isImage = image;
        // The bracket text stays literal unless a link or image forms and clears it.
        node.text = image ? QStringLiteral("![") : QStringLiteral("[");
        m_brackets.push_back(int(m_nodes.size()));
        m_nodes.push_back(std::move(node));
    }

    qsizetype closeBracket(qsizetype position)
    {
        // A ']' with no opener is text.
        if (m_brackets.empty()) {
            m_buffer += u']';
            return position + 1;
        }
        const int opener = m_brackets.back();
        // The opener is popped whatever follows, so a failed ']' also leaves its '[' as text.
        m_brackets.pop_back();
        if (!m_nodes[opener].active) {
            m_buffer += u']';
            return position + 1;
        }
        QString target;
        // Only an inline "(...)" right after ']' forms a link; anything else leaves both brackets
        // as text.
        const qsizetype end = inlineLinkEnd(position + 1, target);
        if (end < 0) {
            m_buffer += u']';
            return position + 1;
        }
        flush();
        // Resolving emphasis inside the brackets first keeps any pair from crossing the link's
        // edges.
        processEmphasis(opener);
        Node &open = m_nodes[opener];
        open.text.clear();
        // For an image only the brackets and target are dropped; the alt text stays as plain runs
        // with no link.
        if (!open.isImage) {
            open.linkStart = target;
            Node close;
            close.kind = Node::Kind::linkEnd;
            // Pushed after every inner node, so output clears the target exactly at the link's
            // end.
            m_nodes.push_back(std::move(close));
            // Links do not contain links.
            for (const int earlier : m_brackets) {
                if (!m_nodes[earlier].isImage)
                    m_nodes[earlier].active = false;
            }
        }
        return end;
    }

    // The end of "(target "title")" starting at position, or -1; target receives the target.
    qsizetype inlineLinkEnd(qsizetype position, QString &target) const
    {
        // Angle form: no line break or '<' inside, and a backslash before ASCII punctuation keeps
        // just the punctuation.
        const qsizetype length = m_text.size();
        if (position >= length || m_text[position] != u'(')
            return -1;
        qsizetype p = skipSpace(position + 1);
        target.clear();
        if (p < length && m_text[p] == u'<') {
            ++p;
            while (p < length && m_text[p] != u'>') {
                const QChar c = m_text[p];
                if (c == u'\n' || c == u'<')
                    return -1;
                if (c == u'\\' && p + 1 < length && isAsciiPunctuation(m_text[p + 1].unicode())) {
                    target += m_text[p + 1];
                    p += 2;
                    continue;
                }
                target += c;
                ++p;
            }
            if (p >= length)
                return -1;
            ++p;
        } else {
            // Bare form: stops at space, control characters or an unbalanced ')', and fails when
            // nesting goes past the configured limit or stays open.
            int depth = 0;
            while (p < length) {
                const QChar c = m_text[p];
                if (c == u'\\' && p + 1 < length && isAsciiPunctuation(m_text[p + 1].unicode())) {
                    target += m_text[p + 1];
                    p += 2;
                    continue;
                }
                if (c == u'(') {
                    if (++depth > MarkdownInlineParser::maxDestinationParentheses)
                        return -1;
                } else if (c == u')') {
                    if (depth == 0)
                        break;
                    --depth;
                } else if (c.unicode() <= u' ') {
                    break;
                }
                target += c;
                ++p;
            }
            if (depth != 0)
                return -1;
        }
        const qsizetype afterTarget = p;
        p = skipSpace(p);
        // A title needs whitespace between it and the target, and is skipped rather than kept. For
        // "(b \"c\")" the target is "b" and the result is the index after ')'.
        if (p < length && p > afterTarget && (m_text[p] == u'"' || m_text[p] == u'\'' || m_text[p] == u'(')) {
            const QChar closer = m_text[p] == u'(' ? QChar(u')') : m_text[p];
            ++p;
            while (p < length && m_text[p] != closer) {
                if (m_text[p] == u'\\' && p + 1 < length)
                    ++p;
                ++p;
            }
            if (p >= length)
                return -1;
            p = skipSpace(p + 1);
        }
        if (p >= length || m_text[p] != u')')
            return -1;
        return p + 1;
    }

    qsizetype skipSpace(qsizetype position) const
    {
        // Skips spaces and tabs and at most one line break, so " \n \n" stops at the second '\n'.
        bool lineBreak = false;
        while (position < m_text.size()) {
            const QChar c = m_text[position];
            if (c == u'\n') {
                if (lineBreak)
                    break;
                lineBreak = true;
            } else if (c != u' ' && c != u'\t') {
                break;
            }
            ++position;
        }
        return position;
    }

    qsizetype angle(qsizetype position)
    {
        // The autolink node carries its own target, which output prefers over any enclosing link.
        if (const std::optional<Autolink> link = autolinkAt(m_text, position)) {
            flush();
            Node node;
            node.text = link->label;
            node.ownLink = link->target;
            m_nodes.push_back(std::move(node));
            return position + link->length;
        }
        // Other '<' characters stay as text.
        m_buffer += u'<';
        return position + 1;
    }

    // CommonMark's "process emphasis" over the delimiters after node bottom (-1: all).
    void processEmphasis(int bottom)
    {
        // Per delimiter kind, closer length mod 3 and whether the closer can open: below this
        // node no opener was found before, so the search never walks the same stretch twice.
        std::array<std::array<std::array<int, 2>, 3>, 3> openersBottom;
        for (auto &byLength : openersBottom)
            for (auto &byOpen : byLength)
                byOpen.fill(bottom);

        // bottom is -1 for the whole text or the bracket opener's index, below every delimiter
        // inside the brackets.
        int current = firstDelimiterAfter(bottom);
        while (current >= 0) {
            Node *closer = &m_nodes[current];
            // Non-closers are skipped here but stay listed for later closers to match.
            if (!closer->canClose) {
                current = closer->next;
                continue;
            }
            const int kind = closer->delimiter == u'*' ? 0 : closer->delimiter == u'_' ? 1 : 2;
            // Walking back stops at this class's floor as well as at bottom; comparing indexes is
            // valid because list order is index order.
            int &floor = openersBottom[kind][closer->originalCount % 3][closer->canOpen ? 1 : 0];
            int opener = closer->previous;
            while (opener > floor && opener > bottom) {
                const Node &candidate = m_nodes[opener];
                if (candidate.delimiter == closer->delimiter && candidate.canOpen && matches(candidate, *closer))
                    break;
                opener = candidate.previous;
            }
            if (opener > floor && opener > bottom) {
                Node &open = m_nodes[opener];
                // Tildes consume the whole closer, which matches() made equal to the opener.
                // Otherwise two characters are used when both sides have two, so "***a***" first
                // matches 2 as strong, leaves 1 on each side, and the same closer then matches
                // again for emphasis.
                const int used = closer->delimiter == u'~' ? closer->count
                                 : (open.count >= 2 && closer->count >= 2) ? 2
                                                                          : 1;
                const int slot = slotOf(closer->delimiter, used);
                open.count -= used;
                closer->count -= used;
                // The opener opens after its remaining characters and the closer closes before its
                // own, so in "**a*" the leftover '*' prints outside the emphasis.
                ++open.opens[slot];
                ++closer->closes[slot];
                // Delimiters between the pair can no longer match anything.
                for (int between = open.next; between >= 0 && between != current;) {
                    const int following = m_nodes[between].next;
                    unlist(between);
                    between = following;
                }
                if (open.count == 0)
                    unlist(opener);
                if (closer->count == 0) {
                    const int following = closer->next;
                    unlist(current);
                    current = following;
                }
            } else {
                // Later closers of this class start from here, since nothing below opened for this
                // one; a closer that cannot open is dropped as well.
                floor = closer->previous;
                const int following = closer->next;
                if (!closer->canOpen)
                    unlist(current);
                current = following;
            }
        }
        // What is left after the bottom is plain text now.
        for (int index = firstDelimiterAfter(bottom); index >= 0;) {
            const int following = m_nodes[index].next;
            unlist(index);
            index = following;
        }
    }

    static bool matches(const Node &opener, const Node &closer)
    {
        if (closer.delimiter == u'~')
            return opener.count == closer.count;
        // The "multiple of 3" rule: *foo**bar* is not foo, bar.
        if ((opener.canClose || closer.canOpen) && (opener.originalCount + closer.originalCount) % 3 == 0)
            return opener.originalCount % 3 == 0 && closer.originalCount % 3 == 0;
        return true;
    }

    int firstDelimiterAfter(int bottom) const
    {
        // Walks back from the tail; returns -1 when no delimiter lies after bottom.
        int index = m_lastDelimiter;
        int first = -1;
        while (index > bottom) {
            first = index;
            index = m_nodes[index].previous;
        }
        return first;
    }

    QList<MarkdownInlineRun> output() const
    {
        QList<MarkdownInlineRun> runs;
        std::array<int, 3> depth{};
        QString link;
        const auto style = [&depth] {
            quint8 flags = MarkdownInlineRun::plain;
            for (int slot = 0; slot < 3; ++slot) {
                if (depth[slot] > 0)
                    flags |= slotStyles[slot];
            }
            return flags;
        };
        const auto append = [&runs](const QString &text, quint8 flags, const QString &target) {
            if (text.isEmpty())
                return;
            // Adjacent text with the same style and link merges into one run; empty text, such as
            // cleared brackets and used-up delimiters, emits nothing.
            if (!runs.isEmpty() && runs.back().style == flags && runs.back().link == target)
                runs.back().text += text;
            else
                runs.append({text, flags, target});
        };
        for (const Node &node : m_nodes) {
            // Closes apply before the node's text and opens after it, matching how processEmphasis
            // recorded them.
            for (int slot = 0; slot < 3; ++slot)
                depth[slot] -= node.closes[slot];
            // The link-end node clears the target before anything at or after it is emitted.
            if (node.kind == Node::Kind::linkEnd)
                link.clear();
            const QString text = node.kind == Node::Kind::delimiter ? QString(node.count, QChar(node.delimiter))
                                                                    : node.text;
            append(text, style() | node.style, node.ownLink.isEmpty() ? link : node.ownLink);
            for (int slot = 0; slot < 3; ++slot)
                depth[slot] += node.opens[slot];
            // A link's target applies from the node after its opener.
            if (node.linkStart)
                link = *node.linkStart;
        }
        return runs;
    }

    QStringView m_text;
    QString m_buffer;
    // Nodes are never removed, so indexes held in the delimiter list and bracket stack stay valid.
    std::vector<Node> m_nodes;
    // Indexes of bracket openers not yet closed, innermost last.
    std::vector<int> m_brackets;
    int m_lastDelimiter = -1;
    // Keyed by backtick run length, each entry holds start positions in ascending order.
    QHash<qsizetype, std::vector<qsizetype>> m_backtickRuns;
};

} // namespace

namespace MarkdownInlineParser {

QList<MarkdownInlineRun> parse(QStringView text)
{
    // Each call builds a fresh parser, so no state carries over between texts.
    return Parser(text).run();
}

} // namespace MarkdownInlineParser
