/*
 * Shared helpers for the repository tests. A namespace-scope object points the embedded engine at
 * a private temporary folder before any client library is loaded; LocalInstallation writes
 * VELT.INI and makes the data, TABDEF and executables folders inside its TestEnvironment;
 * LocalDatabase opens or creates a database through the embedded engine as SYSDBA with no password
 * and runs each execute, rows or blob call in a transaction of its own; sampleContent builds
 * predictable filler bytes.
 */
#include "repository/RepositoryTesting.h"

#include "core/repository/firebird/FirebirdClient.h"
#include "core/repository/firebird/FirebirdTransaction.h"
#include "core/support/NoticeText.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace repository_testing {
namespace {

// Each test program runs the embedded engine with a root folder of its own,
// and so with lock files of its own: a copy of the program on this machine
// shares nothing with it. The tools a test starts inherit the folder, and
// coordinate with the test through its lock files.
class PrivateEngineFolders {
public:
    PrivateEngineFolders() {
        // Set with qputenv in this process, so tools the tests start inherit it; the temporary
        // folder lasts as long as the program because the owning object is a namespace-scope
        // constant.
        qputenv("XDG_CACHE_HOME", QFile::encodeName(m_folder.filePath(QStringLiteral("cache"))));
        qunsetenv("FIREBIRD_LOCK");
    }

private:
    QTemporaryDir m_folder;
};

// Set up before any test loads a client library.
const PrivateEngineFolders privateEngineFolders;

core::ConnectionParameters embedded(const QString& path) {
    return {path, QStringLiteral("SYSDBA"), {}, {}, QStringLiteral("WIN1252"), 3, true};
}

// Throws when the library cannot be loaded, so a test fails with a message instead of
// dereferencing a null pointer.
core::FirebirdClient& client() {
    core::FirebirdClient* loaded =
        core::FirebirdClient::load(QLatin1String(core::FirebirdClient::kDefaultLibrary));
    if (loaded == nullptr)
        throw std::runtime_error("the Firebird client library is not installed");
    return *loaded;
}

} // namespace

QStringList RecordingNotifier::lines() const {
    QStringList result;
    for (const core::Notice& notice : notices)
        result << core::noticeLine(notice);
    return result;
}

LocalInstallation::LocalInstallation(const QString& extraVeltKeys, const QString& dataRoot)
    : m_dataRoot(dataRoot) {
    // m_dataRoot is set in the initialiser list, before this call, because dataFolder() depends on
    // it.
    writeVeltIni(extraVeltKeys);
    QDir().mkpath(tabdefFolder());
    QDir().mkpath(exeFolder());
}

void LocalInstallation::writeVeltIni(const QString& extraVeltKeys) {
    env.writeAnsiFile(env.programFolder() + QStringLiteral("VELT.INI"),
                      QStringLiteral("[VELT]\nSO_Servidor=LINUX\nAno=2024\nCaminho_Base_Dados=") +
                          dataFolder() + QLatin1Char('\n') + extraVeltKeys);
}

QString LocalInstallation::dataFolder() const {
    // With the default root "dados" this is env.path("dados/velt_8/"), a folder distinct from the
    // upper-case VELT_8 that holds TABDEF.
    return env.path(m_dataRoot + QStringLiteral("/velt_8/"));
}

QString LocalInstallation::tabdefFolder() const {
    return env.path(m_dataRoot + QStringLiteral("/VELT_8/TABDEF/"));
}

QString LocalInstallation::repositoryPath() const {
    return tabdefFolder() + QStringLiteral("TABEXE.FDB");
}

QString LocalInstallation::exeFolder() const {
    return env.path(QStringLiteral("exe/"));
}

void LocalInstallation::writeExe(const QString& name, const QByteArray& content) const {
    // WriteOnly truncates any earlier file of that name; QFile closes the file when it goes out of
    // scope.
    QFile file(exeFolder() + name);
    file.open(QIODevice::WriteOnly);
    file.write(content);
}

LocalDatabase::LocalDatabase(core::FirebirdAttachment attachment)
    : m_attachment(std::move(attachment)) {}

LocalDatabase::LocalDatabase(const QString& path)
    : m_attachment(core::FirebirdAttachment::attach(client(), embedded(path))) {}

LocalDatabase LocalDatabase::create(const QString& path) {
    // The private constructor takes over the attachment that create() returns.
    return LocalDatabase(core::FirebirdAttachment::create(client(), embedded(path), {}));
}

void LocalDatabase::execute(const QString& sql, const std::vector<core::SqlValue>& parameters) {
    core::FirebirdTransaction transaction(m_attachment);
    core::FirebirdStatement(transaction, sql).execute(parameters);
    // Committed only when the statement ran without throwing.
    transaction.commit();
}

QList<QStringList> LocalDatabase::rows(const QString& sql,
                                       const std::vector<core::SqlValue>& parameters) {
    core::FirebirdTransaction transaction(m_attachment);
    core::FirebirdStatement statement(transaction, sql);
    core::FirebirdCursor cursor = statement.open(parameters);
    QList<QStringList> result;
    while (cursor.next()) {
        QStringList row;
        for (unsigned column = 0; column < cursor.columnCount(); ++column)
            row << cursor.text(column).trimmed();
        result << row;
    }
    return result;
}

QByteArray LocalDatabase::blob(const QString& sql, const std::vector<core::SqlValue>& parameters) {
    core::FirebirdTransaction transaction(m_attachment);
    core::FirebirdStatement statement(transaction, sql);
    core::FirebirdCursor cursor = statement.open(parameters);
    QByteArray content;
    QBuffer buffer(&content);
    buffer.open(QIODevice::WriteOnly);
    // Reads only the first column of the first row; with no row the result is empty.
    if (cursor.next())
        cursor.readBlob(0, buffer);
    return content;
}

// The seed is followed by the running length. E.g. seed "ab", size 10: "ab0" (3), "ab0ab3" (6),
// "ab0ab3ab6" (9), "ab0ab3ab6ab9" (12), cut to "ab0ab3ab6a"; size 0 gives an empty array.
QByteArray sampleContent(const QByteArray& seed, qsizetype size) {
    QByteArray content;
    content.reserve(size);
    while (content.size() < size)
        content += seed + QByteArray::number(content.size());
    content.truncate(size);
    return content;
}

} // namespace repository_testing
