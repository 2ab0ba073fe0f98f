#pragma once

// Counting user-perceived characters (extended grapheme clusters) without segmenting more text
// than the answer needs: the segmenter is fed bounded windows that restart at a known cluster
// boundary, so looking at the head of a 32 MiB text costs the head, and counting a long line
// never builds a boundary table for all of it at once.

#include <QStringView>

namespace GraphemeClusters {

// The length in UTF-16 code units of the first `count` clusters of text (all of it when text
// has no more than `count` clusters).
qsizetype prefixLength(QStringView text, qsizetype count);

// The number of clusters in text.
qsizetype count(QStringView text);

// Whether a cluster boundary lies at position (0 and text.size() always are). Segments the
// text from its start up to a bounded window past position, never further.
bool isBoundary(QStringView text, qsizetype position);

} // namespace GraphemeClusters
