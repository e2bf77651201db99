#include "app/ModuleList.h"

#include <QHeaderView>
#include <QTreeWidget>

namespace app {
namespace {

enum Column { Check, Module, Web, Local, Size, Upload, ColumnCount };

const QColor kEvenRow(247, 247, 239);
const QColor kOddRow(239, 239, 230);
const QColor kTickedRow(247, 222, 156);

} // namespace

void ModuleList::configure(QTreeWidget* list) {
    list->setColumnCount(ColumnCount);
    list->setHeaderLabels({QString(), QStringLiteral("MÓDULOS DO SISTEMA"),
                           QStringLiteral("Vrs. / Data Web"), QStringLiteral("Vrs. / Data PC"),
                           QStringLiteral("Tamanho Web"), QStringLiteral("Data UpLoad")});
    list->setRootIsDecorated(false);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setStyleSheet(QStringLiteral("QTreeWidget { background: rgb(239, 239, 230); }"));
    // The module column takes what the other columns leave.
    QHeaderView* header = list->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setSectionResizeMode(Module, QHeaderView::Stretch);
    list->setColumnWidth(Check, 18 + list->indentation() / 2);
    list->setColumnWidth(Web, 120);
    list->setColumnWidth(Local, 120);
    list->setColumnWidth(Size, 100);
    list->setColumnWidth(Upload, 90);
    list->headerItem()->setTextAlignment(Size, Qt::AlignRight | Qt::AlignVCenter);
    list->headerItem()->setTextAlignment(Upload, Qt::AlignRight | Qt::AlignVCenter);
    QObject::connect(list, &QTreeWidget::itemChanged, list, [](QTreeWidgetItem* item, int column) {
        if (column == Check)
            paint(item);
    });
}

void ModuleList::fill(QTreeWidget* list, const QList<core::ModuleRow>& rows) {
    const QSignalBlocker blocker(list);
    list->clear();
    for (const core::ModuleRow& row : rows) {
        auto* item = new QTreeWidgetItem(list, {row.arquivo, row.descricao, row.webVersion,
                                                row.localVersion, row.webSize, row.uploadDate});
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Check, row.checked ? Qt::Checked : Qt::Unchecked);
        item->setTextAlignment(Size, Qt::AlignRight | Qt::AlignVCenter);
        item->setTextAlignment(Upload, Qt::AlignRight | Qt::AlignVCenter);
        paint(item);
    }
}

void ModuleList::setRow(QTreeWidget* list, int index, const core::ModuleRow& row) {
    QTreeWidgetItem* item = list->topLevelItem(index);
    if (!item)
        return;
    const QSignalBlocker blocker(list);
    const QStringList texts = {row.arquivo,      row.descricao, row.webVersion,
                               row.localVersion, row.webSize,   row.uploadDate};
    for (int column = 0; column < texts.size(); ++column)
        item->setText(column, texts.at(column));
    item->setCheckState(Check, row.checked ? Qt::Checked : Qt::Unchecked);
    paint(item);
}

core::ModuleRow ModuleList::row(const QTreeWidget* list, int index) {
    const QTreeWidgetItem* item = list->topLevelItem(index);
    return {item->checkState(Check) == Qt::Checked,
            item->text(Check),
            item->text(Module),
            item->text(Web),
            item->text(Local),
            item->text(Size),
            item->text(Upload)};
}

void ModuleList::paint(QTreeWidgetItem* item) {
    const QTreeWidget* list = item->treeWidget();
    const int index = list ? list->indexOfTopLevelItem(item) : 0;
    const QColor background = item->checkState(Check) == Qt::Checked ? kTickedRow
                              : index % 2 == 0                       ? kEvenRow
                                                                     : kOddRow;
    for (int column = 0; column < ColumnCount; ++column) {
        item->setBackground(column, background);
        item->setForeground(column, Qt::black);
    }
}

} // namespace app
