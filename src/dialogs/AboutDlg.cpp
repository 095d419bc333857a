/*
 * Builds the "Info" dialog from two tab pages: a program page with the icon, the name, the version
 * and the build date, and a system page that lists every pair from SystemFacts as a form row. Both
 * pages sit in a tab widget above a single OK button, which accepts the dialog. The constructor
 * registers the shell resources before it loads the icon from them.
 */
#include "dialogs/AboutDlg.h"

#include "shell/Options.h"

#include <QApplication>
#include <QDate>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTabWidget>
#include <QThread>
#include <QVBoxLayout>

// Q_INIT_RESOURCE has to be called from outside any namespace, so it sits in this global helper.
// The constructor calls it first, which makes the ":/shell/..." icon path resolve when the
// resources are linked into a library.
static void initShellResources() {
    Q_INIT_RESOURCE(shell);
}

namespace vindera {

namespace {

// Turns the compiler's __DATE__ into "dd.MM.yyyy". A one-digit day is padded with a space, so
// simplified() collapses the double space before "MMM d yyyy" can match. The C locale is used
// because the month abbreviations are English.
QString BuildDate() {
    // __DATE__ is "Mmm dd yyyy".
    const QDate date = QLocale::c().toDate(QString::fromLatin1(__DATE__).simplified(),
                                           QStringLiteral("MMM d yyyy"));
    // If parsing fails, the raw __DATE__ text is shown rather than an empty field.
    return date.isValid() ? QLocale().toString(date, QStringLiteral("dd.MM.yyyy"))
                          : QString::fromLatin1(__DATE__);
}

} // namespace

// Reads the facts fresh on each call and returns them as label and value pairs, in the order they
// are shown. With no screens, the "Bildschirme" value is empty.
QList<QPair<QString, QString>> SystemFacts() {
    QList<QPair<QString, QString>> facts;
    facts.append({QStringLiteral("Betriebssystem"), QSysInfo::prettyProductName()});
    facts.append({QStringLiteral("Kernel"),
                  QSysInfo::kernelType() + QLatin1Char(' ') + QSysInfo::kernelVersion()});
    facts.append({QStringLiteral("Prozessor"),
                  QSysInfo::currentCpuArchitecture() +
                      QStringLiteral(", %1 Kerne").arg(QThread::idealThreadCount())});
    facts.append({QStringLiteral("Qt"), QString::fromLatin1(qVersion())});
    facts.append({QStringLiteral("Anzeige"), QGuiApplication::platformName()});
    QStringList screens;
    // Each screen is written as "width×height", and the entries are joined with ", ".
    for (const QScreen* screen : QGuiApplication::screens())
        screens << QStringLiteral("%1×%2").arg(screen->size().width()).arg(screen->size().height());
    facts.append({QStringLiteral("Bildschirme"), screens.join(QStringLiteral(", "))});
    facts.append({QStringLiteral("Sprache"), QLocale().name()});
    facts.append({QStringLiteral("Datenordner"), DefaultDataFolder()});
    return facts;
}

TAboutDlg::TAboutDlg(QWidget* parent) : QDialog(parent) {
    initShellResources();
    setObjectName(QStringLiteral("AboutDlg"));
    setWindowTitle(QStringLiteral("Info"));

    // The program page puts the picture on the left, aligned to the top. Beside it is a column
    // with the enlarged bold name, the text block and a stretch that keeps both labels at the top.
    auto* program = new QWidget;
    auto* picture = new QLabel;
    picture->setPixmap(QIcon(QStringLiteral(":/shell/tray/book-32.png")).pixmap(48, 48));
    picture->setAlignment(Qt::AlignTop);
    auto* name = new QLabel(QStringLiteral("Vindera"));
    QFont big = name->font();
    big.setPointSizeF(big.pointSizeF() * 1.6);
    big.setBold(true);
    name->setFont(big);
    auto* text = new QLabel(QStringLiteral("Adressbuch\n\nVersion %1\nErstellt am %2")
                                .arg(QString::fromLatin1(ProgramVersion), BuildDate()));
    auto* column = new QVBoxLayout;
    column->addWidget(name);
    column->addWidget(text);
    column->addStretch();
    auto* row = new QHBoxLayout(program);
    row->addWidget(picture);
    row->addLayout(column, 1);

    auto* system = new QWidget;
    auto* form = new QFormLayout(system);
    for (const auto& [label, value] : SystemFacts()) {
        auto* field = new QLabel(value);
        // The values can be selected with the mouse, so they can be copied, but not edited.
        field->setTextInteractionFlags(Qt::TextSelectableByMouse);
        form->addRow(label + QLatin1Char(':'), field);
    }

    Pages = new QTabWidget;
    Pages->addTab(program, QStringLiteral("&Programm"));
    Pages->addTab(system, QStringLiteral("&System"));
    Pages->setAccessibleName(QStringLiteral("Seiten der Info"));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("&OK"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Pages);
    layout->addWidget(buttons);
    setMinimumWidth(420);
}

} // namespace vindera
