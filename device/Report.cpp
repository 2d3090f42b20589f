/*
 * Builds the report's plain values from what the pages hold. configurationRows() turns the
 * configuration's fields, keyed by control name, into a fixed run of labelled rows and headings.
 * operatingRows() labels the four operating-time texts. reportContent() takes the input names from
 * the event grid's header and the events from its rows, then calls both. Nothing here reads the
 * device, so the same inputs always give the same Report.
 */
#include "Report.h"

#include <algorithm>

#include "device/EventProtocol.h"

namespace records {

namespace {

// The report's yes and no words; pair() joins two of them with a slash.
QString yesNo(bool on) { return on ? QStringLiteral("ДА") : QStringLiteral("НЕТ"); }

}  // namespace

QList<ReportRow> configurationRows(const QJsonObject& f) {
    // A key missing from `f` reads as false here, as 0 in number() and as an empty text in text().
    // A partial set of fields therefore still yields every row, filled with those defaults.
    auto check = [&](const char* name) { return f.value(QLatin1String(name)).toBool(); };
    // The on-motor flag comes first, then the off-motor flag: chb_pdyko1 true and chb_pdnko1 false
    // give "ДА/НЕТ".
    auto pair = [&](const char* on, const char* off) { return yesNo(check(on)) + QLatin1Char('/') + yesNo(check(off)); };
    auto number = [&](const char* name) { return QString::number(f.value(QLatin1String(name)).toInt()); };
    auto text = [&](const char* name) { return f.value(QLatin1String(name)).toString(); };
    // A heading carries no value. The labels are UTF-8 literals holding Cyrillic, hence fromUtf8.
    auto heading = [](const char* label) { return ReportRow{QString::fromUtf8(label), QString(), true}; };
    auto row = [](const char* label, const QString& value) { return ReportRow{QString::fromUtf8(label), value}; };
    // The order of this list is the order of the report's table. The keys are the control names
    // that fieldsShown() and a settings file use, so a renamed field must be renamed here too.
    return {
        heading("Запись в протокол при включенном/отключенном двигателе:"),
        row("    -  Контакт 1", pair("chb_pdyko1", "chb_pdnko1")),
        row("    -  Контакт 2", pair("chb_pdyko2", "chb_pdnko2")),
        row("    -  Контакт 3", pair("chb_pdyko3", "chb_pdnko3")),
        row("    -  Контакт 4", pair("chb_pdyko4", "chb_pdnko4")),
        row("    -  Разрешение", pair("chb_pdyraz", "chb_pdnraz")),
        row("    -  Напряжение норма", pair("chb_pdyun", "chb_pdnun")),
        row("    -  Напряжение критическое", pair("chb_pdyuk", "chb_pdnuk")),
        row("Независимый контроль контактов отключения:", yesNo(check("rb_indko"))),
        row("Разрешение самозапуска:", yesNo(check("chb_samoz"))),
        row("Использовать контакт разрешения самозапуска:", yesNo(check("chb_yraz"))),
        heading("Инвертирование входных каналов:"),
        row("    -  Контакт1", yesNo(check("chb_iko1"))),
        row("    -  Контакт2", yesNo(check("chb_iko2"))),
        row("    -  Контакт3", yesNo(check("chb_iko3"))),
        row("    -  Контакт4", yesNo(check("chb_iko4"))),
        row("    -  Сигнал состояния двигателя", yesNo(check("chb_idvig"))),
        row("    -  Контакт разрешения самозапуска", yesNo(check("chb_iraz"))),
        heading("Типы контактов отключения:"),
        row("    -  Контакт1", text("cb_tipko1")),
        row("    -  Контакт2", text("cb_tipko2")),
        row("    -  Контакт3", text("cb_tipko3")),
        row("    -  Контакт4", text("cb_tipko4")),
        heading("Задержка сигнала, мс:"),
        row("    -  Контакт1", number("sp_timko1")),
        row("    -  Контакт2", number("sp_timko2")),
        row("    -  Контакт3", number("sp_timko3")),
        row("    -  Контакт4", number("sp_timko4")),
        row("    -  Двигатель", number("sp_timdvig")),
        row("    -  Разрешение", number("sp_timraz")),
        row("    -  Напряжение норма", number("sp_timun")),
        row("    -  Напряжение критическое", number("sp_timuk")),
        row("    -  Предельное напряжение КО, В", number("sp_uko")),
        row("Напряжение нормы, В", number("sp_unorma")),
        row("Напряжение критическое, В", number("sp_ukrit")),
        row("Время задержки самозапуска, сек:", number("sp_timzs")),
        row("Время блокировки самозапуска, сек:", number("sp_timrs")),
        heading("Калибровочные коэффициенты измерительных каналов:"),
        row("    -  Канал питания", text("st_kup")),
        row("    -  Канал1", text("st_ku1")),
        row("    -  Канал2", text("st_ku2")),
        row("    -  Канал3", text("st_ku3")),
        row("    -  Канал4", text("st_ku4")),
        row("    -  Канал5", text("st_ku5")),
        row("    -  Канал6", text("st_ku6")),
    };
}

QList<ReportRow> operatingRows(const QString& start, const QString& runningTime, const QString& starts,
                               const QString& selfStarts) {
    return {{QStringLiteral("Начало учета (дата/время):"), start},
            {QStringLiteral("Моточасы электродвигателя (ч:м:с):"), runningTime},
            {QStringLiteral("Количество включений электродвигателя:"), starts},
            {QStringLiteral("Количество самозапусков:"), selfStarts}};
}

// Takes the input names from the header row, each event from a data row, and the two tables from
// the other builders.
Report reportContent(int deviceNumber, const QList<QStringList>& grid, const QJsonObject& fields,
                     const std::array<QString, 4>& operating) {
    Report r;
    r.deviceNumber = deviceNumber;
    // value(0) gives an empty list for an empty grid, and then every input type is an empty text.
    const QStringList header = grid.value(0);
    // Cell 0 is the number, 1 the date-time, and 2 and 3 the first two flags. Header cells 4..7
    // therefore stand over the flags of inputs 1..4.
    for (int k = 0; k < 4; ++k) r.inputTypes[std::size_t(k)] = header.value(4 + k);
    // Row 0 is the header, so a grid of 41 rows holds 40 events. The count is capped at
    // kShownRows. An empty grid gives -1 and a header alone gives 0, and in both cases the loop
    // adds no event.
    const int n = std::min(int(grid.size()) - 1, kShownRows);
    for (int row = 1; row <= n; ++row) {
        const QStringList& cells = grid[row];
        // Cell 1 is the date-time and cell 12 the voltage. The flags start cleared and are filled
        // next.
        ReportEvent e{cells.value(1), {}, cells.value(12)};
        // Cells 2..11 map to flags 0..9. A flag is set only when its cell equals kYes exactly.
        for (int c = 2; c <= 11; ++c) e.flags[std::size_t(c - 2)] = cells.value(c) == kYes;
        r.events << e;
    }
    r.configuration = configurationRows(fields);
    r.operating = operatingRows(operating[0], operating[1], operating[2], operating[3]);
    return r;
}

}  // namespace records
