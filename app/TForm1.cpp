#include "TForm1.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QPushButton>
#include <QTabWidget>

#include "Version.h"
#include "frameworks/dialogs/Dialogs.h"
#include "frameworks/dialogs/Guard.h"
#include "monitor/MonitorWindow.h"
#include "link/Port.h"

#ifndef TIRMA2_DATA_DIR
#define TIRMA2_DATA_DIR ""
#endif

const QString TForm1::kTitle =
    QStringLiteral("Диагностика и программирование  ТИРМА-2    V%1                    ЗарЛит Ltd")
        .arg(QStringLiteral(TIRMA2_VERSION));

namespace {

QWidget* newPage(const char* name) {
    auto* page = new QWidget;
    page->setObjectName(QLatin1String(name));
    return page;
}

}  // namespace

TForm1::TForm1(devlink::Port& cp1, dialogs::Dialogs& dialogs, const QString& schemePath, QWidget* parent,
               device::Clock& clock)
    : QWidget(parent),
      cp1_(cp1),
      dialogs_(dialogs),
      core_(cp1, clock, this),
      PageControl1(new QTabWidget(this)),
      pageConfig_(newPage("TabSheetConfig")),
      pageDiag_(newPage("TabSheetDiag")),
      pageProt_(newPage("TabSheetProt")),
      connection_(core_, dialogs, pageDiag_),
      setup_(core_, dialogs, pageDiag_, this),
      diagnostics_(core_, dialogs, pageDiag_),
      config_(core_, dialogs, pageConfig_),
      records_(core_, dialogs, pageProt_),
      trend_(core_, dialogs, pageDiag_, this),
      monitor_(core_, dialogs, this) {
    setObjectName(QStringLiteral("TForm1"));
    setWindowTitle(kTitle);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(724, 480);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    for (auto [page, title] : {std::pair{pageConfig_, QStringLiteral("Конфигурация")},
                               std::pair{pageDiag_, QStringLiteral("Диагностика")},
                               std::pair{pageProt_, QStringLiteral("Протокол")}}) {
        PageControl1->addTab(page, title);
        page->setAccessibleName(title);
    }
    // "Монитор линии" at the tab bar's free end: no control of the pages moves.
    PageControl1->setCornerWidget(monitor_.button(), Qt::TopRightCorner);
    PageControl1->setGeometry(rect());
    PageControl1->setCurrentWidget(pageDiag_);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    // An error in a step of the device core (a write that found no room, say) ends that
    // step and is told in a box.
    connect(&core_.exchange(), &devlink::Exchange::failed, this, [this](const QString& message) {
        dialogs_.error(message);
    });
    // The report takes the configuration as its page shows it, and its template from beside
    // the program.
    records_.configurationFields = [this] { return config_.fieldsShown(); };
    records_.templatePath = dataPath(QStringLiteral("docs-tirma/prottirma2.doc"));
    // An installed template is shared by every user: the working copy goes to the cache.
    records_.workingCopyBesideTemplate =
        QFileInfo(records_.templatePath).absolutePath().startsWith(QCoreApplication::applicationDirPath() + u'/');
    // The device's speed list is on the page "Конфигурация"; a choice there is a speed change.
    setup_.attachSpeedList(config_.widgets().cb_speed);
    prepareAtStart(schemePath.isEmpty() ? dataPath(QStringLiteral("tirma2.fxd")) : schemePath);
    connect(PageControl1, &QTabWidget::currentChanged, this, guarded(dialogs, [this] { onPageChanged(); }));
}

TForm1::~TForm1() { cp1_.close(); }

QString TForm1::dataPath(const QString& name) {
    const QDir exeDir(QCoreApplication::applicationDirPath());
    const QString beside = exeDir.filePath(name);
    QStringList candidates = {beside, exeDir.filePath(QStringLiteral("../share/tirma2/") + name)};
    if (const QString installed = QStringLiteral(TIRMA2_DATA_DIR); !installed.isEmpty())
        candidates << QDir(installed).filePath(name);
    for (const QString& p : candidates) {
        if (QFileInfo::exists(p)) return QDir::cleanPath(QFileInfo(p).absoluteFilePath());
    }
    return beside;
}

void TForm1::prepareAtStart(const QString& scheme) {
    connection_.openPort();
    connection_.presetSpeed();
    core_.configuration().forget();
    if (const QString problem = diagnostics_.loadScheme(scheme); !problem.isEmpty()) dialogs_.error(problem);
    config_.presetLists();
}

void TForm1::closeEvent(QCloseEvent* event) {
    cp1_.close();  // FormClose
    QWidget::closeEvent(event);
}

void TForm1::onPageChanged() {
    core_.poll().requestStop();
    if (PageControl1->currentWidget() == pageProt_ && !core_.configuration().loaded()) {
        PageControl1->setCurrentWidget(pageDiag_);
        dialogs_.error(QStringLiteral("Формирование протокола невозможно! Считайте параметры."), dialogs::kPortTitle);
    }
}
