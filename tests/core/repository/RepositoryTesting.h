#pragma once

#include "core/repository/firebird/FirebirdAttachment.h"
#include "core/repository/firebird/FirebirdStatement.h"
#include "core/support/Notifier.h"
#include "support/TestEnvironment.h"

#include <QList>
#include <QStringList>
#include <vector>

namespace repository_testing {

// The repository's messages, kept for the test to check.
class RecordingNotifier : public core::Notifier {
public:
    QList<core::Notice> notices;
    int beeps = 0;

    void notify(const core::Notice& notice) override { notices.append(notice); }
    void beep() override { ++beeps; }
    // One line per notice: caption, tab, text.
    QStringList lines() const;
};

// An installation whose databases live on this machine: a program folder
// with VELT.INI (no server, "/" separators, year 2024), the data folder with
// its TABDEF folder (inside dataRoot), and an executables folder.
class LocalInstallation {
public:
    explicit LocalInstallation(const QString& extraVeltKeys = {},
                               const QString& dataRoot = QStringLiteral("dados"));

    testing_support::TestEnvironment env;

    // Rewrites VELT.INI with the standard keys and these extra lines.
    void writeVeltIni(const QString& extraVeltKeys);
    QString dataFolder() const;   // ".../dados/velt_8/"
    QString tabdefFolder() const; // ".../dados/VELT_8/TABDEF/"
    QString repositoryPath() const;
    QString exeFolder() const;
    void writeExe(const QString& name, const QByteArray& content) const;

private:
    QString m_dataRoot;
};

// A local database reached with the embedded engine, to set up and check
// what the program did.
class LocalDatabase {
public:
    explicit LocalDatabase(const QString& path);
    static LocalDatabase create(const QString& path);

    void execute(const QString& sql, const std::vector<core::SqlValue>& parameters = {});
    // Every row, each column as text.
    QList<QStringList> rows(const QString& sql, const std::vector<core::SqlValue>& parameters = {});
    QByteArray blob(const QString& sql, const std::vector<core::SqlValue>& parameters = {});
    core::FirebirdAttachment& connection() { return m_attachment; }

private:
    explicit LocalDatabase(core::FirebirdAttachment attachment);
    core::FirebirdAttachment m_attachment;
};

// Bytes that differ from one call to the next.
QByteArray sampleContent(const QByteArray& seed, qsizetype size = 4096);

} // namespace repository_testing
