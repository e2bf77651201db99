#include "core/discovery/ModuleListEvaluation.h"

#include "core/discovery/ModuleRowEvaluation.h"
#include "core/support/Error.h"

#include <chrono>
#include <system_error>

namespace core {
namespace {

// Lists this short are evaluated by one thread alone.
constexpr qsizetype kRowsPerThread = 64;
// Reading files gains little beyond a few threads, even on many cores; a
// thread waiting on the file system leaves its core to another, so there
// are two for each core (measured on two cores: 28 ms for 2,000 modules on
// one thread, 18 on two, 15 on four).
constexpr unsigned kMaxThreads = 4;

unsigned threadCount(qsizetype rows) {
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const auto wanted = static_cast<unsigned>(std::max<qsizetype>(1, rows / kRowsPerThread));
    return std::min({2 * cores, kMaxThreads, wanted});
}

} // namespace

ModuleListEvaluation::ModuleListEvaluation(const QList<ModuleRow>& rows, const Catalogue& catalogue,
                                           const ExecutablesFolder& executablesFolder,
                                           const QStringList& helpFiles)
    : m_rows(rows)
    , m_catalogue(catalogue)
    , m_folder(executablesFolder)
    , m_helpFiles(helpFiles)
    , m_outcomes(static_cast<size_t>(rows.size()))
    , m_ready(static_cast<size_t>(rows.size())) {
    const unsigned threads = threadCount(rows.size());
    try {
        for (unsigned t = 0; t < threads; ++t)
            m_threads.emplace_back([this] { evaluateRows(); });
    } catch (const std::system_error&) {
        // Fewer threads do the same work; none cannot.
        if (m_threads.empty())
            throw Error(QStringLiteral("O sistema não permitiu iniciar a verificação dos módulos "
                                       "(limite de processos ou de memória)."));
    }
}

ModuleListEvaluation::~ModuleListEvaluation() {
    m_stop = true;
    for (std::thread& thread : m_threads)
        thread.join();
}

const ModuleListEvaluation::Outcome&
ModuleListEvaluation::take(qsizetype i, const std::function<void()>& whileWaiting) {
    using namespace std::chrono_literals;
    // A row not ready yet: rather than wait, the caller evaluates rows no
    // thread has taken; it sleeps only when every row is taken.
    while (!m_ready[size_t(i)].load() && evaluateNext()) {
    }
    if (!m_ready[size_t(i)].load()) {
        std::unique_lock lock(m_mutex);
        ++m_waiting;
        while (!m_ready[size_t(i)].load()) {
            if (m_rowDone.wait_for(lock, 20ms) == std::cv_status::timeout && whileWaiting) {
                lock.unlock();
                whileWaiting();
                lock.lock();
            }
        }
        --m_waiting;
    }
    return m_outcomes[size_t(i)];
}

// Each thread takes the next row not yet taken, so that the rows are done
// about in order and the caller seldom waits.
void ModuleListEvaluation::evaluateRows() {
    while (evaluateNext()) {
    }
}

// False when no row is left to take.
bool ModuleListEvaluation::evaluateNext() {
    const qsizetype i = m_next.fetch_add(1);
    if (i >= m_rows.size() || m_stop)
        return false;
    evaluate(i);
    m_ready[size_t(i)].store(true);
    // A waiter either saw the row ready or is counted by now; taking the
    // lock makes sure it is asleep before it is woken.
    if (m_waiting.load() > 0) {
        { const std::lock_guard lock(m_mutex); }
        m_rowDone.notify_all();
    }
    return true;
}

void ModuleListEvaluation::evaluate(qsizetype i) {
    Outcome& outcome = m_outcomes[size_t(i)];
    outcome.row = m_rows[i];
    try {
        outcome.marked = evaluateModuleRow(
            outcome.row, m_catalogue, m_folder, m_helpFiles,
            [&outcome](const QString& status) { outcome.status = status; }, m_locale);
    } catch (...) {
        outcome.error = std::current_exception();
    }
}

} // namespace core
