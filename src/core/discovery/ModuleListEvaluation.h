#pragma once

#include "core/discovery/Catalogue.h"
#include "core/discovery/ExecutablesFolder.h"
#include "core/discovery/ModuleRow.h"

#include <QList>
#include <QLocale>
#include <QStringList>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace core {

// Evaluates the rows of the update check's module list (evaluateModuleRow)
// on a few threads at once, reading the files of the rows ahead while the
// caller reports the ones before them: a check of thousands of modules is
// mostly waiting on the file system. The caller takes the rows in order and
// sees each as if they had been evaluated one after the other.
class ModuleListEvaluation {
public:
    // What evaluating a row gave: the row, its tick, the status text it
    // showed, or the error it threw.
    struct Outcome {
        ModuleRow row;
        bool marked = false;
        std::optional<QString> status;
        std::exception_ptr error;
    };

    // The rows are copied; the other arguments must outlive the evaluation.
    ModuleListEvaluation(const QList<ModuleRow>& rows, const Catalogue& catalogue,
                         const ExecutablesFolder& executablesFolder, const QStringList& helpFiles);
    // Stops the threads after the rows they are on.
    ~ModuleListEvaluation();
    ModuleListEvaluation(const ModuleListEvaluation&) = delete;
    ModuleListEvaluation& operator=(const ModuleListEvaluation&) = delete;

    // Row i's outcome once it is ready; whileWaiting runs every few
    // milliseconds until then.
    const Outcome& take(qsizetype i, const std::function<void()>& whileWaiting);

private:
    void evaluateRows();
    bool evaluateNext();
    void evaluate(qsizetype i);

    const QList<ModuleRow> m_rows;
    const Catalogue& m_catalogue;
    const ExecutablesFolder& m_folder;
    const QStringList& m_helpFiles;
    const QLocale m_locale; // the user's, as the rows show their sizes
    std::vector<Outcome> m_outcomes;
    std::vector<std::atomic<bool>> m_ready;
    std::atomic<qsizetype> m_next{0};
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_waiting{0}; // callers asleep in take()
    std::mutex m_mutex;
    std::condition_variable m_rowDone;
    std::vector<std::thread> m_threads;
};

} // namespace core
