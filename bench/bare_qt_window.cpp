// The yardstick for the program's start-up: a bare Qt 6 main window with a menu bar, built
// with the same compiler, flags and Qt as the program.
#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle("Bare Qt");
    window.menuBar()->addMenu("&Datei")->addAction("B&eenden", &app, &QApplication::quit);
    window.resize(560, 350);
    window.show();
    return app.exec();
}
