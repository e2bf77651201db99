/*
 * Runs queued file-system jobs on one worker thread, in posting order. post() adds a job with its
 * data under the mutex and blocks while the queued weight reaches the maximum. The worker sleeps
 * until the queued weight reaches a batch, or until wait() sets draining. After a job runs, the
 * worker returns its buffer to a spare list that buffer() hands out again. One condition variable
 * serves both sides. A caught exception is stored, clears the queue and is rethrown by the next
 * post() or wait().
 */
#include "core/archive/WriteBehind.h"

#include "core/support/Error.h"

namespace core {
namespace {

// The memory a job holds, counted as at least a page: a queue of jobs with
// little or no data must not grow without end either.
qint64 weight(const WriteBehind::Buffer& data) {
    // For example, a buffer with capacity 100 still weighs 4096, so with a 1 MiB batch, 256 such
    // jobs wake the worker.
    return qMax<qint64>(qint64(data.capacity()), 4096);
}

} // namespace

WriteBehind::WriteBehind(qint64 batchBytes, qint64 maxQueuedBytes)
    : m_batchBytes(batchBytes)
    , m_maxQueuedBytes(maxQueuedBytes) {
    try {
        // std::thread throws system_error when no thread can be started, and that error is
        // reported here as an Error.
        m_thread = std::thread(&WriteBehind::work, this);
    } catch (const std::system_error&) {
        throw Error(QStringLiteral("O sistema não permitiu iniciar a gravação dos arquivos "
                                   "(limite de processos ou de memória)."));
    }
}

WriteBehind::~WriteBehind() {
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
        // Queued jobs are dropped under the lock, so the worker leaves after at most the job
        // already running.
        m_jobs.clear();
    }
    m_changed.notify_all();
    m_thread.join();
}

WriteBehind::Buffer WriteBehind::buffer() {
    const std::lock_guard lock(m_mutex);
    if (m_spareBuffers.empty())
        return {};
    Buffer buffer = std::move(m_spareBuffers.back());
    m_spareBuffers.pop_back();
    return buffer;
}

void WriteBehind::post(std::function<void()> job) {
    post({}, [job = std::move(job)](const Buffer&) { job(); });
}

void WriteBehind::post(Buffer data, std::function<void(const Buffer&)> job) {
    std::unique_lock lock(m_mutex);
    // A stored failure also ends the wait, so post() throws instead of blocking on a queue that
    // will never drain.
    m_changed.wait(lock, [this] { return m_failure || m_queuedBytes < m_maxQueuedBytes; });
    throwFailure();
    m_queuedBytes += weight(data);
    m_jobs.push_back({std::move(job), std::move(data)});
    // The worker is woken only when the queue holds a full batch or a drain is under way. Small
    // jobs otherwise just accumulate.
    const bool wake = hasWork();
    lock.unlock();
    if (wake)
        m_changed.notify_all();
}

void WriteBehind::wait() {
    std::unique_lock lock(m_mutex);
    // Draining makes hasWork() true for any job left, so the worker takes up a queue smaller than
    // a batch.
    m_draining = true;
    m_changed.notify_all();
    // An empty queue is not enough: the last job popped may still be running off the lock.
    m_changed.wait(lock, [this] { return m_jobs.empty() && !m_running; });
    m_draining = false;
    throwFailure();
}

bool WriteBehind::hasWork() const {
    return !m_jobs.empty() && (m_draining || m_queuedBytes >= m_batchBytes);
}

void WriteBehind::throwFailure() const {
    if (m_failure)
        std::rethrow_exception(m_failure);
}

void WriteBehind::work() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_stopping || hasWork(); });
        while (!m_stopping && !m_jobs.empty()) {
            Job job = std::move(m_jobs.front());
            m_jobs.pop_front();
            m_running = true;
            lock.unlock();
            std::exception_ptr failure;
            try {
                job.run(job.data);
            } catch (...) {
                failure = std::current_exception();
            }
            // What the job holds is freed here, off the lock.
            job.run = nullptr;
            lock.lock();
            m_running = false;
            // The job received its data as const, so its capacity and thus its weight match what
            // post() added.
            m_queuedBytes -= weight(job.data);
            if (job.data.capacity() > 0) {
                job.data.clear();
                m_spareBuffers.push_back(std::move(job.data));
            }
            // After a failure the count is zeroed along with the dropped jobs, and notify_all
            // wakes blocked posters and wait() to rethrow it.
            if (failure) {
                m_failure = failure;
                m_jobs.clear();
                m_queuedBytes = 0;
            }
            m_changed.notify_all();
        }
        if (m_stopping)
            return;
    }
}

} // namespace core
