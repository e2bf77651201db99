/*
 * Tests CopiaArq, which copies one file over another. Every byte must arrive, and an existing
 * target keeps its execute permission. A missing source, a missing target folder, a pipe or a
 * source that reads short each raise core::Error, with the message checked where it is given, and
 * leave the target as it was. The fixture gives each test an empty temporary folder with helpers
 * to write and read files in it.
 */
#include "core/install/FileCopy.h"

#include "core/support/Error.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

class FileCopy : public testing::Test {
protected:
    QString path(const char* name) const { return m_folder.filePath(QString::fromLatin1(name)); }
    void write(const char* name, const QByteArray& content) const {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    QByteArray read(const char* name) const {
        QFile file(path(name));
        // A missing or unreadable file reads as empty.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir m_folder;
};

TEST_F(FileCopy, CopiesEveryByteOverAnExistingFile) {
    // A 3 MiB source, 3 << 20 = 3145728 bytes, copied over a shorter existing target that carries
    // the owner's execute bit.
    write("7z.dll", QByteArray(3 << 20, 'n'));
    write("copia.dll", "versão antiga, mais longa do que nada");
    QFile::setPermissions(path("copia.dll"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    core::CopiaArq(path("7z.dll"), path("copia.dll"));
    EXPECT_EQ(read("copia.dll"), read("7z.dll"));
    EXPECT_TRUE(QFile::permissions(path("copia.dll")) & QFileDevice::ExeOwner);
    // A target that does not exist yet is created.
    core::CopiaArq(path("7z.dll"), path("nova.dll"));
    EXPECT_EQ(read("nova.dll"), read("7z.dll"));
}

TEST_F(FileCopy, SaysWhenTheSourceIsMissingOrTheTargetCannotBeWritten) {
    try {
        core::CopiaArq(path("falta.dll"), path("copia.dll"));
        FAIL();
    } catch (const core::Error& error) {
        EXPECT_EQ(error.message(), u"Arquivo não encontrado!");
    }
    write("7z.dll", "x");
    // The folder sem_pasta does not exist, so the target cannot be written.
    EXPECT_THROW(core::CopiaArq(path("7z.dll"), path("sem_pasta/copia.dll")), core::Error);
    // Nothing is written at copia.dll in the test folder either.
    EXPECT_FALSE(QFile::exists(path("copia.dll")));
    // A pipe under the source's name is refused at once, not waited on.
    ASSERT_EQ(mkfifo(QFile::encodeName(path("fila.dll")).constData(), 0600), 0);
    try {
        core::CopiaArq(path("fila.dll"), path("copia.dll"));
        FAIL();
    } catch (const core::Error& error) {
        EXPECT_EQ(error.message(),
                  QStringLiteral("Não foi possível abrir o arquivo %1: não é um arquivo comum")
                      .arg(path("fila.dll")));
    }
    EXPECT_FALSE(QFile::exists(path("copia.dll")));
}

// A source that does not read as long as it says it is (here a file of the
// system that tells no size) replaces nothing.
TEST_F(FileCopy, ACopyThatIsNotWholeReplacesNothing) {
    write("copia.dll", "anterior");
    try {
        // A file under /proc/self reports size zero yet yields text when read, so what is read
        // cannot match the stated size.
        core::CopiaArq(QStringLiteral("/proc/self/status"), path("copia.dll"));
        FAIL();
    } catch (const core::Error& error) {
        EXPECT_EQ(error.message(),
                  QStringLiteral("O arquivo /proc/self/status não pôde ser lido por inteiro e não "
                                 "foi copiado para %1: ele mudou durante a cópia")
                      .arg(path("copia.dll")));
    }
    EXPECT_EQ(read("copia.dll"), "anterior");
    // Hidden files are listed too, so a leftover temporary copy would show; only the untouched
    // target remains.
    EXPECT_EQ(QDir(m_folder.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList({QStringLiteral("copia.dll")}));
}

} // namespace
