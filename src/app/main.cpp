#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Vindera 2.10"));
    window.setMinimumSize(600, 440);
    window.show();
    return app.exec();
}
