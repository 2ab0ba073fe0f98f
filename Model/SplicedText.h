#pragma once

// A text told as stretches of other strings, shared rather than copied: an edit inside a paste of
// megabytes keeps the pasted string and cuts it where the edit falls, so that a key typed in or
// beside it costs the key, not a copy of the paste. Short stretches are joined into a string of
// their own as they meet, so that typing on grows one stretch instead of adding one per key.
// Putting the whole text together is left to whoever needs it whole (a save, on its own thread).

#include <QList>
#include <QString>
#include <QStringView>
#include <algorithm>

class SplicedText final
{
public:
    SplicedText() = default;
    // A whole string, shared (implicit: a string is a spliced text of one stretch).
    SplicedText(QString text);

    qsizetype size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }
    char16_t at(qsizetype position) const;
    char16_t back() const { return at(m_size - 1); }
    // The units [position, position + count), sharing the strings they are in.
    SplicedText sliced(qsizetype position, qsizetype count) const;
    SplicedText sliced(qsizetype position) const { return sliced(position, m_size - position); }
    SplicedText first(qsizetype count) const { return sliced(0, count); }
    void append(const SplicedText &text);
    SplicedText &operator+=(const SplicedText &text)
    {
        append(text);
        return *this;
    }
    friend SplicedText operator+(SplicedText left, const SplicedText &right)
    {
        left.append(right);
        return left;
    }
    // The units [position, position + removed) replaced by added.
    void replace(qsizetype position, qsizetype removed, const SplicedText &added);
    // The first position from `from` on whose unit matches; -1 when none does.
    template<typename Match>
    qsizetype indexOf(Match match, qsizetype from = 0) const
    {
        qsizetype start = 0;
        for (const Stretch &stretch : m_stretches) {
            const QStringView view = stretch.view();
            for (qsizetype i = std::max<qsizetype>(from - start, 0); i < view.size(); ++i) {
                if (match(view[i].unicode()))
                    return start + i;
            }
            start += view.size();
        }
        return -1;
    }
    // Calls visit with each stretch in order.
    template<typename Visit>
    void forEachStretch(Visit visit) const
    {
        for (const Stretch &stretch : m_stretches)
            visit(stretch.view());
    }
    void appendTo(QString &text) const;
    // The whole text; a single whole string is handed out as it is, shared.
    QString toString() const;

private:
    struct Stretch
    {
        QString text;
        qsizetype from = 0;
        qsizetype size = 0;
        QStringView view() const { return QStringView(text).sliced(from, size); }
    };
    void appendStretch(const Stretch &stretch);

    // Stretches shorter than this are copied to join their neighbour: a key's worth of copying,
    // which keeps the stretches few however long the typing goes on.
    static constexpr qsizetype joinLength = 256;

    QList<Stretch> m_stretches;
    qsizetype m_size = 0;
};
