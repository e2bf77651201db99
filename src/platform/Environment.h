#pragma once

#include <QHash>
#include <QString>
#include <memory>

namespace platform {

// The updater's own program file, in its folder.
#ifdef Q_OS_WIN
inline constexpr const char* kUpdaterProgramFile = "download.exe";
#else
inline constexpr const char* kUpdaterProgramFile = "download";
#endif

// Facts about the running program and its process environment that the
// updater reads: environment variables, the program's own file and folder,
// and whether a debugger is attached. Tests replace it. Where the system has
// no APPDATA of its own, it answers with the user's configuration folder.
class Environment {
public:
    virtual ~Environment() = default;

    virtual QString variable(const QString& name) const = 0;
    // Full path of the program's file in the program folder.
    virtual QString programFilePath() const = 0;
    // Full path of the program file this process runs: the same as
    // programFilePath unless the program folder was given in its place.
    virtual QString runningProgramFile() const { return programFilePath(); }
    // Folder of the running program, ending with the native separator.
    virtual QString programFolder() const = 0;
    virtual bool debuggerAttached() const = 0;
};

// The real environment of this process.
std::unique_ptr<Environment> createSystemEnvironment();

// An environment that answers like another one, except for the values set on
// it: used by the command-line tool's --pasta-programa and by tests.
class OverriddenEnvironment : public Environment {
public:
    explicit OverriddenEnvironment(const Environment& base)
        : m_base(base) {}

    void setProgramFolder(const QString& folder);
    void setProgramFilePath(const QString& path) { m_programFilePath = path; }
    void setVariable(const QString& name, const QString& value);

    QString variable(const QString& name) const override;
    QString programFilePath() const override;
    QString runningProgramFile() const override;
    QString programFolder() const override;
    bool debuggerAttached() const override { return m_base.debuggerAttached(); }

private:
    const Environment& m_base;
    QString m_programFolder;
    QString m_programFilePath;
    QHash<QString, QString> m_variables;
};

// The user's home folder: HOME when it names one, else the account's own
// (a service started without HOME), never a relative or empty path.
QString homeFolder();

// Appends the native separator unless the folder already ends with it.
QString withTrailingSeparator(const QString& folder);

} // namespace platform
