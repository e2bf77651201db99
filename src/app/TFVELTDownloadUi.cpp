#include "app/TFVELTDownloadUi.h"

#include "app/Images.h"
#include "app/ModuleList.h"
#include "app/RadioGroup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedLayout>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace app {
namespace {

template <typename Widget, typename... Args>
Widget* named(const char* name, Args&&... args) {
    auto* widget = new Widget(std::forward<Args>(args)...);
    widget->setObjectName(QLatin1String(name));
    return widget;
}

QGroupBox* group(const QString& caption, QLayout* layout) {
    auto* box = new QGroupBox(caption);
    box->setLayout(layout);
    return box;
}

const QStringList kStates = {
    QStringLiteral("TODOS"), QStringLiteral("AC"), QStringLiteral("AL"), QStringLiteral("AP"),
    QStringLiteral("AM"),    QStringLiteral("BA"), QStringLiteral("CE"), QStringLiteral("DF"),
    QStringLiteral("ES"),    QStringLiteral("GO"), QStringLiteral("MA"), QStringLiteral("MT"),
    QStringLiteral("MS"),    QStringLiteral("MG"), QStringLiteral("PA"), QStringLiteral("PB"),
    QStringLiteral("PR"),    QStringLiteral("PE"), QStringLiteral("PI"), QStringLiteral("RJ"),
    QStringLiteral("RN"),    QStringLiteral("RS"), QStringLiteral("RO"), QStringLiteral("RR"),
    QStringLiteral("SC"),    QStringLiteral("SP"), QStringLiteral("SE"), QStringLiteral("TO")};

const QStringList kWeekDays = {QStringLiteral("Domingo"), QStringLiteral("Segunda"),
                               QStringLiteral("Terça"),   QStringLiteral("Quarta"),
                               QStringLiteral("Quinta"),  QStringLiteral("Sexta"),
                               QStringLiteral("Sábado")};

QListWidget* checkList(const char* name, const QStringList& captions) {
    auto* list = named<QListWidget>(name);
    for (const QString& caption : captions) {
        auto* item = new QListWidgetItem(caption, list);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    return list;
}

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
    window->setFixedSize(775, 611);

    Image1 = named<QLabel>("Image1");
    Image1->setPixmap(Images::banner(775, 56));

    // Tab "Atualizações": settings.
    cboUF = named<QComboBox>("cboUF");
    cboUF->setEditable(true);
    cboUF->addItems(kStates);
    cboUF->setEditText(QStringLiteral("TODOS"));
    RadioGroup1 = new RadioGroup(
        QStringLiteral("Arquivos em:"),
        {QStringLiteral("Local"), QStringLiteral("Servidor"), QStringLiteral("Outros")});
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    CAMINHO_TABDEF = named<QLabel>("CAMINHO_TABDEF", QStringLiteral("..."));
    pasta = named<QLabel>("pasta", QStringLiteral("..."));
    ProgressBar = named<QProgressBar>("ProgressBar");
    ProgressBar->setTextVisible(false);
    ProgressBar->setMaximumHeight(8);
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);
    chDescomInstaladores = named<QCheckBox>(
        "chDescomInstaladores",
        QStringLiteral("Descompactar instaladores automaticamente ao termino do download"));
    Image2 = named<QLabel>("Image2", QStringLiteral("?"));
    Image2->hide();

    auto* stateLayout = new QVBoxLayout;
    stateLayout->addWidget(cboUF);
    auto* foldersLayout = new QGridLayout;
    foldersLayout->addWidget(new QLabel(QStringLiteral("Definição de tabelas em:")), 0, 0);
    foldersLayout->addWidget(CAMINHO_TABDEF, 0, 1);
    foldersLayout->addWidget(new QLabel(QStringLiteral("Arquivos atualizados em:")), 1, 0);
    foldersLayout->addWidget(pasta, 1, 1);
    foldersLayout->addWidget(ProgressBar, 2, 0, 1, 2);
    foldersLayout->addWidget(chDescomInstaladores, 3, 0, 1, 2);
    foldersLayout->addWidget(Image2, 3, 2);
    foldersLayout->setColumnStretch(1, 1);
    auto* updateLayout = new QHBoxLayout;
    auto* leftColumn = new QVBoxLayout;
    leftColumn->addWidget(group(QStringLiteral("Filtrar Estado:"), stateLayout));
    leftColumn->addStretch();
    updateLayout->addLayout(leftColumn);
    updateLayout->addWidget(RadioGroup1);
    updateLayout->addLayout(foldersLayout, 1);
    Proxy = named<QWidget>("Proxy");
    Proxy->setLayout(updateLayout);

    edProxyServer = named<QLineEdit>("edProxyServer");
    edProxyPort = named<QLineEdit>("edProxyPort");
    Button1 = named<QPushButton>("Button1", QStringLiteral("?"));
    Button1->setFixedWidth(28);
    edProxyusername = named<QLineEdit>("edProxyusername");
    edPassword = named<QLineEdit>("edPassword");
    edPassword->setEchoMode(QLineEdit::Password);
    chAcelerador = named<QCheckBox>("chAcelerador", QStringLiteral("Baixar Usando Acelerador"));
    chFTP = named<QCheckBox>("chFTP", QStringLiteral("Baixar por FTP"));
    chPassivo = named<QCheckBox>("chPassivo", QStringLiteral("Passive"));

    auto* proxyLayout = new QGridLayout;
    proxyLayout->addWidget(new QLabel(QStringLiteral("Servidor")), 0, 0);
    proxyLayout->addWidget(edProxyServer, 0, 1);
    proxyLayout->addWidget(new QLabel(QStringLiteral("Porta")), 0, 2);
    proxyLayout->addWidget(edProxyPort, 0, 3);
    proxyLayout->addWidget(Button1, 0, 4);
    auto* credentialsLayout = new QGridLayout;
    credentialsLayout->addWidget(new QLabel(QStringLiteral("Usuário")), 0, 0);
    credentialsLayout->addWidget(edProxyusername, 0, 1);
    credentialsLayout->addWidget(new QLabel(QStringLiteral("Senha")), 0, 2);
    credentialsLayout->addWidget(edPassword, 0, 3);
    auto* optionsLayout = new QVBoxLayout;
    optionsLayout->addWidget(chAcelerador);
    optionsLayout->addWidget(chFTP);
    optionsLayout->addWidget(chPassivo);
    auto* proxyTabLayout = new QHBoxLayout;
    auto* proxyColumn = new QVBoxLayout;
    proxyColumn->addWidget(group(QStringLiteral(" Use Proxy "), proxyLayout));
    proxyColumn->addWidget(
        group(QStringLiteral(" Autenticação (Se necessário) "), credentialsLayout));
    proxyTabLayout->addLayout(proxyColumn, 1);
    proxyTabLayout->addLayout(optionsLayout);
    TabSheet4 = named<QWidget>("TabSheet4");
    TabSheet4->setLayout(proxyTabLayout);

    RzPageControl1 = named<QTabWidget>("RzPageControl1");
    RzPageControl1->addTab(Proxy, QStringLiteral("   Atualização   "));
    RzPageControl1->addTab(TabSheet4, QStringLiteral("   Servidor Proxy   "));
    RzPageControl1->setFixedHeight(132);
    auto* settingsLayout = new QVBoxLayout;
    settingsLayout->setContentsMargins(4, 2, 4, 2);
    settingsLayout->addWidget(RzPageControl1);

    // Tab "Atualizações": modules and actions.
    lista = named<QTreeWidget>("lista");
    ModuleList::configure(lista);
    auto* listLayout = new QVBoxLayout;
    listLayout->addWidget(lista);

    lblStatus = named<QLabel>("lblStatus");
    Pro = named<QProgressBar>("Pro");
    Pro->setTextVisible(false);
    Pro->setRange(0, 100);
    Pro->setValue(0);
    lblBaixando = named<QLabel>("lblBaixando", QStringLiteral("Baixando 1 de 9"));
    lblBaixando->hide();
    cboServer = named<QComboBox>("cboServer");
    auto* serverLayout = new QVBoxLayout;
    serverLayout->addWidget(cboServer);
    gServidor = group(QStringLiteral(" Selecione o Servidor para Download "), serverLayout);
    gServidor->setObjectName(QStringLiteral("gServidor"));
    BTNVERIFICA = named<QPushButton>("BTNVERIFICA", QStringLiteral("Verificar Atualizações"));
    BTNDOWNLOAD = named<QPushButton>("BTNDOWNLOAD", QStringLiteral("Efetuar Downloads"));
    auto* statusLayout = new QGridLayout;
    statusLayout->addWidget(lblStatus, 0, 0);
    statusLayout->addWidget(lblBaixando, 0, 1);
    statusLayout->addWidget(Pro, 1, 0, 1, 2);
    statusLayout->addWidget(gServidor, 0, 2, 2, 1);
    statusLayout->addWidget(BTNVERIFICA, 0, 3, 2, 1);
    statusLayout->addWidget(BTNDOWNLOAD, 0, 4, 2, 1);
    statusLayout->setColumnStretch(0, 1);
    lblVrs = group(QStringLiteral("   Versão 3.11"), statusLayout);
    lblVrs->setObjectName(QStringLiteral("lblVrs"));

    auto* updatesLayout = new QVBoxLayout;
    updatesLayout->setSpacing(2);
    updatesLayout->addWidget(group(QStringLiteral("Configurações"), settingsLayout));
    updatesLayout->addWidget(group(QStringLiteral("Arquivos para Download"), listLayout), 1);
    updatesLayout->addWidget(lblVrs);
    Atualizacao = named<QWidget>("Atualizacao");
    Atualizacao->setLayout(updatesLayout);

    // Tab "Agendamento".
    btnInstalar = named<QPushButton>("btnInstalar", QStringLiteral("&Instalar Agendamento"));
    btnDesinstalar =
        named<QPushButton>("btnDesinstalar", QStringLiteral("&Desinstalar Agendamento"));
    cbTipoInstAg = named<QComboBox>("cbTipoInstAg");
    cbTipoInstAg->addItems({QStringLiteral("Serviço"), QStringLiteral("Aplicação")});
    cbTipoInstAg->setCurrentIndex(1);
    btnConfigAutenticaUsuarioWindows =
        named<QPushButton>("btnConfigAutenticaUsuarioWindows", QStringLiteral("..."));
    btnConfigAutenticaUsuarioWindows->setToolTip(
        QStringLiteral("Configura usuário de autenticação na rede"));
    btnConfigAutenticaUsuarioWindows->setToolTipDuration(4000);
    lvSemana = checkList("lvSemana", kWeekDays);
    lvHora = checkList("lvHora", halfHourSlots());
    lvHora->setViewMode(QListView::IconMode);
    lvHora->setFlow(QListView::LeftToRight);
    lvHora->setWrapping(true);
    lvHora->setGridSize(QSize(72, 24));
    lvHora->setMovement(QListView::Static);

    // Both buttons share one place; "&Instalar Agendamento" is in front.
    auto* buttonsPlace = new QWidget;
    auto* stack = new QStackedLayout(buttonsPlace);
    stack->setStackingMode(QStackedLayout::StackAll);
    stack->addWidget(btnDesinstalar);
    stack->addWidget(btnInstalar);
    stack->setCurrentWidget(btnInstalar);
    auto* scheduleTop = new QHBoxLayout;
    scheduleTop->addWidget(new QLabel(QStringLiteral("Tipo de instalação:")));
    scheduleTop->addWidget(cbTipoInstAg);
    scheduleTop->addWidget(btnConfigAutenticaUsuarioWindows);
    scheduleTop->addStretch();
    scheduleTop->addWidget(buttonsPlace);
    auto* daysLayout = new QVBoxLayout;
    daysLayout->addWidget(lvSemana);
    auto* slotsLayout = new QVBoxLayout;
    slotsLayout->addWidget(lvHora);
    auto* listsLayout = new QHBoxLayout;
    listsLayout->addWidget(group(QStringLiteral("Dias da Semana"), daysLayout));
    listsLayout->addWidget(group(QStringLiteral("Horários"), slotsLayout), 1);
    auto* scheduleLayout = new QVBoxLayout;
    scheduleLayout->addLayout(scheduleTop);
    scheduleLayout->addLayout(listsLayout, 1);
    Agenda = named<QWidget>("Agenda");
    Agenda->setLayout(scheduleLayout);

    // Tab "Histórico de Mensagens".
    btnSalvaMsg = named<QPushButton>("btnSalvaMsg", QStringLiteral("&Salvar"));
    btnLimpaMsg = named<QPushButton>("btnLimpaMsg", QStringLiteral("&Limpar"));
    memoMsg = named<QPlainTextEdit>("memoMsg");
    memoMsg->setReadOnly(true);
    memoMsg->setLineWrapMode(QPlainTextEdit::NoWrap);
    memoMsg->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memoMsg->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* historyButtons = new QHBoxLayout;
    historyButtons->addWidget(btnSalvaMsg);
    historyButtons->addWidget(btnLimpaMsg);
    historyButtons->addStretch();
    auto* historyLayout = new QVBoxLayout;
    historyLayout->addLayout(historyButtons);
    historyLayout->addWidget(memoMsg, 1);
    msgSistema = named<QWidget>("msgSistema");
    msgSistema->setLayout(historyLayout);

    PageControl1 = named<QTabWidget>("PageControl1");
    PageControl1->addTab(Atualizacao, QStringLiteral("Atualizações"));
    PageControl1->addTab(Agenda, QStringLiteral("Agendamento"));
    PageControl1->addTab(msgSistema, QStringLiteral("Histórico de Mensagens"));

    pAguarde = named<QLabel>(
        "pAguarde", QStringLiteral("           Aguarde, Verificando Arquivos ..."), PageControl1);
    pAguarde->setFrameShape(QFrame::Panel);
    pAguarde->setAutoFillBackground(true);
    pAguarde->setGeometry(230, 220, 320, 48);
    pAguarde->hide();

    btnSair = named<QPushButton>("btnSair", QStringLiteral("Fechar"));
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(btnSair);

    auto* main = new QVBoxLayout(window);
    main->setContentsMargins(0, 0, 0, 6);
    main->addWidget(Image1);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(6, 0, 6, 0);
    body->addWidget(PageControl1, 1);
    body->addLayout(bottom);
    main->addLayout(body, 1);
}

} // namespace app
