#include "RecordsModule.h"

#include <QHeaderView>

#include "app/DeviceContext.h"
#include "frameworks/widgets/Place.h"
#include "frameworks/widgets/StringGrid.h"

namespace records {

PageWidgets RecordsModule::build(QWidget* page) {
    PageWidgets w;
    Place at(page);
    w.StGr_prot = new StringGrid(13, 2, page);
    w.StGr_prot->setObjectName(QStringLiteral("StGr_prot"));
    w.StGr_prot->setGeometry(6, 6, 706, 290);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPointSize(8);
    f.setBold(true);
    w.StGr_prot->setFont(f);
    w.StGr_prot->horizontalHeader()->setFont(f);
    QPalette white = w.StGr_prot->palette();
    white.setColor(QPalette::Base, Qt::white);
    w.StGr_prot->setPalette(white);
    static const int widths[13] = {42, 126, 46, 45, 46, 47, 47, 47, 45, 42, 46, 44, 31};
    for (int c = 0; c < 13; ++c) w.StGr_prot->setColumnWidth(c, widths[c]);
    w.StGr_prot->setAccessibleName(QStringLiteral("Протокол событий"));

    {
        QGroupBox* g = at.group(QString(), 6, 300, 470, 124);
        Place in(g);
        w.st_nuh = in.value("st_nuh", QString(), QStringLiteral("Начало учета"), 172, 8, 132);
        in.caption(QStringLiteral("Начало учета:"), w.st_nuh, 10, 8, 160);
        w.st_tdv = in.value("st_tdv", QString(), QStringLiteral("Моточасы"), 172, 34, 132);
        in.caption(QStringLiteral("Моточасы (ч:м:с):"), w.st_tdv, 10, 34, 160);
        w.st_kvdv = in.value("st_kvdv", QString(), QStringLiteral("Количество включений двигателя"), 172, 60, 132);
        in.caption(QStringLiteral("К-во включений двигат.:"), w.st_kvdv, 10, 60, 160);
        w.st_kzdv = in.value("st_kzdv", QString(), QStringLiteral("Количество самозапусков"), 172, 86, 132);
        in.caption(QStringLiteral("К-во самозапусков:"), w.st_kzdv, 10, 86, 160);
        w.Button8 = in.button("Button8", QStringLiteral("Обнулить"), 314, 20, 148, 30);
        w.Button7 = in.button("Button7", QStringLiteral("Считать учетную запись"), 314, 60, 148, 44);
    }
    w.btn_save_prot = at.button("btn_save_prot", QStringLiteral("Сохранить протокол"), 484, 306, 226, 30);
    w.Button1 = at.button("Button1", QStringLiteral("Считать протокол"), 484, 344, 226, 30);
    w.pb_prot = at.progress("pb_prot", 10, 484, 382, 226, 18);
    w.pb_prot->setAccessibleName(QStringLiteral("Ход считывания протокола"));
    return w;
}

RecordsModule::RecordsModule(DeviceContext& context, QWidget* page) : ctx_(context), w_(build(page)) {
    context.addDeviceButton(w_.Button1);
    context.addDeviceButton(w_.Button7);
    context.addDeviceButton(w_.Button8);
    context.addDeviceButton(w_.btn_save_prot);
    connect(&context, &DeviceContext::inputsConfigured, this,
            [this](std::uint8_t inUse, std::uint8_t types) { SetProtocolHeaders(inUse, types); });
}

QStringList RecordsModule::protocolHeaders(std::uint8_t inUse, std::uint8_t types) {
    static const char* const kTypes[4] = {"СТОП1", "СТОП2", "  ГАО", "  ТРЗ"};
    QStringList h = {QStringLiteral("№ п/п"), QStringLiteral("      Дата/Время"), QStringLiteral("ТИРМА"),
                     QStringLiteral("Самоз.")};
    for (int n = 0; n < 4; ++n)
        h << ((inUse & (1u << n)) ? QString::fromUtf8(kTypes[(types >> (2 * n)) & 3]) : QStringLiteral("  НЕТ"));
    h << QStringLiteral(" Двиг.") << QStringLiteral(" Разр.") << QStringLiteral("Uнорм.") << QStringLiteral("Uкрит.")
      << QStringLiteral("U, В");
    return h;
}

void RecordsModule::SetProtocolHeaders(std::uint8_t inUse, std::uint8_t types) {
    const QStringList h = protocolHeaders(inUse, types);
    for (int c = 0; c < h.size(); ++c) w_.StGr_prot->setCell(c, 0, h[c]);
}

}  // namespace records
