// Keys typed into a note of one long line while its text still arrives, played once it is all in:
// Ctrl+Home, "INIZIO", End, "FINE", Home, "H", as a user types them at once into a note shown at
// start. Through the notes model and the detail view, as in the application. Counters:
// replay_turn_cpu_ms (the main thread's CPU in the event-loop turn that plays the keys, or the
// most in one turn while they are played), per_key_ms (all the turns that play them, per key),
// longest_turn_cpu_ms (the most CPU in one turn from the first key until every key is in),
// arriving_turn_cpu_ms (the most in one turn while the text still arrives and is first shown).
// Built only with the widget library.
#if __has_include(<QApplication>) && __has_include("Views/Detail/ZoomableTextView.h")
#include "LongLineEditor.h"
#include "ThreadCpuTime.h"
#include "Model/NoteDocument.h"
#include "Views/Detail/ZoomableTextView.h"

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <vector>

namespace {

struct Key {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    QString text;
};

std::vector<Key> typedKeys()
{
    std::vector<Key> keys{{Qt::Key_Home, Qt::ControlModifier, {}}};
    const auto type = [&keys](QStringView word) {
        for (const QChar c : word)
            keys.push_back({Qt::Key(c.unicode()), Qt::ShiftModifier, QString(c)});
    };
    type(u"INIZIO");
    keys.push_back({Qt::Key_End, Qt::NoModifier, {}});
    type(u"FINE");
    keys.push_back({Qt::Key_Home, Qt::NoModifier, {}});
    type(u"H");
    return keys;
}

} // namespace

// Arg 0: the line's length in bytes (5 MB, 32 MiB); arg 1: lines wrapped (1) or not (0); arg 2:
// the find bar open on a word the line holds (1) or closed (0).
static void BM_HeldKeysReplayIntoLongLine(benchmark::State &state)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        state.SkipWithError("needs a QApplication");
        return;
    }
    LongLineFolder folder(state.range(0), state.range(1) == 1);
    const std::vector<Key> keys = typedKeys();
    double replayTurn = 0, perKey = 0, longestTurn = 0, arrivingTurn = 0;
    for (auto _ : state) {
        LongLineEditor editor(folder);
        if (state.range(2) == 1) {
            editor.find.show(false);
            editor.find.setQuery(QStringLiteral("attiva"));
        }
        NoteItem *big = editor.openLongNote();
        auto *text = qobject_cast<ZoomableTextView *>(editor.view.currentTextView());
        if (!text || !text->isHoldingKeys()) {
            state.SkipWithError("the note arrived at once");
            return;
        }
        for (const Key &key : keys) {
            QKeyEvent press(QEvent::KeyPress, key.key, key.modifiers, key.text);
            QApplication::sendEvent(text, &press);
        }
        qint64 lastCpu = threadCpuNs();
        qint64 longest = 0, replayMost = 0, replayTotal = 0, arrivingMost = 0;
        QEventLoop loop;
        QTimer probe;
        probe.setInterval(0);
        QObject::connect(&probe, &QTimer::timeout, &loop, [&] {
            const qint64 now = threadCpuNs();
            const qint64 turn = now - lastCpu;
            lastCpu = now;
            longest = std::max(longest, turn);
            if (big->builtDocument()->isComplete()) {
                replayMost = std::max(replayMost, turn);
                replayTotal += turn;
            } else {
                arrivingMost = std::max(arrivingMost, turn);
            }
            if (big->builtDocument()->isComplete() && !text->isHoldingKeys() && big->isDirty())
                loop.quit();
        });
        probe.start();
        loop.exec();
        replayTurn = std::max(replayTurn, replayMost / 1e6);
        perKey += replayTotal / 1e6 / double(keys.size());
        longestTurn = std::max(longestTurn, longest / 1e6);
        arrivingTurn = std::max(arrivingTurn, arrivingMost / 1e6);
    }
    state.counters["replay_turn_cpu_ms"] = replayTurn;
    state.counters["per_key_ms"] = perKey / double(state.iterations());
    state.counters["longest_turn_cpu_ms"] = longestTurn;
    state.counters["arriving_turn_cpu_ms"] = arrivingTurn;
}
BENCHMARK(BM_HeldKeysReplayIntoLongLine)
        ->Args({5'000'000, 0, 0})
        ->Args({5'000'000, 1, 0})
        ->Args({5'000'000, 0, 1})
        ->Args({33'554'432, 0, 0})
        ->Args({33'554'432, 1, 0})
        ->Args({33'554'432, 0, 1})
        ->Unit(benchmark::kMillisecond)
        ->Iterations(2);
#endif
