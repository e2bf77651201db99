#pragma once

#include <QString>
#include <QStringList>
#include <memory>

namespace platform {
class LockedFile;
}

namespace core {

// The journal of one download-and-install run, beside the executables: the
// modules it is about to move aside as name + "_old", written to the disk
// before each move. While the run lives it holds the journal locked, so a
// second run on the same folder is refused and nobody mistakes a live run for
// an interrupted one. The clean-up removes it; a journal found unlocked
// belongs to a run that never finished (power cut, killed process).
class RunJournal {
public:
    static constexpr const char* kFileName = "atualizador_em_andamento.txt";

    // Claims the folder for a run, and clears the temporaries a killed run
    // left there. Throws Error when another run holds it or the journal
    // cannot be written.
    explicit RunJournal(const QString& executablesFolder);
    ~RunJournal();
    RunJournal(const RunJournal&) = delete;
    RunJournal& operator=(const RunJournal&) = delete;

    // Moves folder + name aside as name + "_old", after writing the intent to
    // the journal. A move never replaces an existing file; a move that
    // cannot be made is left out. True when the file was moved.
    bool moveAside(const QString& moduleName);
    // The modules moved aside so far.
    const QStringList& moved() const { return m_moved; }
    // Puts every "_old" copy of this run back over whatever is there.
    void restoreAll();
    // The run is over: the journal goes.
    void finish();

    // Puts back the "_old" copies of a run that never finished, and clears
    // the temporaries it left, when the folder holds its journal and no live
    // run holds it. Returns the modules put back.
    static QStringList recoverInterruptedRun(const QString& executablesFolder);

private:
    QString m_folder;
    std::unique_ptr<platform::LockedFile> m_journal;
    QStringList m_moved;
};

// Moves folder + name + "_old" back over folder + name. False when there is
// no copy or it cannot be moved.
bool restoreOldCopy(const QString& folder, const QString& moduleName);

} // namespace core
