#include "app/FileDialogs.h"

#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QTreeView>
#include <optional>

namespace app {
namespace {

// The toolkit's Portuguese texts leave the kinds of the entries in English
// ("Folder", "plain text document").
class PortugueseKinds : public QFileIconProvider {
public:
    QString type(const QFileInfo& info) const override { return FileDialogs::kindOf(info); }
};

// The toolkit writes the last change of an entry in the system's locale,
// which on the family's installations names none: "13 Dec 2024 09:41" in
// English. The program writes its dates "13/12/2024 09:41".
class PortugueseDates : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override {
        if (index.column() == kModifiedColumn && role == Qt::DisplayRole) {
            if (const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel()))
                return files->lastModified(mapToSource(index))
                    .toString(QStringLiteral("dd/MM/yyyy HH:mm"));
        }
        return QIdentityProxyModel::data(index, role);
    }

private:
    static constexpr int kModifiedColumn = 3;
};

// Dates in Portuguese, and the detail view's columns as wide as what they
// show, the name taking the rest: the toolkit gives them fixed widths meant
// for English texts, which cut the kinds, the dates and the Portuguese
// header "Data de modificação", and left the view's right side empty.
void showInPortuguese(QFileDialog& dialog, QFileIconProvider& kinds) {
    dialog.setIconProvider(&kinds);
    dialog.setProxyModel(new PortugueseDates(&dialog));
    if (auto* details = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        QHeaderView* header = details->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(QHeaderView::ResizeToContents);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
    }
}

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
    showInPortuguese(dialog, kinds);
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
    showInPortuguese(dialog, kinds);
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
