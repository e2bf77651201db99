#include "app/ModuleList.h"

#include <QEvent>
#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QTreeWidget>

namespace app {
namespace {

enum Column { Check, Module, Web, Local, Size, Upload, ColumnCount };

const QColor kEvenRow(247, 247, 239);
const QColor kOddRow(239, 239, 230);
const QColor kTickedRow(247, 222, 156);

// The rows' colours and the alignment of the numbers, worked out for the
// cells being painted. Kept in every cell instead, they took most of the
// time of filling a list of 1,000 modules.
class RowLook : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        const bool ticked =
            index.siblingAtColumn(Check).data(Qt::CheckStateRole).toInt() == Qt::Checked;
        option->backgroundBrush = ticked ? kTickedRow : index.row() % 2 == 0 ? kEvenRow : kOddRow;
        if (index.column() == Size || index.column() == Upload)
            option->displayAlignment = Qt::AlignRight | Qt::AlignVCenter;
    }
};

// A disabled list looks the same in an active window and in one that is
// not, yet the view repaints itself each time the window gains or loses the
// focus: twice for every file the window fetches while it works.
class SameLookWhileDisabled : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override {
        const bool activation =
            event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate;
        return activation && !static_cast<QWidget*>(watched)->isEnabled();
    }
};

// A tick changes the colour of the whole row, not just of its box.
void repaintRow(QTreeWidget* list, const QTreeWidgetItem* item) {
    list->viewport()->update(list->visualItemRect(item));
}

} // namespace

void ModuleList::configure(QTreeWidget* list) {
    list->setColumnCount(ColumnCount);
    list->setHeaderLabels({QString(), QStringLiteral("MÓDULOS DO SISTEMA"),
                           QStringLiteral("Vrs. / Data Web"), QStringLiteral("Vrs. / Data PC"),
                           QStringLiteral("Tamanho Web"), QStringLiteral("Data UpLoad")});
    list->setRootIsDecorated(false);
    // Every row is one line. Without this, each cell written asks the view
    // for its row's height, which it measures by laying out every cell's
    // text: most of a check's time over 1,000 modules.
    list->setUniformRowHeights(true);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setStyleSheet(QStringLiteral("QTreeWidget { background: rgb(239, 239, 230); }"));
    // Black text whether the list is enabled or not.
    QPalette palette = list->palette();
    palette.setColor(QPalette::Text, Qt::black);
    list->setPalette(palette);
    list->setItemDelegate(new RowLook(list));
    list->installEventFilter(new SameLookWhileDisabled(list));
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
    QObject::connect(list, &QTreeWidget::itemChanged, list,
                     [list](QTreeWidgetItem* item, int column) {
                         if (column == Check)
                             repaintRow(list, item);
                     });
}

// The rows are made first and put in the list at once: each row put in by
// itself makes the view lay out again.
void ModuleList::fill(QTreeWidget* list, const QList<core::ModuleRow>& rows) {
    const QSignalBlocker blocker(list);
    list->clear();
    QList<QTreeWidgetItem*> items;
    items.reserve(rows.size());
    for (const core::ModuleRow& row : rows) {
        auto* item = new QTreeWidgetItem({row.arquivo, row.descricao, row.webVersion,
                                          row.localVersion, row.webSize, row.uploadDate});
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Check, row.checked ? Qt::Checked : Qt::Unchecked);
        items.append(item);
    }
    list->addTopLevelItems(items);
}

void ModuleList::setRow(QTreeWidget* list, int index, const core::ModuleRow& row) {
    QTreeWidgetItem* item = list->topLevelItem(index);
    if (!item)
        return;
    const QStringList texts = {row.arquivo,      row.descricao, row.webVersion,
                               row.localVersion, row.webSize,   row.uploadDate};
    {
        // Told of each cell, the view would work out where each one lies;
        // the row is repainted once instead. Every row is one line, so no
        // cell changes the row's height.
        const QSignalBlocker blocker(list->model());
        for (int column = 0; column < texts.size(); ++column)
            item->setText(column, texts.at(column));
        item->setCheckState(Check, row.checked ? Qt::Checked : Qt::Unchecked);
    }
    repaintRow(list, item);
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

} // namespace app
