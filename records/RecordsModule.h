#pragma once
// The page "Протокол": the event grid and its reading, the operating-time record and the
// report. Open only once a configuration has been read from the device now addressed.
#include <QObject>
#include <QStringList>

#include <cstdint>

class DeviceContext;
class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;
class StringGrid;

namespace records {

struct PageWidgets {
    StringGrid* StGr_prot = nullptr;
    QLabel* st_nuh = nullptr;
    QLabel* st_tdv = nullptr;
    QLabel* st_kvdv = nullptr;
    QLabel* st_kzdv = nullptr;
    QPushButton* Button8 = nullptr;        // "Обнулить"
    QPushButton* Button7 = nullptr;        // "Считать учетную запись"
    QPushButton* btn_save_prot = nullptr;  // "Сохранить протокол"
    QPushButton* Button1 = nullptr;        // "Считать протокол"
    QProgressBar* pb_prot = nullptr;
};

class RecordsModule : public QObject {
    Q_OBJECT
public:
    RecordsModule(DeviceContext& context, QWidget* page);

    // The 13 header texts of the event grid for the inputs in use and their types (bytes 5
    // and 32 of a configuration).
    static QStringList protocolHeaders(std::uint8_t inUse, std::uint8_t types);
    // Writes them into the header row; run for every configuration answer.
    void SetProtocolHeaders(std::uint8_t inUse, std::uint8_t types);

    const PageWidgets& widgets() const { return w_; }

private:
    static PageWidgets build(QWidget* page);

    DeviceContext& ctx_;
    PageWidgets w_;
};

}  // namespace records
