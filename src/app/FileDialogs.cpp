#include "app/FileDialogs.h"

#include <QFileDialog>
#include <QFileIconProvider>
#include <optional>

namespace app {
namespace {

// The toolkit's Portuguese texts leave the kinds of the entries in English
// ("Folder", "plain text document").
class PortugueseKinds : public QFileIconProvider {
public:
    QString type(const QFileInfo& info) const override { return FileDialogs::kindOf(info); }
};

std::optional<QStringList>& queuedAnswers() {
    static std::optional<QStringList> answers;
    return answers;
}

std::optional<QString> takeAnswer() {
    auto& answers = queuedAnswers();
    if (!answers)
        return std::nullopt;
    return answers->isEmpty() ? QString() : answers->takeFirst();
}

} // namespace

QString FileDialogs::saveFileName(QWidget* owner, const QString& title, const QString& proposedName,
                                  const QString& filter, const QString& defaultSuffix) {
    if (const auto answer = takeAnswer())
        return *answer;
    PortugueseKinds kinds;
    QFileDialog dialog(owner, title, proposedName, filter);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setIconProvider(&kinds);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(defaultSuffix);
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
}

QString FileDialogs::folder(QWidget* owner) {
    if (const auto answer = takeAnswer())
        return *answer;
    PortugueseKinds kinds;
    QFileDialog dialog(owner, QStringLiteral("Selecione a Entidade ..."));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setIconProvider(&kinds);
    dialog.setFilter(QDir::AllDirs | QDir::Hidden | QDir::NoDotAndDotDot);
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("OK"));
    dialog.setLabelText(QFileDialog::Reject, QStringLiteral("Cancela"));
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
}

QString FileDialogs::kindOf(const QFileInfo& entry) {
    if (entry.isDir())
        return QStringLiteral("Pasta");
    const QString suffix = entry.suffix();
    return suffix.isEmpty() ? QStringLiteral("Arquivo")
                            : QStringLiteral("Arquivo ") + suffix.toUpper();
}

void FileDialogs::startAnswering(const QStringList& answers) {
    queuedAnswers() = answers;
}

void FileDialogs::stopAnswering() {
    queuedAnswers().reset();
}

} // namespace app
