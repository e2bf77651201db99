#include "WindowInstallation.h"
#include "app/MainWindowFrontEnd.h"
#include "app/MessageBoxes.h"
#include "app/PathLabel.h"
#include "app/TFVELTDownload.h"
#include "app/UpdaterApplication.h"
#include "app/UpdaterSession.h"
#include "platform/Autostart.h"
#include "platform/RegistryStore.h"
#include "support/TestEnvironment.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTabWidget>
#include <QTest>
#include <QToolTip>
#include <QTreeWidget>

using app::MessageBoxes;
using app::TFVELTDownload;

namespace {

// The controls of the main window by the tab (and inner tab) that shows them.
struct TabControls {
    // Null when the tab has no inner page to select.
    const char* tab;
    const char* innerTab;
    QStringList controls;
};

// The first two entries share an outer tab but select different pages of RzPageControl1, whose
// current page decides which controls are visible.
const QList<TabControls> kTabs = {
    {"Atualizacao",
     "Proxy",
     {"cboUF", "RadioGroup1", "CAMINHO_TABDEF", "pasta", "ProgressBar", "chDescomInstaladores",
      "Image2", "lista", "lblVrs", "lblStatus", "Pro", "lblBaixando", "gServidor", "cboServer",
      "BTNVERIFICA", "BTNDOWNLOAD"}},
    {"Atualizacao",
     "TabSheet4",
     {"edProxyServer", "edProxyPort", "Button1", "edProxyusername", "edPassword", "chAcelerador",
      "chFTP", "chPassivo"}},
    {"Agenda",
     nullptr,
     {"btnInstalar", "btnDesinstalar", "cbTipoInstAg", "btnConfigAutenticaUsuarioWindows",
      "lvSemana", "lvHora"}},
    {"msgSistema", nullptr, {"btnSalvaMsg", "btnLimpaMsg", "memoMsg"}},
};

// Shown on every tab; pAguarde lies over the tabs.
const QStringList kAlwaysShown = {"Image1", "PageControl1", "pAguarde", "btnSair"};

// Controls that are hidden until their moment comes (a run, a check, an
// installed schedule, the help image); the walk shows them to see their place.
const QStringList kShownLater = {"Image2", "lblBaixando", "pAguarde", "btnDesinstalar"};

// Controls that are meant to lie over others.
bool mayOverlap(const QWidget* a, const QWidget* b) {
    // Both names go into one list, so argument order does not matter. Any pair involving pAguarde
    // may overlap, and so may the install and uninstall buttons.
    const QStringList names = {a->objectName(), b->objectName()};
    return names.contains(QLatin1String("pAguarde")) ||
           (names.contains(QLatin1String("btnInstalar")) &&
            names.contains(QLatin1String("btnDesinstalar")));
}

// Widgets whose insides are the toolkit's, not the form's.
bool isComposite(const QWidget* widget) {
    // Tab widgets are listed so walk treats them specially; walk still descends into them, unlike
    // the other kinds.
    return qobject_cast<const QComboBox*>(widget) || qobject_cast<const QLineEdit*>(widget) ||
           qobject_cast<const QAbstractScrollArea*>(widget) ||
           qobject_cast<const QTabWidget*>(widget);
}

QString describe(const QWidget* widget) {
    // For labels, buttons and group boxes the quoted text or title follows the name, such as
    // btnSair"Sair" (QPushButton) at 10,20 75x25.
    QString text = widget->objectName();
    if (const auto* label = qobject_cast<const QLabel*>(widget))
        text += QLatin1Char('"') + label->text() + QLatin1Char('"');
    else if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
        text += QLatin1Char('"') + button->text() + QLatin1Char('"');
    else if (const auto* box = qobject_cast<const QGroupBox*>(widget))
        text += QLatin1Char('"') + box->title() + QLatin1Char('"');
    return text + QStringLiteral(" (%1) at %2,%3 %4x%5")
                      .arg(QLatin1String(widget->metaObject()->className()))
                      .arg(widget->x())
                      .arg(widget->y())
                      .arg(widget->width())
                      .arg(widget->height());
}

// The width a label or button needs to show its whole text; 0 for others.
int neededTextWidth(const QWidget* widget) {
    if (const auto* button = qobject_cast<const QPushButton*>(widget)) {
        // The style's least width of a push button is no need of its text.
        const QStyle* style = button->style();
        // Ampersands mark mnemonics and are not drawn, so they take no width.
        const QString text = QString(button->text()).remove(QLatin1Char('&'));
        // Text width plus the margin and frame on each side; for instance, 60 pixels of text with
        // a margin of 6 and a frame of 2 needs 76.
        return button->fontMetrics().horizontalAdvance(text) +
               2 * (style->pixelMetric(QStyle::PM_ButtonMargin) +
                    style->pixelMetric(QStyle::PM_DefaultFrameWidth));
    }
    // A PathLabel shortens its own text to fit, so it never needs its whole text width.
    if (qobject_cast<const app::PathLabel*>(widget))
        return 0;
    if (qobject_cast<const QLabel*>(widget) || qobject_cast<const QAbstractButton*>(widget))
        return widget->sizeHint().width();
    return 0;
}

// What is wrong with how one widget sits and shows its text, if anything.
QStringList problemsOf(const QWidget* widget) {
    QStringList problems;
    if (widget->width() <= 0 || widget->height() <= 0)
        problems << QStringLiteral("has no size");
    // Catches controls squeezed below the height their style needs to draw text.
    if (widget->height() < widget->minimumSizeHint().height())
        problems << QStringLiteral("is lower than the %1 pixels it needs")
                        .arg(widget->minimumSizeHint().height());
    const QWidget* parent = widget->parentWidget();
    // Windows are skipped, since their geometry is not relative to a parent.
    if (parent && !widget->isWindow() && !parent->rect().contains(widget->geometry()))
        problems << QStringLiteral("lies outside its parent %1").arg(describe(parent));
    const int textWidth = neededTextWidth(widget);
    if (textWidth > widget->width())
        problems << QStringLiteral("cuts its text, which needs %1 pixels").arg(textWidth);
    if (const auto* box = qobject_cast<const QGroupBox*>(widget)) {
        const int title = box->fontMetrics().horizontalAdvance(box->title());
        // Eight pixels are added to the title's width to leave room around the title.
        if (title + 8 > box->width())
            problems << QStringLiteral("cuts its title, which needs %1 pixels").arg(title + 8);
    }
    return problems;
}

// Walks the form from a widget down, checking each widget and that no two
// siblings cover each other.
void walk(const QWidget* widget, QStringList& problems) {
    for (const QString& problem : problemsOf(widget))
        problems << describe(widget) + QLatin1Char(' ') + problem;
    // Inside composites the children belong to the toolkit, so their layout is not the form's to
    // check.
    if (isComposite(widget) && !qobject_cast<const QTabWidget*>(widget))
        return;
    // A tab control holds the current page and what lies over it; its bar
    // and page stack are the toolkit's.
    QList<const QWidget*> children;
    const auto* tabs = qobject_cast<const QTabWidget*>(widget);
    // The current page sits inside the tab widget's page stack, not among its direct children, so
    // it is added by hand.
    if (tabs)
        children << tabs->currentWidget();
    for (const QWidget* child : widget->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // A tab widget's own direct children named qt_ are its bar and stack. Other direct
        // children lie over the pages and are kept.
        const bool toolkits = tabs && child->objectName().startsWith(QLatin1String("qt_"));
        // Hidden widgets are skipped, so the pages and controls of other tabs are not checked or
        // compared.
        if (child->isVisible() && !child->isWindow() && !toolkits)
            children << child;
    }
    // Each pair of siblings is compared once, with j above i, before descending into the first of
    // the pair.
    for (qsizetype i = 0; i < children.size(); ++i) {
        for (qsizetype j = i + 1; j < children.size(); ++j) {
            if (children[i]->geometry().intersects(children[j]->geometry()) &&
                !mayOverlap(children[i], children[j]))
                problems << describe(children[i]) + QStringLiteral(" covers ") +
                                describe(children[j]);
        }
        walk(children[i], problems);
    }
}

struct Installation {
    // Registry and autostart keep their state in files inside the environment's folder.
    Installation()
        : registry(platform::createFileRegistry(env.path(QStringLiteral("hkcu.ini")),
                                                env.path(QStringLiteral("hklm.ini"))))
        , autostart(platform::createFolderAutostart(env.path(QStringLiteral("autostart")))) {
        // The configuration file names the server's system and a database folder inside the
        // environment.
        env.writeAnsiFile(env.programFolder() + QStringLiteral("VELT.INI"),
                          QStringLiteral("[VELT]\nSO_Servidor=LINUX\nCaminho_Base_Dados=") +
                              env.path(QStringLiteral("dados/velt_8/")) + QLatin1Char('\n'));
        // The updater's own file, whose version the window shows.
        QFile::copy(qEnvironmentVariable("VELT_DOWNLOAD_BIN"), env.programFilePath());
    }

    TFVELTDownload& open() {
        // The old window refers to the old session, so it is destroyed before the session is
        // replaced.
        window.reset();
        session = std::make_unique<app::UpdaterSession>(
            app::UpdaterSession::System{env, *registry, *autostart, services});
        window = std::make_unique<TFVELTDownload>(*session);
        window->show();
        return *window;
    }

    template <typename T>
    T* control(const QString& name) const {
        T* found = window->findChild<T*>(name);
        // qFatal ends the run naming the control, so a renamed control is reported rather than
        // dereferenced as null.
        if (!found)
            qFatal("control %s not found", qPrintable(name));
        return found;
    }

    // Declared first so it is built before the registry and autostart initialisers call env.path,
    // and destroyed after them. The window, declared after the session, is destroyed first.
    testing_support::TestEnvironment env;
    std::unique_ptr<platform::RegistryStore> registry;
    std::unique_ptr<platform::Autostart> autostart;
    testing_support::StandInServiceManager services;
    std::unique_ptr<app::UpdaterSession> session;
    std::unique_ptr<TFVELTDownload> window;
};

} // namespace

class MainWindowLayoutTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { app::UpdaterApplication::useWindowFont(); }
    // Started before each test, so a box raised while the window opens is recorded instead of
    // blocking.
    void init() { MessageBoxes::startRecording(); }
    void cleanup() { MessageBoxes::stopRecording(); }

    void everyControlOfEveryTabIsShownWhole() {
        Installation installation;
        TFVELTDownload& window = installation.open();
        // Shown so that their place is checked too, even though the window keeps them hidden at
        // first.
        for (const QString& name : kShownLater)
            installation.control<QWidget>(name)->show();
        auto* pages = installation.control<QTabWidget>(QStringLiteral("PageControl1"));
        auto* settings = installation.control<QTabWidget>(QStringLiteral("RzPageControl1"));

        QStringList problems;
        for (const TabControls& tab : kTabs) {
            pages->setCurrentWidget(installation.control<QWidget>(QLatin1String(tab.tab)));
            if (tab.innerTab)
                settings->setCurrentWidget(
                    installation.control<QWidget>(QLatin1String(tab.innerTab)));
            QStringList tabProblems;
            // Any listed control hidden on this tab is reported by name before the walk.
            for (const QString& name : tab.controls + kAlwaysShown) {
                if (!installation.control<QWidget>(name)->isVisible())
                    tabProblems << name + QStringLiteral(" is not visible");
            }
            // The walk starts at the window, so problems on every level of the form are gathered.
            walk(&window, tabProblems);
            for (const QString& problem : tabProblems)
                problems << QStringLiteral("%1/%2: %3")
                                .arg(QLatin1String(tab.tab), QLatin1String(tab.innerTab), problem);
        }
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    }

    void moduleListColumnsHaveTheirWidthsAndShowTheirHeaders() {
        Installation installation;
        installation.open();
        auto* list = installation.control<QTreeWidget>(QStringLiteral("lista"));
        const QHeaderView* header = list->header();
        // Columns 2, 3 and 5 have fixed widths, while 1 and 4 may vary within bounds.
        QCOMPARE(header->sectionSize(2), 120);
        QCOMPARE(header->sectionSize(3), 120);
        QVERIFY(header->sectionSize(1) >= 80 && header->sectionSize(1) <= 290);
        QVERIFY(header->sectionSize(4) >= 30 && header->sectionSize(4) <= 100);
        QCOMPARE(header->sectionSize(5), 90);
        // Each header's size hint must fit its section, so no header text is cut.
        for (int column = 1; column < header->count(); ++column)
            QVERIFY2(header->sectionSizeHint(column) <= header->sectionSize(column),
                     qPrintable(list->headerItem()->text(column)));
        // The last column ends inside the viewport, so no horizontal scrolling is needed.
        QVERIFY(header->sectionPosition(5) + header->sectionSize(5) <= list->viewport()->width());
    }

    // Nothing to count leaves a bar empty; a range of 0 would show it busy.
    void barsWithNothingToCountAreEmpty() {
        Installation installation;
        installation.open();
        // A separate form on its own host widget, so the bars checked belong to this front end.
        app::TFVELTDownloadUi ui;
        QWidget host;
        ui.setupUi(&host);
        app::MainWindowFrontEnd frontEnd(*installation.window, ui);

        // With total and done both 0, and a member of size 0, each bar must keep a non-empty range
        // with value 0.
        frontEnd.setOverallProgress(0, 0);
        frontEnd.extractionProgress().memberStarted(QStringLiteral("vazio.txt"), 0);
        for (const QProgressBar* bar : {ui.Pro, ui.ProgressBar}) {
            QVERIFY2(bar->maximum() > bar->minimum(), qPrintable(bar->objectName()));
            QCOMPARE(bar->value(), 0);
        }
        // The first argument becomes the bar's maximum and the second its value.
        frontEnd.setOverallProgress(4, 3);
        QCOMPARE(ui.Pro->maximum(), 4);
        QCOMPARE(ui.Pro->value(), 3);
    }

    // A folder longer than its label loses its middle; the whole folder is
    // the label's text and its tooltip.
    void longFoldersAreShortenedWithTheWholeFolderAsTooltip() {
        Installation installation;
        const QString folder = installation.env.path(
            QStringLiteral("uma pasta de rede com um nome muito comprido/com mais uma pasta de "
                           "nome comprido/e outra ainda mais comprida que as outras/VELT_8/"));
        // Both folder settings point into the long folder, so both path labels must shorten.
        installation.env.writeAnsiFile(
            installation.env.programFolder() + QStringLiteral("downloadftp.ini"),
            QStringLiteral("[LOCAL]\nTIPO=2\nCAMINHO=") + folder + QStringLiteral("\nDEFINICAO=") +
                folder + QStringLiteral("TABDEF/\n"));
        installation.open();
        for (const QString& name : {QStringLiteral("pasta"), QStringLiteral("CAMINHO_TABDEF")}) {
            auto* label = installation.control<app::PathLabel>(name);
            QVERIFY(label->text().startsWith(folder));
            const QString shown = label->shownText();
            // U+2026 is the horizontal ellipsis, standing for the removed middle.
            QVERIFY2(shown.contains(QChar(0x2026)), qPrintable(shown));
            QVERIFY(label->fontMetrics().horizontalAdvance(shown) <= label->contentsRect().width());
            QVERIFY(shown.endsWith(QStringLiteral("VELT_8/")) ||
                    shown.endsWith(QStringLiteral("TABDEF/")));

            // A tooltip help event at a point inside the label makes it show its tooltip. hideText
            // clears it before the next label.
            QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), label->mapToGlobal(QPoint(2, 2)));
            QApplication::sendEvent(label, &help);
            QCOMPARE(QToolTip::text(), label->text());
            QToolTip::hideText();
        }
        // A short folder is shown whole.
        auto* label = installation.control<app::PathLabel>(QStringLiteral("pasta"));
        label->setText(QStringLiteral("/opt/velt/"));
        QCOMPARE(label->shownText(), QStringLiteral("/opt/velt/"));
    }

    // Centred give or take the frame, which is known only once the window
    // is on the screen.
    void windowIsCentredOnTheScreen() {
        Installation installation;
        TFVELTDownload& window = installation.open();
        const QRect screen = window.screen()->availableGeometry();
        const QRect frame = window.frameGeometry();
        // The frame's thicker dimension, plus two pixels for rounding, is how far centring may be
        // off.
        const int slack =
            std::max(frame.width() - window.width(), frame.height() - window.height()) + 2;
        const int left = frame.left() - screen.left();
        const int right = screen.right() - frame.right();
        QVERIFY2(qAbs(left - right) <= slack,
                 qPrintable(QStringLiteral("%1 %2").arg(left).arg(right)));
        const int top = frame.top() - screen.top();
        const int bottom = screen.bottom() - frame.bottom();
        // The top must not go above the screen's available area.
        QVERIFY(top >= 0);
        // A window taller than the available area leaves bottom negative; then only the top is
        // checked.
        if (bottom >= 0)
            QVERIFY2(qAbs(top - bottom) <= slack,
                     qPrintable(QStringLiteral("%1 %2").arg(top).arg(bottom)));
    }
};

QTEST_MAIN(MainWindowLayoutTest)
#include "MainWindowLayoutTest.moc"
