#pragma once

// Destroys text documents that nothing shows, edits or reads any more on a thread of its own.
// Freeing a long note's text, its blocks and their layouts held the window for 50-140 ms (a note
// of 32 MiB of short lines); handing the document over takes well under a millisecond.
//
// The caller must have made sure that nothing on the main thread points at the document or its
// blocks any longer (views, cursors, layouts read by a view); its signals, and those of its
// children, are disconnected here, so nobody hears of its end. Documents still being destroyed
// when the application's event loop ends are waited for then, and those handed over after (the
// notes model goes after the loop) as the application object goes, before the fonts they share.

class QTextDocument;

class TextDocumentRetirement final
{
public:
    TextDocumentRetirement() = delete;

    // Takes the document (and its children, its layout among them) and destroys it off the main
    // thread. It must have no parent the caller keeps.
    static void retire(QTextDocument *document);
    // Waits until every document handed over so far is gone.
    static void waitForRetired();
};
