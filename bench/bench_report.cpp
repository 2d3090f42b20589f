// Time to write a report with 40 events: writeReport from the template to the saved file
// (the document layer works in memory), on a window whose grid holds a whole protocol; then
// the same with the PDF picked in the save dialog.
//
//   bench_report [runs, default 20] [folder to keep the last report.doc and report.pdf in]
//
// Run it on the offscreen platform (QT_QPA_PLATFORM=offscreen) or under Xvfb.
#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/TForm1.h"
#include "device/ConfigRecord.h"
#include "support/Frames.h"
#include "support/Window.h"

namespace {

std::uint8_t bcd(int v) { return std::uint8_t((v / 10) << 4 | (v % 10)); }

QByteArray protocolPage(int number) {
    QByteArray d(1, char(number));
    for (int k = 0; k < 20; ++k) {
        const int i = number * 20 + k;
        const std::uint8_t e[11] = {std::uint8_t(i % 4), std::uint8_t(i * 37), 0, std::uint8_t(200 + i), 0,
                                    bcd(i % 60), bcd((i * 7) % 60), bcd(i % 24), bcd(1 + i % 28), bcd(1 + i % 12), bcd(24)};
        d.append(reinterpret_cast<const char*>(e), 11);
    }
    return frameBytes(600, 6, d);
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    FakeWindow w;
    const config::RecordBytes record = config::ConfigRecord().encode();
    w.child<QPushButton>("btn_read_konf")->click();
    w.answer(frameBytes(600, 2, QByteArray(reinterpret_cast<const char*>(record.data()), config::kRecordSize)));
    w.child<QPushButton>("Button1")->click();
    w.answer(protocolPage(0));
    w.answer(protocolPage(1));
    records::RecordsModule& records = w.form->records();
    if (records.eventRows() != 40) {
        std::printf("the grid holds %d events, not 40\n", records.eventRows());
        return 1;
    }
    QTemporaryDir temporary;
    const QDir dir(argc > 2 ? QString::fromLocal8Bit(argv[2]) : temporary.path());
    records.fallbackFolder = temporary.path();
    // Median, best and worst time of `runs` reports saved in the format picked; false when
    // one was not written.
    auto time = [&](const QString& picked, const QString& name, const char* what) {
        std::vector<double> ms;
        for (int i = 0; i < runs; ++i) {
            w.dialogs.boxes.clear();
            w.dialogs.selectedFilters = {picked};
            w.dialogs.fileNames = {dir.filePath(name)};
            QElapsedTimer t;
            t.start();
            records.writeReport();
            ms.push_back(double(t.nsecsElapsed()) / 1e6);
            if (w.dialogs.boxes.size() != 1 || w.dialogs.boxes[0].text != QStringLiteral("Протокол сохранен !")) {
                std::printf("the report was not written: %s\n", qPrintable(w.dialogs.texts().join(QLatin1Char('|'))));
                return false;
            }
        }
        std::sort(ms.begin(), ms.end());
        std::printf("report with 40 events, %s: median %.1f ms, best %.1f ms, worst %.1f ms (%d runs)\n", what,
                    ms[ms.size() / 2], ms.front(), ms.back(), runs);
        return true;
    };
    if (!time(QStringLiteral("Документ Word (*.doc)"), QStringLiteral("report.doc"), "template to saved file")) return 1;
    if (!time(QStringLiteral("PDF (*.pdf)"), QStringLiteral("report.pdf"), "as PDF (template filled, PDF written)")) return 1;
    return 0;
}
