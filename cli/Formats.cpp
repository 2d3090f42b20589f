/*
 * Turns a device status, an operating-time record, the event grid and differing settings fields
 * into printable text and into JSON objects. The helpers in the anonymous namespace read the
 * status bits: bit n of inUse and of flags for input n, two bits per input in types, and the
 * permission masks. The block, one-line and JSON forms of a status all go through these helpers,
 * so the three agree on which inputs are used and tripped. labelled aligns label/value pairs and
 * serves both statusText and recordText. eventsText and eventsJson take the grid with its header
 * row first.
 */
#include "Formats.h"

#include "device/EventProtocol.h"
#include "device/TextRules.h"

namespace cli {

namespace {

using text::twoDigits;

QString yesNo(bool on) { return on ? QStringLiteral("да") : QStringLiteral("нет"); }
QString lamp(bool lit) { return lit ? QStringLiteral("горит") : QStringLiteral("не горит"); }

// Input n runs from 0 to 3: bit n of inUse says whether the input is used, and bit n of flags
// (next helper) says whether it has tripped. The second bit is read only after the first says the
// input is used.
bool inputInUse(const diag::DeviceStatus& s, int n) { return s.inUse & (1u << n); }
bool inputActive(const diag::DeviceStatus& s, int n) { return s.flags & (1u << n); }
QString inputType(const diag::DeviceStatus& s, int n) {
    // types packs two bits per input, with input n at bits 2n and 2n+1, so the index is always 0
    // to 3. For example, types = 12 and n = 1 gives (12 >> 2) & 3 = 3. An unused input gets the
    // unused name, and its type bits are not read.
    return inputInUse(s, n) ? text::inputTypeNames()[std::size_t((s.types >> (2 * n)) & 3)] : text::inputUnusedName();
}
QString inputState(const diag::DeviceStatus& s, int n) {
    if (!inputInUse(s, n)) return QStringLiteral("не используется");
    return inputActive(s, n) ? QStringLiteral("сработал") : QStringLiteral("не сработал");
}
bool permissionInUse(const diag::DeviceStatus& s) { return s.inUse & diag::kPermissionInUse; }
bool permissionClosed(const diag::DeviceStatus& s) { return s.flags & diag::kFlagPermission; }
QString permissionState(const diag::DeviceStatus& s) {
    if (!permissionInUse(s)) return QStringLiteral("не используется");
    return permissionClosed(s) ? QStringLiteral("замкнут") : QStringLiteral("разомкнут");
}

// Keeps the order of s.channels. The block form separates the values with spaces, the one-line
// form with commas.
QString channelsText(const diag::DeviceStatus& s, QChar separator) {
    QStringList v;
    for (std::uint16_t c : s.channels) v << QString::number(c);
    return v.join(separator);
}

// The century is fixed as "20", so the result reads 20YY-MM-DD with the year's two digits after
// it.
QString isoDate(const text::DeviceTime& t) {
    return QStringLiteral("20%1-%2-%3").arg(twoDigits(t.year), twoDigits(t.month), twoDigits(t.day));
}
QString timeText(const text::DeviceTime& t) {
    return twoDigits(t.hour) + QLatin1Char(':') + twoDigits(t.minute) + QLatin1Char(':') + twoDigits(t.second);
}

// Puts a plus sign before zero and positive values, so 5 gives "+5", 0 gives "+0" and -3 stays
// "-3".
QString signedText(int v) { return v >= 0 ? QStringLiteral("+%1").arg(v) : QString::number(v); }

}  // namespace

// Pads each label and its colon to the longest label's length plus 2, so every value starts in one
// column. With "Дата" (4) and "Время" (5), width is 5: "Дата:" gets two spaces and "Время:" gets
// one. Lengths are counted in QString characters.
QString labelled(const QList<std::pair<QString, QString>>& rows) {
    qsizetype width = 0;
    for (const auto& [label, value] : rows) width = std::max(width, label.size());
    QStringList lines;
    for (const auto& [label, value] : rows) lines << (label + QLatin1Char(':')).leftJustified(width + 2) + value;
    return lines.join(QLatin1Char('\n'));
}

// The time, date, supply and counter texts come from diag::statusTexts, the same source statusLine
// uses. The clock, the lamps, the relays and the inputs are built here from the raw status.
QString statusText(const diag::DeviceStatus& s) {
    const diag::StatusTexts t = diag::statusTexts(s);
    QList<std::pair<QString, QString>> rows{
        {QStringLiteral("Время"), t.time},
        {QStringLiteral("Дата"), t.date},
        {QStringLiteral("Часы"), (s.clockStopped ? QStringLiteral("остановлены") : QStringLiteral("идут")) +
                                      QStringLiteral(", калибровка ") + signedText(s.calibration)},
        {QStringLiteral("Uп, В"), t.supply},
        {QStringLiteral("U1…U6, В"), channelsText(s, QLatin1Char(' '))},
        {QStringLiteral("ЗС"), QString::number(s.oneByte)},
        {QStringLiteral("Норма"), lamp(s.flags & diag::kFlagNormal)},
        {QStringLiteral("Критическое"), lamp(s.flags & diag::kFlagCritical)},
        {QStringLiteral("Реле двигателя"),
         (s.flags & diag::kFlagRelays) ? QStringLiteral("включены") : QStringLiteral("отключены")},
    };
    // Puts each input's number and type into the label, such as "КО1 <type>", and its state into
    // the value.
    for (int n = 0; n < 4; ++n)
        rows.append({QStringLiteral("КО%1 %2").arg(n + 1).arg(inputType(s, n)), inputState(s, n)});
    rows.append({QStringLiteral("Контакт разрешения"), permissionState(s)});
    rows.append({QStringLiteral("МЧ (ч:м:с)"), t.operatingTime});
    rows.append({QStringLiteral("К-во вкл. двиг."), t.motorStarts});
    rows.append({QStringLiteral("К-во самозап."), t.selfStarts});
    return labelled(rows);
}

QString statusLine(const diag::DeviceStatus& s) {
    const diag::StatusTexts t = diag::statusTexts(s);
    QString inputs;
    // Gives one character per input in input order: '-' when unused, '1' when tripped, '0'
    // otherwise, for example "1-0-". The permission contact uses the same three symbols.
    for (int n = 0; n < 4; ++n) inputs += !inputInUse(s, n) ? QLatin1Char('-') : inputActive(s, n) ? QLatin1Char('1') : QLatin1Char('0');
    const QString contact = !permissionInUse(s) ? QStringLiteral("-") : permissionClosed(s) ? QStringLiteral("1") : QStringLiteral("0");
    // The first arg call fills %1 to %9. The second fills %10 to %13, because these are the lowest
    // placeholders still left in the string.
    return QStringLiteral("%1 %2 Uп=%3 U1-6=%4 ЗС=%5 норма=%6 крит=%7 реле=%8 КО=%9 разр=%10 МЧ=%11 вкл=%12 самозап=%13")
        .arg(t.time, t.date, t.supply, channelsText(s, QLatin1Char(',')), QString::number(s.oneByte),
             yesNo(s.flags & diag::kFlagNormal), yesNo(s.flags & diag::kFlagCritical),
             yesNo(s.flags & diag::kFlagRelays), inputs)
        .arg(contact, t.operatingTime, t.motorStarts, t.selfStarts);
}

// Keeps raw numbers beside the texts: supply as an integer, and operatingSeconds beside the
// formatted operatingTime. The date is ISO-style from isoDate, not the statusTexts date. Inputs
// are numbered 1 to 4, and an unused input still reports its active bit.
QJsonObject statusJson(const diag::DeviceStatus& s) {
    QJsonArray channels;
    for (std::uint16_t c : s.channels) channels << int(c);
    QJsonArray inputs;
    for (int n = 0; n < 4; ++n) {
        inputs << QJsonObject{{QStringLiteral("input"), n + 1},
                              {QStringLiteral("inUse"), inputInUse(s, n)},
                              {QStringLiteral("type"), inputType(s, n)},
                              {QStringLiteral("active"), inputActive(s, n)}};
    }
    return {
        {QStringLiteral("time"), timeText(s.time)},
        {QStringLiteral("date"), isoDate(s.time)},
        {QStringLiteral("clockStopped"), s.clockStopped},
        {QStringLiteral("calibration"), s.calibration},
        {QStringLiteral("supply"), int(s.supply)},
        {QStringLiteral("channels"), channels},
        {QStringLiteral("zs"), int(s.oneByte)},
        {QStringLiteral("normal"), bool(s.flags & diag::kFlagNormal)},
        {QStringLiteral("critical"), bool(s.flags & diag::kFlagCritical)},
        {QStringLiteral("relays"), bool(s.flags & diag::kFlagRelays)},
        {QStringLiteral("inputs"), inputs},
        {QStringLiteral("permission"),
         QJsonObject{{QStringLiteral("inUse"), permissionInUse(s)}, {QStringLiteral("closed"), permissionClosed(s)}}},
        {QStringLiteral("operatingSeconds"), qint64(s.operatingTime)},
        {QStringLiteral("operatingTime"), text::FormatOperatingTime(s.operatingTime)},
        {QStringLiteral("motorStarts"), int(s.motorStarts)},
        {QStringLiteral("selfStarts"), int(s.selfStarts)},
    };
}

QString recordText(const records::OperatingRecord& r) {
    return labelled({{QStringLiteral("Начало учета"), r.startText()},
                     {QStringLiteral("Моточасы (ч:м:с)"), r.runningTimeText()},
                     {QStringLiteral("К-во включений двигат."), r.startsText()},
                     {QStringLiteral("К-во самозапусков"), r.selfStartsText()}});
}

// start joins the date and time as "20YY-MM-DDThh:mm:ss". seconds is given both raw and as the
// formatted running time.
QJsonObject recordJson(const records::OperatingRecord& r) {
    return {{QStringLiteral("start"), isoDate(r.start) + QLatin1Char('T') + timeText(r.start)},
            {QStringLiteral("runningSeconds"), qint64(r.seconds)},
            {QStringLiteral("runningTime"), r.runningTimeText()},
            {QStringLiteral("starts"), int(r.starts)},
            {QStringLiteral("selfStarts"), int(r.selfStarts)}};
}

// First pass: each column's width is its longest trimmed cell. Rows may differ in length, and
// widths grows when a longer row appears.
QString eventsText(const QList<QStringList>& table) {
    QList<qsizetype> widths;
    for (const QStringList& row : table)
        for (int c = 0; c < row.size(); ++c) {
            if (widths.size() <= c) widths << 0;
            widths[c] = std::max(widths[c], row[c].trimmed().size());
        }
    QStringList lines;
    for (const QStringList& row : table) {
        QStringList cells;
        for (int c = 0; c < row.size(); ++c) {
            const QString cell = row[c].trimmed();
            // Numbers and the voltage to the right, texts to the left.
            cells << (c == 0 || c == row.size() - 1 ? cell.rightJustified(widths[c]) : cell.leftJustified(widths[c]));
        }
        // Columns are separated by two spaces. Padding of left-justified cells can leave trailing
        // blanks, which are chopped off.
        QString line = cells.join(QStringLiteral("  "));
        while (line.endsWith(QLatin1Char(' '))) line.chop(1);
        lines << line;
    }
    return lines.join(QLatin1Char('\n'));
}

// kFlags names columns 2 to 11 in order. Column 1 becomes dateTime, column 12 becomes volts, and
// the row index replaces column 0 as n. A flag is true only when its cell equals records::kYes
// exactly, with no trimming. QStringList::value gives an empty string for a missing cell, so a
// short row yields false flags and empty texts. An empty table gives empty headers and no events.
QJsonObject eventsJson(const QList<QStringList>& table) {
    static const char* const kFlags[10] = {"tirma", "selfStart", "input1", "input2", "input3",
                                           "input4", "motor", "permission", "normal", "critical"};
    QJsonArray headers;
    for (const QString& h : table.value(0)) headers << h.trimmed();
    QJsonArray events;
    for (int r = 1; r < table.size(); ++r) {
        const QStringList& cells = table[r];
        QJsonObject flags;
        for (int k = 0; k < 10; ++k) flags.insert(QLatin1String(kFlags[k]), cells.value(2 + k) == records::kYes);
        events << QJsonObject{{QStringLiteral("n"), r},
                              {QStringLiteral("dateTime"), cells.value(1)},
                              {QStringLiteral("flags"), flags},
                              {QStringLiteral("volts"), cells.value(12)}};
    }
    return {{QStringLiteral("headers"), headers}, {QStringLiteral("events"), events}};
}

// Both values are shown through config::fieldText, so they appear as the field's text, not as raw
// JSON.
QString differenceLine(const config::FieldSpec& field, const QJsonValue& left, const QString& leftLabel,
                       const QJsonValue& right, const QString& rightLabel) {
    return QStringLiteral("%1 (%2): %3 %4, %5 %6")
        .arg(field.caption, field.name, leftLabel, config::fieldText(field, left), rightLabel,
             config::fieldText(field, right));
}

// Keeps the raw JSON values under the caller's two keys, next to the field's name and caption.
QJsonObject differenceJson(const config::FieldSpec& field, const QJsonValue& left, const QString& leftKey,
                           const QJsonValue& right, const QString& rightKey) {
    return {{QStringLiteral("field"), field.name}, {QStringLiteral("caption"), field.caption}, {leftKey, left}, {rightKey, right}};
}

}  // namespace cli
