#pragma once

// A detail pane over a notes model of a temporary notes folder (see NotesStoreFixture), shown
// offscreen, with lookups of its controls by object name.

#include "NotesStoreFixture.h"
#include "Views/Detail/DetailView.h"
#include "Views/Detail/EditorView.h"
#include "Views/Detail/ZoomableTextView.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <memory>

class DetailViewFixture : public NotesStoreFixture
{
protected:
    void TearDown() override
    {
        // The pane goes before the model whose notes it shows.
        view.reset();
        NotesStoreFixture::TearDown();
    }

    DetailView &show()
    {
        view = std::make_unique<DetailView>(store.get(), settings.get());
        view->resize(700, 500);
        view->show();
        return *view;
    }

    void select(const QString &title)
    {
        NoteItem *item = note(title);
        ASSERT_NE(item, nullptr) << title.toStdString();
        store->setSelectedID(item->id());
    }

    // A note "Nota" holding fileText, shown, the caret at a position of its text.
    void showNote(const QByteArray &fileText, qsizetype caret)
    {
        writeNote(QStringLiteral("Nota.txt"), fileText);
        load();
        show();
        select(QStringLiteral("Nota"));
        textView()->selectClamped({caret, 0});
    }
    QByteArray noteOnDisk() const { return TestSupport::readFile(path(QStringLiteral("Nota.txt"))); }

    ZoomableTextView *textView() const
    {
        return static_cast<ZoomableTextView *>(view->currentTextView());
    }

    template<typename T = QWidget>
    T *child(const QString &name) const
    {
        return view->findChild<T *>(name);
    }

    QString labelText(const QString &name) const
    {
        const QLabel *label = child<QLabel>(name);
        return label ? label->text() : QStringLiteral("<none>");
    }

    // Shown within the pane (the pane itself is shown).
    bool isShown(const QString &name) const
    {
        const QWidget *widget = child(name);
        return widget && widget->isVisibleTo(view.get());
    }

    std::unique_ptr<DetailView> view;
};
