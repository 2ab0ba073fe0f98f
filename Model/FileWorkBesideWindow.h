#pragma once

// File work that a busy disk can stretch to a second (a new note's flush, an imported file's
// copy), run on the program's pool so that the window goes on meanwhile. Each job runs apart
// from the others (none cancels another, unlike BackgroundWork's own jobs) and hands its result
// back to the owner's thread. What a job leaves undone is a file half copied or not yet on the
// disk, so quitting waits for every job (finishAll()), and so does the helper's end.

#include "QuilloryCore/Support/BackgroundWork.h"

#include <algorithm>
#include <memory>
#include <vector>

class FileWorkBesideWindow final
{
    Q_DISABLE_COPY_MOVE(FileWorkBesideWindow)

public:
    explicit FileWorkBesideWindow(QObject *receiver);
    ~FileWorkBesideWindow();

    // Runs work(token) on a worker, then apply(result) on the receiver's thread.
    template<typename Work, typename Apply>
    void start(Work work, Apply apply)
    {
        m_jobs.erase(std::remove_if(m_jobs.begin(), m_jobs.end(),
                                    [](const std::unique_ptr<BackgroundWork> &job) { return !job->isRunning(); }),
                     m_jobs.end());
        m_jobs.push_back(std::make_unique<BackgroundWork>(m_receiver));
        m_jobs.back()->start(std::move(work), std::move(apply));
    }
    // Waits until every job has run and applies the results not yet applied, in the order the
    // jobs were started.
    void finishAll();

private:
    QObject *const m_receiver;
    std::vector<std::unique_ptr<BackgroundWork>> m_jobs;
};
