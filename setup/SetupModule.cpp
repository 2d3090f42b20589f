#include "SetupModule.h"

#include "app/DeviceContext.h"
#include "frameworks/widgets/Place.h"

namespace setup {

SetupModule::SetupModule(DeviceContext& context, QWidget* diagnosticsPage, QObject* form)
    : ctx_(context), Timer1(form) {
    Place at(diagnosticsPage);
    w_.Button6 = at.button("Button6", QStringLiteral("Поиск ТИРМА"), 472, 9, 112, 26);
    w_.Button9 = at.button("Button9", QStringLiteral("14400 бод/сек"), 590, 9, 118, 26);
    Timer1.setObjectName(QStringLiteral("Timer1"));
    Timer1.setInterval(300);
    context.on(&Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
}

void SetupModule::Timer1Timer() {}

}  // namespace setup
