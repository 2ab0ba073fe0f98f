#pragma once

// A measuring aid for the hand-run start-up benchmark, never on in normal use: when the
// environment variable QUILLORY_STALL_PROBE names a file, a 1 ms timer on the main thread notes
// every turn of the event loop that came more than a few milliseconds late, with the time it
// came (milliseconds since the epoch), the gap, and the CPU time the main thread itself used in
// that gap. A long gap with little CPU was the machine's load; a long gap the main thread spent
// working is a stall of ours. The benchmark reads the file.

#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QTimer>

class StallProbe final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StallProbe)

public:
    // A running probe when the environment asks for one, else nothing.
    static StallProbe *startFromEnvironment(QObject *parent);

private:
    StallProbe(const QString &path, QObject *parent);
    void tick();

    QFile m_file;
    QTimer m_timer;
    QElapsedTimer m_wall;
    qint64 m_lastWall = 0;
    qint64 m_lastCpu = 0;
};
