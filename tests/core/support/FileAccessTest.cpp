/*
 * Checks that requireRegularFile, requireFolder and openRegularFile turn each wrong kind of path
 * into a Portuguese core::Error message of the form "Não foi possível <action> <path>: <reason>",
 * and that they stay silent on the right kind. The fixture fills a temporary folder with one entry
 * of each kind: a one-byte regular file, a folder, a FIFO and a symbolic link that points at
 * itself. failureOf turns a thrown core::Error into its message, so each case compares whole
 * texts. A last test checks how systemErrorReason and fileSystemFailure word errno values.
 */
#include "core/support/FileAccess.h"

#include "core/support/Error.h"
#include "support/ChannelFolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Runs the check and returns the core::Error message it throws; any other exception passes
// through. The fixed text returned when nothing throws lets EXPECT_EQ print "(nenhuma falha)"
// against the expected message rather than just a failed flag.
QString failureOf(const std::function<void()>& check) {
    try {
        check();
    } catch (const core::Error& error) {
        return error.message();
    }
    return QStringLiteral("(nenhuma falha)");
}

class FileAccess : public testing::Test {
protected:
    // Builds the entries that the case table names. "falta" is never created, so it stands for a
    // path that does not exist.
    void SetUp() override {
        QFile file(path(QStringLiteral("arquivo.txt")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
        file.close();
        QDir().mkpath(path(QStringLiteral("pasta")));
        // A FIFO exists but is neither a regular file nor a folder. ASSERT ends the test here if
        // mkfifo fails, so no case runs against a missing "fila".
        ASSERT_EQ(mkfifo(QFile::encodeName(path(QStringLiteral("fila"))).constData(), 0600), 0);
        // Making "laco" point at itself means any lookup through it loops, which gives the
        // "atalhos demais no caminho" case. The result of link is not checked.
        QFile::link(path(QStringLiteral("laco")), path(QStringLiteral("laco")));
    }

    // Joins a name under the temporary root. A name such as "arquivo.txt/dentro" uses a regular
    // file as a folder in the middle of the path.
    QString path(const QString& name) const { return m_root.filePath(name); }

    QTemporaryDir m_root;
};

// What each check says of each wrong thing in place of what it wants.
TEST_F(FileAccess, NamesThePathAndTheReasonInPortuguese) {
    const QString read = QStringLiteral("ler o arquivo");
    const QString list = QStringLiteral("ler a pasta");
    struct Case {
        const char* name;
        bool folder; // requireFolder, else requireRegularFile
        const char* reason;
    };
    // Each case gives an entry, the check that runs on it and the expected reason. The folder
    // check gives the same "não é uma pasta" for both the regular file and the FIFO. The file
    // check tells the two apart: "é uma pasta" and "não é um arquivo comum".
    const Case cases[] = {
        {"falta", false, "arquivo ou pasta não encontrado"},
        {"pasta", false, "é uma pasta"},
        {"fila", false, "não é um arquivo comum"},
        {"arquivo.txt/dentro", false, "parte do caminho não é uma pasta"},
        {"laco", false, "atalhos demais no caminho"},
        {"falta", true, "arquivo ou pasta não encontrado"},
        {"arquivo.txt", true, "não é uma pasta"},
        {"fila", true, "não é uma pasta"},
    };
    for (const Case& c : cases) {
        const QString name = path(QString::fromUtf8(c.name));
        // Tags any failing expectation with the full path, because the same names appear in both
        // check columns.
        SCOPED_TRACE(name.toStdString());
        const QString action = c.folder ? list : read;
        EXPECT_EQ(failureOf([&] {
                      if (c.folder)
                          core::requireFolder(action, name);
                      else
                          core::requireRegularFile(action, name);
                  }),
                  QStringLiteral("Não foi possível %1 %2: %3")
                      .arg(action, name, QString::fromUtf8(c.reason)));
    }
    // The right kinds of entry must not throw at all.
    EXPECT_EQ(
        failureOf([&] { core::requireRegularFile(read, path(QStringLiteral("arquivo.txt"))); }),
        QStringLiteral("(nenhuma falha)"));
    EXPECT_EQ(failureOf([&] { core::requireFolder(list, path(QStringLiteral("pasta"))); }),
              QStringLiteral("(nenhuma falha)"));
}

// Seen as another user (or, without root, with the permissions taken away).
TEST_F(FileAccess, WhatCannotBeReadIsRefusedAsSuch) {
    const QString folder = path(QStringLiteral("pasta"));
    const QString file = path(QStringLiteral("arquivo.txt"));
    // Mode 0 removes every permission, so listing or opening fails with "acesso negado" even for
    // the owner when the test does not run as root.
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0), 0);
    {
        // The block limits the lifetime of this object to the two checks below.
        const testing_support::AsAnotherUser nobody;
        EXPECT_EQ(failureOf([&] { core::requireFolder(QStringLiteral("ler a pasta"), folder); }),
                  QStringLiteral("Não foi possível ler a pasta %1: acesso negado").arg(folder));
        // openRegularFile takes no action text; its message uses "abrir o arquivo" as the action.
        EXPECT_EQ(failureOf([&] { core::openRegularFile(file); }),
                  QStringLiteral("Não foi possível abrir o arquivo %1: acesso negado").arg(file));
    }
    ::chmod(QFile::encodeName(folder).constData(), 0700);
}

// The system's own texts are English: a cause without a text of ours is
// named by its code.
TEST(FileAccessTexts, SayEveryCauseInPortuguese) {
    // EPROTO has no Portuguese text of its own, so the reason names the errno constant instead.
    EXPECT_EQ(core::systemErrorReason(EPROTO), QStringLiteral("erro EPROTO do sistema"));
    // ENOSPC uses a sentence shape of its own, "… ao <action> <path>". EROFS, below, fits the
    // usual "Não foi possível … : reason" shape.
    EXPECT_EQ(
        core::fileSystemFailure(QStringLiteral("gravar o arquivo"), QStringLiteral("/a/b"), ENOSPC),
        QStringLiteral("Espaço insuficiente em disco ao gravar o arquivo /a/b"));
    EXPECT_EQ(
        core::fileSystemFailure(QStringLiteral("gravar o arquivo"), QStringLiteral("/a/b"), EROFS),
        QStringLiteral("Não foi possível gravar o arquivo /a/b: o disco é somente leitura"));
}

} // namespace
