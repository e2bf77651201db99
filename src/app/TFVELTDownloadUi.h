#pragma once

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QWidget;

namespace app {

class RadioGroup;

// The controls of the main window, with the object names and captions the
// system gives them; the window's behaviour lives in TFVELTDownload.
struct TFVELTDownloadUi {
    QLabel* Image1;
    QTabWidget* PageControl1;
    QWidget* Atualizacao;
    QWidget* Agenda;
    QWidget* msgSistema;

    // Tab "Atualizações", settings
    QTabWidget* RzPageControl1;
    QWidget* Proxy;
    QWidget* TabSheet4;
    QComboBox* cboUF;
    RadioGroup* RadioGroup1;
    QLabel* CAMINHO_TABDEF;
    QLabel* pasta;
    QProgressBar* ProgressBar;
    QCheckBox* chDescomInstaladores;
    QLabel* Image2;
    QLineEdit* edProxyServer;
    QLineEdit* edProxyPort;
    QPushButton* Button1;
    QLineEdit* edProxyusername;
    QLineEdit* edPassword;
    QCheckBox* chAcelerador;
    QCheckBox* chFTP;
    QCheckBox* chPassivo;

    // Tab "Atualizações", modules and actions
    QTreeWidget* lista;
    QGroupBox* lblVrs;
    QLabel* lblStatus;
    QProgressBar* Pro;
    QLabel* lblBaixando;
    QGroupBox* gServidor;
    QComboBox* cboServer;
    QPushButton* BTNVERIFICA;
    QPushButton* BTNDOWNLOAD;

    // Tab "Agendamento"
    QPushButton* btnInstalar;
    QPushButton* btnDesinstalar;
    QComboBox* cbTipoInstAg;
    QPushButton* btnConfigAutenticaUsuarioWindows;
    QListWidget* lvSemana;
    QListWidget* lvHora;

    // Tab "Histórico de Mensagens"
    QPushButton* btnSalvaMsg;
    QPushButton* btnLimpaMsg;
    QPlainTextEdit* memoMsg;

    QLabel* pAguarde;
    QPushButton* btnSair;

    void setupUi(QWidget* window);

private:
    static void centre(QWidget* window);
    void setupSettings(QWidget* settings);
    void setupModules(QWidget* page);
    void setupSchedule();
    void setupHistory();
};

} // namespace app
