#pragma once

// What the editor puts on the clipboard, and on X11's primary selection, for a long selection:
// the selected stretch of a snapshot of the note's text taken when it was selected, put together
// only when a program (this one included) asks for it. Selecting all of a note of 32 MiB held the
// window for one to two seconds while the selection was read out of the text document at once,
// and X11 asks for the primary selection's text only when another program pastes it. The snapshot
// (NoteDocument::trackedSnapshot()) shares the text of the last save and copies only what was
// edited since, so later edits leave what was copied as it was. Plain text only is offered, as
// for any other selection of the editor.
//
// Another program's paste asks for UTF-8 bytes: making them of a text beyond ASCII on the main
// thread held the window for 0.7 s for 32 MiB. They are made on a worker as soon as the selection
// is made (a selection replaced before stops it), and SelectionTransfers hands them over on a
// thread of its own; a paste within this program that comes before they are ready waits for
// them. A copy of the selection just made (the primary selection's, then the clipboard's) shares
// the bytes already on their way.

#include "Model/NoteTextPatch.h"
#include "PreparedBytes.h"
#include "QuilloryCore/Text/TextRange.h"

#include <QMimeData>
#include <functional>
#include <memory>
#include <optional>

class QTextDocument;

class SelectionMimeData final : public QMimeData
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SelectionMimeData)

public:
    // range is in the positions of snapshot's text, which is source's at its current revision.
    SelectionMimeData(NoteTextPatch snapshot, TextRange range, const QTextDocument *source);
    ~SelectionMimeData() override;

    bool hasFormat(const QString &mimeType) const override;
    QStringList formats() const override;
    // The selection's UTF-8 bytes, for a thread that waits for them.
    std::shared_ptr<const PreparedBytes> utf8() const;
    // What puts the selection's text together, on any thread: putting 32 MiB together held the
    // window for a paste within this program.
    std::function<QString()> textMaker() const;
    // How many selections' texts were put together on the thread that asked for them, by any
    // instance (for tests).
    static quint64 textsPutTogether();

protected:
    QVariant retrieveData(const QString &mimeType, QMetaType type) const override;

private:
    struct Encoding;

    // Let go once the text is put together.
    mutable std::optional<NoteTextPatch> m_snapshot;
    TextRange m_range;
    mutable QString m_text;
    std::shared_ptr<Encoding> m_encoding;
};
