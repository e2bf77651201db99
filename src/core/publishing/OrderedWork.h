#pragma once

#include <QThread>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace core::publishing {

// Runs job(0) … job(count - 1) on as many threads as the processor has
// cores, each taking the next job not yet taken, and hands each result to
// done on the calling thread in the jobs' order, as soon as it and every one
// before it are finished: the work is shared, the reporting stays in order.
// The first failure, of a job or of done, stops the jobs not yet begun,
// waits for those running and is thrown again.
template <typename Result>
void runInOrder(int count, const std::function<Result(int)>& job,
                const std::function<void(int, Result&)>& done) {
    std::vector<std::optional<Result>> results(count);
    std::vector<std::exception_ptr> failures(count);
    std::vector<bool> finished(count, false);
    std::mutex mutex;
    std::condition_variable changed;
    std::atomic<int> next{0};
    std::atomic<bool> stop{false};
    const int threadCount = std::clamp(QThread::idealThreadCount(), 1, std::max(count, 1));
    int working = 0; // threads that may still finish a job

    // A job once taken is always finished, so that the calling thread may
    // wait for any job taken before it.
    auto work = [&] {
        while (!stop) {
            const int index = next++;
            if (index >= count)
                break;
            std::optional<Result> result;
            std::exception_ptr failure;
            try {
                result.emplace(job(index));
            } catch (...) {
                failure = std::current_exception();
                stop = true;
            }
            const std::lock_guard lock(mutex);
            results[index] = std::move(result);
            failures[index] = failure;
            finished[index] = true;
            changed.notify_all();
        }
        const std::lock_guard lock(mutex);
        --working;
        changed.notify_all();
    };
    std::vector<std::thread> threads;
    auto joinAll = [&] {
        stop = true;
        for (std::thread& thread : threads)
            thread.join();
    };
    try {
        for (int i = 0; i < threadCount; ++i) {
            {
                const std::lock_guard lock(mutex);
                ++working;
            }
            threads.emplace_back(work);
        }
    } catch (...) {
        {
            const std::lock_guard lock(mutex);
            --working;
        }
        joinAll();
        throw;
    }

    std::exception_ptr failure;
    for (int index = 0; index < count && !failure; ++index) {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return finished[index] || working == 0; });
        if (!finished[index])
            break;
        if (failures[index]) {
            failure = failures[index];
            break;
        }
        lock.unlock();
        try {
            done(index, *results[index]);
        } catch (...) {
            failure = std::current_exception();
        }
    }
    joinAll();
    if (!failure) {
        for (const std::exception_ptr& jobFailure : failures) {
            if (jobFailure) {
                failure = jobFailure;
                break;
            }
        }
    }
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace core::publishing
