#include "DiagnosticsModule.h"

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QPalette>

#include "app/DeviceContext.h"
#include "frameworks/scheme/SchemeView.h"
#include "frameworks/widgets/Place.h"
#include "link/Exchange.h"

namespace diag {

PageWidgets DiagnosticsModule::build(QWidget* page) {
    PageWidgets w;
    Place at(page);

    w.FlexP1 = new SchemeView(page);
    w.FlexP1->setObjectName(QStringLiteral("FlexP1"));
    w.FlexP1->setGeometry(8, 48, 500, 257);
    w.FlexP1->setAccessibleName(QStringLiteral("Мнемосхема ТИРМА-2"));

    // Poll, frame counters, clock, version.
    w.diagnos = at.button("diagnos", Poll::kIdleCaption, 516, 48, 192, 30);
    {
        QGroupBox* g = at.group(QStringLiteral("Статистика ПП"), 516, 82, 192, 50);
        Place in(g);
        w.st_txd = in.value("st_txd", QStringLiteral("0"), QStringLiteral("Передано кадров"), 40, 22, 54);
        in.caption(QStringLiteral("Пер.:"), w.st_txd, 6, 22, 34);
        w.st_rxd = in.value("st_rxd", QStringLiteral("0"), QStringLiteral("Принято кадров"), 132, 22, 54);
        in.caption(QStringLiteral("Пр.:"), w.st_rxd, 100, 22, 30);
    }
    {
        QGroupBox* g = at.group(QString(), 516, 134, 192, 136);
        Place in(g);
        w.rcal = in.spin("rcal", -31, 31, 1, 0, 122, 6, 60);
        in.caption(QStringLiteral("Калибровка:"), w.rcal, 8, 7, 110);
        w.rstop = in.check("rstop", QStringLiteral("  Остановка часов:"), false, 8, 32, 174);
        w.rstop->setLayoutDirection(Qt::RightToLeft);
        w.ttime = in.value("ttime", QStringLiteral("==:==:=="), QStringLiteral("Время устройства"), 8, 56, 176, 22);
        w.tDATE = in.value("tDATE", QStringLiteral("==.==.====г."), QStringLiteral("Дата устройства"), 8, 80, 176, 22);
        QFont big = w.ttime->font();
        big.setBold(true);
        big.setPointSizeF(big.pointSizeF() * 1.25);
        w.ttime->setFont(big);
        w.tDATE->setFont(big);
        w.Button11 = in.button("Button11", QStringLiteral("Корректировка часов"), 8, 106, 176, 24);
    }
    w.Button3 = at.button("Button3", QStringLiteral("Версия программы МК"), 516, 276, 192, 26);
    w.st_vmk = at.value("st_vmk", QString(), QStringLiteral("Версия программы МК"), 516, 318, 192, 24);

    // Operating time and voltage control.
    {
        QGroupBox* g = at.group(QStringLiteral("Учет работы:"), 8, 312, 300, 104);
        Place in(g);
        w.st_tdvd = in.value("st_tdvd", QString(), QStringLiteral("Моточасы"), 150, 22, 140);
        in.caption(QStringLiteral("МЧ (ч:м:с):"), w.st_tdvd, 10, 22, 136);
        w.st_kvdvd = in.value("st_kvdvd", QString(), QStringLiteral("Количество включений двигателя"), 150, 48, 140);
        in.caption(QStringLiteral("К-во вкл. двиг.:"), w.st_kvdvd, 10, 48, 136);
        w.st_kzdvd = in.value("st_kzdvd", QString(), QStringLiteral("Количество самозапусков"), 150, 74, 140);
        in.caption(QStringLiteral("К-во самозап.:"), w.st_kzdvd, 10, 74, 136);
    }
    {
        QGroupBox* g = at.group(QStringLiteral("Контроль напряжения:"), 316, 312, 192, 104);
        Place in(g);
        w.sh_norma = new Lamp(QColor(0, 128, 0), g);
        w.sh_norma->setObjectName(QStringLiteral("sh_norma"));
        w.sh_norma->move(120, 23);
        w.sh_norma->setAccessibleName(QStringLiteral("Норма"));
        in.caption(QStringLiteral("Норма:"), w.sh_norma, 10, 22, 104);
        w.sh_krit = new Lamp(QColor(128, 0, 0), g);
        w.sh_krit->setObjectName(QStringLiteral("sh_krit"));
        w.sh_krit->move(120, 49);
        w.sh_krit->setAccessibleName(QStringLiteral("Критическое"));
        in.caption(QStringLiteral("Критическое:"), w.sh_krit, 10, 48, 104);
        w.st_up = in.value("st_up", QString(), QStringLiteral("Напряжение питания, В"), 110, 74, 70);
        in.caption(QStringLiteral("U, В:"), w.st_up, 10, 74, 96);
    }
    return w;
}

DiagnosticsModule::DiagnosticsModule(DeviceContext& context, QWidget* page)
    : ctx_(context),
      w_(build(page)),
      Timer2(page),
      mimic_(w_.FlexP1),
      poll_(w_, context.state(), context.exchange(), context.dialogs(), mimic_, live_, Timer2),
      clock_(w_.rcal, w_.rstop, w_.st_vmk, context.state(), context.exchange(), context.dialogs(), poll_) {
    Timer2.setObjectName(QStringLiteral("Timer2"));
    Timer2.setInterval(100);
    // The values of the page are drawn ten times a second, the diagram five times at most:
    // live to the eye, and light on the poll.
    w_.FlexP1->setMinRedrawInterval(200);

    devlink::Exchange& exchange = context.exchange();
    exchange.raiseSent = [this] { live_.raise(w_.st_txd); };
    exchange.raiseAccepted = [this] { live_.raise(w_.st_rxd); };
    exchange.setHandler(1, 0, [this] { poll_.onStatus(); });
    exchange.setHandler(4, [this] { clock_.onClockSet(); });
    exchange.setHandler(15, [this] { clock_.onVersion(); });

    context.setPoll(&poll_);
    connect(&context, &DeviceContext::deviceReset, this, [this] { mimic_.reset(); });
    connect(&context, &DeviceContext::inputsConfigured, this,
            [this](std::uint8_t inUse, std::uint8_t types) { mimic_.configUpdate(inUse, types); });

    context.on(&Timer2, &QTimer::timeout, this, [this] { poll_.Timer2Timer(); });
    context.on(w_.diagnos, &QPushButton::clicked, this, [this] { poll_.diagnosClick(); });
    context.on(w_.Button11, &QPushButton::clicked, this, [this] { clock_.Button11Click(); });
    context.on(w_.Button3, &QPushButton::clicked, this, [this] { clock_.Button3Click(); });
}

QString DiagnosticsModule::loadScheme(const QString& path) {
    // Without its scheme, or with elements missing, the diagram stays empty or partial.
    const QString problem = mimic_.load(path, w_.FlexP1->palette().color(QPalette::Button));
    if (problem.isEmpty()) return {};
    const QString file = QDir::toNativeSeparators(path);
    if (mimic_.loaded()) return QStringLiteral("В файле мнемосхемы %1 нет элементов: %2.").arg(file, problem);
    if (!QFileInfo::exists(path)) return QStringLiteral("Файл мнемосхемы %1 не найден.").arg(file);
    return QStringLiteral("Файл мнемосхемы %1 не читается или повреждён.").arg(file);
}

void DiagnosticsModule::flushView() {
    live_.flush();
    w_.FlexP1->flush();
}

}  // namespace diag
