/*
 * Builds the tip strip: each tip becomes a page with a picture, wrapped text and a link to its
 * manual section, stacked so that one page shows at a time. A timer calls AdTimerTimer to switch
 * to another page at random, and SetRunning starts and stops it; the constructor already picks the
 * first page. Link texts carry the strip's link colour inline and are rewritten whenever its
 * palette changes.
 */
#include "mainwindow/TipStrip.h"

#include "desktop/Manual.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QRandomGenerator>
#include <QTimer>
#include <QVBoxLayout>

// Q_INIT_RESOURCE cannot be used inside a namespace, so it is wrapped in a global function; the
// constructor calls it before any picture is loaded.
static void initShellResources() {
    Q_INIT_RESOURCE(shell);
}

namespace vindera {

QList<TTip> ProgramTips() {
    const auto tip = [](const char* picture, const char* text, const char* section) {
        // Pictures are looked up by name in the shell resource; texts are read as UTF-8 because
        // they hold umlauts and typographic quotes.
        return TTip{QStringLiteral(":/shell/tips/%1.png").arg(QLatin1String(picture)),
                    QString::fromUtf8(text), QString::fromLatin1(section)};
    };
    return {
        tip("system-lock-screen",
            "Mit Strg+L sperren Sie den Zugriff sofort: Fenster und Adressen öffnen sich erst "
            "wieder mit Ihrem Passwort.",
            "sperren"),
        tip("edit-find",
            "Strg+F sucht in allen Feldern aller Adressen, ohne auf Groß- und Kleinschreibung "
            "zu achten.",
            "suchen"),
        tip("document-save",
            "„ÄND“ in der Statusleiste zeigt ungespeicherte Änderungen; Strg+S schreibt sie in "
            "die verschlüsselte Datei.",
            "speichern"),
        tip("system-users",
            "Schließen Sie das Fenster ruhig: Vindera wartet neben der Uhr, und das Menü des "
            "Symbols führt direkt zu jeder Adresse.",
            "tray"),
        tip("address-book-new",
            "Ziehen Sie eine Adresse mit der Maus auf eine Kategorie, um sie dorthin zu "
            "verschieben.",
            "adressen"),
        tip("internet-mail",
            "Adressen aus CSV-Dateien und dem Tarvik-Telefonbuch übernehmen Sie über das Menü "
            "Datei.",
            "import"),
        tip("preferences-system",
            "In den Einstellungen legen Sie fest, ob Vindera mit Ihrer Sitzung startet.",
            "autostart"),
        tip("help-browser",
            "Die Kurzanleitung erklärt Vindera auf einer Seite: Hilfe-Menü „?“, „Kurzanleitung "
            "öffnen“.",
            "anmelden"),
    };
}

TTipStrip::TTipStrip(const QList<TTip>& tips, QWidget* parent) : QStackedWidget(parent) {
    initShellResources();
    setObjectName(QStringLiteral("TipStrip"));
    setFixedHeight(StripHeight);
    for (const TTip& tip : tips) {
        auto* page = new QWidget;
        auto* picture = new QLabel;
        picture->setPixmap(QPixmap(tip.Picture));
        picture->setFixedSize(48, 48);
        picture->setAlignment(Qt::AlignCenter);
        auto* text = new QLabel(tip.Text);
        text->setWordWrap(true);
        auto* link = new QLabel;
        // Kept so that ShowLinks can rewrite this label's text later, for example after a palette
        // change.
        FLinks.append({link, tip.Section});
        link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
        // The href is the section, so the activated link passes it straight on; OpenSection is
        // read at click time, so a later replacement takes effect.
        connect(link, &QLabel::linkActivated, this, [this](const QString& section) {
            if (OpenSection)
                OpenSection(section);
        });
        auto* column = new QVBoxLayout;
        column->addStretch();
        column->addWidget(text);
        column->addWidget(link);
        column->addStretch();
        auto* row = new QHBoxLayout(page);
        row->setContentsMargins(8, 4, 8, 4);
        row->addWidget(picture);
        row->addLayout(column, 1);
        addWidget(page);
    }
    ShowLinks();
    Random = [](int bound) { return static_cast<int>(QRandomGenerator::global()->bounded(bound)); };
    OpenSection = [](const QString& section) { OpenManual(section); };
    // The timer is created stopped; only SetRunning(true) starts it.
    FTimer = new QTimer(this);
    FTimer->setInterval(Interval);
    connect(FTimer, &QTimer::timeout, this, &TTipStrip::AdTimerTimer);
    // Picks a random start page with the default Random.
    AdTimerTimer();
}

void TTipStrip::ShowLinks() {
    // A link's colour comes from the application's palette unless the text names one: the
    // strip's own palette (the bar's scheme) is put into the text.
    const QString colour = palette().color(QPalette::Link).name();
    for (const TLink& link : FLinks)
        link.Label->setText(
            QStringLiteral("<a href=\"%1\" style=\"color: %2\">Mehr dazu in der Kurzanleitung</a>")
                .arg(link.Section.toHtmlEscaped(), colour));
}

// The link colour is baked into each label's text, so a palette change means the texts must be
// written again.
void TTipStrip::changeEvent(QEvent* event) {
    QStackedWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        ShowLinks();
}

void TTipStrip::SetRunning(bool running) {
    if (running)
        FTimer->start();
    else
        FTimer->stop();
}

bool TTipStrip::Running() const {
    return FTimer->isActive();
}

void TTipStrip::AdTimerTimer() {
    // With fewer than two pages no other page can be drawn.
    if (count() < 2 || !Random)
        return;
    int next = currentIndex();
    // Makes up to 64 draws for an index other than the current one; for example, with 8 pages and
    // page 3 showing, a draw of 3 is drawn again.
    for (int tries = 0; next == currentIndex() && tries < 64; ++tries)
        next = Random(count());
    // If every draw hit the current page, or Random returned an out-of-range value, steps to the
    // following page and wraps around: with 8 pages, page 7 goes to page 0.
    if (next == currentIndex() || next < 0 || next >= count())
        next = (currentIndex() + 1) % count();
    setCurrentIndex(next);
}

} // namespace vindera
