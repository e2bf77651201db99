/*
 * Tests app::FileDialogs, the program's folder and save pickers, which use the toolkit's own
 * widget dialog rather than the platform's. Each picker runs modally, so its checks are queued
 * with a zero-delay QTimer that fires inside the dialog's event loop. The queued code inspects the
 * active modal QFileDialog and then closes it, letting pick() return. User settings are redirected
 * into a temporary folder, so the dialogs' remembered state neither reads nor changes the real
 * user's. kindOf is also checked directly on files and folders made in that folder.
 */
#include "app/FileDialogs.h"

#include "app/UpdaterApplication.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QHeaderView>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>

using app::FileDialogs;

class FileDialogsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The toolkit's dialogs keep their state in the user's settings. The
    // pickers are measured in the program's font.
    void initTestCase() {
        // The temporary folder must exist before settings point into it and before the tests
        // create entries there.
        QVERIFY(m_folder.isValid());
        app::UpdaterApplication::useWindowFont();
        // Redirecting both formats covers dialog state written through either one.
        for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
            QSettings::setPath(format, QSettings::UserScope,
                               m_folder.filePath(QStringLiteral("config")));
    }

    void entriesAreOfPortugueseKinds_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("kind");
        QTest::newRow("folder") << QStringLiteral("Documentos") << QStringLiteral("Pasta");
        // A dot in a folder's name does not make it a file kind.
        QTest::newRow("folder with a dot")
            << QStringLiteral("VELT_8.old") << QStringLiteral("Pasta");
        QTest::newRow("text") << QStringLiteral("nota.txt") << QStringLiteral("Arquivo TXT");
        // Only the last extension names the kind.
        QTest::newRow("two extensions")
            << QStringLiteral("modulos.tar.gz") << QStringLiteral("Arquivo GZ");
        QTest::newRow("no extension") << QStringLiteral("LEIAME") << QStringLiteral("Arquivo");
    }

    void entriesAreOfPortugueseKinds() {
        QFETCH(QString, entry);
        QFETCH(QString, kind);
        const QString path = m_folder.filePath(entry);
        // Rows naming a folder create a directory; all others create an empty file.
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
            // The timer fires once the picker's modal loop is running. If the modal widget is not
            // a QFileDialog, kind stays empty and ownDialog false, so the checks below fail. Any
            // modal widget is closed either way, so the test cannot hang.
            QTimer::singleShot(0, [&] {
                QWidget* modal = QApplication::activeModalWidget();
                if (const auto* dialog = qobject_cast<QFileDialog*>(modal)) {
                    // The type the dialog's icon provider gives the temporary folder shows whether
                    // the program's provider is in use.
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

    // Both pickers write when an entry last changed as the program writes
    // dates, and their columns show their whole texts with the name taking
    // what is left.
    void bothPickersShowDatesInPortugueseInColumnsThatFit() {
        const QString entry = m_folder.filePath(QStringLiteral("Contabilidade"));
        QVERIFY(QDir().mkpath(entry));
        // QDateTime built from a date and a time is local time, so the column should show exactly
        // this clock time.
        const QDateTime changed(QDate(2024, 12, 13), QTime(9, 41));
        // Access and modification times are both set to the same second, with no nanoseconds.
        const timespec times[2] = {{changed.toSecsSinceEpoch(), 0},
                                   {changed.toSecsSinceEpoch(), 0}};
        // A flags value of 0 follows links; the folder is a real directory here.
        QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(entry).constData(), times, 0) == 0);
        // A file of a kind wider than "Pasta", for the save dialog.
        QFile text(m_folder.filePath(QStringLiteral("mensagens.txt")));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.close();

        const std::function<void()> pickers[] = {
            [] { FileDialogs::folder(nullptr); },
            [] {
                FileDialogs::saveFileName(nullptr, QStringLiteral("Salvar"), QStringLiteral("nota"),
                                          QStringLiteral("Documentos de Texto (*.txt)"),
                                          QStringLiteral("txt"));
            }};
        for (const auto& pick : pickers) {
            QString date;
            QStringList cut;
            // Starts at -1, so a callback that never ran cannot pass the check for zero.
            int unused = -1;
            bool settled = false;
            // Whatever the dialog shows, it is closed: a picker left open
            // would hold the test.
            QTimer::singleShot(0, [&] {
                auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                if (!dialog)
                    return;
                // Detail mode shows the column view this test measures, set on the temporary
                // folder.
                dialog->setViewMode(QFileDialog::Detail);
                dialog->setDirectory(m_folder.path());
                auto* details = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
                QHeaderView* header = details->header();
                // What a column's cells need, as the view measures them.
                const QAbstractItemView* cells = details;
                // The toolkit reads the entries on a thread of its own.
                settled = QTest::qWaitFor([&] {
                    date = dateOf(details, QStringLiteral("Contabilidade"));
                    return !date.isEmpty() && header->length() == header->viewport()->width();
                });
                // Zero means the sections fill the viewport with no gap.
                unused = header->viewport()->width() - header->length();
                // Column 0 is the name, which takes what is left. A later column narrower than the
                // larger of its header hint and its cells' hint cuts some text.
                for (int column = 1; column < header->count(); ++column) {
                    if (header->sectionSize(column) <
                        std::max(header->sectionSizeHint(column), cells->sizeHintForColumn(column)))
                        cut << details->model()->headerData(column, Qt::Horizontal).toString();
                }
                dialog->close();
            });
            pick();
            // Day first, with a 24-hour time and no seconds.
            QCOMPARE(date, QStringLiteral("13/12/2024 09:41"));
            QCOMPARE(cut, QStringList());
            QCOMPARE(unused, 0);
            QVERIFY(settled);
        }
    }

private:
    // The text of the last-change column in the row of an entry, once the
    // view lists it.
    static QString dateOf(const QTreeView* details, const QString& name) {
        // Searches the rows under the view's root index, the folder shown. Column 3 is the file
        // system model's last-change column. It returns empty while the entry is not yet listed,
        // which is what the polling above waits out.
        const QAbstractItemModel* model = details->model();
        const QModelIndex folder = details->rootIndex();
        for (int row = 0; row < model->rowCount(folder); ++row) {
            if (model->index(row, 0, folder).data().toString() == name)
                return model->index(row, 3, folder).data().toString();
        }
        return {};
    }

    QTemporaryDir m_folder;
};

QTEST_MAIN(FileDialogsTest)
#include "FileDialogsTest.moc"
