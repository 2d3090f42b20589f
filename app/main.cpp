#include <QApplication>
#include <QFont>

#include "app/Russian.h"
#include "app/TForm1.h"
#include "frameworks/dialogs/Dialogs.h"
#include "link/SerialChannel.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tirma2"));

    // The whole interface speaks Russian, the standard buttons and dialogs included.
    installRussianTranslations(&app);

    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(8);
    QApplication::setFont(font);

    dialogs::QtDialogs dialogs;
    devlink::SerialChannel cp1;
    cp1.setObjectName(QStringLiteral("cp1"));
    // The main window, with its two progress windows TForm2 and TForm3 (the speed tools').
    TForm1 form1(cp1, dialogs);
    dialogs.setParent(&form1);
    form1.show();
    return app.exec();
}
