#pragma once

#include "core/support/Notifier.h"

#include <QString>

namespace core {

class UpdaterFrontEnd;

// How a check or run tells the user what happens, chosen once for each
// piece of work: a user at the window is asked and shown boxes; unattended
// work writes the history and the balloon. The front end presents either
// (the terminal as lines).
class RunReporter {
public:
    explicit RunReporter(UpdaterFrontEnd& frontEnd)
        : m_frontEnd(frontEnd) {}
    virtual ~RunReporter() = default;
    RunReporter(const RunReporter&) = delete;
    RunReporter& operator=(const RunReporter&) = delete;

    virtual bool unattended() const = 0;
    // The work begins: unattended work opens a section of the history.
    virtual void begins(const QString& text) = 0;
    // A step of the work (the server, the module being fetched): unattended
    // work tells it.
    virtual void step(const QString& text) = 0;
    // A failure that does not end the work.
    virtual void failure(const QString& text) = 0;
    // The end of the work and how it went.
    virtual void end(const QString& text, NoticeIcon icon) = 0;
    // A notice of a part the work calls (the repository's, for one).
    virtual void notice(const Notice& notice) = 0;
    // The check found modules to fetch (found): whether the run follows.
    // Unattended work goes on at once; a user is asked the question.
    virtual bool goOn(const QString& found, const QString& question) = 0;

protected:
    UpdaterFrontEnd& m_frontEnd;
};

// Work a user started at the window: questions and message boxes.
class InteractiveReporter final : public RunReporter {
public:
    using RunReporter::RunReporter;

    bool unattended() const override { return false; }
    void begins(const QString&) override {}
    void step(const QString&) override {}
    void failure(const QString& text) override;
    void end(const QString& text, NoticeIcon icon) override;
    void notice(const Notice& notice) override;
    bool goOn(const QString& found, const QString& question) override;
};

// Work nobody watches (the schedule, the tool's --automatico): the history
// and the balloon; nothing waits for a click.
class UnattendedReporter final : public RunReporter {
public:
    using RunReporter::RunReporter;

    bool unattended() const override { return true; }
    void begins(const QString& text) override;
    void step(const QString& text) override;
    void failure(const QString& text) override;
    void end(const QString& text, NoticeIcon icon) override;
    void notice(const Notice& notice) override;
    bool goOn(const QString& found, const QString& question) override;

private:
    void separator();
};

} // namespace core
