#include "app/FileDialogs.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

using app::FileDialogs;

class FileDialogsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The toolkit's dialogs keep their state in the user's settings.
    void initTestCase() {
        QVERIFY(m_folder.isValid());
        for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
            QSettings::setPath(format, QSettings::UserScope,
                               m_folder.filePath(QStringLiteral("config")));
    }

    void entriesAreOfPortugueseKinds_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("kind");
        QTest::newRow("folder") << QStringLiteral("Documentos") << QStringLiteral("Pasta");
        QTest::newRow("folder with a dot")
            << QStringLiteral("VELT_8.old") << QStringLiteral("Pasta");
        QTest::newRow("text") << QStringLiteral("nota.txt") << QStringLiteral("Arquivo TXT");
        QTest::newRow("two extensions")
            << QStringLiteral("modulos.tar.gz") << QStringLiteral("Arquivo GZ");
        QTest::newRow("no extension") << QStringLiteral("LEIAME") << QStringLiteral("Arquivo");
    }

    void entriesAreOfPortugueseKinds() {
        QFETCH(QString, entry);
        QFETCH(QString, kind);
        const QString path = m_folder.filePath(entry);
        if (kind == QLatin1String("Pasta")) {
            QVERIFY(QDir().mkpath(path));
        } else {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QCOMPARE(FileDialogs::kindOf(QFileInfo(path)), kind);
    }

    void bothPickersShowTheKindsInPortuguese() {
        const QFileInfo folder(m_folder.path());
        const std::function<void()> pickers[] = {
            [] { FileDialogs::folder(nullptr); },
            [] {
                FileDialogs::saveFileName(nullptr, QStringLiteral("Salvar"), QStringLiteral("nota"),
                                          QStringLiteral("Documentos de Texto (*.txt)"),
                                          QStringLiteral("txt"));
            }};
        for (const auto& pick : pickers) {
            QString kind;
            bool ownDialog = false;
            QTimer::singleShot(0, [&] {
                QWidget* modal = QApplication::activeModalWidget();
                if (const auto* dialog = qobject_cast<QFileDialog*>(modal)) {
                    kind = dialog->iconProvider()->type(folder);
                    ownDialog = dialog->testOption(QFileDialog::DontUseNativeDialog);
                }
                if (modal)
                    modal->close();
            });
            pick();
            QCOMPARE(kind, QStringLiteral("Pasta"));
            QVERIFY(ownDialog);
        }
    }

private:
    QTemporaryDir m_folder;
};

QTEST_MAIN(FileDialogsTest)
#include "FileDialogsTest.moc"
