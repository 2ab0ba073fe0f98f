#pragma once

// The one object told of every change to a note before the note's own signals go out: the
// notes store, which keeps its indexes, sections and search results in step. A plain call, not
// a connection: ten thousand notes would otherwise spend a good part of the folder's load on
// making connections.

#include "NoteItem.h"

class NoteItemObserver
{
public:
    virtual void noteItemChanged(NoteItem *note, NoteItem::Change change) = 0;

protected:
    ~NoteItemObserver() = default;
};
