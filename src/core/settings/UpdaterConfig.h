#pragma once

#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>

namespace core {

struct DownloadServerAddress {
    QString name;        // shown in the server selector
    QString httpBaseUrl; // ends with "/"
    QString ftpHost;     // may carry ":port"
};

struct FtpAccount {
    QString user;
    QString password;
};

// The implementation's own settings, kept in "atualizador.ini" in the program
// folder: download servers, built-in accounts, module names. Every key has a
// built-in default; tests and the demo point the servers elsewhere through
// this file. The passwords here are never shown, logged or written elsewhere.
struct UpdaterConfig {
    static constexpr const char* kFileName = "atualizador.ini";

    DownloadServerAddress primaryServer;
    DownloadServerAddress secondaryServer;
    FtpAccount primaryFtpAccount;   // any host but the secondary server's
    FtpAccount secondaryFtpAccount; // exactly the secondary server's FTP host

    QString repositoryUser;
    QString repositoryPassword;
    QString administratorPassword;
    // A run takes a module from the repository before the internet when the
    // repository holds the published version (PrimeiroOrigem=S).
    bool repositoryFirst = true;

    QString cipherKey;

    // The publisher's public keys ([Assinatura] ChavePublica, ChavePublica2:
    // the base64 line of a minisign public key), the second for a change of
    // keys; none: publications are installed unsigned, as always.
    QStringList publicKeys;

    QStringList installerModules; // five names, in the order they are run
    QString serverModule;
    QStringList helpFiles; // the family's three compiled-help files
    // The program that starts the family's Windows programs here (the
    // accelerator, installers, server module); blank for none.
    QString windowsRunner;
    // The longest an installer may run before it is ended; none: no limit.
    std::optional<std::chrono::seconds> installerLimit;
    // The least time the accelerator is given for a file, whatever its size;
    // none: no limit.
    std::optional<std::chrono::seconds> acceleratorLimit;
    // The slow link the accelerator's limit allows for, in kilobytes per
    // second.
    int acceleratorSlowRate = 0;

    // The longest a check waits for another workstation's check of a shared
    // table-definitions folder.
    std::chrono::seconds catalogueLockWait{std::chrono::minutes(5)};

    QString supportContact; // named in the database-corruption message
    QString supportEmail;

    // The accelerator's time limit for a file of that many kilobytes: the
    // time the file takes on the slow link, in whole minutes, and never less
    // than acceleratorLimit; that alone when the size is unknown.
    std::optional<std::chrono::seconds> acceleratorLimitFor(std::optional<double> kilobytes) const;

    // Reads programFolder + "atualizador.ini"; missing keys take the defaults.
    // Throws Error when the file exists but cannot be read. A program reads it
    // once, at its start, and hands the result to whoever needs it.
    static UpdaterConfig load(const QString& programFolder);
    static UpdaterConfig defaults();
};

} // namespace core
