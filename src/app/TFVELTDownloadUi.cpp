/*
 * Builds the main window's widgets in code and stores each control in a TFVELTDownloadUi member
 * under its object name. setupUi fixes the window's size, centres it, places the banner and a
 * three-page tab control, and then fills the pages through setupSettings, setupModules,
 * setupSchedule and setupHistory. The helpers named and place create a widget with an object name,
 * then parent it at fixed pixel coordinates, so the parent owns it. setupSchedule and setupHistory
 * read the Agenda and msgSistema members, so they run only after setupUi has created those pages.
 */
#include "app/TFVELTDownloadUi.h"

#include "app/Images.h"
#include "app/ModuleList.h"
#include "app/PathLabel.h"
#include "app/RadioGroup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTabWidget>
#include <QTreeWidget>
#include <algorithm>

namespace app {
namespace {

// Shared pixel heights for one line of text, line edits and push buttons.
constexpr int kLineHeight = 16;
constexpr int kEditHeight = 21;
constexpr int kButtonHeight = 25;

// Forwards any constructor arguments (a caption, for example) and sets the object name; the widget
// has no parent until place gives it one.
template <typename Widget, typename... Args>
Widget* named(const char* name, Args&&... args) {
    auto* widget = new Widget(std::forward<Args>(args)...);
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// The form's controls sit at fixed places, as the window has a fixed size.
template <typename Widget>
Widget* place(Widget* widget, QWidget* parent, int x, int y, int width, int height) {
    // Reparenting hands ownership to the parent, which deletes the widget with itself.
    widget->setParent(parent);
    widget->setGeometry(x, y, width, height);
    return widget;
}

QGroupBox* group(const QString& caption, QWidget* parent, int x, int y, int width, int height) {
    return place(new QGroupBox(caption), parent, x, y, width, height);
}

QLabel* label(const QString& caption, QWidget* parent, int x, int y, int width) {
    return place(new QLabel(caption), parent, x, y, width, kLineHeight);
}

// An empty bar on the white of an edit box reads as one: the bar runs in a
// sunken track of the window's colour instead.
QProgressBar* progressBar(const char* name) {
    // With a 0 to 100 range the value reads as a percentage; the track's Base is the window colour
    // darkened by a factor of 115, that is, brightness divided by 1.15.
    auto* bar = named<QProgressBar>(name);
    QPalette palette = bar->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Window).darker(115));
    bar->setPalette(palette);
    bar->setRange(0, 100);
    bar->setValue(0);
    return bar;
}

const QStringList kStates = {
    QStringLiteral("TODOS"), QStringLiteral("AC"), QStringLiteral("AL"), QStringLiteral("AP"),
    QStringLiteral("AM"),    QStringLiteral("BA"), QStringLiteral("CE"), QStringLiteral("DF"),
    QStringLiteral("ES"),    QStringLiteral("GO"), QStringLiteral("MA"), QStringLiteral("MT"),
    QStringLiteral("MS"),    QStringLiteral("MG"), QStringLiteral("PA"), QStringLiteral("PB"),
    QStringLiteral("PR"),    QStringLiteral("PE"), QStringLiteral("PI"), QStringLiteral("RJ"),
    QStringLiteral("RN"),    QStringLiteral("RS"), QStringLiteral("RO"), QStringLiteral("RR"),
    QStringLiteral("SC"),    QStringLiteral("SP"), QStringLiteral("SE"), QStringLiteral("TO")};

// The list of days begins with Sunday.
const QStringList kWeekDays = {QStringLiteral("Domingo"), QStringLiteral("Segunda"),
                               QStringLiteral("Terça"),   QStringLiteral("Quarta"),
                               QStringLiteral("Quinta"),  QStringLiteral("Sexta"),
                               QStringLiteral("Sábado")};

// Each caption becomes an item that can be ticked but not edited, and it starts unticked.
QListWidget* checkList(const char* name, const QStringList& captions) {
    auto* list = named<QListWidget>(name);
    for (const QString& caption : captions) {
        auto* item = new QListWidgetItem(caption, list);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    return list;
}

// Gives 48 slots, "00:00" to "23:30": for minutes 90, 90/60 is 1 and 90%60 is 30, each padded with
// '0' to two digits, so "01:30".
QStringList halfHourSlots() {
    QStringList times;
    for (int minutes = 0; minutes < 24 * 60; minutes += 30)
        times << QStringLiteral("%1:%2")
                     .arg(minutes / 60, 2, 10, QLatin1Char('0'))
                     .arg(minutes % 60, 2, 10, QLatin1Char('0'));
    return times;
}

} // namespace

void TFVELTDownloadUi::setupUi(QWidget* window) {
    window->setObjectName(QStringLiteral("FVELTDownload"));
    // Every geometry below fits this size: the banner is 775 wide, and the Fechar button ends at
    // 578 + 25 = 603.
    window->setFixedSize(775, 611);
    // Runs after setFixedSize because centring reads window->size().
    centre(window);

    // The banner pixmap is drawn at exactly the label's size.
    Image1 = place(named<QLabel>("Image1"), window, 0, 0, 775, 56);
    Image1->setPixmap(Images::banner(775, 56));
    // The three pages have no parent until addTab reparents them into the tab control.
    PageControl1 = place(named<QTabWidget>("PageControl1"), window, 4, 60, 767, 512);
    Atualizacao = named<QWidget>("Atualizacao");
    Agenda = named<QWidget>("Agenda");
    msgSistema = named<QWidget>("msgSistema");
    PageControl1->addTab(Atualizacao, QStringLiteral("Atualizações"));
    PageControl1->addTab(Agenda, QStringLiteral("Agendamento"));
    PageControl1->addTab(msgSistema, QStringLiteral("Histórico de Mensagens"));
    setupSettings(group(QStringLiteral("Configurações"), Atualizacao, 4, 2, 755, 160));
    setupModules(Atualizacao);
    setupSchedule();
    setupHistory();

    // Over the tabs, but the window's own: a child of the tabs coming or
    // going makes the tabs lay out and repaint all of them.
    pAguarde = place(
        named<QLabel>("pAguarde", QStringLiteral("           Aguarde, Verificando Arquivos ...")),
        window, 4 + 223, 60 + 232, 320, 48);
    // A raised panel that fills its own background, so it covers the tabs beneath it; it starts
    // hidden until a check shows it.
    pAguarde->setFrameShape(QFrame::Panel);
    pAguarde->setFrameShadow(QFrame::Raised);
    pAguarde->setAutoFillBackground(true);
    pAguarde->hide();
    btnSair = place(named<QPushButton>("btnSair", QStringLiteral("Fechar")), window, 687, 578, 80,
                    kButtonHeight);
}

// Centred on the screen, with the title bar kept on it.
void TFVELTDownloadUi::centre(QWidget* window) {
    // availableGeometry leaves out task bars; when the window is taller than that area, the
    // centred top is negative (560 available gives (560 - 611) / 2 = -25), and std::max moves it
    // to the area's top.
    const QRect screen = window->screen()->availableGeometry();
    const QRect centred =
        QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, window->size(), screen);
    window->move(std::max(centred.left(), screen.left()), std::max(centred.top(), screen.top()));
}

// Group "Configurações": the tabs "   Atualização   " and "   Servidor Proxy   ".
void TFVELTDownloadUi::setupSettings(QWidget* settings) {
    // The page named Proxy holds the update settings and TabSheet4 holds the proxy settings, as
    // their tab captions show.
    RzPageControl1 = place(named<QTabWidget>("RzPageControl1"), settings, 8, 18, 739, 136);
    Proxy = named<QWidget>("Proxy");
    TabSheet4 = named<QWidget>("TabSheet4");
    RzPageControl1->addTab(Proxy, QStringLiteral("   Atualização   "));
    RzPageControl1->addTab(TabSheet4, QStringLiteral("   Servidor Proxy   "));

    auto* stateGroup = group(QStringLiteral("Filtrar Estado:"), Proxy, 6, 4, 92, 50);
    cboUF = place(named<QComboBox>("cboUF"), stateGroup, 8, 20, 76, 22);
    cboUF->setEditable(true);
    cboUF->addItems(kStates);
    cboUF->setEditText(QStringLiteral("TODOS"));
    // The order of the choices gives the index RadioGroup1Click receives: 2 is Outros, which asks
    // for both folders.
    RadioGroup1 = place(new RadioGroup(QStringLiteral("Arquivos em:"),
                                       {QStringLiteral("Local"), QStringLiteral("Servidor"),
                                        QStringLiteral("Outros")}),
                        Proxy, 104, 4, 96, 82);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    label(QStringLiteral("Definição de tabelas em:"), Proxy, 212, 8, 126);
    // "..." stays until the settings or a folder choice fill the path; FormShow reads this text to
    // build the module rows.
    CAMINHO_TABDEF = place(new PathLabel(QStringLiteral("...")), Proxy, 340, 8, 381, kLineHeight);
    CAMINHO_TABDEF->setObjectName(QStringLiteral("CAMINHO_TABDEF"));
    label(QStringLiteral("Arquivos atualizados em:"), Proxy, 212, 28, 126);
    pasta = place(new PathLabel(QStringLiteral("...")), Proxy, 340, 28, 381, kLineHeight);
    pasta->setObjectName(QStringLiteral("pasta"));
    ProgressBar = place(progressBar("ProgressBar"), Proxy, 212, 50, 509, 14);
    ProgressBar->setTextVisible(false);
    chDescomInstaladores = place(
        named<QCheckBox>(
            "chDescomInstaladores",
            QStringLiteral("Descompactar instaladores automaticamente ao termino do download")),
        Proxy, 212, 70, 420, 17);
    Image2 = place(named<QLabel>("Image2", QStringLiteral("?")), Proxy, 705, 70, 16, kLineHeight);
    Image2->hide();

    auto* proxyGroup = group(QStringLiteral(" Use Proxy "), TabSheet4, 6, 2, 470, 50);
    label(QStringLiteral("Servidor"), proxyGroup, 8, 23, 48);
    edProxyServer = place(named<QLineEdit>("edProxyServer"), proxyGroup, 58, 20, 248, kEditHeight);
    label(QStringLiteral("Porta"), proxyGroup, 314, 23, 32);
    edProxyPort = place(named<QLineEdit>("edProxyPort"), proxyGroup, 348, 20, 80, kEditHeight);
    // The "?" button fills the proxy fields from the system's proxy settings through Button1Click.
    Button1 = place(named<QPushButton>("Button1", QStringLiteral("?")), proxyGroup, 434, 19, 28,
                    kEditHeight + 2);
    auto* credentialsGroup =
        group(QStringLiteral(" Autenticação (Se necessário) "), TabSheet4, 6, 56, 470, 50);
    label(QStringLiteral("Usuário"), credentialsGroup, 8, 23, 48);
    edProxyusername =
        place(named<QLineEdit>("edProxyusername"), credentialsGroup, 58, 20, 160, kEditHeight);
    label(QStringLiteral("Senha"), credentialsGroup, 226, 23, 36);
    edPassword = place(named<QLineEdit>("edPassword"), credentialsGroup, 264, 20, 164, kEditHeight);
    edPassword->setEchoMode(QLineEdit::Password);
    chAcelerador =
        place(named<QCheckBox>("chAcelerador", QStringLiteral("Baixar Usando Acelerador")),
              TabSheet4, 492, 12, 220, 17);
    chFTP = place(named<QCheckBox>("chFTP", QStringLiteral("Baixar por FTP")), TabSheet4, 492, 38,
                  220, 17);
    // The caption is the system's own, in English; the hint says what it means.
    chPassivo = place(named<QCheckBox>("chPassivo", QStringLiteral("Passive")), TabSheet4, 492, 64,
                      220, 17);
    chPassivo->setToolTip(QStringLiteral("Modo passivo do FTP: a conexão de dados é aberta pelo "
                                         "programa, como pede a maioria dos firewalls e proxies."));
}

// The module list and, under it, the group of the status row, the server and
// the two actions.
void TFVELTDownloadUi::setupModules(QWidget* page) {
    auto* modules = group(QStringLiteral("Arquivos para Download"), page, 4, 166, 755, 226);
    // listaTickChanged maps each top-level item's index to the updater row at the same index, so
    // the rows and the items must stay in one order.
    lista = place(named<QTreeWidget>("lista"), modules, 8, 20, 739, 198);
    ModuleList::configure(lista);

    // The caption is a placeholder; FormShow replaces the title with the program's version.
    lblVrs = group(QStringLiteral("   Versão 3.11"), page, 4, 396, 755, 86);
    lblVrs->setObjectName(QStringLiteral("lblVrs"));
    lblStatus = place(named<QLabel>("lblStatus"), lblVrs, 8, 18, 293, kLineHeight);
    // A placeholder text; the label starts hidden.
    lblBaixando = place(named<QLabel>("lblBaixando", QStringLiteral("Baixando 1 de 9")), lblVrs, 8,
                        62, 293, kLineHeight);
    lblBaixando->hide();
    Pro = place(progressBar("Pro"), lblVrs, 8, 38, 293, 20);
    gServidor =
        group(QStringLiteral(" Selecione o Servidor para Download "), lblVrs, 309, 16, 196, 60);
    gServidor->setObjectName(QStringLiteral("gServidor"));
    // The server names are added by the window's constructor, which also leaves no server
    // selected.
    cboServer = place(named<QComboBox>("cboServer"), gServidor, 8, 28, 180, 22);
    BTNVERIFICA = place(named<QPushButton>("BTNVERIFICA", QStringLiteral("Verificar Atualizações")),
                        lblVrs, 513, 26, 118, 40);
    BTNDOWNLOAD = place(named<QPushButton>("BTNDOWNLOAD", QStringLiteral("Efetuar Downloads")),
                        lblVrs, 637, 26, 110, 40);
}

void TFVELTDownloadUi::setupSchedule() {
    label(QStringLiteral("Tipo de instalação:"), Agenda, 8, 13, 96);
    cbTipoInstAg = place(named<QComboBox>("cbTipoInstAg"), Agenda, 106, 10, 110, 22);
    // Index 0 is Serviço and index 1 is Aplicação, the mapping chosenScheduleType and
    // chooseScheduleType use; Aplicação is the default.
    cbTipoInstAg->addItems({QStringLiteral("Serviço"), QStringLiteral("Aplicação")});
    cbTipoInstAg->setCurrentIndex(1);
    btnConfigAutenticaUsuarioWindows =
        place(named<QPushButton>("btnConfigAutenticaUsuarioWindows", QStringLiteral("...")), Agenda,
              222, 9, 28, 24);
    btnConfigAutenticaUsuarioWindows->setToolTip(
        QStringLiteral("Configura usuário de autenticação na rede"));
    // The hint stays up for 4000 ms.
    btnConfigAutenticaUsuarioWindows->setToolTipDuration(4000);
    // Both buttons share one place; "&Instalar Agendamento" is in front.
    btnDesinstalar =
        place(named<QPushButton>("btnDesinstalar", QStringLiteral("&Desinstalar Agendamento")),
              Agenda, 583, 8, 172, kButtonHeight);
    // Created after btnDesinstalar at the same geometry, so as the later sibling it is drawn on
    // top; showScheduleInstalled shows one of the two, and scheduleInstalled tests whether
    // btnDesinstalar is hidden.
    btnInstalar = place(named<QPushButton>("btnInstalar", QStringLiteral("&Instalar Agendamento")),
                        Agenda, 583, 8, 172, kButtonHeight);

    auto* days = group(QStringLiteral("Dias da Semana"), Agenda, 4, 40, 200, 440);
    lvSemana = place(checkList("lvSemana", kWeekDays), days, 8, 20, 184, 412);
    auto* times = group(QStringLiteral("Horários"), Agenda, 210, 40, 545, 440);
    lvHora = place(checkList("lvHora", halfHourSlots()), times, 8, 20, 529, 412);
    // The half-hour slots wrap left to right in a grid of 72 by 24 pixel cells; Static movement
    // stops the user from dragging items, which icon mode would otherwise allow.
    lvHora->setViewMode(QListView::IconMode);
    lvHora->setFlow(QListView::LeftToRight);
    lvHora->setWrapping(true);
    lvHora->setGridSize(QSize(72, 24));
    lvHora->setMovement(QListView::Static);
}

void TFVELTDownloadUi::setupHistory() {
    // The buttons save and clear the history shown in memoMsg below them.
    btnSalvaMsg = place(named<QPushButton>("btnSalvaMsg", QStringLiteral("&Salvar")), msgSistema, 4,
                        8, 80, kButtonHeight);
    btnLimpaMsg = place(named<QPushButton>("btnLimpaMsg", QStringLiteral("&Limpar")), msgSistema,
                        90, 8, 80, kButtonHeight);
    memoMsg = place(named<QPlainTextEdit>("memoMsg"), msgSistema, 4, 40, 751, 440);
    // The user cannot type into the history; SetMensagem appends each new line, and with no
    // wrapping every line stays on one row.
    memoMsg->setReadOnly(true);
    memoMsg->setLineWrapMode(QPlainTextEdit::NoWrap);
    memoMsg->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memoMsg->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

} // namespace app
