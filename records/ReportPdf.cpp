/*
 * Builds the report's PDF in memory with QPdfWriter and QPainter, laying the pages out twice
 * through one Layout class. layOut() sends the same fixed sequence of paragraphs, headings, tables
 * and the signature block to a Layout each time. In the first pass there is no painter, so only
 * the vertical position and the page counter move, and the final page() is the total that the
 * second, drawing pass prints in every footer. Every height comes from font metrics taken on the
 * writer in both passes, so the two passes break pages at the same places. writeReportPdf hands
 * the finished bytes to files::saveWhole and turns a failure into the user's message.
 */
#include "ReportPdf.h"

#include <QBuffer>
#include <QDir>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>

#include "Version.h"
#include "frameworks/files/SaveFile.h"

namespace records {

namespace {

// Every length below is in device units at this resolution: twips(1440) and points(72) both give
// 1200, one inch.
constexpr int kResolution = 1200;  // device units an inch

// Lengths in the units the template gives them: twips (1/1440 inch) and points.
constexpr qreal twips(qreal t) { return t * kResolution / 1440.0; }
// For example points(12) is 200 units and twips(1134) is 945 units.
constexpr qreal points(qreal p) { return p * kResolution / 72.0; }

// The template's page margins and the distance of the footer from the page's bottom edge.
constexpr qreal kMarginLeft = twips(1134), kMarginRight = twips(851), kMarginTop = twips(851),
                kMarginBottom = twips(851), kFooterDistance = twips(425);
// The padding is taken off each side of a cell, both when its text is measured and when it is
// drawn; kCellPadX is 47.5 units.
constexpr qreal kCellPadX = twips(57), kCellPadY = twips(20);

const QString kTitle = QStringLiteral("Протокол событий устройства защиты ТИРМА-2");
const QString kMark = QStringLiteral("✓");  // a set flag in the event table
const QColor kShade(0xD9, 0xD9, 0xD9);      // header rows
const QColor kNoteColour(0x40, 0x40, 0x40);
const QColor kFooterColour(0x60, 0x60, 0x60);

QFont reportFont(qreal size, bool bold = false) {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPointSizeF(size);
    f.setBold(bold);
    return f;
}

// A bold row is treated by table() as a heading that stays with the row after it.
struct TableRow {
    QStringList cells;
    bool bold = false;
};

// Cells past the number of widths are neither measured nor drawn; a missing cell reads as empty,
// and a missing alignment as left.
struct Table {
    QList<qreal> widths;        // twips, as the template's grid
    QList<Qt::Alignment> align;  // of each column's body cells; header cells are centred
    TableRow header;
    QList<TableRow> rows;
};

// Lays the report out down the pages. Run once without a painter to count the pages, then
// again with one to draw them, "page N of M" at the foot of each.
class Layout {
public:
    // The writer's page layout has zero margins, so paper_ is the whole sheet in units; body_ is
    // the sheet less the template's margins, and writing starts at its top.
    Layout(QPdfWriter& writer, QPainter* painter, int pageCount)
        : writer_(writer), painter_(painter), pageCount_(pageCount), paper_(writer.pageLayout().fullRectPixels(kResolution)) {
        body_ = QRectF(QPointF(kMarginLeft, kMarginTop),
                       QPointF(paper_.width() - kMarginRight, paper_.height() - kMarginBottom));
        y_ = body_.top();
    }

    // After layOut() has run, this is the number of the last page, which is the page count the
    // drawing pass needs.
    int page() const { return page_; }

    // A paragraph across the body, `before` and `after` it; `keep` is the height of what must
    // follow it on the same page.
    void paragraph(const QString& text, const QFont& font, Qt::Alignment align, const QColor& colour, qreal before,
                   qreal after, qreal keep = 0) {
        const int flags = int(align) | Qt::AlignTop | Qt::TextWordWrap;
        // The text is measured at the body's width with word wrap, so a long paragraph takes as
        // many lines as it will be drawn with.
        const qreal h = textHeight(font, body_.width(), text, flags);
        // `before` and `keep` are counted with the text, so the paragraph moves to a new page
        // together with what must follow it; `before` is still added at the top of a fresh page.
        ensure(before + h + keep);
        y_ += before;
        if (painter_) {
            painter_->setFont(font);
            painter_->setPen(colour);
            painter_->drawText(QRectF(body_.left(), y_, body_.width(), h), flags, text);
        }
        y_ += h + after;
    }

    void heading(const QString& text, const Table& next) {
        // A heading keeps the table's header row and first body row with it; with no body rows
        // only the header counts.
        const qreal start = rowHeight(next, next.header) + (next.rows.isEmpty() ? 0 : rowHeight(next, next.rows[0]));
        paragraph(text, reportFont(11, true), Qt::AlignLeft, Qt::black, points(12), points(4), start);
    }

    // A table; its header row starts it and every page it runs onto, and never stands alone
    // at the foot of a page; nor does a row in bold (a heading over the rows that follow).
    void table(const Table& t) {
        const qreal headerHeight = rowHeight(t, t.header);
        // The header is drawn before the first row, and again whenever the row, plus the next row
        // when this one is bold, would pass the body's bottom. In that case ensure() gets the same
        // height plus the header's, which cannot fit either, so it starts a new page (unless
        // already at the top of one) and the header heads that page.
        for (int i = 0; i < t.rows.size(); ++i) {
            const qreal h = rowHeight(t, t.rows[i]);
            // A bold row takes the next row's height along so it never ends a page alone; the last
            // row has nothing to keep.
            const qreal keep = t.rows[i].bold && i + 1 < t.rows.size() ? rowHeight(t, t.rows[i + 1]) : 0;
            if (i == 0 || y_ + h + keep > body_.bottom()) {
                ensure(headerHeight + h + keep);
                drawRow(t, t.header, headerHeight, true);
            }
            drawRow(t, t.rows[i], h, false);
        }
    }

    // Who made the report and when: two lines to sign and date by hand, kept on one page.
    void signature() {
        const QFont font = reportFont(10), hint = reportFont(7);
        const QFontMetricsF m(font, &writer_), small(hint, &writer_);
        const QString signLine = QStringLiteral("____________________");
        const QString nameLine = QStringLiteral("____________________________");
        const qreal before = points(24);
        // The whole block's height is checked at once, so the two lines and their hints land on
        // one page.
        ensure(before + m.height() + small.height() + before + m.height());
        y_ += before;
        at(font, Qt::black, 0, QStringLiteral("Протокол составил:"));
        at(font, Qt::black, twips(2835), signLine);
        at(font, Qt::black, twips(6804), nameLine);
        y_ += m.height();
        // Each hint is centred under its underline: the line's start offset plus half its width in
        // the 10-point font.
        centredUnder(hint, twips(2835) + m.horizontalAdvance(signLine) / 2, QStringLiteral("(подпись)"));
        centredUnder(hint, twips(6804) + m.horizontalAdvance(nameLine) / 2, QStringLiteral("(фамилия, инициалы)"));
        y_ += small.height() + before;
        at(font, Qt::black, 0, QStringLiteral("Дата:"));
        at(font, Qt::black, twips(2835), QStringLiteral("«____» ____________________ 20____ г."));
        y_ += m.height();
    }

    // Ends the last page.
    void finish() { footer(); }

private:
    qreal textHeight(const QFont& font, qreal width, const QString& text, int flags) const {
        const QFontMetricsF m(font, &writer_);
        // Empty text still takes one line's height, so empty cells and empty rows keep a visible
        // height.
        if (text.isEmpty()) return m.height();
        // The rectangle is almost unbounded in height, so only the width wraps the text; the
        // result is never under one line.
        return std::max(m.height(), m.boundingRect(QRectF(0, 0, width, 1e9), flags, text).height());
    }

    // A row is as tall as its tallest cell plus padding above and below. For a column of 1418
    // twips the text width is about 1181.7 − 95 = 1086.7 units.
    qreal rowHeight(const Table& t, const TableRow& row) const {
        const QFont font = reportFont(9, row.bold);
        qreal h = 0;
        for (int c = 0; c < t.widths.size(); ++c)
            h = std::max(h, textHeight(font, twips(t.widths[c]) - 2 * kCellPadX, row.cells.value(c), Qt::TextWordWrap));
        return h + 2 * kCellPadY;
    }

    // Only the drawing pass paints, but y_ advances in both, which keeps the page breaks of the
    // counting pass the same as those drawn.
    void drawRow(const Table& t, const TableRow& row, qreal h, bool header) {
        if (painter_) {
            painter_->setFont(reportFont(9, row.bold));
            qreal x = body_.left();
            for (int c = 0; c < t.widths.size(); ++c) {
                const QRectF cell(x, y_, twips(t.widths[c]), h);
                if (header) painter_->fillRect(cell, kShade);
                painter_->setPen(QPen(Qt::black, points(0.5)));
                painter_->drawRect(cell);
                // Header cells are centred; body cells take their column's alignment, left when
                // none is given.
                const Qt::Alignment a = header ? Qt::AlignHCenter : t.align.value(c, Qt::AlignLeft);
                painter_->drawText(cell.adjusted(kCellPadX, kCellPadY, -kCellPadX, -kCellPadY),
                                   int(a) | Qt::AlignVCenter | Qt::TextWordWrap, row.cells.value(c));
                x += cell.width();
            }
        }
        y_ += h;
    }

    void at(const QFont& font, const QColor& colour, qreal x, const QString& text) {
        if (!painter_) return;
        painter_->setFont(font);
        painter_->setPen(colour);
        // The baseline is placed one ascent below y_, so the text's top sits at the current
        // position; x is measured from the body's left edge.
        painter_->drawText(QPointF(body_.left() + x, y_ + QFontMetricsF(font, &writer_).ascent()), text);
    }

    void centredUnder(const QFont& font, qreal centre, const QString& text) {
        at(font, kNoteColour, centre - QFontMetricsF(font, &writer_).horizontalAdvance(text) / 2, text);
    }

    // Goes to the next page unless `height` fits below the current position (or the page is
    // still empty, where nothing would fit better).
    void ensure(qreal height) {
        // The second condition stops content taller than a whole page from opening empty page
        // after empty page.
        if (y_ + height > body_.bottom() && y_ > body_.top()) newPage();
    }

    void newPage() {
        // The finished page gets its footer before the position moves on; the writer only turns
        // the page in the drawing pass, while page_ counts in both.
        footer();
        if (painter_) writer_.newPage();
        ++page_;
        y_ = body_.top();
    }

    void footer() {
        // In the counting pass pageCount_ is still 0, but nothing is drawn there.
        if (!painter_) return;
        const QFont font = reportFont(8);
        const qreal h = QFontMetricsF(font, &writer_).height();
        painter_->setFont(font);
        painter_->setPen(kFooterColour);
        // The footer is right-aligned, with its bottom kFooterDistance above the sheet's bottom
        // edge, inside the bottom margin.
        painter_->drawText(QRectF(body_.left(), paper_.height() - kFooterDistance - h, body_.width(), h),
                           Qt::AlignRight | Qt::AlignBottom,
                           QStringLiteral("%1. Страница %2 из %3. Сервисная программа ТИРМА-2 V%4")
                               .arg(kTitle)
                               .arg(page_)
                               .arg(pageCount_)
                               .arg(QStringLiteral(TIRMA2_VERSION)));
    }

    QPdfWriter& writer_;
    QPainter* painter_;
    int pageCount_;
    QRectF paper_;
    QRectF body_;
    qreal y_ = 0;
    int page_ = 1;
};

// Both passes must call exactly this sequence, or the page count printed in the footers would not
// match the pages drawn.
void layOut(Layout& out, const Report& r) {
    out.paragraph(kTitle, reportFont(14, true), Qt::AlignHCenter, Qt::black, 0, points(3));
    out.paragraph(QStringLiteral("Заводской № %1").arg(r.deviceNumber), reportFont(11), Qt::AlignHCenter, Qt::black, 0,
                  points(6));

    // The label column is 2835 twips and the four contact columns 1418 each, 8507 twips in all.
    Table inputs{{2835, 1418, 1418, 1418, 1418},
                 {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignHCenter, Qt::AlignHCenter, Qt::AlignHCenter},
                 {{QStringLiteral("Контакт отключения"), QStringLiteral("КО1"), QStringLiteral("КО2"),
                   QStringLiteral("КО3"), QStringLiteral("КО4")},
                  true},
                 {}};
    TableRow types{{QStringLiteral("Тип контакта")}};
    // One cell per input type after the label; types past the fourth have no column and are not
    // shown.
    for (const QString& t : r.inputTypes) types.cells << t.trimmed();
    inputs.rows << types;
    out.heading(QStringLiteral("Назначение контактов отключения"), inputs);
    out.table(inputs);

    Table events;
    events.widths = {2494};
    events.align = {Qt::AlignLeft};
    for (int c = 0; c < 11; ++c) {  // ten flags and the voltage
        // The date column and ten flag columns of 1109 twips plus a voltage column of 1270 make
        // 14854 twips, about an A4 landscape sheet less the margins (16840 − 1985 = 14855).
        events.widths << (c < 10 ? 1109 : 1270);
        events.align << Qt::AlignHCenter;
    }
    events.header = {{QStringLiteral("Дата/Время"), QStringLiteral("ТИРМА"), QStringLiteral("Самоз."), QStringLiteral("КО1"),
                      QStringLiteral("КО2"), QStringLiteral("КО3"), QStringLiteral("КО4"), QStringLiteral("Двиг."),
                      QStringLiteral("Разр."), QStringLiteral("Uнорм."), QStringLiteral("Uкрит."), QStringLiteral("U, В")},
                     true};
    for (const ReportEvent& e : r.events) {
        TableRow row{{e.dateTime}};
        // Each flag gives a cell with the mark or empty text; the voltage text follows as the last
        // cell.
        for (bool set : e.flags) row.cells << (set ? kMark : QString());
        row.cells << e.volts;
        events.rows << row;
    }
    // With no events the table still shows its heading, its header and one body row.
    if (events.rows.isEmpty()) events.rows << TableRow{};  // the table keeps one empty row, as the template's
    out.heading(QStringLiteral("Журнал событий"), events);
    out.table(events);
    out.paragraph(QStringLiteral("Отметка в столбце означает, что признак установлен в записи события. "
                                 "Самоз. — самозапуск; КО1–КО4 — контакты отключения 1–4; Двиг. — сигнал состояния "
                                 "двигателя; Разр. — контакт разрешения самозапуска; Uнорм., Uкрит. — напряжение "
                                 "норма, напряжение критическое; U, В — напряжение питания."),
                  reportFont(8), Qt::AlignLeft, kNoteColour, points(3), 0);

    const auto twoColumns = [](const QString& first, const QList<ReportRow>& rows) {
        Table t{{6804, 2835}, {Qt::AlignLeft, Qt::AlignHCenter}, {{first, QStringLiteral("Значение")}, true}, {}};
        // A row marked as a heading becomes bold, so table() keeps it with the row below it.
        for (const ReportRow& row : rows) t.rows << TableRow{{row.label, row.value}, row.heading};
        if (t.rows.isEmpty()) t.rows << TableRow{};
        return t;
    };
    const Table configuration = twoColumns(QStringLiteral("Параметр"), r.configuration);
    out.heading(QStringLiteral("Конфигурация устройства"), configuration);
    out.table(configuration);
    const Table operating = twoColumns(QStringLiteral("Показатель"), r.operating);
    out.heading(QStringLiteral("Учёт наработки электродвигателя"), operating);
    out.table(operating);

    out.signature();
    // The last page gets its footer here, because only page turns add footers.
    out.finish();
}

}  // namespace

QByteArray reportPdf(const Report& report) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(kResolution);
        // The margins are zero so that the Layout applies the template's margins itself, measured
        // from the sheet's edge.
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(), QPageLayout::Point));
        writer.setTitle(QStringLiteral("%1, заводской № %2").arg(kTitle).arg(report.deviceNumber));
        writer.setCreator(QStringLiteral("ТИРМА-2 V" TIRMA2_VERSION));
        // The counting pass runs before any QPainter exists; only then is the painter opened for
        // the drawing pass with the page total.
        Layout pages(writer, nullptr, 0);
        layOut(pages, report);
        QPainter painter(&writer);
        Layout drawn(writer, &painter, pages.page());
        layOut(drawn, report);
    }
    return buffer.data();
}

bool writeReportPdf(const Report& report, const QString& path, QString* error) {
    QString why;
    if (files::saveWhole(path, reportPdf(report), &why)) return true;
    // error may be null, in which case only false is returned; the path is shown with the
    // platform's separators.
    if (error) *error = QStringLiteral("Не удалось записать файл «%1»: %2.").arg(QDir::toNativeSeparators(path), why);
    return false;
}

}  // namespace records
