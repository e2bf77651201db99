#pragma once

#include <QtGlobal>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace core {

// Runs file-system work on a thread of its own, in the order it is handed
// over, so that writing files overlaps the work that produces their bytes.
// The thread takes the queued jobs up once they hold a batch of memory, or
// on wait(): waking it for every small job would cost more than the job. The
// first job that throws stops the rest; its exception is raised again on the
// caller's thread by the next post() or wait().
class WriteBehind {
public:
    using Buffer = std::vector<char>;

    // Jobs holding at most maxQueuedBytes of memory wait at once.
    WriteBehind(qint64 batchBytes, qint64 maxQueuedBytes);
    // Drops the jobs not yet started and waits for the running one.
    ~WriteBehind();
    WriteBehind(const WriteBehind&) = delete;
    WriteBehind& operator=(const WriteBehind&) = delete;

    // An empty buffer for a job's data, one that an earlier job used when
    // there is one: filling it again costs no fresh memory.
    Buffer buffer();
    // Queue a job, the first with its data; both wait while the queue is
    // full.
    void post(Buffer data, std::function<void(const Buffer&)> job);
    void post(std::function<void()> job);
    // Waits until every job has run.
    void wait();

private:
    struct Job {
        std::function<void(const Buffer&)> run;
        Buffer data;
    };

    void work();
    bool hasWork() const;
    void throwFailure() const;

    const qint64 m_batchBytes;
    const qint64 m_maxQueuedBytes;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Job> m_jobs;
    std::vector<Buffer> m_spareBuffers;
    qint64 m_queuedBytes = 0;
    bool m_running = false;
    bool m_draining = false;
    bool m_stopping = false;
    std::exception_ptr m_failure;
    std::thread m_thread;
};

} // namespace core
