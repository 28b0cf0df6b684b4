#include "components/componentutils.h"
#include "app/mainwindow.h"
#include "app/themes.h"
#include "model/heappages.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    restartWithLargeHeapPages(argv);
    QApplication app(argc, argv);
    applyNeonTheme(&app);
    // These two names choose the configuration folder: set before the configuration is read.
    QApplication::setApplicationName(QStringLiteral("KALVIO"));
    QApplication::setOrganizationName(QStringLiteral("KALVIO"));
    // A missing or unreadable file leaves the configuration empty; start-up goes on.
    ComponentUtils::loadConfig();

    MainWindow window;
    window.resize(1200, 800);
    window.show();
    return app.exec();
}
